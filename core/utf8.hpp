#pragma once

#include <string>
#include <string_view>

namespace tavro::core {

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code
// points beyond U+10FFFF).
bool is_valid_utf8(std::string_view text) noexcept;

// `text` with every ill-formed subsequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view text);

}  // namespace tavro::core
