#pragma once
// What the sampler holds in memory: the instrument group, and per MIDI channel the master samples
// of the program (or the drum kit) the channel plays. The content update loads the masters a
// routed channel needs into the voice table and releases those no channel needs any more; a master
// used by several channels is loaded once.
//
// Loading reads files, so the update runs on a worker thread of its own (UpdateSamplerContent) or,
// where waiting is wanted, on the caller's thread (updateSamplerContentNow); both hold one content
// lock, so updates never overlap. The voice table may be read meanwhile (see VoiceTable.h); the
// group is swapped atomically and the per-channel records are atomics.

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "core/Prompter.h"
#include "core/Settings.h"
#include "sampler/InstrumentGroup.h"
#include "sampler/SamplerChannelView.h"
#include "sampler/VoiceTable.h"

namespace davuvi {

// Receives the sampler window's status texts; called from the content worker too.
class SamplerStatusListener {
 public:
  virtual ~SamplerStatusListener() = default;
  virtual void samplerStatus(std::string_view text) = 0;
};

enum class GroupLoadOutcome {
  Unchanged,    // the same group was already loaded: "- nothing changed -"
  Loaded,       // the new group is loaded and its samples are being loaded
  OldReloaded,  // the new group failed; the previous one was read again
  NoContent,    // neither could be read: no group loaded
};

class SamplerContent {
 public:
  // Reads the channels' programs, drum parts and routing; called on the thread that runs an
  // update, so it must take a consistent copy.
  using ChannelReader = std::function<SamplerChannelView()>;
  // Stops and frees every voice of a channel at once.
  using VoiceStopper = std::function<void(int channel)>;

  SamplerContent(VoiceTable& table, SamplerStatusListener& status, ChannelReader readChannels,
                 VoiceStopper stopVoices = {});
  ~SamplerContent();
  SamplerContent(const SamplerContent&) = delete;
  SamplerContent& operator=(const SamplerContent&) = delete;

  // The loaded group (null when none); safe from any thread.
  std::shared_ptr<const InstrumentGroup> group() const { return group_.load(); }
  bool contentLoaded() const { return group() != nullptr; }

  // Loading a group by name: releases every sample, reads the group (its messages go to the
  // prompter), and on success remembers it as "memigrfile" and starts a content update. The caller
  // asks a running playback to play again when Loaded.
  GroupLoadOutcome LoadInstrumentGroup(const std::filesystem::path& path, Settings& settings,
                                       Prompter& prompter);
  // Reads the loaded group's file again (after the group editor saved it) and starts a content
  // update. false when it cannot be read: then every sample and the group are released.
  bool ReloadInstrumentGroup(Prompter& prompter);
  // Releases every sample and the group: "Samples & .igr released".
  void ReleaseSamplesAndGroup();
  // Takes a group read elsewhere (davuvi-cli reads it itself), after releasing every sample; the
  // next content update loads what the channels need.
  void useGroup(std::shared_ptr<const InstrumentGroup> group);

  // Starts a content update on the worker; done (if given) is called there when it has ended.
  void UpdateSamplerContent(std::function<void()> done = {});
  // The same update on the caller's thread.
  void updateSamplerContentNow();
  // Releases the samples of every channel, as an update with no channel routed would.
  void releaseAllSamples();

  // The program whose samples a channel has loaded (-1 none), and whether it has the drums.
  int loadedProgram(int channel) const { return loadedProgram_[channel].load(); }
  bool drumsLoaded(int channel) const { return drumsLoaded_[channel].load(); }

 private:
  void updateLocked();
  void loadChannel(int channel, bool drum, int program, const InstrumentGroup& group);
  void releaseChannel(int channel);
  void releaseAllLocked();
  void workerLoop();

  VoiceTable& table_;
  SamplerStatusListener& status_;
  ChannelReader readChannels_;
  VoiceStopper stopVoices_;

  std::atomic<std::shared_ptr<const InstrumentGroup>> group_;
  std::array<std::atomic<int>, kSamplerChannels> loadedProgram_;
  std::array<std::atomic<bool>, kSamplerChannels> drumsLoaded_;
  std::mutex contentLock_;

  // The worker and its queue of update requests, each with its done callback.
  std::mutex queueLock_;
  std::condition_variable queueChanged_;
  std::deque<std::function<void()>> requests_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace davuvi
