/*
 * Describes epochs, validators, cluster nodes and connected peers as plain records, each with a
 * json_fields table that pairs a member with its camelCase key, in member order. Each record's
 * to_json, defined in cluster.cpp, writes from that table, and the list types add a static
 * list_to_json for arrays of records. Only ValidatorHealth and SubmitEpochChangeResponse also
 * declare readers, since they are read from node replies; the rest are only written. Equality is
 * defaulted throughout, so it compares every member.
 */
#pragma once

// Epochs, validators and cluster nodes as the client hands them to callers.
// Keys held here are text, written as the text they hold.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>

#include "json/record.hpp"

namespace tavro::cdk::types {

struct EpochInfo {
  std::uint64_t epoch = 0;
  std::uint64_t slot_index = 0;
  std::uint64_t slots_in_epoch = 0;
  std::uint64_t absolute_slot = 0;
  std::uint64_t block_height = 0;
  // Optional, unlike the other counters, and marked json::optional in the table below.
  std::optional<std::uint64_t> transaction_count;

  static constexpr json::RecordInfo json_record{"EpochInfo"};
  // Each entry names the JSON key for one member, and the key text differs from the member name,
  // e.g. slot_index is keyed slotIndex.
  static constexpr auto json_fields = std::tuple{
      json::field("epoch", &EpochInfo::epoch),
      json::field("slotIndex", &EpochInfo::slot_index),
      json::field("slotsInEpoch", &EpochInfo::slots_in_epoch),
      json::field("absoluteSlot", &EpochInfo::absolute_slot),
      json::field("blockHeight", &EpochInfo::block_height),
      json::field("transactionCount", &EpochInfo::transaction_count, json::optional),
  };

  json::Value to_json() const;
  // Defaulted, so two records compare equal only when every member, the optional count included,
  // is equal.
  friend bool operator==(const EpochInfo&, const EpochInfo&) = default;
};

struct ValidatorAccountInfo {
  std::uint64_t commission = 0;
  std::string pubkey;
  std::string signing_key;
  std::string withdrawal_key;
  std::uint64_t stake = 0;
  std::string address;
  std::string subdag_sync_address;

  static constexpr json::RecordInfo json_record{"ValidatorAccountInfo"};
  static constexpr auto json_fields = std::tuple{
      json::field("commission", &ValidatorAccountInfo::commission),
      json::field("pubkey", &ValidatorAccountInfo::pubkey),
      json::field("signingKey", &ValidatorAccountInfo::signing_key),
      json::field("withdrawalKey", &ValidatorAccountInfo::withdrawal_key),
      json::field("stake", &ValidatorAccountInfo::stake),
      json::field("address", &ValidatorAccountInfo::address),
      json::field("subdagSyncAddress", &ValidatorAccountInfo::subdag_sync_address),
  };

  json::Value to_json() const;
  // Returns a JSON array with one element per validator, in the span's order; an empty span gives
  // an empty array.
  static json::Value list_to_json(std::span<const ValidatorAccountInfo> validators);
  friend bool operator==(const ValidatorAccountInfo&, const ValidatorAccountInfo&) = default;
};

struct ClusterNodeInfo {
  std::uint64_t stake = 0;
  std::string address;
  std::string hostname;
  std::string authority_pubkey;
  std::string protocol_pubkey;
  std::string network_pubkey;
  // A 32-bit round number, narrower than the 64-bit stake, and optional, so it can be empty.
  std::optional<std::uint32_t> last_committed_round;

  static constexpr json::RecordInfo json_record{"ClusterNodeInfo"};
  static constexpr auto json_fields = std::tuple{
      json::field("stake", &ClusterNodeInfo::stake),
      json::field("address", &ClusterNodeInfo::address),
      json::field("hostname", &ClusterNodeInfo::hostname),
      json::field("authorityPubkey", &ClusterNodeInfo::authority_pubkey),
      json::field("protocolPubkey", &ClusterNodeInfo::protocol_pubkey),
      json::field("networkPubkey", &ClusterNodeInfo::network_pubkey),
      json::field("lastCommittedRound", &ClusterNodeInfo::last_committed_round, json::optional),
  };

  json::Value to_json() const;
  static json::Value list_to_json(std::span<const ClusterNodeInfo> nodes);
  friend bool operator==(const ClusterNodeInfo&, const ClusterNodeInfo&) = default;
};

struct ConnectedNode {
  std::string public_key;
  std::uint64_t connected_ms = 0;

  static constexpr json::RecordInfo json_record{"ConnectedNode"};
  static constexpr auto json_fields = std::tuple{
      json::field("publicKey", &ConnectedNode::public_key),
      json::field("connectedMs", &ConnectedNode::connected_ms),
  };

  json::Value to_json() const;
  static json::Value list_to_json(std::span<const ConnectedNode> nodes);
  friend bool operator==(const ConnectedNode&, const ConnectedNode&) = default;
};

// Read straight from the node's "getValidatorHealth" result.
struct ValidatorHealth {
  // Held as text, not an enum.
  std::string status;

  static constexpr json::RecordInfo json_record{"ValidatorHealth"};
  static constexpr auto json_fields = std::tuple{
      json::field("status", &ValidatorHealth::status),
  };

  json::Value to_json() const;
  // Declares the JSON readers that TAVRO_JSON_DEFINE_READERS defines in cluster.cpp.
  TAVRO_JSON_READERS(ValidatorHealth);
  friend bool operator==(const ValidatorHealth&, const ValidatorHealth&) = default;
};

// Read straight from the node's "submitEpochChange" result.
struct SubmitEpochChangeResponse {
  // False by default, so a default-built response reads as not successful.
  bool success = false;

  static constexpr json::RecordInfo json_record{"SubmitEpochChangeResponse"};
  static constexpr auto json_fields = std::tuple{
      json::field("success", &SubmitEpochChangeResponse::success),
  };

  json::Value to_json() const;
  TAVRO_JSON_READERS(SubmitEpochChangeResponse);
  friend bool operator==(const SubmitEpochChangeResponse&, const SubmitEpochChangeResponse&) = default;
};

}  // namespace tavro::cdk::types
