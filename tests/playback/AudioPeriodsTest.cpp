// What every sound output does between the device and the sampler's engine: song time placed on
// the device's frame clock, and the engine's 44100 Hz frames brought to the device's rate with
// pitch and tempo kept.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "playback/AudioPeriods.h"

namespace davuvi {
namespace {

// A 1 kHz sine of half scale whose phase is its song frame: where a frame lands tells which
// song frame it was made for.
class SongSine final : public AudioRenderer {
 public:
  void renderAudio(std::span<std::int16_t> out, std::int64_t songFrame) noexcept override {
    asked.push_back(songFrame);
    for (std::size_t i = 0; i < out.size() / 2; ++i) {
      const double phase = 2 * std::numbers::pi * 1000.0 *
                           static_cast<double>(songFrame + static_cast<std::int64_t>(i)) / 44100.0;
      const auto value = static_cast<std::int16_t>(std::lround(16384 * std::sin(phase)));
      out[2 * i] = value;
      out[2 * i + 1] = static_cast<std::int16_t>(-value);
    }
  }
  std::vector<std::int64_t> asked;
};

TEST(AudioPeriods, KeepPitchAndSongTimeAtTheDevicesRate) {
  struct Case {
    int rate;
    int period;
  };
  for (const Case c :
       {Case{44100, 256}, Case{48000, 256}, Case{48000, 1000}, Case{96000, 64}, Case{32000, 333}}) {
    SCOPED_TRACE(c.rate);
    AudioPeriods periods;
    periods.prepare(c.rate, c.period);
    SongSine sine;
    periods.setRenderer(&sine);
    std::vector<float> out(2 * static_cast<std::size_t>(c.period));
    // Free-running first, then placed: device frame d of the run sounds song frame
    // d x 44100 / rate, so the sine keeps 1000 Hz on the device and its phase the song's.
    periods.render(out.data(), c.period, kFreeRunning);
    EXPECT_EQ(sine.asked.back(), kFreeRunning);
    const std::int64_t firstRunFrame = -3 * c.period;
    double worst = 0.0;
    for (int p = 0; p < 40; ++p) {
      const std::int64_t runFrame = firstRunFrame + std::int64_t{p} * c.period;
      periods.render(out.data(), c.period, runFrame);
      for (int i = 0; i < c.period; ++i) {
        const double want =
            0.5 * std::sin(2 * std::numbers::pi * 1000.0 * double(runFrame + i) / c.rate);
        worst = std::max({worst, std::abs(out[2 * i] - want), std::abs(out[2 * i + 1] + want)});
      }
    }
    // Rounding to 16 bits, and at other rates the cubic interpolator (about -87 dB here).
    EXPECT_LT(worst, c.rate == 44100 ? 1.0 / 32768 : 2e-4);
  }
}

TEST(RunPlacement, SongTimeZeroSoundsTheDelayAfterItsMoment) {
  RunPlacement placement;
  const auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(placement.runFrame(1000, now, 44100), kFreeRunning);
  placement.place(now + std::chrono::milliseconds(100), 512);
  // Song time 0 comes 4410 frames after this period's start, then the delay.
  EXPECT_EQ(placement.runFrame(1000, now, 44100), -4410 - 512);
  // Later periods count on from there; a new run is placed anew, an ended one runs free.
  EXPECT_EQ(placement.runFrame(1256, now + std::chrono::seconds(5), 44100), 256 - 4410 - 512);
  placement.place(now, 0);
  EXPECT_EQ(placement.runFrame(2000, now, 48000), 0);
  placement.clear();
  EXPECT_EQ(placement.runFrame(2256, now, 48000), kFreeRunning);
}

TEST(StreamWarmUp, AStreamFlowsOncePeriodsFollowEachOtherAtItsPace) {
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    std::vector<int> arrivalsMs;  // when each period is asked for
    std::vector<bool> flowing;
  };
  const Case cases[] = {
      {"a device that fills its buffer at once", {0, 0, 10, 20}, {false, true, true, true}},
      {"a sink that wakes up slowly", {0, 700, 710, 720}, {false, false, true, true}},
      // Once flowing, a later stall is the watchdog's to judge.
      {"a stall after it flowed", {0, 10, 900}, {false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StreamWarmUp warmUp;
    warmUp.reset(441, 44100);  // 10 ms periods: gaps up to 40 ms count as flowing
    const auto start = std::chrono::steady_clock::now();
    std::vector<bool> flowing;
    for (const int ms : c.arrivalsMs) flowing.push_back(warmUp.flowing(start + milliseconds(ms)));
    EXPECT_EQ(flowing, c.flowing);
  }
}

}  // namespace
}  // namespace davuvi
