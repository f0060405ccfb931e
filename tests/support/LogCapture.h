// Collects the program's log lines while it lives (tests that check what is said on stderr).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Log.h"

namespace orvik::test {

class LogCapture {
 public:
  LogCapture() : previous_(SetLogSink([this](std::string_view line) { lines.emplace_back(line); })) {}
  ~LogCapture() { SetLogSink(previous_); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  bool Has(std::string_view part) const {
    for (const auto& line : lines) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> lines;

 private:
  LogSink previous_;
};

}  // namespace orvik::test
