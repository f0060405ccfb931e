// orvik-at: send AT commands to the card and print what it answers.

#include <getopt.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Discovery.h"
#include "Log.h"
#include "ModemLink.h"
#include "PortAccess.h"
#include "ReplyFramer.h"

namespace {

// Exit statuses as the usage text lists them. kExitNoCard also ends every usage error, such as a
// bad option, a bad --listen value or nothing to do.
constexpr int kExitOk = 0;
constexpr int kExitTimeout = 1;
constexpr int kExitNoCard = 2;
constexpr int kExitRefused = 3;

// Commands whose echo is in none of the framer's tables but whose reply the card frames with texts
// of its own ("+RLOCK:", "+FSET:", "+PRLS:", "*SKT*LEVEL:", "VOICE CALL : BEGIN"), so that the reply
// must not end at its first result line.
constexpr std::array<std::string_view, 5> kSelfFramedCommands = {
    "AT+RLOCK", "AT+FSET", "AT+PRLS", "AT*SKT*LEVEL", "AT$QCCAV"};

// Only ASCII a-z are raised, and every other byte passes unchanged. This lets "at+rlock?" match
// the upper-case names in kSelfFramedCommands.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Whether the program's own framing completes the reply: the echo holds a final-reply text (the
// framer matches the echo as it comes, case and all), or the card frames the reply itself.
bool FramedByTheTables(std::string_view command) {
  // Final-reply texts are searched case-sensitively in the raw command, and the self-framed names
  // after upper-casing. Both are substring tests, so "at+fset=1" becomes "AT+FSET=1" and matches
  // "AT+FSET".
  for (const std::string_view text : orvik::kFinalReplyTexts) {
    if (command.find(text) != std::string_view::npos) return true;
  }
  const std::string upper = Upper(command);
  for (const std::string_view name : kSelfFramedCommands) {
    if (upper.find(name) != std::string::npos) return true;
  }
  return false;
}

void PrintUsage(std::FILE* out) {
  std::fputs(
      "Usage: orvik-at [OPTION]... COMMAND...\n"
      "Send each AT COMMAND to the CDMA2000 1x card and print the reply it frames.\n"
      "\n"
      "Options:\n"
      "  -p, --port PATH       use this tty instead of looking for the card\n"
      "                        (the ORVIK_PORT environment variable does the same)\n"
      "  -l, --long            wait up to 2.6 s for each reply instead of 0.33 s\n"
      "  -x, --hex             print replies as hexadecimal bytes\n"
      "  -L, --listen SECONDS  afterwards, print what the card reports unasked for\n"
      "                        that many seconds\n"
      "  -h, --help            show this help and exit\n"
      "      --version         show the version and exit\n"
      "\n"
      "A reply is complete where the program takes it as complete: at the OK after a\n"
      "text it knows (the echo of ATE1, AT+RSMS=i, AT+RUIMPB=8, ..., or +RLOCK:, +FSET:),\n"
      "or at the end of a report line (ERROR, *SKT*LEVEL:, +PRLS:, VOICE CALL : BEGIN,\n"
      "...). The reply of a command the program's framing does not know (AT, ATI,\n"
      "AT+VOL=2, ATDT#777, ...) is complete at the card's final result line: OK, ERROR,\n"
      "NO CARRIER, BUSY, NO ANSWER, NO DIALTONE or CONNECT.\n"
      "\n"
      "Each reply is printed on one line with the bytes exactly as they came, zero bytes\n"
      "included, control and other bytes as C escapes (\\r, \\n, \\xNN); a command that\n"
      "got no complete reply prints an empty line. A command is refused before anything\n"
      "is sent when it holds a control character or is longer than 510 characters.\n"
      "\n"
      "Exit status: 0 when every command had a reply, 1 when any did not,\n"
      "2 when no card or port could be used, 3 when a command was refused.\n"
      "\n"
      "Example: orvik-at --port /dev/ttyUSB0 ATE1 'AT+RLOCK?'\n",
      out);
}

// Each byte becomes two lower-case hex digits, separated by single spaces: "OK" gives "4f 4b".
// Empty input gives an empty string, which prints as an empty line.
std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Units the card sends, collected on the reader thread for printing on the main thread.
class UnitQueue {
 public:
  // Runs on the reader thread through the link's callback. The waiter is notified after the lock
  // is released, so it can take the unit at once.
  void Push(std::string text) {
    {
      std::lock_guard lock(mutex_);
      units_.push_back(std::move(text));
    }
    arrived_.notify_all();
  }

