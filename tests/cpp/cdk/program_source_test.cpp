// The program file check and the deployment's cached load of program bytes.

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cdk/program/deployment.hpp"
#include "cdk/program/source.hpp"
#include "core/little_endian.hpp"
#include "sdk/program_table.hpp"

namespace tavro::cdk::program {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The eight bytes that the check and the wrapping treat as a component header.
const Bytes kComponentHeader = {0x00, 0x61, 0x73, 0x6D, 0x0D, 0x00, 0x01, 0x00};

// A program table of one entry at `offset`, followed by a WASM component header.
Bytes one_entry_table(std::uint32_t offset) {
  // Entry count 1 as a little-endian u32, followed by the entry's offset.
  Bytes bytes = {1, 0, 0, 0};
  // The offset is written low byte first, as a little-endian u32.
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(static_cast<std::uint8_t>(offset >> (8 * i)));
  }
  bytes.insert(bytes.end(), {8, 0, 0, 0});  // length
  // With count, offset, length and this 32-byte hash the table is 44 bytes long, so
  // one_entry_table(44) points just past itself at the header.
  bytes.insert(bytes.end(), 32, 0xAB);      // hash
  bytes.insert(bytes.end(), kComponentHeader.begin(), kComponentHeader.end());
  return bytes;
}

class ProgramFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so pattern ends up naming the directory it created.
    std::string pattern = (fs::temp_directory_path() / "tavro-program-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }

  std::string write(const std::string& name, const Bytes& bytes) const {
    const fs::path path = root / name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  fs::path root;
};

struct CheckCase {
  const char* name;
  Bytes bytes;
  const char* error;  // nullptr: accepted unchanged
};

TEST(ProgramFileCheck, AcceptsTheThreeKindsAndNamesWhatItRefuses) {
  // The table plus header is 52 bytes, so its offset byte becomes 52 - 7 = 45. That leaves 7 bytes
  // from the offset, one short of the header.
  Bytes table_past_end = one_entry_table(44);
  table_past_end[4] = static_cast<std::uint8_t>(table_past_end.size() - 7);
  // Two entries: the first at a component after the table, the second at the
  // table's own start.
  Bytes second_entry_elsewhere = {2, 0, 0, 0, 84, 0, 0, 0, 8, 0, 0, 0};
  // First entry: offset 84 (two 40-byte entries plus the 4-byte count), length 8, zero hash. It
  // points at the header just after the table.
  second_entry_elsewhere.insert(second_entry_elsewhere.end(), 32, 0);
  // Second entry: offset 0, which is the table itself, with length 8.
  second_entry_elsewhere.insert(second_entry_elsewhere.end(), {0, 0, 0, 0, 8, 0, 0, 0});
  second_entry_elsewhere.insert(second_entry_elsewhere.end(), 32, 0);
  second_entry_elsewhere.insert(second_entry_elsewhere.end(), kComponentHeader.begin(), kComponentHeader.end());
  Bytes wrong_header = one_entry_table(44);
  // Changes only the header's last byte, so everything matches except the header's end.
  wrong_header.back() = 0x01;
  // The cases cover the edges. Three bytes are too small while four bytes of a known magic are
  // accepted. A table is refused whenever any entry fails, and its error shows the first four
  // bytes.
  const CheckCase cases[] = {
      {"empty", {}, "Invalid input: Program file is empty"},
      {"one byte", {0x50}, "Invalid input: Program file too small to be valid"},
      {"PVM without its zero", {0x50, 0x56, 0x4D}, "Invalid input: Program file too small to be valid"},
      {"RISC-V magic alone", {0x50, 0x56, 0x4D, 0x00}, nullptr},
      {"WASM magic alone", {0x00, 0x61, 0x73, 0x6D}, nullptr},
      {"WASM module", {0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00, 0xFF}, nullptr},
      {"table of no entries", {0x00, 0x00, 0x00, 0x00, 0x12},
       "Invalid input: Invalid program format: expected PVM or WASM program (got magic bytes: 00 00 00 00)"},
      {"table with a component right after it", one_entry_table(44), nullptr},
      {"entry leaving fewer than eight bytes", table_past_end,
       "Invalid input: Invalid program format: expected PVM or WASM program (got magic bytes: 01 00 00 00)"},
      {"entry at a header that differs", wrong_header,
       "Invalid input: Invalid program format: expected PVM or WASM program (got magic bytes: 01 00 00 00)"},
      {"second entry not at a component", second_entry_elsewhere,
       "Invalid input: Invalid program format: expected PVM or WASM program (got magic bytes: 02 00 00 00)"},
      {"more entries than the file holds", {0x05, 0x00, 0x00, 0x00, 0x00, 0x61, 0x73, 0x6D},
       "Invalid input: Invalid program format: expected PVM or WASM program (got magic bytes: 05 00 00 00)"},
      {"ELF file", {0x7F, 0x45, 0x4C, 0x46, 0x02, 0x01},
       "Invalid input: Invalid program format: expected PVM or WASM program (got magic bytes: 7f 45 4c 46)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto checked = check_program_file(c.bytes);
    if (c.error == nullptr) {
      ASSERT_TRUE(checked.has_value()) << checked.error().to_string();
      // An accepted file comes back byte for byte as it was given.
      EXPECT_EQ(*checked, c.bytes);
    } else {
      ASSERT_FALSE(checked.has_value());
      EXPECT_EQ(checked.error().kind(), ErrorKind::InvalidInput);
      EXPECT_EQ(checked.error().to_string(), c.error);
    }
  }
}

TEST_F(ProgramFiles, UnreadablePathsNameThePathAndTheSystemError) {
  const std::string missing = (root / "missing.bin").string();
  const std::string fifo = (root / "pipe").string();
  // A FIFO with no writer checks that the load refuses non-regular files without waiting on them.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::pair<std::string, std::string> cases[] = {
      {missing, "No such file or directory (os error 2)"},
      {root.string(), "Is a directory (os error 21)"},
      // Opened without blocking and refused unread: no writer is needed.
      {fifo, "not a regular file"},
  };
  for (const auto& [path, cause] : cases) {
    SCOPED_TRACE(path);
    // Each system failure is reported as InvalidInput, with the path and the OS message in the
    // text.
    auto loaded = FileProgramDataSource(path).load_program_data();
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().kind(), ErrorKind::InvalidInput);
    EXPECT_EQ(loaded.error().to_string(),
              "Invalid input: Failed to read program file '" + path + "': " + cause);
  }
}

