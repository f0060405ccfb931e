// The application's pieces that need no card: the settings file, the single instance, the clock.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "InternetPage.h"
#include "SettingsStore.h"
#include "SingleInstance.h"

namespace orvik {
namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  QString Path() const { return dir_.filePath(QStringLiteral("conf/orvik-manager.conf")); }
  void WriteRaw(const QByteArray& text) {
    QDir().mkpath(dir_.filePath(QStringLiteral("conf")));
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QTemporaryDir dir_;
};

TEST_F(SettingsStoreTest, MissingFileGivesTheDefaults) {
  const AppSettings s = SettingsStore(Path()).Load();
  EXPECT_EQ(s.phoneNumber, "#777");
  EXPECT_EQ(s.userName, "j6");
  EXPECT_EQ(s.password, "j6");
  EXPECT_EQ(s.volumeLevel, "4");
  EXPECT_EQ(s.phoneVoice, "");
}

TEST_F(SettingsStoreTest, SavedValuesComeBackAndTheFileIsTheOwnersOnly) {
  AppSettings s;
  s.phoneNumber = "#777";
  s.userName = "someone, with a comma";
  s.password = "p@ss=word;#x";
  s.volumeLevel = "2";
  s.phoneVoice = "/home/me/Sound/Phone/ring tone.wav";
  s.phoneStyle = "2";
  ASSERT_TRUE(SettingsStore(Path()).Save(s));
  EXPECT_EQ(SettingsStore(Path()).Load(), s);

  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second save keeps it so.
  s.password = "other";
  ASSERT_TRUE(SettingsStore(Path()).Save(s));
  ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsStoreTest, AStoredNumberAloneKeepsTheTripleAsRead) {
  WriteRaw("[Settings]\nPhonenumber=#777\nUsername=\nPassword=\n");
  const AppSettings s = SettingsStore(Path()).Load();
  EXPECT_EQ(s.phoneNumber, "#777");
  EXPECT_EQ(s.userName, "");
  EXPECT_EQ(s.password, "");
  EXPECT_EQ(s.volumeLevel, "4");
}

TEST_F(SettingsStoreTest, AbsurdOrUnreadableValuesReadAsEmpty) {
  WriteRaw("[Settings]\nPhonenumber=\"#777\\rATH\"\nUsername=a, b\nPassword=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1dgarbage)\n"
           "VolumeLevel=12\nPhoneStyle=seven\nSmsVoice=/tmp/ok.wav\n");
  const AppSettings s = SettingsStore(Path()).Load();
  // All three unusable: the defaults apply to the triple.
  EXPECT_EQ(s.phoneNumber, "#777");
  EXPECT_EQ(s.userName, "j6");
  EXPECT_EQ(s.password, "j6");
  EXPECT_EQ(s.volumeLevel, "4");
  EXPECT_EQ(s.phoneStyle, "");
  EXPECT_EQ(s.smsVoice, "/tmp/ok.wav");
}

TEST_F(SettingsStoreTest, AFileOfGarbageGivesTheDefaults) {
  QByteArray junk;
  for (int i = 0; i < 4096; ++i) junk.append(static_cast<char>((i * 7919) & 0xff));
  WriteRaw(junk);
  const AppSettings s = SettingsStore(Path()).Load();
  EXPECT_EQ(s.phoneNumber, "#777");
  EXPECT_EQ(s.volumeLevel, "4");
}

TEST_F(SettingsStoreTest, AFileThatCannotBeWrittenKeepsWhatWasThere) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes through the permissions";
  AppSettings s;
  s.userName = "kept";
  ASSERT_TRUE(SettingsStore(Path()).Save(s));
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.filePath(QStringLiteral("conf"))).constData(), 0500), 0);
  s.userName = "lost";
  EXPECT_FALSE(SettingsStore(Path()).Save(s));
  ::chmod(QFile::encodeName(dir_.filePath(QStringLiteral("conf"))).constData(), 0700);
  EXPECT_EQ(SettingsStore(Path()).Load().userName, "kept");
}

TEST(SingleInstanceTest, ASecondCopyIsRefusedUntilTheFirstEnds) {
  QTemporaryDir dir;
  auto first = std::make_unique<SingleInstance>(dir.path());
  ASSERT_TRUE(first->TryAcquire());
  EXPECT_TRUE(first->LockPath().endsWith(QStringLiteral("{4655A7D0-3F28-AED1-BB33D0678CEW}.lock")));
  SingleInstance second(dir.path());
  EXPECT_FALSE(second.TryAcquire());
  first.reset();
  EXPECT_TRUE(second.TryAcquire());
}

TEST(ClockTest, ColonBlinks) {
  const QDateTime at(QDate(2004, 3, 21), QTime(20, 5, 7));
  EXPECT_EQ(CInternetPage::ClockText(at, true), QStringLiteral("2004/03/21 20:05"));
  EXPECT_EQ(CInternetPage::ClockText(at, false), QStringLiteral("2004/03/21 20 05"));
}

}  // namespace
}  // namespace orvik
