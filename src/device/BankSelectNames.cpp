// The names of bank select values in GS and XG mode. General MIDI has no banks, so its lists are
// the bare numbers.

#include <algorithm>

#include "device/InstrumentCatalogue.h"

namespace davuvi {

namespace {

constexpr NamedValue kGsMsbNames[] = {{0, "GS Capital"}, {127, "GS CM-64/CM-32L"}};

// Bank select LSB picks the sound map of later GS modules.
constexpr NamedValue kGsLsbNames[] = {
    {0, "GS default map"},  {1, "GS SC-55 map"},   {2, "GS SC-88 map"},
    {3, "GS SC-88Pro map"}, {4, "GS SC-8850 map"},
};

constexpr NamedValue kXgMsbNames[] = {
    {0, "XG Normal Voice"}, {64, "XG SFX Voice"}, {126, "XG SFX Kit"}, {127, "XG Drum Kit"}};

// Bank select LSB picks a variation of a normal voice; SFX voices use bank 0 only.
constexpr NamedValue kXgLsbNames[] = {
    {0, "XG Mel:Norm/Sfx:Norm"},   {1, "XG Mel:Key Scale Pan"}, {3, "XG Mel:Stereo"},
    {6, "XG Mel:Single"},          {12, "XG Mel:Fast Decay"},   {14, "XG Mel:Double Attack"},
    {16, "XG Mel:Bright"},         {18, "XG Mel:Dark"},         {20, "XG Mel:Resonant"},
    {24, "XG Mel:Attack"},         {25, "XG Mel:Release"},      {27, "XG Mel:Rezo Sweep"},
    {28, "XG Mel:Muted"},          {32, "XG Mel:Detune 1"},     {33, "XG Mel:Detune 2"},
    {34, "XG Mel:Detune 3"},       {35, "XG Mel:Octave 1"},     {36, "XG Mel:Octave 2"},
    {37, "XG Mel:5th 1"},          {38, "XG Mel:5th 2"},        {39, "XG Mel:Bend"},
    {40, "XG Mel:Tutti 1"},        {41, "XG Mel:Tutti 2"},      {43, "XG Mel:Velocity Switch"},
    {45, "XG Mel:Velocity Xfade"}, {64, "XG Mel:Other Wave"},
};

std::string NameIn(std::span<const NamedValue> names, int value) {
  const auto found = std::find_if(names.begin(), names.end(),
                                  [&](const NamedValue& named) { return named.value == value; });
  return found == names.end() ? std::string() : std::string(found->name);
}

std::string GsMsbName(int value) {
  if (value > 0 && value < 127) return "GS Variation " + std::to_string(value);
  return NameIn(kGsMsbNames, value);
}
std::string GsLsbName(int value) {
  return NameIn(kGsLsbNames, value);
}
std::string XgMsbName(int value) {
  return NameIn(kXgMsbNames, value);
}
std::string XgLsbName(int value) {
  return NameIn(kXgLsbNames, value);
}

ValueNamer NamerOf(DeviceMode mode, BankSelectByte which) {
  const bool msb = which == BankSelectByte::Msb;
  switch (mode) {
    case DeviceMode::GS:
      return msb ? GsMsbName : GsLsbName;
    case DeviceMode::XG:
      return msb ? XgMsbName : XgLsbName;
    case DeviceMode::GM:
      break;
  }
  return nullptr;
}

}  // namespace

std::string BankSelectName(DeviceMode mode, BankSelectByte which, int value) {
  const ValueNamer namer = NamerOf(mode, which);
  return namer ? namer(value) : std::string();
}

SysexValueList BankSelectValues(DeviceMode mode, BankSelectByte which) {
  return {.range = ValueRange{.namer = NamerOf(mode, which)}};
}

}  // namespace davuvi
