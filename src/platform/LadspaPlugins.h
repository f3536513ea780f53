#pragma once
// LADSPA plugins as the wave editor's effects. The plugin libraries are found in the folders of
// LADSPA_PATH (default /usr/lib/ladspa, /usr/local/lib/ladspa, ~/.ladspa) and listed by their
// names; the list is made when it is first needed, or on a thread of its own once asked for,
// never while the program starts. A library that does not load is skipped with the reason. Each
// plugin shows its control ports with their ranges and defaults, so a dialog can offer them.

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/Result.h"
#include "waveeditor/SampleTransform.h"

namespace davuvi {

struct LadspaControlPort {
  unsigned long index = 0;
  std::string name;
  bool output = false;  // an output tells a value (a latency); it is not set
  float lower = 0;      // the range, when bounded
  float upper = 1;
  bool boundedBelow = false;
  bool boundedAbove = false;
  bool toggled = false;
  bool integer = false;
  bool logarithmic = false;
  float defaultValue = 0;
};

struct LadspaPluginInfo {
  std::filesystem::path library;
  std::string label;  // unique within its library: "delay_5s"
  std::string name;   // shown to the user: "Simple Delay Line"
  unsigned long uniqueId = 0;
  int audioInputs = 0;
  int audioOutputs = 0;
  std::vector<LadspaControlPort> controls;
};

struct LadspaScan {
  std::vector<LadspaPluginInfo> plugins;  // by name
  std::vector<std::string> skipped;       // "library: reason", for each library that failed
};

// The folders of LADSPA_PATH, or the default ones when it is not set.
std::vector<std::filesystem::path> LadspaFolders();

// Every plugin of every .so in folders (not in their subfolders).
LadspaScan ScanLadspaPlugins(const std::vector<std::filesystem::path>& folders);

// The program's one list of plugins: scanned on the first call of scan() (on its own thread)
// or of plugins() (at once), then kept.
class LadspaCatalogue {
 public:
  explicit LadspaCatalogue(std::vector<std::filesystem::path> folders = LadspaFolders())
      : folders_(std::move(folders)) {}
  // Starts the scan on a thread of its own, when it has not started yet.
  void scan();
  // The list; waits for a scan under way, or scans now.
  const LadspaScan& plugins();
  // A plugin by label or name.
  const LadspaPluginInfo* find(std::string_view labelOrName);

 private:
  std::vector<std::filesystem::path> folders_;
  std::mutex mutex_;
  std::shared_future<LadspaScan> scan_;
};

// A control port's value as the user gives it: a port's name (any case) or its index, and the
// value; clamped to the port's range.
struct LadspaControlValue {
  std::string port;
  float value = 0;
};

// The plugin as an effect for the wave editor, fed 44100 Hz blocks: a mono plugin runs once per
// channel of a stereo file; a stereo plugin hears a mono file on both inputs and gives the mean
// of its outputs. The failure's message when a control is unknown or the library is gone.
Result<std::unique_ptr<SampleTransform>> MakeLadspaTransform(
    const LadspaPluginInfo& plugin, const std::vector<LadspaControlValue>& values);

}  // namespace davuvi
