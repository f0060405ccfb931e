// A sequence that runs on the UI thread and pauses between its steps without blocking it: a
// coroutine that yields how long to wait before it is resumed, and finally returns its result.
//
//   Steps<Outcome> Run() { Show("Searching..."); co_yield 500ms; ...; co_return Outcome::Ready; }
//
// The owner calls Next() until it returns no wait, then reads Result(). Destroying a sequence that
// is waiting cancels it: it is never resumed again. A sequence may run another to its end with
//   auto inner = Sub(); while (auto wait = inner.Next()) co_yield *wait;
#pragma once

#include <chrono>
#include <coroutine>
#include <exception>
#include <optional>
#include <utility>

namespace orvik {

template <class T>
class [[nodiscard]] Steps {
 public:
  struct promise_type {
    std::chrono::milliseconds wait{0};
    std::optional<T> result;
    std::exception_ptr error;

    Steps get_return_object() {
      return Steps(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(std::chrono::milliseconds pause) noexcept {
      wait = pause;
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

  // Runs up to the next pause and returns its length, or nothing when the sequence has ended.
  std::optional<std::chrono::milliseconds> Next() {
    if (!handle_ || handle_.done()) return std::nullopt;
    handle_.resume();
    if (handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    if (handle_.done()) return std::nullopt;
    return handle_.promise().wait;
  }

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }
  // The returned value once the sequence has ended.
  const std::optional<T>& Result() const {
    static const std::optional<T> kNone;
    return handle_ ? handle_.promise().result : kNone;
  }

  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }

 private:
  explicit Steps(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  std::coroutine_handle<promise_type> handle_;
};

// Runs a sequence to its end without waiting (tests, and callers that accept the pauses being
// skipped); `onPause` sees every pause in order.
template <class T, class F>
std::optional<T> RunToEnd(Steps<T>& steps, F&& onPause) {
  while (auto wait = steps.Next()) onPause(*wait);
  return steps.Result();
}

template <class T>
std::optional<T> RunToEnd(Steps<T>& steps) {
  return RunToEnd(steps, [](std::chrono::milliseconds) {});
}

}  // namespace orvik
