// The application's pieces that need no card: the settings file and what a killed write leaves
// beside it, the single instance, the data folder, the quit signals, the clock.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "LogCapture.h"
#include "CardFinder.h"
#include "InternetPage.h"
#include "Log.h"
#include "ModemApp.h"
#include "SettingsStore.h"
#include "SingleInstance.h"

namespace orvik {
namespace {

unsigned ModeOf(const QString& path) {
  struct stat st{};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes);
}

using test::LogCapture;

// Sets an environment variable while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)) {
    if (had_) old_ = qgetenv(name);
    qputenv(name, value);
  }
  ~ScopedEnv() {
    if (had_) {
      qputenv(name_, old_);
    } else {
      qunsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

class SettingsStoreTest : public ::testing::Test {
 protected:
  // QSettings keeps the files it has read in a cache that it checks by time stamp and size; a test
  // that rewrites one file within the same second can read the cache's stale copy, so each case of
  // a table has a folder of its own.
  QString Path() const { return dir_.filePath(QStringLiteral("conf%1/orvik-manager.conf").arg(folder_)); }
  void WriteRaw(const QByteArray& text) { WriteFile(Path(), text); }
  QVariant StoredValue(const QString& key) const {
    return QSettings(Path(), QSettings::IniFormat).value(QStringLiteral("Settings/") + key);
  }
  QTemporaryDir dir_;
  int folder_ = 0;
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
  EXPECT_EQ(ModeOf(Path()), 0600u);

  // A second save keeps it so.
  SettingsStore store(Path());
  store.Load();
  s.password = "other";
  ASSERT_TRUE(store.Save(s));
  EXPECT_EQ(ModeOf(Path()), 0600u);
  EXPECT_EQ(SettingsStore(Path()).Load().password, "other");

  // A file made readable by others becomes the owner's again as soon as it is read.
  ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0644), 0);
  SettingsStore(Path()).Load();
  EXPECT_EQ(ModeOf(Path()), 0600u);
}

TEST_F(SettingsStoreTest, AStoredNumberAloneKeepsTheTripleAsRead) {
  WriteRaw("[Settings]\nPhonenumber=#777\nUsername=\nPassword=\n");
  const AppSettings s = SettingsStore(Path()).Load();
  EXPECT_EQ(s.phoneNumber, "#777");
  EXPECT_EQ(s.userName, "");
  EXPECT_EQ(s.password, "");
  EXPECT_EQ(s.volumeLevel, "4");
}

// Values the program cannot use as they are (a number with spaces, a volume of "9", a list) are
// read as stored, and a run that changes nothing leaves the file as it was, byte for byte.
TEST_F(SettingsStoreTest, AnUnchangedFileIsLeftByteForByte) {
  const QByteArray raw =
      "; kept by hand\n"
      "[Settings]\n"
      "Phonenumber=0812-345 67\n"
      "Username=a, b\n"
      "Password=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x1dgarbage)\n"
      "VolumeLevel=9\n"
      "PhoneStyle=3\n"
      "SmsVoice=/tmp/\xff\xfe.wav\n"
      "[Other]\n"
      "Key=1\n";
  WriteRaw(raw);
  SettingsStore store(Path());
  const AppSettings s = store.Load();
  EXPECT_EQ(s.phoneNumber, "0812-345 67");
  EXPECT_EQ(s.userName, "");  // a list: not a plain text
  EXPECT_EQ(s.password, "");
  EXPECT_EQ(s.volumeLevel, "9");
  EXPECT_EQ(s.phoneStyle, "3");
  ASSERT_TRUE(store.Save(s));
  EXPECT_EQ(ReadAll(Path()), raw);
}

