#include "config/readers.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

namespace tavro::config::detail {
namespace {

// toml++ descends recursively through every segment of a dotted key and every
// nested array or inline table, without a bound on the segments, so a hostile
// text could exhaust the stack before any tree exists to be checked. This
// scan bounds that descent from the text alone: it follows the statements
// (skipping strings and comments) and counts, on the path that the parser
// would descend, the segments of the table header, of the keys and the open
// brackets. The limit is well above `kMaxNesting`, whose exact check runs on
// the parsed tree; this one only keeps the parser within a safe depth.
constexpr std::size_t kMaxTomlDescent = 2 * kMaxNesting;

bool toml_descends_too_deep(std::string_view text) {
  struct Bracket {
    char close;
    std::size_t depth_at_open;
  };
  std::vector<Bracket> brackets;
  std::size_t header_depth = 0;
  std::size_t depth = 0;
  bool in_key = true;  // at the start of a statement or of an inline table member

  std::size_t i = 0;
  auto skip_string = [&](char quote) {
    const bool multi_line = text.substr(i, 3) == std::string(3, quote);
    const std::string_view end = multi_line ? text.substr(i, 3) : text.substr(i, 1);
    i += end.size();
    while (i < text.size()) {
      if (quote == '"' && text[i] == '\\') {
        i += 2;
        continue;
      }
      if (text.substr(i, end.size()) == end) {
        i += end.size();
        return;
      }
      if (!multi_line && text[i] == '\n') {
        return;
      }
      ++i;
    }
  };

  while (i < text.size()) {
    const char c = text[i];
    switch (c) {
      case '#':
        while (i < text.size() && text[i] != '\n') {
          ++i;
        }
        continue;
      case '"':
      case '\'':
        skip_string(c);
        continue;
      case '\n':
        if (brackets.empty()) {
          depth = header_depth;
          in_key = true;
        }
        break;
      case '[':
        if (brackets.empty() && in_key) {
          // A table header: its segments set the depth of the statements below it.
          std::size_t segments = 1;
          ++i;
          while (i < text.size() && text[i] != ']' && text[i] != '\n') {
            if (text[i] == '"' || text[i] == '\'') {
              skip_string(text[i]);
              continue;
            }
            segments += text[i] == '.' ? 1 : 0;
            ++i;
          }
          header_depth = depth = segments + 1;  // one more for an array of tables
          in_key = false;
          break;
        }
        [[fallthrough]];
      case '{':
        brackets.push_back({c == '[' ? ']' : '}', depth});
        ++depth;
        in_key = c == '{';
        break;
      case ']':
      case '}':
        if (!brackets.empty()) {
          depth = brackets.back().depth_at_open;
          brackets.pop_back();
          in_key = false;
        }
        break;
      case ',':
        if (!brackets.empty()) {
          depth = brackets.back().depth_at_open + 1;
          in_key = brackets.back().close == '}';
        }
        break;
      case '=':
        in_key = false;
        break;
      case '.':
        depth += in_key ? 1 : 0;
        break;
      default:
        break;
    }
    if (depth > kMaxTomlDescent) {
      return true;
    }
    ++i;
  }
  return false;
}

std::size_t key_segments(std::string_view key) {
  return static_cast<std::size_t>(std::count(key.begin(), key.end(), '.')) + 1;
}

// The longest path below `value` would exceed `budget` levels.
bool deeper_than(const ConfigValue& value, std::size_t budget) {
  if (const auto* items = value.as_array()) {
    for (const auto& item : *items) {
      if (budget == 0 || deeper_than(item, budget - 1)) {
        return true;
      }
    }
  } else if (const auto* members = value.as_object()) {
    for (const auto& [key, member] : *members) {
      const std::size_t levels = key_segments(key);
      if (levels > budget || deeper_than(member, budget - levels)) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::string nesting_message() { return fmt::format("nesting deeper than {} levels", kMaxNesting); }

bool nests_too_deep(const ConfigValue& value) { return deeper_than(value, kMaxNesting); }

std::expected<toml::table, std::string> read_toml(std::string_view text) {
  if (toml_descends_too_deep(text)) {
    return std::unexpected(nesting_message());
  }
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& error) {
    const auto& begin = error.source().begin;
    return std::unexpected(
        fmt::format("{} at line {}, column {}", error.description(), begin.line, begin.column));
  }
}

}  // namespace tavro::config::detail
