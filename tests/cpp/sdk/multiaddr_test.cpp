/*
 * Checks Multiaddr parsing from text, its canonical printing through to_string and fmt, and its
 * JSON form against one table of accepted and refused inputs. Each accepted case must also reparse
 * from its canonical text to an equal value and give the expected is_tcp_host_multiaddr answer.
 * The parse_ip4, parse_ip6, parse_dns, parse_dns4 and parse_dns6 helpers then break a TCP host
 * address into host, port and scheme, or return error text.
 */
#include "sdk/multiaddr.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace tavro::sdk {
namespace {

// Parsed: the canonical text, and whether it is a TCP host address.
// Refused: the parser's error text.
struct Case {
  std::string_view text;
  std::string_view canonical_or_error;
  bool parses;
  // Defaults to false, so refused cases need not set it.
  bool tcp_host = false;
};

// The canonical IPv6 form uses lowercase hex, drops leading zeros and turns the longest run of
// zero groups into ::. When two runs are equally long the first is chosen, and a single zero group
// stays as 0. IPv4-mapped addresses print in dotted form, while other embedded IPv4 tails print as
// hex groups. Ports lose their leading zeros and /ipfs/ prints as /p2p/. DNS names must be valid
// UTF-8, and invalid byte sequences are refused as invalid multiaddr.
constexpr Case kCases[] = {
    // TCP hosts: host, tcp port, at most one more component of any protocol.
    {"/ip4/127.0.0.1/tcp/8000", "/ip4/127.0.0.1/tcp/8000", true, true},
    {"/ip6/::1/tcp/8000", "/ip6/::1/tcp/8000", true, true},
    {"/dns4/node.example/tcp/443/https", "/dns4/node.example/tcp/443/https", true, true},
    {"/dns/node.example/tcp/80", "/dns/node.example/tcp/80", true, true},
    {"/dns6/node.example/tcp/80/http", "/dns6/node.example/tcp/80/http", true, true},
    {"/ip4/127.0.0.1/tcp/8000/http", "/ip4/127.0.0.1/tcp/8000/http", true, true},
    {"/ip4/127.0.0.1/tcp/8000/ws", "/ip4/127.0.0.1/tcp/8000/ws", true, true},
    {"/ip4/127.0.0.1/tcp/8000/tls", "/ip4/127.0.0.1/tcp/8000/tls", true, true},
    {"/ip4/127.0.0.1/tcp/0/p2p/QmRQ353oFNqt8zfZ9X1HgRUszwv9RkEEwmMZZkbkYEsybn",
     "/ip4/127.0.0.1/tcp/0/p2p/QmRQ353oFNqt8zfZ9X1HgRUszwv9RkEEwmMZZkbkYEsybn", true, true},
    // Valid addresses of other shapes.
    {"/ip4/127.0.0.1/tcp/8000/https/ws", "/ip4/127.0.0.1/tcp/8000/https/ws", true, false},
    {"/ip4/127.0.0.1/udp/8000", "/ip4/127.0.0.1/udp/8000", true, false},
    {"/ip4/127.0.0.1", "/ip4/127.0.0.1", true, false},
    {"/tcp/8000", "/tcp/8000", true, false},
    {"/dnsaddr/bootstrap.example", "/dnsaddr/bootstrap.example", true, false},
    {"/ip4/1.2.3.4/udp/443/quic", "/ip4/1.2.3.4/udp/443/quic", true, false},
    {"/ip4/1.2.3.4/udp/443/quic-v1/webtransport", "/ip4/1.2.3.4/udp/443/quic-v1/webtransport", true, false},
    {"/dns4/a.example/tcp/443/wss", "/dns4/a.example/tcp/443/wss", true, true},
    {"/ip4/1.2.3.4/tcp/1/tls/sni/a.example/ws", "/ip4/1.2.3.4/tcp/1/tls/sni/a.example/ws", true, false},
    {"/p2p/12D3KooW9pP4Seg3kZYhySpuVjn1RPdQBsUFZKiFxGMGQN5MeL6A/p2p-circuit",
     "/p2p/12D3KooW9pP4Seg3kZYhySpuVjn1RPdQBsUFZKiFxGMGQN5MeL6A/p2p-circuit", true, false},
    {"/memory/18446744073709551615", "/memory/18446744073709551615", true, false},
    {"", "", true, false},
    // Canonical forms differ from the text given.
    {"/ip6/0:0:0:0:0:0:0:1/tcp/1", "/ip6/::1/tcp/1", true, true},
    {"/ip6/2001:DB8:0:0:0:0:2:1/tcp/1", "/ip6/2001:db8::2:1/tcp/1", true, true},
    {"/ip6/2001:db8:0:1:1:1:1:1/tcp/1", "/ip6/2001:db8:0:1:1:1:1:1/tcp/1", true, true},
    {"/ip6/2001:0:0:1:0:0:0:1/tcp/1", "/ip6/2001:0:0:1::1/tcp/1", true, true},
    {"/ip6/2001:db8:0:0:1:0:0:1/tcp/1", "/ip6/2001:db8::1:0:0:1/tcp/1", true, true},
    {"/ip6/0:0:0:0:0:0:0:0/tcp/1", "/ip6/::/tcp/1", true, true},
    {"/ip6/1:0:0:0:0:0:0:0/tcp/1", "/ip6/1::/tcp/1", true, true},
    {"/ip6/::ffff:10.0.0.1/tcp/1", "/ip6/::ffff:10.0.0.1/tcp/1", true, true},
    {"/ip6/::ffff:a00:1/tcp/1", "/ip6/::ffff:10.0.0.1/tcp/1", true, true},
    {"/ip6/1:2:3:4:5:6:7::/tcp/1", "/ip6/1:2:3:4:5:6:7:0/tcp/1", true, true},
    {"/ip6/0001:0002:0003:0004:0005:0006:1.2.3.4/tcp/1", "/ip6/1:2:3:4:5:6:102:304/tcp/1", true, true},
    {"/ip4/127.0.0.1/tcp/00080", "/ip4/127.0.0.1/tcp/80", true, true},
    {"/ipfs/QmRQ353oFNqt8zfZ9X1HgRUszwv9RkEEwmMZZkbkYEsybn",
     "/p2p/QmRQ353oFNqt8zfZ9X1HgRUszwv9RkEEwmMZZkbkYEsybn", true, false},
    // Refused text.
    {"ip4/127.0.0.1/tcp/1", "invalid multiaddr", false},
    {"/", "invalid protocol string", false},
    {"/ip4/127.0.0.1/tcp/1/", "invalid protocol string", false},
    {"/ip4", "invalid protocol string", false},
    {"/ip4/127.0.0.1/tcp", "invalid protocol string", false},
    {"/foo/1", "unknown protocol string: foo", false},
    {"/dns4/caf\xc3\xa9.example/tcp/1", "/dns4/caf\xc3\xa9.example/tcp/1", true, true},
    {"/dns4/caf\xe9.example/tcp/1", "invalid multiaddr", false},
    {"/dns4/\xed\xa0\x80/tcp/1", "invalid multiaddr", false},
    {"/dns4/\xc0\xaf/tcp/1", "invalid multiaddr", false},
    {"/ip4/256.0.0.1", "failed to parse: invalid IPv4 address syntax", false},
    {"/ip4/01.2.3.4", "failed to parse: invalid IPv4 address syntax", false},
    {"/ip4/1.2.3", "failed to parse: invalid IPv4 address syntax", false},
    {"/ip4/1.2.3.4.5", "failed to parse: invalid IPv4 address syntax", false},
    {"/ip4/::1", "failed to parse: invalid IPv4 address syntax", false},
    {"/ip6/1::2::3", "failed to parse: invalid IPv6 address syntax", false},
    {"/ip6/1:2:3:4:5:6:7:8:9", "failed to parse: invalid IPv6 address syntax", false},
    {"/ip6/1:2:3:4:5:6:7", "failed to parse: invalid IPv6 address syntax", false},
    {"/ip6/::1:2:3:4:5:6:7:8", "failed to parse: invalid IPv6 address syntax", false},
    {"/ip6/12345::", "failed to parse: invalid IPv6 address syntax", false},
    {"/ip6/:1:2:3:4:5:6:7", "failed to parse: invalid IPv6 address syntax", false},
    {"/ip6/::1%eth0", "failed to parse: invalid IPv6 address syntax", false},
    {"/ip6/[::1]", "failed to parse: invalid IPv6 address syntax", false},
    {"/ip6/127.0.0.1", "failed to parse: invalid IPv6 address syntax", false},
    {"/ip4/1.2.3.4/tcp/65536", "failed to parse: number too large to fit in target type", false},
    {"/ip4/1.2.3.4/tcp/-1", "failed to parse: invalid digit found in string", false},
    {"/ip4/1.2.3.4/tcp/+80", "failed to parse: invalid digit found in string", false},
    {"/ip4/1.2.3.4/tcp//http", "failed to parse: cannot parse integer from empty string", false},
    {"/dns4//tcp/1", "failed to parse: empty name", false},
    // A SHA-256 multihash one byte short, and an unknown hash code.
    {"/p2p/6PDiJyZ2QzmcxvvpiroTBEhYUXC6iJCRooojP6dJfe5vf", "failed to parse: invalid peer id", false},
    {"/p2p/S5R7jbB5S625FMckt7C8ANBg4WUubLMvdttMD72yioQY5d", "failed to parse: invalid peer id", false},
    {"/p2p/0OIl", "failed to parse: invalid peer id", false},
};

TEST(Multiaddr, ParsesPrintsAndChecksTcpHosts) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto parsed = Multiaddr::from_str(c.text);
    // ASSERT stops the case here, so error() is never read on a success or the value on a failure.
    ASSERT_EQ(parsed.has_value(), c.parses);
    if (!c.parses) {
      EXPECT_EQ(parsed.error().to_string(), c.canonical_or_error);
      continue;
    }
    EXPECT_EQ(parsed->to_string(), c.canonical_or_error);
    EXPECT_EQ(fmt::format("{}", *parsed), c.canonical_or_error);
    EXPECT_EQ(is_tcp_host_multiaddr(*parsed), c.tcp_host);
    // Parsing the canonical text back must give an equal value, so printing loses nothing that
    // parsing kept.
    const auto reparsed = Multiaddr::from_str(parsed->to_string());
    ASSERT_TRUE(reparsed);
    EXPECT_EQ(*reparsed, *parsed);
    // The JSON form is the canonical text as a JSON string.
    EXPECT_EQ(parsed->to_json(), nlohmann::ordered_json(std::string(c.canonical_or_error)));
  }
}

