#pragma once

#include <QString>

#include <string_view>

// The program keeps its texts as UTF-8 in std::string; the widgets take QString.
inline QString ToQString(std::string_view iText)
{
  return QString::fromUtf8(iText.data(), qsizetype(iText.size()));
}
