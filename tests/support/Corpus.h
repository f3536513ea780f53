#pragma once
// The third-party MIDI files beside the project on developers' machines. A clone of the project
// alone does not have them: the tests over them then skip and say so.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace davuvi::testing {

inline bool CorpusPresent() {
  return std::filesystem::is_directory(DAVUVI_CORPUS_DIR);
}

// Every .mid and .kar file of the corpus, sorted; empty without the corpus.
inline std::vector<std::filesystem::path> CorpusSongFiles() {
  std::vector<std::filesystem::path> files;
  if (!CorpusPresent()) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(DAVUVI_CORPUS_DIR))
    if (entry.path().extension() == ".mid" || entry.path().extension() == ".kar")
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace davuvi::testing

// Ends a test that needs the corpus when it is not there.
#define DAVUVI_SKIP_WITHOUT_CORPUS()                                                     \
  do {                                                                                   \
    if (!::davuvi::testing::CorpusPresent())                                             \
      GTEST_SKIP() << "the test corpus " DAVUVI_CORPUS_DIR " is not beside the project"; \
  } while (false)
