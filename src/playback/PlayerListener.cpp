/*
 * Maps the after-stop texts, compared case-sensitively, to an AfterStopAction; any other text
 * gives None.
 */
#include "playback/PlayerListener.h"

namespace davuvi {

AfterStopAction AfterStopActionOf(std::string_view text) {
  if (text == "CLOSE") return AfterStopAction::Close;
  if (text == "UNDO") return AfterStopAction::Undo;
  if (text == "UNDOANDREWIND") return AfterStopAction::UndoAndRewind;
  if (text == "PLAYAGAIN") return AfterStopAction::PlayAgain;
  return AfterStopAction::None;
}

}  // namespace davuvi
