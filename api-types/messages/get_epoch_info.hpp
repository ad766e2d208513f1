/*
 * Records for getEpochInfo. The request is a version plus an optional config holding only a
 * minimum context slot. The reply is read as a bare object of epoch counters. Unlike most replies
 * in these files, it has no context and no version.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <tuple>

#include "json/record.hpp"

// getEpochInfo: params [GetEpochInfoRequest], result EpochInfoResponse.
namespace tavro::api::get_epoch_info {

struct GetEpochInfoConfig {
  // A u64 here, unlike getAccountInfo's config, which keeps the same key as a JSON text.
  std::optional<std::uint64_t> min_context_slot;

  static constexpr json::RecordInfo json_record{"GetEpochInfoConfig", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("minContextSlot", &GetEpochInfoConfig::min_context_slot, json::optional),
  };

  json::Value to_json() const;
};

struct GetEpochInfoRequest {
  std::uint16_t version = 0;
  // Marked json::optional, not json::left_out.
  std::optional<GetEpochInfoConfig> config;

  static constexpr json::RecordInfo json_record{"GetEpochInfoRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetEpochInfoRequest::version),
      json::field("config", &GetEpochInfoRequest::config, json::optional),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

// A bare object: no "version", no "context".
struct EpochInfoResponse {
  std::uint64_t absolute_slot = 0;
  std::uint64_t block_height = 0;
  std::uint64_t epoch = 0;
  std::uint64_t slot_index = 0;
  std::uint64_t slots_in_epoch = 0;
  // The only optional counter; the five above it have no option, so a reply must carry each of
  // them.
  std::optional<std::uint64_t> transaction_count;

  static constexpr json::RecordInfo json_record{"EpochInfoResponse", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("absoluteSlot", &EpochInfoResponse::absolute_slot),
      json::field("blockHeight", &EpochInfoResponse::block_height),
      json::field("epoch", &EpochInfoResponse::epoch),
      json::field("slotIndex", &EpochInfoResponse::slot_index),
      json::field("slotsInEpoch", &EpochInfoResponse::slots_in_epoch),
      json::field("transactionCount", &EpochInfoResponse::transaction_count, json::optional),
  };

  TAVRO_JSON_READERS(EpochInfoResponse);
  friend bool operator==(const EpochInfoResponse&, const EpochInfoResponse&) = default;
};

}  // namespace tavro::api::get_epoch_info
