#pragma once
// The wave editor's temporary files (the copy buffer "devovovivevira", the undo files
// "~orvw" + window + "undo" + number, the plugin output) live in a folder made for this process
// alone under the system's temporary folder, and go with it when the process ends, so two running
// copies of the program never share a file.

#include <filesystem>
#include <string_view>
#include <utility>

#include "core/Result.h"

namespace davuvi {

class WaveTempFolder {
 public:
  // Makes the folder; ok() tells whether that worked.
  WaveTempFolder();
  // Uses a folder the program has made for itself already; that folder's owner removes it.
  explicit WaveTempFolder(std::filesystem::path existing) : path_(std::move(existing)) {}
  ~WaveTempFolder();
  WaveTempFolder(const WaveTempFolder&) = delete;
  WaveTempFolder& operator=(const WaveTempFolder&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
  bool owned_ = false;
};

}  // namespace davuvi
