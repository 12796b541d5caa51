#pragma once

#include "Classes/PersistentStorageInterface.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The members of a JSON object. They sit in one vector in the order they were added, so walking
// an object (writing, comparing, listing names) reads memory in sequence. A name is found by
// walking a short object and through an open-addressing hash index of positions once the object
// has more than a few members, so a lookup costs constant time at any size.
class TPersistentMembers {
public:
  using Member = std::pair<std::string, IPersistentStoragePtr>;
  using const_iterator = std::vector<Member>::const_iterator;

  size_t size() const { return fMembers.size(); }
  bool empty() const { return fMembers.empty(); }
  const_iterator begin() const { return fMembers.begin(); }
  const_iterator end() const { return fMembers.end(); }

  // The value stored under the name, or null.
  const IPersistentStoragePtr* Find(std::string_view iName) const;
  // Adds the member unless the name is present; returns whether it was added.
  bool Insert(std::string&& iName, IPersistentStoragePtr iValue);
  // Adds the member or replaces the value of the present one.
  void Assign(std::string&& iName, IPersistentStoragePtr iValue);
  void Erase(std::string_view iName);

private:
  static constexpr size_t NotFound = SIZE_MAX;
  static constexpr size_t LinearLimit = 8;  // up to this many members a walk beats hashing

  size_t IndexOf(std::string_view iName) const;
  void Append(std::string&& iName, IPersistentStoragePtr iValue);
  void IndexMember(size_t iIndex);
  void RebuildIndex();

  std::vector<Member> fMembers;
  std::vector<uint32_t> fSlots;  // position + 1 of a member, 0 for an empty slot; empty when short
};
