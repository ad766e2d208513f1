// Typed JSON records read from text, both ways the kit reads them: straight
// from the text in one pass, and through a value tree. Neither fails badly;
// a record read either way writes a value that reads back to it.

#include "fuzz/records.hpp"
#include "json/text_reader.hpp"

using namespace tavro;

TAVRO_FUZZ_TARGET {
  if (size == 0) {
    return 0;
  }
  const auto text = fuzz::as_text(data + 1, size - 1);
  fuzz::visit_record(data[0], [&]<class R>() {
    const auto read_tree = [](const json::Value& value) { return json::from_json<R>(value); };
    if (const auto direct = json::from_json_str<R>(text)) {
      fuzz::check_round_trip<R>(*direct, +read_tree);
    }
    if (const auto tree = json::parse(text)) {
      if (const auto record = json::from_json<R>(*tree)) {
        fuzz::check_round_trip<R>(*record, +read_tree);
      }
    }
  });
  return 0;
}
