#include "EnumHelpers.h"

#include <stdexcept>

namespace EnumHelpersDetail {

void Raise(const char* iText)
{
  throw std::runtime_error(iText);
}

std::vector<std::string> StringItems(const IPersistentArrayPtr& iArray)
{
  std::vector<std::string> texts;
  for (int i = 0; i < iArray->GetCount(); ++i)
    if (const IPersistentStoragePtr item = iArray->GetItem(i); item && item->GetType() == TPersistentType::ptString)
      texts.push_back(item->AsString()->GetValue());
  return texts;
}

}  // namespace EnumHelpersDetail
