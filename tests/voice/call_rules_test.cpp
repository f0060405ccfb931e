// The call rules as the Phone page drives them: each scenario is a table of events with the
// commands sent to the card, what the page is told to do, and the state afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "CallRules.h"

namespace orvik {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

class FakeClock : public IClock {
 public:
  system_clock::time_point now = sys_days{2024y / March / 5} + 14h + 3min + 22s;
  system_clock::time_point Now() const override { return now; }
};

class RecordingView : public CallRules::View {
 public:
  std::vector<std::string> events;
  std::vector<EndedCall> ended;

  void ShowNumber(const std::string& text) override { events.push_back("number:" + text); }
  void ShowCallTime(const std::string& text) override { events.push_back("time:" + text); }
  void ShowClock(const std::string& text) override { events.push_back("clock:" + text); }
  void ShowVolume(int level) override { events.push_back("volume:" + std::to_string(level)); }
  void StartRing() override { events.push_back("ring:on"); }
  void StopRing() override { events.push_back("ring:off"); }
  void StartCallTimer() override { events.push_back("timer2:on"); }
  void StopCallTimer() override { events.push_back("timer2:off"); }
  void StartEndTimer() override { events.push_back("timer3:on"); }
  void StopEndTimer() override { events.push_back("timer3:off"); }
  void ShowPhonePage() override { events.push_back("page"); }
  void CallEnded(const EndedCall& call) override {
    events.push_back("record:" + call.record);
    ended.push_back(call);
  }
};

struct Step {
  std::string event;
  std::vector<std::string> sent;  // commands, and "pause N" for the job's pauses
  std::vector<std::string> view;
  int state;
};

const std::string kAnswerReply = "AT$QCCAV\r\r\nOK\r\n\r\nVOICE CALL : BEGIN\r\n";

class CallRulesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("TZ", "UTC", 1);
    tzset();
  }

  FakeClock clock;
  RecordingView view;
  // The card's reply to each command; any other command is answered "OK".
  std::map<std::string, std::string> replies{{"AT$QCCAV", kAnswerReply}};
  CallRules rules{view, clock, [](const std::string& number) {
                    return number == "0811111" ? std::string("Alice") : std::string("Unknown name");
                  }};
  std::vector<std::string> sent;

  void Run(CardJob job) {
    RunToEnd(job, [&](const Wait& wait) {
      if (wait.IsPause()) {
        sent.push_back("pause " + std::to_string(wait.pause.count()));
        return;
      }
      const std::string& command = wait.exchange->command;
      sent.push_back(command);
      const auto reply = replies.find(command);
      wait.exchange->reply.text = reply != replies.end() ? reply->second : command + "\r\r\nOK\r\n";
    });
  }

  void Do(const std::string& event) {
    const std::size_t blank = event.find(' ');
    const std::string verb = event.substr(0, blank);
    const std::string arg = blank == std::string::npos ? std::string() : event.substr(blank + 1);
    if (verb == "key") Run(rules.KeyPress(arg[0]));
    else if (verb == "clear") rules.Clear();
    else if (verb == "dial") Run(rules.Dial());
    else if (verb == "hangup") Run(rules.HangUp());
    else if (verb == "cni") Run(rules.OnCallReport("\r\nRING\r\n\r\nCNI:" + arg + "\r\n"));
    else if (verb == "begin") Run(rules.OnCallReport("\r\nVOICE CALL : BEGIN\r\n"));
    else if (verb == "end") Run(rules.OnCallReport("\r\nVOICE CALL : END\r\n"));
    else if (verb == "missed") Run(rules.OnCallReport("\r\nMISSED_CALL : 0811111\r\n"));
    else if (verb == "tick") Run(rules.ClockTick());
    else if (verb == "calltick") rules.CallTimerTick();
    else if (verb == "timer3") rules.EndTimerFired();
    else if (verb == "gone") rules.CardGone();
    else if (verb == "request") EXPECT_TRUE(rules.RequestDial(arg));
    else if (verb == "refused-request") EXPECT_FALSE(rules.RequestDial(arg));
    else if (verb == "wait") clock.now += seconds(std::stoi(arg));
    else FAIL() << "no such event: " << event;
  }

  void Play(const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      SCOPED_TRACE("step " + std::to_string(i) + ": " + step.event);
      sent.clear();
      view.events.clear();
      Do(step.event);
      EXPECT_EQ(sent, step.sent);
      EXPECT_EQ(view.events, step.view);
      EXPECT_EQ(rules.State(), step.state);
    }
  }
};

