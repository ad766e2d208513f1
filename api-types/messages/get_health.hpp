/*
 * Request record for getHealth: a version and an optional detailed flag; the reply is text.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

#include "json/record.hpp"

// getHealth: params [GetHealthRequest], result a text.
namespace tavro::api::get_health {

struct GetHealthRequest {
  std::uint16_t version = 0;
  std::optional<bool> detailed;

  static constexpr json::RecordInfo json_record{"GetHealthRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetHealthRequest::version),
      json::field("detailed", &GetHealthRequest::detailed, json::optional, json::left_out),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

}  // namespace tavro::api::get_health
