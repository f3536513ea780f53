// The recovery files: which copy's song is an orphan (its lock held by nobody), and the writer
// that keeps a copy of the Song off the windows' thread.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fcntl.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>

#include "song/RecoveryFile.h"
#include "song/RecoveryWriter.h"
#include "song/WriteSong.h"

namespace davuvi::testing {
namespace {

namespace fs = std::filesystem;

class StateFolder {
 public:
  StateFolder() {
    std::string pattern = (fs::temp_directory_path() / "davuvi-recovery-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~StateFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The names of the files in folder.
std::set<std::string> FileNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

RecoverySlot Claim(const fs::path& folder) {
  Result<RecoverySlot> slot = RecoverySlot::Claim(folder);
  EXPECT_TRUE(slot.ok());
  return std::move(*slot);
}

TEST(RecoveryFile, OnlyTheSongOfACopyThatEndedWithoutItsExitIsOffered) {
  StateFolder folder;
  auto crashed = std::make_optional(Claim(folder.path() / "deep"));  // the folder is made
  ASSERT_TRUE(crashed->write(Bytes("MThd crashed"), "/songs/a.mid"));
  RecoverySlot running = Claim(folder.path() / "deep");
  ASSERT_TRUE(running.write(Bytes("MThd running"), ""));
  auto unchanged = std::make_optional(Claim(folder.path() / "deep"));
  RecoverySlot exited = Claim(folder.path() / "deep");
  ASSERT_TRUE(exited.write(Bytes("MThd exited"), ""));
  EXPECT_TRUE(ClaimOrphans(folder.path() / "deep").empty());  // every copy still runs

  const RecoveryPaths crashedPaths = crashed->paths();
  crashed.reset();    // ended with unsaved changes
  unchanged.reset();  // ended with none: its lock alone is left, and goes
  exited.release();
  std::vector<OrphanRecovery> orphans = ClaimOrphans(folder.path() / "deep");
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_EQ(orphans[0].songPath(), crashedPaths.song);
  EXPECT_EQ(orphans[0].originalPath(), "/songs/a.mid");
  EXPECT_EQ(ReadFile(orphans[0].songPath()), "MThd crashed");
  // While this copy offers it, a copy starting beside it does not.
  EXPECT_TRUE(ClaimOrphans(folder.path() / "deep").empty());

  orphans[0].discard();
  const std::set<std::string> left{running.paths().song.filename(), running.paths().name.filename(),
                                   running.paths().lock.filename()};
  EXPECT_EQ(FileNames(folder.path() / "deep"), left);
}

TEST(RecoveryFile, ALockHeldByAnotherLiveProcessKeepsItsSongFromBeingOffered) {
  StateFolder folder;
  const RecoveryPaths paths = RecoveryPaths::Of(folder.path(), "recovery-4711-1");
  std::ofstream(paths.song) << "MThd other";
  std::ofstream(paths.name) << "/songs/other.mid";
  const int holder = ::open(paths.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(ClaimOrphans(folder.path()).empty());
  ::close(holder);  // that copy is gone
  std::vector<OrphanRecovery> orphans = ClaimOrphans(folder.path());
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_EQ(orphans[0].originalPath(), "/songs/other.mid");

  // Adopted by this copy: its song moves to this copy's name, nothing of the old name is left.
  RecoverySlot slot = Claim(folder.path());
  ASSERT_TRUE(orphans[0].adoptInto(slot.paths()));
  EXPECT_EQ(ReadFile(slot.paths().song), "MThd other");
  EXPECT_EQ(ReadFile(slot.paths().name), "/songs/other.mid");
  EXPECT_FALSE(fs::exists(paths.song) || fs::exists(paths.name) || fs::exists(paths.lock));
  EXPECT_TRUE(ClaimOrphans(folder.path()).empty());
}

TEST(RecoveryFile, OrphansComeNewestFirst) {
  StateFolder folder;
  for (const char* stem : {"recovery-1-1", "recovery-2-2", "recovery-3-3"}) {
    const RecoveryPaths paths = RecoveryPaths::Of(folder.path(), stem);
    std::ofstream(paths.song) << stem;
    std::ofstream(paths.lock);
  }
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(RecoveryPaths::Of(folder.path(), "recovery-1-1").song, now);
  fs::last_write_time(RecoveryPaths::Of(folder.path(), "recovery-2-2").song,
                      now - std::chrono::hours(2));
  fs::last_write_time(RecoveryPaths::Of(folder.path(), "recovery-3-3").song,
                      now - std::chrono::hours(1));
  std::vector<std::string> order;
  for (const OrphanRecovery& orphan : ClaimOrphans(folder.path()))
    order.push_back(ReadFile(orphan.songPath()));
  EXPECT_EQ(order, (std::vector<std::string>{"recovery-1-1", "recovery-3-3", "recovery-2-2"}));
}

TEST(RecoveryWriter, WritesTheSongOnlyWhenItChangedAndRemovesItOnDiscard) {
  StateFolder folder;
  std::atomic<int> tries = 0;
  std::string lastError;
  RecoveryWriter writer(Claim(folder.path()), [&](const Status& status) {
    ++tries;
    lastError = status ? "" : status.error();
  });
  auto song = std::make_shared<Song>();
  song->track(0).append(MakeChannelEvent(0, 0x90, 60, 100, 10));
  song->filePath = "/songs/a.mid";
  writer.save(song);
  writer.waitIdle();
  EXPECT_EQ(tries, 1);
  const std::vector<std::uint8_t> image = EncodeSong(*song);
  EXPECT_EQ(ReadFile(writer.paths().song), std::string(image.begin(), image.end()));
  EXPECT_EQ(ReadFile(writer.paths().name), "/songs/a.mid");

  writer.save(std::make_shared<Song>(*song));  // the same again: nothing to write
  writer.waitIdle();
  EXPECT_EQ(tries, 1);
  auto renamed = std::make_shared<Song>(*song);
  renamed->filePath = "/songs/b.mid";  // Save As elsewhere, then changed
  writer.save(renamed);
  writer.waitIdle();
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(ReadFile(writer.paths().name), "/songs/b.mid");

  writer.discard();
  writer.waitIdle();
  EXPECT_FALSE(fs::exists(writer.paths().song));
  EXPECT_FALSE(fs::exists(writer.paths().name));
  EXPECT_TRUE(fs::exists(writer.paths().lock));  // this copy still runs
  writer.save(renamed);                          // after a discard the same song is written again
  writer.waitIdle();
  EXPECT_EQ(tries, 3);
  EXPECT_TRUE(fs::exists(writer.paths().song));

  // A write that fails says why, and the next try writes again.
  fs::remove(writer.paths().song);
  fs::create_directory(writer.paths().song);
  renamed->track(0).append(MakeChannelEvent(10, 0x90, 62, 100, 10));
  writer.save(std::make_shared<Song>(*renamed));
  writer.waitIdle();
  EXPECT_EQ(tries, 4);
  EXPECT_FALSE(lastError.empty());

  writer.release();
  EXPECT_TRUE(FileNames(folder.path()).empty());
}

}  // namespace
}  // namespace davuvi::testing
