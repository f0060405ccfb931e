// Feeds arbitrary bytes, as pppd's log pipe could carry them (chat writes what the card sends into
// it), to the line splitter and the log reader: none may crash, lines stay within their bound, the
// state only moves on, and an interface name is always one that is safe inside a sysfs path.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "DialStates.h"
#include "PppdLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  orvik::LogLineSplitter splitter;
  orvik::PppdLogReader reader;
  std::vector<std::string> lines;
  // Reads of varying size, as a pipe gives them.
  for (std::size_t at = 0, step = 1; at < bytes.size(); at += step, step = step % 97 + 1) {
    splitter.Feed(bytes.substr(at, step), lines);
  }
  if (auto last = splitter.Finish()) lines.push_back(std::move(*last));

  int rank = -1;
  for (const std::string& line : lines) {
    if (line.size() > orvik::LogLineSplitter::kMaxLine) std::abort();
    const orvik::PppdLogEvent event = orvik::ParsePppdLogLine(line);
    if (!event.interfaceName.empty() && !orvik::IsInterfaceName(event.interfaceName)) std::abort();
    reader.Line(line);
    if (reader.State()) {
      const int now = orvik::PppdStateRank(*reader.State());
      if (now < rank || now < 0) std::abort();
      rank = now;
      if (orvik::DialStateText(static_cast<int>(*reader.State())).empty()) std::abort();
    }
  }
  if (!reader.InterfaceName().empty() && !orvik::IsInterfaceName(reader.InterfaceName())) std::abort();
  return 0;
}
