/*
 * Returns a mode's display name; GM and any value outside the enum give "GM".
 */
#include "device/DeviceMode.h"

namespace davuvi {

std::string_view DeviceModeName(DeviceMode mode) {
  switch (mode) {
    case DeviceMode::GS:
      return "GS";
    case DeviceMode::XG:
      return "XG";
    case DeviceMode::GM:
      break;
  }
  return "GM";
}

}  // namespace davuvi
