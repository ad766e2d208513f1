#pragma once

#include <cstddef>
#include <vector>

#include "json/reader.hpp"
#include "json/value.hpp"

namespace tavro::json {

// Reads typed records out of a value tree. The tree holds each key of an
// object once, so no duplicate-field error arises here; an array form that
// is too long is "invalid length {whole length}, expected fewer elements in
// array". Errors carry no position.
class ValueReader final : public Reader {
 public:
  explicit ValueReader(const Value& root) noexcept : current_(&root) {}

  bool next(Token& token) override;
  bool next_if_null(bool& was_null) override;
  bool next_raw(Value& value) override;
  bool next_element(bool& more) override;
  bool next_key(std::optional<std::string_view>& key) override;
  bool skip() override;
  bool end_fixed_array(std::size_t read) override;
  std::optional<std::size_t> members_hint() const override;

 private:
  struct Frame {
    const Value* container;
    std::size_t index;
  };
  const Value& take();

  const Value* current_;  // the value that the next read consumes
  std::vector<Frame> frames_;
};

}  // namespace tavro::json
