#pragma once

#include "lib/emberplus/BerReader.h"
#include "lib/emberplus/Glow.h"

#include <span>
#include <string>
#include <variant>
#include <vector>

namespace EmberPlus {

// What one element of a message reports, with its absolute number path.
struct GlowNodeReport {
  GlowNode Node;
  uint32_t Fields;
  std::vector<int32_t> Path;
};
struct GlowParameterReport {
  GlowParameter Parameter;
  uint32_t Fields;
  std::vector<int32_t> Path;
};
struct GlowMatrixReport {
  GlowMatrix Matrix;
  std::vector<int32_t> Path;
};
struct GlowConnectionReport {
  GlowConnection Connection;
  std::vector<int32_t> Path;
};
using GlowReport = std::variant<GlowNodeReport, GlowParameterReport, GlowMatrixReport, GlowConnectionReport>;

// Turns the BER of one EmBER message into the reports it holds, in the order the reader hands
// them on (an element before its children, a matrix before its connections). A message that is
// not well-formed BER or not a Glow root gives one error for the whole message; a malformed
// element or connection inside it is left out (with everything it holds) and noted, and its
// siblings are kept. Kept by the reader so that its buffers serve message after message.
class GlowMessageDecoder {
public:
  // False with an error code and text when the message as a whole is unusable; no reports then.
  bool Decode(std::span<const uint8_t> iMessage, int& oCode, std::string& oText);
  const std::vector<GlowReport>& Reports() const { return fReports; }
  // After a successful Decode: one text per element left out (code ErrorMalformedGlow).
  const std::vector<std::string>& SkippedElements() const { return fSkipped; }

private:
  Ber::Document fDocument;
  std::vector<GlowReport> fReports;
  std::vector<std::string> fSkipped;
};

}  // namespace EmberPlus