// When another value changes and the file is written, the stored values the program did not
// change come back as they were: texts as texts, a list as a list.
TEST_F(SettingsStoreTest, StoredValuesSurviveAWriteOfAnotherKey) {
  struct Case {
    const char* key;
    QByteArray line;      // as it stands in the file
    std::string loaded;   // what the program reads
  };
  const Case cases[] = {
      {"Phonenumber", "0812-345 67", "0812-345 67"},
      {"Phonenumber", "\"#777,,\"", "#777,,"},
      {"Phonenumber", QByteArray(40, '7'), std::string(40, '7')},
      {"Username", "a, b", ""},
      {"Password", "@ByteArray(secret)", ""},
      {"VolumeLevel", "9", "9"},
      {"SmsStyle", "3", "3"},
      {"PhoneVoice", "\"/home/me/a;b.wav\"", "/home/me/a;b.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.line.toStdString());
    ++folder_;
    // The rest of the triple holds text, so that its defaults do not come into it.
    QByteArray raw = "[Settings]\n";
    for (const char* key : {"Phonenumber", "Username", "Password"}) {
      if (std::string_view(key) != c.key) raw += QByteArray(key) + "=x\n";
    }
    WriteRaw(raw + QByteArray(c.key) + "=" + c.line + "\nSmsVoice=/a.wav\n");
    const QVariant before = StoredValue(QString::fromLatin1(c.key));
    SettingsStore store(Path());
    AppSettings s = store.Load();
    EXPECT_EQ(*SettingField(s, c.key), c.loaded);
    s.smsVoice = "/b.wav";
    ASSERT_TRUE(store.Save(s));
    EXPECT_EQ(StoredValue(QStringLiteral("SmsVoice")), QVariant(QStringLiteral("/b.wav")));
    EXPECT_EQ(StoredValue(QString::fromLatin1(c.key)), before);
    EXPECT_EQ(SettingsStore(Path()).Load(), s);
  }
}

TEST_F(SettingsStoreTest, AValueThatIsNotTextIsReplacedOnlyWhenChanged) {
  WriteRaw("[Settings]\nPhonenumber=#777\nUsername=a, b\n");
  SettingsStore store(Path());
  AppSettings s = store.Load();
  EXPECT_EQ(s.userName, "");
  s.userName = "me";
  ASSERT_TRUE(store.Save(s));
  EXPECT_EQ(StoredValue(QStringLiteral("Username")), QVariant(QStringLiteral("me")));
}

TEST_F(SettingsStoreTest, AnEmptyStoreGetsTheDefaultsWritten) {
  SettingsStore store(Path());
  ASSERT_TRUE(store.Save(store.Load()));
  EXPECT_EQ(StoredValue(QStringLiteral("Phonenumber")), QVariant(QStringLiteral("#777")));
  EXPECT_EQ(StoredValue(QStringLiteral("Password")), QVariant(QStringLiteral("j6")));
  EXPECT_EQ(StoredValue(QStringLiteral("VolumeLevel")), QVariant(QStringLiteral("4")));
  EXPECT_EQ(ModeOf(Path()), 0600u);
}

TEST_F(SettingsStoreTest, AFileOfGarbageGivesTheDefaults) {
  QByteArray junk;
  for (int i = 0; i < 4096; ++i) junk.append(static_cast<char>((i * 7919) & 0xff));
  WriteRaw(junk);
  LogCapture log;
  const AppSettings s = SettingsStore(Path()).Load();
  EXPECT_EQ(s.phoneNumber, "#777");
  EXPECT_EQ(s.volumeLevel, "4");
}

TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsNeverReplaced) {
  // A folder where the file should be: it exists, and cannot be read as a file (also as root).
  ASSERT_TRUE(QDir().mkpath(Path()));
  LogCapture log;
  SettingsStore store(Path());
  const AppSettings s = store.Load();
  EXPECT_EQ(s.phoneNumber, "#777");
  EXPECT_FALSE(store.Save(s));
  EXPECT_TRUE(QFileInfo(Path()).isDir());
  EXPECT_TRUE(log.Has("settings: cannot read"));
}