// The second load succeeds even though the file has been removed, which shows it returns the bytes
// kept from the first read.
TEST_F(ProgramFiles, TheFileIsReadOnceAndKept) {
  const Bytes image = {0x50, 0x56, 0x4D, 0x00, 1, 2, 3};
  const std::string path = write("program.pvm", image);
  auto deployment = ProgramDeployment::from_file(path);
  auto first = deployment.load_program_data();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(Bytes(first->begin(), first->end()), image);
  fs::remove(path);
  auto second = deployment.load_program_data();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(Bytes(second->begin(), second->end()), image);
}

// The first load fails because the file does not exist yet. Creating the file afterwards makes the
// next load succeed, so the failure was not kept.
TEST_F(ProgramFiles, AFailedLoadLeavesNothingCachedAndTheLoaderAlone) {
  const std::string path = (root / "later.pvm").string();
  auto deployment = ProgramDeployment::from_file(path);
  deployment.set_loader_type(LoaderType::QivWasmV1);
  ASSERT_FALSE(deployment.load_program_data().has_value());
  // The failed load leaves the loader type that was set before it.
  EXPECT_EQ(deployment.loader_type(), LoaderType::QivWasmV1);
  write("later.pvm", {0x50, 0x56, 0x4D, 0x00});
  EXPECT_TRUE(deployment.load_program_data().has_value());
}

TEST_F(ProgramFiles, ARiscVImageSwitchesTheLoaderToRiscV) {
  // The file starts with the RISC-V magic, so loading it overrides the QivWasmV1 loader set
  // before.
  auto deployment = ProgramDeployment::from_file(write("image.pvm", {0x50, 0x56, 0x4D, 0x00, 9}));
  deployment.set_loader_type(LoaderType::QivWasmV1);
  ASSERT_TRUE(deployment.load_program_data().has_value());
  EXPECT_EQ(deployment.loader_type(), LoaderType::RiscV);
}

TEST_F(ProgramFiles, AComponentIsWrappedIntoATableOnlyForTheQivWasmLoader) {
  Bytes component = kComponentHeader;
  component.insert(component.end(), {0xDE, 0xAD});
  const std::string path = write("component.wasm", component);

  auto riscv = ProgramDeployment::from_file(path);
  // With the default loader the component comes back as it was given, without a table.
  auto unwrapped = riscv.load_program_data();
  ASSERT_TRUE(unwrapped.has_value());
  EXPECT_EQ(Bytes(unwrapped->begin(), unwrapped->end()), component);

  auto qiv = ProgramDeployment::from_file(path);
  qiv.set_loader_type(LoaderType::QivWasmV1);
  auto wrapped = qiv.load_program_data();
  ASSERT_TRUE(wrapped.has_value());
  // The wrapped form is one 44-byte table entry followed by the unchanged component.
  ASSERT_EQ(wrapped->size(), 44 + component.size());
  EXPECT_EQ(core::read_u32_le(wrapped->data()), 1u);       // one entry
  EXPECT_EQ(core::read_u32_le(wrapped->data() + 4), 44u);  // just after the table
  // The entry's length field holds the component's size, here 8 + 2 = 10 bytes.
  EXPECT_EQ(core::read_u32_le(wrapped->data() + 8), component.size());
  EXPECT_EQ(Bytes(wrapped->begin() + 44, wrapped->end()), component);
  // A later loader change does not undo the wrapping.
  qiv.set_loader_type(LoaderType::RiscV);
  // The bytes were cached when first loaded, so the later loader change leaves them wrapped.
  EXPECT_EQ(qiv.load_program_data()->size(), 44 + component.size());
}

TEST_F(ProgramFiles, AWasmModuleAndATableAreNeverWrapped) {
  const Bytes module = {0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00};
  const Bytes table = one_entry_table(44);
  // Neither a WASM module nor a file that already holds a table gains a table, even with the
  // QivWasmV1 loader.
  for (const Bytes& bytes : {module, table}) {
    auto deployment = ProgramDeployment::from_file(write("program.wasm", bytes));
    deployment.set_loader_type(LoaderType::QivWasmV1);
    auto loaded = deployment.load_program_data();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(Bytes(loaded->begin(), loaded->end()), bytes);
  }
}

TEST(ProgramDataSize, TheLoadersAddressLessThanFourGiB) {
  // 4294967295 bytes, the largest u32, is accepted; one byte more is refused.
  EXPECT_TRUE(check_program_data_size(4294967295u).has_value());
  auto refused = check_program_data_size(4294967296u);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidInput);
  EXPECT_EQ(refused.error().to_string(),
            "Invalid input: Program data of 4294967296 bytes is too large: the loader takes at most "
            "4294967295 bytes");
}

}  // namespace
}  // namespace tavro::cdk::program
