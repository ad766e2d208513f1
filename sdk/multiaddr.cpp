#include "sdk/multiaddr.hpp"

#include "core/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "core/base58.hpp"

namespace tavro::sdk {

namespace {

// Selects the parser for the part that follows a protocol name. None means the protocol takes no
// value part at all.
enum class ValueKind { None, Ip4, Ip6, Port, Number, Name, PeerId };

struct ProtocolInfo {
  MultiaddrProtocol protocol;
  std::string_view name;
  ValueKind value;
};

// In enum order, so that a protocol indexes its own row.
constexpr ProtocolInfo kProtocols[] = {
    {MultiaddrProtocol::Ip4, "ip4", ValueKind::Ip4},
    {MultiaddrProtocol::Ip6, "ip6", ValueKind::Ip6},
    {MultiaddrProtocol::Ip6zone, "ip6zone", ValueKind::Name},
    {MultiaddrProtocol::Dns, "dns", ValueKind::Name},
    {MultiaddrProtocol::Dns4, "dns4", ValueKind::Name},
    {MultiaddrProtocol::Dns6, "dns6", ValueKind::Name},
    {MultiaddrProtocol::Dnsaddr, "dnsaddr", ValueKind::Name},
    {MultiaddrProtocol::Tcp, "tcp", ValueKind::Port},
    {MultiaddrProtocol::Udp, "udp", ValueKind::Port},
    {MultiaddrProtocol::Dccp, "dccp", ValueKind::Port},
    {MultiaddrProtocol::Sctp, "sctp", ValueKind::Port},
    {MultiaddrProtocol::Http, "http", ValueKind::None},
    {MultiaddrProtocol::Https, "https", ValueKind::None},
    {MultiaddrProtocol::Ws, "ws", ValueKind::None},
    {MultiaddrProtocol::Wss, "wss", ValueKind::None},
    {MultiaddrProtocol::Tls, "tls", ValueKind::None},
    {MultiaddrProtocol::Sni, "sni", ValueKind::Name},
    {MultiaddrProtocol::Noise, "noise", ValueKind::None},
    {MultiaddrProtocol::Quic, "quic", ValueKind::None},
    {MultiaddrProtocol::QuicV1, "quic-v1", ValueKind::None},
    {MultiaddrProtocol::Webtransport, "webtransport", ValueKind::None},
    {MultiaddrProtocol::Webrtc, "webrtc", ValueKind::None},
    {MultiaddrProtocol::WebrtcDirect, "webrtc-direct", ValueKind::None},
    {MultiaddrProtocol::P2p, "p2p", ValueKind::PeerId},
    {MultiaddrProtocol::P2pCircuit, "p2p-circuit", ValueKind::None},
    {MultiaddrProtocol::Memory, "memory", ValueKind::Number},
};

// A linear search over the table. An unknown name gives nullptr, which from_str reports as an
// unknown protocol string.
const ProtocolInfo* find_protocol(std::string_view name) {
  if (name == "ipfs") {  // the old name of p2p, printed as p2p
    name = "p2p";
  }
  for (const ProtocolInfo& info : kProtocols) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for any character that is not a hex digit, which makes parse_ipv6_groups reject the
// group.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four decimal octets; an octet has no leading zero, so none reads as octal.
std::optional<Ipv4Address> parse_ipv4(std::string_view text) {
  Ipv4Address address;
  for (std::size_t i = 0; i < 4; ++i) {
    // The first three octets each end at a '.', and the fourth takes the rest. In "1.2.3.4.5" the
    // fourth octet is "4.5", which fails the digit check.
    const std::size_t dot = i < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view octet = text.substr(0, dot);
    if (octet.empty() || octet.size() > 3 || !std::all_of(octet.begin(), octet.end(), is_digit) ||
        (octet.size() > 1 && octet[0] == '0')) {
      return std::nullopt;
    }
    // At most three digits, so stoi cannot overflow. "256" passes every digit check and is
    // rejected on the next line.
    const int value = std::stoi(std::string(octet));
    if (value > 255) return std::nullopt;
    address.octets[i] = static_cast<std::uint8_t>(value);
    text.remove_prefix(i < 3 ? dot + 1 : dot);
  }
  return address;
}

// Groups of one to four hex digits separated by ':', the last two of which
// may be written as an IPv4 address when `allow_ipv4_tail`.
std::optional<std::vector<std::uint16_t>> parse_ipv6_groups(std::string_view text,
                                                            bool allow_ipv4_tail) {
  std::vector<std::uint16_t> groups;
  // Empty text gives an empty list, so a "::" at the start or end of an address leaves an empty
  // head or tail rather than failing.
  if (text.empty()) return groups;
  while (true) {
    const std::size_t colon = text.find(':');
    const std::string_view group_text = text.substr(0, colon);
    const bool last = colon == std::string_view::npos;
    if (last && allow_ipv4_tail && group_text.find('.') != std::string_view::npos) {
      const auto ipv4 = parse_ipv4(group_text);
      if (!ipv4) return std::nullopt;
      groups.push_back(static_cast<std::uint16_t>(ipv4->octets[0] << 8 | ipv4->octets[1]));
      groups.push_back(static_cast<std::uint16_t>(ipv4->octets[2] << 8 | ipv4->octets[3]));
      return groups;
    }
    // An empty group comes from a trailing or doubled colon and fails. For example, the tail "2:"
    // leaves an empty last group. A ninth group is refused here.
    if (group_text.empty() || group_text.size() > 4 || groups.size() == 8) return std::nullopt;
    unsigned value = 0;
    for (const char c : group_text) {
      const int digit = hex_value(c);
      if (digit < 0) return std::nullopt;
      value = value << 4 | static_cast<unsigned>(digit);
    }
    groups.push_back(static_cast<std::uint16_t>(value));
    if (last) return groups;
    text.remove_prefix(colon + 1);
  }
}

// RFC 4291 text: eight groups, or fewer around one "::" that stands for at
// least one zero group; no zone and no brackets (ip6zone carries zones).
std::optional<Ipv6Address> parse_ipv6(std::string_view text) {
  std::vector<std::uint16_t> groups;
  // Only the first "::" splits the text. A second one leaves an empty group in the tail and fails
  // there. The head is parsed without an IPv4 tail, so a dotted head is rejected.
  const std::size_t gap = text.find("::");
  if (gap == std::string_view::npos) {
    const auto all = parse_ipv6_groups(text, true);
    if (!all || all->size() != 8) return std::nullopt;
    groups = *all;
  } else {
    const std::string_view head_text = text.substr(0, gap);
    const std::string_view tail_text = text.substr(gap + 2);
    const auto head = parse_ipv6_groups(head_text, false);
    const auto tail = parse_ipv6_groups(tail_text, true);
    // The limit of 7 makes "::" stand for at least one zero group. Example: in "1::2" the head [1]
    // is resized to seven groups with zeros, then 2 is appended, giving eight.
    if (!head || !tail || head->size() + tail->size() > 7) return std::nullopt;
    groups = *head;
    groups.resize(8 - tail->size(), 0);
    groups.insert(groups.end(), tail->begin(), tail->end());
  }
  Ipv6Address address;
  for (std::size_t i = 0; i < 8; ++i) {
    // Each group is written high byte first, so group 0x0102 becomes bytes 01 02.
    address.bytes[2 * i] = static_cast<std::uint8_t>(groups[i] >> 8);
    address.bytes[2 * i + 1] = static_cast<std::uint8_t>(groups[i]);
  }
  return address;
}

// Decimal digits only (leading zeros allowed); the errors read as the
// integer parser's of the multiaddr standard's implementations.
template <class Int>
std::expected<Int, std::string> parse_decimal(std::string_view text) {
  if (text.empty()) return std::unexpected("cannot parse integer from empty string");
  if (!std::all_of(text.begin(), text.end(), is_digit)) {
    return std::unexpected("invalid digit found in string");
  }
  Int value{};
  // Every character is already a digit, so the only failure left is range. For example, "65536"
  // read as uint16_t gives the "too large" message.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::unexpected("number too large to fit in target type");
  }
  return value;
}

// A peer id: the Base58 text of a multihash, either an identity hash of at
// most 42 bytes (an inlined key) or a SHA-256 hash.
std::optional<std::vector<std::uint8_t>> parse_peer_id(std::string_view text) {
  constexpr std::uint8_t kIdentity = 0x00, kSha256 = 0x12;
  constexpr std::size_t kMaxInlineKey = 42;
  std::array<std::uint8_t, 2 + kMaxInlineKey> buffer{};
  // Longer text cannot decode into the buffer; skip the work.
  if (text.size() > 2 * buffer.size()) return std::nullopt;
  const auto length = core::base58_decode_into(text, buffer);
  // Fewer than two bytes means there is no code byte and length byte.
  if (!length || *length < 2) return std::nullopt;
  const std::uint8_t code = buffer[0], digest_length = buffer[1];
  const bool valid = (code == kIdentity && digest_length <= kMaxInlineKey) ||
                     (code == kSha256 && digest_length == 32);
  // The decoded length must equal the header plus the digest exactly. A SHA-256 id decodes to 34
  // bytes, and an identity id with digest length 36 decodes to 38 bytes.
  if (!valid || *length != 2u + digest_length) return std::nullopt;
  return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + *length);
}

// Each error string here becomes the text after "failed to parse: " in from_str.
std::expected<MultiaddrComponent::Value, std::string> parse_value(ValueKind kind,
                                                                  std::string_view text) {
  switch (kind) {
    case ValueKind::None:
      return std::monostate{};
    case ValueKind::Ip4:
      if (const auto address = parse_ipv4(text)) return *address;
      return std::unexpected("invalid IPv4 address syntax");
    case ValueKind::Ip6:
      if (const auto address = parse_ipv6(text)) return *address;
      return std::unexpected("invalid IPv6 address syntax");
    case ValueKind::Port:
      return parse_decimal<std::uint16_t>(text);
    case ValueKind::Number:
      return parse_decimal<std::uint64_t>(text);
    // Any non-empty text is accepted as a name. UTF-8 validity was already checked over the whole
    // string by from_str.
    case ValueKind::Name:
      if (text.empty()) return std::unexpected("empty name");
      return std::string(text);
    case ValueKind::PeerId:
      if (auto peer = parse_peer_id(text)) return std::move(*peer);
      return std::unexpected("invalid peer id");
  }
  // Reached only for a kind value outside the enum's named cases.
  return std::unexpected("unknown value");
}

// Provides one overload per alternative of the Value variant, chosen by std::visit. Ports and
// memory numbers print in decimal, and peer ids print back as Base58.
struct ValueText {
  std::string operator()(std::monostate) const { return {}; }
  std::string operator()(const Ipv4Address& address) const { return address.to_string(); }
  std::string operator()(const Ipv6Address& address) const { return address.to_string(); }
  std::string operator()(std::uint16_t port) const { return std::to_string(port); }
  std::string operator()(std::uint64_t number) const { return std::to_string(number); }
  std::string operator()(const std::string& name) const { return name; }
  std::string operator()(const std::vector<std::uint8_t>& bytes) const {
    return core::base58_encode(bytes);
  }
};

}  // namespace

