#include "EnumHelpers.h"

#include <stdexcept>

namespace EnumHelpersDetail {

void Raise(const char* iText)
{
  throw std::runtime_error(iText);
}

}  // namespace EnumHelpersDetail
