/*
 * Holds the context record that other replies embed, with reading and equality only.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "json/record.hpp"

namespace tavro::api::rpc_response_context {

// The node's state that most replies carry under "context". Never written.
struct RpcResponseContext {
  // slot is not tagged optional, unlike api_version.
  std::uint64_t slot = 0;
  // api_version stays empty when the reader leaves it unset.
  std::optional<std::string> api_version;

  static constexpr json::RecordInfo json_record{"RpcResponseContext", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("slot", &RpcResponseContext::slot),
      json::field("api_version", &RpcResponseContext::api_version, json::optional),
  };

  TAVRO_JSON_READERS(RpcResponseContext);
  // Equality compares both the slot and the version text.
  friend bool operator==(const RpcResponseContext&, const RpcResponseContext&) = default;
};

}  // namespace tavro::api::rpc_response_context
