// Feeds arbitrary bytes through the S101 frame decoder and the EmBER message assembler.
#include "lib/emberplus/S101.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  using namespace EmberPlus::S101;
  FrameDecoder decoder;
  MessageAssembler assembler;
  for (size_t i = 0; i < iSize; ++i) {
    if (decoder.Feed(iData[i]) != FrameDecoder::Result::Frame)
      continue;
    const auto frame = decoder.Frame();
    if (frame.size() + 2 > MaxFrameSize)
      std::abort();
    if (assembler.Add(frame) == MessageAssembler::Result::Message && assembler.Message().size() > MaxMessageSize)
      std::abort();
  }
  return 0;
}
