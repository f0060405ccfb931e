// The AT command line as the link sends it: the command followed by CR ("%s\r"), built in a
// 512-byte buffer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvik {

inline constexpr std::size_t kCommandLineSize = 512;
// The command, its CR and the terminator must fit the buffer.
inline constexpr std::size_t kLongestCommand = kCommandLineSize - 2;

// Why the command cannot go out as one command line, or nullopt when it can. A command is refused
// when it is too long for the buffer, or when it holds a control character (a CR or a zero byte
// would end the line early; the others have no place in a command).
std::optional<std::string> CommandRefusal(std::string_view command);

}  // namespace orvik
