#include "Protocols/DHD/DHD2200Requests.h"

namespace {

uint8_t Byte(int iValue)
{
  return static_cast<uint8_t>(iValue);
}

uint8_t Flag(bool iOn)
{
  return iOn ? 1 : 0;
}

}  // namespace

std::array<uint8_t, 2> DHD2200FaderStateRequest(int iFader)
{
  return {DHD2200CodeFaderState, Byte(iFader)};
}

std::array<uint8_t, 2> DHD2200SourcesRequest()
{
  return {DHD2200CodeSource, 0};
}

std::array<uint8_t, 4> DHD2200SourceSet(int iFader, uint16_t iSource)
{
  return {DHD2200CodeSource, Byte(iFader), Byte(iSource >> 8), Byte(iSource)};
}

std::array<uint8_t, 3> DHD2200ChannelOnSet(int iFader, bool iOn)
{
  return {DHD2200CodeChannelOn, Byte(iFader), Flag(iOn)};
}

std::array<uint8_t, 3> DHD2200CueSet(int iFader, bool iOn)
{
  return {DHD2200CodeCue, Byte(iFader), Flag(iOn)};
}
