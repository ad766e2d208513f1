/*
 * Writes the request text piece by piece into one string reserved up front: the fixed opening, the
 * id in decimal, the method escaped as a JSON string, then the params as compact JSON.
 */
#include "cdk/rpc/envelope.hpp"

#include <iterator>

#include <fmt/format.h>

#include "json/writer.hpp"

namespace tavro::cdk::rpc {

std::string request_envelope(std::uint64_t id, std::string_view method, const json::Value& params) {
  std::string out;
  out.reserve(64 + method.size());
  out += R"({"jsonrpc":"2.0","id":)";
  fmt::format_to(std::back_inserter(out), "{}", id);
  out += R"(,"method":)";
  json::append_string_text(out, method);
  out += R"(,"params":)";
  json::append_compact_text(out, params);
  out += '}';
  return out;
}

}  // namespace tavro::cdk::rpc
