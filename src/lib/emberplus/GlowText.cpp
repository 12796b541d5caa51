#include "lib/emberplus/GlowText.h"

#include "Classes/TextEncoding.h"

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

}  // namespace

std::string DecodeGlowText(std::string_view iBytes, TGlowTextEncoding iEncoding)
{
  iBytes = iBytes.substr(0, iBytes.find('\0'));
  if (iEncoding == TGlowTextEncoding::Latin1)
    return Latin1ToUtf8(iBytes);
  if (IsValidUtf8(iBytes))
    return std::string(iBytes);
  std::string text;
  for (size_t position = 0; position < iBytes.size();) {
    char32_t codePoint;
    AppendUtf8(text, DecodeUtf8(iBytes, position, codePoint) ? codePoint : ReplacementCharacter);
  }
  return text;
}

std::string EncodeGlowText(std::string_view iText, TGlowTextEncoding iEncoding)
{
  if (iEncoding == TGlowTextEncoding::UTF8)
    return std::string(iText);
  std::string bytes;
  for (size_t position = 0; position < iText.size();) {
    char32_t codePoint;
    const bool valid = DecodeUtf8(iText, position, codePoint);
    bytes += valid && codePoint <= 0xFF ? static_cast<char>(codePoint) : '?';
  }
  return bytes;
}
