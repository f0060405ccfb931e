// Message boxes as the program really meets them: each runs an event loop of its own while it is
// open, so timers fire, the card's units arrive and the person may quit meanwhile. The box closes
// by itself after `openFor`, or at once when the program's quit ends every running event loop.
#pragma once

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "FakePrompts.h"

namespace orvik::test {

class NestedPrompts : public FakePrompts {
 public:
  // Runs inside the box's own event loop, right after the box has opened.
  std::function<void(const std::string& text)> whileOpen;
  std::chrono::milliseconds openFor{0};

  PromptAnswer Show(std::string_view text, std::string_view caption, PromptIcon icon,
                    PromptButtons buttons) override {
    const PromptAnswer answer = FakePrompts::Show(text, caption, icon, buttons);
    const std::string shown(text);
    QEventLoop loop;
    loops_.push_back(&loop);
    QTimer::singleShot(0, &loop, [this, &loop, shown] {
      if (whileOpen) whileOpen(shown);
      QTimer::singleShot(openFor, &loop, [&loop] { loop.exit(0); });
    });
    const int code = loop.exec();
    std::erase(loops_, &loop);
    // A box that the quit closed was not answered.
    return code == 0 ? answer : PromptAnswer::Cancel;
  }

  // What the application's quit does to the event loops of the boxes that are open.
  void ExitAll() {
    for (QEventLoop* loop : loops_) loop->exit(1);
  }
  bool AnyOpen() const { return !loops_.empty(); }

 private:
  std::vector<QEventLoop*> loops_;
};

}  // namespace orvik::test
