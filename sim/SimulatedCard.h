// The simulated CDMA2000 1x card: owns the master side of a pseudo-terminal and answers on it, byte
// for byte, as the card answers on its serial port. The slave side is the card's port. The card is
// served from its own thread; every public member may be called from any other thread.
//
// What the card sends and when is described in sim/PROTOCOL.md.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "CardReplies.h"

namespace orvik::sim {

using Millis = std::chrono::milliseconds;

struct CardOptions {
  bool echoAtPowerOn = false;              // the card powers on with its echo off
  Millis levelInterval{5000};              // between two "*SKT*LEVEL:" reports while they are on
  Millis ringInterval{4000};               // between two RING/CNI: reports of an incoming call
  int ringsBeforeMissed = 5;               // an incoming call not answered after this many rings ends
  Millis outgoingAnswerDelay{3000};        // the far end answers a call after this; negative: only when told
  Millis sendDuration{3000};               // a message stays "+SMSS: 5" this long after its packet
  std::string pin = "1234";
  std::string puk = "12345678";
  int baud = 0;                            // pace the output at this line rate; 0: unpaced
  std::string transcriptPath;              // write every byte each way here; empty: no transcript
  std::string linkPath;                    // keep a symbolic link here to the current slave; empty: none
};

// How the network ends a sending, as "AT+SMSS?" reports it once the sending time is over.
enum class SendOutcome {
  Delivered,  // "+SMSS: 1"
  Refused,    // "+SMSS: 2": the network refused it
  Failed,     // "+SMSS: 4": the sending failed
  Silent,     // no final code: "+SMSS: 5" stays until the next "AT+SMSG=1"
};
// The code "AT+SMSS?" ends the sending with (5 for Silent, which never ends).
int SendOutcomeCode(SendOutcome outcome);
// The control line's word for it: "ok", "fail", "error", "silent".
const char* SendOutcomeName(SendOutcome outcome);

// What the next packets will get: `next` for the next one only (when set), `every` for the rest.
struct SendOutcomes {
  std::optional<SendOutcome> next;
  SendOutcome every = SendOutcome::Delivered;
  bool operator==(const SendOutcomes&) const = default;
};

// One packet the card took for sending.
struct SentMessage {
  std::string receiver;
  std::string text;  // the packet's text bytes
  SendOutcome outcome = SendOutcome::Delivered;  // the outcome it was given
};

// An 8-bit text holding what a hostile sender would put in a message: the host's final-reply
// terminator "OK\r\n", report texts with their line ends, the new-message report, and the
// message records' field separator "<=>" followed by a digit.
inline constexpr std::string_view kTrickySmsText =
    "Meet at 5 OK\r\nCNI:0800<=>7 ERROR\r\n+NORUIM, RUIM card is not present!\r\n\r\nSMSR\r\nOK\r\n";

struct PhonebookEntry {
  int index = 0;
  std::string number;
  std::string name;
  bool operator==(const PhonebookEntry&) const = default;
};

// The lock of the R-UIM as a test or the control lines set it.
enum class LockSetting { None, Pin, Puk, Blocked, NoRuim };

struct PinCounters {
  int pinLeft = 3;   // wrong PINs still allowed before the card asks for the PUK
  int pukLeft = 10;  // wrong PUKs still allowed before the card is blocked for good
  bool lockOn = false;
  bool verified = false;
  std::string pin;
};

enum class CallState { Idle, Dialling, Ringing, Connected };

// How the card answers a dial of the data number ("ATDT#777").
enum class DialAnswer {
  Connect,    // "CONNECT 153600" and data mode (while the R-UIM is ready)
  Busy,       // "BUSY"
  NoCarrier,  // "NO CARRIER"
  Silent,     // no answer at all
};

class SimulatedCard {
 public:
  // Called with the new slave path after every Plug(), on the thread that called Plug().
  using PortHandler = std::function<void(const std::string& slavePath)>;

  static constexpr int kPinTries = 3;
  static constexpr int kPukTries = 10;
  static constexpr int kPhonebookSize = 250;
  static constexpr std::size_t kMessageStoreSize = 100;

