#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "sdk/base58_text.hpp"

namespace tavro::sdk {

struct Ipv4Address {
  std::array<std::uint8_t, 4> octets{};
  // Dotted decimal.
  std::string to_string() const;
  friend bool operator==(const Ipv4Address&, const Ipv4Address&) = default;
};

struct Ipv6Address {
  std::array<std::uint8_t, 16> bytes{};
  // RFC 5952 text: lower-case hex without leading zeros, the longest run of
  // two or more zero groups (the first of equals) as "::", and an
  // IPv4-mapped address as ::ffff: followed by dotted decimal.
  std::string to_string() const;
  friend bool operator==(const Ipv6Address&, const Ipv6Address&) = default;
};

// The protocols of multiaddr text that this parser knows.
enum class MultiaddrProtocol : std::uint8_t {
  Ip4, Ip6, Ip6zone, Dns, Dns4, Dns6, Dnsaddr,
  Tcp, Udp, Dccp, Sctp,
  Http, Https, Ws, Wss, Tls, Sni, Noise, Quic, QuicV1, Webtransport, Webrtc, WebrtcDirect,
  P2p, P2pCircuit, Memory,
};

// The protocol's name in multiaddr text ("ip4", "quic-v1", ...).
std::string_view name_of(MultiaddrProtocol protocol) noexcept;

// One "/name/value" step of an address. The value's type follows the
// protocol: none, an IP address, a port, a number, a name, or the bytes of a
// peer id (a multihash).
struct MultiaddrComponent {
  using Value = std::variant<std::monostate, Ipv4Address, Ipv6Address, std::uint16_t,
                             std::uint64_t, std::string, std::vector<std::uint8_t>>;
  MultiaddrProtocol protocol;
  Value value;

  std::string to_string() const;
  friend bool operator==(const MultiaddrComponent&, const MultiaddrComponent&) = default;
};

// Why text is not a multiaddr; the text is shown to users as given.
struct MultiaddrError {
  std::string message;
  const std::string& to_string() const noexcept { return message; }
  friend bool operator==(const MultiaddrError&, const MultiaddrError&) = default;
};

// A parsed multiaddr, such as /ip4/10.0.0.1/tcp/8000. Its text is canonical:
// the components' standard forms, whatever form the parsed text used.
class Multiaddr {
 public:
  // The empty address, which is also what empty text parses to.
  Multiaddr() = default;

  static std::expected<Multiaddr, MultiaddrError> from_str(std::string_view text);

  const std::vector<MultiaddrComponent>& components() const noexcept { return components_; }
  std::string to_string() const;
  // A JSON string holding the text form.
  nlohmann::ordered_json to_json() const { return to_string(); }

  friend bool operator==(const Multiaddr&, const Multiaddr&) = default;

 private:
  // Only the parser builds components, so each value has its protocol's type.
  explicit Multiaddr(std::vector<MultiaddrComponent> components)
      : components_(std::move(components)) {}

  std::vector<MultiaddrComponent> components_;
};

// A TCP endpoint of a host: host, tcp port, and at most one further component,
// which makes the scheme "https" when it is https and "http" otherwise.
template <class Host>
struct TcpHostAddress {
  Host host;
  std::uint16_t port = 0;
  std::string scheme;
  friend bool operator==(const TcpHostAddress&, const TcpHostAddress&) = default;
};

// Each accepts an address whose host component is its protocol; the error is
// a message such as "expected tcp protocol".
std::expected<TcpHostAddress<Ipv4Address>, std::string> parse_ip4(const Multiaddr& address);
std::expected<TcpHostAddress<Ipv6Address>, std::string> parse_ip6(const Multiaddr& address);
std::expected<TcpHostAddress<std::string>, std::string> parse_dns(const Multiaddr& address);
std::expected<TcpHostAddress<std::string>, std::string> parse_dns4(const Multiaddr& address);
std::expected<TcpHostAddress<std::string>, std::string> parse_dns6(const Multiaddr& address);

// True when one of the five parsers above accepts `address`.
bool is_tcp_host_multiaddr(const Multiaddr& address);

}  // namespace tavro::sdk

template <>
struct fmt::formatter<tavro::sdk::Multiaddr> : tavro::sdk::TextFormatter {};