const std::vector<std::string> kLevelOffAndPause{"AT*SKT*LEVEL=0", "pause 100"};
const std::vector<std::string> kRingingAlice{"timer3:off", "number:Incoming Call:\r\nAlice", "ring:on"};

TEST_F(CallRulesTest, TypingAndClearingWhileIdle) {
  Play({
      {"key 1", {}, {"number:1"}, 0},
      {"key 2", {}, {"number:12"}, 0},
      {"clear", {}, {"number:1"}, 0},
      {"clear", {}, {"number:j6"}, 0},
      {"clear", {}, {"number:j6"}, 0},
      // Nothing to dial.
      {"dial", {}, {}, 0},
  });
  EXPECT_EQ(rules.Typed(), "");
  // Any other key is no key.
  Run(rules.KeyPress('a'));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(rules.Typed(), "");
}

// Dial, the far end answers, key tones, the call timer, the end; then an incoming call answered
// after it is a call in.
TEST_F(CallRulesTest, OutgoingCallThenAnIncomingOne) {
  Play({
      {"key 0", {}, {"number:0"}, 0},
      {"key 8", {}, {"number:08"}, 0},
      {"key 1", {}, {"number:081"}, 0},
      {"dial", {"AT*SKT*LEVEL=0", "pause 100", "AT+CDV081;"}, {"timer3:off"}, 0},
      // Dialling: a second Dial sends nothing.
      {"dial", {}, {}, 0},
      {"wait 3", {}, {}, 0},
      {"begin", kLevelOffAndPause, {"timer3:off", "number:Call:081", "timer2:on"}, 1},
      {"key *", {"at+dtmf=10", "pause 100"}, {"number:081*"}, 1},
      {"key #", {"at+dtmf=11", "pause 100"}, {"number:081*#"}, 1},
      {"key 5", {"at+dtmf=5", "pause 100"}, {"number:081*#5"}, 1},
      {"clear", {}, {}, 1},
      {"dial", {}, {}, 1},
      {"wait 65", {}, {}, 1},
      {"calltick", {}, {"time:00:01:05"}, 1},
      // A repeated beginning neither restarts the call nor moves its start.
      {"begin", {}, {}, 1},
      {"wait 1", {}, {}, 1},
      // The record keeps the number dialled, not the tones; the time runs to the end.
      {"end",
       {"AT*SKT*LEVEL=7"},
       {"number:Phone is offline", "timer2:off", "time:", "record:081,2024/Mar/05 14:03:25,00:01:06,1", "timer3:on"},
       0},
      {"end", {}, {}, 0},
      {"missed", {}, {}, 0},
      {"timer3", {}, {"timer3:off", "number:j6", "time:"}, 0},
      {"cni 0811111", kLevelOffAndPause, kRingingAlice, 4},
      {"dial",
       {"AT$QCCAV", "AT*SKT*LEVEL=0", "pause 100"},
       {"ring:off", "timer3:off", "number:Connect to object", "timer2:on"},
       2},
      {"wait 9", {}, {}, 2},
      {"end",
       {"AT*SKT*LEVEL=7"},
       {"number:Phone is offline", "timer2:off", "record:0811111,2024/Mar/05 14:04:31,00:00:09,0", "timer3:on"},
       0},
  });
  ASSERT_EQ(view.ended.size(), 2u);
  EXPECT_EQ(view.ended[0], (EndedCall{"081,2024/Mar/05 14:03:25,00:01:06,1", CallKind::Out, "00:01:06"}));
  EXPECT_EQ(view.ended[1].kind, CallKind::In);
}

