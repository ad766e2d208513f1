/*
 * Builds, prints and compares TavroError values. Each factory pairs an ErrorKind with one payload
 * alternative, and the kind then indexes fixed name and prefix tables, so those tables must keep
 * the enum's order. to_string gives a user-facing prefix followed by payload_text, and debug gives
 * the kind name with a quoted or structured payload. Equality is defined on that debug form.
 * IoError turns errno values and std::error_code failures into a code and a message, with code 0
 * marking a failure that has no OS number.
 */
#include "cdk/error.hpp"

#include "core/os_error.hpp"

namespace tavro::cdk {

IoError IoError::from_errno(int error_number) {
  return {error_number, core::os_error_text(error_number)};
}

IoError IoError::from_error_code(const std::error_code& code) {
  // On POSIX the generic and system categories both carry errno values, so both take the errno
  // text; any other category keeps its own message under code 0, which debug then prints in the
  // Custom form.
  if (code.category() == std::generic_category() || code.category() == std::system_category()) {
    return from_errno(code.value());
  }
  return custom(code.message());
}

IoError IoError::custom(std::string message) { return {0, std::move(message)}; }

// status prints as Some(n) or None and the message is quoted: status 429, code -32005 and message
// busy give RpcErrorDetails { status: Some(429), code: -32005, message: "busy" }.
std::string RpcErrorDetails::debug() const {
  return fmt::format("RpcErrorDetails {{ status: {}, code: {}, message: {} }}",
                     status ? fmt::format("Some({})", *status) : std::string("None"), code,
                     debug_quote(message));
}

std::string_view kind_name(ErrorKind kind) noexcept {
  // Indexed by the enum's value, so these sixteen names must stay in ErrorKind's order, and kind
  // must be one of its enumerators.
  static constexpr std::string_view names[] = {
      "Io",       "Rpc",      "ParsePubkey", "InvalidBlockhashFormat", "Keyring",
      "Wallet",   "Config",   "Transaction", "Network",                "Password",
      "Encryption", "Json",   "Bip32",       "InvalidInput",           "SerializationError",
      "TransactionTimeout",
  };
  return names[static_cast<std::size_t>(kind)];
}

TavroError TavroError::io(IoError error) { return {ErrorKind::Io, std::move(error)}; }
TavroError TavroError::rpc(RpcErrorDetails details) { return {ErrorKind::Rpc, std::move(details)}; }
TavroError TavroError::parse_pubkey(sdk::ParsePubkeyError error) { return {ErrorKind::ParsePubkey, error}; }
TavroError TavroError::invalid_blockhash_format(sdk::ParseHashError error) {
  return {ErrorKind::InvalidBlockhashFormat, error};
}
TavroError TavroError::keyring(std::string message) { return {ErrorKind::Keyring, std::move(message)}; }
TavroError TavroError::wallet(std::string message) { return {ErrorKind::Wallet, std::move(message)}; }
TavroError TavroError::config(std::string message) { return {ErrorKind::Config, std::move(message)}; }
TavroError TavroError::transaction(std::string message) {
  return {ErrorKind::Transaction, std::move(message)};
}
TavroError TavroError::network(std::string message) { return {ErrorKind::Network, std::move(message)}; }
TavroError TavroError::password(std::string message) { return {ErrorKind::Password, std::move(message)}; }
TavroError TavroError::encryption(std::string message) {
  return {ErrorKind::Encryption, std::move(message)};
}
TavroError TavroError::json(std::string message) { return {ErrorKind::Json, std::move(message)}; }
TavroError TavroError::bip32(std::string message) { return {ErrorKind::Bip32, std::move(message)}; }
TavroError TavroError::invalid_input(std::string message) {
  return {ErrorKind::InvalidInput, std::move(message)};
}
TavroError TavroError::serialization(std::string message) {
  return {ErrorKind::SerializationError, std::move(message)};
}
TavroError TavroError::transaction_timeout() { return {ErrorKind::TransactionTimeout, std::monostate{}}; }

std::string TavroError::payload_text() const {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const IoError& e) const { return e.message; }
    std::string operator()(const RpcErrorDetails& e) const { return e.message; }
    std::string operator()(sdk::ParsePubkeyError e) const { return std::string(sdk::to_string(e)); }
    std::string operator()(sdk::ParseHashError e) const { return std::string(sdk::to_string(e)); }
    std::string operator()(const std::string& text) const { return text; }
  };
  // The text is chosen by payload type, not by kind: Rpc shows only its message, Io only its OS
  // text, and the monostate of TransactionTimeout gives an empty string.
  return std::visit(Visitor{}, payload_);
}

std::string TavroError::to_string() const {
  static constexpr std::string_view prefixes[] = {
      "I/O error: ",       "RPC error: ",        "Pubkey error: ",   "Invalid blockhash format: ",
      "Keyring error: ",   "Wallet error: ",     "Config error: ",   "Transaction error: ",
      "Network error: ",   "Password error: ",   "Encryption error: ", "JSON error: ",
      "BIP32 error: ",     "Invalid input: ",    "Serialization error: ",
  };
  // This check comes first because prefixes has fifteen entries and none for TransactionTimeout,
  // the last enumerator, whose index would otherwise fall outside the table.
  if (kind_ == ErrorKind::TransactionTimeout) {
    return "Transaction confirmation timeout";
  }
  // A Config error whose text is bad key becomes "Config error: bad key".
  std::string text(prefixes[static_cast<std::size_t>(kind_)]);
  text += payload_text();
  return text;
}

std::string TavroError::debug() const {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    // A non-zero code prints as Os { code: 2, message: "..." }, and code 0 prints as Custom {
    // error: "..." }.
    std::string operator()(const IoError& e) const {
      return e.code != 0 ? fmt::format("Os {{ code: {}, message: {} }}", e.code, debug_quote(e.message))
                         : fmt::format("Custom {{ error: {} }}", debug_quote(e.message));
    }
    std::string operator()(const RpcErrorDetails& e) const { return e.debug(); }
    std::string operator()(sdk::ParsePubkeyError e) const { return std::string(sdk::debug_name(e)); }
    std::string operator()(sdk::ParseHashError e) const { return std::string(sdk::debug_name(e)); }
    // Plain-text payloads are quoted, so a Wallet error with text locked debugs as
    // Wallet("locked").
    std::string operator()(const std::string& text) const { return debug_quote(text); }
  };
  // The timeout has no payload and prints as its bare name, without parentheses.
  if (kind_ == ErrorKind::TransactionTimeout) {
    return std::string(kind_name(kind_));
  }
  return fmt::format("{}({})", kind_name(kind_), std::visit(Visitor{}, payload_));
}

// Kind and the whole debug text are compared, so two errors are equal when the kind and every
// payload field that debug shows agree.
bool operator==(const TavroError& a, const TavroError& b) {
  return a.kind_ == b.kind_ && a.debug() == b.debug();
}

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace tavro::cdk