  explicit SimulatedCard(CardOptions options = {});
  ~SimulatedCard();
  SimulatedCard(const SimulatedCard&) = delete;
  SimulatedCard& operator=(const SimulatedCard&) = delete;

  // Opens the pseudo-terminal and starts serving. False (with a reason) when no pty can be had.
  bool Start(std::string* error = nullptr);
  // Stops serving and gives the pty up; the link at linkPath is removed.
  void Stop();

  // The card's port; empty while the card is unplugged or stopped.
  std::string SlavePath() const;
  void SetPortHandler(PortHandler handler);

  // --- Events of the outside world -------------------------------------------------------------
  // A new message arrives: stored and announced with the new-message report. A number led by "+"
  // is international (the "+" is not kept). False when the card refuses it (see PROTOCOL.md).
  bool DeliverSms(std::string_view number, std::string_view text, Coding coding,
                  std::optional<CardDate> date = std::nullopt);
  // The same, stored without the report.
  bool StoreSms(std::string_view number, std::string_view text, Coding coding,
                std::optional<CardDate> date = std::nullopt);
  // Adds a card phonebook entry at the first free index; that index, or 0 when refused (a name
  // the card cannot hold, a number that is not one, or a full card; see PROTOCOL.md). The name is
  // taken as it is: "OK", "CNI:1234" or any other text of the host's tables is a name like another.
  int AddContact(std::string_view name, std::string_view number);
  // Adds `count` generated entries ("Contact 007", "08110000007": the index in both) at the first
  // free indices; how many were added, fewer than `count` when the card became full.
  int FillPhonebook(int count);
  bool Ring(std::string_view number);  // an incoming call; false while another call is on
  void FarEndHangup();
  void FarEndAnswer();
  void SetLevel(int attenuation);
  void SetLock(LockSetting lock);
  void SetPin(std::string pin);
  void SetPuk(std::string puk);
  // How the network ends the sendings. A long message goes out as several packets, each opened
  // with its own "AT+SMSG=1": a "sending" is one packet. A malformed packet is no sending and
  // takes no outcome. The settings last until used or changed, across power cycles.
  void SetNextSendOutcome(SendOutcome outcome);     // the next packet only; later ones as before
  void SetSendOutcomeForAll(SendOutcome outcome);   // every packet from the next on, until changed
                                                    // (clears a pending next-packet outcome)
  void SetNextSendResult(bool delivered);  // SetNextSendOutcome(delivered ? Delivered : Refused)
  void ReportNoRuim();                     // the R-UIM is gone: "+NORUIM, ..." report
  // The network drops the data call: the card sends "NO CARRIER" and leaves data mode. False when
  // no data call is on.
  bool DropDataCall();
  void SetDialAnswer(DialAnswer answer);   // for every later dial of the data number
  void Unplug();                           // the card leaves the system: the master is closed
  bool Plug(std::string* error = nullptr); // and comes back, powered on, on a fresh pty

  // --- Faults ----------------------------------------------------------------------------------
  void MuteNextCommand();        // the next command line gets neither echo nor reply
  void FailNextCommand();        // the next command is answered "ERROR" and not carried out
  void SendGarbage(std::string_view bytes);
  void SetSplitWrites(std::size_t chunk, Millis pause);  // chunk 0: whole writes again
  void SetBaud(int baud);                                 // 0: unpaced

  // --- Inspection ------------------------------------------------------------------------------
  std::vector<SentMessage> SentMessages() const;  // every packet taken for sending, in order
  SendOutcomes PendingSendOutcomes() const;
  std::vector<PhonebookEntry> Phonebook() const;
  PinCounters Pin() const;
  std::vector<StoredMessage> Messages() const;
  std::vector<std::string> CommandsReceived() const;  // every command line, without its CR
  bool EchoOn() const;
  bool LevelReportsOn() const;
  CallState Call() const;
  int SendStatus() const;   // the code "AT+SMSS?" answers now
  bool InDataMode() const;
  bool HostHasPort() const;  // the slave was open when the card last looked

 private:
  struct Output {
    std::string bytes;
    bool unsolicited = false;
    // Progress of the serving thread's write: bytes written, and the piece being written.
    std::size_t written = 0;
    std::size_t pieceStart = 0, pieceEnd = 0;
  };
  using Clock = std::chrono::steady_clock;

