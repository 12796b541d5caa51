#include "Protocols/EmberPlus/EmberPlusValues.h"

#include "FailureOf.h"

#include <gtest/gtest.h>


using EmberPlus::EGlowAccess;
using EmberPlus::EGlowParameterType;

TEST(EmberPlusValues, ProviderValuesBecomeParameterValues)
{
  const struct {
    TGlowTreeValue value;
    int32_t factor;
    TParameterValueType type;
    std::string caption;
  } cases[] = {
      {TGlowTreeValue::NewInteger(123), 10, TParameterValueType::pvtFloat, "12.3"},
      {TGlowTreeValue::NewInteger(-7), 1, TParameterValueType::pvtFloat, "-7"},
      {TGlowTreeValue::NewInteger(5), 0, TParameterValueType::pvtFloat, "5"},  // a factor of 0 counts as 1
      {TGlowTreeValue::NewReal(-60.25), 10, TParameterValueType::pvtFloat, "-60.25"},
      {TGlowTreeValue::NewString("Mic"), 1, TParameterValueType::pvtString, "Mic"},
      {TGlowTreeValue::NewBoolean(true), 1, TParameterValueType::pvtBoolean, "true"},
      {TGlowTreeValue::NewTrigger(), 1, TParameterValueType::pvtBoolean, "true"},
      {TGlowTreeValue::NewEnum(3), 10, TParameterValueType::pvtFloat, "3"},
      {TGlowTreeValue::NewOctets({0x01, 0xAB, 0x00}), 1, TParameterValueType::pvtString, "01 AB 00"},
      {TGlowTreeValue::NewNone(), 1, TParameterValueType::pvtBoolean, "false"},
  };
  for (const auto& c : cases) {
    const TParameterValue value = GlowValueToParameterValue(c.value, c.factor);
    EXPECT_EQ(value.ValueType, c.type) << c.value.ToString();
    EXPECT_EQ(value.ToCaption(), c.caption) << c.value.ToString();
  }

  const struct {
    EGlowParameterType glow;
    TParameterValueType type;
  } types[] = {
      {EGlowParameterType::Integer, TParameterValueType::pvtInteger}, {EGlowParameterType::Enum, TParameterValueType::pvtInteger},
      {EGlowParameterType::Real, TParameterValueType::pvtFloat},      {EGlowParameterType::Boolean, TParameterValueType::pvtBoolean},
      {EGlowParameterType::Trigger, TParameterValueType::pvtTrigger}, {EGlowParameterType::String, TParameterValueType::pvtString},
      {EGlowParameterType::Octets, TParameterValueType::pvtString},   {EGlowParameterType::None, TParameterValueType::pvtString},
      {static_cast<EGlowParameterType>(99), TParameterValueType::pvtString},
  };
  for (const auto& t : types)
    EXPECT_EQ(GlowTypeToParameterValueType(t.glow), t.type) << static_cast<int>(t.glow);
}

TEST(EmberPlusValues, SetValuesBecomeProviderValuesOfTheParametersType)
{
  const struct {
    TParameterValue value;
    EGlowParameterType type;
    int32_t factor;
    std::string written;  // the value's text form, or "-" for none
  } cases[] = {
      {4.56, EGlowParameterType::Integer, 10, "45"},
      {-4.56, EGlowParameterType::Integer, 10, "-45"},
      {"17", EGlowParameterType::Integer, 1, "17"},
      {1.9, EGlowParameterType::Integer, 0, "1"},
      {"2.5", EGlowParameterType::Real, 1, "2.5"},
      {12, EGlowParameterType::String, 1, "12"},
      {true, EGlowParameterType::Boolean, 1, "True"},
      {TParameterValue::NewTrigger(), EGlowParameterType::Trigger, 1, "<Trigger>"},
      {2, EGlowParameterType::Enum, 1, "<Enum 2>"},
      {"01", EGlowParameterType::Octets, 1, "-"},
      {"x", EGlowParameterType::None, 1, "-"},
  };
  for (const auto& c : cases) {
    const auto written = ParameterValueToGlowValue(c.value, c.type, c.factor);
    EXPECT_EQ(written ? written->ToString() : "-", c.written) << c.value.ToCaption();
  }
  EXPECT_EQ(FailureOf([] { ParameterValueToGlowValue(int64_t{5000000000}, EGlowParameterType::Integer, 1); }),
            "'5000000000' is not a valid integer value");
  EXPECT_EQ(FailureOf([] { ParameterValueToGlowValue(1e9, EGlowParameterType::Integer, 10); }),
            "'10000000000' is not a valid integer value");
}

TEST(EmberPlusValues, AccessGivesTheFlags)
{
  using enum TParameterFlag;
  TGlowTree tree;
  auto& parameter = tree.RootNode().AddParameter("p");
  EXPECT_EQ(GlowAccessToParameterFlags(parameter), TParameterFlags{tsCanRead});  // no access field
  const struct {
    EGlowAccess access;
    TParameterFlags flags;
  } cases[] = {
      {EGlowAccess::None, {tsCanRead}},
      {EGlowAccess::Read, {tsCanRead}},
      {EGlowAccess::Write, {tsCanWrite}},
      {EGlowAccess::ReadWrite, {tsCanRead, tsCanWrite}},
  };
  for (const auto& c : cases) {
    parameter.SetAccess(c.access);
    EXPECT_EQ(GlowAccessToParameterFlags(parameter), c.flags) << static_cast<int>(c.access);
  }
}
