// The far end of a pseudo-terminal, standing in for the card in link tests: the code under test
// opens Path(); the test reads what it wrote and answers through the master side.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <atomic>
#include <mutex>

namespace orvik::test {

class PtyPeer {
 public:
  // Answers one command line (without its CR) with the bytes to send back; empty sends nothing.
  using Responder = std::function<std::string(const std::string& command)>;

  PtyPeer();
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& Path() const { return path_; }
  int MasterFd() const { return master_; }
  // A descriptor of the slave side kept by the peer, so the tty lives while the host reopens it.
  int SlaveFd() const { return slave_; }

  void Send(std::string_view bytes);
  // Reads what the host wrote until `needle` shows up or the time is over; returns all read.
  std::string ReadUntil(std::string_view needle,
                        std::chrono::milliseconds limit = std::chrono::seconds(3));
  // Reads whatever arrives within `limit`.
  std::string ReadFor(std::chrono::milliseconds limit);

  // Serves command lines from a thread of its own until Stop() or destruction.
  void Serve(Responder responder);
  void Stop();
  // Everything the host wrote while serving.
  std::string Received();

  // Closes both sides, as when the card is pulled out.
  void HangUp();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
  std::thread server_;
  std::atomic<bool> stop_{false};
  std::mutex receivedMutex_;
  std::string received_;
};

// Echo on: the command comes back, then the reply lines.
inline std::string Echoed(const std::string& command, std::string_view reply) {
  return command + "\r" + std::string(reply);
}

}  // namespace orvik::test
