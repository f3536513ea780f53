#include "app/shell/PlayerBridge.h"

namespace davuvi::app {
namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Signals emitted here reach receivers on the windows' thread as queued calls: the bridge lives
// there, and the emitting thread is the player's.
void PlayerBridge::showMessage(std::string_view text) {
  emit messageShown(FromView(text));
}

void PlayerBridge::started(std::uint32_t tick) {
  emit runStarted(tick);
}

void PlayerBridge::status(std::string_view text) {
  emit statusChanged(FromView(text));
}

void PlayerBridge::finished() {
  emit runFinished();
}

void PlayerBridge::rewind() {
  emit rewindRequested();
}

void PlayerBridge::afterStop(AfterStopAction action) {
  emit afterStopRequested(static_cast<int>(action));
}

}  // namespace davuvi::app
