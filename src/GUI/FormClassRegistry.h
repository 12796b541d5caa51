#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The window class each connection type registered: entries of (the configuration class's type ID,
// the factory of the window class) in registration order. Filled at start-up before the first
// window opens and read on the GUI thread only.
template <class TFactory>
class TFormClassRegistry {
public:
  // iBaseFormClass serves every type without an entry.
  explicit TFormClassRegistry(TFactory iBaseFormClass) : fBaseFormClass(iBaseFormClass) {}

  void Register(std::string iConfigDataClass, TFactory iFormClass)
  {
    fEntries.push_back({std::move(iConfigDataClass), iFormClass});
  }
  // The factory of the first entry for exactly this type ID, else the base window's.
  TFactory Find(std::string_view iConfigDataClass) const
  {
    for (const TEntry& entry : fEntries)
      if (entry.ConfigDataClass == iConfigDataClass)
        return entry.FormClass;
    return fBaseFormClass;
  }

private:
  struct TEntry {
    std::string ConfigDataClass;
    TFactory FormClass;
  };
  std::vector<TEntry> fEntries;
  TFactory fBaseFormClass;
};
