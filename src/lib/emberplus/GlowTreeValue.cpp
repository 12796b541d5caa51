#include "lib/emberplus/GlowTreeValue.h"

#include "Classes/FloatFormat.h"

using EmberPlus::EGlowParameterType;

namespace {

int32_t LowBits(int64_t iValue)
{
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(iValue)));
}

}  // namespace

TGlowTreeValue::TGlowTreeValue(int32_t iValue) : ParameterType(EGlowParameterType::Integer), IntegerValue(iValue) {}

TGlowTreeValue::TGlowTreeValue(double iValue) : ParameterType(EGlowParameterType::Real), RealValue(iValue) {}

TGlowTreeValue::TGlowTreeValue(std::string iValue)
    : ParameterType(EGlowParameterType::String), StringValue(std::move(iValue))
{
}

TGlowTreeValue::TGlowTreeValue(const char* iValue) : TGlowTreeValue(std::string(iValue)) {}

TGlowTreeValue::TGlowTreeValue(bool iValue) : ParameterType(EGlowParameterType::Boolean), BooleanValue(iValue) {}

TGlowTreeValue TGlowTreeValue::NewNone()
{
  return {};
}

TGlowTreeValue TGlowTreeValue::NewInteger(int32_t iValue)
{
  return TGlowTreeValue(iValue);
}

TGlowTreeValue TGlowTreeValue::NewReal(double iValue)
{
  return TGlowTreeValue(iValue);
}

TGlowTreeValue TGlowTreeValue::NewString(std::string iValue)
{
  return TGlowTreeValue(std::move(iValue));
}

TGlowTreeValue TGlowTreeValue::NewBoolean(bool iValue)
{
  return TGlowTreeValue(iValue);
}

TGlowTreeValue TGlowTreeValue::NewTrigger()
{
  TGlowTreeValue value;
  value.ParameterType = EGlowParameterType::Trigger;
  return value;
}

TGlowTreeValue TGlowTreeValue::NewEnum(int64_t iValue)
{
  TGlowTreeValue value;
  value.ParameterType = EGlowParameterType::Enum;
  value.EnumValue = iValue;
  return value;
}

TGlowTreeValue TGlowTreeValue::NewOctets(std::vector<uint8_t> iValue)
{
  TGlowTreeValue value;
  value.ParameterType = EGlowParameterType::Octets;
  value.OctetsValue = std::move(iValue);
  return value;
}

TGlowTreeValue TGlowTreeValue::FromGlowValue(const EmberPlus::GlowValue& iValue, TGlowTextEncoding iEncoding)
{
  switch (iValue.Flag) {
  case EGlowParameterType::Integer: return NewInteger(LowBits(iValue.Integer));
  case EGlowParameterType::Real: return NewReal(iValue.Real);
  case EGlowParameterType::String: return NewString(DecodeGlowText(iValue.String, iEncoding));
  case EGlowParameterType::Boolean: return NewBoolean(iValue.Boolean);
  case EGlowParameterType::Trigger: return NewTrigger();
  case EGlowParameterType::Enum: return NewEnum(iValue.Integer);
  case EGlowParameterType::Octets: return NewOctets(iValue.Octets);
  default: return NewNone();
  }
}

void TGlowTreeValue::ToGlowValue(EmberPlus::GlowValue& oValue, TGlowTextEncoding iEncoding) const
{
  oValue = {};
  oValue.Flag = ParameterType;
  switch (ParameterType) {
  case EGlowParameterType::Integer: oValue.Integer = IntegerValue; break;
  case EGlowParameterType::Enum: oValue.Integer = EnumValue; break;
  case EGlowParameterType::Real: oValue.Real = RealValue; break;
  case EGlowParameterType::Boolean: oValue.Boolean = BooleanValue; break;
  case EGlowParameterType::String: oValue.String = EncodeGlowText(StringValue, iEncoding); break;
  case EGlowParameterType::Octets: oValue.Octets = OctetsValue; break;
  default: break;
  }
}

std::string TGlowTreeValue::ToString() const
{
  switch (ParameterType) {
  case EGlowParameterType::Integer: return std::to_string(IntegerValue);
  case EGlowParameterType::Real: return FormatFloat(RealValue);
  case EGlowParameterType::String: return StringValue;
  case EGlowParameterType::Boolean: return BooleanValue ? "True" : "False";
  case EGlowParameterType::Trigger: return "<Trigger>";
  case EGlowParameterType::Enum: return "<Enum " + std::to_string(EnumValue) + ">";
  case EGlowParameterType::Octets: {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string text = "<Octets";
    for (uint8_t b : OctetsValue) {
      text += ' ';
      text += Hex[b >> 4];
      text += Hex[b & 0x0F];
    }
    return text + ">";
  }
  default: return "";
  }
}
