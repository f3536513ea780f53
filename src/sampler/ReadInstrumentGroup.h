#pragma once
// Reading an .igr for the sampler: every name is checked against its .wav and .fvi, and each
// problem is put to the user, who skips the name (OK) or gives up the whole group (Cancel).

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/Prompter.h"
#include "sampler/InstrumentGroup.h"

namespace davuvi {

inline constexpr std::string_view kSamplerCaption = "MIDI Davuvi";

// The group, or nothing when the file cannot be opened, is not an .igr or the user cancelled.
std::optional<InstrumentGroup> ReadInstrumentGroup(const std::filesystem::path& path,
                                                   Prompter& prompter);

}  // namespace davuvi
