#pragma once
// The small dialogs of the Edit menu: the range dialog of Copy, Cut and Delete doubles (its
// explanation, the From and thru fields as measure:beat:tick, and the warning while the event
// filter restricts), and the options of Split channels.

#include <QDialog>
#include <QString>

#include "edit/EditRange.h"
#include "edit/SplitChannels.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace davuvi {
class Prompter;
class Song;
}  // namespace davuvi

namespace davuvi::app {

struct RangeDialogTexts {
  QString caption;
  QString explanation;
  QString okText = QStringLiteral("OK");
  QString cancelText = QStringLiteral("Cancel");
};

class EditRangeDialog : public QDialog {
 public:
  // initial: the Selection's range; restricted: the event filter holds restrictions.
  EditRangeDialog(const Song& song, const EditRange& initial, const RangeDialogTexts& texts,
                  bool restricted, Prompter& prompter, QWidget* parent = nullptr);

  // The range the fields gave when the dialog was accepted.
  EditRange range() const { return range_; }

  void accept() override;

 private:
  const Song& song_;
  Prompter& prompter_;
  QString caption_;
  QLineEdit* from_ = nullptr;
  QLineEdit* thru_ = nullptr;
  EditRange range_;
};

class SplitChannelsDialog : public QDialog {
 public:
  explicit SplitChannelsDialog(const SplitOptions& defaults, QWidget* parent = nullptr);
  SplitOptions options() const;

 private:
  QCheckBox* drums_ = nullptr;
  QCheckBox* sfx_ = nullptr;
};

}  // namespace davuvi::app
