// The program's diagnostic log: one line per event, prefixed with the subsystem.
// Lines go to stderr unless a sink is installed (tests capture them).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orvik {

using LogSink = std::function<void(std::string_view line)>;

// Writes "subsystem: text" as one line. Safe from any thread.
void LogLine(std::string_view subsystem, std::string_view text);

// Replaces the sink; an empty function restores stderr. Returns the previous sink.
LogSink SetLogSink(LogSink sink);

// "label: strerror(err)", the form used for failed system calls.
std::string SystemError(std::string_view label, int err);

// The bytes as printable text: CR, LF, TAB and backslash as C escapes, other control and
// non-ASCII bytes as \xNN.
std::string Escaped(std::string_view bytes);

}  // namespace orvik
