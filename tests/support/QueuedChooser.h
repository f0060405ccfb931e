// A file chooser that answers with the queued choices (nullopt: the person cancelled), for open
// and save alike, and keeps what each asking gave it.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Seams.h"

namespace orvik::test {

class QueuedChooser : public IFileChooser {
 public:
  std::optional<std::string> ChooseFile(std::string_view title, std::string_view filter,
                                        std::string_view startDir) override {
    return Next(title, filter, startDir);
  }
  std::optional<std::string> ChooseSaveFile(std::string_view title, std::string_view filter,
                                            std::string_view suggested) override {
    return Next(title, filter, suggested);
  }

  std::deque<std::optional<std::string>> answers;
  // What each asking gave: its title, its filter, and where it started (or the name it suggested).
  std::vector<std::string> titles, filters, startDirs;

 private:
  std::optional<std::string> Next(std::string_view title, std::string_view filter, std::string_view start) {
    titles.emplace_back(title);
    filters.emplace_back(filter);
    startDirs.emplace_back(start);
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace orvik::test
