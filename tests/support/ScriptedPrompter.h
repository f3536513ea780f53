#pragma once
// A Prompter for tests: records every message and question, and answers from a script (or with
// a default answer when the script is empty).

#include <deque>
#include <string>
#include <vector>

#include "core/Prompter.h"

namespace davuvi::testing {

struct PromptRecord {
  std::string text;
  std::string caption;
  bool question = false;
};

class ScriptedPrompter : public Prompter {
 public:
  std::deque<Answer> answers;
  Answer defaultAnswer = Answer::Ok;
  std::deque<std::filesystem::path> savePaths;
  std::vector<PromptRecord> records;

  void showMessage(std::string_view text, std::string_view caption, Icon) override {
    records.push_back({std::string(text), std::string(caption), false});
  }
  Answer ask(std::string_view text, std::string_view caption, Buttons, Icon) override {
    records.push_back({std::string(text), std::string(caption), true});
    if (answers.empty()) return defaultAnswer;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::optional<std::filesystem::path> chooseSavePath(std::string_view) override {
    if (savePaths.empty()) return std::nullopt;
    auto path = savePaths.front();
    savePaths.pop_front();
    return path;
  }
  std::vector<std::string> captions() const {
    std::vector<std::string> result;
    for (const auto& record : records) result.push_back(record.caption);
    return result;
  }
};

}  // namespace davuvi::testing
