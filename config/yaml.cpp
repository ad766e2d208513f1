// YAML documents: the single-document reader with its limits, the core-schema
// resolution of scalars, and the conversion of a YAML value through the JSON
// value model.

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include <yaml-cpp/eventhandler.h>

#include "config/readers.hpp"

namespace tavro::config {
namespace {

using Json = nlohmann::ordered_json;

// ---- Scalars --------------------------------------------------------------

// A scalar's value after resolution. Unsigned holds only integers above the
// signed 64-bit range.
using Scalar = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string_view>;

// An empty text passes, so callers must check for digits before relying on this.
bool all_of(std::string_view text, bool (*accept)(char)) {
  for (char c : text) {
    if (!accept(c)) {
      return false;
    }
  }
  return true;
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_octal(char c) { return c >= '0' && c <= '7'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// strtod in the "C" locale, whatever locale the embedding process has set.
double parse_double(std::string_view text) {
  // The locale is created once and kept for the life of the process. strtod_l needs a
  // NUL-terminated copy, which a string_view need not provide. Callers pass only text already
  // matching the number shapes, so strtod's wider grammar never applies.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  const std::string copy(text);
  return strtod_l(copy.c_str(), nullptr, c_locale);
}

std::optional<std::uint64_t> parse_unsigned(std::string_view digits, int base) {
  std::uint64_t value = 0;
  // A sign, a stray character or a value beyond 64 bits fails: from_chars reports the overflow,
  // and the end check catches leftover characters.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (error != std::errc{} || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

// [-+]?[0-9]+, 0o[0-7]+, 0x[0-9a-fA-F]+. A decimal beyond 64 bits is still a
// number (the nearest double); a hexadecimal or octal one is left as text.
std::optional<Scalar> parse_integer(std::string_view text) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'o' || text[1] == 'x')) {
    const int base = text[1] == 'o' ? 8 : 16;
    const auto digits = text.substr(2);
    if (!all_of(digits, base == 8 ? is_octal : is_hex)) {
      return std::nullopt;
    }
    // Example: 0xFFFFFFFFFFFFFFFF fits 64 bits only as unsigned and comes back as a uint64_t. More
    // than 64 bits of hex fails here and stays text, because parse_float rejects the x as well.
    if (auto value = parse_unsigned(digits, base)) {
      if (*value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(*value);
      }
      return *value;
    }
    return std::nullopt;
  }
  const bool negative = !text.empty() && text[0] == '-';
  const auto digits = text.substr(!text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0);
  if (digits.empty() || !all_of(digits, is_digit)) {
    return std::nullopt;
  }
  if (const auto magnitude = parse_unsigned(digits, 10)) {
    constexpr auto kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
      if (*magnitude <= kMaxSigned) {
        return static_cast<std::int64_t>(*magnitude);
      }
      return *magnitude;
    }
    // The negative range reaches one step further than the positive. -9223372036854775808 has
    // magnitude 2^63, and 0 minus it wraps to the bit pattern that converts to the signed minimum.
    if (*magnitude <= kMaxSigned + 1) {
      return static_cast<std::int64_t>(0 - *magnitude);
    }
  }
  // Reached for decimals that fit no 64-bit integer. Example: -9223372036854775809 becomes the
  // double -9223372036854775808.0.
  return parse_double(text);
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?, [-+]?\.(inf|Inf|INF),
// \.(nan|NaN|NAN).
std::optional<double> parse_float(std::string_view text) {
  // NaN takes no sign: "+.nan" and "-.nan" fail every later shape and stay text.
  if (text == ".nan" || text == ".NaN" || text == ".NAN") {
    return std::numeric_limits<double>::quiet_NaN();
  }
  std::string_view rest = text;
  const bool negative = !rest.empty() && rest[0] == '-';
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
    rest.remove_prefix(1);
  }
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") {
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  }
  auto take_digits = [&rest] {
    std::size_t n = 0;
    while (n < rest.size() && is_digit(rest[n])) {
      ++n;
    }
    rest.remove_prefix(n);
    return n;
  };
  const std::size_t whole = take_digits();
  std::size_t fraction = 0;
  bool point = false;
  if (!rest.empty() && rest[0] == '.') {
    point = true;
    rest.remove_prefix(1);
    fraction = take_digits();
  }
  // At least one digit is needed on one side of the point: "1." and ".5" pass, "." does not.
  if (whole == 0 && (!point || fraction == 0)) {
    return std::nullopt;
  }
  if (!rest.empty() && (rest[0] == 'e' || rest[0] == 'E')) {
    rest.remove_prefix(1);
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
      rest.remove_prefix(1);
    }
    if (take_digits() == 0) {
      return std::nullopt;
    }
  }
  if (!rest.empty()) {
    return std::nullopt;
  }
  // The whole text, sign included, goes to strtod; an exponent too large, as in 1e999, gives
  // infinity there.
  return parse_double(text);
}

