// orvik-cardsim: the simulated card on a pseudo-terminal, steered by control lines on stdin.

#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "SimulatedCard.h"

namespace {

using orvik::sim::CardOptions;
using orvik::sim::Coding;
using orvik::sim::LockSetting;
using orvik::sim::SendOutcome;
using orvik::sim::SimulatedCard;

// Writes the whole help text to `out`: main sends it to stdout for --help and exits 0, and to
// stderr for a bad option or a stray argument and exits 2.
void PrintUsage(std::FILE* out) {
  std::fputs(
      "Usage: orvik-cardsim [OPTION]...\n"
      "Serve a simulated CDMA2000 1x card on a pseudo-terminal.\n"
      "\n"
      "The first line on stdout is \"port /dev/pts/N\": give that path to the program as the\n"
      "card's port. Each control line read on stdin is answered with \"ok\" or \"error: ...\".\n"
      "\n"
      "Options:\n"
      "  -t, --transcript FILE  write every byte each way, with direction and time, to FILE\n"
      "  -b, --baud N           pace the card's output at N bits per second (default: unpaced)\n"
      "  -l, --link PATH        keep a symbolic link at PATH to the card's current port\n"
      "  -e, --echo             power on with the echo on (the card powers on with it off)\n"
      "  -s, --stay             keep serving when stdin ends (until SIGINT or SIGTERM)\n"
      "  -h, --help             show this help and exit\n"
      "      --version          show the version and exit\n"
      "\n"
      "Control lines:\n"
      "  sms NUMBER TEXT          a new 8-bit message arrives (stored and announced)\n"
      "  sms-ucs2 NUMBER TEXT     the same, in UCS-2 (TEXT in UTF-8)\n"
      "  store NUMBER TEXT        put an 8-bit message in the card's store without announcing it\n"
      "  store-ucs2 NUMBER TEXT   the same, in UCS-2\n"
      "                           (a NUMBER led by \"+\" is international: +8613800138000)\n"
      "  sms-tricky NUMBER        a new 8-bit message whose text holds OK, ERROR, CNI:, +NORUIM,\n"
      "                           SMSR with their line ends, and <=>\n"
      "  contact NAME NUMBER      add an entry to the card phonebook (NAME may hold blanks)\n"
      "  contacts-fill N          add N generated entries to the card phonebook\n"
      "  ring NUMBER              an incoming call\n"
      "  hangup                   the far end hangs up\n"
      "  answer                   the far end answers an outgoing call\n"
      "  level N                  signal attenuation for the next level reports (0-125)\n"
      "  lock none|pin|puk|blocked|noruim\n"
      "                           the R-UIM state (PIN 1234, PUK 12345678 unless set)\n"
      "  pin NNNN                 set the PIN\n"
      "  puk NNNNNNNN             set the PUK\n"
      "  send-result ok|fail|error|silent [always]\n"
      "                           how the next packet sent ends: +SMSS: 1, 2, 4, or no final\n"
      "                           code (+SMSS: 5 stays); with \"always\" every packet from\n"
      "                           the next on, until changed\n"
      "  noruim                   the card reports its R-UIM gone\n"
      "  drop                     the network drops the data call: \"NO CARRIER\", out of data mode\n"
      "  dial connect|busy|nocarrier|silent\n"
      "                           how the card answers later dials of #777 (default: connect)\n"
      "  unplug                   the card leaves the system (its port disappears)\n"
      "  plug                     the card comes back; prints a new \"port /dev/pts/M\" line\n"
      "  sent                     list the packets sent through the card, with their outcome\n"
      "  fault noanswer|error     the next command gets no answer / an ERROR answer\n"
      "  fault garbage TEXT       the card sends TEXT (C escapes allowed) unasked\n"
      "  fault split CHUNK MS     write replies CHUNK bytes at a time, MS apart (0 0: off)\n"
      "  baud N                   pace the output at N bits per second (0: unpaced)\n"
      "  quit                     stop\n"
      "\n"
      "Example: orvik-cardsim --link /tmp/card & orvik-at --port /tmp/card ATE1 'AT+RLOCK?'\n",
      out);
}

// Flushes after every line because stdout is fully buffered when it is a pipe. A program that
// waits for "ok", "error: ..." or "port ..." would otherwise see nothing until the buffer filled
// or the process ended.
void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Accepts only a whole decimal int. For example, "12" gives 12, while "", "12x", "12 " and "+5"
// give nullopt, and so does a value beyond int's range. A leading "-" is accepted, so callers that
// want a count reject negatives themselves.
std::optional<int> ToInt(std::string_view text) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // `ptr` must reach the end of the text, so trailing characters reject the whole value rather
  // than being ignored.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits off the first blank-separated word.
std::string_view Word(std::string_view& rest) {
  // Only the blank counts as a separator; a tab stays part of a word. When `rest` is empty or all
  // blanks, both the word and `rest` come back empty.
  const std::size_t start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  const std::size_t end = rest.find(' ');
  const std::string_view word = rest.substr(0, end);
  // Only the single blank after the word is removed. With rest "sms 0811  hi there", Word gives
  // "sms", then "0811", and leaves " hi there", so a message text keeps any further blanks.
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return word;
}

// Turns \r, \n and \xHH into their bytes. Any other escaped character stands for itself, so "\\"
// gives one backslash. A backslash at the very end is kept as it is.
std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    // Advances past the backslash: from here `i` indexes the escaped character.
    const char c = text[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 'x' && i + 2 < text.size()) {
      // Needs two characters after the 'x'. For "\x41", `i` is 1 and 1 + 2 < 4, so "41" is read as
      // hex 0x41 and `i` moves to the last digit. For "\x4" the test fails, and 'x' and '4' are
      // copied as plain characters.
      unsigned value = 0;
      std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
      out += static_cast<char>(value);
      i += 2;
    } else out += c;
  }
  return out;
}

