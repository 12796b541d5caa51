/*
 * Converts text between UTF-8 and Latin-1, code page 1252 and UTF-16 little-endian, and picks the
 * form in which a file's bytes are read. DecodeUtf8 and AppendUtf8 do the groundwork: routines
 * that check or read UTF-8 go through the first, and those that build it go through the second.
 * Input that cannot be converted raises nothing; it turns into U+FFFD or '?', and the loop goes on
 * behind it. DecodeFileText tests for UTF-8 first and looks for the UTF-16 mark only when that
 * test fails. No state is kept between calls.
 */
#include "Classes/TextEncoding.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

bool IsContinuation(unsigned char iByte)
{
  return (iByte & 0xC0) == 0x80;
}

// Whether the eight bytes at iBytes are all ASCII: most text is, and a word is checked at once.
bool AreEightAsciiBytes(const char* iBytes)
{
  // Copied with memcpy because the address need not be aligned for a word. The caller makes sure
  // that eight bytes are there.
  uint64_t word;
  std::memcpy(&word, iBytes, sizeof word);
  // Picks the top bit of each byte, which is clear in ASCII; the result does not depend on the
  // machine's byte order.
  return (word & 0x8080808080808080u) == 0;
}

bool IsSurrogate(char32_t iCodeUnit)
{
  return iCodeUnit >= 0xD800 && iCodeUnit <= 0xDFFF;
}

// The characters of Windows code page 1252's bytes 80..9F; every other byte is the Latin-1
// character of its code.
constexpr char16_t Windows1252HighControls[32] = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

// The code page 1252 byte of a character, or '?' for one the code page lacks.
char Windows1252ByteOf(char32_t iCodePoint)
{
  // 80..9F is left out here because those bytes mean other characters: U+0085 is not in the table
  // either and ends as '?', while U+20AC is found at index 0 and gives byte 80.
  if (iCodePoint < 0x80 || (iCodePoint >= 0xA0 && iCodePoint <= 0xFF))
    return static_cast<char>(iCodePoint);
  for (size_t byte = 0; byte < std::size(Windows1252HighControls); ++byte)
    if (Windows1252HighControls[byte] == iCodePoint)
      return static_cast<char>(0x80 + byte);
  return '?';
}

}  // namespace

// iPos must be less than the size of iText, as the lead byte is read unchecked. Each path moves
// iPos on by at least one, which is what ends the callers' loops. After false, oCodePoint may be
// unset or half built and must not be used.
bool DecodeUtf8(std::string_view iText, size_t& iPos, char32_t& oCodePoint)
{
  const auto lead = static_cast<unsigned char>(iText[iPos]);
  if (lead < 0x80) {
    oCodePoint = lead;
    ++iPos;
    return true;
  }
  // minimum is the smallest code point that needs this length. It exposes overlong forms: C0 80
  // decodes to 0, which is below 0x80.
  size_t length;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, minimum = 0x80, oCodePoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, minimum = 0x800, oCodePoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, minimum = 0x10000, oCodePoint = lead & 0x07;
  } else {
    ++iPos;
    return false;
  }
  if (iText.size() - iPos < length) {
    ++iPos;
    return false;
  }
  for (size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(iText[iPos + i]);
    if (!IsContinuation(byte)) {
      // Only the lead byte is given up, so a good character behind a broken sequence survives: E2
      // 41 fails for E2, and the next call reads 'A'.
      ++iPos;
      return false;
    }
    // Each continuation byte adds six low bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
    oCodePoint = (oCodePoint << 6) | (byte & 0x3F);
  }
  // Lead bytes F5..F7 pass the tests above and are caught here, as is F4 90 80 80, which gives
  // 0x110000.
  if (oCodePoint < minimum || oCodePoint > 0x10FFFF || IsSurrogate(oCodePoint)) {
    ++iPos;
    return false;
  }
  iPos += length;
  return true;
}

bool IsValidUtf8(std::string_view iText)
{
  size_t pos = 0;
  char32_t codePoint;
  while (pos < iText.size()) {
    // The size test comes first, as the word read must not run past the end. Near the end, or
    // close to a non-ASCII byte, the loop goes on by single characters.
    if (iText.size() - pos >= 8 && AreEightAsciiBytes(iText.data() + pos))
      pos += 8;
    else if (static_cast<unsigned char>(iText[pos]) < 0x80)
      ++pos;
    else if (!DecodeUtf8(iText, pos, codePoint))
      return false;
  }
  return true;
}

std::string RepairUtf8(std::string_view iBytes)
{
  if (IsValidUtf8(iBytes))
    return std::string(iBytes);
  std::string text;
  text.reserve(iBytes.size() + 8);
  for (size_t position = 0; position < iBytes.size();) {
    char32_t codePoint;
    // Each rejected byte gets its own mark: a text cut off after E2 82 ends in two U+FFFD.
    AppendUtf8(text, DecodeUtf8(iBytes, position, codePoint) ? codePoint : U'\uFFFD');
  }
  return text;
}

