#include "lib/emberplus/EmberPlusError.h"

#include <string_view>

namespace EmberPlus {

namespace {

std::string_view BaseName(std::string_view iPath)
{
  const auto slash = iPath.find_last_of("/\\");
  return slash == std::string_view::npos ? iPath : iPath.substr(slash + 1);
}

}  // namespace

EEmberPlusError::EEmberPlusError(int iCode, const std::string& iText)
    : std::runtime_error("EmberPlus error " + std::to_string(iCode) + ": " + iText), fCode(iCode)
{
}

EEmberPlusAssertion::EEmberPlusAssertion(const char* iFile, int iLine)
    : std::runtime_error("EmberPlus assertion failed: " + std::string(BaseName(iFile)) + ", line " +
                         std::to_string(iLine))
{
}

}  // namespace EmberPlus
