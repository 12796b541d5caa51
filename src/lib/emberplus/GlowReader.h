#pragma once

#include "lib/emberplus/Glow.h"
#include "lib/emberplus/GlowMessageDecoder.h"
#include "lib/emberplus/S101.h"

#include <exception>
#include <functional>
#include <span>

namespace EmberPlus {

// What the reader reports. Paths are absolute number paths from the root, whether the provider
// sent the element nested or qualified.
struct GlowReaderCallbacks {
  std::function<void(const GlowNode& iNode, uint32_t iFields, std::span<const int32_t> iPath)> OnNode;
  std::function<void(const GlowParameter& iParameter, uint32_t iFields, std::span<const int32_t> iPath)> OnParameter;
  std::function<void(const GlowMatrix& iMatrix, std::span<const int32_t> iPath)> OnMatrix;
  // One connection of the matrix at iPath.
  std::function<void(const GlowConnection& iConnection, std::span<const int32_t> iPath)> OnConnection;
  // Every frame that is not an EmBER packet with Glow, such as a keep-alive request: slot,
  // message type, command and what follows, without the CRC.
  std::function<void(std::span<const uint8_t> iPackage)> OnOtherPackage;
  // Received data that was dropped: one report per bad frame, packet or message.
  std::function<void(int iCode, const std::string& iText)> OnError;
};

// De-frames and decodes the bytes a provider sends and reports what they hold. Partial frames and
// messages are kept between calls, so bytes may arrive in pieces of any size.
//
// Nodes, parameters and matrices are reported when they carry contents, before their children;
// a matrix's connections follow the matrix. Commands, streams, functions, templates, invocation
// results, targets, sources and labels are read past.
//
// Provider bytes are untrusted: frame and message sizes, BER nesting and path lengths are capped.
// A message that is not well-formed BER or Glow is dropped whole with one OnError; a malformed
// element inside a good message is left out with what it holds (one OnError each) and its
// siblings are reported.
//
// A callback may throw: the message being reported is then abandoned, the remaining bytes are
// still read, and the first exception leaves ReadBytes once all of them are.
class GlowReader {
public:
  explicit GlowReader(GlowReaderCallbacks iCallbacks);

  void ReadBytes(std::span<const uint8_t> iBytes);

private:
  void HandleFrame(std::span<const uint8_t> iContent);
  void HandleMessage(std::span<const uint8_t> iMessage);
  template <class TCall>
  bool Guard(TCall&& iCall);
  void ReportError(int iCode, const std::string& iText);

  GlowReaderCallbacks fCallbacks;
  S101::FrameDecoder fFrames;
  S101::MessageAssembler fMessages;
  GlowMessageDecoder fDecoder;
  std::exception_ptr fFirstException;
};

}  // namespace EmberPlus
