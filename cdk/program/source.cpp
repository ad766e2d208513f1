#include "cdk/program/source.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <expected>
#include <span>

#include <fmt/format.h>

#include "cdk/keyring/posix_files.hpp"
#include "sdk/program_table.hpp"

namespace tavro::cdk::program {

namespace {

constexpr std::array<std::uint8_t, 4> kRiscVMagic = {0x50, 0x56, 0x4D, 0x00};
constexpr std::array<std::uint8_t, 4> kWasmMagic = {0x00, 0x61, 0x73, 0x6D};
constexpr std::array<std::uint8_t, 8> kWasmComponentHeader = {0x00, 0x61, 0x73, 0x6D,
                                                               0x0D, 0x00, 0x01, 0x00};

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// A table with at least one entry, every entry's offset leading to a WASM
// component header inside the file. Lengths and hashes are the loader's
// business.
bool is_component_table(std::span<const std::uint8_t> bytes) {
  const auto table = sdk::qiv_wasm_v1_loader::parse_program_table(bytes);
  if (!table || table->num_programs == 0) {
    return false;
  }
  return std::all_of(table->entries.begin(), table->entries.end(), [&](const auto& entry) {
    const std::uint64_t offset = entry.offset;
    return offset + kWasmComponentHeader.size() <= bytes.size() &&
           starts_with(bytes.subspan(offset), kWasmComponentHeader);
  });
}

// The whole file, read only when it is a regular file, and never past the
// size it had when opened. The file is opened without blocking, so that a
// named pipe without a writer cannot hang the deployment.
std::expected<std::vector<std::uint8_t>, IoError> read_regular_file(const std::string& path) {
  // The system call would stop at a NUL and open another file than the one named.
  if (path.find('\0') != std::string::npos) {
    return std::unexpected(IoError::custom("file name contained an unexpected NUL byte"));
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    return std::unexpected(IoError::from_errno(errno));
  }
  const posix_files::UniqueFd file(fd);
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    return std::unexpected(IoError::from_errno(errno));
  }
  if (S_ISDIR(status.st_mode)) {
    return std::unexpected(IoError::from_errno(EISDIR));
  }
  if (!S_ISREG(status.st_mode)) {
    return std::unexpected(IoError::custom("not a regular file"));
  }
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.st_size));
  std::size_t size = 0;
  while (size < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + size, bytes.size() - size);
    if (got > 0) {
      size += static_cast<std::size_t>(got);
    } else if (got == 0) {
      break;  // the file shrank since it was opened
    } else if (errno != EINTR) {
      return std::unexpected(IoError::from_errno(errno));
    }
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace

Result<std::vector<std::uint8_t>> check_program_file(std::vector<std::uint8_t> bytes) {
  if (bytes.empty()) {
    return fail(TavroError::invalid_input("Program file is empty"));
  }
  if (bytes.size() < 4) {
    return fail(TavroError::invalid_input("Program file too small to be valid"));
  }
  // A table's count may happen to begin like a magic, so the magics are
  // tried around it in this order.
  if (starts_with(bytes, kWasmMagic) || is_component_table(bytes) || starts_with(bytes, kRiscVMagic)) {
    return bytes;
  }
  return fail(TavroError::invalid_input(
      fmt::format("Invalid program format: expected PVM or WASM program (got magic bytes: "
                  "{:02x} {:02x} {:02x} {:02x})",
                  bytes[0], bytes[1], bytes[2], bytes[3])));
}

Result<std::vector<std::uint8_t>> FileProgramDataSource::load_program_data() const {
  auto bytes = read_regular_file(path_);
  if (!bytes) {
    return fail(TavroError::invalid_input(
        fmt::format("Failed to read program file '{}': {}", path_, bytes.error().message)));
  }
  return check_program_file(std::move(*bytes));
}

}  // namespace tavro::cdk::program
