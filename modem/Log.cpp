/*
 * Routes every log line through one process-wide sink and one LogRepeatLimiter, both
 * function-local statics guarded by a single mutex. LogLine builds "subsystem: text", asks the
 * limiter under the lock and writes only what it admits. FlushLog writes pending summaries, and
 * SetLogSink swaps the sink and resets the limiter. The limiter keeps one Entry per distinct line,
 * moving it from burst to held back to a summary at doubling intervals.
 */
#include "Log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace orvik {
namespace {

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

LogRepeatLimiter& Limiter() {
  static LogRepeatLimiter limiter;
  return limiter;
}

// With SinkMutex() held.
void Write(std::string line) {
  if (Sink()) {
    Sink()(line);
  } else {
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
}

}  // namespace

void LogLine(std::string_view subsystem, std::string_view text) {
  std::string line;
  line.reserve(subsystem.size() + text.size() + 2);
  line.append(subsystem).append(": ").append(text);
  // The lock covers both Admit and Write, so counts stay consistent and lines from different
  // threads never interleave.
  std::lock_guard lock(SinkMutex());
  if (std::optional<std::string> admitted = Limiter().Admit(line, LogRepeatLimiter::Clock::now())) {
    Write(std::move(*admitted));
  }
}

LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(SinkMutex());
  LogSink previous = std::move(Sink());
  Sink() = std::move(sink);
  // Resetting the limiter drops every held-back count that was not yet summarised.
  Limiter() = LogRepeatLimiter();
  return previous;
}

void FlushLog() {
  std::lock_guard lock(SinkMutex());
  for (std::string& line : Limiter().Flush(LogRepeatLimiter::Clock::now())) Write(std::move(line));
}

std::optional<std::string> LogRepeatLimiter::Admit(std::string_view line, Clock::time_point now) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.line == line; });
  if (it == entries_.end()) {
    // At kMaxLines, the entry seen longest ago is evicted by a linear scan over at most 64
    // entries.
    if (entries_.size() >= kMaxLines) {
      entries_.erase(std::min_element(entries_.begin(), entries_.end(),
                                      [](const Entry& a, const Entry& b) {
                                        return a.lastSeen < b.lastSeen;
                                      }));
    }
    Entry& e = entries_.emplace_back();
    e.line = line;
    e.written = 1;
    e.since = e.lastSeen = now;
    return std::string(line);
  }

  Entry& e = *it;
  // For example, an entry last seen at t=0 that arrives again at t=600 s starts a new episode.
  const bool newEpisode = now - e.lastSeen >= kForget;
  e.lastSeen = now;
  if (newEpisode) {
    // Written at once, with what the last episode held back.
    std::string out = WithCount(line, e.heldBack, now - e.since);
    e.written = 1;
    e.heldBack = 0;
    e.since = now;
    e.interval = kFirstInterval;
    return out;
  }
  // The first occurrence sets written to 1 and the third reaches kBurst, which starts the summary
  // period: with the default interval, nextSummary lands 10 s later.
  if (e.written < kBurst) {
    if (++e.written == kBurst) {
      e.since = now;
      e.nextSummary = now + e.interval;
    }
    return std::string(line);
  }
  if (now < e.nextSummary) {
    ++e.heldBack;
    return std::nullopt;
  }
  // For example, if the burst ends at t=0, seven repeats are held back before 10 s and one more
  // arrives at 12 s, the output is "line (7 more times in the last 12 s)". The interval then grows
  // 10, 20, 40 and so on, capped at 3600 s.
  std::string out = WithCount(line, e.heldBack, now - e.since);
  e.heldBack = 0;
  e.since = now;
  e.interval = std::min(e.interval * 2, std::chrono::seconds(kLongestInterval));
  e.nextSummary = now + e.interval;
  return out;
}

std::vector<std::string> LogRepeatLimiter::Flush(Clock::time_point now) {
  std::vector<std::string> lines;
  for (Entry& e : entries_) {
    // Entries with nothing held back produce no summary line.
    if (e.heldBack == 0) continue;
    lines.push_back(WithCount(e.line, e.heldBack, now - e.since));
    e.heldBack = 0;
    e.since = now;
  }
  return lines;
}

std::string LogRepeatLimiter::WithCount(std::string_view line, long long heldBack,
                                        Clock::duration span) {
  std::string out(line);
  if (heldBack == 0) return out;
  // The span is truncated to whole seconds, so a span of 0.9 s reads "0 s".
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(span).count();
  out += " (" + std::to_string(heldBack) + (heldBack == 1 ? " more time" : " more times") +
         " in the last " + std::to_string(seconds) + " s)";
  return out;
}

std::string SystemError(std::string_view label, int err) {
  char buf[256];
  // GNU strerror_r returns the message, which may or may not live in buf.
  const char* msg = strerror_r(err, buf, sizeof buf);
  std::string out(label);
  out.append(": ").append(msg);
  return out;
}

std::string Escaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  // The reservation is only a lower bound, because escaped bytes grow to two or four characters.
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    switch (b) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default:
        // Bytes 0x00–0x1f other than the named escapes, plus 0x7f and above, become two lowercase
        // hex digits, so 0x1b prints as "\x1b".
        if (b < 0x20 || b >= 0x7f) {
          out += "\\x";
          out += kHex[b >> 4];
          out += kHex[b & 15];
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace orvik
