#include "Classes/DynamicParameterLimit.h"

#include <utility>

TDynamicParameterLimit::TDynamicParameterLimit(std::function<void(size_t iLimit)> iOnLimitReached, size_t iLimit)
  : fOnLimitReached(std::move(iOnLimitReached)), fLimit(iLimit)
{
}

bool TDynamicParameterLimit::Admit(const std::string& iPath)
{
  if (fAdmitted.contains(iPath))
    return true;
  if (fAdmitted.size() >= fLimit) {
    if (!fLimitAnnounced) {
      fLimitAnnounced = true;
      fOnLimitReached(fLimit);
    }
    return false;
  }
  fAdmitted.insert(iPath);
  return true;
}
