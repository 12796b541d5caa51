// Feeds arbitrary console bytes through the RM2200D frame reader and the connection's frame handler
// (every published path must be in the parameter table, every LCD text valid UTF-8), checks that
// each frame read frames again into the same data, and sends the bytes as a set request's path
// and value.
#include "Classes/ByteSpanReader.h"
#include "Classes/TextEncoding.h"
#include "Protocols/DHD/DHD2200ConnectionConfigData.h"
#include "Protocols/DHD/DHD2200Frame.h"
#include "Protocols/DHD/DHD2200FrameHandler.h"
#include "Protocols/DHD/DHD2200SetRequests.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

void Check(bool iCondition)
{
  if (!iCondition)
    std::abort();
}

const std::set<std::string>& TablePaths()
{
  static const std::set<std::string> paths = [] {
    std::set<std::string> result;
    for (const TParameterInfo& info : TDHD2200ConnectionConfigData().EnumerateParameters())
      result.insert(info.ID);
    return result;
  }();
  return paths;
}

void CheckFramesAgain(const TDHD2200Frame& iFrame)
{
  const std::vector<uint8_t> wire = BuildDHD2200Frame(iFrame.Bytes());
  TByteSpanReader again(wire);
  const auto frame = ReadDHD2200Frame(again);
  Check(frame && again.Remaining() == 0 && std::ranges::equal(frame->Bytes(), iFrame.Bytes()));
}

void FuzzStream(std::span<const uint8_t> iBytes)
{
  TDHD2200FrameHandler handler([](const std::string& iPath, const TParameterValue& iValue) {
    Check(TablePaths().contains(iPath));
    if (iValue.ValueType == TParameterValueType::pvtString)
      Check(IsValidUtf8(iValue.AsString()));
  });
  TByteSpanReader source(iBytes);
  try {
    for (int frames = 0;; ++frames) {
      if (const auto frame = ReadDHD2200Frame(source)) {
        CheckFramesAgain(*frame);
        handler.HandleFrame(*frame);
      }
      if (frames % 64 == 63)
        handler.ForgetFaderStatus();  // as at a new link
    }
  } catch (const EEndOfInput&) {
  }
}

void FuzzSetRequest(std::string_view iText)
{
  const size_t split = iText.find('=');
  TSetParameterInfo info;
  info.Parameter = std::string(iText.substr(0, split));
  info.Value = std::string(split == std::string_view::npos ? "" : iText.substr(split + 1));
  size_t sent = 0;
  try {
    SetDHD2200Parameter(info, [&](std::span<const uint8_t> iData) {
      ++sent;
      Check(iData.size() >= 2 && iData[1] >= 1 && iData[1] <= DHD2200FaderCount);
      Check(iData[0] == DHD2200CodeCue || iData[0] == DHD2200CodeChannelOn || iData[0] == DHD2200CodeSource);
    });
  } catch (const std::runtime_error&) {
    // A fader number that fits no integer: the set-request thread logs it.
  }
  Check(sent == (info.Handled ? 1u : 0u));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  FuzzStream({iData, iSize});
  FuzzSetRequest({reinterpret_cast<const char*>(iData), iSize});
  return 0;
}
