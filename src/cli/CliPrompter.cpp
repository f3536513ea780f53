/*
 * Answers prompts without reading any input. Each question takes the fixed default that
 * DefaultAnswer picks for its buttons. Messages and questions alike are written by print as one
 * block to the stream, and a question's block also notes the answer taken. Icons are ignored and
 * no save path is ever offered.
 */
#include "cli/CliPrompter.h"

#include <string>

namespace davuvi::cli {

namespace {

std::string_view AnswerName(Answer answer) {
  switch (answer) {
    case Answer::Ok:
      return "OK";
    case Answer::Cancel:
      return "Cancel";
    case Answer::Yes:
      return "Yes";
    case Answer::No:
      return "No";
    case Answer::Retry:
      return "Retry";
    case Answer::YesAll:
      return "Yes, all";
  }
  // Reached only for a value outside the enum; print then adds no "[answered ...]" line.
  return {};
}

}  // namespace

Answer CliPrompter::DefaultAnswer(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel:
      return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
    case Buttons::YesNoAllCancel:
      return Answer::No;
    case Buttons::RetryCancel:
      return Answer::Cancel;
  }
  // Only a Buttons value outside the enum reaches this line.
  return Answer::Cancel;
}

void CliPrompter::showMessage(std::string_view text, std::string_view caption, Icon) {
  print(text, caption, {});
}

Answer CliPrompter::ask(std::string_view text, std::string_view caption, Buttons buttons, Icon) {
  const Answer answer = DefaultAnswer(buttons);
  print(text, caption, AnswerName(answer));
  return answer;
}

std::optional<std::filesystem::path> CliPrompter::chooseSavePath(std::string_view) {
  return std::nullopt;
}

// For example, caption "Save", text "failed" and answer "Cancel" give "Save:\nfailed\n[answered
// Cancel]\n". An empty caption and text still give one line break.
void CliPrompter::print(std::string_view text, std::string_view caption, std::string_view answer) {
  // One write per message, so messages of a run never interleave with other output mid-line.
  std::string block;
  if (!caption.empty()) block.append(caption).append(":\n");
  block.append(text);
  if (block.empty() || block.back() != '\n') block += '\n';
  if (!answer.empty()) block.append("[answered ").append(answer).append("]\n");
  std::fwrite(block.data(), 1, block.size(), stream_);
  // The flush puts the whole block out before any later output of the run.
  std::fflush(stream_);
}

}  // namespace davuvi::cli
