// The Phone page against a scripted card: its controls, the keypad and the keyboard, a call out with
// key tones, the volume, a ringing call answered, rejected and cut off by the card's removal.
// Renderings of the page land in screens/ here.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QTest>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "PhonePage.h"
#include "SetWavePage.h"
#include "Settings.h"
#include "SkinImages.h"

namespace orvik {
namespace {

namespace ids = phone_ids;
using namespace std::chrono_literals;

// Runs each job to its end at once: every command is kept, the card answers "OK" unless a reply
// is scripted for the command.
class ScriptedCard : public ICardJobs {
 public:
  // Each job runs to its end inside this call: pauses are skipped and never recorded, so sent
  // holds only the commands, in the order the job issued them.
  void RunCardJob(CardJob job) override {
    RunToEnd(job, [this](const Wait& wait) {
      if (wait.IsPause()) return;
      sent.push_back(wait.exchange->command);
      const auto it = replies.find(wait.exchange->command);
      // A command with no scripted reply gets "OK". A scripted reply can carry a report as well,
      // as at 234, where the answer's reply holds the begin report.
      wait.exchange->reply.text = it == replies.end() ? "OK" : it->second;
    });
  }
  // Returns the commands sent since the last Take and empties the list, so each check sees only
  // what the steps since then sent.
  std::vector<std::string> Take() { return std::exchange(sent, {}); }

  std::vector<std::string> sent;
  std::map<std::string, std::string> replies;
};

// Logs each call as text ("once path", "loop path", "stop"), so a test can compare the whole
// sequence of sound calls at once.
class RecordingSound : public ISound {
 public:
  void PlayOnce(const std::string& path) override { calls.push_back("once " + path); }
  void PlayLooping(const std::string& path) override { calls.push_back("loop " + path); }
  void Stop() override { calls.push_back("stop"); }
  std::vector<std::string> calls;
};

// Now only moves when a test moves it. At 178, adding 65s makes the call time read 00:01:05.
class FixedClock : public IClock {
 public:
  std::chrono::system_clock::time_point Now() const override { return now; }
  std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point{} + 1'700'000'000s;
};

class PhonePageTest : public testing::Test {
 protected:
  // card_, sound_ and clock_ are declared before page_, so they exist when page_ is built. The
  // callbacks record ended calls, show requests and volume levels, and show() lets the page take
  // key clicks and be grabbed.
  PhonePageTest() : page_(card_, Services()) {
    page_.onCallEnded = [this](const EndedCall& call) { ended_.push_back(call); };
    page_.showPhonePage = [this] { ++shown_; };
    page_.onVolumeChanged = [this](int level) { volumes_.push_back(level); };
    page_.show();
  }

  CPhonePage::Services Services() {
    CPhonePage::Services services;
    services.clock = &clock_;
    // Only 5551234 gets a name (Alice). Every other number, such as 5550000 at 251, gets "Unknown
    // name".
    services.lookupName = [](const std::string& number) {
      return number == "5551234" ? std::string("Alice") : std::string("Unknown name");
    };
    // Level 4 is the top: the idle volume text reads 4, Start sends AT+VOL=4, and Volume up does
    // nothing at first.
    services.volumeLevel = "4";
    services.sound = &sound_;
    services.ringPath = "/ring.wav";
    return services;
  }

  CSkinButton* Button(int id) { return FindControl<CSkinButton>(&page_, id); }
  void Click(int id) {
    // A failed ASSERT here returns from Click only; the test goes on, with the failure recorded.
    ASSERT_NE(Button(id), nullptr) << id;
    QTest::mouseClick(Button(id), Qt::LeftButton);
  }
  // OnCallReport returns a card job, and the scripted card runs it at once, so any command the
  // report triggers is in sent when Report returns.
  void Report(const std::string& text) { card_.RunCardJob(page_.OnCallReport(text)); }
  void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&page_, key, modifiers);
  }
  void SaveScreen(const char* name) {
    // ORVIK_SCREENS_DIR must be a string literal macro, because it is joined to "/" at compile
    // time. mkpath makes the folder if it is missing.
    QDir().mkpath(QStringLiteral(ORVIK_SCREENS_DIR));
    EXPECT_TRUE(page_.grab().save(QStringLiteral(ORVIK_SCREENS_DIR "/") + QLatin1String(name)));
  }

