#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Classes/PersistentStorageInterface.h"
#include "Classes/ReadFile.h"

// Reading and writing configuration files in the tests of the engine.

inline void WriteText(const std::filesystem::path& iPath, const std::string& iText)
{
  std::ofstream(iPath, std::ios::binary) << iText;
}

inline IPersistentObjectPtr ReadJSON(const std::filesystem::path& iPath)
{
  return LoadPersistentFromFile(iPath.string())->AsObject();
}

// The elements of the file's "Connections", in file order.
inline std::vector<IPersistentObjectPtr> SavedConnections(const std::filesystem::path& iPath)
{
  std::vector<IPersistentObjectPtr> elements;
  const IPersistentArrayPtr connections = ReadJSON(iPath)->GetValue("Connections")->AsArray();
  for (int i = 0; i < connections->GetCount(); ++i)
    elements.push_back(connections->GetItem(i)->AsObject());
  return elements;
}

// The "ID" of every element of the file's "Connections", in file order; "?" where there is none.
inline std::vector<std::string> SavedIDs(const std::filesystem::path& iPath)
{
  std::vector<std::string> ids;
  for (const IPersistentObjectPtr& element : SavedConnections(iPath))
    ids.push_back(element->FindString("ID", "?"));
  return ids;
}

// Whether any file below iFolder holds iText.
inline bool AnyFileBelowHolds(const std::filesystem::path& iFolder, const std::string& iText)
{
  for (const auto& entry : std::filesystem::recursive_directory_iterator(iFolder))
    if (entry.is_regular_file() && ReadWholeFile(entry.path().string()).find(iText) != std::string::npos)
      return true;
  return false;
}
