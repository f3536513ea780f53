#include "edit/SplitChannels.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "device/InstrumentCatalogue.h"
#include "edit/PlayOrder.h"
#include "edit/TrackInsertDelete.h"
#include "playback/Chase.h"
#include "playback/DeviceState.h"
#include "song/SongCharacter.h"

namespace davuvi {
namespace {

// Groups in the order the new tracks are made: the channel-less Events first, then per channel
// the channel as a whole, its 128 drum instruments and its 128 SFX instruments.
constexpr int kGroupsPerChannel = 1 + 128 + 128;
constexpr int kGroups = 1 + 16 * kGroupsPerChannel;

PartType PartTypeOf(const DeviceState& state, int channel) {
  const int part = state.drumPart[static_cast<std::size_t>(channel)];
  if (part <= 0) return PartType::Normal;
  const int set = std::min(part, kDrumSets) - 1;
  return state.isXg() && state.sfxKit[static_cast<std::size_t>(set)] ? PartType::SfxKit
                                                                     : PartType::Drum;
}

bool NoteLike(std::uint8_t type) {
  return type == EventType::NoteOn || type == EventType::PoliPress || type == EventType::DrNRPN;
}

// The group an Event goes to.
int GroupOf(const Event& event, PartType part, const SplitOptions& options) {
  // A channel prefix carries a channel but belongs with the text it prefixes.
  if (!IsChannelStatus(event.status) || event.type() == EventType::ChanPrefx) return 0;
  const int first = 1 + event.channel() * kGroupsPerChannel;
  const std::uint8_t type = event.type();
  if (!NoteLike(type)) return first;
  const int key = type == EventType::DrNRPN ? event.data3 : event.data1;
  // A key outside 0..127 names no instrument; such an Event stays with its channel rather than
  // being left behind in the track that is removed.
  if (key > 127) return first;
  if (part == PartType::Drum && options.drums) return first + 1 + key;
  if (part == PartType::SfxKit && options.sfx) return first + 1 + 128 + key;
  return first;
}

// The name a group's new track gets; nullopt keeps the name the slot has.
std::optional<std::string> GroupName(int group, PartType firstPart, const SplitOptions& options) {
  if (group == 0) return std::nullopt;
  const int k = (group - 1) % kGroupsPerChannel - 1;
  if (k >= 128) return PartInstrumentName(PartType::SfxKit, k - 128);
  if (k >= 0) return PartInstrumentName(PartType::Drum, k);
  if (firstPart == PartType::Drum && options.drums) return std::string(kNotDrumRelated);
  if (firstPart == PartType::SfxKit && options.sfx) return std::string(kNotSfxRelated);
  return std::nullopt;
}

// Whether the new tracks fit: each one that cannot take an empty slot pushes the tracks below it
// down, and a track with Events or a name must not fall out of the last slot.
bool FitsBelow(const Song& song, int slot, int groups) {
  std::array<bool, kTrackSlots> events{}, used{};
  for (int i = 0; i < kTrackSlots; ++i) {
    events[static_cast<std::size_t>(i)] = !song.track(i).empty();
    used[static_cast<std::size_t>(i)] = song.track(i).used();
  }
  for (int n = slot + 1; groups > 0; ++n, --groups) {
    if (n >= kTrackSlots) return false;
    const auto at = static_cast<std::size_t>(n);
    if (events[at]) {
      if (used.back()) return false;
      std::copy_backward(events.begin() + n, events.end() - 1, events.end());
      std::copy_backward(used.begin() + n, used.end() - 1, used.end());
    }
    events[at] = used[at] = true;
  }
  return true;
}

}  // namespace

SplitOptions SplitDefaults(const Song& song) {
  return {.drums = true, .sfx = DetermineSongCharacter(song) == DeviceMode::XG};
}

Status CheckSplitChannels(const MaybeSelection& selection) {
  if (selection) return Failure(SingleTrackMessage("split channels"));
  return {};
}

Status CheckSplitTrack(const Song& song, int cursorTrack) {
  if (cursorTrack < 0 || cursorTrack >= kTrackSlots || song.track(cursorTrack).empty())
    return Failure(std::string(kSplitTrackEmpty));
  return {};
}

std::vector<PartType> PartTypesOfTrack(const Song& song, int slot, DeviceMode powerOnMode) {
  std::vector<PartType> types(static_cast<std::size_t>(song.track(slot).eventCount()),
                              PartType::Normal);
  DeviceState state = PowerOnDeviceState(DetermineSongCharacter(song));
  ForEachInPlayOrder(song, [&](int s, int i, const Event& event) {
    if (s == slot && IsChannelStatus(event.status))
      types[static_cast<std::size_t>(i)] = PartTypeOf(state, event.channel());
    SimulateEvent(state, event, powerOnMode);
  });
  return types;
}

std::string PartInstrumentName(PartType part, int key) {
  if (part == PartType::SfxKit) return "SFX key " + std::to_string(key);
  const std::string_view name = DrumKeyName(key);
  return name.empty() ? "Drum key " + std::to_string(key) : std::string(name);
}

Result<SplitPlan> PlanSplitChannels(const Song& song, int cursorTrack, const SplitOptions& options,
                                    DeviceMode powerOnMode) {
  if (Status empty = CheckSplitTrack(song, cursorTrack); !empty) return Failure(empty.error());
  SplitPlan plan;
  plan.cursorTrack = cursorTrack;
  plan.options = options;
  const Track& source = song.track(cursorTrack);
  const std::size_t count = static_cast<std::size_t>(source.eventCount());
  plan.parts = options.drums || options.sfx ? PartTypesOfTrack(song, cursorTrack, powerOnMode)
                                            : std::vector<PartType>(count, PartType::Normal);

  // A counting sort by group keeps the source order inside each group.
  plan.groupOf.resize(count);
  plan.start.assign(kGroups + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    plan.groupOf[i] = GroupOf(source[static_cast<int>(i)], plan.parts[i], options);
    ++plan.start[static_cast<std::size_t>(plan.groupOf[i]) + 1];
  }
  int groups = 0;
  for (int g = 0; g < kGroups; ++g) {
    if (plan.start[static_cast<std::size_t>(g) + 1] > 0) ++groups;
    plan.start[static_cast<std::size_t>(g) + 1] += plan.start[static_cast<std::size_t>(g)];
  }
  if (!FitsBelow(song, cursorTrack, groups)) return Failure(std::string(kSplitNoRoom));
  return plan;
}

bool RunSplitChannels(Song& song, const SplitPlan& plan, EditListener* listener) {
  const int cursorTrack = plan.cursorTrack;
  const std::vector<PartType>& parts = plan.parts;
  const std::vector<int>& groupOf = plan.groupOf;
  const std::vector<std::size_t>& start = plan.start;
  const SplitOptions& options = plan.options;
  const std::size_t count = groupOf.size();
  assert(song.track(cursorTrack).eventCount() == static_cast<int>(count));

  std::vector<std::size_t> order(count);
  {
    std::vector<std::size_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < count; ++i) order[fill[static_cast<std::size_t>(groupOf[i])]++] = i;
  }

  EditRun run(song, listener, "Splitting channels...");
  for (int slot = cursorTrack; slot < kTrackSlots && listener; ++slot) listener->trackEdited(slot);
  // The cursor track is removed afterwards, so its Events move instead of being copied.
  EventArray& events = song.track(cursorTrack).mutableEvents();
  int target = cursorTrack + 1;
  for (int g = 0; g < kGroups; ++g) {
    const std::size_t begin = start[static_cast<std::size_t>(g)];
    const std::size_t end = start[static_cast<std::size_t>(g) + 1];
    if (begin == end) continue;
    if (!song.track(target).empty()) InsertEmptyTrack(song, target);
    Track& track = song.track(target);
    if (auto name = GroupName(g, parts[order[begin]], options)) track.name = std::move(*name);
    track.reserve(end - begin);
    for (std::size_t j = begin; j < end; ++j) track.append(std::move(events[order[j]]));
    ++target;
  }
  RemoveTrack(song, cursorTrack);
  RecomputeChannelLabels(song);
  run.changed();
  return true;
}

}  // namespace davuvi