  // Members are built in this order and destroyed in reverse, so page_ goes first while the card,
  // sound and clock it points to still exist.
  ScriptedCard card_;
  RecordingSound sound_;
  FixedClock clock_;
  CPhonePage page_;
  std::vector<EndedCall> ended_;
  std::vector<int> volumes_;
  int shown_ = 0;
};

using Strings = std::vector<std::string>;

TEST_F(PhonePageTest, ControlsCarryTheirIdsNamesAndIdleTexts) {
  const struct {
    int id;
    const char* name;
  } buttons[] = {{1005, "1"},    {1006, "2"},  {1007, "3"},     {1008, "4"},       {1009, "5"},
                 {1010, "6"},    {1011, "7"},  {1012, "8"},     {1013, "9"},       {1014, "Star"},
                 {1015, "0"},    {1016, "Hash"}, {1017, "Dial / Answer"}, {1025, "Clear"},
                 {1023, "Hang up"}, {1129, "Volume down"}, {1130, "Volume up"}};
  // SCOPED_TRACE tags every failure in this pass with the button's id.
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.id);
    CSkinButton* button = Button(b.id);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->accessibleName(), QString::fromUtf8(b.name));
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.name));
    EXPECT_TRUE(HasSkinImage(button->ShownImageId()));
    // Every button must lie wholly inside the page's rectangle.
    EXPECT_TRUE(page_.rect().contains(button->geometry()));
  }
  for (int id : {ids::kNumber, ids::kClock, ids::kCallTime, ids::kVolumeText, ids::kVolumePicture, kStatusPictureId}) {
    ASSERT_NE(FindControl(&page_, id), nullptr) << id;
    EXPECT_FALSE(FindControl(&page_, id)->accessibleName().isEmpty()) << id;
  }
  // The idle number field reads "j6", and backspacing past the last digit (146) or Clear (153)
  // brings it back.
  EXPECT_EQ(page_.NumberText(), QStringLiteral("j6"));
  EXPECT_EQ(page_.ClockText(), QString());
  EXPECT_EQ(page_.CallTimeText(), QString());
  EXPECT_EQ(page_.VolumeText(), QStringLiteral("4"));
  // 206 is the picture for level 4, the same as pictures[4] in the volume test.
  EXPECT_EQ(page_.VolumePictureId(), 206);
  // The clock ticks every second from construction, before Start, even though no command goes out.
  EXPECT_TRUE(page_.ClockTimer().isActive());
  EXPECT_EQ(page_.ClockTimer().interval(), 1000);
  EXPECT_TRUE(card_.sent.empty());  // nothing reaches the card before Start()
  EXPECT_TRUE(page_.IsIdle());
  SaveScreen("phone-idle.png");
}

