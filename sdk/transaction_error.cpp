/*
 * Gives the two ledger error types their display texts, debug forms and JSON readers. Four tables,
 * indexed by the numeric value of the Kind enums, supply each kind's JSON name and display text,
 * so each table must list its kinds in the same order as its enum and hold one entry per kind. The
 * makers store a payload only for the kinds that carry one, and of() calls core::panic for those
 * kinds. Each Codec read resolves the variant name through a name table, reads the content that
 * kind needs, builds the value with the matching maker, and closes the variant with end_variant.
 */
#include "sdk/transaction_error.hpp"

#include <array>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "core/panic.hpp"
#include "json/enumeration.hpp"
#include "json/record.hpp"

namespace tavro::sdk {
namespace {

using IK = InstructionError::Kind;
using TK = TransactionError::Kind;

// JSON names, looked up by read_variant_tag when reading and by kind_name. The reader casts the
// matched position straight to Kind, so a name placed out of enum order would make a reply decode
// to the wrong kind.
constexpr std::array<std::string_view, InstructionError::kKindCount> kInstructionNames = {
    "GenericError",
    "InvalidArgument",
    "InvalidInstructionData",
    "InvalidAccountData",
    "AccountDataTooSmall",
    "InsufficientFunds",
    "IncorrectProgramId",
    "MissingRequiredSignature",
    "AccountAlreadyInitialized",
    "UninitializedAccount",
    "UnbalancedInstruction",
    "ModifiedProgramId",
    "ExternalAccountNubrelSpend",
    "ExternalAccountDataModified",
    "ReadonlyNubrelChange",
    "ReadonlyDataModified",
    "DuplicateAccountIndex",
    "ExecutableModified",
    "RentEpochModified",
    "NotEnoughAccountKeys",
    "AccountDataSizeChanged",
    "AccountNotExecutable",
    "AccountBorrowFailed",
    "AccountBorrowOutstanding",
    "DuplicateAccountOutOfSync",
    "Custom",
    "InvalidError",
    "ExecutableDataModified",
    "ExecutableNubrelChange",
    "ExecutableAccountNotRentExempt",
    "UnsupportedProgramId",
    "CallDepth",
    "MissingAccount",
    "ReentrancyNotAllowed",
    "MaxSeedLengthExceeded",
    "InvalidSeeds",
    "InvalidRealloc",
    "ComputationalBudgetExceeded",
    "PrivilegeEscalation",
    "ProgramEnvironmentSetupFailure",
    "ProgramFailedToComplete",
    "ProgramFailedToCompile",
    "Immutable",
    "IncorrectAuthority",
    "BorshIoError",
    "AccountNotRentExempt",
    "InvalidAccountOwner",
    "ArithmeticOverflow",
    "UnsupportedSysvar",
    "IllegalOwner",
    "MaxAccountsDataAllocationsExceeded",
    "MaxAccountsExceeded",
    "MaxInstructionTraceLengthExceeded",
    "BuiltinProgramsMustConsumeComputeUnits",
};

// Custom and BorshIoError append their payload to these.
constexpr std::array<std::string_view, InstructionError::kKindCount> kInstructionTexts = {
    "generic instruction error",
    "invalid program argument",
    "invalid instruction data",
    "invalid account data for instruction",
    "account data too small for instruction",
    "insufficient funds for instruction",
    "incorrect program id for instruction",
    "missing required signature for instruction",
    "instruction requires an uninitialized account",
    "instruction requires an initialized account",
    "sum of account balances before and after instruction do not match",
    "instruction illegally modified the program id of an account",
    "instruction spent from the balance of an account it does not own",
    "instruction modified data of an account it does not own",
    "instruction changed the balance of a read-only account",
    "instruction modified data of a read-only account",
    "instruction contains duplicate accounts",
    "instruction changed the executable flag of an account",
    "instruction modified the rent epoch of an account",
    "insufficient account keys for instruction",
    "program other than the account's owner changed the size of the account data",
    "instruction expected an executable account",
    "instruction tried to borrow an account that is already borrowed",
    "instruction left an account with an outstanding borrowed reference",
    "instruction modified an account passed more than once in different ways",
    "custom program error: ",
    "program returned invalid error code",
    "instruction changed the data of an executable account",
    "instruction changed the balance of an executable account",
    "executable accounts must be rent exempt",
    "Unsupported program id",
    "Cross-program invocation call depth too deep",
    "An account required by the instruction is missing",
    "Cross-program invocation reentrancy not allowed for this instruction",
    "Length of the seed is too long for address generation",
    "Provided seeds do not result in a valid address",
    "Failed to reallocate account data",
    "Computational budget exceeded",
    "Cross-program invocation with unauthorized signer or writable account",
    "Failed to create program execution environment",
    "Program failed to complete",
    "Program failed to compile",
    "Account is immutable",
    "Incorrect authority provided",
    "Failed to serialize or deserialize account data: ",
    "An account does not have enough nubrels to be rent-exempt",
    "Invalid account owner",
    "Program arithmetic overflowed",
    "Unsupported sysvar",
    "Provided owner is not allowed",
    "Accounts data allocations exceeded the maximum allowed per transaction",
    "Max accounts exceeded",
    "Max instruction trace length exceeded",
    "Builtin programs must consume compute units",
};

// Same rule as the instruction names: position i must name TransactionError::Kind value i.
// "InstructionError" here is the transaction kind that wraps an instruction failure, not the
// instruction type.
constexpr std::array<std::string_view, TransactionError::kKindCount> kTransactionNames = {
    "AccountInUse",
    "AccountLoadedTwice",
    "AccountNotFound",
    "ProgramAccountNotFound",
    "InsufficientFundsForFee",
    "InvalidAccountForFee",
    "AlreadyProcessed",
    "TimestampTooStale",
    "TimestampInFuture",
    "InstructionError",
    "InvalidAccountIndex",
    "SignatureFailure",
    "InvalidProgramForExecution",
    "SanitizeFailure",
    "AccountBorrowOutstanding",
    "WouldExceedMaxBlockCostLimit",
    "UnsupportedVersion",
    "InvalidWritableAccount",
    "WouldExceedMaxAccountCostLimit",
    "WouldExceedAccountDataBlockLimit",
    "TooManyAccountLocks",
    "InvalidRentPayingAccount",
    "WouldExceedMaxVoteCostLimit",
    "DuplicateInstruction",
    "InsufficientFundsForRent",
    "MaxLoadedAccountsDataSizeExceeded",
    "InvalidLoadedAccountsDataSizeLimit",
    "ResanitizationNeeded",
    "UnbalancedTransaction",
    "ProgramCacheHitMaxLimit",
    "SerializationFailure",
    "InvalidConfigHashPrefix",
};

// The three kinds with a payload are formatted in to_string.
constexpr std::array<std::string_view, TransactionError::kKindCount> kTransactionTexts = {
    "Account in use",
    "Account loaded twice",
    "Attempt to debit an account but found no record of a prior credit.",
    "Attempt to load a program that does not exist",
    "Insufficient funds for fee",
    "This account may not be used to pay transaction fees",
    "This transaction has already been processed",
    "Transaction timestamp in seconds is too stale",
    "Transaction timestamp in seconds is in the future",
    "",
    "Transaction contains an invalid account reference",
    "Transaction did not pass signature verification",
    "This program may not be used for executing instructions",
    "Transaction failed to sanitize accounts offsets correctly",
    "Transaction processing left an account with an outstanding borrowed reference",
    "Transaction would exceed max Block Cost Limit",
    "Transaction version is unsupported",
    "Transaction loads a writable account that cannot be written",
    "Transaction would exceed max account limit within the block",
    "Transaction would exceed account data limit within the block",
    "Transaction locked too many accounts",
    "Transaction leaves an account with a lower balance than rent-exempt minimum",
    "Transaction would exceed max Vote Cost Limit",
    "",
    "",
    "Transaction exceeded max loaded accounts data size cap",
    "LoadedAccountsDataSizeLimit set for transaction must be greater than 0.",
    "ResanitizationNeeded",
    "Sum of account balances before and after transaction do not match",
    "Program cache hit max limit",
    "Serialization failure",
    "Transaction has an invalid config hash prefix. The config hash may have changed or you may be "
    "connecting to a different network. Fetch the current config hash using "
    "getRecentValidatorConfigHash and retry.",
};

// A payload kind named by a bare string.
bool fail_unit_variant(json::Reader& reader, std::string_view expected) {
  // Reached when the tag had no content, that is, when a payload kind arrives as a bare string
  // such as "Custom". `expected` names the variant shape that was needed.
  return reader.fail(json::texts::invalid_type("unit variant", expected));
}

// The content of InsufficientFundsForRent, a struct variant read as a
// one-field record (object or array form) whose other keys are ignored.
struct AccountIndexContent {
  // Read as a u8, the same width that TransactionError keeps in index_.
  std::uint8_t account_index = 0;

