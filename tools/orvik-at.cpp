// orvik-at: send AT commands to the card and print what it answers.

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "Discovery.h"
#include "Log.h"
#include "ModemLink.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitTimeout = 1;
constexpr int kExitNoCard = 2;

void PrintUsage(std::FILE* out) {
  std::fputs(
      "Usage: orvik-at [OPTION]... COMMAND...\n"
      "Send each AT COMMAND to the CDMA2000 1x card and print the reply it frames.\n"
      "\n"
      "  -p, --port PATH       use this tty instead of looking for the card\n"
      "                        (the ORVIK_PORT environment variable does the same)\n"
      "  -l, --long            wait up to 2.6 s for each reply instead of 0.33 s\n"
      "  -x, --hex             print replies as hexadecimal bytes\n"
      "  -L, --listen SECONDS  afterwards, print what the card reports unasked for\n"
      "                        that many seconds\n"
      "  -h, --help            show this help and exit\n"
      "\n"
      "Each reply is printed on one line, control bytes as C escapes (\\r, \\n, \\xNN);\n"
      "a command that got no complete reply prints an empty line.\n"
      "\n"
      "Exit status: 0 when every command had a reply, 1 when any did not,\n"
      "2 when no card or port could be used.\n"
      "\n"
      "Example: orvik-at --port /dev/ttyUSB0 ATE1 'AT+RLOCK?'\n",
      out);
}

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
                                    {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "+p:lxL:h", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'p': portOption = optarg; break;
      case 'l': longWait = true; break;
      case 'x': hex = true; break;
      case 'L': {
        const std::string_view text(optarg);
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), listenSeconds);
        if (ec != std::errc() || ptr != text.data() + text.size() || listenSeconds < 0 ||
            listenSeconds > 86400) {
          std::fprintf(stderr, "orvik-at: --listen takes a number of seconds, not \"%s\"\n", optarg);
          return kExitNoCard;
        }
        break;
      }
      case 'h': PrintUsage(stdout); return kExitOk;
      default: PrintUsage(stderr); return kExitNoCard;
    }
  }
  std::vector<std::string> commands(argv + optind, argv + argc);
  if (commands.empty() && listenSeconds == 0) {
    PrintUsage(stderr);
    return kExitNoCard;
  }

  orvik::CDeviceFinder finder(orvik::CDeviceFinder::ExplicitPathFrom(portOption));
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
  orvik::ModemLink link([&units](std::unique_ptr<orvik::ModemResponse> unit) {
    units.Push(std::move(unit->text));
  });
  link.SetPortPath(finder.PortPath());
  if (link.OpenPort() != 0) {
    std::fprintf(stderr, "orvik-at: cannot open %s\n", finder.PortPath().c_str());
    return kExitNoCard;
  }

  auto print = [hex](std::string_view unit) {
    const std::string line = hex ? Hex(unit) : orvik::Escaped(unit);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };

  int status = kExitOk;
  std::vector<std::string> replies;
  for (const std::string& command : commands) {
    std::string reply = longWait ? link.SendCommandLong(command) : link.SendCommand(command);
    if (reply.empty()) status = kExitTimeout;
    print(reply);
    if (!reply.empty()) replies.push_back(std::move(reply));
  }

  if (listenSeconds > 0) {
    // Every unit reaches the queue, the replies printed above included: skip those once each.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(listenSeconds));
    std::string unit;
    while (units.Pop(deadline, unit)) {
      auto it = std::find(replies.begin(), replies.end(), unit);
      if (it != replies.end()) {
        replies.erase(it);
        continue;
      }
      print(unit);
    }
  }
  return status;
}
