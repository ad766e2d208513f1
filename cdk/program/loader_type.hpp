#pragma once

#include <cstdint>
#include <string_view>

#include "sdk/loader_instruction.hpp"
#include "sdk/pubkey.hpp"

namespace tavro::cdk::program {

// The loader program that receives a deployment. Everything that differs
// between the two loaders is chosen here; the deployment itself is the same.
enum class LoaderType : std::uint8_t {
  RiscV = 0,
  QivWasmV1 = 1,
};

constexpr const sdk::LoaderInstruction& loader_instructions(LoaderType type) noexcept {
  return type == LoaderType::QivWasmV1 ? sdk::QivWasmV1LoaderInstruction : sdk::RiscVLoaderInstruction;
}

constexpr const sdk::Pubkey& loader_program_id(LoaderType type) noexcept {
  return loader_instructions(type).program_id;
}

// The loader's name in messages.
constexpr std::string_view loader_display_name(LoaderType type) noexcept {
  return type == LoaderType::QivWasmV1 ? "QivWasmV1 Loader" : "RISC-V Loader";
}

}  // namespace tavro::cdk::program
