#include "Classes/TypeRegistry.h"

#include <map>
#include <stdexcept>

namespace {

struct TRegistryTables {
  std::vector<TConnectionTypeInfo> List;
  std::map<std::string, size_t, std::less<>> IndexByID;
};

TRegistryTables& Tables()
{
  static TRegistryTables tables;
  return tables;
}

}  // namespace

void TConnectionTypeRegistry::RegisterConnectionType(const TConnectionTypeInfo& iInfo)
{
  TRegistryTables& tables = Tables();
  // Checked before anything is stored, so a rejected type leaves no trace in the list.
  if (tables.IndexByID.contains(iInfo.ID))
    throw std::runtime_error("Duplicates not allowed");
  tables.List.push_back(iInfo);
  tables.IndexByID.emplace(iInfo.ID, tables.List.size() - 1);
}

std::vector<TConnectionTypeInfo> TConnectionTypeRegistry::GetConnectionTypes()
{
  return Tables().List;
}

bool TConnectionTypeRegistry::TryGetConnectionTypeInfo(std::string_view iType, TConnectionTypeInfo& oTypeInfo)
{
  const TRegistryTables& tables = Tables();
  auto found = tables.IndexByID.find(iType);
  if (found == tables.IndexByID.end())
    return false;
  oTypeInfo = tables.List[found->second];
  return true;
}

TConnectionTypeInfo TConnectionTypeRegistry::GetConnectionTypeInfo(std::string_view iType)
{
  TConnectionTypeInfo info;
  if (!TryGetConnectionTypeInfo(iType, info))
    throw std::runtime_error("Unknown connection type: " + std::string(iType));
  return info;
}
