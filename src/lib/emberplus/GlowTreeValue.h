#pragma once

#include "lib/emberplus/Glow.h"
#include "lib/emberplus/GlowText.h"

#include <cstdint>
#include <string>
#include <vector>

// The value of a parameter in the Glow tree. Only the member of ParameterType is meaningful.
// Integers are held as 32-bit signed numbers: a larger value received keeps its low 32 bits.
struct TGlowTreeValue {
  EmberPlus::EGlowParameterType ParameterType = EmberPlus::EGlowParameterType::None;
  int64_t IntegerValue = 0;
  double RealValue = 0;
  std::string StringValue;
  bool BooleanValue = false;
  int64_t EnumValue = 0;
  std::vector<uint8_t> OctetsValue;

  TGlowTreeValue() = default;
  // Implicit conversions, as the constructors below. A string literal gets its own overload so
  // that it does not convert to bool.
  TGlowTreeValue(int32_t iValue);
  TGlowTreeValue(double iValue);
  TGlowTreeValue(std::string iValue);
  TGlowTreeValue(const char* iValue);
  TGlowTreeValue(bool iValue);

  static TGlowTreeValue NewNone();
  static TGlowTreeValue NewInteger(int32_t iValue);
  static TGlowTreeValue NewReal(double iValue);
  static TGlowTreeValue NewString(std::string iValue);
  static TGlowTreeValue NewBoolean(bool iValue);
  static TGlowTreeValue NewTrigger();
  static TGlowTreeValue NewEnum(int64_t iValue);
  static TGlowTreeValue NewOctets(std::vector<uint8_t> iValue);

  // From a received value by its type flag (an unknown flag gives None); texts decoded.
  static TGlowTreeValue FromGlowValue(const EmberPlus::GlowValue& iValue, TGlowTextEncoding iEncoding);
  // To a value for the writer; texts encoded. None and Trigger carry only the flag.
  void ToGlowValue(EmberPlus::GlowValue& oValue, TGlowTextEncoding iEncoding) const;

  // Integer in decimal, Real as FormatFloat writes it, String unchanged, "True"/"False",
  // "<Trigger>", "<Enum n>", "<Octets 0A FF>", and an empty text for None.
  std::string ToString() const;
};
