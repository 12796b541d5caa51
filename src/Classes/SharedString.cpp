#include "Classes/SharedString.h"

#include <ostream>

const std::string& TSharedString::Empty() noexcept
{
  static const std::string empty;
  return empty;
}

std::ostream& operator<<(std::ostream& ioStream, const TSharedString& iText)
{
  return ioStream << iText.str();
}

void PrintTo(const TSharedString& iText, std::ostream* ioStream)
{
  *ioStream << '"' << iText.str() << '"';
}
