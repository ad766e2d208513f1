/*
 * Declares the records exchanged when asking the node for its recent validator config hash. The
 * request holds a record version and an optional config, and the response holds a version and a
 * 64-bit prefix. Each record names itself in a static RecordInfo and binds JSON keys to members in
 * a json_fields tuple. The generic json writers and readers take their keys from these tables, so
 * the key texts listed there, not the member names, are what appears on the wire.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "json/record.hpp"

// getRecentValidatorConfigHash: params [GetRecentValidatorConfigHashRequest],
// result GetRecentValidatorConfigHashResponse.
namespace tavro::api::get_recent_validator_config_hash {

struct ValidatorConfigHashConfig {
  // Passed to the node unchanged; the client itself never sends a config.
  std::optional<std::string> type;

  // NullWord::Null is the same null setting that every record in these files declares.
  static constexpr json::RecordInfo json_record{"ValidatorConfigHashConfig", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("type", &ValidatorConfigHashConfig::type, json::optional),
  };

  // Defined out of line as a call to the generic json::to_json on this record, so it writes
  // exactly the fields listed in json_fields.
  json::Value to_json() const;
};

struct GetRecentValidatorConfigHashRequest {
  std::uint16_t version = 0;
  // Bound with json::optional and json::left_out, the same pair the signatures-for-address config
  // uses for keys that are dropped when absent.
  std::optional<ValidatorConfigHashConfig> config;

  static constexpr json::RecordInfo json_record{"GetRecentValidatorConfigHashRequest",
                                                json::NullWord::Null};
  // The version is listed first and carries no marker, so it is written whatever its value,
  // including 0.
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetRecentValidatorConfigHashRequest::version),
      json::field("config", &GetRecentValidatorConfigHashRequest::config, json::optional,
                  json::left_out),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

struct GetRecentValidatorConfigHashResponse {
  std::uint16_t version = 0;
  // What every new transaction message carries as its configuration hash prefix.
  std::uint64_t config_hash_prefix = 0;

  static constexpr json::RecordInfo json_record{"GetRecentValidatorConfigHashResponse",
                                                json::NullWord::Null};
  // The member is snake_case but the reply's key is camelCase configHashPrefix; changing the key
  // text alone breaks reading.
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetRecentValidatorConfigHashResponse::version, json::defaulted),
      json::field("configHashPrefix", &GetRecentValidatorConfigHashResponse::config_hash_prefix),
  };

  TAVRO_JSON_READERS(GetRecentValidatorConfigHashResponse);
  // Defaulted equality compares version first and then the prefix, member by member.
  friend bool operator==(const GetRecentValidatorConfigHashResponse&,
                         const GetRecentValidatorConfigHashResponse&) = default;
};

}  // namespace tavro::api::get_recent_validator_config_hash
