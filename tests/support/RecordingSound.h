// The sound seam as a test hears it: plays nothing, keeps what it was asked, in order, as
// "once <path>", "loop <path>" and "stop".
#pragma once

#include <string>
#include <vector>

#include "Seams.h"

namespace orvik::test {

class RecordingSound : public ISound {
 public:
  void PlayOnce(const std::string& path) override { events.push_back("once " + path); }
  void PlayLooping(const std::string& path) override { events.push_back("loop " + path); }
  void Stop() override { events.push_back("stop"); }
  std::vector<std::string> events;
};

}  // namespace orvik::test
