#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "json/record.hpp"

// getSignaturesForAddress: params [GetSignaturesForAddressRequest]; the
// result is read straight into the client's list of SignatureInfo.
namespace tavro::api::get_signatures_for_address {

// Each key is left out when its value is absent: an empty config is {}.
struct GetSignaturesForAddressConfig {
  std::optional<std::uint16_t> limit;
  std::optional<std::string> before;
  std::optional<std::string> until;

  static constexpr json::RecordInfo json_record{"GetSignaturesForAddressConfig",
                                                json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("limit", &GetSignaturesForAddressConfig::limit, json::optional, json::left_out),
      json::field("before", &GetSignaturesForAddressConfig::before, json::optional, json::left_out),
      json::field("until", &GetSignaturesForAddressConfig::until, json::optional, json::left_out),
  };

  json::Value to_json() const;
};

struct GetSignaturesForAddressRequest {
  std::uint16_t version = 0;
  std::string address;  // Base58 key whose signatures are asked for
  std::optional<GetSignaturesForAddressConfig> config;

  static constexpr json::RecordInfo json_record{"GetSignaturesForAddressRequest",
                                                json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetSignaturesForAddressRequest::version),
      json::field("address", &GetSignaturesForAddressRequest::address),
      json::field("config", &GetSignaturesForAddressRequest::config,
                  json::optional, json::left_out),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

}  // namespace tavro::api::get_signatures_for_address