TEST_F(SettingsStoreTest, AFileThatCannotBeWrittenKeepsWhatWasThere) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes through the permissions";
  AppSettings s;
  s.userName = "kept";
  ASSERT_TRUE(SettingsStore(Path()).Save(s));
  SettingsStore store(Path());
  s = store.Load();
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.filePath(QStringLiteral("conf"))).constData(), 0500), 0);
  s.userName = "lost";
  EXPECT_FALSE(store.Save(s));
  ::chmod(QFile::encodeName(dir_.filePath(QStringLiteral("conf"))).constData(), 0700);
  EXPECT_EQ(SettingsStore(Path()).Load().userName, "kept");
}

// QSettings writes "<file>.lock" (its pid, its name, the host) and a temporary "<file>.XXXXXX" that
// it renames over the file; a kill in between leaves both, the temporary holding the password.
class LeftoverTest : public SettingsStoreTest {
 protected:
  void SetUp() override {
    AppSettings s;
    s.password = "current";
    ASSERT_TRUE(SettingsStore(Path()).Save(s));
    saved_ = ReadAll(Path());
  }
  QString Beside(const char* suffix) const { return Path() + QString::fromLatin1(suffix); }
  // A lock file as QLockFile writes it, naming a process that does not exist.
  void WriteDeadLock() {
    const QString scratch = dir_.filePath(QStringLiteral("scratch.lock"));
    QByteArray content;
    {
      QLockFile live(scratch);
      ASSERT_TRUE(live.tryLock(0));
      content = ReadAll(scratch);
    }
    const qsizetype firstLineEnd = content.indexOf('\n');
    ASSERT_GT(firstLineEnd, 0);
    content.replace(0, firstLineEnd, QByteArray::number(INT_MAX - 1));
    WriteFile(Beside(".lock"), content);
  }
  QByteArray saved_;
};

TEST_F(LeftoverTest, TheLeftoversOfAKilledWriteAreRemovedAndNothingElse) {
  WriteDeadLock();
  WriteFile(Beside(".PeecKn"), "[Settings]\nPassword=old\n");
  const char* const kept[] = {".backup", ".BACKUP", ".PeecK", ".PeecKn1", ".Peec1n", ".bak"};
  for (const char* suffix : kept) WriteFile(Beside(suffix), "mine");
  WriteFile(dir_.filePath(QStringLiteral("conf/other.conf.PeecKn")), "not ours");
  ASSERT_TRUE(QDir().mkpath(Beside(".AbCdEf")));
  ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("conf/other.conf.PeecKn")), Beside(".LinKed")));

  LogCapture log;
  SettingsStore(Path()).RemoveStaleLeftovers();
  EXPECT_FALSE(QFileInfo::exists(Beside(".PeecKn")));
  EXPECT_FALSE(QFileInfo::exists(Beside(".lock")));
  EXPECT_TRUE(log.Has("removed the leftover"));
  EXPECT_TRUE(log.Has("removed the stale lock"));
  for (const char* suffix : kept) EXPECT_TRUE(QFileInfo::exists(Beside(suffix))) << suffix;
  EXPECT_TRUE(QFileInfo::exists(dir_.filePath(QStringLiteral("conf/other.conf.PeecKn"))));
  EXPECT_TRUE(QFileInfo(Beside(".AbCdEf")).isDir());
  EXPECT_TRUE(QFileInfo(Beside(".LinKed")).isSymLink());
  EXPECT_EQ(ReadAll(Path()), saved_);

  // A temporary with no lock left beside it (a later write took the stale lock over) goes too.
  WriteFile(Beside(".QwErTy"), "[Settings]\nPassword=older\n");
  SettingsStore(Path()).RemoveStaleLeftovers();
  EXPECT_FALSE(QFileInfo::exists(Beside(".QwErTy")));
}