std::string Ipv4Address::to_string() const {
  return fmt::format("{}.{}.{}.{}", octets[0], octets[1], octets[2], octets[3]);
}

std::string Ipv6Address::to_string() const {
  constexpr std::array<std::uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  // IPv4-mapped addresses print their last four bytes in dotted form, which is a tail that
  // parse_ipv6 reads back.
  if (std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), bytes.begin())) {
    return "::ffff:" + Ipv4Address{{bytes[12], bytes[13], bytes[14], bytes[15]}}.to_string();
  }
  std::array<unsigned, 8> groups;
  for (std::size_t i = 0; i < 8; ++i) {
    groups[i] = unsigned{bytes[2 * i]} << 8 | bytes[2 * i + 1];
  }
  // The longest run of zero groups, the first of equal runs; a lone zero
  // group stays written out.
  std::size_t best_start = 8, best_length = 0;
  // Example: in 1:0:0:2:0:0:0:3 there is a run of two zeros at index 1 and a run of three at index
  // 4. The second wins, giving 1:0:0:2::3.
  for (std::size_t i = 0; i < 8;) {
    if (groups[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && groups[end] == 0) ++end;
    // The comparison is strict, so a later run of equal length does not replace the first one
    // found.
    if (end - i > best_length) {
      best_start = i;
      best_length = end - i;
    }
    i = end;
  }
  // A single zero group is not compressed; it is printed as "0".
  if (best_length < 2) best_start = 8;

  std::string text;
  for (std::size_t i = 0; i < 8; ++i) {
    if (i == best_start) {
      text += "::";
      // Skips the rest of the run. For an all-zero address, the start is 0 and the length is 8,
      // which prints just "::".
      i += best_length - 1;
      continue;
    }
    // No separator is added right after "::". A run at the start therefore gives "::1", not
    // ":::1".
    if (!text.empty() && text.back() != ':') text += ':';
    text += fmt::format("{:x}", groups[i]);
  }
  return text;
}

