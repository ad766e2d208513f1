/*
 * Tests reading TransactionError and InstructionError from JSON, and checks their display and
 * debug texts. Each case parses text with json::parse and converts it with the type's from_json.
 * It then compares either to_string or the conversion error, so refusals and successes share one
 * table. A unit kind reads as a bare string or as a one-key map holding null, while payload kinds
 * read only as a one-key map. Loops over every kind check names and text style, and the last test
 * shows SignerError carrying a TransactionError.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "json/text_reader.hpp"
#include "sdk/signer.hpp"
#include "sdk/transaction_error.hpp"

namespace {

using namespace tavro;
using sdk::InstructionError;
using sdk::TransactionError;

// The display text of what `text` reads as, or the reading error.
template <class T>
std::string shown(std::string_view text) {
  // A JSON syntax error gets its own prefix, so a case that expects a conversion error fails
  // visibly if the text never parsed.
  const auto value = json::parse(text);
  if (!value) {
    return "parse failed: " + value.error().message;
  }
  const auto error = T::from_json(*value);
  // On success the display text is returned; on a conversion failure its message is returned with
  // the prefix "error: ".
  return error ? error->to_string() : "error: " + error.error().message;
}

// One table row: the reader to apply, the JSON input, and the exact text expected from it.
struct Case {
  std::string (*read)(std::string_view);
  std::string_view input;
  std::string_view expected;
};

TEST(TransactionError, ReadsEveryFormAndDisplaysIt) {
  // Both readers are the shown template instantiated for one type each; auto makes them plain
  // function pointers that match Case::read.
  const auto tx = shown<TransactionError>;
  const auto ix = shown<InstructionError>;
  // Custom codes are shown in lowercase hex (6001 is 0x1771, 4294967295 is 0xffffffff), and the
  // rent error accepts a map with extra keys or a one-element array. Refusals cover numbers
  // outside u8 or u32, wrong array lengths, maps with zero or two keys, wrong JSON types, and
  // unknown names, whose messages list every accepted name.
  const std::vector<Case> cases = {
      {tx, R"("AccountInUse")", "Account in use"},
      {tx, R"({"AccountInUse": null})", "Account in use"},
      {tx, R"("ResanitizationNeeded")", "ResanitizationNeeded"},
      {tx, R"("InvalidConfigHashPrefix")",
       "Transaction has an invalid config hash prefix. The config hash may have changed or you may be "
       "connecting to a different network. Fetch the current config hash using "
       "getRecentValidatorConfigHash and retry."},
      {tx, R"({"InstructionError": [2, {"Custom": 6001}]})",
       "Error processing Instruction 2: custom program error: 0x1771"},
      {tx, R"({"InstructionError": [0, "InvalidArgument"]})",
       "Error processing Instruction 0: invalid program argument"},
      {tx, R"({"InstructionError": [255, {"BorshIoError": "bad \"x\""}]})",
       "Error processing Instruction 255: Failed to serialize or deserialize account data: bad \"x\""},
      {tx, R"({"InstructionError": [1, {"Custom": 0}]})", "Error processing Instruction 1: custom program error: 0x0"},
      {tx, R"({"InstructionError": [1, {"Custom": 4294967295}]})",
       "Error processing Instruction 1: custom program error: 0xffffffff"},
      {tx, R"({"DuplicateInstruction": 7})", "Transaction contains a duplicate instruction (7) that is not allowed"},
      {tx, R"({"InsufficientFundsForRent": {"account_index": 3}})",
       "Transaction results in an account (3) with insufficient funds for rent"},
      {tx, R"({"InsufficientFundsForRent": {"other": [1], "account_index": 3}})",
       "Transaction results in an account (3) with insufficient funds for rent"},
      {tx, R"({"InsufficientFundsForRent": [4]})",
       "Transaction results in an account (4) with insufficient funds for rent"},
      // Refusals.
      {tx, R"({"DuplicateInstruction": 256})", "error: invalid value: integer `256`, expected u8"},
      {tx, R"({"DuplicateInstruction": -1})", "error: invalid value: integer `-1`, expected u8"},
      {tx, R"("DuplicateInstruction")", "error: invalid type: unit variant, expected newtype variant"},
      {tx, R"({"InstructionError": [1]})",
       "error: invalid length 1, expected tuple variant TransactionError::InstructionError with 2 elements"},
      {tx, R"({"InstructionError": []})",
       "error: invalid length 0, expected tuple variant TransactionError::InstructionError with 2 elements"},
      {tx, R"({"InstructionError": [1, "GenericError", 3]})",
       "error: invalid length 3, expected fewer elements in array"},
      {tx, R"({"InstructionError": [256, "GenericError"]})", "error: invalid value: integer `256`, expected u8"},
      {tx, R"({"InstructionError": {"index": 1}})", "error: invalid type: map, expected tuple variant"},
      {tx, R"("InstructionError")", "error: invalid type: unit variant, expected tuple variant"},
      {tx, R"({"InsufficientFundsForRent": {}})", "error: missing field `account_index`"},
      {tx, R"({"InsufficientFundsForRent": 3})",
       "error: invalid type: integer `3`, expected struct variant TransactionError::InsufficientFundsForRent"},
      {tx, R"("InsufficientFundsForRent")", "error: invalid type: unit variant, expected struct variant"},
      {tx, R"({"AccountInUse": 1})", "error: invalid type: integer `1`, expected unit"},
      {tx, R"({"AccountInUse": null, "AccountLoadedTwice": null})",
       "error: invalid value: map, expected map with a single key"},
      {tx, "{}", "error: invalid value: map, expected map with a single key"},
      {tx, "null", "error: invalid type: unit value, expected string or map"},
      {tx, "3", "error: invalid type: integer `3`, expected string or map"},
      {tx, R"(["AccountInUse"])", "error: invalid type: sequence, expected string or map"},
      {tx, R"({"InstructionError": [0, "Nope"]})",
       "error: unknown variant `Nope`, expected one of `GenericError`, `InvalidArgument`, "
       "`InvalidInstructionData`, `InvalidAccountData`, `AccountDataTooSmall`, `InsufficientFunds`, "
       "`IncorrectProgramId`, `MissingRequiredSignature`, `AccountAlreadyInitialized`, "
       "`UninitializedAccount`, `UnbalancedInstruction`, `ModifiedProgramId`, "
       "`ExternalAccountNubrelSpend`, `ExternalAccountDataModified`, `ReadonlyNubrelChange`, "
       "`ReadonlyDataModified`, `DuplicateAccountIndex`, `ExecutableModified`, `RentEpochModified`, "
       "`NotEnoughAccountKeys`, `AccountDataSizeChanged`, `AccountNotExecutable`, "
       "`AccountBorrowFailed`, `AccountBorrowOutstanding`, `DuplicateAccountOutOfSync`, `Custom`, "
       "`InvalidError`, `ExecutableDataModified`, `ExecutableNubrelChange`, "
       "`ExecutableAccountNotRentExempt`, `UnsupportedProgramId`, `CallDepth`, `MissingAccount`, "
       "`ReentrancyNotAllowed`, `MaxSeedLengthExceeded`, `InvalidSeeds`, `InvalidRealloc`, "
       "`ComputationalBudgetExceeded`, `PrivilegeEscalation`, `ProgramEnvironmentSetupFailure`, "
       "`ProgramFailedToComplete`, `ProgramFailedToCompile`, `Immutable`, `IncorrectAuthority`, "
       "`BorshIoError`, `AccountNotRentExempt`, `InvalidAccountOwner`, `ArithmeticOverflow`, "
       "`UnsupportedSysvar`, `IllegalOwner`, `MaxAccountsDataAllocationsExceeded`, "
       "`MaxAccountsExceeded`, `MaxInstructionTraceLengthExceeded`, "
       "`BuiltinProgramsMustConsumeComputeUnits`"},
      {tx, R"("accountInUse")",
       "error: unknown variant `accountInUse`, expected one of `AccountInUse`, `AccountLoadedTwice`, "
       "`AccountNotFound`, `ProgramAccountNotFound`, `InsufficientFundsForFee`, `InvalidAccountForFee`, "
       "`AlreadyProcessed`, `TimestampTooStale`, `TimestampInFuture`, `InstructionError`, "
       "`InvalidAccountIndex`, `SignatureFailure`, `InvalidProgramForExecution`, `SanitizeFailure`, "
       "`AccountBorrowOutstanding`, `WouldExceedMaxBlockCostLimit`, `UnsupportedVersion`, "
       "`InvalidWritableAccount`, `WouldExceedMaxAccountCostLimit`, `WouldExceedAccountDataBlockLimit`, "
       "`TooManyAccountLocks`, `InvalidRentPayingAccount`, `WouldExceedMaxVoteCostLimit`, "
       "`DuplicateInstruction`, `InsufficientFundsForRent`, `MaxLoadedAccountsDataSizeExceeded`, "
       "`InvalidLoadedAccountsDataSizeLimit`, `ResanitizationNeeded`, `UnbalancedTransaction`, "
       "`ProgramCacheHitMaxLimit`, `SerializationFailure`, `InvalidConfigHashPrefix`"},
      // The instruction error alone.
      {ix, R"("GenericError")", "generic instruction error"},
      {ix, R"({"MissingRequiredSignature": null})", "missing required signature for instruction"},
      {ix, R"("AccountDataSizeChanged")",
       "program other than the account's owner changed the size of the account data"},
      {ix, R"("ExternalAccountNubrelSpend")", "instruction spent from the balance of an account it does not own"},
      {ix, R"("AccountNotRentExempt")", "An account does not have enough nubrels to be rent-exempt"},
      {ix, R"("CallDepth")", "Cross-program invocation call depth too deep"},
      {ix, R"({"Custom": 255})", "custom program error: 0xff"},
      {ix, R"({"BorshIoError": ""})", "Failed to serialize or deserialize account data: "},
      {ix, R"({"Custom": 4294967296})", "error: invalid value: integer `4294967296`, expected u32"},
      {ix, R"({"Custom": "1"})", "error: invalid type: string \"1\", expected u32"},
      {ix, R"({"Custom": null})", "error: invalid type: unit value, expected u32"},
      {ix, R"("Custom")", "error: invalid type: unit variant, expected newtype variant"},
      {ix, R"({"BorshIoError": 5})", "error: invalid type: integer `5`, expected a string"},
      {ix, R"("BorshIoError")", "error: invalid type: unit variant, expected newtype variant"},
      {ix, R"({"GenericError": false})", "error: invalid type: boolean `false`, expected unit"},
  };
  // The input is printed with any mismatch so a failing row can be found.
  for (const auto& c : cases) {
    EXPECT_EQ(c.read(c.input), c.expected) << c.input;
  }
}

TEST(TransactionError, DebugForms) {
  // Debug text is the kind name, with payloads in parentheses or, for the rent error, in braces
  // with the field name.
  EXPECT_EQ(TransactionError::of(TransactionError::Kind::AlreadyProcessed).debug(), "AlreadyProcessed");
  EXPECT_EQ(TransactionError::instruction_error(2, InstructionError::custom(6001)).debug(),
            "InstructionError(2, Custom(6001))");
  // The BorshIoError string is quoted, and its quote, backslash and newline are written as
  // escapes.
  EXPECT_EQ(TransactionError::instruction_error(0, InstructionError::borsh_io_error("a\"b\\\n")).debug(),
            R"(InstructionError(0, BorshIoError("a\"b\\\n")))");
  EXPECT_EQ(TransactionError::duplicate_instruction(9).debug(), "DuplicateInstruction(9)");
  EXPECT_EQ(TransactionError::insufficient_funds_for_rent(3).debug(),
            "InsufficientFundsForRent { account_index: 3 }");
  EXPECT_EQ(InstructionError::of(InstructionError::Kind::Immutable).debug(), "Immutable");
}

// Every kind reads by its name, and the texts keep their style.
TEST(TransactionError, EveryKindByName) {
  // Indices are cast straight to Kind, so every value below kKindCount must be a valid kind.
  for (std::size_t i = 0; i < TransactionError::kKindCount; ++i) {
    const auto kind = static_cast<TransactionError::Kind>(i);
    const std::string name(TransactionError::kind_name(kind));
    // Each name is read as a bare JSON string, which is the unit form.
    const auto read = TransactionError::from_json(json::Value(name));
    // These three kinds carry payloads, so a bare name is refused for them.
    if (kind == TransactionError::Kind::InstructionError || kind == TransactionError::Kind::DuplicateInstruction ||
        kind == TransactionError::Kind::InsufficientFundsForRent) {
      EXPECT_FALSE(read) << name;
      continue;
    }
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(read->kind(), kind);
    // For unit kinds the debug text is exactly the name that was read.
    EXPECT_EQ(read->debug(), name);
    const std::string text = read->to_string();
    // Only the kinds at indices 2, 26 and 31 end their text with a full stop; every other kind
    // readable by name must not.
    const bool full_stop = i == 2 || i == 26 || i == 31;
    EXPECT_EQ(text.back() == '.', full_stop) << name;
  }
  for (std::size_t i = 0; i < InstructionError::kKindCount; ++i) {
    const auto kind = static_cast<InstructionError::Kind>(i);
    const std::string name(InstructionError::kind_name(kind));
    const bool payload = kind == InstructionError::Kind::Custom || kind == InstructionError::Kind::BorshIoError;
    // A one-key map with a null value reads for unit kinds and is refused for Custom and
    // BorshIoError.
    const auto read = InstructionError::from_json(json::Value::object({{name, nullptr}}));
    EXPECT_EQ(bool(read), !payload) << name;
    // Payload kinds are built directly with sample payloads so that their display text is checked
    // as well.
    const InstructionError error = payload ? (kind == InstructionError::Kind::Custom
                                                  ? InstructionError::custom(1)
                                                  : InstructionError::borsh_io_error("x"))
                                           : read.value();
    const std::string text = error.to_string();
    EXPECT_FALSE(text.empty()) << name;
    EXPECT_NE(text.back(), '.') << name;
    // Text starts with a capital letter exactly for kinds from index 30 on; earlier kinds start in
    // lower case, and no text ends with a full stop.
    EXPECT_EQ(std::isupper(static_cast<unsigned char>(text.front())) != 0, i >= 30) << name;
  }
}

TEST(TransactionError, SignerErrorCarriesIt) {
  const auto error = sdk::SignerError::transaction_error(TransactionError::duplicate_instruction(4));
  EXPECT_EQ(error.kind(), sdk::SignerError::Kind::TransactionError);
  // SignerError's debug text wraps the transaction error's debug text in TransactionError(...),
  // and the stored payload comes back equal.
  EXPECT_EQ(error.debug(), "TransactionError(DuplicateInstruction(4))");
  EXPECT_EQ(error.transaction_error_payload(), TransactionError::duplicate_instruction(4));
}

}  // namespace
