#pragma once

#include <string>
#include <string_view>

// Text encoding of the identifiers and strings a provider sends. Texts inside the program are UTF-8.
enum class TGlowTextEncoding { UTF8, Latin1 };

// Received bytes to text: up to the first zero byte (the bytes are a zero-terminated string to
// the protocol), invalid UTF-8 replaced by U+FFFD so that no malformed text travels further.
std::string DecodeGlowText(std::string_view iBytes, TGlowTextEncoding iEncoding);

// Text to the bytes sent; a character that Latin-1 cannot hold becomes "?".
std::string EncodeGlowText(std::string_view iText, TGlowTextEncoding iEncoding);
