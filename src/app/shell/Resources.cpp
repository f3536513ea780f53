/*
 * Registers the icons resource compiled into the library; only the first call of RegisterResources
 * does this, through a static local initialised once.
 */
#include "app/shell/Resources.h"

#include <QtGlobal>

static void RegisterIcons() {
  Q_INIT_RESOURCE(icons);
}

namespace davuvi::app {

void RegisterResources() {
  static const bool registered = (RegisterIcons(), true);
  (void)registered;
}

}  // namespace davuvi::app
