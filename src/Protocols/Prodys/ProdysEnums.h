#pragma once

#include "Classes/ParameterValue.h"
#include "EnumHelpers.h"

#include <cstdint>
#include <string>
#include <string_view>

// What the codec types publish for an enumeration the codec reports by ordinal: the value's ID,
// or the number itself as text for an ordinal the enumeration does not know (a newer firmware's).
template <EnumWithInfo T>
std::string ProdysEnumText(uint32_t iOrdinal)
{
  T value;
  if (iOrdinal <= static_cast<uint32_t>(TEnum<T>::MaxValue) && TEnum<T>::TryFromOrd(static_cast<int>(iOrdinal), value))
    return TEnum<T>::ToID(value);
  return std::to_string(iOrdinal);
}

// Looks an ID up, letter case significant, and stores its ordinal; false, storing nothing, for a
// text that is no ID of the enumeration.
template <EnumWithInfo T>
bool TryStoreEnumID(std::string_view iID, uint32_t& oOrdinal)
{
  T value;
  if (!TEnum<T>::TryFromID(iID, value))
    return false;
  oOrdinal = static_cast<uint32_t>(TEnum<T>::ToOrd(value));
  return true;
}

// A String definition whose pick list holds the enumeration's IDs in ordinal order, one per line.
template <EnumWithInfo T>
TParameterValueDefinition MakeEnumIDDefinition()
{
  TParameterValueDefinition definition = TParameterValueDefinition::NewString();
  for (const std::string& id : TEnum<T>::GetIDs())
    definition.StringPickList += (definition.StringPickList.empty() ? "" : "\r\n") + id;
  return definition;
}
