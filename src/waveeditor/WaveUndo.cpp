/*
 * Keeps the undo entries in a deque, oldest first, and deletes an entry's file whenever the entry
 * leaves the list.
 */
#include "waveeditor/WaveUndo.h"

#include <system_error>

namespace davuvi {

WaveUndoList::~WaveUndoList() {
  clear();
}

std::filesystem::path WaveUndoList::nextFile() const {
  std::string name = "~orvw";
  name += window_;
  name += "undo";
  name += std::to_string(counter_);
  return folder_ / name;
}

void WaveUndoList::push(WaveUndoEntry entry) {
  // The counter rises on every push and never goes back, so a file named by nextFile before a push
  // is not named again after popLast.
  ++counter_;
  if (entries_.size() == kWaveUndoEntries) {
    std::error_code error;
    // A file that cannot be removed is ignored through the error code.
    std::filesystem::remove(entries_.front().file, error);
    entries_.pop_front();
  }
  entries_.push_back(std::move(entry));
}

void WaveUndoList::popLast() {
  if (entries_.empty()) return;
  std::error_code error;
  std::filesystem::remove(entries_.back().file, error);
  entries_.pop_back();
}

void WaveUndoList::clear() {
  while (!entries_.empty()) popLast();
}

}  // namespace davuvi
