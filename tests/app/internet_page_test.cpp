// The Internet page's connection: the dial's progress, its two attempts, the connection's figures,
// a drop noticed by the watch, the usage record, and the refusals, with a scripted dialler.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FakePrompts.h"
#include "InternetPage.h"
#include "PppdDialUp.h"

namespace orvik {
namespace {

using namespace std::chrono_literals;

// Each attempt answers its polls with the statuses given, one per poll, and then keeps the last.
class ScriptedDialUp : public IDialUp {
 public:
  // When false, Available returns false and writes its reason; in the refusal cases this is the
  // one that gives "Cannot find modem" without a box.
  bool available = true;
  // One entry per Dial, taken from the front; once the queue is empty, every further Dial fails
  // with "nothing scripted".
  std::deque<std::vector<DialStatus>> attempts;
  // Latched true by Poll on a Connected status and cleared only by HangUp or by a test that makes
  // the line drop.
  bool connected = false;
  // Returned unchanged by Counters, so a test can change the figures between the page's reads.
  ByteCounts counters;
  int dials = 0, hangUps = 0;
  // Every request passed to Dial in order, including one that fails for lack of a script.
  std::vector<DialRequest> requests;

  bool Available(std::string* why) override {
    if (!available && why) *why = "pppd is not installed (install the ppp package)";
    return available;
  }
  // The count and the request are recorded before the script is checked, so a dial that fails
  // still counts.
  bool Dial(const DialRequest& request, std::string* why) override {
    ++dials;
    requests.push_back(request);
    if (attempts.empty()) {
      if (why) *why = "nothing scripted";
      return false;
    }
    script_ = attempts.front();
    attempts.pop_front();
    // Active from here until a failed status or HangUp.
    active_ = true;
    return true;
  }
  // An empty script answers with a default status. Otherwise each poll takes the front status,
  // except the last one, which repeats: with {OpenPort, Failed(ConnectDevice)} the first poll
  // gives OpenPort and every later poll gives the failure.
  DialStatus Poll() override {
    if (script_.empty()) return {};
    const DialStatus status = script_.front();
    if (script_.size() > 1) script_.erase(script_.begin());
    if (status.state == static_cast<int>(DialState::Connected)) connected = true;
    // A failure ends activity but leaves connected as it was.
    if (status.failed) active_ = false;  // the dialler has ended
    return status;
  }
  bool IsConnected() override { return connected; }
  ByteCounts Counters() override { return counters; }
  // Clears both flags but not script_, so a later Poll would still give the last scripted status.
  void HangUp() override {
    ++hangUps;
    connected = false;
    active_ = false;
  }
  bool Active() override { return active_; }

 private:
  std::vector<DialStatus> script_;
  bool active_ = false;
};

// A status that has not failed, with 0 in the third field and an empty reason.
DialStatus At(DialState state) { return {static_cast<int>(state), false, 0, {}}; }
// Like At, but with the failed flag set and the error and reason given.
DialStatus Failed(DialState state, int error, std::string reason) {
  return {static_cast<int>(state), true, error, std::move(reason)};
}

// Wires the page to the scripted dialler and the fake prompts, and records each callback so tests
// can check what happened and in what order.
class InternetPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CInternetPage::Services s;
    s.dialUp = &dialUp_;
    s.prompts = &prompts_;
    // Called each time the page asks, so a change to request_ before a click changes what the page
    // checks and dials.
    s.request = [this] { return request_; };
    s.releasePort = [this] { events_.push_back("release"); };
    s.resumePort = [this] { events_.push_back("resume"); };
    s.onSession = [this](const SessionFigures& f) { sessions_.push_back(f); };
    // The month comes with the figures; the drop test compares it with the current month.
    s.onEnded = [this](const SessionFigures& f, int month) {
      ended_.push_back(f);
      months_.push_back(month);
    };
    page_.SetServices(std::move(s));
  }

  // Every status text the page shows, in order, while `condition` is awaited.
  std::vector<QString> StatusesUntil(const std::function<bool()>& condition, int ms = 5000) {
    std::vector<QString> seen;
    // The result is ignored; callers assert the state afterwards. Only texts that differ from the
    // last one recorded are kept, so repeats collapse, and a text shown between two samples can be
    // missed.
    [[maybe_unused]] const bool met = QTest::qWaitFor(
        [&] {
          const QString now = page_.StatusText();
          if (seen.empty() || seen.back() != now) seen.push_back(now);
          return condition();
        },
        ms);
    return seen;
  }

