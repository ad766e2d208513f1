/*
 * Checks the conversion of one element of a block's transaction list, parsed from JSON, into
 * TransactionWithMeta and its TransactionStatusMetadata. A complete sample from raw_transaction
 * must convert to a fully spelled-out expected value. A table of mutations, each applied to a
 * fresh copy of that sample, pins the exact message reported, and, where two members are broken at
 * once, which one the conversion checks first. Further tables cover what the optional metadata
 * members become, how a transaction's error is stored, and how parse_u8 and required_i64 read
 * numbers. Every failure is expected to be an Rpc error with code 0 and no status.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cdk/rpc/conversions.hpp"
#include "cdk/types/transaction.hpp"
#include "json/text_reader.hpp"

namespace {

using namespace tavro;
using namespace tavro::cdk::types;
using json::Value;

// Sets every byte to the given value, so keys and signatures built with different fill bytes
// differ from each other.
template <class T>
T filled(std::uint8_t byte) {
  typename T::Bytes bytes;
  bytes.fill(byte);
  return T(bytes);
}

// Distinct fill bytes keep the signature, payer and program apart; a case below passes the payer's
// text as a signature and expects a wrong-size error, since a key decodes to a different length.
const sdk::Signature kSignature = filled<sdk::Signature>(7);
const sdk::Pubkey kPayer = filled<sdk::Pubkey>(1);
const sdk::Pubkey kProgram = filled<sdk::Pubkey>(2);

// One element of a block's "transactions" as the node sends it, with
// whitespace after the colons as a node may write it.
Value raw_transaction() {
  // Doubled braces are literal braces for fmt::format, and the three placeholders take the
  // signature and the two account keys as text. The instruction names account 1 as its program and
  // account 0 as its only account.
  return json::parse(fmt::format(R"({{
    "transaction": {{
      "signatures": ["{}"],
      "message": {{
        "accountKeys": ["{}", "{}"],
        "header": {{"numRequiredSignatures": 1, "numReadonlySignedAccounts": 0,
                    "numReadonlyUnsignedAccounts": 1}},
        "instructions": [{{"programIdIndex": 1, "accounts": [0], "data": "3Bxs"}}]
      }},
      "validFrom": 1700000000000
    }},
    "meta": {{
      "fee": 5000,
      "err": null,
      "logMessages": ["Program log: hi"],
      "innerInstructions": [
        {{"instructionIndex": 0, "instruction": {{"programIdIndex": 1, "accounts": [], "data": ""}}}}
      ],
      "computeUnitsConsumed": 150
    }}
  }})",
                                 kSignature.to_string(), kPayer.to_string(), kProgram.to_string()))
      .value();
}

// These match the sample's outer and inner instructions exactly, including the inner one's empty
// accounts and data.
const CompiledInstruction kInstruction{.program_id_index = 1, .accounts = {0}, .data = "3Bxs"};
const CompiledInstruction kInner{.program_id_index = 1, .accounts = {}, .data = ""};

TEST(RawTransactionConversion, ConvertsEveryMember) {
  const auto converted = TransactionWithMeta::try_from(raw_transaction());
  ASSERT_TRUE(converted) << converted.error().to_string();
  // Header counts, keys and instructions land in the message while validFrom stays on the
  // transaction; every meta member present in the sample becomes an engaged optional.
  const TransactionWithMeta expected{
      .transaction = {.signatures = {kSignature},
                      .message = {.header = {.num_required_signatures = 1,
                                             .num_readonly_signed_accounts = 0,
                                             .num_readonly_unsigned_accounts = 1},
                                  .account_keys = {kPayer, kProgram},
                                  .instructions = {kInstruction}},
                      .valid_from = 1700000000000},
      .meta = TransactionStatusMetadata{
          .fee = 5000,
          .err = std::nullopt,
          .log_messages = std::vector<std::string>{"Program log: hi"},
          .inner_instructions = std::vector<InnerInstruction>{{.instruction_index = 0, .instruction = kInner}},
          .compute_units_consumed = 150}};
  EXPECT_EQ(*converted, expected);
}

using Mutation = std::function<void(Value&)>;

// One mutation of the sample and the text outcome() must return for it.
struct Case {
  std::string_view what;
  Mutation mutate;
  std::string expected;  // "ok" or the error's message
};

// Each accessor returns a reference into the value, so a mutation edits the sample in place; inner
// reaches the first entry of meta.innerInstructions.
Value& tx(Value& v) { return v["transaction"]; }
Value& message(Value& v) { return v["transaction"]["message"]; }
Value& instruction(Value& v) { return v["transaction"]["message"]["instructions"][0]; }
Value& header(Value& v) { return v["transaction"]["message"]["header"]; }
Value& meta(Value& v) { return v["meta"]; }
Value& inner(Value& v) { return v["meta"]["innerInstructions"][0]; }

// Returns "ok" on success; otherwise checks that the error is an Rpc error with code 0 and no
// status and returns its message. An error without Rpc details yields a marked text, so the
// mismatch is readable in the failure output.
std::string outcome(const Value& value) {
  const auto converted = TransactionWithMeta::try_from(value);
  if (converted) {
    return "ok";
  }
  const cdk::TavroError& error = converted.error();
  EXPECT_EQ(error.kind(), cdk::ErrorKind::Rpc);
  const cdk::RpcErrorDetails* details = error.rpc_details();
  if (details == nullptr) {
    return "not an Rpc error: " + error.to_string();
  }
  EXPECT_EQ(details->code, 0);
  EXPECT_EQ(details->status, std::nullopt);
  return details->message;
}

// In the order the conversion checks, so that each case also shows which
// problem is reported when an earlier member is fine.
TEST(RawTransactionConversion, ReportsTheFirstProblemByPath) {
  // Path prefixes vary: members under the transaction name their full path, while instruction and
  // header members are named from the instruction or by bare key. A null transaction passes the
  // presence check and then fails on signatures, and a message that is not an object fails on
  // accountKeys. Integers that are too large report "out of range", while negative or fractional
  // ones report "missing or invalid".
  const std::vector<Case> cases = {
      {"not an object", [](Value& v) { v = Value::array(); }, "missing or invalid field: transaction"},
      {"no transaction", [](Value& v) { v.erase("transaction"); }, "missing or invalid field: transaction"},
      {"null transaction has no signatures", [](Value& v) { tx(v) = nullptr; },
       "missing or invalid field: transaction.signatures"},
      {"signatures not an array", [](Value& v) { tx(v)["signatures"] = "sig"; },
       "missing or invalid field: transaction.signatures"},
      {"signature not a text", [](Value& v) { tx(v)["signatures"].push_back(5); },
       "missing or invalid field: transaction.signatures entry"},
      {"signature not Base58", [](Value& v) { tx(v)["signatures"][0] = "0OIl"; },
       "invalid transaction signature: failed to decode string to signature"},
      {"signature of the wrong size", [](Value& v) { tx(v)["signatures"][0] = kPayer.to_string(); },
       "invalid transaction signature: string decoded to wrong size for signature"},
      {"bad signature and bad key: the signature first",
       [](Value& v) {
         // "0" is outside the Base58 alphabet, so both the signature and the key fail to decode;
         // the signature's error wins because signatures are read first.
         tx(v)["signatures"][0] = "0";
         message(v)["accountKeys"][0] = "0";
       },
       "invalid transaction signature: failed to decode string to signature"},
      {"no message", [](Value& v) { tx(v).erase("message"); }, "missing or invalid field: transaction.message"},
      {"message not an object", [](Value& v) { message(v) = 5; },
       "missing or invalid field: transaction.message.accountKeys"},
      {"account key not a text", [](Value& v) { message(v)["accountKeys"][1] = nullptr; },
       "missing or invalid field: transaction.message.accountKeys entry"},
      {"account key not Base58", [](Value& v) { message(v)["accountKeys"][1] = "0"; },
       "invalid account key: Invalid Base58 string"},
      {"account key of the wrong size",
       [](Value& v) { message(v)["accountKeys"][1] = kSignature.to_string(); },
       "invalid account key: String is the wrong size"},
      {"instructions not an array and no header: instructions first",
       [](Value& v) {
         // Instructions are checked before the header, even though the header comes first in the
         // JSON.
         message(v)["instructions"] = Value::object();
         message(v).erase("header");
       },
       "missing or invalid field: transaction.message.instructions"},
      {"instruction not an object", [](Value& v) { instruction(v) = 3; },
       "missing or invalid field: instruction.accounts"},
      {"instruction without accounts", [](Value& v) { instruction(v).erase("accounts"); },
       "missing or invalid field: instruction.accounts"},
      {"accounts null", [](Value& v) { instruction(v)["accounts"] = nullptr; },
       "invalid instruction.accounts: invalid type: unit value, expected a sequence"},
      {"account index 256", [](Value& v) { instruction(v)["accounts"] = Value::array({1, 256}); },
       "invalid instruction.accounts: invalid value: integer `256`, expected u8"},
      {"accounts as text", [](Value& v) { instruction(v)["accounts"] = "AA=="; },
       "invalid instruction.accounts: invalid type: string \"AA==\", expected a sequence"},
      {"accounts bad and data missing: accounts first",
       [](Value& v) {
         // -1 does not fit u8, and the account list is read before data, so the missing data goes
         // unreported.
         instruction(v)["accounts"] = Value::array({-1});
         instruction(v).erase("data");
       },
       "invalid instruction.accounts: invalid value: integer `-1`, expected u8"},
      {"data not a text", [](Value& v) { instruction(v)["data"] = Value::array({1}); },
       "missing or invalid field: instruction.data"},
      {"data bad and program index bad: data first",
       [](Value& v) {
         // data is read before programIdIndex, so the out-of-range 300 is not the error reported.
         instruction(v).erase("data");
         instruction(v)["programIdIndex"] = 300;
       },
       "missing or invalid field: instruction.data"},
      {"program index 300", [](Value& v) { instruction(v)["programIdIndex"] = 300; },
       "programIdIndex out of range: 300"},
      {"program index -1", [](Value& v) { instruction(v)["programIdIndex"] = -1; },
       "missing or invalid field: instruction.programIdIndex"},
      {"program index 1.0", [](Value& v) { instruction(v)["programIdIndex"] = 1.0; },
       "missing or invalid field: instruction.programIdIndex"},
      {"no program index", [](Value& v) { instruction(v).erase("programIdIndex"); },
       "missing or invalid field: instruction.programIdIndex"},
      {"no header", [](Value& v) { message(v).erase("header"); },
       "missing or invalid field: transaction.message.header"},
      {"header not an object", [](Value& v) { header(v) = "h"; },
       "missing or invalid field: numRequiredSignatures"},
      {"required signatures 256", [](Value& v) { header(v)["numRequiredSignatures"] = 256; },
       "numRequiredSignatures out of range: 256"},
      {"no read-only signed count", [](Value& v) { header(v).erase("numReadonlySignedAccounts"); },
       "missing or invalid field: numReadonlySignedAccounts"},
      {"read-only unsigned count null", [](Value& v) { header(v)["numReadonlyUnsignedAccounts"] = nullptr; },
       "missing or invalid field: numReadonlyUnsignedAccounts"},
      {"header bad and validFrom missing: header first",
       [](Value& v) {
         // 1000 fails the header's u8 range check before the absence of validFrom is noticed.
         header(v)["numReadonlyUnsignedAccounts"] = 1000;
         tx(v).erase("validFrom");
       },
       "numReadonlyUnsignedAccounts out of range: 1000"},
      {"validFrom -5", [](Value& v) { tx(v)["validFrom"] = -5; }, "ok"},
      {"validFrom at the i64 limit", [](Value& v) { tx(v)["validFrom"] = INT64_MAX; }, "ok"},
      {"validFrom above the i64 limit", [](Value& v) { tx(v)["validFrom"] = std::uint64_t{1} << 63; },
       "missing or invalid field: transaction.validFrom"},
      {"validFrom 1.5", [](Value& v) { tx(v)["validFrom"] = 1.5; },
       "missing or invalid field: transaction.validFrom"},
      {"validFrom as text", [](Value& v) { tx(v)["validFrom"] = "5"; },
       "missing or invalid field: transaction.validFrom"},
      {"no validFrom", [](Value& v) { tx(v).erase("validFrom"); },
       "missing or invalid field: transaction.validFrom"},
      {"validFrom bad and meta bad: validFrom first",
       [](Value& v) {
         // validFrom is required and read as a signed 64-bit integer, so -5 and INT64_MAX pass
         // while 2^63, 1.5 and text fail. It is checked before meta, whose emptiness would
         // otherwise fail on fee. Meta itself may be absent or null.
         tx(v).erase("validFrom");
         meta(v) = Value::object();
       },
       "missing or invalid field: transaction.validFrom"},
      {"no meta", [](Value& v) { v.erase("meta"); }, "ok"},
      {"null meta", [](Value& v) { meta(v) = nullptr; }, "ok"},
      {"empty meta", [](Value& v) { meta(v) = Value::object(); }, "missing or invalid field: meta.fee"},
      {"meta not an object", [](Value& v) { meta(v) = Value::array(); }, "missing or invalid field: meta.fee"},
      {"inner instructions an object", [](Value& v) { meta(v)["innerInstructions"] = Value::object(); },
       "meta.innerInstructions is not an array"},
      {"inner instructions bad and logs bad: inner first",
       [](Value& v) {
         // innerInstructions is checked before logMessages, and logMessages before fee.
         meta(v)["innerInstructions"] = 5;
         meta(v)["logMessages"] = 5;
       },
       "meta.innerInstructions is not an array"},
      {"inner entry by index",
       [](Value& v) {
         // When instructionIndex is absent, the entry's index member is read instead.
         inner(v).erase("instructionIndex");
         inner(v)["index"] = 2;
       },
       "ok"},
      {"inner entry with a null index does not fall back",
       [](Value& v) {
         // Only an absent instructionIndex falls back; a present null is an error even when index
         // is set.
         inner(v)["instructionIndex"] = nullptr;
         inner(v)["index"] = 2;
       },
       "missing or invalid field: innerInstruction.instructionIndex"},
      {"inner entry with neither index", [](Value& v) { inner(v).erase("instructionIndex"); },
       "missing or invalid field: innerInstruction.instructionIndex"},
      {"inner index 256", [](Value& v) { inner(v)["instructionIndex"] = 256; },
       "innerInstruction.instructionIndex out of range: 256"},
      {"inner entry not an object", [](Value& v) { inner(v) = "x"; },
       "missing or invalid field: innerInstruction.instructionIndex"},
      {"inner entry without instruction", [](Value& v) { inner(v).erase("instruction"); },
       "missing or invalid field: innerInstruction.instruction"},
      {"inner instruction's own error", [](Value& v) { inner(v)["instruction"]["programIdIndex"] = 999; },
       "programIdIndex out of range: 999"},
      {"log messages not texts", [](Value& v) { meta(v)["logMessages"] = Value::array({"a", 1}); },
       "invalid meta.logMessages: invalid type: integer `1`, expected a string"},
      {"log messages a text", [](Value& v) { meta(v)["logMessages"] = "a"; },
       "invalid meta.logMessages: invalid type: string \"a\", expected a sequence"},
      {"logs bad and fee missing: logs first",
       [](Value& v) {
         // A map for logMessages fails before the missing fee is noticed. Fee must be a
         // non-negative integer, up to and including UINT64_MAX, while a computeUnitsConsumed of
         // the wrong type or sign is accepted.
         meta(v)["logMessages"] = Value::object();
         meta(v).erase("fee");
       },
       "invalid meta.logMessages: invalid type: map, expected a sequence"},
      {"fee 1.5", [](Value& v) { meta(v)["fee"] = 1.5; }, "missing or invalid field: meta.fee"},
      {"fee -1", [](Value& v) { meta(v)["fee"] = -1; }, "missing or invalid field: meta.fee"},
      {"fee at the u64 limit", [](Value& v) { meta(v)["fee"] = UINT64_MAX; }, "ok"},
      {"compute units as text", [](Value& v) { meta(v)["computeUnitsConsumed"] = "150"; }, "ok"},
      {"compute units -1", [](Value& v) { meta(v)["computeUnitsConsumed"] = -1; }, "ok"},
  };
  // Each case starts from a fresh sample, so earlier mutations do not carry over.
  for (const auto& c : cases) {
    Value value = raw_transaction();
    c.mutate(value);
    EXPECT_EQ(outcome(value), c.expected) << c.what;
  }
}

// What the optional metadata members become.
TEST(RawTransactionConversion, MetadataValues) {
  // Each case parses a bare metadata object and hands the converted value to its check.
  struct MetaCase {
    std::string_view member_json;  // replaces the base metadata's members after "fee"
    std::function<void(const TransactionStatusMetadata&)> check;
  };
  const std::vector<MetaCase> cases = {
      {R"({"fee": 1})",
       [](const TransactionStatusMetadata& m) {
         // With only fee given, every optional member stays empty, equal to a default-built
         // metadata.
         EXPECT_EQ(m, (TransactionStatusMetadata{.fee = 1}));
       }},
      {R"({"fee": 1, "innerInstructions": [], "logMessages": [], "err": null})",
       [](const TransactionStatusMetadata& m) {
         // Empty arrays convert to engaged but empty optionals, which differ from absent members;
         // a null err stays absent.
         ASSERT_TRUE(m.inner_instructions.has_value());
         EXPECT_TRUE(m.inner_instructions->empty());
         ASSERT_TRUE(m.log_messages.has_value());
         EXPECT_FALSE(m.err.has_value());
       }},
      {R"({"fee": 1, "innerInstructions": [)"
       R"({"index": 2, "instruction": {"programIdIndex": 0, "accounts": [3], "data": "x"}}]})",
       [](const TransactionStatusMetadata& m) {
         // The fallback index member fills instruction_index when instructionIndex is missing.
         ASSERT_TRUE(m.inner_instructions && m.inner_instructions->size() == 1);
         EXPECT_EQ((*m.inner_instructions)[0],
                   (InnerInstruction{.instruction_index = 2,
                                     .instruction = {.program_id_index = 0, .accounts = {3}, .data = "x"}}));
       }},
      {R"({"fee": 1, "computeUnitsConsumed": "150"})",
       [](const TransactionStatusMetadata& m) { EXPECT_FALSE(m.compute_units_consumed); }},
      {R"({"fee": 1, "computeUnitsConsumed": 2.0})",
       [](const TransactionStatusMetadata& m) { EXPECT_FALSE(m.compute_units_consumed); }},
      {R"({"fee": 1, "computeUnitsConsumed": 18446744073709551615})",
       [](const TransactionStatusMetadata& m) { EXPECT_EQ(m.compute_units_consumed, UINT64_MAX); }},
  };
  // A computeUnitsConsumed given as text or as 2.0 becomes absent instead of failing the
  // conversion, while UINT64_MAX is kept in full.
  for (const auto& c : cases) {
    const auto converted = TransactionStatusMetadata::try_from(json::parse(c.member_json).value());
    ASSERT_TRUE(converted) << c.member_json << ": " << converted.error().to_string();
    c.check(*converted);
  }
}

// A transaction's error, of any JSON type, is kept as its compact JSON text.
TEST(RawTransactionConversion, ErrorKeptAsCompactJsonText) {
  // Each case pairs the err JSON as written with the text the conversion must store.
  struct ErrCase {
    std::string_view err_json;
    std::string_view stored;
  };
  // Key order is kept as written ("b" before "a"), whitespace is dropped, and numbers keep their
  // written form: 1.0 stays 1.0 and 1e21 is not expanded. In strings \/ becomes /, control
  // characters keep their escapes, and U+007F and non-ASCII characters are written out raw. The
  // expected literal is split after \x7f so that the hex escape ends there.
  const ErrCase cases[] = {
      {R"("AccountInUse")", R"("AccountInUse")"},
      {R"({"InstructionError": [0, {"Custom": 1}]})", R"({"InstructionError":[0,{"Custom":1}]})"},
      {R"({ "b" : 1 , "a" : [ true , null ] })", R"({"b":1,"a":[true,null]})"},
      {"false", "false"},
      {"-12", "-12"},
      {"[1.5, 1.0, 1e21, 1e-7, 0.1]", "[1.5,1.0,1e21,1e-7,0.1]"},
      {R"("a\"b\\c\/d\n\t\r\b\f\u0001\u001f\u007fé€")",
       "\"a\\\"b\\\\c/d\\n\\t\\r\\b\\f\\u0001\\u001f\x7f" "é€\""},
  };
  for (const auto& c : cases) {
    // The err value is spliced into a minimal metadata object with fee 0; doubled braces are
    // literal for fmt.
    const auto meta = json::parse(fmt::format(R"({{"fee": 0, "err": {}}})", c.err_json)).value();
    const auto converted = TransactionStatusMetadata::try_from(meta);
    ASSERT_TRUE(converted) << c.err_json;
    EXPECT_EQ(converted->err, std::string(c.stored)) << c.err_json;
  }
}

// The helpers see integers however the value tree holds them: a tree built in
// code stores 5 as a signed integer, a parsed one as unsigned.
TEST(RawTransactionConversion, IntegerHelpers) {
  using cdk::rpc::conversions::parse_u8;
  using cdk::rpc::conversions::required_i64;
  // One stored number, with the text each helper must produce for it.
  struct IntCase {
    Value number;
    std::string u8_outcome;
    std::string i64_outcome;
  };
  // 256 fits i64 but not u8. 2^63 held as unsigned is "out of range" for u8 yet "missing or
  // invalid" for i64. A negative number is invalid for u8 rather than out of range. A float (even
  // 5.0), a string, a boolean and null are rejected by both helpers.
  const IntCase cases[] = {
      {Value(std::int64_t{5}), "5", "5"},
      {Value(std::uint64_t{255}), "255", "255"},
      {Value(std::int64_t{256}), "n out of range: 256", "256"},
      {Value(std::uint64_t{1} << 63), "n out of range: 9223372036854775808", "missing or invalid field: n"},
      {Value(std::int64_t{-1}), "missing or invalid field: n", "-1"},
      {Value(INT64_MIN), "missing or invalid field: n", "-9223372036854775808"},
      {Value(5.0), "missing or invalid field: n", "missing or invalid field: n"},
      {Value("5"), "missing or invalid field: n", "missing or invalid field: n"},
      {Value(true), "missing or invalid field: n", "missing or invalid field: n"},
      {Value(nullptr), "missing or invalid field: n", "missing or invalid field: n"},
  };
  // Renders a result as decimal text or as the error's Rpc message; this assumes every failure
  // carries Rpc details.
  auto text = [](const auto& result) {
    return result ? std::to_string(*result) : result.error().rpc_details()->message;
  };
  for (const auto& c : cases) {
    // The braced list builds an object whose single member n holds the case's number.
    const Value object = {{"n", c.number}};
    EXPECT_EQ(text(parse_u8(object, "n")), c.u8_outcome) << c.number.dump();
    EXPECT_EQ(text(required_i64(object, "n")), c.i64_outcome) << c.number.dump();
  }
  // An absent key and a container that is not an object both read as missing.
  EXPECT_EQ(text(parse_u8(Value::object(), "n")), "missing or invalid field: n");
  EXPECT_EQ(text(required_i64(Value::array({1}), "n")), "missing or invalid field: n");
}

// An empty object fails on the first check, and the error's display form prefixes the message with
// "RPC error: ".
TEST(RawTransactionConversion, ErrorDisplaysAsRpcError) {
  const auto converted = TransactionWithMeta::try_from(Value::object());
  ASSERT_FALSE(converted);
  EXPECT_EQ(converted.error().to_string(), "RPC error: missing or invalid field: transaction");
}

}  // namespace
