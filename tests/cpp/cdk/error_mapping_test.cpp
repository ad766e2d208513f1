/*
 * Checks how map_tavro_error_to_info turns a TavroError into an ErrorInfo with a code, a retry
 * flag and bracketed text, and how error_info_from_code builds one from a code the caller picks.
 * For Rpc, Keyring, Wallet, Config, Transaction and InvalidInput errors, the code comes from
 * case-sensitive keywords in the error's own message, tested in a fixed order so that the first
 * match wins. Every other kind falls back to 9001 with its full display text. bracket_text renders
 * the category named by the code's thousands, then the code and the message.
 */
#include "cdk/error_mapping.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using tavro::cdk::bracket_text;
using tavro::cdk::error_info_from_code;
using tavro::cdk::IoError;
using tavro::cdk::map_tavro_error_to_info;
using tavro::cdk::RpcErrorDetails;
using tavro::cdk::TavroError;

// Builds an Rpc error with no status and the fixed code -32000, so across the cases only the
// message varies and decides the mapping.
TavroError rpc(std::string message) { return TavroError::rpc(RpcErrorDetails{std::nullopt, -32000, std::move(message)}); }

// One expected mapping: the error, the code and retry flag it must get, and the exact bracketed
// text.
struct MappingCase {
  TavroError error;
  std::uint16_t code;
  bool retryable;
  const char* bracket;  // the text raised for the error
};

