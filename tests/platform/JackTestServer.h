#pragma once
// A JACK server of the test's own (synchronous, dummy driver, 44100 Hz unless asked, 256 frames)
// under a name no other test process uses, and a small JACK client that stamps every MIDI message
// arriving at its input "in" with its frame, and sends messages from its output "out".

#include <fcntl.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace davuvi::testing {

// jackd on PATH, or empty.
inline std::string FindJackd() {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  dirs += ":/usr/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::filesystem::path candidate =
        std::filesystem::path(dirs.substr(start, end - start)) / "jackd";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

class JackTestServer {
 public:
  static constexpr jack_nframes_t kRate = 44100;

  // A server at another rate than kRate gets a name of its own, so both can run at once.
  explicit JackTestServer(jack_nframes_t rate = kRate)
      : name_("davuvi-test-" + std::to_string(::getpid()) +
              (rate == kRate ? std::string() : "-" + std::to_string(rate))),
        rate_(std::to_string(rate)) {}
  JackTestServer(const JackTestServer&) = delete;
  JackTestServer& operator=(const JackTestServer&) = delete;
  ~JackTestServer() { stop(); }

  const std::string& name() const { return name_; }

  // Starts the server and waits until a client can connect; false with *error when it did not.
  bool start(std::string* error) {
    const std::string jackd = FindJackd();
    if (jackd.empty()) {
      *error = "jackd was not found on PATH; scripts/setup.sh installs it (package jackd2)";
      return false;
    }
    log_ = (std::filesystem::temp_directory_path() / (name_ + ".log")).string();
    const std::string& log = log_;
    pid_ = ::fork();
    if (pid_ == 0) {
      // A test process that dies without its destructors takes its server with it.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
      ::setenv("JACK_NO_START_SERVER", "1", 1);
      std::FILE* out = std::freopen(log.c_str(), "w", stdout);
      if (out != nullptr) ::dup2(::fileno(out), STDERR_FILENO);
      // Synchronous mode: the server waits for its clients each cycle rather than dropping the
      // cycle's messages of a client that a busy machine held up.
      ::execl(jackd.c_str(), "jackd", "-S", "-n", name_.c_str(), "-d", "dummy", "-r", rate_.c_str(),
              "-p", "256", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (pid_ < 0) {
      *error = "fork failed";
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        *error = "jackd exited at once; see " + log;
        return false;
      }
      jack_set_error_function([](const char*) {});  // "Cannot connect" until it is up
      jack_status_t jackStatus{};
      jack_client_t* probe =
          jack_client_open("probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                           &jackStatus, name_.c_str());
      if (probe != nullptr) {
        jack_client_close(probe);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    *error = "jackd did not come up within 10 s; see " + log;
    return false;
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
    std::error_code error;
    std::filesystem::remove(log_, error);
  }

 private:
  std::string name_;
  std::string rate_;
  std::string log_;
  pid_t pid_ = -1;
};

// The other end of our ports: client "stamp" with a MIDI input "in" and output "out".
class StampClient {
 public:
  struct Stamped {
    jack_nframes_t frame = 0;  // jack_last_frame_time() + the event's offset
    std::vector<std::uint8_t> bytes;
  };

  explicit StampClient(const std::string& server) {
    jack_status_t status{};
    client_ =
        jack_client_open("stamp", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                         &status, server.c_str());
    if (client_ == nullptr) return;
    in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client_, &StampClient::Process, this);
    jack_activate(client_);
  }
  StampClient(const StampClient&) = delete;
  StampClient& operator=(const StampClient&) = delete;
  ~StampClient() {
    if (client_ != nullptr) jack_client_close(client_);
  }

  bool ok() const { return client_ != nullptr && in_ != nullptr && out_ != nullptr; }
  std::size_t count() const { return std::min<std::size_t>(count_.load(), kSlots); }

  // The messages stamped so far.
  std::vector<Stamped> received() const {
    std::vector<Stamped> out;
    for (std::size_t i = 0; i < count(); ++i)
      out.push_back(
          {slots_[i].frame, std::vector<std::uint8_t>(slots_[i].bytes.begin(),
                                                      slots_[i].bytes.begin() + slots_[i].size)});
    return out;
  }
  void clear() { count_.store(0); }

  bool waitFor(std::size_t messages, std::chrono::milliseconds patience) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (count() < messages && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return count() >= messages;
  }

  // Waits until another client has connected to "out".
  bool waitForOutputConnection(std::chrono::milliseconds patience) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (jack_port_connected(out_) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return jack_port_connected(out_) > 0;
  }

  // Sends these messages from "out" in the next cycle, one after the other.
  void sendNextCycle(std::vector<std::vector<std::uint8_t>> messages) {
    while (pending_.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    outgoing_ = std::move(messages);
    pending_.store(true);
  }

 private:
  static constexpr std::size_t kSlots = 256;
  struct Slot {
    jack_nframes_t frame = 0;
    std::size_t size = 0;
    std::array<std::uint8_t, 64> bytes{};
  };

  static int Process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<StampClient*>(arg);
    const jack_nframes_t cycleStart = jack_last_frame_time(self->client_);
    void* in = jack_port_get_buffer(self->in_, frames);
    for (std::uint32_t i = 0, n = jack_midi_get_event_count(in); i < n; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, in, i) != 0) continue;
      const std::size_t slot = self->count_.load();
      if (slot >= kSlots) break;
      Slot& target = self->slots_[slot];
      target.frame = cycleStart + event.time;
      target.size = std::min(event.size, target.bytes.size());
      std::copy_n(event.buffer, target.size, target.bytes.begin());
      self->count_.store(slot + 1);
    }
    void* out = jack_port_get_buffer(self->out_, frames);
    jack_midi_clear_buffer(out);
    if (self->pending_.load()) {
      for (const auto& message : self->outgoing_)
        jack_midi_event_write(out, 0, message.data(), message.size());
      self->pending_.store(false);
    }
    return 0;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* in_ = nullptr;
  jack_port_t* out_ = nullptr;
  std::array<Slot, kSlots> slots_{};
  std::atomic<std::size_t> count_{0};
  std::vector<std::vector<std::uint8_t>> outgoing_;
  std::atomic<bool> pending_{false};
};

// davuvi-cli started with the given JACK server as its default, its standard output thrown away
// and its standard error into errorPath (thrown away when empty); gives its process id.
inline pid_t SpawnCli(const std::string& server, const std::vector<std::string>& arguments,
                      const std::string& errorPath = {}) {
  std::vector<std::string> all = {DAVUVI_CLI_PATH, "--settings", "/nonexistent/davuvi.conf"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  const pid_t child = ::fork();
  if (child == 0) {
    ::setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    const int errors =
        errorPath.empty() ? devNull : ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(errors, STDERR_FILENO);
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(DAVUVI_CLI_PATH, argv.data());
    ::_exit(127);
  }
  return child;
}

// Its exit status; -1 when a signal ended it or it did not end within 30 s.
inline int WaitForChild(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A test suite with one server for all its tests and a fresh stamping client for each.
class JackServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<JackTestServer>();
    std::string error;
    if (!server_->start(&error)) startError_ = error;
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_TRUE(startError_.empty()) << startError_;
    stamp_ = std::make_unique<StampClient>(server_->name());
    ASSERT_TRUE(stamp_->ok());
  }

  static inline std::unique_ptr<JackTestServer> server_;
  static inline std::string startError_;
  std::unique_ptr<StampClient> stamp_;
};

}  // namespace davuvi::testing
