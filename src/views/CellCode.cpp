#include "views/CellCode.h"

namespace davuvi {

Rgb CellColour(int code) {
  switch (code) {
    case CellCode::MarksOnly:
      return {220, 220, 220};
    case CellCode::SeveralChannels:
      return kStripeColours[0];
    case CellCode::DrumKit:
      return {135, 135, 135};
    case CellCode::SfxVoice:
      return {150, 225, 225};
    case CellCode::SfxKit:
      return {210, 170, 220};
    case 1:
    case 2:
      return {205, 205, 205};
    default:
      break;
  }
  if (code < 1 || code > 128) return {255, 255, 255};
  // Three different strides through 0..75 keep neighbouring programs apart; 150 + 75 keeps every
  // colour light enough for the black text drawn over it.
  const auto component = [code](int stride, int offset) {
    return static_cast<std::uint8_t>(150 + (code * stride + offset) % 76);
  };
  return {component(47, 11), component(29, 53), component(61, 31)};
}

}  // namespace davuvi
