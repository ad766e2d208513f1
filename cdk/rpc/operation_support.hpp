#pragma once

// Small helpers shared by the client's operations.

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

#include "cdk/error.hpp"

namespace tavro::cdk::rpc::detail {

// What the operation makes of a reply; a failed call passes unchanged.
template <class T, class F>
auto taking(Result<T> reply, F convert) -> Result<std::invoke_result_t<F, T&&>> {
  if (!reply) {
    return fail(std::move(reply.error()));
  }
  return convert(std::move(*reply));
}

// The node reads a limit as 16 bits; a wider one keeps its low bits.
inline std::optional<std::uint16_t> low_16_bits(std::optional<std::uint32_t> limit) {
  if (!limit) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(*limit & 0xFFFFu);
}

}  // namespace tavro::cdk::rpc::detail