std::string_view name_of(MultiaddrProtocol protocol) noexcept {
  // Indexes the table directly, which relies on kProtocols listing each protocol at its enum
  // value.
  return kProtocols[static_cast<std::size_t>(protocol)].name;
}

std::string MultiaddrComponent::to_string() const {
  std::string text = "/";
  text += name_of(protocol);
  // A protocol without a value prints as just "/name".
  if (!std::holds_alternative<std::monostate>(value)) {
    text += '/';
    text += std::visit(ValueText{}, value);
  }
  return text;
}

std::expected<Multiaddr, MultiaddrError> Multiaddr::from_str(std::string_view text) {
  const auto fail = [](std::string message) {
    return std::unexpected(MultiaddrError{std::move(message)});
  };
  if (text.empty()) {
    // Empty text gives an empty Multiaddr rather than an error.
    return Multiaddr();
  }
  if (text.front() != '/' || !core::is_valid_utf8(text)) {  // names end up in JSON text
    return fail("invalid multiaddr");
  }
  // Splits "/a/b/c" at each '/'; `rest` is empty once the last part is taken.
  std::string_view rest = text.substr(1);
  bool more = true;
  const auto next_part = [&] {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    more = slash != std::string_view::npos;
    // After the last part, `more` is false and `rest` is empty, which ends the loop in from_str.
    rest = more ? rest.substr(slash + 1) : std::string_view{};
    return part;
  };

  std::vector<MultiaddrComponent> components;
  while (more) {
    const std::string_view name = next_part();
    if (name.empty()) {
      return fail("invalid protocol string");
    }
    const ProtocolInfo* info = find_protocol(name);
    if (!info) {
      return fail(fmt::format("unknown protocol string: {}", name));
    }
    MultiaddrComponent component{.protocol = info->protocol, .value = std::monostate{}};
    if (info->value != ValueKind::None) {
      // A protocol that needs a value but comes last, such as "/tcp", fails here.
      if (!more) {
        return fail("invalid protocol string");
      }
      // The value part may be empty, as in "/tcp//x". Every value parser rejects empty text.
      auto value = parse_value(info->value, next_part());
      if (!value) {
        return fail("failed to parse: " + value.error());
      }
      component.value = std::move(*value);
    }
    components.push_back(std::move(component));
  }
  return Multiaddr(std::move(components));
}

