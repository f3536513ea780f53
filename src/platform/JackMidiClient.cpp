/*
 * Opens one JACK client without ever starting a server and hands the static callbacks the
 * JackClient itself as their void* argument. The process callback counts cycles started and done,
 * so other threads can wait on the real-time thread. It also publishes each cycle's first frame
 * and steady-clock start under a sequence counter. frameAt and momentOf convert between the two
 * clocks from that pair, and fall back to JACK's own time conversion before the first cycle.
 * Handlers live in a fixed array of atomic slots, changed by attach and detach under a mutex and
 * read by the callback without locking. A run anchor, placed once per songZero, gives every port
 * the frame where song time 0 plays.
 */
#include "platform/JackMidiClient.h"

#include <cmath>
#include <thread>

namespace davuvi {

namespace {

// libjack prints its errors ("Cannot connect to server socket ...") on standard error; the
// program reports its own reason instead.
void IgnoreJackMessage(const char*) {}

// The error and info functions are process-wide in libjack, so call_once sets them a single time
// even when several threads open clients.
void QuietJack() {
  static std::once_flag once;
  std::call_once(once, [] {
    jack_set_error_function(IgnoreJackMessage);
    jack_set_info_function(IgnoreJackMessage);
  });
}

// The bits are tested in this order and the first match wins, so a status carrying both
// JackServerFailed and JackShmFailure reports that no server is running. For example, serverName
// "x" with JackServerFailed gives: no JACK server "x" is running.
std::string OpenFailureReason(jack_status_t status, const std::string& serverName) {
  const std::string server =
      serverName.empty() ? "JACK server" : "JACK server \"" + serverName + "\"";
  if (status & JackServerFailed) return "no " + server + " is running";
  if (status & JackVersionError) return "the " + server + " speaks another protocol version";
  if (status & JackShmFailure) return "no access to the " + server + "'s shared memory";
  return "the " + server + " refused the client";
}

}  // namespace

JackClient::OpenResult JackClient::open(const Options& options) {
  QuietJack();
  jack_status_t status{};
  // With JackNoStartServer, the open fails rather than launching a server. JackServerName is added
  // only for a non-empty name, so an empty name leaves the choice of server to libjack.
  int flags = JackNoStartServer;
  if (!options.serverName.empty()) flags |= JackServerName;
  jack_client_t* client =
      jack_client_open(options.clientName.c_str(), static_cast<jack_options_t>(flags), &status,
                       options.serverName.c_str());
  if (client == nullptr) return {nullptr, OpenFailureReason(status, options.serverName)};

  // The constructor is public for make_shared but needs a Key, which only members can make, so
  // clients are built only here.
  auto self = std::make_shared<JackClient>(Key{}, client);
  jack_set_process_callback(client, &JackClient::Process, self.get());
  jack_on_info_shutdown(client, &JackClient::Shutdown, self.get());
  jack_set_xrun_callback(client, &JackClient::Xrun, self.get());
  // running_ is set before activation so waits begun from the first cycle on see a running client.
  // On failure it is cleared, and dropping self runs the destructor, which then closes the client
  // without deactivating it.
  self->running_ = true;
  if (jack_activate(client) != 0) {
    self->running_ = false;
    return {nullptr, "the JACK server did not activate the client"};
  }
  return {std::move(self), {}};
}

JackClient::~JackClient() {
  if (client_ == nullptr) return;
  // Deactivating first stops the callbacks before the client is closed. It is skipped once the
  // server has shut the client down or activation failed.
  if (running_.load()) jack_deactivate(client_);
  jack_client_close(client_);
}

std::string JackClient::name() const {
  const char* name = jack_get_client_name(client_);
  return name != nullptr ? name : std::string();
}

// Lists matching ports of every client, then drops our own by the "name:" prefix. It is empty when
// the client no longer runs or libjack returns no array. jack_free releases the array libjack
// allocated.
std::vector<std::string> JackClient::otherPorts(const char* type, unsigned long flags) const {
  std::vector<std::string> names;
  if (!running_.load()) return names;
  const char** ports = jack_get_ports(client_, nullptr, type, flags);
  if (ports == nullptr) return names;
  const std::string own = name() + ":";
  for (const char** port = ports; *port != nullptr; ++port) {
    const std::string portName = *port;
    if (portName.compare(0, own.size(), own) != 0) names.push_back(portName);
  }
  jack_free(ports);
  return names;
}

// Takes the first empty slot. Attaching the same handler twice takes two slots, and false comes
// back once all kHandlerSlots are in use.
bool JackClient::attach(ProcessHandler& handler) {
  const std::lock_guard lock(attachMutex_);
  for (auto& slot : handlers_) {
    if (slot.load() == nullptr) {
      slot.store(&handler);
      return true;
    }
  }
  return false;
}

// Every slot holding handler is cleared, and after each the call waits up to two seconds for the
// cycles already started. For example, if cyclesStarted_ is 10 when the slot is cleared, it waits
// until cyclesDone_ reaches 10. A handler that is not attached returns at once.
void JackClient::detach(ProcessHandler& handler) {
  const std::lock_guard lock(attachMutex_);
  for (auto& slot : handlers_) {
    if (slot.load() != &handler) continue;
    slot.store(nullptr);
    // A cycle that may still hold the handler began before the slot was cleared, so it is
    // counted in started; wait until every cycle counted there has finished.
    waitUntilDone(cyclesStarted_.load(), std::chrono::seconds(2));
  }
}

void JackClient::settleConnections() {
  // The server puts a changed graph in force at the start of a cycle; once a cycle that began
  // after the change has finished, what our ports send reaches their peers.
  waitForCycles(3, std::chrono::milliseconds(500));
}

// The running cycle is already counted in cyclesStarted_, so it and count - 1 more are awaited.
// For example, with 5 started and count 3, it waits for 7 done. A count of 0 returns early, as the
// target started - 1 would wrap when nothing has started.
void JackClient::waitForCycles(std::uint64_t count, std::chrono::milliseconds patience) const {
  if (count == 0) return;
  waitUntilDone(cyclesStarted_.load() + count - 1, patience);
}

// Polls every 200 microseconds and returns without saying whether the cycles finished, the server
// stopped or time ran out.
void JackClient::waitUntilDone(std::uint64_t cycles, std::chrono::milliseconds patience) const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (cyclesDone_.load() < cycles && running_.load() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

namespace {

// The same moment read on the steady clock and on JACK's microsecond clock. A thread preempted
// between the two reads would pair moments apart, so the pair read most tightly of three is used.
struct ClockPair {
  std::chrono::steady_clock::time_point steady;
  std::int64_t jackMicroseconds = 0;
};

// Each attempt brackets one steady reading between two JACK readings and takes their midpoint as
// the JACK time. For example, before 1000 and after 1004 give gap 4 and 1002. A gap of 2
// microseconds or less ends the attempts early.
ClockPair ReadClocks() {
  ClockPair best;
  std::int64_t bestGap = -1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto before = static_cast<std::int64_t>(jack_get_time());
    const auto steady = std::chrono::steady_clock::now();
    const auto after = static_cast<std::int64_t>(jack_get_time());
    if (bestGap < 0 || after - before < bestGap) {
      bestGap = after - before;
      best = {steady, before + (after - before) / 2};
    }
    if (bestGap <= 2) break;
  }
  return best;
}

}  // namespace

// A sequence of zero means no cycle has run yet, and an odd one means the callback is writing, so
// the attempt is repeated. The frame and time are accepted only if the sequence is unchanged after
// reading them. After 100 failed attempts it gives nothing.
std::optional<JackClient::CycleStart> JackClient::latestCycle() const {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::uint64_t before = cycleSeq_.load();
    if (before == 0) return std::nullopt;
    if (before % 2 != 0) continue;
    const CycleStart start{
        cycleFrame_.load(),
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(cycleSteadyNs_.load()))};
    if (cycleSeq_.load() == before) return start;
  }
  return std::nullopt;
}

