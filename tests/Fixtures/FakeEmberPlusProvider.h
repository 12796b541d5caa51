#pragma once

#include "Fixtures/FakeDevice.h"
#include "Fixtures/HandGlow.h"

#include <map>
#include <string>
#include <vector>

// An Ember+ provider on 127.0.0.1, driven from the test's own thread like FakeDevice (not
// thread-safe; every wait has a time-out). Its replies are Glow written by hand (HandGlow), and it
// recognises the consumer's requests by their bytes, so nothing of the program's own Ember+ layer
// takes part on its side.
//
//   FakeEmberPlusProvider provider;
//   provider.ServeStudioTree();
//   ... start a connection to provider.Port() ...
//   provider.Accept();
//   auto frame = provider.ReadRequest();       // answers directory requests on the way
//   EXPECT_EQ(frame, HandGlow::ParameterValueWrite({1, 1}, {0x02, 0x01, 0x2D}));
class FakeEmberPlusProvider {
public:
  using Bytes = HandGlow::Bytes;
  using Path = std::vector<int>;
  using Duration = FakeDevice::Duration;

  int Port() const { return fDevice.Port(); }
  FakeDevice& Device() { return fDevice; }
  void Accept(Duration iTimeout = FakeDevice::DefaultTimeout) { fDevice.Accept(iTimeout); }

  // The Glow message that answers a GetDirectory of the element at iPath, wrapped in the qualified
  // element of iQualifiedTag (0x6A node, 0x71 matrix).
  void SetDirectory(const Path& iPath, const Bytes& iGlow, uint8_t iQualifiedTag = 0x6A);
  // A studio: node 1 "mixer" with parameters gain (INTEGER 123, factor 10), level (REAL -60.25), name
  // (string), mute (boolean), mode (enumeration), id (octets, read-only) and fire (trigger,
  // write-only), all read-write unless said; node 2 "router" with matrix 1 "matrix" (4 x 8) whose
  // target 1 has source 3 and target 2 sources 5 and 1.
  void ServeStudioTree();

  // The next frame the consumer sent, BOF to EOF; a GetDirectory with a reply is answered unless
  // iAnswer is false (AnswerDirectory answers it later).
  Bytes ReadFrame(bool iAnswer = true, Duration iTimeout = FakeDevice::DefaultTimeout);
  void AnswerDirectory(const Path& iPath, uint8_t iQualifiedTag = 0x6A);
  // Reads frames, answering directory requests, up to the first frame that is not one with a reply.
  Bytes ReadRequest(Duration iTimeout = FakeDevice::DefaultTimeout);
  void Send(const Bytes& iBytes);

  // The paths of the GetDirectory requests answered so far, in order.
  const std::vector<Path>& AnsweredDirectories() const { return fAnswered; }

private:
  void Answer(const Bytes& iRequest);

  FakeDevice fDevice;
  std::map<Bytes, std::pair<Path, Bytes>> fDirectories;  // request frame -> path, reply frame
  std::vector<Path> fAnswered;
};
