#include "core/utf8.hpp"

namespace tavro::core {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0
// when it is ill-formed; `*maximal` then holds the length of its longest
// prefix that could still begin a well-formed sequence (at least 1), which is
// what one replacement character stands for.
std::size_t sequence_length(std::string_view text, std::size_t* maximal) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  *maximal = 1;
  if (lead < 0x80) {
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) {
      return 0;
    }
    const unsigned char next = byte(i);
    if (next < low || next > high) {
      return 0;
    }
    low = 0x80;
    high = 0xBF;
    *maximal = i + 1;
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view text) noexcept {
  while (!text.empty()) {
    std::size_t maximal = 0;
    const std::size_t length = sequence_length(text, &maximal);
    if (length == 0) {
      return false;
    }
    text.remove_prefix(length);
  }
  return true;
}

std::string lossy_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t maximal = 0;
    const std::size_t length = sequence_length(text, &maximal);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      text.remove_prefix(maximal);
    } else {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
    }
  }
  return out;
}

}  // namespace tavro::core
