/*
 * Turns a drag on one of the Mix buffer's handles into a new placement. The byte offset is
 * converted to a frame index past the WAV header, moved or stretched by delta frames and written
 * back as an offset, or one channel's volume percentage is shifted by delta. MixHandleName gives
 * each handle's text.
 */
#include "waveeditor/WaveMixDrag.h"

#include <algorithm>

#include "sampler/WavFormat.h"

namespace davuvi {

std::string_view MixHandleName(MixHandle handle) {
  switch (handle) {
    case MixHandle::Nothing:
      return "nothing";
    case MixHandle::Moving:
      return "moving";
    case MixHandle::StretchLeft:
      return "stretchleft";
    case MixHandle::StretchRight:
      return "stretchright";
    case MixHandle::VolumeDown1:
      return "voluming -1";
    case MixHandle::VolumeUp1:
      return "voluming 1";
    case MixHandle::VolumeDown2:
      return "voluming -2";
    case MixHandle::VolumeUp2:
      return "voluming 2";
  }
  // Reached only for a value outside the enumerators, since each enumerator returns inside the
  // switch.
  return "nothing";
}

MixPlacement DragMix(MixPlacement placement, MixHandle handle, std::int64_t delta,
                     std::uint32_t frameBytes, std::uint32_t bufferFrames) {
  // A placement with frames 0 takes the buffer's own length, so an unstretched buffer moves and
  // stretches from its real size.
  const std::int64_t frames = placement.frames != 0 ? placement.frames : bufferFrames;
  // Example: offset 444 with 4-byte frames and a 44-byte header gives frame 100.
  const std::int64_t start = (std::int64_t{placement.offset} - kWavHeaderSize) / frameBytes;
  // Clamps the first frame to 0 and the count to at least 1 before converting back to a byte
  // offset and 32 bits.
  const auto place = [&](std::int64_t first, std::int64_t count) {
    first = std::max<std::int64_t>(first, 0);
    placement.offset = static_cast<std::uint32_t>(kWavHeaderSize + first * frameBytes);
    placement.frames = static_cast<std::uint32_t>(std::max<std::int64_t>(count, 1));
  };
  // The sum is taken in 64 bits and clamped to -100..10000, so -100 (silence) is the floor.
  const auto volume = [&](int channel, std::int64_t change) {
    const std::int64_t percent = placement.volumePercent[channel] + change;
    placement.volumePercent[channel] =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(percent, -100, 10000));
  };
  switch (handle) {
    case MixHandle::Nothing:
      break;
    case MixHandle::Moving:
      place(start + delta, frames);
      break;
    case MixHandle::StretchLeft: {
      // The end stays where it is.
      const std::int64_t first = std::clamp<std::int64_t>(start + delta, 0, start + frames - 1);
      // The first frame is held to 0 and the last frame, so the count stays at least 1. Example:
      // start 100, frames 50, delta 60 clamps first to 149 and leaves 1 frame.
      place(first, start + frames - first);
      break;
    }
    case MixHandle::StretchRight:
      // Only the count changes; a delta of -frames or less leaves one frame through place.
      place(start, frames + delta);
      break;
    case MixHandle::VolumeUp1:
      volume(0, delta);
      break;
    case MixHandle::VolumeDown1:
      // A Down handle negates delta, so dragging it down (a negative upward delta) raises the
      // volume.
      volume(0, -delta);
      break;
    case MixHandle::VolumeUp2:
      volume(1, delta);
      break;
    case MixHandle::VolumeDown2:
      volume(1, -delta);
      break;
  }
  return placement;
}

}  // namespace davuvi