TEST_F(PhonePageTest, KeyboardTypesClearsAndSwallowsEscape) {
  Type(Qt::Key_1);
  Type(Qt::Key_2, Qt::KeypadModifier);
  EXPECT_EQ(page_.NumberText(), QStringLiteral("12"));
  // Escape and a letter leave the number as it is.
  Type(Qt::Key_Escape);
  Type(Qt::Key_A);
  EXPECT_EQ(page_.NumberText(), QStringLiteral("12"));
  // Three backspaces on two digits: the third finds the idle text and leaves it.
  for (int i = 0; i < 3; ++i) Type(Qt::Key_Backspace);
  EXPECT_EQ(page_.NumberText(), QStringLiteral("j6"));
  // Keys reach the page from a focused button too, and the button gives the focus back on release.
  Button(ids::kFirstKey + 4)->setFocus();
  // kFirstKey + 4 is the "5" button. Typing 0 while it has focus still reaches the page and
  // replaces the idle text with "0".
  QTest::keyClick(Button(ids::kFirstKey + 4), Qt::Key_0);
  EXPECT_EQ(page_.NumberText(), QStringLiteral("0"));
  // kFirstKey + 10 is the "0" button, which must not stay drawn down after the key click.
  EXPECT_FALSE(Button(ids::kFirstKey + 10)->isDown());
  Click(ids::kClear);
  EXPECT_EQ(page_.NumberText(), QStringLiteral("j6"));
  EXPECT_TRUE(card_.sent.empty());

  // A held key shows its button pressed until it is let go.
  QTest::keyPress(&page_, Qt::Key_5);
  // The expected id is kPhoneKeyImages + 13, written as 3 * 4 + 1, with 4 the index of the "5"
  // key.
  EXPECT_EQ(Button(ids::kFirstKey + 4)->ShownImageId(), kPhoneKeyImages + 3 * 4 + 1);
  SaveScreen("phone-key-pressed.png");
  QTest::keyRelease(&page_, Qt::Key_5);
  EXPECT_FALSE(Button(ids::kFirstKey + 4)->isDown());
}

TEST_F(PhonePageTest, CallOutWithKeyTonesAndHangUp) {
  page_.Start();
  // Start sends only the volume.
  EXPECT_EQ(card_.Take(), Strings{"AT+VOL=4"});
  Click(ids::kFirstKey + 0);  // 1
  Click(ids::kFirstKey + 1);  // 2
  Click(ids::kFirstKey + 2);  // 3
  Type(Qt::Key_Return);
  // Return dials: level reports are turned off first, then AT+CDV is sent with the digits and a
  // closing ';'.
  EXPECT_EQ(card_.Take(), (Strings{"AT*SKT*LEVEL=0", "AT+CDV123;"}));
  EXPECT_FALSE(page_.IsIdle());
  EXPECT_TRUE(page_.CallOpen());

  // A report wrapped in CR LF pairs is still recognised, and the page shows "Call:" before the
  // number.
  Report("\r\nVOICE CALL : BEGIN\r\n");
  EXPECT_EQ(page_.NumberText(), QStringLiteral("Call:123"));
  EXPECT_TRUE(page_.CallTimer().isActive());
  clock_.now += 65s;
  // qWaitFor polls for up to 3 s while the call timer refreshes the text. 65 s shows as
  // hours:minutes:seconds, 00:01:05.
  ASSERT_TRUE(QTest::qWaitFor([&] { return page_.CallTimeText() == QStringLiteral("00:01:05"); }, 3000));
  SaveScreen("phone-call.png");

  card_.Take();
  Click(ids::kFirstKey + 9);   // *
  Click(ids::kFirstKey + 11);  // #
  Click(ids::kFirstKey + 4);   // 5
  // During a call the keys send tones instead of editing. * is sent as 10, # as 11 and digits as
  // themselves, and each key is still appended to the shown number.
  EXPECT_EQ(card_.Take(), (Strings{"at+dtmf=10", "at+dtmf=11", "at+dtmf=5"}));
  EXPECT_EQ(page_.NumberText(), QStringLiteral("123*#5"));

  // Space hangs up with AT+CHV0.
  Type(Qt::Key_Space);
  EXPECT_EQ(card_.Take(), Strings{"AT+CHV0"});
  Report("VOICE CALL : END");
  EXPECT_EQ(page_.NumberText(), QStringLiteral("Phone is offline"));
  EXPECT_FALSE(page_.CallTimer().isActive());
  // When the call ends, the call timer stops and the end timer starts.
  EXPECT_TRUE(page_.EndTimer().isActive());
  ASSERT_EQ(ended_.size(), 1u);
  EXPECT_EQ(ended_[0].kind, CallKind::Out);
  EXPECT_EQ(ended_[0].duration, "00:01:05");
  // The kept record starts with the dialled digits and a comma.
  EXPECT_EQ(ended_[0].record.substr(0, 4), "123,");  // the tones are not part of the number kept
  EXPECT_TRUE(page_.IsIdle());
  // A second end report for the same call writes nothing.
  Report("VOICE CALL : END");
  EXPECT_EQ(ended_.size(), 1u);
}