std::string Multiaddr::to_string() const {
  std::string text;
  for (const MultiaddrComponent& component : components_) {
    text += component.to_string();
  }
  return text;
}

namespace {

template <class Host>
std::expected<TcpHostAddress<Host>, std::string> parse_tcp_host(const Multiaddr& address,
                                                                MultiaddrProtocol host_protocol) {
  const auto& components = address.components();
  if (components.empty()) {
    return std::unexpected("unexpected end of multiaddr");
  }
  // The checks run in order: host protocol, then a second component, then tcp, then at most three
  // components. Each failure returns its own message.
  if (components[0].protocol != host_protocol) {
    return std::unexpected(
        fmt::format("expected {} found {}", name_of(host_protocol), components[0].to_string()));
  }
  if (components.size() < 2) {
    return std::unexpected("unexpected end of multiaddr");
  }
  if (components[1].protocol != MultiaddrProtocol::Tcp) {
    return std::unexpected("expected tcp protocol");
  }
  if (components.size() > 3) {
    return std::unexpected("expected end of multiaddr");
  }
  const bool https = components.size() == 3 && components[2].protocol == MultiaddrProtocol::Https;
  // For components built by from_str, the protocol checks above ensure that each std::get finds
  // its type. Ip4 stores Ipv4Address, the Dns variants store std::string, and tcp stores uint16_t.
  return TcpHostAddress<Host>{
      .host = std::get<Host>(components[0].value),
      .port = std::get<std::uint16_t>(components[1].value),
      .scheme = https ? "https" : "http",
  };
}

}  // namespace

std::expected<TcpHostAddress<Ipv4Address>, std::string> parse_ip4(const Multiaddr& address) {
  return parse_tcp_host<Ipv4Address>(address, MultiaddrProtocol::Ip4);
}
std::expected<TcpHostAddress<Ipv6Address>, std::string> parse_ip6(const Multiaddr& address) {
  return parse_tcp_host<Ipv6Address>(address, MultiaddrProtocol::Ip6);
}
std::expected<TcpHostAddress<std::string>, std::string> parse_dns(const Multiaddr& address) {
  return parse_tcp_host<std::string>(address, MultiaddrProtocol::Dns);
}
std::expected<TcpHostAddress<std::string>, std::string> parse_dns4(const Multiaddr& address) {
  return parse_tcp_host<std::string>(address, MultiaddrProtocol::Dns4);
}
std::expected<TcpHostAddress<std::string>, std::string> parse_dns6(const Multiaddr& address) {
  return parse_tcp_host<std::string>(address, MultiaddrProtocol::Dns6);
}

bool is_tcp_host_multiaddr(const Multiaddr& address) {
  // Tries each host kind in turn and returns true as soon as one accepts. Dnsaddr and ip6zone are
  // not among the kinds tried.
  return parse_ip4(address).has_value() || parse_ip6(address).has_value() ||
         parse_dns(address).has_value() || parse_dns4(address).has_value() ||
         parse_dns6(address).has_value();
}

}  // namespace tavro::sdk
