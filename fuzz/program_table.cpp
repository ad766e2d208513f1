// Program payloads: the table at their start is read without reading past
// the payload, and payloads built from programs read back as built.

#include <algorithm>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "sdk/blake3.hpp"
#include "sdk/program_table.hpp"

using namespace tavro;
namespace loader = sdk::qiv_wasm_v1_loader;

TAVRO_FUZZ_TARGET {
  const auto bytes = fuzz::as_bytes(data, size);
  if (const auto table = loader::parse_program_table(bytes)) {
    fuzz::require(table->entries.size() == table->num_programs, "entry count differs from the count");
    fuzz::require(4 + 40 * std::uint64_t{table->num_programs} <= size, "table read past the payload");
  }

  // The input cut into programs at its first 0xff bytes (a few programs
  // show the layout as well as many, and each costs two hashes).
  constexpr std::size_t kMaxPrograms = 8;
  std::vector<std::span<const std::uint8_t>> programs;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size; ++i) {
    if (i == size || (data[i] == 0xff && programs.size() + 1 < kMaxPrograms)) {
      programs.push_back(bytes.subspan(start, i - start));
      start = i + 1;
    }
  }
  const auto payload = loader::create_multi_program_payload(programs);
  fuzz::require(payload.has_value(), "a small payload was refused");
  const auto table = loader::parse_program_table(*payload);
  fuzz::require(table && table->entries.size() == programs.size(), "built table does not read back");
  for (std::size_t i = 0; i < programs.size(); ++i) {
    const auto& entry = table->entries[i];
    fuzz::require(std::uint64_t{entry.offset} + entry.length <= payload->size(), "entry past the payload");
    const auto stored = std::span(*payload).subspan(entry.offset, entry.length);
    fuzz::require(std::ranges::equal(stored, programs[i]), "entry does not locate its program");
    fuzz::require(entry.hash == sdk::Blake3::hash(programs[i]), "entry names another hash");
  }
  return 0;
}
