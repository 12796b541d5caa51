#pragma once

#include "Fixtures/FakeDevice.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A Prodys codec on 127.0.0.1 that speaks the control protocol of ProntoNet or of IkusNet on a thread
// of its own, so that a connection's poll cycles run freely while the test sets the codec's state
// and waits for what was asked and published. It parses and builds the frames itself, byte by byte,
// so the connection's codec is checked against a second one.
//
// It acknowledges every command (code, then 1) unless told not to, answers ProntoNet's status and
// information queries per line index and IkusNet's line queries per line identifier from the state
// the test set (unset lines answer zeros), and records every request. A fault set for a code spoils
// the next request of that code: no answer at all, a reply cut short, a reply of another code (for a
// command, one that acknowledges another command), an absurd announced size, the right reply twice
// in one write, the right reply with one byte more (a command's acknowledgement in nine bytes), the
// right code without data, or a command's code followed by 0 instead of 1.
//
//   FakeProdysCodec codec(FakeProdysCodec::TDialect::ProntoNet);
//   codec.SetProntoNetLine(0, {.Status = 6, .Number = "1234"});
//   ... start a connection to codec.Port() ...
//   codec.WaitFor([](const auto& requests) { return requests.size() >= 5; });
class FakeProdysCodec {
public:
  enum class TDialect { ProntoNet, IkusNet };
  enum class TFault { Stall, ShortReply, WrongCode, AbsurdSize, AnswerTwice, OneByteMore, EmptyReply, Unacknowledged };

  struct TRequest {
    uint32_t Code;
    std::string Data;  // the data bytes as they came
    int Link;          // which link it came on, counted from 1
  };
  using TRequests = std::vector<TRequest>;

  struct TLine {
    uint32_t Status = 0;
    std::string Number;  // the remote number or address, as bytes
    uint32_t DisconnectionCode = 0;
    uint32_t CallType = 0;
  };

  explicit FakeProdysCodec(TDialect iDialect);
  ~FakeProdysCodec();
  FakeProdysCodec(const FakeProdysCodec&) = delete;
  FakeProdysCodec& operator=(const FakeProdysCodec&) = delete;

  int Port() const { return fPort; }

  // ProntoNet: by line index from 0; IkusNet: by line identifier (1..10, 100..109).
  void SetLine(uint32_t iLine, const TLine& iState);
  void SetAcknowledge(bool iAcknowledge);
  void FailNext(uint32_t iCode, TFault iFault);
  // Ends the current link from the codec's side.
  void DropLink();

  TRequests Requests();
  // Waits (up to 30 s) until the recorded requests satisfy iDone; false when they never do.
  bool WaitFor(const std::function<bool(const TRequests&)>& iDone);
  // Waits for a request of this code on or after request number iFrom; its index, or -1.
  int WaitForCode(uint32_t iCode, size_t iFrom = 0);
  // Waits (up to 30 s) until every fault set has spoilt its request.
  bool WaitForFaultsSpent();
  int Links();

private:
  void Serve();
  void Answer(FakeDevice& ioDevice, uint32_t iCode, const std::string& iData);
  std::string Reply(uint32_t iCode, const std::string& iData, bool iAcknowledge);

  const TDialect fDialect;
  FakeDevice fDevice;  // codec thread only, after construction
  int fPort;

  std::mutex fLock;
  std::condition_variable fChanged;
  std::map<uint32_t, TLine> fLines;
  std::map<uint32_t, TFault> fFaults;
  bool fAcknowledge = true;
  bool fDropLink = false;
  int fLinks = 0;
  TRequests fRequests;

  std::atomic<bool> fStop = false;
  std::thread fThread;  // last: started when everything else is set
};

// Little-endian bytes of a 32-bit value, and text zero-filled to a field.
std::string LE32(uint32_t iValue);
std::string Field(std::string_view iText, size_t iSize);
