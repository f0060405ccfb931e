// The dial-up service of the simulated card (--simulate): it dials the card through its tty itself
// ("ATDT" and the number; the card answers "CONNECT <speed>" or "NO CARRIER"), then walks the states
// a pppd dial goes through with short pauses, and while the call stands its byte counters grow at a
// believable rate. The call ends when the card sends "NO CARRIER", hangs up, or is hung up here.
// Nothing sleeps: every step is taken by the clock when the page asks.
#pragma once

#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "DialUp.h"

namespace orvik {

class SimulatedDialUp : public IDialUp {
 public:
  using Clock = std::chrono::steady_clock;

  struct Timing {
    std::chrono::milliseconds step{300};          // between two states of the walk
    std::chrono::milliseconds answerLimit{15'000};  // for the card's answer to the dial
  };

  SimulatedDialUp();
  explicit SimulatedDialUp(Timing timing, std::uint32_t seed = std::random_device{}());
  ~SimulatedDialUp() override;
  SimulatedDialUp(const SimulatedDialUp&) = delete;
  SimulatedDialUp& operator=(const SimulatedDialUp&) = delete;

  bool Available(std::string* why) override;
  bool Dial(const DialRequest& request, std::string* why) override;
  DialStatus Poll() override;
  bool IsConnected() override;
  ByteCounts Counters() override;
  void HangUp() override;
  bool Active() override;

 private:
  enum class Phase { Idle, Opening, Answering, Walking, Connected, Ended };

  void Step();            // reads what the card sent and takes the steps that are due
  void ReadCard();
  void End(bool failed, int error, std::string reason);
  void Count(Clock::time_point now);
  void Close();

  Timing timing_;
  std::minstd_rand random_;
  int fd_ = -1;
  Phase phase_ = Phase::Idle;
  std::string number_;
  std::string input_;           // what the card sent since the dial, up to a bound
  std::size_t scanned_ = 0;     // how much of input_ has been looked at for a result line
  Clock::time_point phaseAt_{}; // when the current phase (or the last step of the walk) began
  int walked_ = 0;              // steps of the walk taken after CONNECT
  DialStatus status_;

  // The counters, cumulative over the object's life like a system's interface counters.
  double received_ = 0, sent_ = 0;
  Clock::time_point countedTo_{};
  double rateIn_ = 40'000, rateOut_ = 5'000;  // bytes a second, drifting
};

}  // namespace orvik