  ScriptedDialUp dialUp_;
  test::FakePrompts prompts_;
  DialRequest request_{"/dev/ttyUSB0", "#777", "j6", "j6"};
  // Declared after dialUp_ and prompts_, so it is destroyed before them, while the pointers it was
  // given are still valid.
  CInternetPage page_;
  std::vector<std::string> events_;
  std::vector<SessionFigures> sessions_;
  std::vector<SessionFigures> ended_;
  std::vector<int> months_;
};

TEST_F(InternetPageTest, DialsShowsItsProgressAndConnects) {
  dialUp_.attempts.push_back({At(DialState::OpenPort), At(DialState::ConnectDevice), At(DialState::DeviceConnected),
                              At(DialState::AllDevicesConnected), At(DialState::Authenticate),
                              At(DialState::Authenticated), At(DialState::Connected)});
  page_.ConnectButton()->click();
  // Clicking sets kDialling and releases the port at once, before any poll.
  EXPECT_EQ(page_.connectionState(), CInternetPage::kDialling);
  EXPECT_EQ(events_, std::vector<std::string>{"release"});
  EXPECT_EQ(page_.ConnectButton()->accessibleName(), QStringLiteral("Dialling"));
  const auto seen = StatusesUntil([&] { return page_.connectionState() == CInternetPage::kConnected; });
  // Seven scripted states give nine texts: "Dialing..." before the first poll, and "Connected"
  // after "Connected!".
  EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("Dialing..."), QStringLiteral("Opening Port..."),
                                        QStringLiteral("Connecting Device..."), QStringLiteral("Device Connected"),
                                        QStringLiteral("All Devices Connected"), QStringLiteral("Authenticating..."),
                                        QStringLiteral("Authenticated"), QStringLiteral("Connected!"),
                                        QStringLiteral("Connected")}));
  EXPECT_EQ(page_.ConnectButton()->accessibleName(), QStringLiteral("Disconnect"));
  EXPECT_FALSE(page_.IsConnectionIdle());
  EXPECT_EQ(dialUp_.requests.at(0).number, "#777");

  // The button is ignored while dialling: only one dial was made.
  EXPECT_EQ(dialUp_.dials, 1);
}

// The first attempt fails at ConnectDevice after OpenPort; the second fails at its first poll. The
// page tries no third time.
TEST_F(InternetPageTest, TwoFailedAttemptsGiveTheCardBack) {
  dialUp_.attempts.push_back({At(DialState::OpenPort), Failed(DialState::ConnectDevice, 8, "the connect script failed")});
  dialUp_.attempts.push_back({Failed(DialState::Disconnected, 0, "no carrier")});
  page_.ConnectButton()->click();
  page_.ConnectButton()->click();  // while dialling: nothing
  // The wait ends when the status reads "j6" again, so that is the last text in seen.
  const auto seen = StatusesUntil([&] { return page_.StatusText() == QStringLiteral("j6"); }, 4000);
  EXPECT_EQ(dialUp_.dials, 2);
  EXPECT_EQ(dialUp_.hangUps, 1);  // the error's; the dial that only reached "Disconnected" is over
  EXPECT_NE(std::find(seen.begin(), seen.end(), QStringLiteral("Connect unsuccessfully")), seen.end());
  EXPECT_EQ(seen[seen.size() - 2], QStringLiteral("Disconnected"));
  EXPECT_EQ(page_.connectionState(), CInternetPage::kIdle);
  // The port is released once and resumed once: no resume between the two attempts.
  EXPECT_EQ(events_, (std::vector<std::string>{"release", "resume"}));
  EXPECT_EQ(page_.ConnectButton()->accessibleName(), QStringLiteral("Connect"));
  // Nothing connected, so no usage is reported.
  EXPECT_TRUE(ended_.empty());
}

