/*
 * Checks and converts the numbers carried in packets: element addresses, levels in hundredths and
 * level times. Addresses out of range and NaN levels give nothing, while other levels and times
 * are limited to their range.
 */
#include "Protocols/DHD/DHDECPValues.h"

#include "Classes/FloatConvert.h"

#include <algorithm>
#include <cmath>

std::optional<TDHDECPAddress> TDHDECPAddress::ForChannel(int64_t iChannel)
{
  if (iChannel < 1 || iChannel > DHDECPChannelCount)
    return std::nullopt;
  return TDHDECPAddress(ChannelIndex, static_cast<uint8_t>(iChannel));
}

std::optional<TDHDECPAddress> TDHDECPAddress::ForFader(int64_t iMixer, int64_t iFader)
{
  if (iMixer < 1 || iMixer > DHDECPMixerCount || iFader < 1 || iFader > DHDECPFadersPerMixer)
    return std::nullopt;
  // Stored zero-based, unlike the channel number: mixer 1, fader 1 becomes 0, 0.
  return TDHDECPAddress(static_cast<uint8_t>(iMixer - 1), static_cast<uint8_t>(iFader - 1));
}

std::optional<TDHDECPAddress> TDHDECPAddress::FromBytes(uint8_t iIndex, uint8_t iNumber)
{
  if (iIndex == ChannelIndex)
    return ForChannel(iNumber);
  // Adds back the 1 that ForFader subtracts, in 64 bits so that 255 becomes 256 and not 0.
  return ForFader(int64_t{iIndex} + 1, int64_t{iNumber} + 1);
}

double KeepDHDECPLevel(double iLevel)
{
  if (std::isnan(iLevel))
    return iLevel;
  return std::clamp(iLevel, DHDECPMinLevel, DHDECPMaxLevel);
}

std::optional<int16_t> EncodeDHDECPLevel(double iLevel)
{
  if (std::isnan(iLevel))
    return std::nullopt;
  // Keeping the hundredths within range as well guards against rounding at the ends.
  const int64_t hundredths = TruncateToInt64(KeepDHDECPLevel(iLevel) * 100.0);
  return static_cast<int16_t>(std::clamp<int64_t>(hundredths, -32768, 1000));
}

double DecodeDHDECPLevel(int16_t iLevel)
{
  return iLevel / 100.0;
}

uint16_t KeepDHDECPLevelTime(int64_t iTime)
{
  // Limited before the cast, which would turn 70000 into 4464.
  return static_cast<uint16_t>(std::clamp<int64_t>(iTime, 0, DHDECPMaxLevelTime));
}
