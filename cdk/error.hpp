#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "sdk/hash.hpp"
#include "sdk/pubkey.hpp"

namespace tavro::cdk {

// An operating-system I/O failure: the error number and its text.
struct IoError {
  int code = 0;           // errno, 0 when the failure has no OS code
  std::string message;    // e.g. "No such file or directory (os error 2)"

  static IoError from_errno(int error_number);
  static IoError from_error_code(const std::error_code& code);
  static IoError custom(std::string message);
};

// Details of a failed JSON-RPC call. Displayed as `message` alone.
struct RpcErrorDetails {
  std::optional<std::uint16_t> status;  // HTTP status of a reply outside the success range
  std::int64_t code = 0;                // JSON-RPC error code, or what the caller chose
  std::string message;

  std::string debug() const;
  friend bool operator==(const RpcErrorDetails&, const RpcErrorDetails&) = default;
};

// The sixteen kinds of CDK failure, in their fixed order.
enum class ErrorKind : std::uint8_t {
  Io,
  Rpc,
  ParsePubkey,
  InvalidBlockhashFormat,
  Keyring,
  Wallet,
  Config,
  Transaction,
  Network,
  Password,
  Encryption,
  Json,
  Bip32,
  InvalidInput,
  SerializationError,
  TransactionTimeout,
};

std::string_view kind_name(ErrorKind kind) noexcept;

// Every fallible CDK operation returns its result or one TavroError.
class TavroError {
 public:
  static TavroError io(IoError error);
  static TavroError rpc(RpcErrorDetails details);
  static TavroError parse_pubkey(sdk::ParsePubkeyError error);
  static TavroError invalid_blockhash_format(sdk::ParseHashError error);
  static TavroError keyring(std::string message);
  static TavroError wallet(std::string message);
  static TavroError config(std::string message);
  static TavroError transaction(std::string message);
  static TavroError network(std::string message);  // the HTTP client's error text
  static TavroError password(std::string message);
  static TavroError encryption(std::string message);
  static TavroError json(std::string message);  // the JSON reader's error text
  static TavroError bip32(std::string message);  // the derivation-path error text
  static TavroError invalid_input(std::string message);
  static TavroError serialization(std::string message);
  static TavroError transaction_timeout();

  ErrorKind kind() const noexcept { return kind_; }
  // The payload's display text ("" for TransactionTimeout).
  std::string payload_text() const;
  const RpcErrorDetails* rpc_details() const noexcept { return std::get_if<RpcErrorDetails>(&payload_); }
  const IoError* io_error() const noexcept { return std::get_if<IoError>(&payload_); }

  // "I/O error: ...", "RPC error: ...", ..., "Transaction confirmation timeout".
  std::string to_string() const;
  // The kind's name with the payload's debug form in parentheses.
  std::string debug() const;

  friend bool operator==(const TavroError& a, const TavroError& b);

 private:
  using Payload = std::variant<std::monostate, IoError, RpcErrorDetails, sdk::ParsePubkeyError,
                               sdk::ParseHashError, std::string>;
  TavroError(ErrorKind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  ErrorKind kind_;
  Payload payload_;
};

template <class T>
using Result = std::expected<T, TavroError>;

// Shorthand for `return fail(TavroError::...)` in functions returning Result.
inline std::unexpected<TavroError> fail(TavroError error) { return std::unexpected(std::move(error)); }

// Quotes text as a debug form does: in double quotes, with \" \\ \n \r \t and
// other control characters escaped.
std::string debug_quote(std::string_view text);

}  // namespace tavro::cdk

template <>
struct fmt::formatter<tavro::cdk::TavroError> : tavro::sdk::TextFormatter {};
