#pragma once
// The engine's WaveOn streams and the channel values they follow; shared by the engine's two
// source files only.

#include <array>
#include <cstdint>

#include "sampler/SamplerEngine.h"

namespace davuvi {

struct SamplerEngine::Channel {
  ChannelParams params;
  double pitch = 1.0;
  double gainLeft = 1.0;  // Expression, Main Volume, Pan and Balance together
  double gainRight = 1.0;

  void update();
};

struct SamplerEngine::Stream {
  // Blocks of the file held at once: the one being played, the next one, and the one before
  // (or the loop's start and end blocks at the loop seam).
  static constexpr int kBlocks = 3;
  struct Block {
    std::int32_t tag = -1;  // the block held; -1 none
    std::int64_t firstFrame = 0;
    std::int64_t validFrames = 0;
    std::uint32_t lastUse = 0;
    std::int16_t* data = nullptr;  // kStreamBlockBytes
  };

  int channels = 2;
  std::int64_t blockFrames = 0;
  bool looping = false;
  std::int64_t loopStart = 0;  // frames of sample data
  std::int64_t loopEnd = 0;
  std::int64_t dataFrames = 0;
  double stretch = 1.0;
  std::int64_t fadeStart = 0;  // song frames
  std::int64_t stop = 0;
  int channel = 0;
  int track = 0;
  double gainLeft = 1.0;  // the record's gain / 127
  double gainRight = 1.0;
  std::uint64_t position = 0;
  std::uint64_t step = kPositionOne;
  double pitch = 1.0;
  bool wrapped = false;  // has jumped back to the loop start at least once
  std::array<Block, kBlocks> blocks;
  int current = -1;  // the block that held the last frame played
  std::uint32_t uses = 0;
};

}  // namespace davuvi