TEST_F(LeftoverTest, NothingIsRemovedWhileALiveWriterHoldsTheLock) {
  QLockFile writer(Beside(".lock"));
  ASSERT_TRUE(writer.tryLock(0));
  WriteFile(Beside(".PeecKn"), "[Settings]\nPassword=being written\n");
  SettingsStore(Path()).RemoveStaleLeftovers();
  EXPECT_TRUE(QFileInfo::exists(Beside(".PeecKn")));
  EXPECT_TRUE(QFileInfo::exists(Beside(".lock")));
  writer.unlock();
  SettingsStore(Path()).RemoveStaleLeftovers();
  EXPECT_FALSE(QFileInfo::exists(Beside(".PeecKn")));
}

TEST(SingleInstanceTest, ASecondCopyIsRefusedUntilTheFirstEnds) {
  QTemporaryDir dir;
  auto first = std::make_unique<SingleInstance>(dir.path());
  ASSERT_EQ(first->TryAcquire(), SingleInstance::Outcome::Acquired);
  EXPECT_TRUE(first->LockPath().endsWith(QStringLiteral("{4655A7D0-3F28-AED1-BB33D0678CEW}.lock")));
  SingleInstance second(dir.path());
  EXPECT_EQ(second.TryAcquire(), SingleInstance::Outcome::OtherCopyRuns);
  first.reset();
  EXPECT_EQ(second.TryAcquire(), SingleInstance::Outcome::Acquired);
}

// A lock that cannot be made is no second copy: the program says why and starts.
TEST(SingleInstanceTest, ALockThatCannotBeMadeIsAnErrorNotASecondCopy) {
  QTemporaryDir dir;
  WriteFile(dir.filePath(QStringLiteral("file")), "x");
  const QString lockDir = dir.filePath(QStringLiteral("file/sub"));  // below a file: never a folder
  SingleInstance instance(lockDir);
  EXPECT_EQ(instance.TryAcquire(), SingleInstance::Outcome::Unavailable);
  EXPECT_FALSE(instance.Error().isEmpty());

  PathCardFinder finder([] { return std::string(); });
  CModemApp::Options options;
  options.lockDirectory = lockDir;
  options.settingsFile = dir.filePath(QStringLiteral("conf/orvik-manager.conf"));
  options.dataDirectory = dir.filePath(QStringLiteral("data"));
  CModemApp app(finder, options);
  LogCapture log;
  EXPECT_TRUE(app.InitInstance());
  EXPECT_TRUE(log.Has("app: cannot make sure that only one copy runs"));
}

