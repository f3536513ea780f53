#pragma once
// What the Transform dialog remembers between its uses: the plugin last chosen, as an index into
// the plugin list kept in the program's settings, and, while the program runs, the control values
// last used with each plugin.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/LadspaPlugins.h"

namespace davuvi::app {

class TransformMemory {
 public:
  // lastPlugin: the setting that holds the index of the plugin last chosen.
  explicit TransformMemory(int& lastPlugin) : lastPlugin_(lastPlugin) {}

  // The row to preselect in a list of count plugins: the one last chosen, or the first when the
  // list has become shorter since (plugins removed).
  int preselected(std::size_t count) const;
  // The values last used with plugin in this run; empty when it was not used yet.
  std::vector<LadspaControlValue> values(const LadspaPluginInfo& plugin) const;
  void remember(int row, const LadspaPluginInfo& plugin, std::vector<LadspaControlValue> values);

 private:
  static std::string key(const LadspaPluginInfo& plugin);

  int& lastPlugin_;
  std::map<std::string, std::vector<LadspaControlValue>> values_;
};

}  // namespace davuvi::app
