/*
 * Finds LADSPA libraries in the folders from LADSPA_PATH, or in the usual places. It loads each
 * library with dlopen and describes every plugin in it by its audio port counts and control ports,
 * sorted by name. LadspaCatalogue scans once, either in the background through scan() or on the
 * first plugins() call, and find searches that result. MakeLadspaTransform loads the library
 * again, finds the plugin by label, and fills control values from defaults and given values
 * clamped to their bounds. It returns a LadspaTransform that keeps the library loaded and runs one
 * or two plugin instances over a file's channels.
 */
#include "platform/LadspaPlugins.h"

#include <dlfcn.h>
#include <ladspa.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "sampler/WavFormat.h"

namespace davuvi {
namespace {

using Library = std::shared_ptr<void>;

Result<Library> LoadLibrary(const std::filesystem::path& path) {
  // RTLD_NOW makes unresolved symbols fail here rather than later, and RTLD_LOCAL keeps each
  // plugin's symbols from the others. The handle is closed when the last holder of the returned
  // pointer drops it.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    return Failure(std::string(reason ? reason : "can't be loaded"));
  }
  return Library(handle, [](void* h) { ::dlclose(h); });
}

LADSPA_Descriptor_Function DescriptorFunction(const Library& library) {
  // Null when the library has no ladspa_descriptor symbol.
  return reinterpret_cast<LADSPA_Descriptor_Function>(::dlsym(library.get(), "ladspa_descriptor"));
}

float DefaultOf(LADSPA_PortRangeHintDescriptor hints, float lower, float upper) {
  // Interpolation is geometric only when both bounds are positive, since the logarithm needs them.
  // For example, the middle of 20..20000 is then sqrt(20*20000), about 632.5, while the middle of
  // 0..1 is 0.5.
  const bool logarithmic = LADSPA_IS_HINT_LOGARITHMIC(hints) && lower > 0 && upper > 0;
  const auto between = [&](float weight) {
    if (logarithmic) return std::exp(std::log(lower) * (1 - weight) + std::log(upper) * weight);
    return lower * (1 - weight) + upper * weight;
  };
  switch (hints & LADSPA_HINT_DEFAULT_MASK) {
    case LADSPA_HINT_DEFAULT_MINIMUM:
      return lower;
    case LADSPA_HINT_DEFAULT_LOW:
      return between(0.25f);
    case LADSPA_HINT_DEFAULT_MIDDLE:
      return between(0.5f);
    case LADSPA_HINT_DEFAULT_HIGH:
      return between(0.75f);
    case LADSPA_HINT_DEFAULT_MAXIMUM:
      return upper;
    case LADSPA_HINT_DEFAULT_0:
      return 0;
    case LADSPA_HINT_DEFAULT_1:
      return 1;
    case LADSPA_HINT_DEFAULT_100:
      return 100;
    case LADSPA_HINT_DEFAULT_440:
      return 440;
    default:
      break;
  }
  // No default given: the lower bound, 0 when that is inside the range.
  if (LADSPA_IS_HINT_BOUNDED_BELOW(hints) && lower > 0) return lower;
  // A range wholly below zero gives its upper bound, the value nearest 0. For example, bounded
  // above at -3 gives -3.
  if (LADSPA_IS_HINT_BOUNDED_ABOVE(hints) && upper < 0) return upper;
  return 0;
}

// Audio ports are only counted by direction, ports that are neither audio nor control are skipped,
// and each control gets an entry. Bounds with the sample-rate hint are multiplied by kSampleRate,
// and a missing bound becomes 0 below or 1 above. An integer control has its default rounded, so
// the middle of 0..5 becomes 3.
LadspaPluginInfo Describe(const std::filesystem::path& library, const LADSPA_Descriptor& d) {
  LadspaPluginInfo info;
  info.library = library;
  info.label = d.Label ? d.Label : "";
  info.name = d.Name ? d.Name : info.label;
  info.uniqueId = d.UniqueID;
  for (unsigned long port = 0; port < d.PortCount; ++port) {
    const LADSPA_PortDescriptor kind = d.PortDescriptors[port];
    if (LADSPA_IS_PORT_AUDIO(kind)) {
      (LADSPA_IS_PORT_INPUT(kind) ? info.audioInputs : info.audioOutputs) += 1;
      continue;
    }
    if (!LADSPA_IS_PORT_CONTROL(kind)) continue;
    const LADSPA_PortRangeHint& range = d.PortRangeHints[port];
    LadspaControlPort control;
    control.index = port;
    // Without a name, the port index as text is used, which MakeLadspaTransform also accepts as a
    // control name.
    control.name = d.PortNames && d.PortNames[port] ? d.PortNames[port] : std::to_string(port);
    control.output = LADSPA_IS_PORT_OUTPUT(kind);
    const float scale = LADSPA_IS_HINT_SAMPLE_RATE(range.HintDescriptor) ? kSampleRate : 1.0f;
    control.boundedBelow = LADSPA_IS_HINT_BOUNDED_BELOW(range.HintDescriptor);
    control.boundedAbove = LADSPA_IS_HINT_BOUNDED_ABOVE(range.HintDescriptor);
    control.lower = control.boundedBelow ? range.LowerBound * scale : 0;
    control.upper = control.boundedAbove ? range.UpperBound * scale : 1;
    control.toggled = LADSPA_IS_HINT_TOGGLED(range.HintDescriptor);
    control.integer = LADSPA_IS_HINT_INTEGER(range.HintDescriptor);
    control.logarithmic = LADSPA_IS_HINT_LOGARITHMIC(range.HintDescriptor);
    control.defaultValue = DefaultOf(range.HintDescriptor, control.lower, control.upper);
    if (control.integer) control.defaultValue = std::round(control.defaultValue);
    info.controls.push_back(std::move(control));
  }
  return info;
}

bool SameName(std::string_view a, std::string_view b) {
  // std::equal with both ranges also compares lengths, and each char goes through unsigned char
  // before tolower.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// One plugin instance set up to run over a file's channels.
class LadspaTransform final : public SampleTransform {
 public:
  LadspaTransform(Library library, const LADSPA_Descriptor& descriptor, LadspaPluginInfo info,
                  std::vector<float> controls)
      : library_(std::move(library)),
        descriptor_(descriptor),
        info_(std::move(info)),
        controls_(std::move(controls)) {}
  ~LadspaTransform() override { stop(); }

  // Plugins with fewer than one or more than two audio inputs or outputs are refused. Every
  // instance has its control ports pointed at controls_ and is activated when the plugin offers
  // activate.
  Status start(std::uint16_t channels) override {
    stop();
    const int ins = info_.audioInputs;
    const int outs = info_.audioOutputs;
    if (ins < 1 || ins > 2)
      return Failure(
          "Can't connect this transform filter.\nThis transform filter can't read\n44100 kHz "
          "stereo audio data !");
    if (outs < 1 || outs > 2)
      return Failure(
          "Can't connect this transform filter.\nThis transform filter can't produce\n44100 kHz "
          "stereo audio data !");
    channels_ = channels;
    // Two instances only for a mono-in, mono-out plugin on a stereo file, one per channel.
    // Otherwise a single instance runs, for example a stereo plugin on a mono file.
    const int count = ins == 1 && outs == 1 && channels == 2 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
      LADSPA_Handle handle = descriptor_.instantiate(&descriptor_, kSampleRate);
      if (handle == nullptr) {
        stop();
        return Failure("Cant add filter");
      }
      instances_.push_back(handle);
      // Control values live in controls_ for as long as the instance runs.
      for (const LadspaControlPort& control : info_.controls)
        descriptor_.connect_port(handle, control.index, &controls_[control.index]);
      if (descriptor_.activate) descriptor_.activate(handle);
    }
    return {};
  }

  void process(const float* const* in, float* const* out, std::size_t frames) override {
    if (instances_.empty()) return;
    // Scratch buffers are resized to each call's frame count before any port is pointed at them.
    mixedInput_.resize(frames);
    for (auto& buffer : outputs_) buffer.resize(frames);
    if (instances_.size() == 2) {
      // A mono plugin once per channel.
      for (std::size_t channel = 0; channel < 2; ++channel) {
        connectAudio(instances_[channel], {in[channel]}, {out[channel]});
        descriptor_.run(instances_[channel], frames);
      }
      return;
    }
    std::vector<const float*> inputs;
    // Matching counts pass channels straight through, one input on a stereo file gets the mean,
    // and the remaining case feeds a mono file to both of two inputs.
    if (info_.audioInputs == channels_) {
      inputs.assign(in, in + channels_);
    } else if (info_.audioInputs == 1) {
      // A stereo file into a mono input: the mean of its channels.
      for (std::size_t i = 0; i < frames; ++i) mixedInput_[i] = 0.5f * (in[0][i] + in[1][i]);
      inputs = {mixedInput_.data()};
    } else {
      inputs = {in[0], in[0]};  // a mono file on both inputs
    }
    std::vector<float*> outputs;
    for (int i = 0; i < info_.audioOutputs; ++i) outputs.push_back(outputs_[i].data());
    connectAudio(instances_[0], inputs, outputs);
    descriptor_.run(instances_[0], frames);
    // Output copying follows the same cases: matching counts copy channel by channel, one output
    // goes to every channel, and two outputs on a mono file are averaged.
    for (std::size_t i = 0; i < frames; ++i) {
      if (info_.audioOutputs == channels_) {
        for (std::uint16_t c = 0; c < channels_; ++c) out[c][i] = outputs_[c][i];
      } else if (info_.audioOutputs == 1) {
        for (std::uint16_t c = 0; c < channels_; ++c) out[c][i] = outputs_[0][i];
      } else {
        out[0][i] = 0.5f * (outputs_[0][i] + outputs_[1][i]);
      }
    }
  }

  // cleanup is always called, deactivate only when present. Clearing the list lets start run again
  // and makes the destructor's call do nothing after an earlier stop.
  void stop() override {
    for (LADSPA_Handle handle : instances_) {
      if (descriptor_.deactivate) descriptor_.deactivate(handle);
      descriptor_.cleanup(handle);
    }
    instances_.clear();
  }

  std::string name() const override { return info_.name; }

 private:
  // Audio ports are matched in port order, so the nth audio input gets inputs[n] and the nth
  // output gets outputs[n]. at() throws if there are fewer buffers than ports.
  void connectAudio(LADSPA_Handle handle, const std::vector<const float*>& inputs,
                    const std::vector<float*>& outputs) {
    std::size_t in = 0;
    std::size_t out = 0;
    for (unsigned long port = 0; port < descriptor_.PortCount; ++port) {
      const LADSPA_PortDescriptor kind = descriptor_.PortDescriptors[port];
      if (!LADSPA_IS_PORT_AUDIO(kind)) continue;
      // LADSPA's inputs are not const, but a plugin does not write them.
      float* buffer =
          LADSPA_IS_PORT_INPUT(kind) ? const_cast<float*>(inputs.at(in++)) : outputs.at(out++);
      descriptor_.connect_port(handle, port, buffer);
    }
  }

  // Holds the shared object loaded, since descriptor_ and its function pointers refer into it.
  Library library_;
  const LADSPA_Descriptor& descriptor_;
  LadspaPluginInfo info_;
  // Sized to PortCount once and never resized, so the addresses handed to connect_port stay valid.
  std::vector<float> controls_;  // by port index
  std::uint16_t channels_ = 1;
  std::vector<LADSPA_Handle> instances_;
  std::vector<float> mixedInput_;
  std::vector<float> outputs_[2];
};

}  // namespace

