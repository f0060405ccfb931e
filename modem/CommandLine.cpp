/*
 * Gives the reason a command cannot go out as one line: longer than kLongestCommand, or holding a
 * byte below 0x20 or 0x7f; otherwise nullopt.
 */
#include "CommandLine.h"

#include "Log.h"

namespace orvik {

std::optional<std::string> CommandRefusal(std::string_view command) {
  if (command.size() > kLongestCommand) {
    return "it has " + std::to_string(command.size()) + " characters; the command line holds " +
           std::to_string(kLongestCommand);
  }
  for (std::size_t i = 0; i < command.size(); ++i) {
    const auto c = static_cast<unsigned char>(command[i]);
    if (c < 0x20 || c == 0x7f) {
      // The reported position is 1-based: a CR at index 3 reads "\r" at position 4.
      return "it holds the control character " + Escaped(command.substr(i, 1)) +
             " at position " + std::to_string(i + 1);
    }
  }
  return std::nullopt;
}

}  // namespace orvik
