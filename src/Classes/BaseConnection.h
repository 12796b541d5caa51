#pragma once

#include <string>

#include "Classes/PersistentStorageInterface.h"
#include "Classes/TypeRegistry.h"

// The root of every connection type's configuration data: the settings all types share, their
// JSON form, and the type's metadata. A connection type derives its configuration-data class from
// here (through the parameter and TCP bases), declares its metadata (see TypeRegistry.h), and hands
// that metadata to the base constructor so that even the root's defaults know the actual type:
//
//   class TFooConnectionConfigData final : public TBaseParameterConnectionConfigData {
//   public:
//     static constexpr std::string_view ClassIDAttribute = "Foo";
//     static constexpr std::string_view ClassDescriptionAttribute = "Foo Device";
//     TFooConnectionConfigData() : TBaseParameterConnectionConfigData(GetClassConfig<TFooConnectionConfigData>()) {}
//   };
//
// Every override of GetConfig calls the inherited one first and adds its keys; every override of
// SetConfig calls the inherited one first and reads its keys with the constructor's defaults, so
// that SetConfig(GetConfig()) reproduces every setting.
class TBaseConnectionConfigData {
public:
  std::string ID;
  std::string Description;
  std::string Location;
  std::string Group;
  bool DebugLog = false;

  virtual ~TBaseConnectionConfigData() = default;

  virtual IPersistentObjectPtr GetConfig() const;
  virtual void SetConfig(const IPersistentObjectPtr& iConfig);

  // The metadata of the object's actual class (GetClassConfig<T>() gives a class's).
  const std::string& GetTypeID() const { return fClassConfig->ID; }
  const std::string& GetTypeCategory() const { return fClassConfig->Category; }
  const std::string& GetTypeDescription() const { return fClassConfig->Description; }

protected:
  // Sets the defaults of a new connection: a random ID made from the type ID, the type's description.
  explicit TBaseConnectionConfigData(const TConnectionConfigDataClassConfig& iClassConfig);
  TBaseConnectionConfigData(const TBaseConnectionConfigData&) = default;
  TBaseConnectionConfigData& operator=(const TBaseConnectionConfigData&) = default;

private:
  const TConnectionConfigDataClassConfig* fClassConfig;
};

// The ID of a new connection of a type: the lower-cased type ID, "-" and a pseudo-random number as
// eight upper-case hexadecimal digits ("dhdecp-0A1B2C3D"). The generator is seeded from the clock
// once per process.
std::string NewConnectionID(const std::string& iTypeID);

