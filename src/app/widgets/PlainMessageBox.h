#pragma once
// The message boxes behind every window's Prompter: plain text only, because texts from MIDI and
// wave files are never to be read as rich text.

#include <QString>
#include <string_view>

#include "core/Prompter.h"

class QWidget;

namespace davuvi::app {

QString FromView(std::string_view text);

// A modal box with an OK button, centred on parent.
void ShowPlainMessage(QWidget* parent, std::string_view text, std::string_view caption, Icon icon);

// A modal box with the buttons asked for; closing it counts as Cancel (as OK for an OK-only box).
Answer AskPlain(QWidget* parent, std::string_view text, std::string_view caption, Buttons buttons,
                Icon icon);

}  // namespace davuvi::app