TEST_F(InternetPageTest, ADropIsNoticedAndRecordedFromTheFigures) {
  // The figures at connection time are the baseline that later figures are measured from.
  dialUp_.counters = {1000, 500};
  dialUp_.attempts.push_back({At(DialState::Connected)});
  page_.ConnectButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_.connectionState() == CInternetPage::kConnected; }));
  // The received count grows past the 32-bit range (5,000,000,000 > 4,294,967,295), so the figures
  // must stay 64-bit: 1000 + 5e9 − 1000 = 5e9 received, 2048 sent.
  dialUp_.counters = {1000 + 5'000'000'000ull, 500 + 2048};
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sessions_.empty(); }, 3000));
  EXPECT_EQ(sessions_.back().received, 5'000'000'000ull);
  EXPECT_EQ(sessions_.back().sent, 2048u);
  // Less than a minute since connecting, so the text begins with zero hours and zero minutes.
  EXPECT_EQ(page_.SessionText().left(6), QStringLiteral("00:00:"));

  // The line drops by itself; the watch finds it gone.
  dialUp_.connected = false;
  // The ended figures below are still 5e9/2048, so the page reports the last figures it read, not
  // zero minus the baseline.
  dialUp_.counters = {};  // its counters are gone with it
  // Called directly, in place of the page's timed watch.
  page_.CheckConnection();
  EXPECT_EQ(page_.connectionState(), CInternetPage::kIdle);
  EXPECT_EQ(page_.StatusText(), QStringLiteral("disconnected"));
  ASSERT_EQ(ended_.size(), 1u);
  EXPECT_EQ(ended_[0].received, 5'000'000'000ull);
  EXPECT_EQ(ended_[0].sent, 2048u);
  EXPECT_EQ(months_[0], QDate::currentDate().month());
  EXPECT_TRUE(page_.SessionText().isEmpty());
  // After the drop the status goes back to "j6", and only then is the port resumed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_.StatusText() == QStringLiteral("j6"); }, 2000));
  EXPECT_EQ(events_.back(), "resume");
}

// The first three requests each carry one extra character (a space, a semicolon, a double quote)
// and are refused with a box. An unavailable dialler is refused with a status text and no box.
TEST_F(InternetPageTest, RefusalsSayWhyAndDialNothing) {
  struct Case {
    DialRequest request;
    bool available;
    QString status;
    bool box;
  };
  const Case cases[] = {
      {{"/dev/ttyUSB0", "#777 1", "j6", "j6"}, true, QStringLiteral("j6"), true},
      {{"/dev/ttyUSB0", "#777;ATH", "j6", "j6"}, true, QStringLiteral("j6"), true},
      {{"/dev/ttyUSB0", "#777", "j6\"", "j6"}, true, QStringLiteral("j6"), true},
      {{"/dev/ttyUSB0", "#777", "j6", "j6"}, false, QStringLiteral("Cannot find modem"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.number + " " + c.request.userName);
    request_ = c.request;
    dialUp_.available = c.available;
    prompts_.Clear();
    // Reset before each case, so the status check shows whether the click changed it.
    page_.SetStatusText(QStringLiteral("j6"));
    page_.ConnectButton()->click();
    EXPECT_EQ(page_.StatusText(), c.status);
    // The dial counter is never reset, so a dial in any case also fails every case after it.
    EXPECT_EQ(dialUp_.dials, 0);
    EXPECT_EQ(prompts_.Shown().size(), c.box ? 1u : 0u);
    EXPECT_EQ(page_.connectionState(), CInternetPage::kIdle);
  }
}

// EndConnection hangs up and reports the usage before it returns, with no waiting.
TEST_F(InternetPageTest, EndingTheProgramHangsUpAndRecords) {
  dialUp_.attempts.push_back({At(DialState::Connected)});
  page_.ConnectButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_.connectionState() == CInternetPage::kConnected; }));
  page_.EndConnection();
  EXPECT_EQ(dialUp_.hangUps, 1);
  EXPECT_EQ(ended_.size(), 1u);
  EXPECT_EQ(page_.connectionState(), CInternetPage::kIdle);
}

// Whole days are dropped: 330 s gives 00:05:30, and 25 h gives 01:00:00.
TEST(InternetPageText, SessionTimeLosesWholeDays) {
  EXPECT_EQ(CInternetPage::SessionTimeText(0), QStringLiteral("00:00:00"));
  EXPECT_EQ(CInternetPage::SessionTimeText(330), QStringLiteral("00:05:30"));
  EXPECT_EQ(CInternetPage::SessionTimeText(25 * 3600), QStringLiteral("01:00:00"));
}

}  // namespace
}  // namespace orvik

