/*
 * Keeps up to kUndoLevels snapshots of the Song. Each is a MIDI file in a directory of this
 * process plus a correction, or a copy in memory when the file cannot be written or read back.
 * record_undo encodes the current Song, writes it and reads the image back at once to compute the
 * correction. undo reads the newest file, checks its size and hash, applies the correction and
 * moves the result into the Song, keeping its file name, path and modified flag. Files are named
 * by a running counter that undo and clear_undo wind back.
 */
#include "edit/UndoStack.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "core/Settings.h"
#include "edit/EditRun.h"
#include "song/Song.h"
#include "song/WriteSong.h"

namespace davuvi {
namespace {

// A directory only this process uses, so two running copies never share snapshot files.
std::filesystem::path MakePrivateDirectory(const std::filesystem::path& parent) {
  std::error_code error;
  // If temp_directory_path fails, the function returns an empty path. record_undo then writes no
  // files and keeps every level in memory.
  const std::filesystem::path base =
      parent.empty() ? std::filesystem::temp_directory_path(error) : parent;
  if (error) return {};
  std::string pattern = (base / "davuvi-undo-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in pattern in place and creates the directory. Failure gives an
  // empty path.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Hashes the bytes as a std::string_view. The result only has to match within this process,
// between writing and reading back.
std::size_t HashOf(std::span<const std::uint8_t> bytes) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  // The stream is checked after close, so an error that surfaces when the data is flushed also
  // counts as failure.
  return static_cast<bool>(file);
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path, std::uint64_t expectedSize) {
  std::ifstream file(path, std::ios::binary);
  // Reads exactly the recorded size; a shorter file fails the read and yields an empty vector.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(expectedSize));
  if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return {};
  // A file that goes on beyond what was written is not ours any more.
  if (file.peek() != std::ifstream::traits_type::eof()) return {};
  return bytes;
}

// What the Song keeps across an undo: the file it belongs to and whether it was modified.
void KeepFileState(Song& restored, const Song& current) {
  // An undo brings back the contents only. Without this step the document would take the name,
  // path and modified flag it had when the snapshot was taken.
  restored.fileName = current.fileName;
  restored.filePath = current.filePath;
  restored.songModified = current.songModified;
}

}  // namespace

UndoStack::UndoStack(Song& song, const Settings& settings, UndoListener* listener,
                     const std::filesystem::path& parent)
    : song_(song),
      settings_(settings),
      listener_(listener),
      directory_(MakePrivateDirectory(parent)) {}

UndoStack::~UndoStack() {
  for (const Level& level : levels_) {
    std::error_code ignored;
    std::filesystem::remove(fileOf(level.number), ignored);
  }
  if (!directory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(directory_, ignored);
  }
}

std::filesystem::path UndoStack::fileOf(std::int64_t number) const {
  return directory_ / (std::string(kUndoFilePrefix) + std::to_string(number));
}

std::string_view UndoStack::label(int level) const {
  if (level < 0 || level >= levelCount()) return {};
  return levels_[static_cast<std::size_t>(level)].label;
}

bool UndoStack::coalesces(const UndoLabel& label) const {
  return !empty() && !label.run.empty() && levels_.back().run == label.run;
}

void UndoStack::record_undo(const UndoLabel& label) {
  // A label in the same run as the newest level records nothing. For example, ten Deletes in a row
  // are undone together, back to the state before the first one.
  if (coalesces(label)) return;
  // When the stack is full, the oldest level and its file are dropped first, so the count never
  // goes beyond kUndoLevels.
  if (levelCount() == kUndoLevels) {
    std::error_code ignored;
    std::filesystem::remove(fileOf(levels_.front().number), ignored);
    levels_.pop_front();
  }
  Level level;
  level.label = std::string(label.text);
  level.effects = label.effects;
  level.run = std::string(label.run);
  // counter_ starts at -1, so the first level is number 0 and its file is "~orvundo0".
  level.number = ++counter_;
  const std::vector<std::uint8_t> image = EncodeSong(song_);
  const std::filesystem::path path = fileOf(level.number);
  // The image is read back at once: what it does not carry is kept beside it, and a Song it
  // cannot hold at all is kept in memory instead.
  Song readBack;
  // Both the write and the read-back must succeed. Otherwise any partly written file is removed
  // and the whole Song is copied into memory instead.
  if (!directory_.empty() && WriteFile(path, image) && ReadSnapshotImage(readBack, image)) {
    level.size = image.size();
    level.hash = HashOf(image);
    level.correction = CorrectionOf(song_, readBack);
  } else {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    level.inMemory = std::make_unique<Song>(song_);
  }
  levels_.push_back(std::move(level));
  changed();
}

bool UndoStack::restore(Level& level) {
  auto restored = std::make_unique<Song>();
  if (level.inMemory) {
    restored = std::move(level.inMemory);
  } else {
    const std::vector<std::uint8_t> image = ReadFile(fileOf(level.number), level.size);
    // A file whose size or hash changed on disk is not restored, and undo then leaves that level
    // on the stack.
    if (image.size() != level.size || HashOf(image) != level.hash) return false;
    if (!ReadSnapshotImage(*restored, image)) return false;
    ApplyCorrection(*restored, std::move(level.correction));
  }
  KeepFileState(*restored, song_);
  song_ = std::move(*restored);
  return true;
}

UndoOutcome UndoStack::undo(UndoKind kind) {
  UndoOutcome outcome;
  if (empty()) return outcome;
  Level& level = levels_.back();
  if (!restore(level)) return outcome;
  outcome.restored = true;
  outcome.label = level.label;
  // Levels with this flag moved Events between channels or tracks, so the labels are found again
  // once the Song is back.
  if (HasEffect(level.effects, UndoEffect::ChannelLabels)) {
    RecomputeChannelLabels(song_);
    outcome.channelLabelsRecomputed = true;
    if (listener_) listener_->channelLabelsChanged();
  }
  // Only the Undo command plays the sound, and only when sound effects are on and the level is not
  // Silent.
  outcome.sound = kind == UndoKind::Command && settings_.general.soundefx &&
                  !HasEffect(level.effects, UndoEffect::Silent);
  if (outcome.sound && listener_) listener_->playSound(kUndoSound);
  std::error_code ignored;
  std::filesystem::remove(fileOf(level.number), ignored);
  levels_.pop_back();
  // Winding the counter back lets the next record reuse the removed number; an empty stack starts
  // again from -1.
  --counter_;
  if (empty()) counter_ = -1;
  changed();
  return outcome;
}

void UndoStack::clear_undo() {
  for (const Level& level : levels_) {
    std::error_code ignored;
    std::filesystem::remove(fileOf(level.number), ignored);
  }
  levels_.clear();
  counter_ = -1;
  changed();
}

void UndoStack::changed() {
  if (listener_) listener_->undoStateChanged();
}

}  // namespace davuvi
