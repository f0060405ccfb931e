// Framing cost of a long reply: the card phonebook listing, completing on its last byte.
// Compares rescanning the accumulated text with the rule on every byte against the framer's
// incremental decision, and prints "ratio: N" (rescan time over framer time) for 10,000 bytes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "ReplyFramer.h"
#include "RecordingReporter.h"

namespace {

// "AT+RUIMPB=8" echoed, entry lines, "OK\r\n" as the last four of exactly `size` bytes.
std::string PhonebookReply(std::size_t size) {
  std::string reply = "AT+RUIMPB=8\r\r\n";
  const std::string tail = "\r\nOK\r\n";
  for (int index = 1; reply.size() + tail.size() < size; ++index) {
    reply += "+RUIMPB: 0," + std::to_string(index) + ",0812" + std::to_string(1000000 + index) +
             ",Contact " + std::to_string(index) + "        \r\n";
  }
  reply.resize(size - tail.size(), ' ');
  return reply + tail;
}

void BM_RescanRule(benchmark::State& state) {
  const std::string reply = PhonebookReply(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::string text;
    std::size_t units = 0;
    for (const char c : reply) {
      text.push_back(c);
      if (orvik::IsCompleteUnit(text)) {
        ++units;
        text.clear();
      }
    }
    if (units != 1) state.SkipWithError("reply did not frame into one unit");
    benchmark::DoNotOptimize(units);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.counters["ns/byte"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

void BM_Framer(benchmark::State& state) {
  const std::string reply = PhonebookReply(static_cast<std::size_t>(state.range(0)));
  std::size_t units = 0;
  orvik::ReplyFramer framer([&units](std::unique_ptr<orvik::ModemResponse>) { ++units; });
  for (auto _ : state) {
    units = 0;
    for (const char c : reply) framer.Feed(static_cast<std::uint8_t>(c));
    if (units != 1) state.SkipWithError("reply did not frame into one unit");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.counters["ns/byte"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

// "AT+RSMS=0" for a UCS-2 message of 70 characters whose text holds "OK\r\n" and report texts:
// the framer steps over the text by its length byte. Shows the cost per byte of such a reply.
std::string MessageReply() {
  std::string reply = "AT+RSMS=0\r\r\n+RSMS: 0,018613800138000";
  reply.append(50, '\0');
  reply += ",0020040321205507,0400";
  std::string text = "OK\r\nCNI:0811111\r\nERROR\r\n";
  text.resize(70, 'x');
  reply += static_cast<char>(2 * text.size());
  for (const char c : text) {
    reply += '\0';
    reply += c;
  }
  return reply + "\r\n\r\nOK\r\n";
}

void BM_FramerMessageReply(benchmark::State& state) {
  const std::string reply = MessageReply();
  std::size_t units = 0;
  orvik::ReplyFramer framer([&units](std::unique_ptr<orvik::ModemResponse>) { ++units; });
  for (auto _ : state) {
    units = 0;
    for (const char c : reply) framer.Feed(static_cast<std::uint8_t>(c));
    if (units != 1) state.SkipWithError("reply did not frame into one unit");
  }
  state.counters["ns/byte"] = benchmark::Counter(
      static_cast<double>(reply.size()), benchmark::Counter::kIsIterationInvariantRate |
                                             benchmark::Counter::kInvert);
}

BENCHMARK(BM_RescanRule)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Framer)->Arg(1250)->Arg(2500)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramerMessageReply)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  orvik::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto naive = reporter.times.find("BM_RescanRule/10000");
  const auto ours = reporter.times.find("BM_Framer/10000");
  if (naive == reporter.times.end() || ours == reporter.times.end() || ours->second <= 0) {
    std::puts("ratio: unavailable (run both benchmarks at 10000 bytes)");
    return 1;
  }
  std::printf("ratio: %.0f\n", naive->second / ours->second);
  return 0;
}
