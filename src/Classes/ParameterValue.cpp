#include "Classes/ParameterValue.h"

#include "Classes/FloatConvert.h"
#include "Classes/FloatFormat.h"
#include "Classes/Tools.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

constexpr std::string_view TriggerText = "(Trigger)";

// from_chars takes no "+" sign; a number text may carry one.
std::string_view WithoutPlusSign(std::string_view iText)
{
  if (iText.size() > 1 && iText.front() == '+' && iText[1] != '-')
    iText.remove_prefix(1);
  return iText;
}

// A 32-bit signed decimal number filling the whole text; 0 otherwise.
int64_t ParseInteger(std::string_view iText)
{
  iText = WithoutPlusSign(iText);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(iText.data(), iText.data() + iText.size(), value);
  return error == std::errc() && end == iText.data() + iText.size() ? value : 0;
}

// A finite number with "." as decimal separator filling the whole text; 0.0 otherwise.
double ParseFloat(std::string_view iText)
{
  iText = WithoutPlusSign(iText);
  double value = 0;
  const auto [end, error] = std::from_chars(iText.data(), iText.data() + iText.size(), value);
  return error == std::errc() && end == iText.data() + iText.size() && std::isfinite(value) ? value : 0.0;
}

bool TextIsTrue(std::string_view iText)
{
  return iText == "1" || SameText(iText, "true");
}

// The caption of the first "name=caption" line whose name matches iText, ignoring letter case.
bool TryMapCaption(std::string_view iMapping, std::string_view iText, std::string& oCaption)
{
  while (!iMapping.empty()) {
    const auto lineEnd = iMapping.find_first_of("\r\n");
    const auto line = iMapping.substr(0, lineEnd);
    const auto separator = line.find('=');
    if (separator != std::string_view::npos && SameText(line.substr(0, separator), iText)) {
      oCaption = line.substr(separator + 1);
      return true;
    }
    if (lineEnd == std::string_view::npos)
      break;
    iMapping.remove_prefix(lineEnd + 1);
  }
  return false;
}

}  // namespace

std::string_view ParameterValueTypeName(TParameterValueType iValueType)
{
  switch (iValueType) {
  case TParameterValueType::pvtInteger:
    return "Integer";
  case TParameterValueType::pvtFloat:
    return "Float";
  case TParameterValueType::pvtBoolean:
    return "Boolean";
  case TParameterValueType::pvtString:
    return "String";
  case TParameterValueType::pvtTrigger:
    return "Trigger";
  }
  return {};
}

TParameterValueDefinition TParameterValueDefinition::NewInteger()
{
  TParameterValueDefinition result(TParameterValueType::pvtInteger);
  result.IntegerDefaultHigh = 1;
  return result;
}

TParameterValueDefinition TParameterValueDefinition::NewIntegerWithRange(int64_t iRangeLow, int64_t iRangeHigh)
{
  TParameterValueDefinition result(TParameterValueType::pvtInteger);
  result.IntegerRangeSet = true;
  result.IntegerRangeLow = result.IntegerDefaultLow = iRangeLow;
  result.IntegerRangeHigh = result.IntegerDefaultHigh = iRangeHigh;
  return result;
}

TParameterValueDefinition TParameterValueDefinition::NewFloat()
{
  TParameterValueDefinition result(TParameterValueType::pvtFloat);
  result.FloatDefaultHigh = 1.0;
  return result;
}

TParameterValueDefinition TParameterValueDefinition::NewFloatWithRange(double iRangeLow, double iRangeHigh)
{
  TParameterValueDefinition result(TParameterValueType::pvtFloat);
  result.FloatRangeSet = true;
  result.FloatRangeLow = result.FloatDefaultLow = iRangeLow;
  result.FloatRangeHigh = result.FloatDefaultHigh = iRangeHigh;
  return result;
}

TParameterValueDefinition TParameterValueDefinition::NewBoolean()
{
  return TParameterValueDefinition(TParameterValueType::pvtBoolean);
}

TParameterValueDefinition TParameterValueDefinition::NewString()
{
  return TParameterValueDefinition(TParameterValueType::pvtString);
}

TParameterValueDefinition TParameterValueDefinition::NewTrigger()
{
  return TParameterValueDefinition(TParameterValueType::pvtTrigger);
}

IPersistentObjectPtr TParameterValueDefinition::Save() const
{
  return NewPersistentObject()->SetString("Type", std::string(ParameterValueTypeName(ValueType)));
}

TParameterValue::TParameterValue(int64_t iValue)
    : ValueType(TParameterValueType::pvtInteger), IsSet(true), IntegerValue(iValue)
{
}

TParameterValue::TParameterValue(double iValue)
    : ValueType(TParameterValueType::pvtFloat), IsSet(true), FloatValue(iValue)
{
}

TParameterValue::TParameterValue(bool iValue)
    : ValueType(TParameterValueType::pvtBoolean), IsSet(true), BooleanValue(iValue)
{
}

TParameterValue::TParameterValue(std::string iValue)
    : ValueType(TParameterValueType::pvtString), IsSet(true), StringValue(std::move(iValue))
{
}

int64_t TParameterValue::AsInteger() const
{
  assert(ValueType == TParameterValueType::pvtInteger);
  return IntegerValue;
}

double TParameterValue::AsFloat() const
{
  assert(ValueType == TParameterValueType::pvtFloat);
  return FloatValue;
}