// A plain (unquoted, untagged) scalar as YAML 1.2's core schema reads it.
Scalar resolve_plain(std::string_view text) {
  // The order matters. Null and boolean words come first, then integers before floats, so "12" is
  // an integer while "12.0" and "1e3" are floats. The text returned at the end is a view of the
  // argument and must not outlive it.
  if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") {
    return std::monostate{};
  }
  if (text == "true" || text == "True" || text == "TRUE") {
    return true;
  }
  if (text == "false" || text == "False" || text == "FALSE") {
    return false;
  }
  if (auto integer = parse_integer(text)) {
    return *integer;
  }
  if (auto number = parse_float(text)) {
    return *number;
  }
  return text;
}

constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

// How a node's tag decides its reading. "?" marks a plain scalar or an
// untagged collection, "!" a quoted or block scalar.
enum class TagRole { Plain, Text, Null, Bool, Int, Float, Seq, Map, Other };

TagRole tag_role(std::string_view tag) {
  if (tag.empty() || tag == "?") {
    return TagRole::Plain;
  }
  if (tag == "!") {
    return TagRole::Text;
  }
  if (!tag.starts_with(kCoreTagPrefix)) {
    return TagRole::Other;
  }
  const auto name = tag.substr(kCoreTagPrefix.size());
  if (name == "str") return TagRole::Text;
  if (name == "null") return TagRole::Null;
  if (name == "bool") return TagRole::Bool;
  if (name == "int") return TagRole::Int;
  if (name == "float") return TagRole::Float;
  if (name == "seq") return TagRole::Seq;
  if (name == "map") return TagRole::Map;
  return TagRole::Other;
}

// A tag as it would be written in the document.
std::string tag_text(std::string_view tag) {
  // Examples: the core int tag becomes "!!int", a local "!foo" stays as it is, and any other tag
  // "x" becomes "!<x>".
  if (tag.starts_with(kCoreTagPrefix)) {
    return fmt::format("!!{}", tag.substr(kCoreTagPrefix.size()));
  }
  if (tag.starts_with('!')) {
    return std::string(tag);
  }
  return fmt::format("!<{}>", tag);
}

