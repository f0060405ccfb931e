// The "Voice" and "Message" pages of the Settings sheet against a recording sound and file chooser,
// the program's own wave files as the build leaves them, and the Qt sound player without a device.
// Renderings of both pages land in screens/ here.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "QueuedChooser.h"
#include "RecordingSound.h"
#include "Log.h"
#include "QtSeams.h"
#include "SetSmsPage.h"
#include "SetWavePage.h"
#include "SkinImages.h"
#include "SoundFiles.h"

namespace orvik {
namespace {

namespace wave = set_wave_ids;
namespace sms = set_sms_ids;
constexpr QSize kSheetPage{572, 326};
// The folder ends with a slash, so the sound folders below are formed by plain concatenation.
const std::string kDataDir = "/opt/orvik/share/orvik-manager/";
const std::string kPhoneDir = kDataDir + "Sound/Phone/";
const std::string kSmsDir = kDataDir + "Sound/Sms/";

using test::LogCapture;

// Plays nothing; keeps what it was asked, as "once <path>", "loop <path>" and "stop".
using test::RecordingSound;

using test::QueuedChooser;

QString Screens() {
  const QString dir = QStringLiteral(ORVIK_SCREENS_DIR);
  QDir().mkpath(dir);
  return dir;
}

// processEvents lets pending layout and paint events run before grab, so the saved image shows the
// settled page on the light background.
void Render(QWidget& page, const QString& name) {
  page.resize(kSheetPage);
  page.setStyleSheet(QStringLiteral("background: rgb(240, 244, 250);"));
  page.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(page.grab().save(Screens() + QLatin1Char('/') + name));
}

class WavePageTest : public ::testing::Test {
 protected:
  // A null argument falls back to the fixture's recording sound and chooser. A page with no sound
  // or chooser is therefore built directly, as in WavePageWithoutSeams.
  std::unique_ptr<CSetWavePage> Make(ISound* s = nullptr, IFileChooser* c = nullptr) {
    return std::make_unique<CSetWavePage>(settings_, kDataDir, s ? s : &sound_, c ? c : &chooser_);
  }
  AppSettings settings_;
  RecordingSound sound_;
  QueuedChooser chooser_;
};

TEST_F(WavePageTest, ControlsCarryTheirIdsTextsAndNames) {
  auto page = Make();
  EXPECT_EQ(ControlId(page.get()), wave::kPage);
  EXPECT_EQ(page->windowTitle(), QStringLiteral("Voice"));
  struct Case {
    int id;
    const char* text;
  };
  // Both ring Listen buttons and both Choose buttons share a text, so each is checked by its id as
  // well as by its text.
  const Case cases[] = {{wave::kRingDefault, "Default"},  {wave::kRingSelect, "Select"},
                        {wave::kRingDefaultListen, "Listen"}, {wave::kRingListen, "Listen"},
                        {wave::kRingChoose, "..."},       {wave::kMessageDefault, "Default"},
                        {wave::kMessageSelect, "Select"}, {wave::kMessageListen, "Listen"},
                        {wave::kMessageChoose, "..."}};
  for (const Case& c : cases) {
    auto* button = FindControl<QAbstractButton>(page.get(), c.id);
    ASSERT_NE(button, nullptr) << c.id;
    EXPECT_EQ(button->text(), QString::fromLatin1(c.text)) << c.id;
    EXPECT_FALSE(button->accessibleName().isEmpty()) << c.id;
  }
  for (int id : {wave::kRingPath, wave::kMessagePath}) {
    auto* edit = FindControl<QLineEdit>(page.get(), id);
    ASSERT_NE(edit, nullptr) << id;
    EXPECT_FALSE(edit->accessibleName().isEmpty());
  }
  QStringList groups;
  for (auto* box : page->findChildren<QGroupBox*>()) groups << box->title();
  // Group titles are compared in order, so the Bell group must come before the Message group.
  EXPECT_EQ(groups, (QStringList{QStringLiteral("Bell"), QStringLiteral("Message")}));
}

TEST_F(WavePageTest, FirstRunTakesTheProgramsOwnSoundsWithBothStylesDefault) {
  auto page = Make();
  // With empty settings, both styles read "1" and the paths are the program's own files. RingPath
  // (Serenade.wav) and DefaultRingPath (ringing.wav) differ.
  EXPECT_EQ(page->RingStyle(), "1");
  EXPECT_EQ(page->MessageStyle(), "1");
  EXPECT_EQ(page->RingPath(), kPhoneDir + "Serenade.wav");
  EXPECT_EQ(page->DefaultRingPath(), kPhoneDir + "ringing.wav");
  EXPECT_EQ(page->MessagePath(), kSmsDir + "Alarm.wav");
  EXPECT_TRUE(page->RingDefaultRadio()->isChecked());
  EXPECT_TRUE(page->MessageDefaultRadio()->isChecked());
  EXPECT_EQ(page->RingEdit()->text().toStdString(), kPhoneDir + "Serenade.wav");
  for (QWidget* w : std::initializer_list<QWidget*>{page->RingEdit(), page->RingListenButton(), page->RingChooseButton(),
                                                    page->MessageEdit(), page->MessageListenButton(),
                                                    page->MessageChooseButton()}) {
    // With the default style, the edit, Listen and Choose controls of both groups are disabled;
    // only the default-ring Listen button stays enabled.
    EXPECT_FALSE(w->isEnabled()) << w->accessibleName().toStdString();
  }
  EXPECT_TRUE(page->RingDefaultListenButton()->isEnabled());
  // Nothing is stored before Apply.
  EXPECT_EQ(settings_.phoneVoice, "");
  EXPECT_EQ(settings_.phoneStyle, AppSettings{}.phoneStyle);
}

TEST_F(WavePageTest, StoredValuesAreShownAndSelectEnablesItsGroupOnly) {
  settings_.phoneStyle = "2";
  settings_.phoneVoice = "/home/u/bell.wav";
  settings_.smsStyle = "1";
  settings_.smsVoice = "/home/u/sms.wav";
  auto page = Make();
  EXPECT_TRUE(page->RingSelectRadio()->isChecked());
  EXPECT_TRUE(page->RingEdit()->isEnabled());
  EXPECT_TRUE(page->RingChooseButton()->isEnabled());
  EXPECT_EQ(page->RingEdit()->text(), QStringLiteral("/home/u/bell.wav"));
  EXPECT_FALSE(page->MessageEdit()->isEnabled());

  // Clicking the message Select changes only the message group; the ring group keeps its own
  // state.
  page->MessageSelectRadio()->click();
  EXPECT_EQ(page->MessageStyle(), "2");
  EXPECT_TRUE(page->MessageEdit()->isEnabled());
  EXPECT_TRUE(page->MessageListenButton()->isEnabled());
  EXPECT_TRUE(page->MessageChooseButton()->isEnabled());

  // "Default" for the ring puts the program's own ring files back and disables the file's controls.
  page->RingDefaultRadio()->click();
  EXPECT_EQ(page->RingStyle(), "1");
  EXPECT_EQ(page->RingPath(), kPhoneDir + "Serenade.wav");
  EXPECT_EQ(page->RingEdit()->text().toStdString(), kPhoneDir + "Serenade.wav");
  EXPECT_FALSE(page->RingEdit()->isEnabled());
  EXPECT_FALSE(page->RingListenButton()->isEnabled());
}

TEST_F(WavePageTest, ListenPlaysOnceAndTheRingLoopsUntilStopped) {
  settings_.phoneStyle = "2";
  settings_.phoneVoice = "/home/u/bell.wav";
  settings_.smsStyle = "2";
  settings_.smsVoice = "/home/u/sms.wav";
  auto page = Make();
  page->RingDefaultListenButton()->click();
  // keyClicks appends "2" to the stored path, and the page reads the path from the edit on each
  // key, so the ring Listen then plays "/home/u/bell.wav2".
  QTest::keyClicks(page->RingEdit(), QStringLiteral("2"));  // the edit's text is the path from the first key
  page->RingListenButton()->click();
  page->MessageListenButton()->click();
  page->PlayRing();
  page->StopSound();
  page->PlayMessageSound();
  // Listen buttons play once; PlayRing loops the ring path until StopSound; PlayMessageSound plays
  // the message path once.
  EXPECT_EQ(sound_.events, (std::vector<std::string>{
                              "once " + kPhoneDir + "ringing.wav", "once /home/u/bell.wav2",
                              "once /home/u/sms.wav", "loop /home/u/bell.wav2", "stop", "once /home/u/sms.wav"}));

  // With the default styles the ring is the program's own ringing.wav and a message is silent.
  sound_.events.clear();
  page->RingDefaultRadio()->click();
  page->MessageDefaultRadio()->click();
  page->PlayRing();
  page->PlayMessageSound();
  // With both styles at Default, the ring loops ringing.wav, not the Serenade.wav that RingPath
  // shows, and the message makes no event at all.
  EXPECT_EQ(sound_.events, (std::vector<std::string>{"loop " + kPhoneDir + "ringing.wav"}));
}

TEST_F(WavePageTest, StoredValuesOutsideTheRulesAreKeptButNotActedOn) {
  settings_.phoneStyle = "3";
  settings_.phoneVoice = "/home/u/bell.wav";
  settings_.smsStyle = "x";
  settings_.smsVoice = "/home/u/a\nb.wav";
  auto page = Make();
  // A style that is not 1 or 2 shows and plays as the default...
  EXPECT_TRUE(page->RingDefaultRadio()->isChecked());
  EXPECT_FALSE(page->RingEdit()->isEnabled());
  // Style "3" rings as Default, and style "x" leaves the message silent, so only the loop event is
  // recorded.
  page->PlayRing();
  page->PlayMessageSound();
  EXPECT_EQ(sound_.events, (std::vector<std::string>{"loop " + kPhoneDir + "ringing.wav"}));
  // ... and a path with a control character is never handed to the player.
  sound_.events.clear();
  // The log capture starts here, so the "sound: " line can only come from the refused path with a
  // line break.
  LogCapture log;
  page->MessageSelectRadio()->click();
  page->PlayMessageSound();
  page->MessageListenButton()->click();
  EXPECT_TRUE(sound_.events.empty());
  EXPECT_TRUE(log.Has("sound: "));
  // Both stay as stored; Apply writes back what the page holds, the unclicked ring style untouched.
  page->Apply();
  EXPECT_EQ(settings_.phoneStyle, "3");
  EXPECT_EQ(settings_.phoneVoice, "/home/u/bell.wav");
  EXPECT_EQ(settings_.smsStyle, "2");
  EXPECT_EQ(settings_.smsVoice, "/home/u/a\nb.wav");
}

TEST_F(WavePageTest, ChooserStartsInTheSoundFoldersAndOkTakesThePathAtOnce) {
  settings_.phoneStyle = "2";
  settings_.phoneVoice = "/home/u/bell.wav";
  settings_.smsStyle = "2";
  settings_.smsVoice = "/home/u/sms.wav";
  auto page = Make();
  // The answers are used in order: a path for the ring, nullopt for a cancelled message choice,
  // then a path for the message.
  chooser_.answers = {std::string("/music/new ring.wav"), std::nullopt, std::string("/music/ping.wav")};
  page->RingChooseButton()->click();
  EXPECT_EQ(page->RingPath(), "/music/new ring.wav");
  EXPECT_EQ(page->RingEdit()->text(), QStringLiteral("/music/new ring.wav"));
  // Unlike the edits, a chosen file is written into the settings at once, with the style left as
  // it was.
  EXPECT_EQ(settings_.phoneVoice, "/music/new ring.wav");  // before any Apply
  EXPECT_EQ(settings_.phoneStyle, "2");

  page->MessageChooseButton()->click();  // cancelled: nothing changes
  EXPECT_EQ(page->MessagePath(), "/home/u/sms.wav");
  EXPECT_EQ(settings_.smsVoice, "/home/u/sms.wav");
  page->MessageChooseButton()->click();
  EXPECT_EQ(settings_.smsVoice, "/music/ping.wav");
  EXPECT_EQ(page->MessageEdit()->text(), QStringLiteral("/music/ping.wav"));

  // Each Choose opens in its own sound folder, the ring in Phone and the message in Sms, and the
  // first call's filter offers wave files before all files.
  EXPECT_EQ(chooser_.startDirs, (std::vector<std::string>{kPhoneDir, kSmsDir, kSmsDir}));
  EXPECT_EQ(chooser_.filters[0], "Wave Files (*.wav);;All Files (*.*)");
  EXPECT_TRUE(sound_.events.empty());
}

TEST_F(WavePageTest, ApplyStopsTheSoundAndStoresTheFourValues) {
  auto page = Make();
  page->RingSelectRadio()->click();
  page->RingEdit()->clear();
  QTest::keyClicks(page->RingEdit(), QStringLiteral("/r.wav"));
  page->MessageSelectRadio()->click();
  page->Apply();
  // Apply asks the player to stop exactly once, even though nothing was playing.
  EXPECT_EQ(sound_.events, (std::vector<std::string>{"stop"}));
  EXPECT_EQ(settings_.phoneStyle, "2");
  EXPECT_EQ(settings_.phoneVoice, "/r.wav");
  EXPECT_EQ(settings_.smsStyle, "2");
  // Selecting the message style without editing keeps the program's Alarm.wav path, which is
  // stored together with style "2".
  EXPECT_EQ(settings_.smsVoice, kSmsDir + "Alarm.wav");
}

TEST(WavePageWithoutSeams, ListenChooseAndTheOperationsDoNothing) {
  AppSettings settings;
  settings.phoneStyle = "2";
  settings.phoneVoice = "/home/u/bell.wav";
  // Built with no sound and no chooser. Every click and operation must be harmless, and the stored
  // voice path must come out unchanged.
  CSetWavePage page(settings, kDataDir, nullptr, nullptr);
  page.RingDefaultListenButton()->click();
  page.RingListenButton()->click();
  page.RingChooseButton()->click();
  page.PlayRing();
  page.PlayMessageSound();
  page.StopSound();
  page.Apply();
  EXPECT_EQ(settings.phoneVoice, "/home/u/bell.wav");
}

TEST(SmsPage, IdsTextsDefaultsAndClicks) {
  CSetSmsPage page;
  EXPECT_EQ(ControlId(&page), sms::kPage);
  EXPECT_EQ(page.windowTitle(), QStringLiteral("Message"));
  const std::pair<int, const char*> cases[] = {
      {sms::kOnce, "Once"}, {sms::kThreeMinutes, "Three Minutes"}, {sms::kPopup, "Popup"}, {sms::kMessageBox, "Message Box"}};
  for (const auto& [id, text] : cases) {
    auto* radio = FindControl<QRadioButton>(&page, id);
    ASSERT_NE(radio, nullptr) << id;
    EXPECT_EQ(radio->text(), QString::fromLatin1(text));
    EXPECT_FALSE(radio->accessibleName().isEmpty());
  }
  QStringList groups;
  for (auto* box : page.findChildren<QGroupBox*>()) groups << box->title();
  EXPECT_EQ(groups, (QStringList{QStringLiteral("Notify Interval"), QStringLiteral("Notify Display")}));

  // The defaults are Once and Message Box. Each group's radios exclude each other, so clicking
  // Three Minutes unchecks Once.
  EXPECT_EQ(page.Interval(), CSetSmsPage::kIntervalOnce);
  EXPECT_EQ(page.Display(), CSetSmsPage::kDisplayMessageBox);
  EXPECT_TRUE(page.OnceRadio()->isChecked());
  EXPECT_TRUE(page.MessageBoxRadio()->isChecked());
  page.ThreeMinutesRadio()->click();
  page.PopupRadio()->click();
  EXPECT_EQ(page.Interval(), CSetSmsPage::kIntervalThreeMinutes);
  EXPECT_EQ(page.Display(), CSetSmsPage::kDisplayPopup);
  EXPECT_FALSE(page.OnceRadio()->isChecked());
  page.MessageBoxRadio()->click();
  EXPECT_EQ(page.Display(), CSetSmsPage::kDisplayMessageBox);
}

TEST(SoundPagesRendering, BothPagesAreDrawnIntoScreens) {
  AppSettings settings;
  settings.phoneStyle = "2";
  settings.phoneVoice = "/home/user/Music/my ring.wav";
  // No seams are needed just to draw. Style "2" draws the ring group enabled, with a path that
  // contains a space.
  CSetWavePage wave(settings, kDataDir, nullptr, nullptr);
  Render(wave, QStringLiteral("settings-voice.png"));
  CSetSmsPage message;
  Render(message, QStringLiteral("settings-message.png"));
}

// The build leaves the program's own sounds where the programs in bin/ find them.
TEST(ProgramSounds, TheThreeWaveFilesLieBesideTheProgramsAsSmallPcm) {
  // Fails at once if the program's data folder cannot be found, since every path below is built
  // from it.
  const std::string dir = SoundDirIn(ProgramDataDir());
  ASSERT_FALSE(dir.empty());
  for (const char* name : {"Phone/ringing.wav", "Phone/Serenade.wav", "Sms/Alarm.wav"}) {
    QFile file(QString::fromStdString(dir + name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << dir + name;
    const QByteArray bytes = file.readAll();
    // 44 bytes is the size of a WAV header with a 16-byte fmt chunk followed directly by the data
    // chunk header. The offsets below assume that layout.
    ASSERT_GE(bytes.size(), 44) << name;
    EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
    EXPECT_EQ(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    // WAV fields are little-endian, so the low byte comes first; u32 joins two u16 halves the same
    // way.
    auto u16 = [&](int at) { return quint16(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8); };
    auto u32 = [&](int at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    // Offset 20 is the audio format (1 is PCM), 22 the channel count, 24 the sample rate and 34
    // the bits per sample.
    EXPECT_EQ(u16(20), 1) << name << ": PCM";
    EXPECT_EQ(u16(22), 1) << name << ": mono";
    const quint32 rate = u32(24);
    EXPECT_TRUE(rate == 8000 || rate == 16000) << name;
    EXPECT_EQ(u16(34), 16) << name;
    // Offset 40 is the size of the data chunk. For 16-bit mono, each second takes rate × 2 bytes;
    // for example, 16000 bytes at 8000 Hz lasts 1.0 s.
    const double seconds = double(u32(40)) / (rate * 2);
    EXPECT_GT(seconds, 0.3) << name;
    EXPECT_LE(seconds, 2.5) << name;
  }
}

TEST(SoundFolder, DefaultsAndPathsToPlay) {
  // SoundDirIn appends "Sound/", and an empty folder gives an empty result rather than a path
  // starting at "Sound/".
  EXPECT_EQ(SoundDirIn("/usr/share/orvik-manager"), "/usr/share/orvik-manager/Sound/");
  EXPECT_EQ(SoundDirIn(""), "");
  EXPECT_EQ(SoundToPlay("2", "/a.wav", "/d.wav"), "/a.wav");
  EXPECT_EQ(SoundToPlay("1", "/a.wav", "/d.wav"), "/d.wav");
  EXPECT_EQ(SoundToPlay("", "/a.wav", "/d.wav"), "/d.wav");
  // Only a style of exactly "2" picks the chosen path, so "2 " falls back to the default.
  EXPECT_EQ(SoundToPlay("2 ", "/a.wav", "/d.wav"), "/d.wav");
  // When a path cannot be used (an empty chosen path with style "2", a path with a control
  // character, or an empty default), the result is nullopt. There is no fallback to the other
  // path.
  EXPECT_EQ(SoundToPlay("2", "", "/d.wav"), std::nullopt);
  EXPECT_EQ(SoundToPlay("2", "/a\x1b.wav", "/d.wav"), std::nullopt);
  EXPECT_EQ(SoundToPlay("1", "/a.wav", ""), std::nullopt);
}

// The player of the running program. Whether a sound is heard needs a sound device, which an
// offscreen test may not have; what is tested is that nothing waits, crashes or plays what it must not.
TEST(QtSoundPlayer, MissingOrUnusableFilesPlayNothingAndSaySo) {
  // The log capture is kept for the whole test, so every message of the player can be checked at
  // the end.
  LogCapture log;
  QtSound sound;
  sound.Stop();  // nothing playing: harmless
  sound.PlayOnce("/nonexistent/orvik/ring.wav");
  EXPECT_TRUE(sound.Current().isEmpty());
  EXPECT_TRUE(log.Has("sound: cannot play \"/nonexistent/orvik/ring.wav\""));
  // A path with a line break is refused before any play, and the log names the reason.
  sound.PlayLooping(std::string("/tmp/a\nb.wav"));
  EXPECT_TRUE(sound.Current().isEmpty());
  EXPECT_TRUE(log.Has("control characters"));
  sound.PlayOnce(QDir::tempPath().toStdString());  // a folder, not a file
  EXPECT_TRUE(sound.Current().isEmpty());
  // No log line may contain a line break, so the refused path is never written raw into the log.
  for (const auto& line : log.lines) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

TEST(QtSoundPlayer, ANewSoundReplacesThePlayingOneAndStopEndsTheLoop) {
  const std::string dir = SoundDirIn(ProgramDataDir());
  QtSound sound;
  // Uses the wave files that the ProgramSounds test checks, so this test needs the build's data
  // folder.
  sound.PlayLooping(dir + "Phone/ringing.wav");
  EXPECT_TRUE(sound.Looping());
  // PlayOnce replaces the looping sound: Current names the new file, and Looping turns false.
  sound.PlayOnce(dir + "Sms/Alarm.wav");
  EXPECT_EQ(sound.Current().toStdString(), dir + "Sms/Alarm.wav");
  EXPECT_FALSE(sound.Looping());
  sound.PlayLooping(dir + "Phone/Serenade.wav");
  QTest::qWait(300);  // the player loads in the background; the event loop keeps running
  // Stop is called twice to show that a second Stop, with nothing playing, leaves the same empty
  // state.
  sound.Stop();
  sound.Stop();
  EXPECT_TRUE(sound.Current().isEmpty());
  EXPECT_FALSE(sound.Looping());
  QTest::qWait(50);
  // The skip comes after the checks, so any failure above still counts; without the variable, the
  // test ends as skipped.
  if (qEnvironmentVariableIsEmpty("ORVIK_SOUND_DEVICE")) {
    GTEST_SKIP() << "Whether the ring is heard and loops needs a sound device: set ORVIK_SOUND_DEVICE=1 "
                    "and run orvik-manager --simulate, ring the card and listen.";
  }
}

}  // namespace
}  // namespace orvik
