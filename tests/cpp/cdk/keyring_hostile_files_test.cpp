// Keyring folders holding what no provider wrote: files that are not regular
// files, and the temporary files of writers killed before their rename.

#include "cdk/keyring/file_provider.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "provider_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tavro::cdk;
using tavro::core::SecretBytes;
using tavro::test::error_text;
using tavro::test::kAbandonPhrase;
using tavro::test::run;
using tavro::test::secret;

class HostileFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tavro-hostile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base = pattern;
    provider = std::make_unique<FileKeyringProvider>(base);
  }
  void TearDown() override { fs::remove_all(base); }

  fs::path path_of(std::string_view name) const { return base / (std::string(name) + ".keyring"); }

  std::set<std::string> folder_entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(base)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  fs::path base;
  std::unique_ptr<FileKeyringProvider> provider;
};

// Should an operation block on the FIFO after all, this opens and closes its
// writing end once the wait is over, so that the test fails instead of hanging.
class FifoWatchdog {
 public:
  explicit FifoWatchdog(fs::path fifo)
      : thread_([this, fifo = std::move(fifo)] {
          std::unique_lock lock(mutex_);
          while (!done_) {
            if (!woken_.wait_for(lock, std::chrono::seconds(20), [&] { return done_; })) {
              const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0) {
                ::close(fd);
              }
            }
          }
        }) {}
  ~FifoWatchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    woken_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool done_ = false;
  std::thread thread_;
};

TEST_F(HostileFiles, WhatIsNotARegularFileIsRefusedUnreadByEveryOperation) {
  ASSERT_TRUE(run(provider->recover_from_mnemonic("good", secret(kAbandonPhrase), secret("pw"))));
  ASSERT_EQ(::mkfifo(path_of("fifo").c_str(), 0600), 0);
  fs::create_directory(path_of("folder"));
  fs::create_symlink("/dev/zero", path_of("zero"));
  FifoWatchdog watchdog(path_of("fifo"));

  const std::string not_regular = "Keyring error: Failed to read keyring file: not a regular file";
  const std::string is_a_directory = "Keyring error: Failed to read keyring file: Is a directory (os error 21)";
  for (const auto& [name, expected] : {std::pair{"fifo", not_regular}, std::pair{"zero", not_regular},
                                       std::pair{"folder", is_a_directory}}) {
    const std::string key = name;
    const std::function<std::string()> operations[] = {
        [&] { return error_text(run(provider->load(key, secret("pw")))); },
        [&] { return error_text(run(provider->get_public_key(key))); },
        [&] { return error_text(run(provider->derive_keypair(key, 1, secret("pw")))); },
        [&] { return error_text(run(provider->import_secret_key(key, SecretBytes(32), std::nullopt, secret("pw")))); },
        [&] { return error_text(run(provider->list_keypairs(key))); },
        [&] { return error_text(run(provider->get_keypair_info(key, 0))); },
        [&] { return error_text(run(provider->next_keypair_index(key))); },
    };
    for (std::size_t i = 0; i < std::size(operations); ++i) {
      EXPECT_EQ(operations[i](), expected) << name << ", operation " << i;
    }
    EXPECT_TRUE(*run(provider->exists(key))) << name;
  }
  const auto listed = run(provider->list_public_keys());
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().first, "good");
  EXPECT_EQ(*run(provider->list()), (std::vector<std::string>{"fifo", "folder", "good", "zero"}));
}

// A writer killed between creating its temporary file and renaming it leaves
// a whole sealed copy of the keyring behind under a temporary name.
TEST_F(HostileFiles, TheNextWriteRemovesTemporariesThatNoLiveWriterHolds) {
  ASSERT_TRUE(run(provider->recover_from_mnemonic("main", secret(kAbandonPhrase), secret("pw"))));
  std::ifstream in(path_of("main"), std::ios::binary);
  const std::string copy{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const char* abandoned : {".keyring-tmp-a1B2c3", ".keyring-tmp-ZZZZZZ", ".keyring-tmp-000000"}) {
    std::ofstream(base / abandoned, std::ios::binary) << copy;
  }
  // A live writer holds the lock on its temporary until it is renamed.
  const fs::path live = base / ".keyring-tmp-Live42";
  const int live_fd = ::open(live.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(live_fd, 0);
  ASSERT_EQ(::flock(live_fd, LOCK_EX), 0);
  // Names that are not temporaries of this kind stay whatever they hold.
  for (const char* other : {".keyring-tmp-", ".keyring-tmp-1234567", "notes.txt"}) {
    std::ofstream(base / other) << "kept";
  }
  const std::set<std::string> kept = {"main.keyring", ".keyring-tmp-", ".keyring-tmp-1234567", "notes.txt"};

  // Creating a keyring takes no keyring's lock and removes nothing.
  ASSERT_TRUE(run(provider->create("other", secret("pw"))));
  EXPECT_EQ(folder_entries().size(), kept.size() + 5);

  ASSERT_TRUE(run(provider->derive_keypair("main", 1, secret("pw"))));
  auto expected = kept;
  expected.insert({"other.keyring", ".keyring-tmp-Live42"});
  EXPECT_EQ(folder_entries(), expected);

  ::close(live_fd);  // as if its writer had died
  ASSERT_TRUE(run(provider->import_secret_key("main", SecretBytes(32), std::nullopt, secret("pw"))));
  expected.erase(".keyring-tmp-Live42");
  EXPECT_EQ(folder_entries(), expected);
  EXPECT_EQ(run(provider->list_keypairs("main"))->size(), 3u);
}

}  // namespace
