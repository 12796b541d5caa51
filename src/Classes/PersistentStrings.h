#pragma once

#include "Classes/PersistentStorageInterface.h"

#include <string>
#include <vector>

// Lists of texts kept in JSON arrays.

// The string values of the array's items, in order; an item of another kind fails with
// "Interface not supported".
std::vector<std::string> PersistentArrayToStrings(const IPersistentArrayPtr& iArray);
// Appends each text as a JSON string, in order.
void StringsToPersistentArray(const IPersistentArrayPtr& iArray, const std::vector<std::string>& iStrings);
