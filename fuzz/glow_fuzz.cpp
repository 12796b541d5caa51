// Feeds arbitrary bytes to the Glow reader, both as a raw S101 stream and wrapped as the payload
// of one EmBER message, and writes every reported element back out with the Glow writer.
#include "lib/emberplus/EmberPlusError.h"
#include "lib/emberplus/GlowReader.h"
#include "lib/emberplus/GlowWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  using namespace EmberPlus;
  GlowOutput output(1 << 20);
  output.BeginPackage(true);
  const auto checkPath = [](std::span<const int32_t> iPath) {
    if (iPath.size() > GlowMaxPathLength)
      std::abort();
  };
  GlowReaderCallbacks callbacks;
  callbacks.OnNode = [&](const GlowNode& iNode, uint32_t iFields, std::span<const int32_t> iPath) {
    checkPath(iPath);
    WriteQualifiedNode(output, iNode, iFields, iPath);
  };
  callbacks.OnParameter = [&](const GlowParameter& iParameter, uint32_t iFields, std::span<const int32_t> iPath) {
    checkPath(iPath);
    WriteQualifiedParameter(output, iParameter, iFields, iPath);
  };
  callbacks.OnMatrix = [&](const GlowMatrix& iMatrix, std::span<const int32_t> iPath) {
    checkPath(iPath);
    WriteQualifiedMatrix(output, iMatrix, GlowFieldAll, iPath);
  };
  callbacks.OnConnection = [&](const GlowConnection& iConnection, std::span<const int32_t> iPath) {
    checkPath(iPath);
    WriteConnectionsPrefix(output, iPath);
    WriteConnection(output, iConnection);
    WriteConnectionsSuffix(output);
  };

  GlowReader streamReader(callbacks);
  streamReader.ReadBytes({iData, iSize});

  GlowReader messageReader(callbacks);
  messageReader.ReadBytes(S101::FrameEmberMessage({iData, iSize}));

  try {
    output.FinishPackage();
  } catch (const EEmberPlusError&) {
    // more than the output holds
  }
  return 0;
}
