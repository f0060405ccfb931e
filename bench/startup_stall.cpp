// How long the window stops answering while it brings the simulated card up: a 1 ms timer ticks
// on the UI thread through the whole start-up (with its real pauses and waits), and the longest gap
// between two ticks is the longest time a click or a repaint would have waited. Prints it, with
// the worst gaps, and whether it stays under 50 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CardFinder.h"
#include "InternetPage.h"
#include "MainDlg.h"
#include "SimulatedCard.h"

namespace {

class AnswerAtOnce : public orvik::IUserPrompts {
 public:
  orvik::PromptAnswer Show(std::string_view text, std::string_view, orvik::PromptIcon,
                           orvik::PromptButtons) override {
    std::fprintf(stderr, "box: %.*s\n", static_cast<int>(text.size()), text.data());
    return orvik::PromptAnswer::Ok;
  }
};

class NoModal : public orvik::IModalRunner {
 public:
  int Run(QDialog&) override { return 0; }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

  double worstOfAll = 0;
  for (int run = 0; run < runs; ++run) {
    orvik::sim::SimulatedCard card;  // powers on with its echo off, as the card does
    std::string why;
    if (!card.Start(&why)) {
      std::fprintf(stderr, "cannot start the simulated card: %s\n", why.c_str());
      return 1;
    }
    orvik::PathCardFinder finder([&card] { return card.SlavePath(); });
    AnswerAtOnce prompts;
    NoModal modal;
    orvik::AppSettings settings;
    orvik::CMainDlg::Services services;
    services.finder = &finder;
    services.prompts = &prompts;
    services.modal = &modal;
    services.settings = &settings;
    services.quit = [](int) {};
    orvik::CMainDlg window(std::move(services));
    window.show();

    std::vector<double> gaps;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      gaps.push_back(static_cast<double>(now - last) / 1e6);
      last = now;
    });
    tick.start();
    window.Start();

    QElapsedTimer limit;
    limit.start();
    while (!(window.PresencePollActive() && !window.StartupRunning() &&
             window.InternetPage()->StatusText() == QStringLiteral("j6")) &&
           limit.elapsed() < 20000) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    tick.stop();
    const bool ready = window.InternetPage()->StatusText() == QStringLiteral("j6");
    std::sort(gaps.begin(), gaps.end(), std::greater<>());
    const double worst = gaps.empty() ? 0 : gaps.front();
    worstOfAll = std::max(worstOfAll, worst);
    std::printf("run %d: start-up %s in %.2f s; longest stall %.1f ms; next %.1f, %.1f, %.1f ms (%zu ticks)\n", run + 1,
                ready ? "ready" : "NOT READY", static_cast<double>(limit.elapsed()) / 1000.0, worst,
                gaps.size() > 1 ? gaps[1] : 0.0, gaps.size() > 2 ? gaps[2] : 0.0, gaps.size() > 3 ? gaps[3] : 0.0,
                gaps.size());
    window.Exit();
    card.Stop();
  }
  std::printf("longest stall: %.1f ms (%s 50 ms)\n", worstOfAll, worstOfAll < 50 ? "under" : "NOT under");
  return 0;
}
