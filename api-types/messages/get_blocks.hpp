/*
 * Request record for getBlocks: a start slot and an optional end slot; the reply is a list of
 * slots with no record.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

#include "json/record.hpp"

// getBlocks: params [GetBlocksRequest], result a list of u64 slots.
namespace tavro::api::get_blocks {

struct GetBlocksRequest {
  std::uint16_t version = 0;
  std::uint64_t start_slot = 0;
  // Only end_slot is optional; start_slot has no option, so it is sent even when 0.
  std::optional<std::uint64_t> end_slot;

  static constexpr json::RecordInfo json_record{"GetBlocksRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetBlocksRequest::version),
      json::field("startSlot", &GetBlocksRequest::start_slot),
      json::field("endSlot", &GetBlocksRequest::end_slot, json::optional),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

}  // namespace tavro::api::get_blocks
