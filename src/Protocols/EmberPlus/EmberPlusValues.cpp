/*
 * Translates types, values and access rights between Ember+ parameters and the program's own. An
 * integer's factor divides on the way in and multiplies on the way out, so both directions need
 * the same factor for a value to come back unchanged. Integers going out pass a 32-bit range
 * check, and a type that cannot be written gives no value instead of an exception.
 */
#include "Protocols/EmberPlus/EmberPlusValues.h"

#include "Classes/FloatConvert.h"
#include "Classes/Tools.h"

#include <cmath>
#include <limits>
#include <stdexcept>

using EmberPlus::EGlowAccess;
using EmberPlus::EGlowParameterType;

namespace {

// Shared by both directions, so that a factor of 0 leaves a value unscaled when read and when
// written.
int32_t UsableFactor(int32_t iFactor)
{
  return iFactor == 0 ? 1 : iFactor;
}

int32_t ToInteger32(int64_t iValue)
{
  // The check comes before the cast, which would otherwise turn 2147483648 into a negative number
  // without notice.
  if (iValue < std::numeric_limits<int32_t>::min() || iValue > std::numeric_limits<int32_t>::max())
    throw std::runtime_error("'" + std::to_string(iValue) + "' is not a valid integer value");
  return static_cast<int32_t>(iValue);
}

}  // namespace

TParameterValueType GlowTypeToParameterValueType(EGlowParameterType iType)
{
  switch (iType) {
  case EGlowParameterType::Integer:
  case EGlowParameterType::Enum: return TParameterValueType::pvtInteger;
  case EGlowParameterType::Real: return TParameterValueType::pvtFloat;
  case EGlowParameterType::Boolean: return TParameterValueType::pvtBoolean;
  case EGlowParameterType::Trigger: return TParameterValueType::pvtTrigger;
  default: return TParameterValueType::pvtString;
  }
}

TParameterValue GlowValueToParameterValue(const TGlowTreeValue& iValue, int32_t iFactor)
{
  switch (iValue.ParameterType) {
  case EGlowParameterType::Integer:
    // The cast to double keeps the fraction: 15 with factor 10 becomes 1.5, where an integer
    // division would give 1.
    return TParameterValue(static_cast<double>(iValue.IntegerValue) / UsableFactor(iFactor));
  case EGlowParameterType::Real: return TParameterValue(iValue.RealValue);
  case EGlowParameterType::String: return TParameterValue(iValue.StringValue);
  case EGlowParameterType::Boolean: return TParameterValue(iValue.BooleanValue);
  case EGlowParameterType::Trigger: return TParameterValue(true);
  case EGlowParameterType::Enum: return TParameterValue(static_cast<double>(iValue.EnumValue));
  case EGlowParameterType::Octets: {
    std::string text;
    AppendHexBytes(iValue.OctetsValue, 0, -1, text);
    return TParameterValue(std::move(text));
  }
  default: return TParameterValue(false);
  }
}

std::optional<TGlowTreeValue> ParameterValueToGlowValue(const TParameterValue& iValue, EGlowParameterType iType,
                                                       int32_t iFactor)
{
  switch (iType) {
  case EGlowParameterType::Integer: {
    const int32_t factor = UsableFactor(iFactor);
    if (factor == 1)
      return TGlowTreeValue::NewInteger(ToInteger32(iValue.ToInteger()));
    // The product is cut, not rounded: 1.57 with factor 10 is 15.7 and is written as 15. The range
    // check applies to the scaled number, so a small value with a large factor can still fail.
    return TGlowTreeValue::NewInteger(ToInteger32(TruncateToInt64(factor * iValue.ToFloat())));
  }
  case EGlowParameterType::Real: return TGlowTreeValue::NewReal(iValue.ToFloat());
  case EGlowParameterType::String: return TGlowTreeValue::NewString(iValue.ToString());
  case EGlowParameterType::Boolean: return TGlowTreeValue::NewBoolean(iValue.ToBoolean());
  case EGlowParameterType::Trigger: return TGlowTreeValue::NewTrigger();
  case EGlowParameterType::Enum: return TGlowTreeValue::NewEnum(ToInteger32(iValue.ToInteger()));
  // Octets can be shown as text but have no way back, so a caller must be ready for an empty
  // result.
  default: return std::nullopt;
  }
}

TParameterFlags GlowAccessToParameterFlags(const TGlowTreeParameter& iParameter)
{
  using enum TParameterFlag;
  // The field mask is asked first, so that Access() counts only when the provider reported it.
  if (!(iParameter.Fields() & EmberPlus::GlowFieldAccess))
    return {tsCanRead};
  switch (iParameter.Access()) {
  case EGlowAccess::Write: return {tsCanWrite};
  case EGlowAccess::ReadWrite: return {tsCanRead, tsCanWrite};
  default: return {tsCanRead};
  }
}