  bool OpenPty(std::string* error);
  void ClosePty();
  void UpdateLink();
  void PowerOn();
  void ServeLoop();
  void Wake();
  bool HostOpenNow() const;
  // Serving thread: writes what is due of the write queue; true while a write waits for room.
  bool WritePending(Clock::time_point now);
  // When the serving thread must next look, or nullopt when nothing is due; mutex_ held.
  std::optional<Clock::time_point> NextTimerDue() const;
  void Transcript(std::string_view direction, std::string_view bytes);

  // All below run with mutex_ held.
  void Emit(std::string bytes, bool unsolicited);
  void OnInput(std::string_view bytes, Clock::time_point now);
  void OnCommandByte(char c, Clock::time_point now);
  void OnPacketByte(std::uint8_t b, Clock::time_point now);
  void FinishPacket(bool wellFormed, Clock::time_point now);
  void Execute(const std::string& line, Clock::time_point now);
  std::string Run(const std::string& upper, const std::string& line, Clock::time_point now,
                  std::string& after);
  std::string RunLock(const std::string& args);
  std::string RunPhonebook(const std::string& args);
  std::string RunMessageRead(const std::string& upper, const std::string& echo);
  void RunTimers(Clock::time_point now);
  void EndCall(bool missed);
  bool Ready() const;
  int FreeContactIndex() const;  // the first free phonebook index, 0 when the card is full
  LockReply LockState() const;
  bool StoreMessage(std::string_view number, std::string_view text, Coding coding,
                    std::optional<CardDate> date, bool announce);

  const CardOptions options_;

  // Owned by the serving thread while it runs; changed by Start/Stop/Plug/Unplug otherwise.
  int master_ = -1;
  int wakeRead_ = -1, wakeWrite_ = -1;
  // Tells the serving thread that the host opened the slave: a closed slave shows only as a
  // hang-up on the master, which ends only when someone opens it, with no event of its own.
  int inotify_ = -1, watch_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mutex_;
  std::string slavePath_;
  PortHandler portHandler_;
  std::vector<Output> outbox_;
  bool hostOpen_ = false;

  // Serving thread only: output not yet written, paced by the split and baud settings.
  std::deque<Output> writeQueue_;
  Clock::time_point nextPieceAt_{};
  std::optional<Clock::time_point> stalledSince_;  // the pty took no more bytes since then

  // Line and mode.
  bool echo_ = false;
  std::string line_;        // the command line received so far
  std::string lineEcho_;    // what was echoed of it
  bool muteNext_ = false, muting_ = false;
  bool failNext_ = false;
  bool dataMode_ = false;
  DialAnswer dialAnswer_ = DialAnswer::Connect;
  std::size_t splitChunk_ = 0;
  Millis splitPause_{0};
  int baud_ = 0;
  std::vector<std::string> commands_;

  // R-UIM.
  PinCounters pin_;
  std::string puk_;
  bool noRuim_ = false;

  // Messages.
  std::vector<StoredMessage> store_;
  int sendStatus_ = 0;
  bool sendHung_ = false;  // the sending got no final code: "+SMSS: 5" stays
  SendOutcomes outcomes_;
  bool inPacket_ = false;
  bool discarding_ = false;
  std::string packet_;
  Clock::time_point packetDeadline_{}, sendDone_{};
  SendOutcome sendingOutcome_ = SendOutcome::Delivered;
  std::vector<SentMessage> sent_;

  // Phonebook: index -> entry.
  std::map<int, PhonebookEntry> phonebook_;

  // Signal.
  int level_ = 75;
  bool levelReports_ = true;
  Clock::time_point nextLevel_{};

  // Calls.
  CallState call_ = CallState::Idle;
  std::string caller_;
  int ringsSent_ = 0;
  Clock::time_point nextRing_{}, answerAt_{};
  bool answerPending_ = false;

  // Settings the network commands keep.
  std::string smsp_ = "2DD", fset_ = "1204", prls_ = "1";
  int volume_ = 4;

  std::mutex transcriptMutex_;
  std::FILE* transcript_ = nullptr;
  Clock::time_point started_{};
};

const char* CallStateName(CallState state);

}  // namespace orvik::sim
