#pragma once

// Why the ledger refused a transaction, and which instruction failed. Read
// from the node's replies (never written), shown to users by their display
// texts; the debug form is the kind's name with its payload.

#include <cstdint>
#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "json/errors.hpp"
#include "json/reader.hpp"
#include "json/value.hpp"

namespace tavro::sdk {

class InstructionError {
 public:
  enum class Kind : std::uint8_t {
    GenericError,
    InvalidArgument,
    InvalidInstructionData,
    InvalidAccountData,
    AccountDataTooSmall,
    InsufficientFunds,
    IncorrectProgramId,
    MissingRequiredSignature,
    AccountAlreadyInitialized,
    UninitializedAccount,
    UnbalancedInstruction,
    ModifiedProgramId,
    ExternalAccountNubrelSpend,
    ExternalAccountDataModified,
    ReadonlyNubrelChange,
    ReadonlyDataModified,
    DuplicateAccountIndex,
    ExecutableModified,
    RentEpochModified,
    NotEnoughAccountKeys,
    AccountDataSizeChanged,
    AccountNotExecutable,
    AccountBorrowFailed,
    AccountBorrowOutstanding,
    DuplicateAccountOutOfSync,
    Custom,
    InvalidError,
    ExecutableDataModified,
    ExecutableNubrelChange,
    ExecutableAccountNotRentExempt,
    UnsupportedProgramId,
    CallDepth,
    MissingAccount,
    ReentrancyNotAllowed,
    MaxSeedLengthExceeded,
    InvalidSeeds,
    InvalidRealloc,
    ComputationalBudgetExceeded,
    PrivilegeEscalation,
    ProgramEnvironmentSetupFailure,
    ProgramFailedToComplete,
    ProgramFailedToCompile,
    Immutable,
    IncorrectAuthority,
    BorshIoError,
    AccountNotRentExempt,
    InvalidAccountOwner,
    ArithmeticOverflow,
    UnsupportedSysvar,
    IllegalOwner,
    MaxAccountsDataAllocationsExceeded,
    MaxAccountsExceeded,
    MaxInstructionTraceLengthExceeded,
    BuiltinProgramsMustConsumeComputeUnits,
  };
  static constexpr std::size_t kKindCount = 54;

  InstructionError() noexcept : InstructionError(Kind::GenericError) {}
  // A kind without payload (Custom and BorshIoError have their own makers).
  static InstructionError of(Kind kind);
  static InstructionError custom(std::uint32_t code);
  static InstructionError borsh_io_error(std::string text);

  Kind kind() const noexcept { return kind_; }
  std::uint32_t custom_code() const noexcept { return code_; }
  const std::string& borsh_text() const noexcept { return text_; }

  std::string to_string() const;
  std::string debug() const;
  static std::string_view kind_name(Kind kind) noexcept;

  static json::Result<InstructionError> from_json(const json::Value& value);
  friend bool operator==(const InstructionError&, const InstructionError&) = default;

 private:
  explicit InstructionError(Kind kind) noexcept : kind_(kind) {}
  Kind kind_;
  std::uint32_t code_ = 0;  // Custom
  std::string text_;        // BorshIoError
};

class TransactionError {
 public:
  enum class Kind : std::uint8_t {
    AccountInUse,
    AccountLoadedTwice,
    AccountNotFound,
    ProgramAccountNotFound,
    InsufficientFundsForFee,
    InvalidAccountForFee,
    AlreadyProcessed,
    TimestampTooStale,
    TimestampInFuture,
    InstructionError,
    InvalidAccountIndex,
    SignatureFailure,
    InvalidProgramForExecution,
    SanitizeFailure,
    AccountBorrowOutstanding,
    WouldExceedMaxBlockCostLimit,
    UnsupportedVersion,
    InvalidWritableAccount,
    WouldExceedMaxAccountCostLimit,
    WouldExceedAccountDataBlockLimit,
    TooManyAccountLocks,
    InvalidRentPayingAccount,
    WouldExceedMaxVoteCostLimit,
    DuplicateInstruction,
    InsufficientFundsForRent,
    MaxLoadedAccountsDataSizeExceeded,
    InvalidLoadedAccountsDataSizeLimit,
    ResanitizationNeeded,
    UnbalancedTransaction,
    ProgramCacheHitMaxLimit,
    SerializationFailure,
    InvalidConfigHashPrefix,
  };
  static constexpr std::size_t kKindCount = 32;

  TransactionError() noexcept : TransactionError(Kind::AccountInUse) {}
  // A kind without payload (the three kinds with one have their own makers).
  static TransactionError of(Kind kind);
  static TransactionError instruction_error(std::uint8_t instruction_index, InstructionError error);
  static TransactionError duplicate_instruction(std::uint8_t instruction_index);
  static TransactionError insufficient_funds_for_rent(std::uint8_t account_index);

  Kind kind() const noexcept { return kind_; }
  // The instruction index of InstructionError and DuplicateInstruction, the
  // account index of InsufficientFundsForRent.
  std::uint8_t index() const noexcept { return index_; }
  const sdk::InstructionError& instruction() const noexcept { return instruction_; }

  std::string to_string() const;
  std::string debug() const;
  static std::string_view kind_name(Kind kind) noexcept;

  // A string names a kind without payload; a single-member object names the
  // kind by its key, the member's value holding the payload. Null is not
  // "no error": a caller whose error is optional tests for null first.
  static json::Result<TransactionError> from_json(const json::Value& value);
  friend bool operator==(const TransactionError&, const TransactionError&) = default;

 private:
  explicit TransactionError(Kind kind) noexcept : kind_(kind) {}
  Kind kind_;
  std::uint8_t index_ = 0;
  sdk::InstructionError instruction_;
};

}  // namespace tavro::sdk

namespace tavro::json {

// Both enums are only read, so their codecs have no writer.
template <>
struct Codec<sdk::InstructionError> {
  static bool read(Reader& reader, sdk::InstructionError& out);
};

template <>
struct Codec<sdk::TransactionError> {
  static bool read(Reader& reader, sdk::TransactionError& out);
};

}  // namespace tavro::json