// The scheme comes from the one component allowed after tcp: https gives "https", while ws, or no
// component at all, gives "http".
TEST(Multiaddr, HostParsersGiveHostPortAndScheme) {
  const auto dns4 = parse_dns4(*Multiaddr::from_str("/dns4/node.example/tcp/443/https"));
  ASSERT_TRUE(dns4);
  EXPECT_EQ(*dns4, (TcpHostAddress<std::string>{"node.example", 443, "https"}));

  const auto ip4 = parse_ip4(*Multiaddr::from_str("/ip4/10.0.0.1/tcp/8000/ws"));
  ASSERT_TRUE(ip4);
  EXPECT_EQ(*ip4, (TcpHostAddress<Ipv4Address>{{{10, 0, 0, 1}}, 8000, "http"}));

  const auto ip6 = parse_ip6(*Multiaddr::from_str("/ip6/::1/tcp/1"));
  ASSERT_TRUE(ip6);
  EXPECT_EQ(ip6->host.to_string(), "::1");
  EXPECT_EQ(ip6->scheme, "http");
}

TEST(Multiaddr, HostParserErrors) {
  // The helpers' error is plain text; "accepted" marks a parse that wrongly succeeded.
  const auto error_of = [](auto parse, std::string_view text) {
    const auto result = parse(*Multiaddr::from_str(text));
    return result ? std::string("accepted") : result.error();
  };
  EXPECT_EQ(error_of(parse_ip4, ""), "unexpected end of multiaddr");
  // A wrong leading protocol is reported together with the text of that first component only.
  EXPECT_EQ(error_of(parse_ip4, "/ip6/::1/tcp/1"), "expected ip4 found /ip6/::1");
  EXPECT_EQ(error_of(parse_ip6, "/ip4/1.2.3.4/tcp/1"), "expected ip6 found /ip4/1.2.3.4");
  EXPECT_EQ(error_of(parse_dns, "/tcp/1"), "expected dns found /tcp/1");
  // dns, dns4 and dns6 are told apart, so each helper refuses the other two.
  EXPECT_EQ(error_of(parse_dns4, "/dns/a/tcp/1"), "expected dns4 found /dns/a");
  EXPECT_EQ(error_of(parse_dns6, "/dns4/a/tcp/1"), "expected dns6 found /dns4/a");
  // Host and port come in a fixed order: a missing port is end of input, another transport after
  // the host is refused, and a second component after tcp is refused too.
  EXPECT_EQ(error_of(parse_ip4, "/ip4/1.2.3.4"), "unexpected end of multiaddr");
  EXPECT_EQ(error_of(parse_ip4, "/ip4/1.2.3.4/udp/1"), "expected tcp protocol");
  EXPECT_EQ(error_of(parse_ip4, "/ip4/1.2.3.4/tcp/1/https/ws"), "expected end of multiaddr");
}

}  // namespace
}  // namespace tavro::sdk