  // The name used in this record's read-error messages.
  static constexpr json::RecordInfo json_record{
      "variant TransactionError::InsufficientFundsForRent"};
  // Only one field is declared, so {"account_index": 3} and an object with extra keys give the
  // same content.
  static constexpr auto json_fields = std::tuple{
      json::field("account_index", &AccountIndexContent::account_index),
  };
};

// Shared by both length errors below; the 2 matches end_fixed_array(2) at the end of the read.
constexpr std::string_view kInstructionErrorTuple =
    "tuple variant TransactionError::InstructionError with 2 elements";

// Reads the [index, error] pair of an InstructionError. For example, [0, {"Custom": 1}] gives
// index 0 and a Custom error with code 1. The out-parameters are meaningful only when this returns
// true.
bool read_instruction_error_content(json::Reader& reader, std::uint8_t& index,
                                    InstructionError& error) {
  json::Token token;
  if (!reader.next(token)) {
    return false;
  }
  // The payload must be a JSON array; an object or a scalar fails as a type error that names
  // "tuple variant".
  if (!token.is_array()) {
    return reader.fail_type(token, "tuple variant");
  }
  bool more;
  if (!reader.next_element(more)) {
    return false;
  }
  // An empty array reports length 0 instead of trying to read an index.
  if (!more) {
    return reader.fail(json::texts::invalid_length(0, kInstructionErrorTuple));
  }
  // The index is read as a u8, then the reader checks whether a second element follows.
  if (!json::Codec<std::uint8_t>::read(reader, index) || !reader.next_element(more)) {
    return false;
  }
  // A lone index, such as [0], fails with length 1.
  if (!more) {
    return reader.fail(json::texts::invalid_length(1, kInstructionErrorTuple));
  }
  // The error is read only after the index, and the array is then closed with its expected count
  // of 2.
  return json::Codec<InstructionError>::read(reader, error) && reader.end_fixed_array(2);
}

}  // namespace

// Guards the payload kinds: a Custom or BorshIoError built here would carry a zero code or empty
// text, so core::panic is called instead.
InstructionError InstructionError::of(Kind kind) {
  if (kind == Kind::Custom || kind == Kind::BorshIoError) {
    core::panic("InstructionError::of needs a kind without payload");
  }
  return InstructionError(kind);
}

// This is the only place code_ is set. Every other kind keeps code_ at 0 and text_ empty, which
// lets the defaulted operator== treat two errors of the same payload-free kind as equal.
InstructionError InstructionError::custom(std::uint32_t code) {
  InstructionError error(Kind::Custom);
  error.code_ = code;
  return error;
}

InstructionError InstructionError::borsh_io_error(std::string text) {
  InstructionError error(Kind::BorshIoError);
  error.text_ = std::move(text);
  return error;
}

std::string_view InstructionError::kind_name(Kind kind) noexcept {
  return kInstructionNames[static_cast<std::size_t>(kind)];
}

std::string InstructionError::to_string() const {
  const std::string_view text = kInstructionTexts[static_cast<std::size_t>(kind_)];
  switch (kind_) {
    // Custom codes are shown in hex with a 0x prefix; code 42 gives "custom program error: 0x2a".
    case Kind::Custom: return fmt::format("{}{:#x}", text, code_);
    // BorshIoError's text follows the table entry's trailing ": ".
    case Kind::BorshIoError: return fmt::format("{}{}", text, text_);
    default: return std::string(text);
  }
}

std::string InstructionError::debug() const {
  switch (kind_) {
    // The debug form keeps the code in decimal, as in Custom(42), and quotes the text with
    // json::quoted, so it differs from to_string.
    case Kind::Custom: return fmt::format("Custom({})", code_);
    case Kind::BorshIoError: return fmt::format("BorshIoError({})", json::quoted(text_));
    default: return std::string(kind_name(kind_));
  }
}

json::Result<InstructionError> InstructionError::from_json(const json::Value& value) {
  return json::from_json<InstructionError>(value);
}

// The three payload kinds are refused for the same reason as in InstructionError::of.
TransactionError TransactionError::of(Kind kind) {
  if (kind == Kind::InstructionError || kind == Kind::DuplicateInstruction ||
      kind == Kind::InsufficientFundsForRent) {
    core::panic("TransactionError::of needs a kind without payload");
  }
  return TransactionError(kind);
}

// index_ holds an instruction position here. For every other kind, instruction_ stays at its
// default GenericError, so equality on those kinds is not disturbed by it.
TransactionError TransactionError::instruction_error(std::uint8_t instruction_index,
                                                     sdk::InstructionError error) {
  TransactionError result(Kind::InstructionError);
  result.index_ = instruction_index;
  result.instruction_ = std::move(error);
  return result;
}

TransactionError TransactionError::duplicate_instruction(std::uint8_t instruction_index) {
  TransactionError result(Kind::DuplicateInstruction);
  result.index_ = instruction_index;
  return result;
}

// The account index goes into the same index_ field, so callers must check kind() to know which
// index they hold.
TransactionError TransactionError::insufficient_funds_for_rent(std::uint8_t account_index) {
  TransactionError result(Kind::InsufficientFundsForRent);
  result.index_ = account_index;
  return result;
}

std::string_view TransactionError::kind_name(Kind kind) noexcept {
  return kTransactionNames[static_cast<std::size_t>(kind)];
}

// The three payload kinds have empty entries in kTransactionTexts and are formatted here. For
// example, instruction_error(2, custom(1)) gives "Error processing Instruction 2: custom program
// error: 0x1".
std::string TransactionError::to_string() const {
  switch (kind_) {
    case Kind::InstructionError:
      return fmt::format("Error processing Instruction {}: {}", index_, instruction_.to_string());
    case Kind::DuplicateInstruction:
      return fmt::format("Transaction contains a duplicate instruction ({}) that is not allowed",
                         index_);
    case Kind::InsufficientFundsForRent:
      return fmt::format("Transaction results in an account ({}) with insufficient funds for rent",
                         index_);
    default:
      return std::string(kTransactionTexts[static_cast<std::size_t>(kind_)]);
  }
}

std::string TransactionError::debug() const {
  switch (kind_) {
    case Kind::InstructionError:
      return fmt::format("InstructionError({}, {})", index_, instruction_.debug());
    case Kind::DuplicateInstruction:
      return fmt::format("DuplicateInstruction({})", index_);
    case Kind::InsufficientFundsForRent:
      // The doubled braces are fmt escapes, so account index 3 gives "InsufficientFundsForRent {
      // account_index: 3 }".
      return fmt::format("InsufficientFundsForRent {{ account_index: {} }}", index_);
    default:
      return std::string(kind_name(kind_));
  }
}

json::Result<TransactionError> TransactionError::from_json(const json::Value& value) {
  return json::from_json<TransactionError>(value);
}

}  // namespace tavro::sdk

