/*
 * Describes a qiv request and its duties as plain records whose json_fields tables pair each
 * member with a camelCase key, in member order. A request nests its duties, which are written
 * through QivDuty's own table.
 */
#pragma once

// Qiv requests and their duties as the client hands them to callers.

#include <cstdint>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "json/record.hpp"

namespace tavro::cdk::types {

struct QivDuty {
  // Timestamps, here and in QivInfoAndDuties, are held as text, not numbers.
  std::string target_timestamp;
  std::vector<std::string> assigned_validators;

  static constexpr json::RecordInfo json_record{"QivDuty"};
  static constexpr auto json_fields = std::tuple{
      json::field("targetTimestamp", &QivDuty::target_timestamp),
      json::field("assignedValidators", &QivDuty::assigned_validators),
  };

  json::Value to_json() const;
  friend bool operator==(const QivDuty&, const QivDuty&) = default;
};

struct QivInfoAndDuties {
  std::string creator;
  // The nonce is text, not a number.
  std::string nonce;
  bool is_active = false;
  std::string description;
  std::string update_frequency;
  std::string starting_timestamp;
  std::string created_at;
  // Unsigned 32-bit, while the delay next to it is 64-bit.
  std::uint32_t validators_per_duty = 0;
  std::uint64_t qiv_request_delay_ms = 0;
  std::vector<QivDuty> duties;

  static constexpr json::RecordInfo json_record{"QivInfoAndDuties"};
  static constexpr auto json_fields = std::tuple{
      json::field("creator", &QivInfoAndDuties::creator),
      json::field("nonce", &QivInfoAndDuties::nonce),
      json::field("isActive", &QivInfoAndDuties::is_active),
      json::field("description", &QivInfoAndDuties::description),
      json::field("updateFrequency", &QivInfoAndDuties::update_frequency),
      json::field("startingTimestamp", &QivInfoAndDuties::starting_timestamp),
      json::field("createdAt", &QivInfoAndDuties::created_at),
      json::field("validatorsPerDuty", &QivInfoAndDuties::validators_per_duty),
      json::field("qivRequestDelayMs", &QivInfoAndDuties::qiv_request_delay_ms),
      json::field("duties", &QivInfoAndDuties::duties),
  };

  json::Value to_json() const;
  // One array element per request, in order; an empty span gives an empty array.
  static json::Value list_to_json(std::span<const QivInfoAndDuties> requests);
  // Defaulted equality compares the duties element by element too.
  friend bool operator==(const QivInfoAndDuties&, const QivInfoAndDuties&) = default;
};

}  // namespace tavro::cdk::types
