#include "lib/emberplus/GlowText.h"

#include <cstdint>

namespace {

void AppendUtf8(std::string& ioOut, uint32_t iCodePoint)
{
  if (iCodePoint < 0x80) {
    ioOut += static_cast<char>(iCodePoint);
  } else if (iCodePoint < 0x800) {
    ioOut += static_cast<char>(0xC0 | (iCodePoint >> 6));
    ioOut += static_cast<char>(0x80 | (iCodePoint & 0x3F));
  } else if (iCodePoint < 0x10000) {
    ioOut += static_cast<char>(0xE0 | (iCodePoint >> 12));
    ioOut += static_cast<char>(0x80 | ((iCodePoint >> 6) & 0x3F));
    ioOut += static_cast<char>(0x80 | (iCodePoint & 0x3F));
  } else {
    ioOut += static_cast<char>(0xF0 | (iCodePoint >> 18));
    ioOut += static_cast<char>(0x80 | ((iCodePoint >> 12) & 0x3F));
    ioOut += static_cast<char>(0x80 | ((iCodePoint >> 6) & 0x3F));
    ioOut += static_cast<char>(0x80 | (iCodePoint & 0x3F));
  }
}

constexpr uint32_t ReplacementCharacter = 0xFFFD;

// The code point of the UTF-8 sequence at ioPosition, or U+FFFD for an invalid one (overlong
// forms, surrogates and values above U+10FFFF included); advances past what it used.
uint32_t NextCodePoint(std::string_view iText, size_t& ioPosition)
{
  const auto lead = static_cast<uint8_t>(iText[ioPosition++]);
  if (lead < 0x80)
    return lead;
  size_t length;
  uint32_t codePoint;
  uint32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 1, codePoint = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 2, codePoint = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 3, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    return ReplacementCharacter;
  }
  for (size_t i = 0; i < length; ++i) {
    if (ioPosition == iText.size() || (static_cast<uint8_t>(iText[ioPosition]) & 0xC0) != 0x80)
      return ReplacementCharacter;
    codePoint = (codePoint << 6) | (static_cast<uint8_t>(iText[ioPosition++]) & 0x3F);
  }
  if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return ReplacementCharacter;
  return codePoint;
}

}  // namespace

std::string DecodeGlowText(std::string_view iBytes, TGlowTextEncoding iEncoding)
{
  iBytes = iBytes.substr(0, iBytes.find('\0'));
  std::string text;
  text.reserve(iBytes.size());
  for (size_t position = 0; position < iBytes.size();) {
    if (iEncoding == TGlowTextEncoding::Latin1)
      AppendUtf8(text, static_cast<uint8_t>(iBytes[position++]));
    else
      AppendUtf8(text, NextCodePoint(iBytes, position));
  }
  return text;
}

std::string EncodeGlowText(std::string_view iText, TGlowTextEncoding iEncoding)
{
  if (iEncoding == TGlowTextEncoding::UTF8)
    return std::string(iText);
  std::string bytes;
  for (size_t position = 0; position < iText.size();) {
    const uint32_t codePoint = NextCodePoint(iText, position);
    bytes += codePoint <= 0xFF ? static_cast<char>(codePoint) : '?';
  }
  return bytes;
}
