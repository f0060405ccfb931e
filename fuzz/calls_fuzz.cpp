// Feeds arbitrary texts to the readers of the card's call reports and of call records, and drives
// the call rules with them as reports: nothing may crash, a caller's number holds only dial
// characters, and every record the rules write reads back with its kind.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "CallHistory.h"
#include "CallRules.h"
#include "CommandBuilder.h"

namespace {

class NullView : public orvik::CallRules::View {
 public:
  void ShowNumber(const std::string&) override {}
  void ShowCallTime(const std::string&) override {}
  void ShowClock(const std::string&) override {}
  void ShowVolume(int) override {}
  void StartRing() override {}
  void StopRing() override {}
  void StartCallTimer() override {}
  void StopCallTimer() override {}
  void StartEndTimer() override {}
  void StopEndTimer() override {}
  void ShowPhonePage() override {}
  void CallEnded(const orvik::EndedCall& call) override {
    const auto kind = orvik::CallRecordKind(call.record);
    if (!kind || *kind != call.kind) std::abort();
    if (orvik::ParseCallRecord(call.record).duration != call.duration) std::abort();
  }
};

void Run(orvik::CardJob job) {
  orvik::RunToEnd(job, [](const orvik::Wait& wait) {
    if (wait.exchange) wait.exchange->reply.text = "OK\r\nVOICE CALL : BEGIN\r\n";
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string number = orvik::CallerNumber(text);
  if (number.size() > orvik::kMaxNumberFieldLength) std::abort();
  for (char c : number) {
    if (!((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+')) std::abort();
  }

  const orvik::CallFields fields = orvik::ParseCallRecord(text);
  if (fields.kind < 0 || orvik::CallDurationSeconds(fields.duration) < 0) std::abort();
  (void)orvik::CallRecordKind(text);

  // The text as every kind of call report, in a ring, an answer and an end.
  orvik::SystemClock clock;
  NullView view;
  orvik::CallRules rules(view, clock, [](const std::string& n) { return n; });
  const std::string unit(text);
  Run(rules.OnCallReport("CNI:" + unit));
  Run(rules.OnCallReport(unit));
  Run(rules.Dial());
  Run(rules.OnCallReport(unit));
  Run(rules.HangUp());
  rules.CardGone();
  return 0;
}
