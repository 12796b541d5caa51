#pragma once

#include "Classes/GlobalTypes.h"
#include "Classes/ParameterValue.h"
#include "lib/emberplus/GlowTree.h"

#include <optional>

// How Ember+ parameters and their values meet the program's parameters.

// Integer and Enum as Integer, Real as Float, Boolean, Trigger; everything else as String.
TParameterValueType GlowTypeToParameterValueType(EmberPlus::EGlowParameterType iType);

// None as false, Integer divided by the factor as Float, Real as Float, String, Boolean, Trigger as
// true, Enum as the Float of its number, Octets as their hex bytes "01 AB". A factor of 0 counts
// as 1 (it would divide by zero).
TParameterValue GlowValueToParameterValue(const TGlowTreeValue& iValue, int32_t iFactor);

// The value a set request writes to a parameter of the given type: Integer from the integer (or,
// with a factor other than 1, the float times the factor, truncated), Real, String, Boolean,
// Trigger, Enum from the integer; nothing for None and Octets. Fails with "'<n>' is not a valid
// integer value" for an integer beyond 32 bits.
std::optional<TGlowTreeValue> ParameterValueToGlowValue(const TParameterValue& iValue,
                                                       EmberPlus::EGlowParameterType iType, int32_t iFactor);

// Write only for Write, read and write for ReadWrite, read only for None, Read and a parameter
// that reports no access.
TParameterFlags GlowAccessToParameterFlags(const TGlowTreeParameter& iParameter);