// The value of a scalar node with its tag; nothing when the tag is a core
// scalar tag that the text does not satisfy, or is not a scalar tag at all.
std::optional<Scalar> resolve_scalar(std::string_view tag, std::string_view text) {
  const auto role = tag_role(tag);
  switch (role) {
    case TagRole::Plain:
      return resolve_plain(text);
    case TagRole::Text:
      return Scalar(text);
    case TagRole::Null:
    case TagRole::Bool:
    case TagRole::Int:
    case TagRole::Float: {
      auto value = resolve_plain(text);
      // The text is read as if it were plain and must then be of the tag's kind; a float tag also
      // accepts integer text. Examples: "!!float 3" gives 3.0, while "!!int 3.5" and "!!bool yes"
      // give nothing.
      const bool fits = (role == TagRole::Null && std::holds_alternative<std::monostate>(value)) ||
                        (role == TagRole::Bool && std::holds_alternative<bool>(value)) ||
                        (role == TagRole::Int && (std::holds_alternative<std::int64_t>(value) ||
                                                  std::holds_alternative<std::uint64_t>(value))) ||
                        (role == TagRole::Float && !std::holds_alternative<std::monostate>(value) &&
                         !std::holds_alternative<bool>(value) &&
                         !std::holds_alternative<std::string_view>(value));
      if (!fits) {
        return std::nullopt;
      }
      if (role == TagRole::Float) {
        if (auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
        if (auto* u = std::get_if<std::uint64_t>(&value)) return static_cast<double>(*u);
      }
      return value;
    }
    case TagRole::Seq:
    case TagRole::Map:
    case TagRole::Other:
      break;
  }
  return std::nullopt;
}

// Only these four tags turn a mismatch into an error; other tags on a scalar are kept by wrapping.
bool is_core_scalar_tag(std::string_view tag) {
  switch (tag_role(tag)) {
    case TagRole::Null:
    case TagRole::Bool:
    case TagRole::Int:
    case TagRole::Float:
      return true;
    default:
      return false;
  }
}

// ---- The document check ---------------------------------------------------

struct Refusal {
  std::string message;
};

std::string at(const YAML::Mark& mark) {
  if (mark.is_null()) {
    return {};
  }
  return fmt::format(" at line {}, column {}", mark.line + 1, mark.column + 1);
}

// Walks the parser's events before any tree is built: refuses a second
// document, nesting beyond the limit, aliases that would repeat too much or
// that point into their own node, duplicate mapping keys and core-tagged
// scalars whose text does not fit their tag.
class DocumentCheck final : public YAML::EventHandler {
 public:
  std::size_t documents() const noexcept { return documents_; }

  void OnDocumentStart(const YAML::Mark&) override {
    if (++documents_ > 1) {
      throw Refusal{"the text holds more than one YAML document"};
    }
  }
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    // A null counts one unit and shares the null identity, so two null keys in one mapping are
    // duplicates.
    leaf(mark, anchor, 1, std::string("n"));
  }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    const auto found = sizes_.find(anchor);
    // Anchors are recorded only when their node finishes, so an anchor whose node is still open is
    // not found and is refused.
    if (found == sizes_.end()) {
      throw Refusal{fmt::format("an alias refers to the node that holds it{}", at(mark))};
    }
    // Each alias adds its node's full size, which already includes any aliases inside it, so
    // nested aliases are charged their whole expansion. Example: a node of 1000 units aliased 4195
    // times passes the limit of 4194304.
    repeated_ += found->second;
    if (repeated_ > detail::kMaxAliasExpansion) {
      throw Refusal{fmt::format("aliases repeat more than {} values and bytes of text",
                                detail::kMaxAliasExpansion)};
    }
    // The alias stands for its whole node, so its size counts towards the nodes that enclose it.
    // It carries no key identity, so aliased keys are never compared.
    leaf(mark, 0, found->second, std::nullopt);
  }

  void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t anchor,
                const std::string& value) override {
    const auto resolved = resolve_scalar(tag, value);
    // Example: "!!int abc" is refused, while a scalar with a local tag resolves to nothing and
    // passes.
    if (!resolved && is_core_scalar_tag(tag)) {
      throw Refusal{fmt::format("invalid {} scalar{}", tag_text(tag), at(mark))};
    }
    // A scalar counts one unit plus its bytes; only resolved scalars get an identity to compare as
    // keys.
    leaf(mark, anchor, 1 + value.size(), resolved ? identity(*resolved) : std::nullopt);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    open(mark, anchor, false);
  }
  void OnSequenceEnd() override { close(); }
  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    open(mark, anchor, true);
  }
  void OnMapEnd() override { close(); }

 private:
  // One open collection. size_at_start is the running total when it opened, and expecting_key
  // flips with each finished child of a mapping.
  struct Frame {
    YAML::Mark mark;
    YAML::anchor_t anchor;
    std::size_t size_at_start;
    bool is_map;
    bool expecting_key = true;
    std::unordered_set<std::string> keys;
  };

  // A text that is equal for two scalars exactly when YAML calls them the same key.
  static std::optional<std::string> identity(const Scalar& scalar) {
    // A kind prefix keeps kinds apart: the string "1" gives "s1" but the integer 1 gives "i1".
    // Values of one kind meet: "0x10" and "16" both give "i16", and "1.0" and "1.00" give the same
    // float text. NaN gets no identity, so NaN keys are never duplicates.
    return std::visit(
        [](const auto& value) -> std::optional<std::string> {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            return "n";
          } else if constexpr (std::is_same_v<T, bool>) {
            return value ? "b1" : "b0";
          } else if constexpr (std::is_same_v<T, double>) {
            if (std::isnan(value)) {
              return std::nullopt;
            }
            return fmt::format("f{}", value);
          } else if constexpr (std::is_same_v<T, std::string_view>) {
            return fmt::format("s{}", value);
          } else {
            // Both integer kinds share the "i" prefix; their values never overlap, because the
            // unsigned kind holds only values above the signed range.
            return fmt::format("i{}", value);
          }
        },
        scalar);
  }

  void open(const YAML::Mark& mark, YAML::anchor_t anchor, bool is_map) {
    // Refuses the collection that would be the 129th open at once, before the parser goes any
    // deeper.
    if (frames_.size() >= detail::kMaxNesting) {
      throw Refusal{fmt::format("{}{}", detail::nesting_message(), at(mark))};
    }
    frames_.push_back(Frame{mark, anchor, size_, is_map, true, {}});
  }

  void close() {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    // The units added since the collection opened, plus one for the collection itself. Example: a
    // sequence of "a" and "bb" adds 2 and 3 units, so it closes as 6.
    const std::size_t size = size_ - frame.size_at_start + 1;
    // Rewound first because leaf adds the whole size back, so the children are not counted twice.
    size_ = frame.size_at_start;
    leaf(frame.mark, frame.anchor, size, std::nullopt);
  }

  // A finished node of `size` units: counted, remembered under its anchor, and
  // checked against its siblings when it is a mapping key.
  void leaf(const YAML::Mark& mark, YAML::anchor_t anchor, std::size_t size,
            std::optional<std::string> key_identity) {
    size_ += size;
    if (anchor != 0) {
      sizes_[anchor] = size;
    }
    if (frames_.empty() || !frames_.back().is_map) {
      return;
    }
    auto& parent = frames_.back();
    // Only keys are checked, the first child of each pair. Collections and aliases used as keys
    // carry no identity and are never compared.
    if (parent.expecting_key && key_identity && !parent.keys.insert(*key_identity).second) {
      throw Refusal{fmt::format("duplicate mapping key{}", at(mark))};
    }
    parent.expecting_key = !parent.expecting_key;
  }

  std::size_t documents_ = 0;
  std::size_t size_ = 0;
  std::size_t repeated_ = 0;
  std::vector<Frame> frames_;
  // The size of each finished anchored node, looked up by later aliases.
  std::unordered_map<YAML::anchor_t, std::size_t> sizes_;
};