// An outgoing call the far end never answered, and a call longer than a day.
TEST_F(CallRulesTest, UnansweredDialAndLongCall) {
  rules.RequestDial("0811");
  Run(rules.ClockTick());
  Play({
      {"end", {"AT*SKT*LEVEL=7"}, {"number:Phone is offline", "timer2:off", "time:", "record:0811,,,1", "timer3:on"}, 0},
      // The card reports a call that began without a dial or a ring: a call in.
      {"begin", kLevelOffAndPause, {"timer3:off", "number:Connect to object", "timer2:on"}, 2},
      {"wait 90061", {}, {}, 2},
      {"calltick", {}, {"time:01:01:01"}, 2},
      {"end",
       {"AT*SKT*LEVEL=7"},
       {"number:Phone is offline", "timer2:off", "record:,2024/Mar/05 14:03:22,01:01:01,0", "timer3:on"},
       0},
  });
}

TEST_F(CallRulesTest, IncomingCallAnsweredRingsOnceAndKeepsItsStart) {
  Play({
      {"cni 0811111", kLevelOffAndPause, kRingingAlice, 4},
      // The card repeats the caller's identity while it rings: no second ring, no new start.
      {"wait 4", {}, {}, 4},
      {"cni 0811111", {}, {}, 4},
      // Tones are not sent outside an outgoing call, but the key is shown.
      {"key 5", {}, {"number:08111115"}, 4},
      {"clear", {}, {}, 4},
      // The answer's reply holds the call's beginning: the call begins without a report.
      {"dial",
       {"AT$QCCAV", "AT*SKT*LEVEL=0", "pause 100"},
       {"ring:off", "timer3:off", "number:Connect to object", "timer2:on"},
       2},
      {"begin", {}, {}, 2},
      {"key 7", {}, {"number:08111117"}, 2},
      {"wait 10", {}, {}, 2},
      {"hangup", {"AT+CHV0"}, {}, 2},
      {"end",
       {"AT*SKT*LEVEL=7"},
       {"number:Phone is offline", "timer2:off", "record:0811111,2024/Mar/05 14:03:26,00:00:10,0", "timer3:on"},
       0},
  });
  EXPECT_EQ(rules.CallNumber(), "");
}

// An answer whose reply lacks the beginning waits for the card's report, and the ring has stopped.
TEST_F(CallRulesTest, AnswerWithoutTheBeginningInItsReply) {
  replies["AT$QCCAV"] = "AT$QCCAV\r\r\nOK\r\n";
  Play({
      {"cni 0811111", kLevelOffAndPause, kRingingAlice, 4},
      {"dial", {"AT$QCCAV"}, {"ring:off"}, 4},
      // Answered: the end of the call ends it (it never connected, so it counts as missed).
      {"end", {"AT*SKT*LEVEL=7"}, {"number:Phone is offline", "timer2:off", "record:0811111,2024/Mar/05 14:03:22,,2", "timer3:on"}, 0},
  });
}

TEST_F(CallRulesTest, MissedCallLeavesRingingAtOnceAndWritesOneRecord) {
  Play({
      {"cni 0811111", kLevelOffAndPause, kRingingAlice, 4},
      // The card's end of a ringing call is followed by "MISSED_CALL :".
      {"end", {}, {}, 4},
      {"missed",
       {"AT*SKT*LEVEL=7"},
       {"number:Missed Call:\r\nAlice", "timer2:off", "ring:off", "record:0811111,2024/Mar/05 14:03:22,,2", "timer3:on"},
       0},
      // Within the three seconds: Hang up and Dial find no call to record or answer.
      {"hangup", {"AT+CHV0"}, {}, 0},
      {"dial", {}, {}, 0},
      {"missed", {}, {}, 0},
      // A new call within the three seconds stops timer 3, so it is not reset to idle.
      {"cni 0822222", kLevelOffAndPause, {"timer3:off", "number:Incoming Call:\r\nUnknown name", "ring:on"}, 4},
      {"timer3", {}, {"timer3:off"}, 4},
  });
  EXPECT_EQ(view.ended.size(), 1u);
}

TEST_F(CallRulesTest, RejectedCallWritesOneMissedRecord) {
  Play({
      {"cni 0811111", kLevelOffAndPause, kRingingAlice, 4},
      {"hangup",
       {"AT+CHV0", "AT*SKT*LEVEL=7"},
       {"timer2:off", "ring:off", "record:0811111,2024/Mar/05 14:03:22,,2", "number:j6", "time:"},
       0},
      // What the card sends after a rejection writes nothing more.
      {"end", {}, {}, 0},
      {"missed", {}, {}, 0},
  });
  EXPECT_EQ(view.ended.size(), 1u);
  EXPECT_EQ(view.ended[0].duration, "");
}

