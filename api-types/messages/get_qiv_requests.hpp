#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "json/record.hpp"

// getQivRequests: params [GetQivRequestsRequest], result GetQivRequestsResponse.
namespace tavro::api::get_qiv_requests {

struct GetQivRequestsRequest {
  std::uint16_t version = 0;
  std::string creator;  // Base58 public key
  std::optional<std::string> nonce;

  static constexpr json::RecordInfo json_record{"GetQivRequestsRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetQivRequestsRequest::version),
      json::field("creator", &GetQivRequestsRequest::creator),
      json::field("nonce", &GetQivRequestsRequest::nonce, json::optional),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

// One duty of a Qiv request. The timestamp is the node's text, passed on
// uninterpreted.
struct QivDuty {
  std::string target_timestamp;
  std::vector<std::string> assigned_validators;

  static constexpr json::RecordInfo json_record{"QivDuty", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("targetTimestamp", &QivDuty::target_timestamp),
      json::field("assignedValidators", &QivDuty::assigned_validators),
  };

  TAVRO_JSON_READERS(QivDuty);
  friend bool operator==(const QivDuty&, const QivDuty&) = default;
};

// One Qiv request with its duties. The frequency and the two timestamps are
// JSON texts, passed on uninterpreted; a number there is refused.
struct QivInfoAndDuties {
  std::string creator;
  std::string nonce;
  bool is_active = false;
  std::string description;
  std::string update_frequency;
  std::string starting_timestamp;
  std::string created_at;
  std::uint32_t validators_per_duty = 0;
  std::uint64_t qiv_request_delay_ms = 0;
  std::vector<QivDuty> duties;

  static constexpr json::RecordInfo json_record{"QivInfoAndDuties", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("creator", &QivInfoAndDuties::creator),
      json::field("nonce", &QivInfoAndDuties::nonce),
      json::field("isActive", &QivInfoAndDuties::is_active),
      json::field("description", &QivInfoAndDuties::description),
      json::field("updateFrequency", &QivInfoAndDuties::update_frequency),
      json::field("startingTimestamp", &QivInfoAndDuties::starting_timestamp),
      json::field("createdAt", &QivInfoAndDuties::created_at),
      json::field("validatorsPerDuty", &QivInfoAndDuties::validators_per_duty),
      json::field("qivRequestDelayMs", &QivInfoAndDuties::qiv_request_delay_ms),
      json::field("duties", &QivInfoAndDuties::duties),
  };

  TAVRO_JSON_READERS(QivInfoAndDuties);
  friend bool operator==(const QivInfoAndDuties&, const QivInfoAndDuties&) = default;
};

// The one key of this record is snake_case; the records in its list are not.
struct GetQivRequestsResponse {
  std::vector<QivInfoAndDuties> qiv_requests;

  static constexpr json::RecordInfo json_record{"GetQivRequestsResponse", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("qiv_requests", &GetQivRequestsResponse::qiv_requests),
  };

  TAVRO_JSON_READERS(GetQivRequestsResponse);
  friend bool operator==(const GetQivRequestsResponse&, const GetQivRequestsResponse&) = default;
};

}  // namespace tavro::api::get_qiv_requests
