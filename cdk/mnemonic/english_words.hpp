#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tavro::cdk {

inline constexpr std::size_t kEnglishWordCount = 2048;

// The BIP-39 English word list, in its standard (alphabetical) order.
const std::array<std::string_view, kEnglishWordCount>& english_words() noexcept;

}  // namespace tavro::cdk
