#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

#include "json/record.hpp"

// getBlockHeight: params [RequestBlockHeightConfig], result a u64.
namespace tavro::api::get_block_height {

// The whole request, in spite of its name.
struct RequestBlockHeightConfig {
  std::uint16_t version = 0;
  std::optional<std::uint64_t> min_context_slot;

  static constexpr json::RecordInfo json_record{"RequestBlockHeightConfig", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &RequestBlockHeightConfig::version),
      json::field("minContextSlot", &RequestBlockHeightConfig::min_context_slot, json::optional),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

}  // namespace tavro::api::get_block_height
