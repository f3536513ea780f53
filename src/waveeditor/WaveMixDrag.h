#pragma once
// The floating copy buffer of Mix: the handle the mouse holds and what dragging it does to the
// buffer's place, stretch and volume. The window hit-tests its handles and shows the pointer;
// these are the modes and their arithmetic.

#include <cstdint>
#include <string_view>

#include "waveeditor/WaveDocument.h"

namespace davuvi {

enum class MixHandle {
  Nothing,
  Moving,        // the body: the buffer moves along the file
  StretchLeft,   // the left edge: the start moves, the end stays
  StretchRight,  // the right edge: the end moves
  VolumeDown1,   // channel 1's handle below the middle line ("voluming -1")
  VolumeUp1,     // channel 1's handle above it ("voluming 1")
  VolumeDown2,   // the same for channel 2 of a stereo buffer
  VolumeUp2,
};

// "nothing", "moving", "stretchleft", "stretchright", "voluming -1", "voluming 1", "voluming -2",
// "voluming 2".
std::string_view MixHandleName(MixHandle handle);

// The placement after dragging handle by frames (moving and stretching) or by percent points
// upwards (volume; a handle below the middle line raises the volume when dragged down). A buffer
// of bufferFrames frames keeps at least one frame, starts at or after 44 and never goes below
// -100 %.
MixPlacement DragMix(MixPlacement placement, MixHandle handle, std::int64_t delta,
                     std::uint32_t frameBytes, std::uint32_t bufferFrames);

}  // namespace davuvi