TEST(SingleInstanceTest, AnEmptyLockFileIsTakenOverOnlyOnceItIsOld) {
  QTemporaryDir dir;
  SingleInstance instance(dir.path());
  WriteFile(instance.LockPath(), "");
  // Young: a copy may be writing it right now.
  EXPECT_EQ(instance.TryAcquire(), SingleInstance::Outcome::OtherCopyRuns);
  {
    QFile file(instance.LockPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(instance.TryAcquire(), SingleInstance::Outcome::Acquired);
}

// With no usable runtime folder the lock goes to the user's cache folder, never to the shared
// temporary folder.
TEST(SingleInstanceTest, WithoutARuntimeFolderTheLockStaysInAFolderOfTheUser) {
  QTemporaryDir dir;
  WriteFile(dir.filePath(QStringLiteral("file")), "x");
  const QString shared = dir.filePath(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkpath(shared));
  // Qt's own fallback, "<temp>/runtime-<user>", is taken by a file.
  const ScopedEnv tmp("TMPDIR", QFile::encodeName(shared));
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  WriteFile(shared + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name), "someone else's");
  const ScopedEnv runtime("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("file/run"))));
  const ScopedEnv home("HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
  const QString runtimeLocation = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  const QString chosen = SingleInstance::DefaultDirectory();
  EXPECT_FALSE(chosen.isEmpty());
  EXPECT_FALSE(chosen.startsWith(shared)) << chosen.toStdString();
  EXPECT_FALSE(chosen.startsWith(QDir::tempPath())) << chosen.toStdString();
  EXPECT_TRUE(runtimeLocation.isEmpty()) << runtimeLocation.toStdString();
  EXPECT_EQ(chosen, QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
  EXPECT_TRUE(chosen.startsWith(dir.filePath(QStringLiteral("home")))) << chosen.toStdString();
  SingleInstance instance;
  EXPECT_EQ(instance.TryAcquire(), SingleInstance::Outcome::Acquired);
  EXPECT_TRUE(instance.LockPath().startsWith(chosen));
}

TEST(DataDirTest, TheOptionWinsOverTheEnvironmentWhichWinsOverTheDefault) {
  const QString cwd = QDir::currentPath();
  struct Case {
    QString option;
    QString environment;
    QString expected;
  };
  const Case cases[] = {
      {QStringLiteral("/a/data"), QStringLiteral("/b/data"), QStringLiteral("/a/data")},
      {{}, QStringLiteral("/b/data"), QStringLiteral("/b/data")},
      {{}, {}, CModemApp::DefaultDataDir()},
      {QStringLiteral("old files"), QStringLiteral("/b/data"), cwd + QStringLiteral("/old files")},
      {{}, QStringLiteral("/b/x/../data/"), QStringLiteral("/b/data")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CModemApp::ChooseDataDir(c.option, c.environment), c.expected)
        << c.option.toStdString() << " | " << c.environment.toStdString();
  }
}

TEST(DataDirTest, TheDefaultIsTheUsersDataFolderForTheProgram) {
  const QString organisation = QCoreApplication::organizationName();
  const QString application = QCoreApplication::applicationName();
  QCoreApplication::setOrganizationName(QStringLiteral("Orvik Information"));
  QCoreApplication::setApplicationName(QStringLiteral("orvik-manager"));
  const QString chosen = CModemApp::DefaultDataDir();
  QCoreApplication::setOrganizationName(organisation);
  QCoreApplication::setApplicationName(application);
  EXPECT_TRUE(chosen.endsWith(QStringLiteral("/Orvik Information/orvik-manager"))) << chosen.toStdString();
}

class ModemAppTest : public ::testing::Test {
 protected:
  CModemApp::Options OptionsIn(const QString& dataDir) const {
    CModemApp::Options options;
    options.lockDirectory = dir_.filePath(QStringLiteral("run"));
    options.settingsFile = dir_.filePath(QStringLiteral("conf/orvik-manager.conf"));
    options.dataDirectory = dataDir;
    return options;
  }
  QTemporaryDir dir_;
  PathCardFinder finder_{[] { return std::string(); }};
};

TEST_F(ModemAppTest, TheDataFolderIsMadeTheOwnersOnly) {
  const QString data = dir_.filePath(QStringLiteral("share/Orvik Information/orvik-manager"));
  CModemApp app(finder_, OptionsIn(data));
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(app.DataDir(), data);
  EXPECT_TRUE(app.DataDirReady());
  EXPECT_EQ(ModeOf(data), 0700u);
  EXPECT_EQ(ModeOf(dir_.filePath(QStringLiteral("share/Orvik Information"))), 0700u);
}

TEST_F(ModemAppTest, ADataFolderThatCannotBeMadeIsSaidAndTheProgramGoesOn) {
  WriteFile(dir_.filePath(QStringLiteral("file")), "x");
  CModemApp app(finder_, OptionsIn(dir_.filePath(QStringLiteral("file/data"))));
  LogCapture log;
  EXPECT_TRUE(app.InitInstance());
  EXPECT_FALSE(app.DataDirReady());
  EXPECT_TRUE(log.Has("app: cannot use the data folder"));
}

TEST_F(ModemAppTest, AQuitBeforeTheWindowMakesNoWindowAndWritesTheSettings) {
  CModemApp app(finder_, OptionsIn(dir_.filePath(QStringLiteral("data"))));
  ASSERT_TRUE(app.InitInstance());
  app.RequestQuit();
  bool windowMade = false;
  EXPECT_EQ(app.Run([&windowMade](CMainDlg&) { windowMade = true; }), 0);
  EXPECT_FALSE(windowMade);
  EXPECT_EQ(SettingsStore(app.Store().FilePath()).Load().phoneNumber, "#777");
  EXPECT_TRUE(QFileInfo::exists(app.Store().FilePath()));
}

// The program itself, offscreen on its simulated card, ended by SIGTERM. The signal is blocked in
// the child until the program unblocks it, so that one sent "at once" reaches the program whatever
// it is doing, even before main() runs.
class QuitSignalProcessTest : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignalProcessTest, SigtermEndsTheProgramInOrderWithItsSettingsWritten) {
  QTemporaryDir dir;
  for (const char* sub : {"home", "config", "data", "cache", "run"}) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QString::fromLatin1(sub))));
  }
  ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("run"))).constData(), 0700), 0);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
  env.remove(QStringLiteral("ORVIK_DATA_DIR"));
  env.remove(QStringLiteral("ORVIK_PORT"));

  QProcess program;
  program.setProcessEnvironment(env);
  program.setChildProcessModifier([] {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &set, nullptr);
  });
  program.start(QStringLiteral(ORVIK_MANAGER_BIN), {QStringLiteral("--simulate")});
  ASSERT_TRUE(program.waitForStarted(10000)) << program.errorString().toStdString();
  if (GetParam() > 0) QTest::qWait(GetParam());
  ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
  const bool finished = program.waitForFinished(60000);
  if (!finished) program.kill();
  ASSERT_TRUE(finished) << program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

  const QString settings = dir.filePath(QStringLiteral("config/Orvik Information/orvik-manager.conf"));
  ASSERT_TRUE(QFileInfo::exists(settings));
  EXPECT_EQ(ModeOf(settings), 0600u);
  EXPECT_EQ(QSettings(settings, QSettings::IniFormat).value(QStringLiteral("Settings/Phonenumber")),
            QVariant(QStringLiteral("#777")));
  EXPECT_EQ(ModeOf(dir.filePath(QStringLiteral("data/Orvik Information/orvik-manager"))), 0700u);
}