// Carries out one control line; false for "quit".
bool Control(SimulatedCard& card, std::string_view line) {
  // The verb is the first word; each branch below takes its arguments from `rest` with Word, or
  // uses all of what is left as free text.
  std::string_view rest = line;
  const std::string_view verb = Word(rest);
  auto error = [](const std::string& why) { Say("error: " + why); };

  // A blank line is ignored with no reply at all, neither "ok" nor "error".
  if (verb.empty()) return true;
  if (verb == "quit") return false;
  // The four verbs share one path: the suffix picks the coding, and the prefix picks announce
  // (DeliverSms) or store quietly (StoreSms). Everything after the number is the text, blanks
  // included.
  if (verb == "sms" || verb == "sms-ucs2" || verb == "store" || verb == "store-ucs2") {
    const std::string_view number = Word(rest);
    const Coding coding = verb.ends_with("ucs2") ? Coding::Ucs2 : Coding::Bits8;
    const bool ok = verb.starts_with("sms") ? card.DeliverSms(number, rest, coding)
                                            : card.StoreSms(number, rest, coding);
    // Both arms yield void, so the conditional is used only to pick which single reply is printed.
    ok ? Say("ok") : error("the card refuses this message (number of digits, 1 to 160 bytes of text)");
  } else if (verb == "sms-tricky") {
    const std::string_view number = Word(rest);
    // The tricky text goes through the same DeliverSms path as an 8-bit "sms", so only the number
    // comes from the control line.
    card.DeliverSms(number, orvik::sim::kTrickySmsText, Coding::Bits8)
        ? Say("ok")
        : error("the card refuses this message (number of digits, or its store is full)");
  } else if (verb == "contacts-fill") {
    const auto count = ToInt(Word(rest));
    // "return error(...), true" prints the error and then returns true through the comma operator:
    // the control loop goes on after a bad line.
    if (!count || *count < 0) return error("usage: contacts-fill N"), true;
    // When the card fills up part way, FillPhonebook returns fewer than asked, and the reply
    // reports both counts.
    const int added = card.FillPhonebook(*count);
    added == *count ? Say("ok")
                    : error("the card phonebook is full: added " + std::to_string(added) + " of " +
                            std::to_string(*count));
  } else if (verb == "contact") {
    // The number is the last word and the name is everything before the last blank, so "contact
    // Ann Lee 0811" adds the name "Ann Lee" with number "0811". Extra blanks after the verb stay
    // in the name.
    const std::size_t lastBlank = rest.find_last_of(' ');
    if (lastBlank == std::string_view::npos) return error("usage: contact NAME NUMBER"), true;
    const int index = card.AddContact(rest.substr(0, lastBlank), rest.substr(lastBlank + 1));
    index ? Say("ok") : error("the card phonebook refuses this entry");
  } else if (verb == "ring") {
    // Only the first word after "ring" is passed on; Ring's false result covers both a call
    // already on and a refused number.
    card.Ring(Word(rest)) ? Say("ok") : error("a call is already on, or the number is not a number");
  } else if (verb == "hangup") {
    card.FarEndHangup();
    Say("ok");
  } else if (verb == "answer") {
    card.FarEndAnswer();
    Say("ok");
  } else if (verb == "level") {
    // The value is passed to SetLevel unchecked beyond being an int.
    const auto value = ToInt(Word(rest));
    if (!value) return error("usage: level N"), true;
    card.SetLevel(*value);
    Say("ok");
  } else if (verb == "lock") {
    const std::string_view what = Word(rest);
    if (what == "none") card.SetLock(LockSetting::None);
    else if (what == "pin") card.SetLock(LockSetting::Pin);
    else if (what == "puk") card.SetLock(LockSetting::Puk);
    else if (what == "blocked") card.SetLock(LockSetting::Blocked);
    else if (what == "noruim") card.SetLock(LockSetting::NoRuim);
    else return error("usage: lock none|pin|puk|blocked|noruim"), true;
    Say("ok");
  } else if (verb == "pin" || verb == "puk") {
    const std::string_view code = Word(rest);
    // A PIN must be 4 to 8 digits and a PUK exactly 8. Any non-digit, including a sign, is refused
    // before the card sees the code.
    const bool valid = !code.empty() && code.find_first_not_of("0123456789") == std::string_view::npos &&
                       (verb == "pin" ? code.size() >= 4 && code.size() <= 8 : code.size() == 8);
    if (!valid) return error(verb == "pin" ? "a PIN has 4 to 8 digits" : "a PUK has 8 digits"), true;
    verb == "pin" ? card.SetPin(std::string(code)) : card.SetPuk(std::string(code));
    Say("ok");
  } else if (verb == "send-result") {
    const std::string_view what = Word(rest);
    const std::string_view scope = Word(rest);
    std::optional<SendOutcome> outcome;
    // The outcome word is matched against SendOutcomeName, so the accepted words are exactly the
    // names that "sent" prints.
    for (const SendOutcome o : {SendOutcome::Delivered, SendOutcome::Refused, SendOutcome::Failed,
                                SendOutcome::Silent}) {
      if (what == orvik::sim::SendOutcomeName(o)) outcome = o;
    }
    // Rejects an unknown outcome, a second word other than "always", and any third word.
    if (!outcome || !(scope.empty() || scope == "always") || !Word(rest).empty()) {
      return error("usage: send-result ok|fail|error|silent [always]"), true;
    }
    // Without "always" only the next packet gets this outcome; with it every packet from the next
    // on does, until changed.
    scope.empty() ? card.SetNextSendOutcome(*outcome) : card.SetSendOutcomeForAll(*outcome);
    Say("ok");
  } else if (verb == "noruim") {
    card.ReportNoRuim();
    Say("ok");
  } else if (verb == "drop") {
    card.DropDataCall() ? Say("ok") : error("no data call is on");
  } else if (verb == "dial") {
    const std::string_view what = Word(rest);
    // The setting holds for every later dial of the data number, not just the next one.
    if (what == "connect") card.SetDialAnswer(orvik::sim::DialAnswer::Connect);
    else if (what == "busy") card.SetDialAnswer(orvik::sim::DialAnswer::Busy);
    else if (what == "nocarrier") card.SetDialAnswer(orvik::sim::DialAnswer::NoCarrier);
    else if (what == "silent") card.SetDialAnswer(orvik::sim::DialAnswer::Silent);
    else return error("usage: dial connect|busy|nocarrier|silent"), true;
    Say("ok");
  } else if (verb == "unplug") {
    card.Unplug();
    Say("ok");
  } else if (verb == "plug") {
    std::string why;
    // The port handler runs inside Plug on this thread, so the new "port ..." line is printed
    // before the "ok".
    card.Plug(&why) ? Say("ok") : error(why);
  } else if (verb == "sent") {
    // One "sent RECEIVER OUTCOME TEXT" line per packet in sending order, with the text passed
    // through Escape, and a final "ok" ends the list.
    for (const auto& sent : card.SentMessages()) {
      Say("sent " + sent.receiver + " " + orvik::sim::SendOutcomeName(sent.outcome) + " " +
          orvik::sim::Escape(sent.text));
    }
    Say("ok");
  } else if (verb == "fault") {
    const std::string_view what = Word(rest);
    if (what == "noanswer") {
      card.MuteNextCommand();
    } else if (what == "error") {
      card.FailNextCommand();
    } else if (what == "garbage") {
      // Everything after "garbage " is unescaped, blanks included, so "fault garbage OK\r\n" sends
      // the bytes of a final reply unasked.
      card.SendGarbage(Unescape(rest));
    } else if (what == "split") {
      const auto chunk = ToInt(Word(rest));
      const auto pause = ToInt(Word(rest));
      // Both numbers must be present and not negative; "fault split 0 0" goes back to whole
      // writes.
      if (!chunk || !pause || *chunk < 0 || *pause < 0) return error("usage: fault split CHUNK MS"), true;
      card.SetSplitWrites(static_cast<std::size_t>(*chunk), orvik::sim::Millis(*pause));
    } else {
      return error("usage: fault noanswer|error|garbage TEXT|split CHUNK MS"), true;
    }
    Say("ok");
  } else if (verb == "baud") {
    const auto value = ToInt(Word(rest));
    if (!value || *value < 0) return error("usage: baud N"), true;
    card.SetBaud(*value);
    Say("ok");
  } else {
    // The unknown verb is echoed back in the error so the sender can tell which line was refused.
    error("unknown control line: " + std::string(verb));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CardOptions options;
  bool stay = false;
  // --version has no short letter; its value 'V' can only come from the long option.
  static const option kLongOptions[] = {
      {"transcript", required_argument, nullptr, 't'}, {"baud", required_argument, nullptr, 'b'},
      {"link", required_argument, nullptr, 'l'},       {"echo", no_argument, nullptr, 'e'},
      {"stay", no_argument, nullptr, 's'},             {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},          {nullptr, 0, nullptr, 0}};
  for (int opt; (opt = ::getopt_long(argc, argv, "t:b:l:esh", kLongOptions, nullptr)) != -1;) {
    switch (opt) {
      case 't': options.transcriptPath = optarg; break;
      case 'b': {
        const auto baud = ToInt(optarg);
        if (!baud || *baud < 0) {
          std::fprintf(stderr, "orvik-cardsim: --baud wants a number of bits per second\n");
          return 2;
        }
        options.baud = *baud;
        break;
      }
      case 'l': options.linkPath = optarg; break;
      case 'e': options.echoAtPowerOn = true; break;
      case 's': stay = true; break;
      case 'h': PrintUsage(stdout); return 0;
      case 'V': std::puts("orvik-cardsim " ORVIK_VERSION); return 0;
      default: PrintUsage(stderr); return 2;
    }
  }
  // The program takes no operands: any word left after the options is a usage error.
  if (optind < argc) {
    PrintUsage(stderr);
    return 2;
  }

  // Signals are taken as control events in the loop below, never by the card's thread.
  sigset_t signals;
  // The signals are blocked before the card's thread is started, and a new thread inherits the
  // mask. So SIGINT, SIGTERM and SIGHUP reach the process only through the signalfd read in the
  // loop. Ignoring SIGPIPE makes a write to a closed reader fail instead of killing the process.
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  const int signalFd = ::signalfd(-1, &signals, SFD_CLOEXEC);

  SimulatedCard card(options);
  // Every port change of the card is printed as a "port PATH" line for whoever reads stdout.
  card.SetPortHandler([](const std::string& path) { Say("port " + path); });
  std::string why;
  if (!card.Start(&why)) {
    std::fprintf(stderr, "orvik-cardsim: %s\n", why.c_str());
    return 1;
  }

  // Bytes read but not yet ended by a newline, since a control line may arrive across several
  // reads.
  std::string pending;
  bool stdinOpen = true;
  for (;;) {
    // After stdin ends (with --stay), the fd -1 makes poll skip that entry, so the loop then waits
    // only for a signal.
    pollfd fds[2] = {{stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}, {signalFd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any of the three signals ends serving; the signal record is never read, because the process
    // stops right away.
    if (fds[1].revents & POLLIN) break;
    // POLLHUP or POLLERR without POLLIN still leads to a read, which then returns 0 or fails and
    // takes the end-of-input path.
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // At end of input, a last line without a newline is still carried out. Then the program stops,
    // unless --stay keeps the card served until a signal.
    if (n <= 0) {
      if (!pending.empty() && !Control(card, pending)) break;
      pending.clear();
      if (!stay) break;
      stdinOpen = false;
      continue;
    }
    pending.append(buffer, static_cast<std::size_t>(n));
    bool quit = false;
    // Carries out every complete line in the buffer in order. A "quit" stops at once, and the
    // lines after it are dropped.
    for (std::size_t end; !quit && (end = pending.find('\n')) != std::string::npos;) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      // A CR before the newline is removed, so CRLF control lines work the same as LF ones.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      quit = !Control(card, line);
    }
    if (quit) break;
  }
  // Reached on quit, end of input, a signal or a poll failure; Stop gives up the pty and removes
  // the link.
  card.Stop();
  return 0;
}
