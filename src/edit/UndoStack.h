#pragma once
// The undo stack: before a change the whole Song is written as a MIDI file "~orvundo" + number
// into a directory of this process's own; Undo reads the newest file back. At most 100 levels;
// runs of Delete, of Insert and of tempo, meter or key editor changes make one level each.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "edit/UndoLabels.h"
#include "edit/UndoRecorder.h"
#include "edit/UndoSnapshot.h"

namespace davuvi {

class Song;
struct Settings;

inline constexpr int kUndoLevels = 100;
inline constexpr std::string_view kUndoFilePrefix = "~orvundo";
// Sound resource played after an Undo command when the sound effects are on.
inline constexpr int kUndoSound = 540;

// What the owner of the stack hears: the Edit menu must be brought up to date
// (update_edit_menu), and after an undo the sound effect to play.
class UndoListener {
 public:
  virtual ~UndoListener() = default;
  virtual void undoStateChanged() {}
  virtual void channelLabelsChanged() {}
  virtual void playSound(int resource) { (void)resource; }
};

// The Undo command, or the undo that drag and drop makes when nothing was cut (no sound).
enum class UndoKind { Command, Internal };

struct UndoOutcome {
  bool restored = false;
  std::string label;  // the label of the level taken back
  bool channelLabelsRecomputed = false;
  bool sound = false;  // kUndoSound was played
};

class UndoStack final : public UndoRecorder {
 public:
  // song is the Song every level keeps and every undo restores; the sound-effect setting is read
  // at each undo. The directory for the files is made here, inside parent (the system's
  // temporary directory when empty).
  UndoStack(Song& song, const Settings& settings, UndoListener* listener = nullptr,
            const std::filesystem::path& parent = {});
  // Deletes every snapshot file and the directory.
  ~UndoStack() override;
  UndoStack(const UndoStack&) = delete;
  UndoStack& operator=(const UndoStack&) = delete;

  void record_undo(const UndoLabel& label) override;
  // The Undo command; false when there was nothing to restore.
  bool undo() override { return undo(UndoKind::Command).restored; }
  UndoOutcome undo(UndoKind kind);
  // New and Open: every file deleted, the stack empty.
  void clear_undo();

  bool empty() const { return levels_.empty(); }
  int levelCount() const { return static_cast<int>(levels_.size()); }
  // -1 when empty, else the index of the newest level (at most 99).
  int top() const { return levelCount() - 1; }
  // Running number of the newest file; -1 when empty.
  std::int64_t counter() const { return empty() ? -1 : counter_; }
  // Label of level k, 0 being the oldest present.
  std::string_view label(int level) const;
  std::string_view topLabel() const { return empty() ? std::string_view{} : label(top()); }
  const std::filesystem::path& directory() const { return directory_; }
  std::filesystem::path fileOf(std::int64_t number) const;

 private:
  struct Level {
    std::string label;
    UndoEffect effects = UndoEffect::None;
    std::string run;
    std::int64_t number = 0;
    std::uint64_t size = 0;  // of the file as written, checked before it is read back
    std::size_t hash = 0;
    SnapshotCorrection correction;
    // The Song itself, when its file could not be written or read back.
    std::unique_ptr<Song> inMemory;
  };

  bool coalesces(const UndoLabel& label) const;
  bool restore(Level& level);
  void changed();

  Song& song_;
  const Settings& settings_;
  UndoListener* listener_;
  std::filesystem::path directory_;
  std::deque<Level> levels_;
  std::int64_t counter_ = -1;
};

}  // namespace davuvi
