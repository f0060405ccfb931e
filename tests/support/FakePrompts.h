// Answers the program's message boxes in tests and remembers each one shown.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "UserPrompts.h"

namespace orvik::test {

struct ShownPrompt {
  std::string text;
  std::string caption;
  PromptIcon icon = PromptIcon::None;
  PromptButtons buttons = PromptButtons::Ok;
};

class FakePrompts : public IUserPrompts {
 public:
  // Answers for the OK/Cancel questions, in order; once used up every question is answered Ok.
  void QueueAnswer(PromptAnswer answer) { answers_.push_back(answer); }

  PromptAnswer Show(std::string_view text, std::string_view caption, PromptIcon icon,
                    PromptButtons buttons) override {
    shown_.push_back({std::string(text), std::string(caption), icon, buttons});
    if (buttons == PromptButtons::Ok || answers_.empty()) return PromptAnswer::Ok;
    const PromptAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

  const std::vector<ShownPrompt>& Shown() const { return shown_; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& p : shown_) texts.push_back(p.text);
    return texts;
  }
  void Clear() { shown_.clear(); }

 private:
  std::deque<PromptAnswer> answers_;
  std::vector<ShownPrompt> shown_;
};

}  // namespace orvik::test