jack_nframes_t JackClient::frameAt(std::chrono::steady_clock::time_point moment) const {
  if (const auto cycle = latestCycle()) {
    const std::chrono::duration<double> since = moment - cycle->steady;
    // Elapsed seconds times the sample rate, rounded, are added to the cycle's first frame. For
    // example, at 48000 Hz, 2 ms after a cycle starting at frame 1000 gives 1096. An earlier
    // moment gives a negative count, which the unsigned arithmetic turns into an earlier frame.
    return cycle->frame + static_cast<jack_nframes_t>(std::llround(since.count() * sampleRate()));
  }
  const ClockPair now = ReadClocks();
  const auto ahead =
      std::chrono::duration_cast<std::chrono::microseconds>(moment - now.steady).count();
  return jack_time_to_frames(client_, static_cast<jack_time_t>(now.jackMicroseconds + ahead));
}

std::chrono::steady_clock::time_point JackClient::momentOf(jack_nframes_t frame) const {
  if (const auto cycle = latestCycle()) {
    // The wrapped difference is read as signed, so a frame just before the cycle start gives a
    // negative offset. For example, 96 frames after the start at 48000 Hz is 2 ms later.
    const auto frames = static_cast<std::int32_t>(frame - cycle->frame);
    return cycle->steady + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(double(frames) / sampleRate()));
  }
  const auto at = static_cast<std::int64_t>(jack_frames_to_time(client_, frame));
  const ClockPair now = ReadClocks();
  return now.steady + std::chrono::microseconds(at - now.jackMicroseconds);
}

