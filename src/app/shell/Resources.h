#pragma once
// The icons and pictures compiled into the program.

namespace davuvi::app {

// Makes them available under ":/icons/"; a static library's resources are registered by hand.
// Safe to call more than once.
void RegisterResources();

}  // namespace davuvi::app