// LADSPA_PATH is split on colons with empty pieces skipped, so "/a::/b:" gives /a and /b. The
// defaults are used only when the variable is unset or empty.
std::vector<std::filesystem::path> LadspaFolders() {
  std::vector<std::filesystem::path> folders;
  const char* path = std::getenv("LADSPA_PATH");
  if (path != nullptr && *path != '\0') {
    std::string_view rest = path;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view folder = rest.substr(0, colon);
      if (!folder.empty()) folders.emplace_back(folder);
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    return folders;
  }
  folders = {"/usr/lib/ladspa", "/usr/local/lib/ladspa"};
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    folders.push_back(std::filesystem::path(home) / ".ladspa");
  return folders;
}

// The error_code turns a missing folder into no entries instead of an exception. Regular .so files
// are sorted per folder, and plugins are asked for from index 0 until a null descriptor. Each
// library is released at the end of its pass, after Describe has copied what it needs. stable_sort
// keeps folder and file order among equal names.
LadspaScan ScanLadspaPlugins(const std::vector<std::filesystem::path>& folders) {
  LadspaScan scan;
  for (const std::filesystem::path& folder : folders) {
    std::error_code error;
    std::vector<std::filesystem::path> libraries;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
      if (entry.path().extension() == ".so" && entry.is_regular_file(error))
        libraries.push_back(entry.path());
    std::sort(libraries.begin(), libraries.end());
    for (const std::filesystem::path& path : libraries) {
      const auto library = LoadLibrary(path);
      if (!library) {
        scan.skipped.push_back(path.string() + ": " + library.error());
        continue;
      }
      const LADSPA_Descriptor_Function descriptors = DescriptorFunction(*library);
      if (descriptors == nullptr) {
        scan.skipped.push_back(path.string() + ": no LADSPA plugins in it");
        continue;
      }
      for (unsigned long i = 0;; ++i) {
        const LADSPA_Descriptor* descriptor = descriptors(i);
        if (descriptor == nullptr) break;
        scan.plugins.push_back(Describe(path, *descriptor));
      }
    }
  }
  std::stable_sort(
      scan.plugins.begin(), scan.plugins.end(),
      [](const LadspaPluginInfo& a, const LadspaPluginInfo& b) { return a.name < b.name; });
  return scan;
}

