#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/diagnostics.hpp"

// The deployment's diagnostics: one target for its events and spans, and
// fields built only when a subscriber wants the event.
namespace tavro::cdk::program {

inline constexpr std::string_view kDeploymentTarget = "tavro_cdk::program::deployment";

inline core::diag::Field text_field(std::string name, std::string value) {
  return {.name = std::move(name), .value = std::move(value)};
}

inline core::diag::Field count_field(std::string name, std::uint64_t value) {
  return {.name = std::move(name), .value = std::to_string(value)};
}

inline core::diag::Field flag_field(std::string name, bool value) {
  return {.name = std::move(name), .value = value ? "true" : "false"};
}

// Emits `message` (empty for an event that carries only fields) when it is
// wanted; `make_fields` runs only then.
template <class MakeFields>
void deployment_event(core::diag::Level level, std::string_view message, MakeFields&& make_fields) {
  if (core::diag::enabled(level, kDeploymentTarget)) {
    core::diag::event(level, kDeploymentTarget, message, std::forward<MakeFields>(make_fields)());
  }
}

}  // namespace tavro::cdk::program
