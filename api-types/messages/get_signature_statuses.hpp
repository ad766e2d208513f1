/*
 * Models asking the node for the statuses of a list of signatures. The request carries the
 * signatures and an optional config whose single flag turns on history search. The response pairs
 * a shared RpcResponseContext with one GetIndividualSignatureStatus per entry. Every record lists
 * its JSON keys in a json_fields tuple. Reading a response descends from the outer record into the
 * context and then into each status.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api-types/messages/rpc_response_context.hpp"
#include "json/record.hpp"
#include "sdk/transaction_error.hpp"

// getSignatureStatuses: params [GetSignatureStatusesRequest], result
// GetSignatureStatusesResponse.
namespace tavro::api::get_signature_statuses {

struct GetSignatureStatusesConfig {
  // A plain bool with no optional marker, so once a config is present this key is written even
  // when false.
  bool search_transaction_history = false;

  static constexpr json::RecordInfo json_record{"GetSignatureStatusesConfig", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("searchTransactionHistory",
                  &GetSignatureStatusesConfig::search_transaction_history),
  };

  json::Value to_json() const;
};

struct GetSignatureStatusesRequest {
  std::uint16_t version = 0;
  std::vector<std::string> signatures;  // Base58 signatures, in the caller's order
  // With no config set, the request holds only version and signatures, because this field is
  // optional and left_out.
  std::optional<GetSignatureStatusesConfig> config;

  static constexpr json::RecordInfo json_record{"GetSignatureStatusesRequest",
                                                json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetSignatureStatusesRequest::version),
      json::field("signatures", &GetSignatureStatusesRequest::signatures),
      json::field("config", &GetSignatureStatusesRequest::config, json::optional, json::left_out),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

// The status of one signature asked for.
struct GetIndividualSignatureStatus {
  // slot and executed carry no marker, unlike err, which is the only optional key of a status.
  std::uint64_t slot = 0;
  // Read with json::optional into sdk::TransactionError, so a status without an error key decodes
  // with this empty.
  std::optional<sdk::TransactionError> err;
  bool executed = false;

  static constexpr json::RecordInfo json_record{"GetIndividualSignatureStatus",
                                                json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("slot", &GetIndividualSignatureStatus::slot),
      json::field("err", &GetIndividualSignatureStatus::err, json::optional),
      json::field("executed", &GetIndividualSignatureStatus::executed),
  };

  TAVRO_JSON_READERS(GetIndividualSignatureStatus);
  friend bool operator==(const GetIndividualSignatureStatus&,
                         const GetIndividualSignatureStatus&) = default;
};

// Pairs the shared context with the list of per-signature statuses.
struct GetSignatureStatusesResponse {
  std::uint16_t version = 0;
  rpc_response_context::RpcResponseContext context;
  // In the node's order; a null entry fails the reading.
  std::vector<GetIndividualSignatureStatus> value;

  static constexpr json::RecordInfo json_record{"GetSignatureStatusesResponse",
                                                json::NullWord::Null};
  // Only version is defaulted; context and value carry no marker.
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetSignatureStatusesResponse::version, json::defaulted),
      json::field("context", &GetSignatureStatusesResponse::context),
      json::field("value", &GetSignatureStatusesResponse::value),
  };

  TAVRO_JSON_READERS(GetSignatureStatusesResponse);
  // Defaulted equality also compares the whole status list element by element, so order matters to
  // it.
  friend bool operator==(const GetSignatureStatusesResponse&,
                         const GetSignatureStatusesResponse&) = default;
};

}  // namespace tavro::api::get_signature_statuses