  // Waits until a unit is there or the deadline passes.
  bool Pop(std::chrono::steady_clock::time_point deadline, std::string& out) {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wake-ups and units queued before the wait began. It returns
    // false only when the deadline passes with the queue still empty; otherwise units leave in
    // arrival order.
    if (!arrived_.wait_until(lock, deadline, [this] { return !units_.empty(); })) return false;
    out = std::move(units_.front());
    units_.pop_front();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::string> units_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string portOption;
  bool longWait = false;
  bool hex = false;
  double listenSeconds = 0;

  static const option kOptions[] = {{"port", required_argument, nullptr, 'p'},
                                    {"long", no_argument, nullptr, 'l'},
                                    {"hex", no_argument, nullptr, 'x'},
                                    {"listen", required_argument, nullptr, 'L'},
                                    {"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {nullptr, 0, nullptr, 0}};
  // The leading "+" stops option parsing at the first non-option word. In "orvik-at ATE1 -x", "-x"
  // is sent as a second command, not taken as an option.
  for (int c; (c = getopt_long(argc, argv, "+p:lxL:h", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'p': portOption = optarg; break;
      case 'l': longWait = true; break;
      case 'x': hex = true; break;
      case 'L': {
        const std::string_view text(optarg);
        // The whole argument must parse as a number between 0 and 86400. "2.5" gives 2.5 s, while
        // "2s" is rejected because ptr stops short of the end.
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), listenSeconds);
        if (ec != std::errc() || ptr != text.data() + text.size() || listenSeconds < 0 ||
            listenSeconds > 86400) {
          std::fprintf(stderr, "orvik-at: --listen takes a number of seconds, not \"%s\"\n", optarg);
          return kExitNoCard;
        }
        break;
      }
      case 'h': PrintUsage(stdout); return kExitOk;
      case 'V': std::puts("orvik-at " ORVIK_VERSION); return kExitOk;
      default: PrintUsage(stderr); return kExitNoCard;
    }
  }
  // After the loop, optind indexes the first non-option word, so every remaining argument is a
  // command.
  std::vector<std::string> commands(argv + optind, argv + argc);
  // With --listen and no commands, the program only listens. With neither, there is nothing to do.
  if (commands.empty() && listenSeconds == 0) {
    PrintUsage(stderr);
    return kExitNoCard;
  }
  // Every command is checked before the port is even looked for. One refused command stops the
  // run, so no earlier valid command goes out either. The message quotes at most 64 characters,
  // escaped.
  for (const std::string& command : commands) {
    if (const std::optional<std::string> why = orvik::CommandRefusal(command)) {
      std::fprintf(stderr, "orvik-at: command \"%s\" refused, %s; nothing was sent\n",
                   orvik::Escaped(command.substr(0, 64)).c_str(), why->c_str());
      return kExitRefused;
    }
  }

  orvik::CDeviceFinder finder(orvik::CDeviceFinder::ExplicitPathFrom(portOption));
  // The PCMCIA search runs first, and the USB search only when it fails. IsExplicit only picks
  // which message is printed.
  if (!finder.FindPcmciaPort() && !finder.FindUsbPort()) {
    if (finder.IsExplicit()) {
      std::fprintf(stderr, "orvik-at: %s does not exist\n",
                   orvik::CDeviceFinder::ExplicitPathFrom(portOption).c_str());
    } else {
      std::fputs("orvik-at: no CDMA2000 1x card found; plug it in, or give its tty with --port\n",
                 stderr);
    }
    return kExitNoCard;
  }

  UnitQueue units;
  // Every unit the link frames lands in the queue, command replies included. The queue is only
  // read in the listening phase below.
  orvik::ModemLink link([&units](std::unique_ptr<orvik::ModemResponse> unit) {
    const auto bytes = unit->bytes();
    units.Push(std::string(bytes.begin(), bytes.end()));
  });
  link.SetPortPath(finder.PortPath());
  if (link.OpenPort() != 0) {
    // PortAccessProblem gives a specific reason when it recognises the open error; otherwise the
    // message is the generic one.
    if (const auto problem = orvik::PortAccessProblem(finder.PortPath(), link.LastOpenError())) {
      std::fprintf(stderr, "orvik-at: %s\n", problem->c_str());
    } else {
      std::fprintf(stderr, "orvik-at: cannot open %s\n", finder.PortPath().c_str());
    }
    return kExitNoCard;
  }

  // Each reply is flushed on its own line, so a reader at the other end of a pipe sees it as soon
  // as it is printed.
  auto print = [hex](std::string_view unit) {
    const std::string line = hex ? Hex(unit) : orvik::Escaped(unit);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };

  int status = kExitOk;
  std::vector<std::string> replies;  // raw bytes
  for (const std::string& command : commands) {
    // Ending at the card's final result line is switched on only for commands the tables do not
    // frame. "ATI" ends at its OK, while "AT+RLOCK?" waits for the framer's own end.
    link.SetResultLineCompletion(!FramedByTheTables(command));
    const std::string text = longWait ? link.SendCommandLong(command) : link.SendCommand(command);
    // An empty text counts as no reply: status becomes 1, an empty line is printed, and the
    // remaining commands are still sent.
    if (text.empty()) {
      status = kExitTimeout;
      print({});
      continue;
    }
    // The raw unit is printed rather than the returned text, so zero bytes and control bytes
    // survive. A copy is kept so the listening phase can skip it.
    const std::vector<std::uint8_t> unit = link.LastReplyUnit();
    std::string reply(unit.begin(), unit.end());
    print(reply);
    replies.push_back(std::move(reply));
  }
  // Switched off again so that units reported unasked during listening end only where the tables
  // end them.
  link.SetResultLineCompletion(false);

  if (listenSeconds > 0) {
    // Every unit reaches the queue, the replies printed above included: skip those once each.
    // Units are raw bytes, as they came.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(listenSeconds));
    std::string unit;
    while (units.Pop(deadline, unit)) {
      // Only the first equal reply is removed, so two identical replies skip two identical units.
      // The loop ends once the deadline passes with the queue empty.
      auto it = std::find(replies.begin(), replies.end(), unit);
      if (it != replies.end()) {
        replies.erase(it);
        continue;
      }
      print(unit);
    }
  }
  // Listening never changes the status: it reflects the commands alone.
  return status;
}
