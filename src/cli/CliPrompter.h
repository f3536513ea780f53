#pragma once
// The command-line tool's Prompter: messages and questions go to standard error, and every
// question takes its default answer at once. Nothing ever waits for standard input, so the tool
// runs unattended in scripts.

#include <cstdio>

#include "core/Prompter.h"

namespace davuvi::cli {

class CliPrompter : public Prompter {
 public:
  explicit CliPrompter(std::FILE* stream = stderr) : stream_(stream) {}

  void showMessage(std::string_view text, std::string_view caption, Icon icon) override;
  // OK for OK/Cancel (the sampler loads what it can of an instrument group), No for Yes/No and
  // Yes/No/Cancel (settings stay as they are, nothing is saved), Cancel for Retry/Cancel (a
  // failed save is not tried again).
  Answer ask(std::string_view text, std::string_view caption, Buttons buttons, Icon icon) override;
  // There is nobody to choose a path.
  std::optional<std::filesystem::path> chooseSavePath(std::string_view suggestedName) override;

  static Answer DefaultAnswer(Buttons buttons);

 private:
  void print(std::string_view text, std::string_view caption, std::string_view answer);

  std::FILE* stream_;
};

}  // namespace davuvi::cli