bool TParameterValue::AsBoolean() const
{
  assert(ValueType == TParameterValueType::pvtBoolean);
  return BooleanValue;
}

const std::string& TParameterValue::AsString() const
{
  assert(ValueType == TParameterValueType::pvtString);
  return StringValue;
}

int64_t TParameterValue::ToInteger() const
{
  auto result = NewInteger();
  result.Assign(*this);
  return result.IntegerValue;
}

double TParameterValue::ToFloat() const
{
  auto result = NewFloat();
  result.Assign(*this);
  return result.FloatValue;
}

bool TParameterValue::ToBoolean() const
{
  auto result = NewBoolean();
  result.Assign(*this);
  return result.BooleanValue;
}

std::string TParameterValue::ToString() const
{
  return ToCaption();
}

void TParameterValue::Assign(const TParameterValue& iOther)
{
  using enum TParameterValueType;
  IsSet = true;
  switch (ValueType) {
  case pvtInteger:
    switch (iOther.ValueType) {
    case pvtInteger:
      IntegerValue = iOther.IntegerValue;
      break;
    case pvtFloat:
      IntegerValue = TruncateToInt64(iOther.FloatValue);
      break;
    case pvtBoolean:
      IntegerValue = iOther.BooleanValue ? 1 : 0;
      break;
    case pvtString:
      IntegerValue = ParseInteger(iOther.StringValue);
      break;
    case pvtTrigger:
      IntegerValue = 1;
      break;
    }
    break;
  case pvtFloat:
    switch (iOther.ValueType) {
    case pvtInteger:
      FloatValue = static_cast<double>(iOther.IntegerValue);
      break;
    case pvtFloat:
      FloatValue = iOther.FloatValue;
      break;
    case pvtBoolean:
      FloatValue = iOther.BooleanValue ? 1.0 : 0.0;
      break;
    case pvtString:
      FloatValue = ParseFloat(iOther.StringValue);
      break;
    case pvtTrigger:
      FloatValue = 1.0;
      break;
    }
    break;
  case pvtBoolean:
    switch (iOther.ValueType) {
    case pvtInteger:
      BooleanValue = iOther.IntegerValue > 0;
      break;
    case pvtFloat:
      BooleanValue = iOther.FloatValue > 0;
      break;
    case pvtBoolean:
      BooleanValue = iOther.BooleanValue;
      break;
    case pvtString:
      BooleanValue = TextIsTrue(iOther.StringValue);
      break;
    case pvtTrigger:
      BooleanValue = true;
      break;
    }
    break;
  case pvtString:
    if (&iOther != this)
      StringValue = iOther.ToCaption();
    break;
  case pvtTrigger:
    break;
  }
}

bool TParameterValue::Equals(const TParameterValue& iOther) const
{
  if (ValueType != iOther.ValueType)
    return false;
  switch (ValueType) {
  case TParameterValueType::pvtInteger:
    return IntegerValue == iOther.IntegerValue;
  case TParameterValueType::pvtFloat:
    return FloatValue == iOther.FloatValue;
  case TParameterValueType::pvtBoolean:
    return BooleanValue == iOther.BooleanValue;
  case TParameterValueType::pvtString:
    return StringValue == iOther.StringValue;
  case TParameterValueType::pvtTrigger:
    return true;
  }
  return false;
}

std::string TParameterValue::ToCaption() const
{
  switch (ValueType) {
  case TParameterValueType::pvtInteger: {
    char buffer[24];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, IntegerValue).ptr);
  }
  case TParameterValueType::pvtFloat:
    return FormatFloat(FloatValue);
  case TParameterValueType::pvtBoolean:
    return BooleanValue ? "true" : "false";
  case TParameterValueType::pvtString:
    return StringValue;
  case TParameterValueType::pvtTrigger:
    return std::string(TriggerText);
  }
  return {};
}

std::string TParameterValue::ToCaptionWithDefinition(const TParameterValueDefinition& iDefinition) const
{
  auto text = ToCaption();
  if (iDefinition.ValueType != ValueType || iDefinition.CaptionMapping.empty())
    return text;
  std::string caption;
  return TryMapCaption(iDefinition.CaptionMapping, text, caption) ? caption : text;
}

TParameterValue TParameterValue::FromPersistentStorage(const IPersistentStoragePtr& iStorage)
{
  switch (iStorage ? iStorage->GetType() : TPersistentType::ptNull) {
  case TPersistentType::ptNumber:
    return TParameterValue(iStorage->AsNumber()->GetValue());
  case TPersistentType::ptString:
    return TParameterValue(iStorage->AsString()->GetValue());
  case TPersistentType::ptBoolean:
    return TParameterValue(iStorage->AsBoolean()->GetValue());
  default:
    throw std::runtime_error("Invalid data type");
  }
}

IPersistentStoragePtr TParameterValue::ToPersistentStorage() const
{
  switch (ValueType) {
  case TParameterValueType::pvtInteger:
    return NewPersistentNumber(static_cast<double>(IntegerValue));
  case TParameterValueType::pvtFloat:
    return NewPersistentNumber(FloatValue);
  case TParameterValueType::pvtBoolean:
    return NewPersistentBoolean(BooleanValue);
  case TParameterValueType::pvtString:
    return NewPersistentString(StringValue);
  case TParameterValueType::pvtTrigger:
    break;
  }
  return nullptr;
}
