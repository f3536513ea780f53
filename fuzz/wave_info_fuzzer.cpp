// Feeds arbitrary bytes to the wave-info (.fvi) reader: a file read and written must read back the
// same, and the readers that take only the head of the file must see the same fields.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "sampler/WaveInfoFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto fvi = davuvi::DecodeFvi(bytes);
  // The group reader and OpenWaveInfo read only the head; they must not refuse a file the full
  // reader takes, nor read its fields otherwise.
  const auto head = davuvi::DecodeFvi(bytes.first(std::min(size, davuvi::kFviHeadSize)));
  if (fvi.has_value() != head.has_value()) std::abort();
  if (!fvi) return 0;
  if (head->type != fvi->type || head->key != fvi->key || head->lengthId != fvi->lengthId ||
      head->loopStart != fvi->loopStart || head->loopEnd != fvi->loopEnd ||
      head->relativeVolume != fvi->relativeVolume)
    std::abort();

  // Compared as images: a tempo read from any 8 bytes may be a NaN, which equals nothing.
  const std::vector<std::uint8_t> image = davuvi::EncodeFvi(*fvi);
  const auto again = davuvi::DecodeFvi(image);
  if (!again || davuvi::EncodeFvi(*again) != image) std::abort();
  if (again->quickView != fvi->quickView || again->comment != fvi->comment) std::abort();
  return 0;
}