// The code point is not checked: a surrogate would be written as three bytes that DecodeUtf8 then
// refuses, so callers pass none.
void AppendUtf8(std::string& ioText, char32_t iCodePoint)
{
  if (iCodePoint < 0x80) {
    ioText += static_cast<char>(iCodePoint);
  } else if (iCodePoint < 0x800) {
    ioText += static_cast<char>(0xC0 | (iCodePoint >> 6));
    ioText += static_cast<char>(0x80 | (iCodePoint & 0x3F));
  } else if (iCodePoint < 0x10000) {
    ioText += static_cast<char>(0xE0 | (iCodePoint >> 12));
    ioText += static_cast<char>(0x80 | ((iCodePoint >> 6) & 0x3F));
    ioText += static_cast<char>(0x80 | (iCodePoint & 0x3F));
  } else {
    ioText += static_cast<char>(0xF0 | (iCodePoint >> 18));
    ioText += static_cast<char>(0x80 | ((iCodePoint >> 12) & 0x3F));
    ioText += static_cast<char>(0x80 | ((iCodePoint >> 6) & 0x3F));
    ioText += static_cast<char>(0x80 | (iCodePoint & 0x3F));
  }
}

std::string Latin1ToUtf8(std::string_view iBytes)
{
  std::string text;
  text.reserve(iBytes.size() + iBytes.size() / 8);
  // Without the cast to unsigned char, a byte from 80 up could be negative and widen to a huge
  // code point. E9 becomes U+00E9, written as C3 A9.
  for (char byte : iBytes)
    AppendUtf8(text, static_cast<unsigned char>(byte));
  return text;
}

std::string Windows1252ToUtf8(std::string_view iBytes)
{
  std::string text;
  text.reserve(iBytes.size() + iBytes.size() / 4);
  for (char byte : iBytes) {
    const auto code = static_cast<unsigned char>(byte);
    AppendUtf8(text, code >= 0x80 && code < 0xA0 ? Windows1252HighControls[code - 0x80] : char32_t{code});
  }
  return text;
}

std::string Utf8ToWindows1252(std::string_view iText)
{
  std::string bytes;
  // Enough for any input, since each pass uses up at least one byte and adds exactly one.
  bytes.reserve(iText.size());
  for (size_t pos = 0; pos < iText.size();) {
    char32_t codePoint;
    bytes += DecodeUtf8(iText, pos, codePoint) ? Windows1252ByteOf(codePoint) : '?';
  }
  return bytes;
}

std::string Utf16LEToUtf8(std::string_view iBytes)
{
  std::string text;
  text.reserve(iBytes.size() / 2);
  const size_t units = iBytes.size() / 2;
  // Puts a unit together from its two bytes, low byte first, whatever the machine's byte order or
  // the alignment of the data.
  auto unitAt = [&](size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(iBytes[2 * i]) |
                                 (static_cast<unsigned char>(iBytes[2 * i + 1]) << 8));
  };
  for (size_t i = 0; i < units; ++i) {
    const char32_t unit = unitAt(i);
    if (!IsSurrogate(unit)) {
      AppendUtf8(text, unit);
    } else if (unit <= 0xDBFF && i + 1 < units && unitAt(i + 1) >= 0xDC00 && unitAt(i + 1) <= 0xDFFF) {
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
      ++i;
    } else {
      // Only this unit is used up, so the one after a lone high surrogate is still decoded on its
      // own.
      AppendUtf8(text, ReplacementCharacter);
    }
  }
  if (iBytes.size() % 2 != 0)
    AppendUtf8(text, ReplacementCharacter);
  return text;
}

namespace {

// File bytes that are not UTF-8: UTF-16 little-endian after the mark FF FE (never valid UTF-8, as
// no UTF-8 text holds the byte FF), otherwise one byte per character.
std::string DecodeNonUtf8FileText(std::string_view iBytes)
{
  if (iBytes.starts_with("\xFF\xFE"))
    return Utf16LEToUtf8(iBytes.substr(2));
  return Latin1ToUtf8(iBytes);
}

}  // namespace

std::string DecodeFileText(std::string_view iBytes)
{
  // A leading EF BB BF is valid UTF-8 too and therefore stays in the text.
  return IsValidUtf8(iBytes) ? std::string(iBytes) : DecodeNonUtf8FileText(iBytes);
}

std::string DecodeFileText(std::string&& iBytes)
{
  return IsValidUtf8(iBytes) ? std::move(iBytes) : DecodeNonUtf8FileText(iBytes);
}