jack_nframes_t JackClient::placeRun(std::chrono::steady_clock::time_point songZero) {
  const std::lock_guard lock(runMutex_);
  // The anchor is recomputed only when no run is placed or songZero differs. The anchor is stored
  // before the release of runPlaced_, so runAnchor() sees it once it sees the run placed. For
  // example, with buffer size 256 the anchor is frameAt(songZero) + 512.
  if (!runPlaced_.load() || songZero != runSongZero_) {
    runSongZero_ = songZero;
    runAnchor_.store(frameAt(songZero) + scheduleDelay(), std::memory_order_relaxed);
    runPlaced_.store(true, std::memory_order_release);
  }
  return runAnchor_.load(std::memory_order_relaxed);
}

void JackClient::moveRun(std::int32_t frames) {
  const std::lock_guard lock(runMutex_);
  // A negative count wraps through the unsigned cast, so the anchor moves earlier by that many
  // frames.
  runAnchor_.store(runAnchor_.load() + static_cast<jack_nframes_t>(frames),
                   std::memory_order_relaxed);
}

void JackClient::endRun() {
  const std::lock_guard lock(runMutex_);
  // After this, runAnchor() gives nothing, and the next placeRun places afresh even for the same
  // songZero.
  runPlaced_.store(false, std::memory_order_release);
}

int JackClient::Process(jack_nframes_t frames, void* self) {
  auto* client = static_cast<JackClient*>(self);
  // Counting the start before reading any slot is what lets detach's wait cover a cycle that may
  // still hold a cleared handler. cyclesDone_ is counted only after every handler has run.
  client->cyclesStarted_.fetch_add(1);
  const auto began = std::chrono::steady_clock::now();
  // The sequence turns odd before the frame and time are written and even after, which is what
  // latestCycle checks.
  client->cycleSeq_.fetch_add(1);
  client->cycleFrame_.store(jack_last_frame_time(client->client_));
  client->cycleSteadyNs_.store(
      std::chrono::duration_cast<std::chrono::nanoseconds>(began.time_since_epoch()).count());
  client->cycleSeq_.fetch_add(1);
  for (auto& slot : client->handlers_)
    if (ProcessHandler* handler = slot.load()) handler->process(frames);
  client->cyclesDone_.fetch_add(1);
  return 0;
}

void JackClient::Shutdown(jack_status_t, const char*, void* self) {
  // Clearing running_ ends pending waits, empties otherPorts and makes the destructor skip
  // jack_deactivate.
  static_cast<JackClient*>(self)->running_.store(false);
}

int JackClient::Xrun(void* self) {
  static_cast<JackClient*>(self)->xruns_.fetch_add(1);
  return 0;
}

}  // namespace davuvi
