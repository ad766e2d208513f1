#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "json/record.hpp"

// getTriggeredTransactions: params are one or two texts, the subscription
// account and an optional limit in decimal digits, which the client builds
// itself (there is no request record); result GetTriggeredTransactionsResponse.
namespace tavro::api::get_triggered_transactions {

struct TriggeredTransaction {
  std::string signature;
  std::uint64_t block_number = 0;

  static constexpr json::RecordInfo json_record{"TriggeredTransaction", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("signature", &TriggeredTransaction::signature),
      json::field("blockNumber", &TriggeredTransaction::block_number),
  };

  TAVRO_JSON_READERS(TriggeredTransaction);
  friend bool operator==(const TriggeredTransaction&, const TriggeredTransaction&) = default;
};

struct GetTriggeredTransactionsResponse {
  std::uint16_t version = 0;
  std::vector<TriggeredTransaction> transactions;

  static constexpr json::RecordInfo json_record{"GetTriggeredTransactionsResponse",
                                                json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetTriggeredTransactionsResponse::version, json::defaulted),
      json::field("transactions", &GetTriggeredTransactionsResponse::transactions),
  };

  TAVRO_JSON_READERS(GetTriggeredTransactionsResponse);
  friend bool operator==(const GetTriggeredTransactionsResponse&,
                         const GetTriggeredTransactionsResponse&) = default;
};

}  // namespace tavro::api::get_triggered_transactions
