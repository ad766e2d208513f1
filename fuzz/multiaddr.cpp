// Multiaddr text (node addresses from the network): parsing never fails
// badly, and the canonical text of an address parses back to the same one.

#include "fuzz/fuzz_support.hpp"
#include "sdk/multiaddr.hpp"

using namespace tavro;

TAVRO_FUZZ_TARGET {
  const auto parsed = sdk::Multiaddr::from_str(fuzz::as_text(data, size));
  if (!parsed) {
    return 0;
  }
  const std::string text = parsed->to_string();
  const auto again = sdk::Multiaddr::from_str(text);
  fuzz::require(again.has_value(), "canonical text does not parse");
  fuzz::require(*again == *parsed, "canonical text parses to another address");
  fuzz::require(again->to_string() == text, "canonical text is not stable");

  // The host readers used to turn an address into a URL.
  (void)sdk::parse_ip4(*parsed);
  (void)sdk::parse_ip6(*parsed);
  (void)sdk::parse_dns(*parsed);
  (void)sdk::parse_dns4(*parsed);
  (void)sdk::parse_dns6(*parsed);
  (void)sdk::is_tcp_host_multiaddr(*parsed);
  return 0;
}
