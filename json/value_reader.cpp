/*
 * Walks a value tree as a stream of tokens for the typed-record readers. current_ points at the
 * one value the next read consumes, and frames_ is a stack of the arrays and objects being walked,
 * each with the index of its next child. Reading an array or object token pushes a frame.
 * next_element or next_key then sets current_ to each child in turn and pops the frame when the
 * children run out. So reads and step calls must alternate.
 */
#include "json/value_reader.hpp"

#include "core/panic.hpp"

namespace tavro::json {

const Value& ValueReader::take() {
  // A second read with no element or key step between is a programming error, so it panics instead
  // of failing as bad input would.
  if (current_ == nullptr) {
    core::panic("JSON value reader used out of order");
  }
  const Value& value = *current_;
  current_ = nullptr;
  return value;
}

bool ValueReader::next(Token& token) {
  const Value& value = take();
  token = Token{};
  using K = Unexpected::Kind;
  switch (value.type()) {
    case Value::value_t::boolean:
      token.kind = K::Bool;
      token.boolean = value.get_ref<const Value::boolean_t&>();
      break;
    case Value::value_t::number_unsigned:
      token.kind = K::Unsigned;
      token.unsigned_value = value.get_ref<const Value::number_unsigned_t&>();
      break;
    case Value::value_t::number_integer: {
      const std::int64_t number = value.get_ref<const Value::number_integer_t&>();
      // A non-negative signed number is reported as Unsigned, so 5 gives the same token whether
      // the tree stored it signed or unsigned; only negatives are Signed.
      if (number >= 0) {
        token.kind = K::Unsigned;
        token.unsigned_value = static_cast<std::uint64_t>(number);
      } else {
        token.kind = K::Signed;
        token.signed_value = number;
      }
      break;
    }
    case Value::value_t::number_float:
      token.kind = K::Float;
      token.float_value = value.get_ref<const Value::number_float_t&>();
      break;
    case Value::value_t::string:
      token.kind = K::String;
      token.text = value.get_ref<const Value::string_t&>();
      break;
    case Value::value_t::array:
      token.kind = K::Array;
      frames_.push_back({&value, 0});
      break;
    case Value::value_t::object:
      token.kind = K::Object;
      frames_.push_back({&value, 0});
      break;
    default:  // null, and the binary and discarded values no reader produces
      token.kind = K::Null;
      break;
  }
  return true;
}

bool ValueReader::next_if_null(bool& was_null) {
  // Only a null is consumed; any other value stays in current_ for the read that follows. With
  // current_ empty, was_null is false and nothing panics.
  was_null = current_ != nullptr && current_->is_null();
  if (was_null) {
    current_ = nullptr;
  }
  return true;
}

bool ValueReader::next_raw(Value& value) {
  value = take();
  return true;
}

bool ValueReader::skip() {
  take();
  return true;
}

bool ValueReader::next_element(bool& more) {
  Frame& frame = frames_.back();
  const auto& elements = frame.container->get_ref<const Value::array_t&>();
  more = frame.index < elements.size();
  if (more) {
    current_ = &elements[frame.index++];
  } else {
    frames_.pop_back();
  }
  return true;
}

bool ValueReader::next_key(std::optional<std::string_view>& key) {
  Frame& frame = frames_.back();
  const Members& members = members_of(*frame.container);
  if (frame.index < members.size()) {
    const auto& member = members[frame.index++];
    key = member.first;
    current_ = &member.second;
  } else {
    key.reset();
    frames_.pop_back();
  }
  return true;
}

bool ValueReader::end_fixed_array(std::size_t read) {
  const std::size_t length = frames_.back().container->size();
  frames_.pop_back();
  // Only elements left unread are an error. Reading 3 of a 5-element array reports length 5.
  if (length > read) {
    return fail(texts::invalid_length(length, texts::kFewerElements));
  }
  return true;
}

std::optional<std::size_t> ValueReader::members_hint() const {
  if (frames_.empty() || !frames_.back().container->is_object()) {
    return std::nullopt;
  }
  const Frame& frame = frames_.back();
  // The members still to come in the innermost object: 4 members with 1 read gives 3.
  return frame.container->size() - frame.index;
}

}  // namespace tavro::json
