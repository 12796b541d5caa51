#pragma once

#include <cstddef>
#include <string>

// The one text form of a floating-point number used in files, protocols and parameter texts:
// at most 15 significant digits, "." as decimal separator whatever the locale, no fraction on a
// whole number ("5000"), and an exponent for magnitudes of 1E15 and above or below 1E-5
// ("1E20", "1.5E-6"). NaN and infinities give "NAN", "INF" and "-INF".
std::string FormatFloat(double iValue);

// The same text written into a buffer of at least FormatFloatBufferSize characters, for writers
// that produce many numbers; returns the end of the text.
constexpr size_t FormatFloatBufferSize = 32;
char* FormatFloatTo(char* oBuffer, double iValue);
