#pragma once

#include "Classes/PersistentStorageInterface.h"

#include <cstdint>
#include <string>
#include <string_view>

// What a parameter can hold. A trigger carries no data: setting it means firing it.
enum class TParameterValueType : uint8_t { pvtInteger, pvtFloat, pvtBoolean, pvtString, pvtTrigger };

// The stored name of a value type: "Integer", "Float", "Boolean", "String", "Trigger".
std::string_view ParameterValueTypeName(TParameterValueType iValueType);

// What a parameter can hold: its type, numeric bounds, suggested texts and readable captions.
// A builder leaves every field it does not name zero, false or empty. The small fields come first
// so that the record packs tightly (the parameter cache holds one per parameter).
struct TParameterValueDefinition {
  TParameterValueType ValueType = TParameterValueType::pvtInteger;
  bool IntegerRangeSet = false;
  bool FloatRangeSet = false;
  int64_t IntegerDefaultLow = 0;
  int64_t IntegerDefaultHigh = 0;
  int64_t IntegerRangeLow = 0;
  int64_t IntegerRangeHigh = 0;
  double FloatDefaultLow = 0;
  double FloatDefaultHigh = 0;
  double FloatRangeLow = 0;
  double FloatRangeHigh = 0;
  std::string StringPickList;  // one suggested text per line
  std::string CaptionMapping;  // lines "value text=caption"

  TParameterValueDefinition() = default;
  explicit TParameterValueDefinition(TParameterValueType iValueType) : ValueType(iValueType) {}

  static TParameterValueDefinition NewInteger();
  static TParameterValueDefinition NewIntegerWithRange(int64_t iRangeLow, int64_t iRangeHigh);
  static TParameterValueDefinition NewFloat();
  static TParameterValueDefinition NewFloatWithRange(double iRangeLow, double iRangeHigh);
  static TParameterValueDefinition NewBoolean();
  static TParameterValueDefinition NewString();
  static TParameterValueDefinition NewTrigger();

  // The JSON form: {"Type": <stored name of ValueType>}; bounds, pick list and mapping are not written.
  IPersistentObjectPtr Save() const;

  bool operator==(const TParameterValueDefinition&) const = default;
};

// A live value: a tagged record whose type can change while its content fields stay (the cache
// retypes a stored value when a parameter's definition arrives). Only the field of the current
// type is meaningful. Conversions between types follow one fixed table (see Assign); number
// texts use "." as decimal separator whatever the locale.
struct TParameterValue {
  TParameterValueType ValueType = TParameterValueType::pvtInteger;
  bool IsSet = false;  // given content by a native value or by Assign
  bool BooleanValue = false;
  int32_t EnumValue = 0;  // carried along; no conversion reads or writes it
  int64_t IntegerValue = 0;
  double FloatValue = 0;
  std::string StringValue;

  TParameterValue() = default;
  explicit TParameterValue(TParameterValueType iValueType) : ValueType(iValueType) {}

  // Built from a native value: the matching type, set. The integer and string-literal overloads
  // keep a literal from silently becoming a Boolean.
  TParameterValue(int32_t iValue) : TParameterValue(static_cast<int64_t>(iValue)) {}
  TParameterValue(int64_t iValue);
  TParameterValue(double iValue);
  TParameterValue(bool iValue);
  TParameterValue(std::string iValue);
  TParameterValue(const char* iValue) : TParameterValue(std::string(iValue)) {}

  static TParameterValue NewInteger() { return TParameterValue(TParameterValueType::pvtInteger); }
  static TParameterValue NewFloat() { return TParameterValue(TParameterValueType::pvtFloat); }
  static TParameterValue NewBoolean() { return TParameterValue(TParameterValueType::pvtBoolean); }
  static TParameterValue NewString() { return TParameterValue(TParameterValueType::pvtString); }
  static TParameterValue NewTrigger() { return TParameterValue(TParameterValueType::pvtTrigger); }

  // The content field; asking a value of another type is a programming error (asserted).
  int64_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  const std::string& AsString() const;

  // The value converted by the table of Assign.
  int64_t ToInteger() const;
  double ToFloat() const;
  bool ToBoolean() const;
  std::string ToString() const;

  // Converts iOther into this value's own type (which never changes) and marks this value set,
  // also when iOther was not set (its empty content is converted).
  void Assign(const TParameterValue& iOther);

  // Same type and same content; IsSet is not compared, two triggers are always equal.
  bool Equals(const TParameterValue& iOther) const;

  // The text of the value: decimal digits, the float text, "true"/"false", the string itself or
  // "(Trigger)".
  std::string ToCaption() const;
  // The text passed through the caption mapping of a definition of the same type.
  std::string ToCaptionWithDefinition(const TParameterValueDefinition& iDefinition) const;

  // A JSON number gives a Float (never an Integer), a string a String, a Boolean a Boolean, each
  // set; any other kind fails with "Invalid data type".
  static TParameterValue FromPersistentStorage(const IPersistentStoragePtr& iStorage);
  // Integer and Float give a number, Boolean a Boolean, String a string; a Trigger gives none.
  IPersistentStoragePtr ToPersistentStorage() const;
};
