/*
 * Checks the text forms of TavroError and the category rule of ErrorInfo: to_string gives a kind
 * label plus the payload, debug gives a struct-like form with escaped strings, and category()
 * picks a category from the code's thousands.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "cdk/error.hpp"
#include "cdk/error_codes.hpp"

namespace {

using namespace tavro::cdk;
using tavro::sdk::ParseHashError;
using tavro::sdk::ParsePubkeyError;

// Most kinds prefix their payload with a fixed label. Rpc shows only the message of its details,
// dropping the 503 status and code. I/O shows the OS message followed by "(os error N)".
// TransactionTimeout has no payload.
TEST(TavroError, DisplayTextPerKind) {
  const struct {
    TavroError error;
    const char* text;
  } cases[] = {
      {TavroError::io(IoError::from_errno(ENOENT)), "I/O error: No such file or directory (os error 2)"},
      {TavroError::rpc({503, 503, "busy"}), "RPC error: busy"},
      {TavroError::parse_pubkey(ParsePubkeyError::WrongSize), "Pubkey error: String is the wrong size"},
      {TavroError::invalid_blockhash_format(ParseHashError::Invalid),
       "Invalid blockhash format: failed to decoded string to hash"},
      {TavroError::keyring("k"), "Keyring error: k"},
      {TavroError::wallet("w"), "Wallet error: w"},
      {TavroError::config("c"), "Config error: c"},
      {TavroError::transaction("t"), "Transaction error: t"},
      {TavroError::network("n"), "Network error: n"},
      {TavroError::password("Invalid password"), "Password error: Invalid password"},
      {TavroError::encryption("e"), "Encryption error: e"},
      {TavroError::json("j"), "JSON error: j"},
      {TavroError::bip32("b"), "BIP32 error: b"},
      {TavroError::invalid_input("i"), "Invalid input: i"},
      {TavroError::serialization("s"), "Serialization error: s"},
      {TavroError::transaction_timeout(), "Transaction confirmation timeout"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.to_string(), c.text);
  }
}

// The debug form escapes quotes and newlines inside strings, prints an enum payload by its variant
// name, and shows an absent RPC status as None.
TEST(TavroError, DebugForms) {
  EXPECT_EQ(TavroError::transaction_timeout().debug(), "TransactionTimeout");
  EXPECT_EQ(TavroError::keyring("a\"b\n").debug(), "Keyring(\"a\\\"b\\n\")");
  EXPECT_EQ(TavroError::parse_pubkey(ParsePubkeyError::Invalid).debug(), "ParsePubkey(Invalid)");
  EXPECT_EQ(TavroError::rpc({std::nullopt, -32601, "Method not found"}).debug(),
            "Rpc(RpcErrorDetails { status: None, code: -32601, message: \"Method not found\" })");
}

// 0 to 1999 is InvalidInput; 2xxx to 6xxx map to Network, Wallet, Transaction, Program and Config;
// 7000 up to 65535 is Internal. The edges 1999/2000 and 6999/7000 pin the boundaries.
TEST(ErrorInfo, CategoryByThousands) {
  const struct {
    std::uint16_t code;
    ErrorCategory category;
  } cases[] = {
      {0, ErrorCategory::InvalidInput},  {1999, ErrorCategory::InvalidInput},
      {2000, ErrorCategory::Network},    {3001, ErrorCategory::Wallet},
      {4999, ErrorCategory::Transaction}, {5004, ErrorCategory::Program},
      {6999, ErrorCategory::Config},     {7000, ErrorCategory::Internal},
      {9001, ErrorCategory::Internal},   {65535, ErrorCategory::Internal},
  };
  for (const auto& c : cases) {
    // Fields in order are message, details, code and retry flag; message and flag stay fixed so
    // the code alone varies.
    EXPECT_EQ((ErrorInfo{"m", std::nullopt, c.code, false}.category()), c.category) << c.code;
  }
  // No code above yields NotFound, so its name is checked directly.
  EXPECT_EQ(category_name(ErrorCategory::InvalidInput), "InvalidInput");
  EXPECT_EQ(category_name(ErrorCategory::NotFound), "NotFound");
}

}  // namespace
