/*
 * Keeps the voice table's masters in step with the channels' programs and drum parts, and swaps
 * the instrument group they come from. A group change releases every sample under the content lock
 * before storing the new group and queueing an update. Updates run one at a time on a worker that
 * starts with the first request, each followed by its done callback. Channels share masters
 * through per-channel bits, and a master is freed when its last channel lets it go.
 */
#include "sampler/SamplerContent.h"

#include <string>

#include "sampler/MasterSampleLoader.h"
#include "sampler/ReadInstrumentGroup.h"

namespace davuvi {

SamplerContent::SamplerContent(VoiceTable& table, SamplerStatusListener& status,
                               ChannelReader readChannels, VoiceStopper stopVoices)
    : table_(table),
      status_(status),
      readChannels_(std::move(readChannels)),
      stopVoices_(std::move(stopVoices)) {
  // -1 marks a channel with no program loaded, as loadedProgram and releaseAllLocked expect.
  for (auto& program : loadedProgram_) program.store(-1);
  for (auto& drums : drumsLoaded_) drums.store(false);
}

SamplerContent::~SamplerContent() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(queueLock_);
    // Set under the queue lock so that the worker's wait predicate sees it and the worker returns.
    stopping_ = true;
  }
  queueChanged_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Whoever waits for an update that will not run any more is let go.
  dropped.swap(requests_);
  for (auto& done : dropped)
    if (done) done();
}

GroupLoadOutcome SamplerContent::LoadInstrumentGroup(const std::filesystem::path& path,
                                                     Settings& settings, Prompter& prompter) {
  const auto previous = group();
  // Paths are compared after lexical normalisation, so a/./b.igr and a/b.igr count as one group.
  if (previous && previous->file.lexically_normal() == path.lexically_normal()) {
    status_.samplerStatus("- nothing changed -");
    return GroupLoadOutcome::Unchanged;
  }
  status_.samplerStatus("Loading .igr file");
  {
    std::lock_guard lock(contentLock_);
    // Every sample is released before the read, and the group stays null meanwhile, so no update
    // loads from the old group.
    releaseAllLocked();
    group_.store(nullptr);
  }
  if (auto fresh = ReadInstrumentGroup(path, prompter)) {
    group_.store(std::make_shared<const InstrumentGroup>(std::move(*fresh)));
    settings.audio.memigrfile = path.string();
    UpdateSamplerContent();
    return GroupLoadOutcome::Loaded;
  }
  // The new file failed: the previous group's file is read again; if that fails too, no group
  // stays loaded.
  if (previous) {
    if (auto old = ReadInstrumentGroup(previous->file, prompter)) {
      group_.store(std::make_shared<const InstrumentGroup>(std::move(*old)));
      status_.samplerStatus("Old content reloaded");
      UpdateSamplerContent();
      return GroupLoadOutcome::OldReloaded;
    }
    status_.samplerStatus("Err load old content");
  }
  return GroupLoadOutcome::NoContent;
}

bool SamplerContent::ReloadInstrumentGroup(Prompter& prompter) {
  const auto previous = group();
  if (!previous) return false;
  {
    std::lock_guard lock(contentLock_);
    releaseAllLocked();
    group_.store(nullptr);
  }
  auto fresh = ReadInstrumentGroup(previous->file, prompter);
  if (!fresh) return false;
  group_.store(std::make_shared<const InstrumentGroup>(std::move(*fresh)));
  UpdateSamplerContent();
  return true;
}

void SamplerContent::ReleaseSamplesAndGroup() {
  {
    std::lock_guard lock(contentLock_);
    releaseAllLocked();
    group_.store(nullptr);
  }
  status_.samplerStatus("Samples & .igr released");
}

void SamplerContent::useGroup(std::shared_ptr<const InstrumentGroup> group) {
  std::lock_guard lock(contentLock_);
  releaseAllLocked();
  group_.store(std::move(group));
}

void SamplerContent::UpdateSamplerContent(std::function<void()> done) {
  {
    std::lock_guard lock(queueLock_);
    // Once destruction has begun, a request is dropped and its done callback is never called.
    if (stopping_) return;
    requests_.push_back(std::move(done));
    // The worker starts with the first request and serves every later one.
    if (!worker_.joinable()) worker_ = std::thread([this] { workerLoop(); });
  }
  queueChanged_.notify_one();
}

