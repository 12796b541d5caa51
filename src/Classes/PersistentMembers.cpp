/*
 * Stores named members in a vector and finds them by a plain walk or, above LinearLimit, by linear
 * probing in fSlots, a table of positions. Lookups and changes alike resolve the name through
 * IndexOf first. A change that adds or shifts members must bring fSlots up to date before the next
 * lookup.
 */
#include "Classes/PersistentMembers.h"

#include <bit>
#include <functional>

namespace {

size_t HashOf(std::string_view iName)
{
  return std::hash<std::string_view>{}(iName);
}

}  // namespace

size_t TPersistentMembers::IndexOf(std::string_view iName) const
{
  if (fSlots.empty()) {
    for (size_t i = 0; i < fMembers.size(); ++i)
      if (fMembers[i].first == iName)
        return i;
    return NotFound;
  }
  // The table size is a power of two, so the mask acts as a modulo.
  const size_t mask = fSlots.size() - 1;
  // The table is at most half full, so a missing name reaches an empty slot and the loop ends.
  for (size_t slot = HashOf(iName) & mask;; slot = (slot + 1) & mask) {
    const uint32_t entry = fSlots[slot];
    if (entry == 0)
      return NotFound;
    if (fMembers[entry - 1].first == iName)
      return entry - 1;
  }
}

// The pointer leads into the vector, so the next insertion or removal can invalidate it.
const IPersistentStoragePtr* TPersistentMembers::Find(std::string_view iName) const
{
  const size_t index = IndexOf(iName);
  return index == NotFound ? nullptr : &fMembers[index].second;
}

bool TPersistentMembers::Insert(std::string&& iName, IPersistentStoragePtr iValue)
{
  if (IndexOf(iName) != NotFound)
    return false;
  Append(std::move(iName), std::move(iValue));
  return true;
}

void TPersistentMembers::Assign(std::string&& iName, IPersistentStoragePtr iValue)
{
  const size_t index = IndexOf(iName);
  if (index == NotFound)
    Append(std::move(iName), std::move(iValue));
  else
    fMembers[index].second = std::move(iValue);
}

void TPersistentMembers::Erase(std::string_view iName)
{
  const size_t index = IndexOf(iName);
  if (index == NotFound)
    return;
  fMembers.erase(fMembers.begin() + static_cast<std::ptrdiff_t>(index));
  RebuildIndex();  // positions behind the removed member moved down
}

// The name must be absent, because neither this nor IndexMember looks for duplicates.
void TPersistentMembers::Append(std::string&& iName, IPersistentStoragePtr iValue)
{
  fMembers.emplace_back(std::move(iName), std::move(iValue));
  if (fMembers.size() <= LinearLimit)
    return;
  // Keep the index at most half full, so that probe runs stay short.
  if (2 * fMembers.size() > fSlots.size())
    RebuildIndex();
  else
    IndexMember(fMembers.size() - 1);
}

void TPersistentMembers::IndexMember(size_t iIndex)
{
  const size_t mask = fSlots.size() - 1;
  size_t slot = HashOf(fMembers[iIndex].first) & mask;
  while (fSlots[slot] != 0)
    slot = (slot + 1) & mask;
  fSlots[slot] = static_cast<uint32_t>(iIndex + 1);
}

void TPersistentMembers::RebuildIndex()
{
  fSlots.clear();
  if (fMembers.size() <= LinearLimit)
    return;
  // Nine members give bit_ceil(36) = 64 slots, enough up to 32 members; the 33rd makes Append
  // rebuild with 256.
  fSlots.assign(std::bit_ceil(4 * fMembers.size()), 0);
  for (size_t i = 0; i < fMembers.size(); ++i)
    IndexMember(i);
}
