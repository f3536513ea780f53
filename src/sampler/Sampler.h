#pragma once
// The Virtual Sampler as the program holds it: the voice table, the content (instrument group
// and master samples), the engine and the voice operations, made and torn down in the right
// order. The event output is given the voice operations (voices()) as its sampler.

#include "core/Settings.h"
#include "sampler/SamplerContent.h"
#include "sampler/SamplerEngine.h"
#include "sampler/VirtualSampler.h"
#include "sampler/VoiceTable.h"

namespace davuvi {

class Sampler {
 public:
  Sampler(EventOutput& output, SamplerStatusListener& status, EngineSettings engine,
          VoiceOptions voices);
  Sampler(EventOutput& output, SamplerStatusListener& status, const Settings& settings)
      : Sampler(output, status, EngineSettingsFrom(settings),
                {.headroom = settings.audio.Headroom, .dxknack = settings.audio.dxknack}) {}
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;

  VoiceTable& table() { return table_; }
  SamplerEngine& engine() { return engine_; }
  SamplerContent& content() { return content_; }
  VirtualSampler& voices() { return voices_; }

 private:
  // Torn down from the bottom: the content worker (which calls the voice operations), the voice
  // operations, the engine (which gives back every sample it reads), and the table with the
  // samples last.
  VoiceTable table_;
  SamplerEngine engine_;
  VirtualSampler voices_;
  SamplerContent content_;
};

// A status listener that drops the texts.
class NoSamplerStatus final : public SamplerStatusListener {
 public:
  void samplerStatus(std::string_view) override {}
};

}  // namespace davuvi
