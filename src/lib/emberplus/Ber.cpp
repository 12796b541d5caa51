#include "lib/emberplus/Ber.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

namespace EmberPlus::Ber {

namespace {

// Minimal two's-complement big-endian bytes of iValue (X.690 8.3.2).
void AppendSignedBigEndian(std::vector<uint8_t>& ioOut, int64_t iValue)
{
  int length = 8;
  while (length > 1) {
    const int64_t top = iValue >> ((length - 1) * 8 - 1);  // the byte that would go plus the next sign bit
    if (top != 0 && top != -1)
      break;
    --length;
  }
  for (int i = length - 1; i >= 0; --i)
    ioOut.push_back(static_cast<uint8_t>(static_cast<uint64_t>(iValue) >> (i * 8)));
}

int64_t SignedFromBigEndian(std::span<const uint8_t> iBytes)
{
  uint64_t value = (iBytes.front() & 0x80) ? ~uint64_t{0} : 0;
  for (uint8_t b : iBytes)
    value = (value << 8) | b;
  return static_cast<int64_t>(value);
}

// Decimal REAL (X.690 8.5.8): ISO 6093 NR1, NR2 or NR3 text, read without the C locale.
bool DecodeDecimalReal(std::span<const uint8_t> iText, double& oValue)
{
  std::string text(iText.begin(), iText.end());
  text.erase(0, text.find_first_not_of(' '));
  std::replace(text.begin(), text.end(), ',', '.');
  if (!text.empty() && text.front() == '+')
    text.erase(0, 1);
  if (text.empty())
    return false;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), oValue);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

void AppendIntegerContents(std::vector<uint8_t>& ioOut, int64_t iValue)
{
  AppendSignedBigEndian(ioOut, iValue);
}

bool DecodeInteger(std::span<const uint8_t> iContents, int64_t& oValue)
{
  if (iContents.empty() || iContents.size() > 8)
    return false;
  oValue = SignedFromBigEndian(iContents);
  return true;
}

void AppendRealContents(std::vector<uint8_t>& ioOut, double iValue)
{
  // Special values: X.690 8.5.9 (0x40 PLUS-INFINITY, 0x41 MINUS-INFINITY, 0x42 NOT-A-NUMBER).
  // Zero of either sign has no contents octets (8.5.3): providers do not decode minus zero.
  if (std::isnan(iValue)) {
    ioOut.push_back(0x42);
    return;
  }
  if (std::isinf(iValue)) {
    ioOut.push_back(iValue > 0 ? 0x40 : 0x41);
    return;
  }
  if (iValue == 0)
    return;
  // Binary form, base 2, scale factor 0, in the Ember+ layout: the exponent is the power of two of
  // the mantissa's leading bit, and the mantissa carries no trailing zero bits.
  int frexpExponent = 0;
  const double fraction = std::frexp(std::fabs(iValue), &frexpExponent);  // in [0.5, 1)
  auto mantissa = static_cast<uint64_t>(std::ldexp(fraction, 53));
  mantissa >>= std::countr_zero(mantissa);
  std::vector<uint8_t> exponentBytes;
  AppendSignedBigEndian(exponentBytes, frexpExponent - 1);
  // First octet: bit 8 binary, bit 7 sign, bits 2-1 the exponent length (1, 2 or 3 octets).
  ioOut.push_back(static_cast<uint8_t>(0x80 | (iValue < 0 ? 0x40 : 0) | (exponentBytes.size() - 1)));
  ioOut.insert(ioOut.end(), exponentBytes.begin(), exponentBytes.end());
  const int mantissaLength = (std::bit_width(mantissa) + 7) / 8;
  for (int i = mantissaLength - 1; i >= 0; --i)
    ioOut.push_back(static_cast<uint8_t>(mantissa >> (i * 8)));
}

bool DecodeReal(std::span<const uint8_t> iContents, double& oValue)
{
  if (iContents.empty()) {
    oValue = 0.0;
    return true;
  }
  const uint8_t first = iContents[0];
  if ((first & 0x80) == 0) {
    if (first & 0x40) {  // special real values (8.5.9)
      if (iContents.size() != 1)
        return false;
      switch (first) {
      case 0x40: oValue = std::numeric_limits<double>::infinity(); return true;
      case 0x41: oValue = -std::numeric_limits<double>::infinity(); return true;
      case 0x42: oValue = std::numeric_limits<double>::quiet_NaN(); return true;
      case 0x43: oValue = -0.0; return true;
      default: return false;
      }
    }
    const uint8_t form = first & 0x3F;  // NR1, NR2 or NR3 (8.5.8)
    if (form < 1 || form > 3)
      return false;
    return DecodeDecimalReal(iContents.subspan(1), oValue);
  }

  // Binary form (8.5.7) in the Ember+ layout. Base and scale factor bits have no meaning there
  // (every Ember+ writer sends base 2 and scale 0), so other settings are refused rather than
  // guessed at.
  if ((first & 0x3C) != 0)
    return false;
  const bool negative = first & 0x40;
  size_t position = 1;
  size_t exponentLength = static_cast<size_t>(first & 0x03) + 1;
  if (exponentLength == 4) {  // the next octet holds the exponent length
    if (iContents.size() < 2)
      return false;
    exponentLength = iContents[1];
    position = 2;
  }
  if (exponentLength == 0 || exponentLength > 8 || iContents.size() < position + exponentLength)
    return false;
  int64_t exponent = SignedFromBigEndian(iContents.subspan(position, exponentLength));
  position += exponentLength;

  auto mantissaBytes = iContents.subspan(position);
  while (!mantissaBytes.empty() && mantissaBytes.front() == 0)
    mantissaBytes = mantissaBytes.subspan(1);
  if (mantissaBytes.size() > 8)
    return false;
  uint64_t mantissa = 0;
  for (uint8_t b : mantissaBytes)
    mantissa = (mantissa << 8) | b;
  if (mantissa == 0) {
    oValue = negative ? -0.0 : 0.0;
    return true;
  }

  // The exponent belongs to the mantissa's leading bit, whatever trailing zeros follow it.
  // Beyond this range every double is zero or infinite; clamping keeps the arithmetic in range.
  constexpr int64_t ExponentLimit = 100000;
  exponent = std::clamp(exponent, -ExponentLimit, ExponentLimit);
  const int leadingBit = std::bit_width(mantissa) - 1;
  const double magnitude = std::ldexp(static_cast<double>(mantissa), static_cast<int>(exponent) - leadingBit);
  oValue = negative ? -magnitude : magnitude;
  return true;
}

bool DecodeBoolean(std::span<const uint8_t> iContents, bool& oValue)
{
  if (iContents.size() != 1)  // X.690 8.2.1: exactly one octet, any non-zero value is TRUE
    return false;
  oValue = iContents[0] != 0;
  return true;
}

void AppendRelativeOidContents(std::vector<uint8_t>& ioOut, std::span<const int32_t> iComponents)
{
  // Each component in base 128, most significant group first, bit 8 set on all but the last (8.20.2).
  for (int32_t component : iComponents) {
    const auto value = static_cast<uint32_t>(component);
    int groups = 1;
    while (groups < 5 && (value >> (7 * groups)) != 0)
      ++groups;
    for (int i = groups - 1; i >= 0; --i)
      ioOut.push_back(static_cast<uint8_t>(((value >> (7 * i)) & 0x7F) | (i > 0 ? 0x80 : 0)));
  }
}

bool DecodeRelativeOid(std::span<const uint8_t> iContents, size_t iMaxCount, std::vector<int32_t>& oComponents)
{
  oComponents.clear();
  uint64_t value = 0;
  bool inComponent = false;
  for (uint8_t b : iContents) {
    value = (value << 7) | (b & 0x7F);
    if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      return false;
    inComponent = true;
    if ((b & 0x80) == 0) {
      if (oComponents.size() == iMaxCount)
        return false;
      oComponents.push_back(static_cast<int32_t>(value));
      value = 0;
      inComponent = false;
    }
  }
  return !inComponent;
}

}  // namespace EmberPlus::Ber
