/*
 * Carries the program from start to end: InitInstance claims the one-copy lock, clears what a
 * killed settings write left behind, loads the settings and makes the data folder. Run builds the
 * window's services from the members, runs the event loop and then writes the settings.
 * RequestQuit works before Run through a flag and during it through the window's Exit.
 */
#include "ModemApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "Log.h"
#include "QtText.h"
#include "RecordFile.h"

namespace orvik {
namespace {

constexpr std::string_view kLog = "app";

// An empty name means the settings file QSettings keeps for this organisation and application
// name; a given name is used as the file path.
SettingsStore StoreFor(const QString& file) {
  if (!file.isEmpty()) return SettingsStore(file);
  return SettingsStore(ToQString(kSettingsOrganisation),
                       QCoreApplication::applicationName());
}

std::string Shown(const QString& path) { return Escaped(QFile::encodeName(path).toStdString()); }

}  // namespace

// The environment argument is empty here, so only the option or DefaultDataDir decides the folder.
CModemApp::CModemApp(ICardFinder& finder, Options options)
    : finder_(finder),
      instance_(options.lockDirectory),
      store_(StoreFor(options.settingsFile)),
      dataDir_(ChooseDataDir(options.dataDirectory, {})),
      dialUp_(options.dialUp) {}

CModemApp::~CModemApp() = default;

QString CModemApp::DefaultDataDir() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }

QString CModemApp::ChooseDataDir(const QString& option, const QString& environment) {
  // Example: option "data" run from /home/u gives /home/u/data, and "a/../b" gives /home/u/b after
  // cleanPath. With all three empty the result is empty, which InitInstance treats as no data
  // folder.
  QString chosen = !option.isEmpty() ? option : !environment.isEmpty() ? environment : DefaultDataDir();
  if (chosen.isEmpty()) return {};
  return QDir::cleanPath(QDir::current().absoluteFilePath(chosen));
}

bool CModemApp::InitInstance() {
  switch (instance_.TryAcquire()) {
    case SingleInstance::Outcome::Acquired:
      break;
    case SingleInstance::Outcome::OtherCopyRuns:
      return false;
    case SingleInstance::Outcome::Unavailable:
      LogLine(kLog, "cannot make sure that only one copy runs (" + instance_.Error().toStdString() +
                        "); starting anyway");
      break;
  }
  store_.RemoveStaleLeftovers();
  settings_ = store_.Load();

  std::string why;
  // MakeDataFolder is only tried on a non-empty path; an empty one gets its own reason in the log
  // line.
  dataDirReady_ = !dataDir_.isEmpty() && MakeDataFolder(QFile::encodeName(dataDir_).toStdString(), &why);
  if (!dataDirReady_) {
    if (dataDir_.isEmpty()) why = "the user has no data folder";
    LogLine(kLog, "cannot use the data folder " + Shown(dataDir_) + " (" + why +
                      "): the call history, messages, phonebook and usage records will not be kept");
  }
  return true;
}

void CModemApp::RequestQuit() {
  quitRequested_ = true;
  if (window_) window_->Exit();
}

int CModemApp::Run(const std::function<void(CMainDlg&)>& beforeShow) {
  int code = 0;
  if (!quitRequested_) {
    CMainDlg::Services services;
    services.finder = &finder_;
    services.prompts = &prompts_;
    services.modal = &modal_;
    services.openUrl = OpenWithDesktop;
    services.settings = &settings_;
    if (DataDirReady()) services.dataDir = DataDir().toStdString();
    services.dialUp = dialUp_;
    services.sound = &sound_;
    services.fileChooser = &fileChooser_;
    services.quit = [](int exitCode) { QCoreApplication::exit(exitCode); };
    CMainDlg dlg(std::move(services));
    // Set before beforeShow runs, so a RequestQuit from inside it reaches the window's Exit and
    // the flag then keeps the window from being shown.
    window_ = &dlg;
    prompts_.SetParent(&dlg);
    fileChooser_.SetParent(&dlg);
    if (beforeShow) beforeShow(dlg);
    // A quit asked for while the window was being made has carried out the window's exit already;
    // the event loop would not see it.
    if (!quitRequested_) {
      dlg.show();
      dlg.Start();
      code = QApplication::exec();
    }
    // Detached before the local window is destroyed at the end of this block; the settings below
    // are written whether or not a window ran.
    prompts_.SetParent(nullptr);
    fileChooser_.SetParent(nullptr);
    sound_.Stop();
    window_ = nullptr;
  }
  store_.Save(settings_);
  // Lines held back as repeats are counted into the log before the program ends.
  FlushLog();
  return code;
}

}  // namespace orvik