// At once (the signal waits for the program's first moment), and once the window is up.
INSTANTIATE_TEST_SUITE_P(AtOnceAndLater, QuitSignalProcessTest, ::testing::Values(0, 1500));

// A command line the program does not take is refused on the terminal, with no display needed.
TEST(CommandLineTest, AnUnknownOptionIsRefusedWithoutADisplay) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  const std::vector<QStringList> lines = {
      {QStringLiteral("--bogus")},
      {QStringLiteral("--port"), QStringLiteral("/dev/null"), QStringLiteral("--bogus=1")},
      {QStringLiteral("--data-dir=/tmp"), QStringLiteral("--simulat")},
  };
  for (const QStringList& arguments : lines) {
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ORVIK_MANAGER_BIN), arguments);
    ASSERT_TRUE(program.waitForFinished(20000)) << arguments.join(QLatin1Char(' ')).toStdString();
    const std::string error = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << error;
    EXPECT_EQ(program.exitCode(), 1) << error;
    EXPECT_NE(error.find("Unknown option"), std::string::npos) << error;
  }
}

TEST(ClockTest, ColonBlinks) {
  const QDateTime at(QDate(2004, 3, 21), QTime(20, 5, 7));
  EXPECT_EQ(CInternetPage::ClockText(at, true), QStringLiteral("2004/03/21 20:05"));
  EXPECT_EQ(CInternetPage::ClockText(at, false), QStringLiteral("2004/03/21 20 05"));
}

}  // namespace
}  // namespace orvik
