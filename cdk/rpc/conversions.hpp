#pragma once

// Conversions of the node's raw JSON into result records, where a reply is
// walked by hand rather than read through a typed record: each member is
// looked up by key, Base58 texts are parsed, 8-bit indices range-checked,
// and the first problem stops the conversion with an Rpc error (code 0, no
// HTTP status) whose message names the offending member by a dotted path.
//
// The record conversions are static members of the records:
//   types::TransactionWithMeta::try_from     one element of a block's "transactions"
//   types::CompiledInstruction::try_from     one instruction object
//   types::MessageHeader::try_from           a message's "header"
//   types::TransactionStatusMetadata::try_from  a transaction's "meta"
// and are defined in conversions.cpp with the helpers below.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cdk/error.hpp"
#include "json/value.hpp"

namespace tavro::cdk::rpc::conversions {

// The member `key` of `value`; nothing when it has none or is not an object.
const json::Value* member(const json::Value& value, std::string_view key);

// A JSON integer within the type's range, however the tree holds it;
// nothing for any other value (a float, a text, a wider integer ...).
std::optional<std::uint64_t> as_u64(const json::Value& value);
std::optional<std::int64_t> as_i64(const json::Value& value);

// The member `key` of `object` as a signed 64-bit integer: a JSON integer in
// that range, else "missing or invalid field: {key}" (a missing member, a
// float, a text, or an integer above 2^63 - 1).
Result<std::int64_t> required_i64(const json::Value& object, std::string_view key);

// The member `key` of `object` as an unsigned 8-bit integer: a non-negative
// JSON integer below 256. 256 or more gives "{key} out of range: {value}";
// anything else (missing, null, negative, float, text ...) gives
// "missing or invalid field: {key}".
Result<std::uint8_t> parse_u8(const json::Value& object, std::string_view key);

}  // namespace tavro::cdk::rpc::conversions
