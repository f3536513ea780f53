/*
 * Runs the Insert Track and Delete Track commands by rotating the Song's fixed row of track slots,
 * then tells the listener what moved. The Check functions refuse while a Selection exists, with
 * the shared single-track message. Each Run function first does the model step and then ends the
 * run, so the listener reports tracks that have already moved.
 */
#include "edit/TrackInsertDelete.h"

#include <algorithm>

#include "song/Song.h"
#include "song/SongCharacter.h"

namespace davuvi {
namespace {

// Every slot from firstMoved to the last has shifted, so each one is reported as edited before the
// song character is recomputed. A null listener or an out-of-range slot reports nothing.
void EndTrackRun(Song& song, int firstMoved, EditListener* listener) {
  if (!listener || firstMoved < 0 || firstMoved >= kTrackSlots) return;
  for (int slot = firstMoved; slot < kTrackSlots; ++slot) listener->trackEdited(slot);
  listener->songCharacter(DetermineSongCharacter(song));
  listener->status("Ready.");
  listener->finished(true);
}

}  // namespace

std::string SingleTrackMessage(std::string_view command) {
  return "By contrast to some other edit functions\n'" + std::string(command) +
         "' can only be applied to a single track.\nPlease release selection.";
}

Status CheckInsertTrack(const MaybeSelection& selection) {
  if (selection) return Failure(SingleTrackMessage("insert track"));
  return {};
}

Status CheckDeleteTrack(const MaybeSelection& selection) {
  if (selection) return Failure(SingleTrackMessage("delete track"));
  return {};
}

void InsertEmptyTrack(Song& song, int slot) {
  if (slot < 0 || slot >= kTrackSlots) return;
  // Clearing the last slot and rotating it to slot drops the old last track and puts an empty
  // track at slot. For example, at slot 3 the tracks in 3..254 move to 4..255.
  song.tracks.back() = Track{};
  std::rotate(song.tracks.begin() + slot, song.tracks.end() - 1, song.tracks.end());
}

void RemoveTrack(Song& song, int slot) {
  if (slot < 0 || slot >= kTrackSlots) return;
  // The freed slot is cleared and then rotated to the end, so slot 255 becomes empty while
  // slot+1..255 move up one.
  song.track(slot) = Track{};
  std::rotate(song.tracks.begin() + slot, song.tracks.begin() + slot + 1, song.tracks.end());
}

void RunInsertTrack(Song& song, int cursorTrack, EditListener* listener) {
  InsertEmptyTrack(song, cursorTrack);
  EndTrackRun(song, cursorTrack, listener);
}

void RunDeleteTrack(Song& song, int cursorTrack, EditListener* listener) {
  RemoveTrack(song, cursorTrack);
  EndTrackRun(song, cursorTrack, listener);
}

}  // namespace davuvi