namespace tavro::json {

// Reads the tag first, the content second and end_variant last. A failing step returns false at
// once and leaves `out` unassigned.
bool Codec<sdk::InstructionError>::read(Reader& reader, sdk::InstructionError& out) {
  using Kind = sdk::InstructionError::Kind;
  VariantTag tag;
  if (!read_variant_tag(reader, sdk::kInstructionNames, tag)) {
    return false;
  }
  // tag.index is a position in kInstructionNames; it is a valid Kind only because that table
  // follows enum order.
  const auto kind = static_cast<Kind>(tag.index);
  if (kind == Kind::Custom || kind == Kind::BorshIoError) {
    // A bare "Custom" or "BorshIoError" string lacks its required payload.
    if (!tag.has_content) {
      return sdk::fail_unit_variant(reader, "newtype variant");
    }
    if (kind == Kind::Custom) {
      std::uint32_t code;
      // {"Custom": 6000} gives a Custom error with code 6000.
      if (!Codec<std::uint32_t>::read(reader, code)) {
        return false;
      }
      out = sdk::InstructionError::custom(code);
    } else {
      std::string text;
      if (!Codec<std::string>::read(reader, text)) {
        return false;
      }
      out = sdk::InstructionError::borsh_io_error(std::move(text));
    }
  } else {
    // A payload-free kind given in object form must have content accepted by read_unit_content.
    // of() cannot panic here because the payload kinds took the other branch.
    if (tag.has_content && !read_unit_content(reader)) {
      return false;
    }
    out = sdk::InstructionError::of(kind);
  }
  // Closes the variant that read_variant_tag opened.
  return end_variant(reader, tag);
}

// Same tag, content, end order as the InstructionError reader, with one case per payload shape:
// tuple, newtype and struct.
bool Codec<sdk::TransactionError>::read(Reader& reader, sdk::TransactionError& out) {
  using Kind = sdk::TransactionError::Kind;
  VariantTag tag;
  if (!read_variant_tag(reader, sdk::kTransactionNames, tag)) {
    return false;
  }
  const auto kind = static_cast<Kind>(tag.index);
  switch (kind) {
    case Kind::InstructionError: {
      // InstructionError needs its [index, error] tuple; {"InstructionError": [1,
      // "InvalidArgument"]} gives index 1.
      if (!tag.has_content) {
        return sdk::fail_unit_variant(reader, "tuple variant");
      }
      std::uint8_t index = 0;
      sdk::InstructionError error;
      if (!sdk::read_instruction_error_content(reader, index, error)) {
        return false;
      }
      out = sdk::TransactionError::instruction_error(index, std::move(error));
      break;
    }
    case Kind::DuplicateInstruction: {
      if (!tag.has_content) {
        return sdk::fail_unit_variant(reader, "newtype variant");
      }
      // DuplicateInstruction carries a bare u8, as in {"DuplicateInstruction": 4}.
      std::uint8_t index;
      if (!Codec<std::uint8_t>::read(reader, index)) {
        return false;
      }
      out = sdk::TransactionError::duplicate_instruction(index);
      break;
    }
    case Kind::InsufficientFundsForRent: {
      if (!tag.has_content) {
        return sdk::fail_unit_variant(reader, "struct variant");
      }
      // Read as a record, so {"InsufficientFundsForRent": {"account_index": 3}} gives account
      // index 3.
      sdk::AccountIndexContent content;
      if (!Codec<sdk::AccountIndexContent>::read(reader, content)) {
        return false;
      }
      out = sdk::TransactionError::insufficient_funds_for_rent(content.account_index);
      break;
    }
    default:
      // The cases above cover exactly the three kinds that of() refuses, so of() is reached here
      // only with payload-free kinds.
      if (tag.has_content && !read_unit_content(reader)) {
        return false;
      }
      out = sdk::TransactionError::of(kind);
      break;
  }
  return end_variant(reader, tag);
}

}  // namespace tavro::json
