// The seam between the program's rules and the person in front of it: every modal message box
// goes through IUserPrompts, so that the rules run without a window and tests answer the boxes.
#pragma once

#include <string_view>

namespace orvik {

enum class PromptIcon { None, Information, Warning, Stop, Question };
enum class PromptButtons { Ok, OkCancel };
enum class PromptAnswer { Ok, Cancel };

class IUserPrompts {
 public:
  virtual ~IUserPrompts() = default;
  // Shows a modal box and returns once the person has answered it.
  virtual PromptAnswer Show(std::string_view text, std::string_view caption, PromptIcon icon,
                            PromptButtons buttons = PromptButtons::Ok) = 0;
};

}  // namespace orvik
