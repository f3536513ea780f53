/*
 * Brackets an edit function. The constructor posts the progress text, and when there is a listener
 * the destructor reports the song's character, then "Ready.", then whether anything changed, so
 * finished comes when the EditRun leaves scope. Helpers set the modified flag and relabel the
 * tracks' channels.
 */
#include "edit/EditRun.h"

#include <string>

#include "song/Song.h"
#include "song/SongCharacter.h"

namespace davuvi {

EditRun::EditRun(Song& song, EditListener* listener, std::string_view progressText)
    : song_(song), listener_(listener) {
  if (listener_) listener_->status(progressText);
}

EditRun::~EditRun() {
  if (!listener_) return;
  listener_->songCharacter(DetermineSongCharacter(song_));
  listener_->status("Ready.");
  listener_->finished(changed_);
}

void EditRun::touchTracks(const Selection& selection) {
  if (!listener_) return;
  for (int track = selection.firstTrack; track <= selection.lastTrack; ++track)
    listener_->trackEdited(track);
}

void MarkSongModified(Song& song) {
  song.songModified = true;
}

void RecomputeChannelLabels(Song& song, int firstTrack, int lastTrack) {
  for (int slot = firstTrack; slot <= lastTrack && slot < kTrackSlots; ++slot) {
    Track& track = song.track(slot);
    // The channel stays -1 until the first NoteOn, so a track without NoteOns is labelled "--".
    int channel = -1;
    bool one = true;
    for (const Event& event : track.events()) {
      if (event.type() != EventType::NoteOn) continue;
      if (channel < 0)
        channel = event.channel();
      else if (channel != event.channel())
        one = false;
    }
    track.channelLabel = channel >= 0 && one ? std::to_string(channel + 1) : "--";
  }
}

}  // namespace davuvi
