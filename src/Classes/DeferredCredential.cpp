#include "Classes/DeferredCredential.h"

#include <utility>

TDeferredCredential::TDeferredCredential(TProtectedCredential iCredential, std::string iKey)
  : fCredential(std::move(iCredential)), fKey(std::move(iKey))
{
}

std::string TDeferredCredential::Reveal()
{
  std::lock_guard guard(fLock);
  if (!fPlain)
    fPlain = fCredential.Reveal(fKey);
  return *fPlain;
}