namespace orvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The unnamed stream is flushed and closed at the end of the statement, and any earlier content is
// replaced.
void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// The page over the real pppd dialler, with a stand-in pppd that writes a real dial's log: two
// failed attempts, then a connection, a drop noticed by the watch, and the record of it.
TEST(InternetPageWithPppd, StandInPppdEndToEnd) {
  // The directory name carries the process id, and anything left from an earlier run is removed
  // first.
  const fs::path dir = fs::path(::testing::TempDir()) / ("page-pppd-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "run");
  fs::create_directories(dir / "lock");
  fs::create_directories(dir / "peers");
  fs::copy_file(ORVIK_PEERS_FILE, dir / "peers" / "orvik-manager");
  // A sysfs-like tree under sysfsRoot; rx 1000 and tx 200 are the baseline for the usage asserted
  // at the end.
  const fs::path net = dir / "sys" / "class" / "net" / "ppp0";
  WriteText(net / "flags", "0x1091\n");
  WriteText(net / "statistics" / "rx_bytes", "1000\n");
  WriteText(net / "statistics" / "tx_bytes", "200\n");
  ::setenv("ORVIK_FAKE_PPPD_DIR", (dir / "run").c_str(), 1);
  PppdOptions options;
  options.pppdPath = ORVIK_FAKE_PPPD;
  options.chatPath = "/bin/true";
  options.peersDir = dir / "peers";
  options.sysfsRoot = dir / "sys";
  options.lockDir = dir / "lock";
  options.stopGrace = 300ms;
  PppdDialUp dialUp(options);

  test::FakePrompts prompts;
  std::vector<SessionFigures> ended;
  std::vector<std::string> events;
  CInternetPage page;
  CInternetPage::Services s;
  s.dialUp = &dialUp;
  s.prompts = &prompts;
  s.request = [] { return DialRequest{"/dev/null", "#777", "card", "s3cret"}; };
  s.releasePort = [&] { events.push_back("release"); };
  s.resumePort = [&] { events.push_back("resume"); };
  s.onEnded = [&](const SessionFigures& f, int) { ended.push_back(f); };
  page.SetServices(std::move(s));

  // The same as the fixture's helper, but with a 15-second limit.
  auto statusesUntil = [&](const std::function<bool()>& condition) {
    std::vector<QString> seen;
    [[maybe_unused]] const bool met = QTest::qWaitFor(
        [&] {
          if (seen.empty() || seen.back() != page.StatusText()) seen.push_back(page.StatusText());
          return condition();
        },
        15000);
    return seen;
  };

  ::setenv("ORVIK_FAKE_PPPD_SCENE", "nocarrier", 1);
  page.ConnectButton()->click();
  // The "nocarrier" scene fails both attempts, so the failure text appears exactly twice.
  auto seen = statusesUntil([&] { return page.StatusText() == QStringLiteral("j6"); });
  EXPECT_EQ(std::count(seen.begin(), seen.end(), QStringLiteral("Connect unsuccessfully")), 2)
      << ::testing::PrintToString(seen);
  EXPECT_EQ(page.connectionState(), CInternetPage::kIdle);
  // The events can come after the status change, so they are waited for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return events == std::vector<std::string>{"release", "resume"}; }, 3000));

  ::setenv("ORVIK_FAKE_PPPD_SCENE", "connect", 1);
  page.ConnectButton()->click();
  seen = statusesUntil([&] { return page.connectionState() == CInternetPage::kConnected; });
  ASSERT_EQ(page.connectionState(), CInternetPage::kConnected) << ::testing::PrintToString(seen);
  // The texts come in the dial's order; pppd may pass a stage between two polls of the page.
  const std::vector<QString> order = {
      QStringLiteral("Dialing..."),       QStringLiteral("Opening Port..."),       QStringLiteral("Port Opened"),
      QStringLiteral("Connecting Device..."), QStringLiteral("Device Connected"), QStringLiteral("All Devices Connected"),
      QStringLiteral("Authenticating..."), QStringLiteral("Authenticated"),      QStringLiteral("Connected!"),
      QStringLiteral("Connected")};
  // Checks that seen is a subsequence of order: each text is searched for from the place of the
  // one before. Texts may be skipped, but a text from earlier in the dial fails the check.
  auto at = order.begin();
  for (const QString& text : seen) {
    at = std::find(at, order.end(), text);
    ASSERT_NE(at, order.end()) << text.toStdString() << " out of the dial's order";
  }
  EXPECT_EQ(seen.front(), QStringLiteral("Dialing..."));
  EXPECT_NE(std::find(seen.begin(), seen.end(), QStringLiteral("Connected!")), seen.end());
  EXPECT_EQ(seen.back(), QStringLiteral("Connected"));
  // The ended usage is the growth from the baseline: 5000 − 1000 = 4000 received, 900 − 200 = 700
  // sent.
  WriteText(net / "statistics" / "rx_bytes", "5000\n");
  WriteText(net / "statistics" / "tx_bytes", "900\n");

  // The network drops the line; the watch finds it gone and records the connection.
  WriteText(dir / "run" / "hangup", "");
  // The page is asked only after the dialler has seen the drop; asked earlier, it would still find
  // the line up.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialUp.IsConnected(); }, 5000));
  page.CheckConnection();
  EXPECT_EQ(page.connectionState(), CInternetPage::kIdle);
  EXPECT_EQ(page.StatusText(), QStringLiteral("disconnected"));
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].received, 4000u);
  EXPECT_EQ(ended[0].sent, 700u);
  // Waits until the dialler is no longer active before the environment and the directory are
  // cleared.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialUp.Active(); }, 5000));
  ::unsetenv("ORVIK_FAKE_PPPD_DIR");
  ::unsetenv("ORVIK_FAKE_PPPD_SCENE");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orvik
