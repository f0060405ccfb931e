// orvik-manager: the manager for the CDMA2000 1x data card.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

#include "CardFinder.h"
#include "ControlPanel.h"
#include "ModemApp.h"
#include "PppdDialUp.h"
#include "SimulatedDialUp.h"
#include "QuitSignals.h"
#include "SimulatedCard.h"
#include "SkinImages.h"

namespace {

// --help, --version and --find-card answer on the terminal and need no display, and so does a
// long option the program does not know: the parser refuses it before any window is made. (Qt's
// own options, such as -platform, have one dash and are left to the application.)
bool NeedsWindow(int argc, char** argv) {
  constexpr std::string_view kWindowOptions[] = {"--port", "--simulate", "--data-dir"};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-v" || arg == "--version" ||
        arg == "--find-card") {
      return false;
    }
    if (!arg.starts_with("--")) continue;
    const std::string_view name = arg.substr(0, arg.find('='));
    if (std::find(std::begin(kWindowOptions), std::end(kWindowOptions), name) == std::end(kWindowOptions)) {
      return false;
    }
    if (name == arg && name != "--simulate") ++i;  // the option's value
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else: from here on a quit signal is remembered, never fatal.
  orvik::QuitSignals::Install();

  std::unique_ptr<QCoreApplication> application;
  if (NeedsWindow(argc, argv)) {
    application = std::make_unique<QApplication>(argc, argv);
    QApplication::setDesktopFileName(QStringLiteral("orvik-manager"));
    QApplication::setWindowIcon(orvik::AppIcon());
    // The tray icon keeps the program running while its window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
  } else {
    application = std::make_unique<QCoreApplication>(argc, argv);
  }
  QCoreApplication& app = *application;
  QCoreApplication::setApplicationName(QStringLiteral("orvik-manager"));
  QCoreApplication::setApplicationVersion(QStringLiteral(ORVIK_VERSION));
  QCoreApplication::setOrganizationName(QStringLiteral("Orvik Information"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Manager for the CDMA2000 1x data card: Internet connection, calls, messages, phonebook and PIN.\n"
      "Without options the card is found among the system's USB and PCMCIA devices."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption portOption(QStringLiteral("port"),
                                      QStringLiteral("Use the card on this tty instead of looking for it "
                                                     "(also taken from ORVIK_PORT)."),
                                      QStringLiteral("PATH"));
  const QCommandLineOption simulateOption(
      QStringLiteral("simulate"),
      QStringLiteral("Run against a simulated card started inside the program, with a panel to control it."));
  const QCommandLineOption findOption(
      QStringLiteral("find-card"), QStringLiteral("Print the tty of the card found and exit (status 1: no card)."));
  const QCommandLineOption dataDirOption(
      QStringLiteral("data-dir"),
      QStringLiteral("Keep the call history, messages, phonebook and usage records in this folder (also taken "
                     "from ORVIK_DATA_DIR; default: ~/.local/share/Orvik Information/orvik-manager)."),
      QStringLiteral("DIR"));
  parser.addOption(portOption);
  parser.addOption(simulateOption);
  parser.addOption(findOption);
  parser.addOption(dataDirOption);
  parser.process(app);
  if (parser.isSet(findOption)) {
    orvik::DeviceCardFinder devices(orvik::CDeviceFinder::ExplicitPathFrom(parser.value(portOption).toStdString()));
    if (devices.FindPcmciaPort() || devices.FindUsbPort()) {
      std::printf("%s\n", devices.PortPath().c_str());
      return 0;
    }
    std::fprintf(stderr, "orvik-manager: no card found\n");
    return 1;
  }
  if (parser.isSet(portOption) && parser.isSet(simulateOption)) {
    std::fprintf(stderr, "orvik-manager: --port and --simulate cannot be used together\n");
    return 2;
  }

  std::unique_ptr<orvik::sim::SimulatedCard> card;
  std::unique_ptr<orvik::ICardFinder> finder;
  if (parser.isSet(simulateOption)) {
    card = std::make_unique<orvik::sim::SimulatedCard>();
    finder = std::make_unique<orvik::PathCardFinder>([&card] { return card->SlavePath(); });
  } else {
    finder = std::make_unique<orvik::DeviceCardFinder>(
        orvik::CDeviceFinder::ExplicitPathFrom(parser.value(portOption).toStdString()));
  }

  // The Internet connection: through pppd on a real card, through the simulated card's own dialler
  // with --simulate.
  std::unique_ptr<orvik::IDialUp> dialUp;
  if (card) {
    dialUp = std::make_unique<orvik::SimulatedDialUp>();
  } else {
    dialUp = std::make_unique<orvik::PppdDialUp>();
  }

  orvik::CModemApp::Options options;
  options.dialUp = dialUp.get();
  options.dataDirectory =
      orvik::CModemApp::ChooseDataDir(parser.value(dataDirOption), qEnvironmentVariable("ORVIK_DATA_DIR"));
  orvik::CModemApp modemApp(*finder, options);
  if (!modemApp.InitInstance()) return 0;  // another copy runs: end without a word

  // A signal from now on ends the program the way its Quit does; one that came earlier ends it
  // before its window is made.
  const orvik::QuitSignalWatcher quitWatcher([&modemApp] { modemApp.RequestQuit(); });
  if (orvik::QuitSignals::Received()) modemApp.RequestQuit();

  std::unique_ptr<orvik::sim::CardControlPanel> panel;
  if (card && !modemApp.QuitRequested()) {
    std::string why;
    if (!card->Start(&why)) {
      std::fprintf(stderr, "orvik-manager: cannot start the simulated card: %s\n", why.c_str());
      return 1;
    }
    panel = std::make_unique<orvik::sim::CardControlPanel>(*card);
  }

  const int code = modemApp.Run([&panel](orvik::CMainDlg& window) {
    if (!panel) return;
    // The window and the panel side by side, centred together on the screen.
    constexpr int kGap = 16;
    panel->adjustSize();
    const QRect screen = window.screen()->availableGeometry();
    const int width = window.width() + kGap + panel->width();
    const int left = screen.left() + std::max(0, (screen.width() - width) / 2);
    const int top = screen.top() + std::max(0, (screen.height() - std::max(window.height(), panel->height())) / 2);
    window.move(left, top);
    panel->move(left + window.width() + kGap, top);
    panel->show();
  });
  panel.reset();
  if (card) card->Stop();
  return code;
}
