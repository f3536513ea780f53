/*
 * Wraps emptying and saving the Song in the prompts of File New, Open, Save and Save As. A name
 * and path are taken only after a read or write succeeds. songModified is cleared only after a
 * successful save or a clear that is not quiet.
 */
#include "song/SongFile.h"

#include "song/WriteSong.h"

namespace davuvi {

bool ClearSong(Song& song, bool quiet, Prompter& prompter, EventArrays arrays) {
  if (song.songModified && !quiet) {
    std::string question = "Save changes";
    if (!song.fileName.empty()) question += " to " + song.fileName;
    question += " ?";
    // The question comes back while Yes is chosen and the save fails or is cancelled. No goes on
    // to empty the Song unsaved.
    while (true) {
      const Answer answer =
          prompter.ask(question, "MIDI Davuvi", Buttons::YesNoCancel, Icon::Question);
      if (answer == Answer::Cancel) return false;
      if (answer != Answer::Yes || SaveSong(song, prompter)) break;
    }
  }
  // A quiet clear leaves the channel labels and songModified as they were.
  song.Empty(/*resetChannelLabels=*/!quiet, arrays == EventArrays::KeepForReading);
  if (!quiet) song.songModified = false;
  return true;
}

bool NewSong(Song& song, Prompter& prompter) {
  if (!ClearSong(song, /*quiet=*/false, prompter)) return false;
  song.fileName.clear();
  song.filePath.clear();
  // Empty leaves ticksPerQuarter alone, so File New sets it back to 120 and rebuilds the ruler,
  // whose measures depend on it.
  song.ticksPerQuarter = 120;
  song.RebuildMasterRuler();
  return true;
}

ReadResult OpenSong(Song& song, const std::filesystem::path& path, Settings& settings,
                    Prompter& prompter) {
  ReadResult result = ReadSong(song, path, {}, settings, prompter);
  if (result.ok) {
    song.fileName = path.filename().string();
    song.filePath = path.string();
  }
  return result;
}

bool SaveSong(Song& song, Prompter& prompter) {
  if (song.fileName.empty()) return SaveSongAs(song, prompter);
  if (!WriteSong(song, song.filePath, prompter)) return false;
  song.songModified = false;
  return true;
}

bool SaveSongAs(Song& song, Prompter& prompter) {
  const auto path = prompter.chooseSavePath(song.fileName);
  if (!path) return false;
  if (!WriteSong(song, *path, prompter)) return false;
  song.fileName = path->filename().string();
  song.filePath = path->string();
  song.songModified = false;
  return true;
}

}  // namespace davuvi
