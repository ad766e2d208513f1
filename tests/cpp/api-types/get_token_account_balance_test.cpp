/*
 * Checks the token-account-balance messages: the request writes version then address. The response
 * reads a context and a TokenAccountBalance made of amount text, u8 decimals, an optional f64 ui
 * amount and the ui amount text.
 */
#include <gtest/gtest.h>

#include <string>

#include "api-types/messages/get_token_account_balance.hpp"
#include "tests/cpp/api-types/reading_outcome.hpp"
#include "tests/cpp/support/record_properties.hpp"

namespace {

using namespace tavro;
using namespace tavro::api::get_token_account_balance;
using test::check_cases;
using test::read_ok;

TEST(GetTokenAccountBalanceRequest, WritesVersionThenAddress) {
  EXPECT_EQ((GetTokenAccountBalanceRequest{0, "t"}).to_params().dump(), R"([{"version":0,"address":"t"}])");
}

// Wraps a balance text in a response at slot 1.
std::string with_balance(const std::string& balance) {
  return R"({"context": {"slot": 1}, "value": )" + balance + "}";
}

// decimals is a u8: 255 passes, 256 and -1 fail, and 2.0 fails as a float. amount must be text and
// uiAmount a number, and neither is converted from the other. The array form needs all four
// members.
TEST(GetTokenAccountBalanceResponse, ReadingTable) {
  check_cases(GetTokenAccountBalanceResponse::from_json, {
      {with_balance(R"({"amount": "100", "decimals": 2, "uiAmountString": "1"})"), "ok"},
      {with_balance(R"({"amount": "1", "decimals": 255, "uiAmountString": "1"})"), "ok"},
      {with_balance(R"({"amount": "1", "decimals": 256, "uiAmountString": "1"})"),
       "invalid value: integer `256`, expected u8"},
      {with_balance(R"({"amount": "1", "decimals": -1, "uiAmountString": "1"})"),
       "invalid value: integer `-1`, expected u8"},
      {with_balance(R"({"amount": "1", "decimals": 2.0, "uiAmountString": "1"})"),
       "invalid type: floating point `2.0`, expected u8"},
      // A number is not taken as text, nor text as a number.
      {with_balance(R"({"amount": 100, "decimals": 2, "uiAmountString": "1"})"),
       "invalid type: integer `100`, expected a string"},
      {with_balance(R"({"amount": "1", "decimals": 2, "uiAmount": "1.0", "uiAmountString": "1"})"),
       "invalid type: string \"1.0\", expected f64"},
      {with_balance(R"({"amount": "1", "uiAmountString": "1"})"), "missing field `decimals`"},
      {with_balance(R"({"amount": "1", "decimals": 2})"), "missing field `uiAmountString`"},
      {with_balance(R"(["1", 2, 0.01])"), "invalid length 3, expected struct TokenAccountBalance with 4 elements"},
      {with_balance("null"), "invalid type: null, expected struct TokenAccountBalance"},
      {R"({"context": {"slot": 1}})", "missing field `value`"},
      {"null", "invalid type: null, expected struct GetTokenAccountBalanceResponse"},
  });
}

TEST(GetTokenAccountBalanceResponse, UiAmountTakesAnyNumber) {
  // Reads a balance with uiAmount set to the given text, or with no uiAmount key at all when value
  // is null, and returns the parsed ui amount.
  const auto ui_amount = [](const char* value) {
    return read_ok(GetTokenAccountBalanceResponse::from_json,
                   with_balance(std::string(R"({"amount": "1", "decimals": 0, "uiAmountString": "1")") +
                                (value ? std::string(R"(, "uiAmount": )") + value : "") + "}"))
        .value.ui_amount;
  };
  EXPECT_EQ(ui_amount(nullptr), std::nullopt);
  EXPECT_EQ(ui_amount("null"), std::nullopt);
  // Integers and exponents are taken as f64, so 1e3 reads as 1000.
  EXPECT_EQ(ui_amount("1"), 1.0);
  EXPECT_EQ(ui_amount("-2"), -2.0);
  EXPECT_EQ(ui_amount("0.5"), 0.5);
  EXPECT_EQ(ui_amount("1e3"), 1000.0);

  // The response has no version, so its array form holds only the context, given here as [4,
  // null], and the balance.
  const auto r = read_ok(GetTokenAccountBalanceResponse::from_json,
                         R"([[4, null], ["12345", 2, 123.45, "123.45"]])");
  EXPECT_EQ(r.context.slot, 4u);
  EXPECT_EQ(r.value, (TokenAccountBalance{"12345", 2, 123.45, "123.45"}));
  test::check_record_properties<TokenAccountBalance>(
      json::parse(R"({"amount": "5", "decimals": 1, "uiAmount": 0.5, "uiAmountString": "0.5"})").value());
  test::check_record_properties<GetTokenAccountBalanceResponse>(
      json::parse(R"({"context": {"slot": 1}, "value": ["5", 1, null, "0.5"]})").value());
}

}  // namespace