// ---- Through the JSON value model -----------------------------------------

constexpr std::string_view kKeyMustBeString = "key must be a string";
constexpr std::string_view kFloatKeyMustBeFinite = "float key must be finite (got NaN or +/-inf)";

// Integers above the signed range become their nearest double and non-finite floats become Null;
// strings are copied out of the view.
ConfigValue scalar_value(const Scalar& scalar) {
  return std::visit(
      [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return ConfigValue::null();
        } else if constexpr (std::is_same_v<T, bool>) {
          return ConfigValue::boolean(value);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return ConfigValue::integer(value);
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          return ConfigValue::floating(static_cast<double>(value));
        } else if constexpr (std::is_same_v<T, double>) {
          return std::isfinite(value) ? ConfigValue::floating(value) : ConfigValue::null();
        } else {
          return ConfigValue::string(std::string(value));
        }
      },
      scalar);
}

Result<std::string> key_text(const YAML::Node& key) {
  // Any non-scalar key fails, as does a scalar that resolves to Null or, because of its tag, to
  // nothing.
  if (key.Type() != YAML::NodeType::Scalar) {
    return std::unexpected(ConfigError(std::string(kKeyMustBeString)));
  }
  const auto scalar = resolve_scalar(key.Tag(), key.Scalar());
  if (!scalar) {
    return std::unexpected(ConfigError(std::string(kKeyMustBeString)));
  }
  return std::visit(
      [](const auto& value) -> Result<std::string> {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return std::unexpected(ConfigError(std::string(kKeyMustBeString)));
        } else if constexpr (std::is_same_v<T, bool>) {
          return std::string(value ? "true" : "false");
        } else if constexpr (std::is_same_v<T, double>) {
          if (!std::isfinite(value)) {
            return std::unexpected(ConfigError(std::string(kFloatKeyMustBeFinite)));
          }
          // The JSON writer's own shortest text for the number.
          return Json(value).dump();
        } else if constexpr (std::is_same_v<T, std::string_view>) {
          return std::string(value);
        } else {
          // Integers keep all their digits as keys, unsigned ones too: the key 0xFFFFFFFFFFFFFFFF
          // becomes "18446744073709551615", although the same text as a value becomes a Float.
          return fmt::format("{}", value);
        }
      },
      *scalar);
}

