#include "ModemApp.h"

#include <QApplication>
#include <QCoreApplication>

#include "Log.h"

namespace orvik {
namespace {

constexpr std::string_view kLog = "app";

SettingsStore StoreFor(const QString& file) {
  if (!file.isEmpty()) return SettingsStore(file);
  return SettingsStore(QString::fromUtf8(kSettingsOrganisation.data(), static_cast<qsizetype>(kSettingsOrganisation.size())),
                       QCoreApplication::applicationName());
}

}  // namespace

CModemApp::CModemApp(ICardFinder& finder, Options options)
    : finder_(finder), instance_(options.lockDirectory), store_(StoreFor(options.settingsFile)) {}

CModemApp::~CModemApp() = default;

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
  return true;
}

int CModemApp::Run(const std::function<void(CMainDlg&)>& beforeShow) {
  int code = 0;
  {
    CMainDlg::Services services;
    services.finder = &finder_;
    services.prompts = &prompts_;
    services.modal = &modal_;
    services.openUrl = OpenWithDesktop;
    services.settings = &settings_;
    services.quit = [](int exitCode) { QCoreApplication::exit(exitCode); };
    CMainDlg dlg(std::move(services));
    prompts_.SetParent(&dlg);
    if (beforeShow) beforeShow(dlg);
    dlg.show();
    dlg.Start();
    code = QApplication::exec();
    prompts_.SetParent(nullptr);
  }
  store_.Save(settings_);
  return code;
}

}  // namespace orvik
