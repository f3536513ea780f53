/*
 * Makes a private folder with mkdtemp and, only when this object made it, removes it with its
 * contents on destruction.
 */
#include "waveeditor/WaveTempFolder.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace davuvi {

WaveTempFolder::WaveTempFolder() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  // Falls back to /tmp when the system folder cannot be found; mkdtemp replaces the X's in place.
  std::string pattern = ((error ? std::filesystem::path("/tmp") : base) / "davuvi-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) {
    path_ = pattern;
    owned_ = true;
  }
}

WaveTempFolder::~WaveTempFolder() {
  if (!owned_) return;
  std::error_code error;
  // Errors go into the error code, so the destructor never throws.
  std::filesystem::remove_all(path_, error);
}

}  // namespace davuvi
