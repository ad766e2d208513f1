// Keyring files, which anyone with access to the folder may have written:
// reading never fails badly, and a file read and written again reads back
// to the same text. Unsealing is left out: it costs a key derivation.

#include "cdk/keyring/keyring_file_format.hpp"
#include "fuzz/fuzz_support.hpp"

using namespace tavro;

TAVRO_FUZZ_TARGET {
  const auto file = cdk::parse_keyring_file(fuzz::as_text(data, size));
  if (!file) {
    return 0;
  }
  const auto text = cdk::keyring_file_text(*file);
  if (!text) {
    return 0;  // a text in the file is not UTF-8: such a file is never written
  }
  const auto again = cdk::parse_keyring_file(*text);
  fuzz::require(again.has_value(), "a written file does not read back");
  const auto text_again = cdk::keyring_file_text(*again);
  fuzz::require(text_again && *text_again == *text, "a written file reads back to another");
  return 0;
}
