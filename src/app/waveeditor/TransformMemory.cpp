#include "app/waveeditor/TransformMemory.h"

namespace davuvi::app {

int TransformMemory::preselected(std::size_t count) const {
  if (lastPlugin_ < 0 || static_cast<std::size_t>(lastPlugin_) >= count) return 0;
  return lastPlugin_;
}

std::vector<LadspaControlValue> TransformMemory::values(const LadspaPluginInfo& plugin) const {
  const auto found = values_.find(key(plugin));
  return found == values_.end() ? std::vector<LadspaControlValue>{} : found->second;
}

void TransformMemory::remember(int row, const LadspaPluginInfo& plugin,
                               std::vector<LadspaControlValue> values) {
  lastPlugin_ = row;
  values_[key(plugin)] = std::move(values);
}

// A plugin is its label within its library: the same name may come from two libraries.
std::string TransformMemory::key(const LadspaPluginInfo& plugin) {
  return plugin.library.string() + '\n' + plugin.label;
}

}  // namespace davuvi::app