TEST_F(PhonePageTest, VolumeButtonsSendShowAndReportTheLevel) {
  Click(ids::kVolumeUp);  // at 4 already: nothing
  EXPECT_TRUE(card_.Take().empty());
  // Pictures indexed by level: 0→210, 1→207, 2→208, 3→209, 4→206.
  const int pictures[] = {210, 207, 208, 209, 206};
  for (int level = 3; level >= 0; --level) {
    Click(ids::kVolumeDown);
    EXPECT_EQ(page_.VolumeText(), QString::number(level));
    EXPECT_EQ(page_.VolumePictureId(), pictures[level]);
  }
  // Volume down at 0 sends nothing, and the Volume up after it sends AT+VOL=1.
  Click(ids::kVolumeDown);  // at 0: nothing
  Click(ids::kVolumeUp);
  EXPECT_EQ(card_.Take(), (Strings{"AT+VOL=3", "AT+VOL=2", "AT+VOL=1", "AT+VOL=0", "AT+VOL=1"}));
  // onVolumeChanged fires once for each command sent, with the same level.
  EXPECT_EQ(volumes_, (std::vector<int>{3, 2, 1, 0, 1}));
  EXPECT_EQ(page_.VolumePictureId(), 207);
}

TEST_F(PhonePageTest, RingingCallShowsTheNameRingsAndIsAnswered) {
  // RING and the caller report arrive in one text. The number is looked up, and the ring loops.
  Report("\r\nRING\r\n\r\nCNI: 5551234\r\n");
  EXPECT_EQ(page_.NumberText(), QStringLiteral("Incoming Call:\r\nAlice"));
  EXPECT_EQ(sound_.calls, Strings{"loop /ring.wav"});
  // The report dispatcher brings the page up for a ringing call, not the page itself.
  SaveScreen("phone-ringing.png");
  // The card repeats the caller's report while it rings: the ring is not restarted.
  Report("CNI: 5551234");
  // A repeated caller report adds no second loop call.
  EXPECT_EQ(sound_.calls, Strings{"loop /ring.wav"});
  // Another page's dial never answers a ringing call.
  EXPECT_FALSE(page_.RequestDial("777"));

  card_.Take();
  card_.replies["AT$QCCAV"] = "VOICE CALL : BEGIN\r\nOK";
  Type(Qt::Key_Enter, Qt::KeypadModifier);
  // The answer command goes first, then level reports are turned off. The begin report in the
  // answer's reply is enough to start the call timer.
  EXPECT_EQ(card_.Take(), (Strings{"AT$QCCAV", "AT*SKT*LEVEL=0"}));
  EXPECT_EQ(sound_.calls, (Strings{"loop /ring.wav", "stop"}));
  EXPECT_EQ(page_.NumberText(), QStringLiteral("Connect to object"));
  EXPECT_TRUE(page_.CallTimer().isActive());

  Click(ids::kHangUp);
  Report("VOICE CALL : END");
  ASSERT_EQ(ended_.size(), 1u);
  EXPECT_EQ(ended_[0].kind, CallKind::In);
  // The record for a call in starts with the caller's number.
  EXPECT_EQ(ended_[0].record.substr(0, 8), "5551234,");
}

