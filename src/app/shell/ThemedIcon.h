#pragma once
// The program's SVG icons, drawn at the size and pixel ratio asked for (crisp at any scale) and in
// colours that keep their contrast in the palette in use: outlines meant for a light background
// are lightened on a dark one. The palette is read each time the icon is drawn, so a theme
// change reaches the toolbar at its next repaint.

#include <QIcon>

namespace davuvi::app {

// name: the icon's file in ":/icons/" without ".svg".
QIcon ThemedIcon(const char* name);

}  // namespace davuvi::app