// Worked traces of the order: "rate limited after timeout" holds both rate and timeout, and
// timeout is checked first, so it gets 2001, not 2004. "password not found" gets 3001 because not
// found is tested before password. Matching is case-sensitive, so "Method not found", "Timeout"
// and "Permission denied" fall to the kind's default of 2003 or 6002. "Password required" misses
// the lowercase keyword and gets 3006. Of all the codes here, only 2001 and 2004 are retryable.
TEST(ErrorMapping, FirstKeywordInOrderDecides) {
  // Further traces: "simulation failed: blockhash" gets 4003 because simulation is tested before
  // blockhash. "Secret exceeds maximum length..." gets 1001 through the word length. "null
  // pointer" and "cannot be empty" both give 1004. A Network-kind "connection timeout" still gets
  // 9001 and is not retryable, because keywords apply to Rpc and not to Network.
  const MappingCase cases[] = {
      // Rpc: the message of the details, tested in order timeout, connection, method, rate.
      {rpc("request timeout"), 2001, true, "[Network:2001] request timeout"},
      {rpc("connection refused"), 2001, true, "[Network:2001] connection refused"},
      {rpc("rate limited after timeout"), 2001, true, "[Network:2001] rate limited after timeout"},
      {rpc("method not found"), 2002, false, "[Network:2002] method not found"},
      {rpc("rate limited"), 2004, true, "[Network:2004] rate limited"},
      {rpc("Method not found"), 2003, false, "[Network:2003] Method not found"},
      {rpc("Timeout"), 2003, false, "[Network:2003] Timeout"},
      {rpc(""), 2003, false, "[Network:2003] "},
      // Keyring and Wallet share their keywords; the message is the text without the display prefix.
      {TavroError::keyring("Keyring 'a' not found"), 3001, false, "[Wallet:3001] Keyring 'a' not found"},
      {TavroError::keyring("wrong password"), 3002, false, "[Wallet:3002] wrong password"},
      {TavroError::keyring("password not found"), 3001, false, "[Wallet:3001] password not found"},
      {TavroError::keyring("Keyring already exists"), 3003, false, "[Wallet:3003] Keyring already exists"},
      {TavroError::wallet("insufficient funds"), 3005, false, "[Wallet:3005] insufficient funds"},
      {TavroError::keyring("Invalid mnemonic: invalid checksum"), 3006, false,
       "[Wallet:3006] Invalid mnemonic: invalid checksum"},
      {TavroError::wallet("Password required"), 3006, false, "[Wallet:3006] Password required"},
      // Config.
      {TavroError::config("file not found"), 6001, false, "[Config:6001] file not found"},
      {TavroError::config("permission denied"), 6003, false, "[Config:6003] permission denied"},
      {TavroError::config("Permission denied"), 6002, false, "[Config:6002] Permission denied"},
      // Transaction.
      {TavroError::transaction("transaction too large"), 4001, false, "[Transaction:4001] transaction too large"},
      {TavroError::transaction("bad size"), 4001, false, "[Transaction:4001] bad size"},
      {TavroError::transaction("simulation failed: blockhash"), 4003, false,
       "[Transaction:4003] simulation failed: blockhash"},
      {TavroError::transaction("blockhash expired"), 4004, false, "[Transaction:4004] blockhash expired"},
      {TavroError::transaction("fee too low"), 4005, false, "[Transaction:4005] fee too low"},
      {TavroError::transaction("rejected"), 4002, false, "[Transaction:4002] rejected"},
      // InvalidInput.
      {TavroError::invalid_input("Secret exceeds maximum length of 65536 bytes (got 65537 bytes)"), 1001, false,
       "[InvalidInput:1001] Secret exceeds maximum length of 65536 bytes (got 65537 bytes)"},
      {TavroError::invalid_input("bad length"), 1001, false, "[InvalidInput:1001] bad length"},
      {TavroError::invalid_input("not base58"), 1002, false, "[InvalidInput:1002] not base58"},
      {TavroError::invalid_input("bad mnemonic"), 1003, false, "[InvalidInput:1003] bad mnemonic"},
      {TavroError::invalid_input("Secret cannot be empty"), 1004, false, "[InvalidInput:1004] Secret cannot be empty"},
      {TavroError::invalid_input("null pointer"), 1004, false, "[InvalidInput:1004] null pointer"},
      {TavroError::invalid_input("nope"), 1005, false, "[InvalidInput:1005] nope"},
      // Every other kind: 9001 with the full display text, keywords ignored.
      {TavroError::password("Invalid password"), 9001, false, "[Internal:9001] Password error: Invalid password"},
      {TavroError::network("connection timeout"), 9001, false, "[Internal:9001] Network error: connection timeout"},
      {TavroError::io(IoError::from_errno(2)), 9001, false,
       "[Internal:9001] I/O error: No such file or directory (os error 2)"},
      {TavroError::json("expected value"), 9001, false, "[Internal:9001] JSON error: expected value"},
      {TavroError::parse_pubkey(tavro::sdk::ParsePubkeyError::Invalid), 9001, false,
       "[Internal:9001] Pubkey error: Invalid Base58 string"},
      {TavroError::invalid_blockhash_format(tavro::sdk::ParseHashError::WrongSize), 9001, false,
       "[Internal:9001] Invalid blockhash format: string decoded to wrong size for hash"},
      {TavroError::encryption("bad key"), 9001, false, "[Internal:9001] Encryption error: bad key"},
      {TavroError::bip32("bad path"), 9001, false, "[Internal:9001] BIP32 error: bad path"},
      {TavroError::serialization("too long"), 9001, false, "[Internal:9001] Serialization error: too long"},
      {TavroError::transaction_timeout(), 9001, false, "[Internal:9001] Transaction confirmation timeout"},
  };
  // The debug form is streamed on failure to tell the failing case apart. Mapped errors must leave
  // details empty; the third argument of error_info_from_code is what fills them.
  for (const MappingCase& c : cases) {
    const auto info = map_tavro_error_to_info(c.error);
    EXPECT_EQ(info.code, c.code) << c.error.debug();
    EXPECT_EQ(info.retryable, c.retryable) << c.error.debug();
    EXPECT_FALSE(info.details.has_value());
    EXPECT_EQ(bracket_text(info), c.bracket) << c.error.debug();
  }
}

// The category comes from the thousands: 5004 is Program and 7000 is Internal. Details are
// appended in parentheses even when empty, giving "x ()". The retry flag follows the code alone:
// true for 2001 and 2004, false for 2002.
TEST(ErrorMapping, CodesChosenByTheCaller) {
  EXPECT_EQ(bracket_text(error_info_from_code(5004, "Deploy failed", "chunk 3")),
            "[Program:5004] Deploy failed (chunk 3)");
  EXPECT_EQ(bracket_text(error_info_from_code(5004, "Deploy failed")), "[Program:5004] Deploy failed");
  EXPECT_EQ(bracket_text(error_info_from_code(1004, "x", "")), "[InvalidInput:1004] x ()");
  EXPECT_EQ(bracket_text(error_info_from_code(7000, "x")), "[Internal:7000] x");
  EXPECT_TRUE(error_info_from_code(2001, "x").retryable);
  EXPECT_TRUE(error_info_from_code(2004, "x").retryable);
  EXPECT_FALSE(error_info_from_code(2002, "x").retryable);
}

}  // namespace
