// Feeds arbitrary bytes to the instrument-group (.igr) parser: the names read, written and read
// again must be the same names, and writing them again must give the same file.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "sampler/InstrumentGroup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const davuvi::IgrParseResult parsed = davuvi::ParseInstrumentGroup(std::span(data, size));
  if (parsed.error == davuvi::IgrParseError::BadMagic) return 0;

  // Whatever a file holds, or however early it ends, the names read from it can be written.
  const auto image = davuvi::EncodeInstrumentGroup(parsed.names);
  if (!image) std::abort();
  const davuvi::IgrParseResult again = davuvi::ParseInstrumentGroup(*image);
  if (again.error != davuvi::IgrParseError::None || again.names != parsed.names) std::abort();
  if (davuvi::EncodeInstrumentGroup(again.names) != image) std::abort();
  return 0;
}
