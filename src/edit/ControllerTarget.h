#pragma once
// Which controller-like Events a value edit works on: the "Event type" of the Controller value and
// Set controller events dialogs ("Controller", "NRPN", "DrumNRPN"), the controller or parameter
// index from the type's list, and for "DrumNRPN" the drum instrument key.

#include <array>
#include <cstdint>
#include <string_view>

#include "edit/EditRange.h"
#include "song/Event.h"

namespace davuvi {

enum class ValueEventType { Controller, Nrpn, DrumNrpn };

struct ValueEventTypeInfo {
  std::string_view name;  // the entry of the "Event type" combo box
  std::uint8_t type;      // the Event type code
  int indexCount;         // entries of the index list: 31 controllers, 9 NRPNs, 10 drum parameters
};

inline constexpr std::array<ValueEventTypeInfo, 3> kValueEventTypes = {{
    {"Controller", EventType::ContrChg, kControllerCount},
    {"NRPN", EventType::NRPN, kNrpnParameterCount + 1},
    {"DrumNRPN", EventType::DrNRPN, kDrumNrpnParameterCount},
}};

constexpr const ValueEventTypeInfo& InfoOf(ValueEventType type) {
  return kValueEventTypes[static_cast<std::size_t>(type)];
}

struct ControllerTarget {
  ValueEventType type = ValueEventType::Controller;  // "Event type"
  int index = 7;     // the controller or parameter, an index into the type's list
  int drumKey = 35;  // "DrumNRPN" only: the drum instrument key ("further spec")
  friend bool operator==(const ControllerTarget&, const ControllerTarget&) = default;
};

// The Event is of the target's type and index (and drum key for "DrumNRPN").
inline bool MatchesTarget(const Event& event, const ControllerTarget& target) {
  if (event.type() != InfoOf(target.type).type || event.data1 != target.index) return false;
  return target.type != ValueEventType::DrumNrpn || event.data3 == target.drumKey;
}

// The combo boxes' check: the index must be an entry of the type's list, and the drum key a key.
// A value outside gets "Wrong value '" + value + "'" as a mistyped combo box text does.
FieldCheck CheckControllerTarget(const ControllerTarget& target);

}  // namespace davuvi
