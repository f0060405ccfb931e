// A sequence that talks to the card from the UI thread without ever blocking it: a coroutine that
// suspends for a pause or for an exchange with the card, and finally returns its result.
//
//   Steps<Outcome> Run(Host& host) {
//     host.Show("Searching...");
//     co_yield 500ms;                                    // a pause
//     const CardReply echo = co_await card::Send("ATE1");  // an exchange
//     const bool ok = co_await SetupNetwork(host);          // another sequence, run to its end
//     co_return Outcome::Ready;
//   }
//
// Whoever owns a sequence calls Next(): it runs the sequence up to its next wait and returns it,
// or nothing once the sequence has ended (then Result() holds what it returned). The owner performs
// the wait (a timer for a pause; the exchange, whose reply it stores in the wait's CardExchange)
// and calls Next() again. Destroying a suspended sequence cancels it: it is never resumed again.
// A sequence must not be destroyed while it runs (from inside one of its own steps); owners defer
// that until Next() has returned.
#pragma once

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ReplyFramer.h"

namespace orvik {

// What the card answered to one exchange: the complete unit's text (empty when nothing complete
// came back in time, or nothing could be sent) and its raw bytes without a leading CR LF.
struct CardReply {
  std::string text;
  ReplyBytes bytes;

  bool Holds(std::string_view part) const { return text.find(part) != std::string::npos; }
};

// One exchange a sequence waits for. It lives in the waiting sequence until that is resumed.
struct CardExchange {
  enum class Form { Command, CommandLong, Binary, ClosePort };
  Form form = Form::Command;
  std::string command;              // Command, CommandLong: the line without its CR
  std::vector<std::uint8_t> bytes;  // Binary: the block as it goes out
  CardReply reply;                  // filled in by whoever performs the exchange
};

// What a suspended sequence waits for: a pause, or an exchange with the card.
struct Wait {
  std::chrono::milliseconds pause{0};
  CardExchange* exchange = nullptr;

  bool IsPause() const { return exchange == nullptr; }
};

namespace card {

struct ExchangeAwaiter {
  CardExchange exchange;

  bool await_ready() const noexcept { return false; }
  template <class Promise>
  void await_suspend(std::coroutine_handle<Promise> handle) noexcept {
    handle.promise().wait = Wait{std::chrono::milliseconds(0), &exchange};
  }
  CardReply await_resume() { return std::move(exchange.reply); }
};

// A command line (its CR is added), answered within the short wait (0.33 s).
inline ExchangeAwaiter Send(std::string_view command) {
  return {CardExchange{CardExchange::Form::Command, std::string(command), {}, {}}};
}
// The same with the long wait (2.6 s).
inline ExchangeAwaiter SendLong(std::string_view command) {
  return {CardExchange{CardExchange::Form::CommandLong, std::string(command), {}, {}}};
}
// A block of bytes sent as it is, with the long wait.
inline ExchangeAwaiter SendBinary(std::span<const std::uint8_t> bytes) {
  return {CardExchange{CardExchange::Form::Binary, {}, {bytes.begin(), bytes.end()}, {}}};
}
// Gives the port up at once (its reply is empty); the next exchange opens it again, as after any
// port that was given up.
inline ExchangeAwaiter ClosePort() { return {CardExchange{CardExchange::Form::ClosePort, {}, {}, {}}}; }

}  // namespace card

template <class T>
class [[nodiscard]] Steps {
 public:
  struct promise_type {
    Wait wait;
    std::optional<T> result;
    std::exception_ptr error;
    // While the sequence waits for another one to end: that one's Next().
    std::function<std::optional<Wait>()> inner;

    Steps get_return_object() { return Steps(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(std::chrono::milliseconds pause) noexcept {
      wait = Wait{pause, nullptr};
      return {};
    }
    void return_value(T value) { result = std::move(value); }
    void unhandled_exception() { error = std::current_exception(); }
  };

  Steps() = default;
  Steps(Steps&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Steps& operator=(Steps&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  ~Steps() { Reset(); }

  // Runs up to the next wait and returns it, or nothing when the sequence has ended.
  std::optional<Wait> Next() {
    if (!handle_ || handle_.done()) return std::nullopt;
    promise_type& promise = handle_.promise();
    for (;;) {
      if (promise.inner) {
        if (auto wait = promise.inner()) return wait;
        promise.inner = nullptr;  // the awaited sequence has ended: carry on after it
      }
      handle_.resume();
      if (promise.error) std::rethrow_exception(std::exchange(promise.error, {}));
      if (handle_.done()) return std::nullopt;
      if (!promise.inner) return promise.wait;
    }
  }

  // The returned value once the sequence has ended.
  const std::optional<T>& Result() const {
    static const std::optional<T> kNone;
    return handle_ ? handle_.promise().result : kNone;
  }

  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

  // `co_await other` runs another sequence to its end inside this one, passing its waits on, and
  // gives what it returned.
  struct Awaiter {
    Steps steps;
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
      handle.promise().inner = [this] { return steps.Next(); };
    }
    T await_resume() { return std::move(*steps.handle_.promise().result); }
  };
  friend Awaiter operator co_await(Steps&& steps) { return Awaiter{std::move(steps)}; }

 private:
  explicit Steps(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  std::coroutine_handle<promise_type> handle_;
};

// A sequence of card work whose result is only whether it went through.
using CardJob = Steps<bool>;
// A job that has nothing to wait for and gives `result`.
CardJob FinishedJob(bool result);

// Runs when dropped: the notice of a job's end (see WithEndNotice).
class EndNotice {
 public:
  explicit EndNotice(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {}
  EndNotice(EndNotice&& other) noexcept : onEnd_(std::exchange(other.onEnd_, {})) {}
  EndNotice& operator=(EndNotice&&) = delete;
  ~EndNotice() {
    if (onEnd_) onEnd_();
  }

 private:
  std::function<void()> onEnd_;
};

// Runs `job` and gives its result; `onEnd` runs once the job has ended, or when it is dropped
// before or while it runs (a window that cancels its card work), whichever comes first.
CardJob WithEndNotice(CardJob job, std::function<void()> onEnd);

// Runs a sequence to its end on the calling thread: `perform` carries out each wait (for an
// exchange it fills in the reply). Tests and tools use it; the window uses its own runner.
template <class T, class F>
std::optional<T> RunToEnd(Steps<T>& steps, F&& perform) {
  while (auto wait = steps.Next()) perform(*wait);
  return steps.Result();
}

}  // namespace orvik
