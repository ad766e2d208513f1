/*
 * Records for getQivMissedDuties. The request names a creator and a nonce, and both are always
 * sent. The reply is a single list of proposal rounds at which duties were missed. No context or
 * version is read for this reply.
 */
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "json/record.hpp"

// getQivMissedDuties: params [GetQivMissedDutiesRequest], result
// GetQivMissedDutiesResponse.
namespace tavro::api::get_qiv_missed_duties {

// Unlike the getQivRequests request, the nonce is always given.
struct GetQivMissedDutiesRequest {
  std::uint16_t version = 0;
  std::string creator;  // Base58 public key
  // A plain string with no option, so an empty nonce is still sent as a key.
  std::string nonce;

  static constexpr json::RecordInfo json_record{"GetQivMissedDutiesRequest", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("version", &GetQivMissedDutiesRequest::version),
      json::field("creator", &GetQivMissedDutiesRequest::creator),
      json::field("nonce", &GetQivMissedDutiesRequest::nonce),
  };

  TAVRO_JSON_REQUEST_WRITERS();
};

struct GetQivMissedDutiesResponse {
  // Required in the reply; each entry is a u64 round, kept in the node's order.
  std::vector<std::uint64_t> missed_duties_at_proposal_rounds;

  static constexpr json::RecordInfo json_record{"GetQivMissedDutiesResponse", json::NullWord::Null};
  static constexpr auto json_fields = std::tuple{
      json::field("missedDutiesAtProposalRounds",
                  &GetQivMissedDutiesResponse::missed_duties_at_proposal_rounds),
  };

  TAVRO_JSON_READERS(GetQivMissedDutiesResponse);
  friend bool operator==(const GetQivMissedDutiesResponse&, const GetQivMissedDutiesResponse&) = default;
};

}  // namespace tavro::api::get_qiv_missed_duties
