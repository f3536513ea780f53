#pragma once
// What a playback run reports, carried over to the windows' thread: every report of the player's
// thread becomes a queued signal, so no window is ever touched from there. The position display
// does not wait for reports; it reads the player's song time on its own timer.

#include <QObject>
#include <QString>

#include "playback/PlayerListener.h"

namespace davuvi::app {

class PlayerBridge final : public QObject, public PlayerListener {
  Q_OBJECT

 public:
  explicit PlayerBridge(QObject* parent = nullptr) : QObject(parent) {}

  // PlayerListener, on the player's thread:
  void showMessage(std::string_view text) override;
  void started(std::uint32_t tick) override;
  void status(std::string_view text) override;
  void finished() override;
  void rewind() override;
  void afterStop(AfterStopAction action) override;
  bool mergesRecording() const override { return true; }

 signals:
  void messageShown(const QString& text);
  void runStarted(quint32 tick);
  void statusChanged(const QString& text);
  void runFinished();
  void rewindRequested();
  void afterStopRequested(int action);
};

}  // namespace davuvi::app