// A node with a tag that the JSON value model has no place for is written as
// an object with the tag as its one member.
ConfigValue tagged(std::string_view tag, ConfigValue inner) {
  // Example: "!!binary" on a scalar, a tag outside the resolved set, gives {"!!binary": raw text}.
  ConfigValue::Object members;
  members.insert(tag_text(tag), std::move(inner));
  return ConfigValue::object(std::move(members));
}

Result<ConfigValue> convert(const YAML::Node& node, std::size_t depth) {
  // The root is depth 0 and a node at depth 128 still converts; this guard also covers nodes that
  // never passed through read_yaml.
  if (depth > detail::kMaxNesting) {
    return std::unexpected(ConfigError(detail::nesting_message()));
  }
  switch (node.Type()) {
    case YAML::NodeType::Undefined:
    case YAML::NodeType::Null:
      return ConfigValue::null();
    case YAML::NodeType::Scalar: {
      // A scalar whose tag resolves to nothing is wrapped with its raw text; this includes a core
      // tag whose text does not fit, when the node skipped read_yaml's check.
      if (auto scalar = resolve_scalar(node.Tag(), node.Scalar())) {
        return scalar_value(*scalar);
      }
      return tagged(node.Tag(), ConfigValue::string(node.Scalar()));
    }
    case YAML::NodeType::Sequence: {
      ConfigValue::Array items;
      items.reserve(node.size());
      for (const auto& item : node) {
        auto value = convert(item, depth + 1);
        if (!value) {
          return value;
        }
        items.push_back(std::move(*value));
      }
      auto array = ConfigValue::array(std::move(items));
      const auto role = tag_role(node.Tag());
      // Untagged, "!"-tagged and !!seq sequences stay plain arrays; any other tag, !!map included,
      // wraps the array.
      if (role == TagRole::Plain || role == TagRole::Text || role == TagRole::Seq) {
        return array;
      }
      return tagged(node.Tag(), std::move(array));
    }
    case YAML::NodeType::Map: {
      ConfigValue::Object members;
      for (const auto& entry : node) {
        auto key = key_text(entry.first);
        if (!key) {
          return std::unexpected(std::move(key.error()));
        }
        auto value = convert(entry.second, depth + 1);
        if (!value) {
          return value;
        }
        // Keys that YAML tells apart can share a text. An integer 1 and a string "1" both give
        // "1", so the later value replaces the earlier one in the earlier one's place.
        members.insert(std::move(*key), std::move(*value));
      }
      auto object = ConfigValue::object(std::move(members));
      const auto role = tag_role(node.Tag());
      if (role == TagRole::Plain || role == TagRole::Text || role == TagRole::Map) {
        return object;
      }
      return tagged(node.Tag(), std::move(object));
    }
  }
  return ConfigValue::null();
}

}  // namespace

Result<ConfigValue> ConfigValue::from_serializable(const YAML::Node& yaml) {
  return convert(yaml, 0);
}

namespace detail {

std::expected<YAML::Node, std::string> read_yaml(std::string_view text) {
  // Parses the text twice: the event pass checks it before any tree is built, then YAML::Load
  // builds the tree. The stream, parser and check sit in their own block, so they are gone before
  // Load runs.
  const std::string owned(text);
  try {
    {
      std::istringstream stream(owned);
      YAML::Parser parser(stream);
      DocumentCheck check;
      // Loops until the parser reports no further document; an empty text yields none. Refusals
      // from the check throw out of the loop.
      while (parser.HandleNextDocument(check)) {
      }
    }
    return YAML::Load(owned);
  } catch (const Refusal& refusal) {
    return std::unexpected(refusal.message);
  } catch (const YAML::Exception& error) {
    // Errors raised by the parser in either pass carry its mark when it has one.
    return std::unexpected(fmt::format("{}{}", error.msg, at(error.mark)));
  }
}

}  // namespace detail
}  // namespace tavro::config
