// Typed JSON records read from text, both ways the kit reads them: straight
// from the text in one pass, and through a value tree. Neither may fail
// other than with its error. (These records are only read: no writer
// exists to check a round trip against.)

#include "fuzz/fuzz_support.hpp"
#include "fuzz/records.hpp"
#include "json/text_reader.hpp"

using namespace tavro;

TAVRO_FUZZ_TARGET {
  if (size == 0) {
    return 0;
  }
  const auto text = fuzz::as_text(data + 1, size - 1);
  fuzz::visit_record(data[0], [&]<class R>() {
    (void)json::from_json_str<R>(text);
    if (const auto tree = json::parse(text)) {
      (void)json::from_json<R>(*tree);
    }
  });
  return 0;
}