TEST_F(PhonePageTest, RejectedRingIsOneMissedCall) {
  Report("CNI:");
  // A caller report with no number shows "Unkown Number", spelled as the page spells it.
  EXPECT_EQ(page_.NumberText(), QStringLiteral("Unkown Number"));
  Report("CNI: 5550000");  // the number comes with a later report
  EXPECT_EQ(page_.NumberText(), QStringLiteral("Incoming Call:\r\nUnknown name"));
  card_.Take();
  Type(Qt::Key_Space);
  // Space while ringing rejects: AT+CHV0, then AT*SKT*LEVEL=7. The ring stops, and the page goes
  // back to its idle text at once.
  EXPECT_EQ(card_.Take(), (Strings{"AT+CHV0", "AT*SKT*LEVEL=7"}));
  EXPECT_EQ(sound_.calls.back(), "stop");
  EXPECT_EQ(page_.NumberText(), QStringLiteral("j6"));
  Report("VOICE CALL : END");
  // The end report and the missed report together give one ended call: Missed, with an empty
  // duration.
  Report("MISSED_CALL :");
  ASSERT_EQ(ended_.size(), 1u);
  EXPECT_EQ(ended_[0].kind, CallKind::Missed);
  EXPECT_EQ(ended_[0].duration, "");
  EXPECT_TRUE(page_.IsIdle());
}

TEST_F(PhonePageTest, RequestDialGoesOutAtTheClockTickAndCardGoneEndsTheCall) {
  // A number containing a comma is refused.
  EXPECT_FALSE(page_.RequestDial("12,34"));
  ASSERT_TRUE(page_.RequestDial("5551234"));
  EXPECT_EQ(shown_, 1);
  EXPECT_EQ(page_.NumberText(), QStringLiteral("5551234"));
  // The dial goes out at the next clock tick, not inside RequestDial, so the test waits up to 3 s
  // for both commands.
  ASSERT_TRUE(QTest::qWaitFor([&] { return card_.sent.size() >= 2; }, 3000));
  EXPECT_EQ(card_.Take(), (Strings{"AT*SKT*LEVEL=0", "AT+CDV5551234;"}));
  EXPECT_FALSE(page_.ClockText().isEmpty());
  Report("VOICE CALL : BEGIN");
  // Removing the card in the middle of a call ends it as a call out and stops the call timer.
  page_.CardGone();
  ASSERT_EQ(ended_.size(), 1u);
  EXPECT_EQ(ended_[0].kind, CallKind::Out);
  EXPECT_TRUE(page_.IsIdle());
  EXPECT_FALSE(page_.CallTimer().isActive());
}

// The window rings through the Voice settings page: its chosen ring loops until the call begins.
TEST(PhonePageRing, RingsThroughTheVoiceSettingsPage) {
  AppSettings settings;
  RecordingSound sound;
  CSetWavePage wave(settings, "/data/", &sound, nullptr);
  ScriptedCard card;
  CPhonePage::Services services;
  services.ringSettings = &wave;
  services.sound = &sound;  // not used while the settings page rings
  services.volumeLevel = "9";  // out of range: starts at 4
  CPhonePage page(card, services);
  EXPECT_EQ(page.VolumeText(), QStringLiteral("4"));
  card.RunCardJob(page.OnCallReport("CNI: 123"));
  ASSERT_EQ(sound.calls.size(), 1u);
  // rfind(..., 0) == 0 is a prefix check: the looped file lies under /data/Sound/Phone/.
  EXPECT_EQ(sound.calls[0].rfind("loop /data/Sound/Phone/", 0), 0u) << sound.calls[0];
  // A plain "OK" carries no begin report, so the ring goes on after PressDial and stops only at
  // the report at 299.
  card.replies["AT$QCCAV"] = "OK";
  page.PressDial();
  card.RunCardJob(page.OnCallReport("VOICE CALL : BEGIN"));
  EXPECT_EQ(sound.calls.back(), "stop");
  EXPECT_EQ(page.NumberText(), QStringLiteral("Connect to object"));
}

}  // namespace
}  // namespace orvik
