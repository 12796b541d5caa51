#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TBaseConnection;
class TBaseConnectionConfigData;
struct TConnectionContext;

// The metadata of one configuration-data class: the type ID (the "Type" of a stored connection),
// the category the type selection groups it under, and the description shown to the operator.
struct TConnectionConfigDataClassConfig {
  std::string ID;
  std::string Category;
  std::string Description;
};

// A configuration-data class declares its metadata as public static members, each one optional:
//
//   static constexpr std::string_view ClassIDAttribute = "DHDECP";
//   static constexpr std::string_view ClassCategoryAttribute = "DHD";
//   static constexpr std::string_view ClassDescriptionAttribute = "DHD ECP";
//
// A family base typically declares the category, each final class its ID and description. Name
// lookup finds the declaration nearest to the class, which is the walk from the root down to the
// class where a value declared further down replaces one from above. Nothing declared anywhere in
// the chain gives an empty ID, the category "Other" and an empty description.
template <class TConfigData>
const TConnectionConfigDataClassConfig& GetClassConfig()
{
  // Computed once per class; the initialisation of a function-local static is thread-safe.
  static const TConnectionConfigDataClassConfig config = [] {
    TConnectionConfigDataClassConfig result{"", "Other", ""};
    if constexpr (requires { TConfigData::ClassIDAttribute; })
      result.ID = TConfigData::ClassIDAttribute;
    if constexpr (requires { TConfigData::ClassCategoryAttribute; })
      result.Category = TConfigData::ClassCategoryAttribute;
    if constexpr (requires { TConfigData::ClassDescriptionAttribute; })
      result.Description = TConfigData::ClassDescriptionAttribute;
    return result;
  }();
  return config;
}

template <class TConfigData> const std::string& GetTypeID() { return GetClassConfig<TConfigData>().ID; }
template <class TConfigData> const std::string& GetTypeCategory() { return GetClassConfig<TConfigData>().Category; }
template <class TConfigData> const std::string& GetTypeDescription() { return GetClassConfig<TConfigData>().Description; }

// Stand-ins for class references: each creates an object of the registered class. The connection
// keeps a reference to the configuration data, which must outlive it.
using TBaseConnectionClass = std::unique_ptr<TBaseConnection> (*)(const TConnectionContext& iContext,
                                                                   TBaseConnectionConfigData& iConfigData);
using TBaseConnectionConfigDataClass = std::unique_ptr<TBaseConnectionConfigData> (*)();

// One registered connection type.
struct TConnectionTypeInfo {
  std::string ID;
  std::string Category;
  std::string Description;
  TBaseConnectionClass ConnectionClass = nullptr;
  TBaseConnectionConfigDataClass ConfigDataClass = nullptr;

  // The entry of a connection class with its configuration-data class; the texts come from the
  // configuration-data class's metadata.
  template <class TConnection, class TConfigData>
  static TConnectionTypeInfo Create()
  {
    const TConnectionConfigDataClassConfig& config = GetClassConfig<TConfigData>();
    return {config.ID, config.Category, config.Description,
            [](const TConnectionContext& iContext,
               TBaseConnectionConfigData& iConfigData) -> std::unique_ptr<TBaseConnection> {
              return std::make_unique<TConnection>(iContext, iConfigData);
            },
            []() -> std::unique_ptr<TBaseConnectionConfigData> { return std::make_unique<TConfigData>(); }};
  }
};

// The process-wide table of connection types, in registration order and by exact (case-sensitive)
// type ID. It is filled on the main thread before any other thread exists and only read afterwards,
// so reads take no lock.
class TConnectionTypeRegistry {
public:
  TConnectionTypeRegistry() = delete;

  // Fails with "Duplicates not allowed" when the type ID is registered already; the table is then
  // left as it was.
  static void RegisterConnectionType(const TConnectionTypeInfo& iInfo);
  static std::vector<TConnectionTypeInfo> GetConnectionTypes();
  static bool TryGetConnectionTypeInfo(std::string_view iType, TConnectionTypeInfo& oTypeInfo);
  // Fails with "Unknown connection type: %s".
  static TConnectionTypeInfo GetConnectionTypeInfo(std::string_view iType);
};
