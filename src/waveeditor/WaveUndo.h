#pragma once
// The undo list of one wave editor: up to 10 entries, each naming the operation, what it did to
// which bytes, the selection and flags before it, and the file holding the bytes it removed or
// overwrote. The files live in the private temporary folder as "~orvw" + the window's character
// + "undo" + a running number; when an 11th entry comes, the oldest one's file is deleted.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>

#include "waveeditor/WaveFlags.h"

namespace davuvi {

inline constexpr std::size_t kWaveUndoEntries = 10;

// What undo does with an entry's bytes.
enum class WaveUndoKind {
  Removed,      // the file holds bytes removed at offset: insert them again
  Inserted,     // length bytes were inserted at offset: remove them
  Overwritten,  // the file holds the bytes that were at offset: write them back
};

struct WaveSelection {
  std::uint32_t start = 0;  // file offsets; no selection when start == end
  std::uint32_t end = 0;
  bool empty() const { return start >= end; }
  bool operator==(const WaveSelection&) const = default;
};

struct WaveUndoEntry {
  std::string name;  // "Delete", "Insert", "Volume", "Mix", "Transform"
  WaveUndoKind kind = WaveUndoKind::Overwritten;
  std::uint32_t offset = 0;  // file offset of the bytes concerned
  std::uint32_t length = 0;
  WaveSelection selection;
  std::uint32_t cursor = 0;
  WaveFlags flags;
  std::filesystem::path file;
};

class WaveUndoList {
 public:
  // window: the character that tells this editor's undo files from other editors'.
  WaveUndoList(std::filesystem::path folder, char window)
      : folder_(std::move(folder)), window_(window) {}
  ~WaveUndoList();
  WaveUndoList(const WaveUndoList&) = delete;
  WaveUndoList& operator=(const WaveUndoList&) = delete;

  // The name of the next entry's file (not created).
  std::filesystem::path nextFile() const;
  // Adds an entry whose file was written; the oldest entry and its file go when 10 exist.
  void push(WaveUndoEntry entry);
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  const WaveUndoEntry& last() const { return entries_.back(); }
  const std::deque<WaveUndoEntry>& entries() const { return entries_; }
  // Removes the last entry and its file.
  void popLast();
  // Every entry and file.
  void clear();

 private:
  std::filesystem::path folder_;
  char window_;
  std::uint64_t counter_ = 0;
  std::deque<WaveUndoEntry> entries_;
};

}  // namespace davuvi
