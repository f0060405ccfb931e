// Runs the card work of the window, one sequence at a time, on the UI thread: each pause is a
// timer, each exchange is sent and its reply awaited while the event loop runs on, and the
// reopening of a port that was given up is tried again after the link's pause. Nothing here blocks
// the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QTimer>

#include "ModemLink.h"
#include "Steps.h"

namespace orvik {

// The link's reader thread must be stopped (its port closed) before the runner goes.
class CardRunner : public QObject {
 public:
  explicit CardRunner(ModemLink& link, QObject* parent = nullptr);
  ~CardRunner() override;

  // Runs `steps` once the work before it has ended; `done` sees what it returned. A sequence that
  // is cancelled never reaches `done`.
  template <class T>
  void Run(Steps<T> steps, std::function<void(const std::optional<T>&)> done = {}) {
    auto shared = std::make_shared<Steps<T>>(std::move(steps));
    Job job;
    job.next = [shared] { return shared->Next(); };
    job.finish = [shared, done = std::move(done)] {
      if (done) done(shared->Result());
    };
    Enqueue(std::move(job));
  }

  // A sequence runs or waits to run.
  bool Busy() const { return current_.has_value() || !queue_.empty(); }
  // Drops every sequence. One that is running a step of its own (for example showing a message
  // box) is dropped as soon as that step ends: it is never destroyed while it runs.
  void CancelAll();

  // Tests shorten the pauses (factor 0: none); the exchanges keep their waits.
  void SetPauseFactor(double factor) { pauseFactor_ = factor; }
  // Runs each time the last sequence has ended.
  std::function<void()> onIdle;

 private:
  struct Job {
    std::function<std::optional<Wait>()> next;
    std::function<void()> finish;
  };

  void Enqueue(Job job);
  void StartNext();
  void Continue();
  // Starts the wait; false when it was carried out at once (an exchange that could not be sent).
  bool Perform(const Wait& wait);
  bool StartExchange();
  void OnReply(std::uint64_t token);
  void EndExchange();
  void DropCurrent();

  ModemLink& link_;
  std::deque<Job> queue_;
  std::optional<Job> current_;
  bool running_ = false;    // inside current_->next() or current_->finish()
  bool cancelled_ = false;  // drop current_ once it stops running
  double pauseFactor_ = 1.0;

  CardExchange* exchange_ = nullptr;  // the exchange in flight, or the one the port is opened for
  int openAttemptsLeft_ = 0;
  std::atomic<std::uint64_t> token_{0};  // tells the reply notices of one exchange from those of another
  QTimer pauseTimer_;
  QTimer replyTimer_;
  QTimer openTimer_;
};

}  // namespace orvik
