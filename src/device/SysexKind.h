#pragma once
// What the output path needs to know of a system-exclusive message, read from its bytes alone:
// the same answers the words of its description give ("GM mode", "GS mode", "XG mode", "GS ",
// "XG ", "use for rythm part N"), without building the description, so that sending a message
// formats and allocates nothing.

#include <cstdint>
#include <span>

namespace davuvi {

struct SysexKind {
  bool gmMode = false;       // a GM System On, GM2 System On or GM System Off
  bool gsMode = false;       // a GS reset or exit, or the GS system mode set
  bool xgMode = false;       // an XG System On
  bool gsParameter = false;  // a GS message of any kind, mode messages included
  bool xgParameter = false;  // an XG message of any kind, mode messages included
  int rhythmPart = 0;        // the part (1..16) a 'use for rythm' message sets; 0 for others

  bool isModeMessage() const { return gmMode || gsMode || xgMode; }
};

// bytes: the message after F0. Data without F7 within the describer's scan limit is corrupt and
// of no kind.
SysexKind ClassifySysex(std::span<const std::uint8_t> bytes);

}  // namespace davuvi
