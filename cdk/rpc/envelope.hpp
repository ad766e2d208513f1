#pragma once

// The text of a JSON-RPC 2.0 request.

#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace tavro::cdk::rpc {

// {"jsonrpc":"2.0","id":<id>,"method":<method>,"params":<params>}: the
// object with these members in this order written as compact JSON text,
// byte for byte what json::compact_text gives for it, written straight as
// text without building the object.
std::string request_envelope(std::uint64_t id, std::string_view method, const json::Value& params);

}  // namespace tavro::cdk::rpc
