#pragma once
// Taking an undo level before the Song changes, and going back to it: what the edit functions,
// the editors and recording need of the undo stack.

#include "edit/UndoLabels.h"

namespace davuvi {

class UndoRecorder {
 public:
  virtual ~UndoRecorder() = default;
  // Keeps the Song as it is now under label, so one Undo brings it back.
  virtual void record_undo(const UndoLabel& label) = 0;
  // Brings back the Song of the last level and drops the level; false when there is none.
  virtual bool undo() = 0;
};

}  // namespace davuvi