void SamplerContent::workerLoop() {
  std::unique_lock lock(queueLock_);
  while (true) {
    queueChanged_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
    // Stopping wins over queued requests; the destructor calls their callbacks.
    if (stopping_) return;
    auto done = std::move(requests_.front());
    requests_.pop_front();
    // The queue lock is dropped for the update, which reads files, so callers can queue requests
    // meanwhile.
    lock.unlock();
    updateSamplerContentNow();
    if (done) done();
    lock.lock();
  }
}

void SamplerContent::updateSamplerContentNow() {
  std::lock_guard lock(contentLock_);
  updateLocked();
}

void SamplerContent::releaseAllSamples() {
  std::lock_guard lock(contentLock_);
  releaseAllLocked();
}

void SamplerContent::releaseAllLocked() {
  for (int channel = 0; channel < kSamplerChannels; ++channel) {
    if (loadedProgram(channel) >= 0 || drumsLoaded(channel)) releaseChannel(channel);
  }
}

void SamplerContent::updateLocked() {
  // Without a reader the default view has no channel routed, so the update releases every loaded
  // channel.
  const SamplerChannelView view = readChannels_ ? readChannels_() : SamplerChannelView{};
  const auto currentGroup = group();
  for (int channel = 0; channel < kSamplerChannels; ++channel) {
    const bool drum = view.isDrumChannel(channel);
    const int program = view.program[channel];
    const bool loaded = loadedProgram(channel) >= 0 || drumsLoaded(channel);
    if (!view.routed[channel]) {
      if (loaded) releaseChannel(channel);
      continue;
    }
    if (loaded) {
      // A drum channel fits whenever drums are loaded; a melodic one only when the program
      // matches: loaded 5 but now 6 means release and reload.
      const bool fits = drum ? drumsLoaded(channel) : loadedProgram(channel) == program;
      if (fits) continue;
      releaseChannel(channel);
    }
    if (currentGroup) loadChannel(channel, drum, program, *currentGroup);
  }
}

void SamplerContent::loadChannel(int channel, bool drum, int program,
                                 const InstrumentGroup& group) {
  std::vector<std::filesystem::path> needed;
  if (drum) {
    status_.samplerStatus("Loading drums ch" + std::to_string(channel + 1));
    for (const auto& sample : group.drums)
      if (sample) needed.push_back(*sample);
  } else {
    status_.samplerStatus("Loading samples ch" + std::to_string(channel + 1));
    if (program >= 0 && program < kPrograms)
      for (const InstrumentSample& sample : group.programs[program]) needed.push_back(sample.path);
  }

  bool any = false;
  for (const auto& path : needed) {
    // A master another channel already loaded is shared by marking this channel's bit, not read
    // again.
    const int shared = table_.findMaster(path.string());
    if (shared >= 0) {
      table_.markLoadedFor(shared, channel);
      any = true;
      continue;
    }
    auto sample = LoadMasterSample(path);
    if (!sample) continue;
    const int slot = table_.takeLowestFree();
    // With the table full the whole channel is released, including the masters this loop already
    // published for it.
    if (slot < 0) {
      releaseChannel(channel);
      status_.samplerStatus("No free Mastervoices");
      return;
    }
    table_.publishMaster(slot, std::move(*sample), channel);
    any = true;
  }
  // A channel whose program has no usable sample keeps nothing loaded.
  if (!any) return;
  if (drum)
    drumsLoaded_[channel].store(true);
  else
    loadedProgram_[channel].store(program);
}

void SamplerContent::releaseChannel(int channel) {
  status_.samplerStatus("Releasing channel " + std::to_string(channel + 1));
  // The channel's voices go first, so that none of them still plays from a master being freed.
  if (stopVoices_) stopVoices_(channel);
  // One bit per channel in loadedFor: channel 3 is bit 8.
  const std::uint32_t bit = 1u << channel;
  for (int slot = 0; slot < kVoiceSlots; ++slot) {
    if (table_.state(slot) != SlotState::Master) continue;
    if ((table_.slot(slot).loadedFor.load() & bit) == 0) continue;
    // The master is freed only when clearing this channel's bit returns true; otherwise another
    // channel keeps it.
    if (table_.clearLoadedFor(slot, channel)) table_.releaseMaster(slot);
  }
  loadedProgram_[channel].store(-1);
  drumsLoaded_[channel].store(false);
}

}  // namespace davuvi
