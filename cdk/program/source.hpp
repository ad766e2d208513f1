#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cdk/error.hpp"

// Where a deployment's program bytes come from, and the check that a file
// holds a program at all before anything is built from it.
namespace tavro::cdk::program {

class ProgramDataSource {
 public:
  virtual ~ProgramDataSource() = default;
  // The complete program bytes.
  virtual Result<std::vector<std::uint8_t>> load_program_data() const = 0;
};

// A program file: a RISC-V image ("PVM\0"), a WASM module ("\0asm"), or a
// program table whose every entry points at a WASM component inside the
// file. The path is kept exactly as given and the file is read anew on every
// load.
class FileProgramDataSource final : public ProgramDataSource {
 public:
  explicit FileProgramDataSource(std::string path) : path_(std::move(path)) {}

  const std::string& path() const noexcept { return path_; }
  Result<std::vector<std::uint8_t>> load_program_data() const override;

 private:
  std::string path_;
};

// The file check alone, on bytes already read: the bytes back when they are
// one of the three kinds, else the InvalidInput error saying why not.
Result<std::vector<std::uint8_t>> check_program_file(std::vector<std::uint8_t> bytes);

}  // namespace tavro::cdk::program