TEST_F(CallRulesTest, HangUpTriesFiveTimesWithoutOk) {
  for (const std::string reply : {"", "AT+CHV0\r\r\nERROR\r\n"}) {
    replies["AT+CHV0"] = reply;
    sent.clear();
    Run(rules.HangUp());
    EXPECT_EQ(sent, std::vector<std::string>(5, "AT+CHV0"));
  }
}

TEST_F(CallRulesTest, CallerWithoutNumber) {
  Play({
      {"cni", kLevelOffAndPause, {"timer3:off", "number:Unkown Number", "ring:on"}, 4},
      {"missed",
       {"AT*SKT*LEVEL=7"},
       {"number:Missed Call:\r\nUnkown Number", "timer2:off", "ring:off", "record:,2024/Mar/05 14:03:22,,2", "timer3:on"},
       0},
  });
}

// A dial the card does not take leaves no outgoing call believed: the next call is a call in.
TEST_F(CallRulesTest, RefusedDialLeavesNoOutgoingCall) {
  for (const std::string reply : {"AT+CDV0811;\r\r\nERROR\r\n", ""}) {
    SCOPED_TRACE(reply);
    replies["AT+CDV0811;"] = reply;
    view.ended.clear();
    for (const char* key : {"key 0", "key 8", "key 1", "key 1"}) Do(key);
    Play({
        {"dial", {"AT*SKT*LEVEL=0", "pause 100", "AT+CDV0811;", "AT*SKT*LEVEL=7"}, {"timer3:off"}, 0},
        {"cni 0811111", kLevelOffAndPause, kRingingAlice, 4},
        {"dial", {"AT$QCCAV", "AT*SKT*LEVEL=0", "pause 100"}, {"ring:off", "timer3:off", "number:Connect to object", "timer2:on"}, 2},
        {"end", {"AT*SKT*LEVEL=7"}, {"number:Phone is offline", "timer2:off", "record:0811111,2024/Mar/05 14:03:22,00:00:00,0", "timer3:on"}, 0},
        {"timer3", {}, {"timer3:off", "number:j6", "time:"}, 0},
    });
    ASSERT_EQ(view.ended.size(), 1u);
    EXPECT_EQ(view.ended[0].kind, CallKind::In);
  }
}

TEST_F(CallRulesTest, RequestDialOnlyFromIdleAndNeverAnswers) {
  Play({
      {"refused-request 0811-111", {}, {}, 0},
      {"refused-request ", {}, {}, 0},
      {"request 0811111", {}, {"number:0811111", "page"}, 0},
      {"tick", {"AT*SKT*LEVEL=0", "pause 100", "AT+CDV0811111;"}, {"clock:2024/03/05 14:03", "timer3:off"}, 0},
      {"tick", {}, {"clock:2024/03/05 14 03"}, 0},
      // While the dialled call goes out, and while it is on, no other dial is taken.
      {"refused-request 0822222", {}, {}, 0},
      {"begin", kLevelOffAndPause, {"timer3:off", "number:Call:0811111", "timer2:on"}, 1},
      {"refused-request 0822222", {}, {}, 1},
      {"end", {"AT*SKT*LEVEL=7"}, {"number:Phone is offline", "timer2:off", "time:", "record:0811111,2024/Mar/05 14:03:22,00:00:00,1", "timer3:on"}, 0},
      // Asked for, then a call rings before the tick: the tick does not answer it.
      {"request 0822222", {}, {"number:0822222", "page"}, 0},
      {"cni 0811111", kLevelOffAndPause, kRingingAlice, 4},
      {"refused-request 0822222", {}, {}, 4},
      {"tick", {}, {"clock:2024/03/05 14:03"}, 4},
  });
  EXPECT_FALSE(rules.DialPending());
}

