#pragma once

#include <string>
#include <string_view>

// Conversions between the byte forms of text the program reads and the UTF-8 it works with.

// Reads the code point that starts at iPos and advances iPos past it. A byte that does not start a
// well-formed sequence (overlong forms, surrogates and values above U+10FFFF included) gives false
// and advances iPos by that one byte.
bool DecodeUtf8(std::string_view iText, size_t& iPos, char32_t& oCodePoint);
bool IsValidUtf8(std::string_view iText);
// The text with every byte that does not start a well-formed sequence (see DecodeUtf8) replaced by
// U+FFFD; valid UTF-8 comes back unchanged.
std::string RepairUtf8(std::string_view iBytes);
void AppendUtf8(std::string& ioText, char32_t iCodePoint);

// Every byte is one character with the code of the byte.
std::string Latin1ToUtf8(std::string_view iBytes);
// Every byte is one character of Windows code page 1252 (Western European), the single-byte code
// page of a Western Windows system; the five bytes it leaves undefined (81, 8D, 8F, 90, 9D) keep
// their own code, as Windows converts them.
std::string Windows1252ToUtf8(std::string_view iBytes);
// The reverse: one byte per character; a character the code page lacks, and a byte that starts no
// well-formed sequence, become '?' (as Windows converts them).
std::string Utf8ToWindows1252(std::string_view iText);
// UTF-16 little-endian code units; a lone surrogate and an odd last byte become U+FFFD.
std::string Utf16LEToUtf8(std::string_view iBytes);

// The text a file holds: bytes FF FE at the start mean UTF-16 little-endian (the mark is dropped);
// otherwise valid UTF-8 is taken as it is and anything else is read one byte per character.
std::string DecodeFileText(std::string_view iBytes);
// The same; valid UTF-8 is handed back without a copy.
std::string DecodeFileText(std::string&& iBytes);
