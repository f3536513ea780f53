/*
 * ReadBytes runs ReadSongImage into a fresh Song and returns that Song with its ReadResult. The
 * form without a prompter uses a throwaway ScriptedPrompter, which answers Ok to every question.
 * ExpectSameContent then compares two such Songs.
 */
#pragma once
// Shared helpers of the song tests: reading images with a scripted prompter, comparing Songs.

#include <gtest/gtest.h>

#include <string>

#include "core/Settings.h"
#include "song/ReadSong.h"
#include "song/Tempo.h"
#include "support/ScriptedPrompter.h"
#include "support/SmfBuilder.h"

namespace davuvi::testing {

struct ReadOutcome {
  Song song;
  ReadResult result;
};

// With settings null, a default-constructed local Settings is used and dropped after the read, so
// any change the read makes to it is lost.
inline ReadOutcome ReadBytes(const Bytes& image, ScriptedPrompter& prompter,
                             ReadOptions options = {}, Settings* settings = nullptr) {
  Settings local;
  ReadOutcome outcome;
  outcome.result =
      ReadSongImage(outcome.song, image, options, settings ? *settings : local, prompter);
  return outcome;
}

inline ReadOutcome ReadBytes(const Bytes& image, ReadOptions options = {}) {
  ScriptedPrompter prompter;
  return ReadBytes(image, prompter, options);
}

// What a save and a read must keep: the Events, the maps, names, copyright and division.
inline void ExpectSameContent(const Song& expected, const Song& actual) {
  EXPECT_EQ(expected.ticksPerQuarter, actual.ticksPerQuarter);
  EXPECT_EQ(expected.copyright, actual.copyright);
  EXPECT_EQ(expected.tempoMap, actual.tempoMap);
  EXPECT_EQ(expected.meterMap, actual.meterMap);
  EXPECT_EQ(expected.keyMap, actual.keyMap);
  // The count checks are ASSERTs, so a mismatch ends the comparison before indexing past the
  // shorter track; a differing Event is reported with its type name and tick.
  ASSERT_EQ(expected.trackCount(), actual.trackCount());
  for (int slot = 0; slot < expected.trackCount(); ++slot) {
    const Track& a = expected.track(slot);
    const Track& b = actual.track(slot);
    EXPECT_EQ(a.name, b.name) << "track " << slot;
    ASSERT_EQ(a.eventCount(), b.eventCount()) << "track " << slot;
    for (int i = 0; i < a.eventCount(); ++i)
      ASSERT_EQ(a[i], b[i]) << "track " << slot << " event " << i << " type "
                            << EventTypeName(a[i].status) << " at " << a[i].tick;
  }
}

}  // namespace davuvi::testing