// A ring-in that comes while the page waits on its pending dial: the dial job finds the ring and
// does nothing.
TEST_F(CallRulesTest, PendingDialJobFindsARingingCall) {
  ASSERT_TRUE(rules.RequestDial("0822222"));
  CardJob dial = rules.ClockTick();
  Run(rules.OnCallReport("\r\nRING\r\n\r\nCNI:0811111\r\n"));
  sent.clear();
  Run(std::move(dial));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(rules.State(), 4);
}

TEST_F(CallRulesTest, CardGoneEndsTheCall) {
  Play({
      {"request 0811", {}, {"number:0811", "page"}, 0},
      {"tick", {"AT*SKT*LEVEL=0", "pause 100", "AT+CDV0811;"}, {"clock:2024/03/05 14:03", "timer3:off"}, 0},
      {"begin", kLevelOffAndPause, {"timer3:off", "number:Call:0811", "timer2:on"}, 1},
      {"wait 30", {}, {}, 1},
      {"gone", {}, {"number:Phone is offline", "timer2:off", "time:", "record:0811,2024/Mar/05 14:03:22,00:00:30,1", "timer3:on"}, 0},
      {"end", {}, {}, 0},
      {"cni 0811111", kLevelOffAndPause, kRingingAlice, 4},
      {"gone", {}, {"number:Phone is offline", "timer2:off", "ring:off", "record:0811111,2024/Mar/05 14:03:52,,2", "timer3:on"}, 0},
      {"gone", {}, {}, 0},
  });
  // Work that waited on the card when it went away does not carry on.
  CardJob ring = rules.OnCallReport("\r\nRING\r\n\r\nCNI:0811111\r\n");
  rules.CardGone();
  sent.clear();
  Run(std::move(ring));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(rules.State(), 0);

  // A dial under way when the card goes: nothing is believed afterwards.
  for (const char* key : {"key 0", "key 8"}) Do(key);
  CardJob dial = rules.Dial();
  auto wait = dial.Next();
  ASSERT_TRUE(wait && !wait->IsPause());
  rules.CardGone();
  while (auto next = dial.Next()) {
    if (next->exchange) next->exchange->reply.text = "OK";
  }
  EXPECT_TRUE(rules.Idle());
  EXPECT_FALSE(rules.Outgoing());
}

TEST_F(CallRulesTest, Volume) {
  CallRules quiet(view, clock, {}, "9");  // a stored level that is no level starts at 4
  EXPECT_EQ(quiet.VolumeLevel(), 4);
  view.events.clear();
  quiet.Start();
  EXPECT_EQ(view.events, (std::vector<std::string>{"number:j6", "time:", "volume:4"}));
  Run(quiet.VolumeUp());
  Run(quiet.ApplyVolume());
  for (int i = 0; i < 5; ++i) Run(quiet.VolumeDown());
  EXPECT_EQ(sent, (std::vector<std::string>{"AT+VOL=4", "AT+VOL=3", "AT+VOL=2", "AT+VOL=1", "AT+VOL=0"}));
  EXPECT_EQ(quiet.VolumeLevel(), 0);
  const int pictures[] = {210, 207, 208, 209, 206};
  for (int level = 0; level <= 4; ++level) EXPECT_EQ(VolumePicture(level), pictures[level]);
  EXPECT_EQ(VolumePicture(5), 0);
}

TEST(CallerNumber, ComesFromTheCallerIdLineAndHoldsOnlyDialCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"\r\nRING\r\n\r\nCNI:0811111\r\n", "0811111"},
      {"\r\nRING\r\n\r\nCNI:\r\n", ""},
      {"CNI:", ""},
      {"CNI: +62*811#\r\n", "+62*811#"},
      // Leftovers before the report never join the number.
      {"\x01\x02GNIR 0099 RING\r\n\r\nCNI:0811\r\n", "0811"},
      {"RING\r\nCNI:0811,1\r\n", "0811"},
      {"RING\r\nCNI:IGN0811\r\n", ""},
      {std::string("CNI:08\0" "11\r\n", 11), "08"},
      {"CNI:" + std::string(32, '1'), std::string(32, '1')},
      {"CNI:" + std::string(33, '1'), ""},
      {"RING\r\n", ""},
  };
  for (const auto& [unit, number] : cases) EXPECT_EQ(CallerNumber(unit), number) << unit;
}

}  // namespace
}  // namespace orvik