void LadspaCatalogue::scan() {
  const std::lock_guard lock(mutex_);
  // Only the first call starts a scan, and folders_ is copied into the task.
  if (scan_.valid()) return;
  scan_ = std::async(std::launch::async, ScanLadspaPlugins, folders_).share();
}

// Without a started scan, it runs on the calling thread and stores a ready future. get() happens
// outside the lock, so waiting on a background scan does not block other callers. The returned
// reference lives as long as scan_ holds that shared state.
const LadspaScan& LadspaCatalogue::plugins() {
  {
    const std::lock_guard lock(mutex_);
    if (!scan_.valid()) {
      std::promise<LadspaScan> now;
      now.set_value(ScanLadspaPlugins(folders_));
      scan_ = now.get_future().share();
    }
  }
  return scan_.get();
}

// Returns the first match in name order: label exactly or name ignoring case. The pointer refers
// into the catalogue's scan result.
const LadspaPluginInfo* LadspaCatalogue::find(std::string_view labelOrName) {
  for (const LadspaPluginInfo& plugin : plugins().plugins)
    if (plugin.label == labelOrName || SameName(plugin.name, labelOrName)) return &plugin;
  return nullptr;
}

// Non-control ports keep 0, and controls start at their defaults. Each value names an input
// control by name, ignoring case, or by index text. An unknown name fails the whole call, and
// values are clamped to the bounds the control has, so 3 on a control bounded above at 1 becomes
// 1.
Result<std::unique_ptr<SampleTransform>> MakeLadspaTransform(
    const LadspaPluginInfo& plugin, const std::vector<LadspaControlValue>& values) {
  auto library = LoadLibrary(plugin.library);
  if (!library) return Failure("Cant add filter\n\n" + library.error());
  const LADSPA_Descriptor_Function descriptors = DescriptorFunction(*library);
  const LADSPA_Descriptor* descriptor = nullptr;
  // A library without the descriptor function leaves descriptor null and reports the plugin as
  // gone.
  for (unsigned long i = 0; descriptors != nullptr; ++i) {
    const LADSPA_Descriptor* candidate = descriptors(i);
    if (candidate == nullptr) break;
    if (candidate->Label != nullptr && plugin.label == candidate->Label) {
      descriptor = candidate;
      break;
    }
  }
  if (descriptor == nullptr) return Failure("Cant add filter\n\n" + plugin.label + " is gone");
  std::vector<float> controls(descriptor->PortCount, 0.0f);
  for (const LadspaControlPort& control : plugin.controls)
    controls[control.index] = control.defaultValue;
  for (const LadspaControlValue& value : values) {
    const auto port = std::find_if(
        plugin.controls.begin(), plugin.controls.end(), [&](const LadspaControlPort& control) {
          return !control.output && (SameName(control.name, value.port) ||
                                     std::to_string(control.index) == value.port);
        });
    if (port == plugin.controls.end())
      return Failure(plugin.name + " has no control \"" + value.port + "\"");
    float v = value.value;
    if (port->boundedBelow) v = std::max(v, port->lower);
    if (port->boundedAbove) v = std::min(v, port->upper);
    controls[port->index] = v;
  }
  return std::unique_ptr<SampleTransform>(std::make_unique<LadspaTransform>(
      std::move(*library), *descriptor, plugin, std::move(controls)));
}

}  // namespace davuvi
