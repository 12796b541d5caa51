#include "Classes/PersistentStrings.h"

std::vector<std::string> PersistentArrayToStrings(const IPersistentArrayPtr& iArray)
{
  std::vector<std::string> strings;
  strings.reserve(static_cast<size_t>(iArray->GetCount()));
  for (int i = 0; i < iArray->GetCount(); ++i)
    strings.push_back(iArray->GetItem(i)->AsString()->GetValue());
  return strings;
}

void StringsToPersistentArray(const IPersistentArrayPtr& iArray, const std::vector<std::string>& iStrings)
{
  for (const std::string& text : iStrings)
    iArray->AddString(text);
}
