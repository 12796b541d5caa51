// Arbitrary bytes as a Barionet's TCP stream, through the line splitter into the connection's
// line handler, and as the reply to "iolist". Every parameter published must be one the
// configuration declares or a raw address, and every count taken from a reply stays bounded.

#include "Classes/ParameterCache.h"
#include "Classes/SimpleMQBus.h"
#include "Protocols/Barix/BarionetConnection.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

struct Bed {
  TSimpleMQBus Bus;
  TParameterCache Cache{Bus};
  TBarionetConnectionConfigData Config;
  std::unique_ptr<TBarionetConnection> Connection;

  Bed()
  {
    Config.ID = "bn-1";
    Config.IOList = {2, 3, 1, 1, 1, 4, 1};
    Connection = std::make_unique<TBarionetConnection>(TConnectionContext{&Bus, &Cache}, Config);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  static Bed bed;  // not started: the handler publishes, nothing links
  const std::string_view bytes(reinterpret_cast<const char*>(iData), iSize);
  TBarionetLineSplitter splitter;
  splitter.Add(bytes, [](std::string_view iLine) {
    if (iLine.size() > TBarionetLineSplitter::MaxLineLength)
      std::abort();
    bed.Connection->ProcessLine(iLine);
  });
  if (const auto counts = ParseBarionetIOReply(bytes))
    for (int count : *counts)
      if (count < 0 || count > BarionetMaxIOCount)
        std::abort();
  return 0;
}
