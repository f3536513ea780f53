#pragma once
// The core's only way to talk to the user: messages and questions go through a Prompter that the
// desktop program, the command-line tool and the tests each implement.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace davuvi {

enum class Icon { None, Information, Exclamation, Error, Question };
// YesNoAllCancel adds "Yes, all" (Answer::YesAll): yes to this and every further question of a run.
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, YesNoAllCancel };
enum class Answer { Ok, Cancel, Yes, No, Retry, YesAll };

class Prompter {
 public:
  virtual ~Prompter() = default;

  // A message box with one OK button.
  virtual void showMessage(std::string_view text, std::string_view caption, Icon icon) = 0;

  // A question; the answer is one of the buttons offered.
  virtual Answer ask(std::string_view text, std::string_view caption, Buttons buttons,
                     Icon icon) = 0;

  // The Save As dialog: a path chosen by the user, or nothing when cancelled.
  virtual std::optional<std::filesystem::path> chooseSavePath(std::string_view suggestedName) = 0;
};

}  // namespace davuvi
