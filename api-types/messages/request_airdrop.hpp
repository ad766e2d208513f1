#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "json/record.hpp"

// requestAirdrop: params [RequestAirdropRequest], result the signature text.
namespace tavro::api::request_airdrop {

struct RequestAirdropRequest {
  std::uint16_t version = 0;
  std::string pubkey;  // Base58 key of the account to fund
  std::uint64_t nubrels = 0;

  static constexpr json::RecordInfo json_record{"RequestAirdropRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &RequestAirdropRequest::version),
      json::field("pubkey", &RequestAirdropRequest::pubkey),
      json::field("nubrels", &RequestAirdropRequest::nubrels),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

}  // namespace tavro::api::request_airdrop
