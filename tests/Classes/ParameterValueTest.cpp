/*
 * Checks the typed parameter value and the definition that describes it. A value takes its type
 * when it is constructed, and Assign converts a source into that type instead of changing it. The
 * tests walk through tables of cases for construction, conversion, comparison, captions and JSON,
 * and name the failing case with Describe. Definitions supply ranges, defaults and a mapping from
 * values to captions; saving one stores its type name only.
 */
#include "Classes/ParameterValue.h"

#include "FailureOf.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <locale>

namespace {

using enum TParameterValueType;

// Adds the type name because captions alone can look the same: the integer 1 and the text "1" both
// read "1".
std::string Describe(const TParameterValue& iValue)
{
  return std::string(ParameterValueTypeName(iValue.ValueType)) + " " + iValue.ToCaption();
}

}  // namespace

TEST(ParameterValue, NativeValuesGiveTheMatchingSetType)
{
  // Each value is built implicitly from a native one, so the table also checks that the compiler
  // picks the right constructor. The case of 1 shifted by 40 needs more than 32 bits.
  const struct {
    TParameterValue value;
    TParameterValueType type;
    const char* text;
  } cases[] = {
      {5, pvtInteger, "5"},
      {-5, pvtInteger, "-5"},
      {int64_t{1} << 40, pvtInteger, "1099511627776"},
      {2.5, pvtFloat, "2.5"},
      {true, pvtBoolean, "true"},
      {"abc", pvtString, "abc"},  // a literal must not become a Boolean
      {std::string("x"), pvtString, "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.ValueType, c.type) << c.text;
    EXPECT_TRUE(c.value.IsSet) << c.text;
    EXPECT_EQ(c.value.ToCaption(), c.text);
  }
  // A value built from a type alone has that type but counts as not set until something is
  // assigned.
  for (auto type : {pvtInteger, pvtFloat, pvtBoolean, pvtString, pvtTrigger}) {
    const TParameterValue fresh(type);
    EXPECT_EQ(fresh.ValueType, type);
    EXPECT_FALSE(fresh.IsSet);
  }
  EXPECT_EQ(TParameterValue::NewInteger().ToCaption(), "0") << "an unset integer shows 0";
}

TEST(ParameterValue, AssignFollowsTheConversionTable)
{
  constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
  constexpr int64_t Max = std::numeric_limits<int64_t>::max();
  constexpr int64_t Min = std::numeric_limits<int64_t>::min();
  const auto trigger = TParameterValue::NewTrigger();
  // Read each row as target type, source, result. Floats lose their fraction towards zero, so -2.7
  // gives -2, and stop at the 64-bit limits. Text becomes an integer only if all of it is a number
  // within 32 bits: "2147483647" works, "2147483648" and "5x" give 0. Numbers are true only above
  // zero, so -0.5 is false. Text is true only as "1" or "true" in any case.
  const struct {
    TParameterValueType target;
    TParameterValue source;
    TParameterValue expected;
  } cases[] = {
      {pvtInteger, int64_t{1} << 40, int64_t{1} << 40},
      {pvtInteger, -2.7, -2},
      {pvtInteger, 2.7, 2},
      {pvtInteger, NaN, 0},
      {pvtInteger, 1e30, Max},
      {pvtInteger, -1e30, Min},
      {pvtInteger, true, 1},
      {pvtInteger, false, 0},
      {pvtInteger, "-17", -17},
      {pvtInteger, "+5", 5},
      {pvtInteger, "2147483647", 2147483647},
      {pvtInteger, "2147483648", 0},
      {pvtInteger, "12345678901", 0},
      {pvtInteger, "abc", 0},
      {pvtInteger, "5x", 0},
      {pvtInteger, " 5", 0},
      {pvtInteger, "", 0},
      {pvtInteger, trigger, 1},
      {pvtFloat, -3, -3.0},
      {pvtFloat, 0.25, 0.25},
      {pvtFloat, true, 1.0},
      {pvtFloat, "2.5", 2.5},
      {pvtFloat, "2,5", 0.0},
      {pvtFloat, "-1E3", -1000.0},
      {pvtFloat, "nan", 0.0},
      {pvtFloat, "abc", 0.0},
      {pvtFloat, trigger, 1.0},
      {pvtBoolean, -1, false},
      {pvtBoolean, 0, false},
      {pvtBoolean, 2, true},
      {pvtBoolean, 0.5, true},
      {pvtBoolean, -0.5, false},
      {pvtBoolean, NaN, false},
      {pvtBoolean, "TRUE", true},
      {pvtBoolean, "True", true},
      {pvtBoolean, "1", true},
      {pvtBoolean, "0", false},
      {pvtBoolean, "", false},
      {pvtBoolean, "yes", false},
      {pvtBoolean, " true", false},
      {pvtBoolean, trigger, true},
      {pvtString, -17, "-17"},
      {pvtString, 0.1, "0.1"},
      {pvtString, 1e20, "1E20"},
      {pvtString, true, "true"},
      {pvtString, false, "false"},
      {pvtString, "x", "x"},
      {pvtString, trigger, "(Trigger)"},
      {pvtTrigger, 5, trigger},
      {pvtTrigger, "x", trigger},
      {pvtInteger, TParameterValue::NewString(), 0},
      {pvtString, TParameterValue::NewFloat(), "0"},
  };
  for (const auto& c : cases) {
    // Each case starts with a fresh, unset target, so nothing carries over from the one before.
    TParameterValue target(c.target);
    target.Assign(c.source);
    // Equals also compares the type, so -3 assigned to a Float has to match -3.0 and would not
    // match the integer -3.
    EXPECT_TRUE(target.Equals(c.expected)) << Describe(c.source) << " into " << ParameterValueTypeName(c.target)
                                           << " gave " << Describe(target);
    // Holds for text that could not be converted too: "abc" leaves an integer at 0, but set.
    EXPECT_TRUE(target.IsSet);
  }
}

TEST(ParameterValue, ToFormsConvertWithoutChangingTheValue)
{
  const TParameterValue text("42");
  EXPECT_EQ(text.ToInteger(), 42);
  EXPECT_EQ(text.ToFloat(), 42.0);
  // 42 as a number would be true, but as text it is neither "1" nor "true".
  EXPECT_FALSE(text.ToBoolean());
  EXPECT_EQ(text.ToString(), "42");
  EXPECT_EQ(text.ValueType, pvtString);
  EXPECT_EQ(TParameterValue(-2.5).ToInteger(), -2);
  EXPECT_EQ(TParameterValue::NewTrigger().ToString(), "(Trigger)");
}

TEST(ParameterValue, AssignKeepsTheTypeAndEnumValue)
{
  TParameterValue value(7);
  value.EnumValue = 3;
  // The text is converted to 9 while EnumValue stays at 3, since Assign does not derive it from
  // the new content.
  value.Assign(TParameterValue("9"));
  EXPECT_EQ(value.ValueType, pvtInteger);
  EXPECT_EQ(value.AsInteger(), 9);
  EXPECT_EQ(value.EnumValue, 3);

  TParameterValue self("abc");
  // Source and target are the same object here, so Assign must not clear the text before it has
  // read it.
  self.Assign(self);
  EXPECT_EQ(self.AsString(), "abc");
}

TEST(ParameterValue, EqualsComparesTypeAndContentOnly)
{
  // Different types are unequal even when the content looks the same, as with 1 and 1.0. Text is
  // compared with regard to case, unlike the names in a caption mapping.
  const struct {
    TParameterValue a, b;
    bool equal;
  } cases[] = {
      {1, 1.0, false},
      {1, "1", false},
      {1, 1, true},
      {1, 2, false},
      {TParameterValue::NewTrigger(), TParameterValue::NewTrigger(), true},
      {TParameterValue::NewInteger(), 0, true},  // IsSet is not compared
      {"abc", "ABC", false},
      {"abc", "abc", true},
      {true, true, true},
      {0.5, 0.5, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.a.Equals(c.b), c.equal) << Describe(c.a) << " vs " << Describe(c.b);
}

TEST(ParameterValue, FloatTextIgnoresACommaDecimalLocale)
{
  // Copied into a string because later setlocale calls may overwrite the buffer the pointer refers
  // to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  // A failed call returns null and leaves the locale as it was, so skipping here needs no
  // restoring.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
    GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/install-deps adds locales-all)";
  // C functions and C++ streams take their locale from different places, so both are switched to
  // the decimal comma.
  const auto savedGlobal = std::locale::global(std::locale("de_DE.UTF-8"));

  EXPECT_EQ(TParameterValue(2.5).ToString(), "2.5");
  EXPECT_EQ(TParameterValue(1234567.25).ToCaption(), "1234567.25");
  EXPECT_EQ(TParameterValue("2.5").ToFloat(), 2.5);
  // The comma is not accepted even where the locale uses it, so a stored text reads the same on
  // each machine.
  EXPECT_EQ(TParameterValue("2,5").ToFloat(), 0.0);

  // Setting a named global locale also sets the C locale. The C locale is therefore restored last,
  // so that the saved name is the one that stays.
  std::locale::global(savedGlobal);
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(ParameterValue, CaptionsPassThroughTheMappingOfADefinitionOfTheSameType)
{
  auto levels = TParameterValueDefinition::NewInteger();
  // Mixes "\r\n" and "\n" between the entries; the mapping of odd below adds a lone "\r". Each of
  // them ends a line.
  levels.CaptionMapping = "0=Off\r\n1=On\n2=Hot";
  auto active = TParameterValueDefinition::NewString();
  active.CaptionMapping = "on=Active";
  auto odd = TParameterValueDefinition::NewString();
  // Splits into "plain", "x", "a=b=c" and "=empty name". Looking up "A" finds the name "a" despite
  // its case and gives "b=c", and an empty value finds the empty name.
  odd.CaptionMapping = "plain\rx\r\ra=b=c\r\n=empty name";
  const auto noMapping = TParameterValueDefinition::NewString();

  const struct {
    TParameterValue value;
    // Held by reference, so the definitions above have to outlive the table.
    const TParameterValueDefinition& definition;
    const char* caption;
  } cases[] = {
      {1, levels, "On"},
      {2, levels, "Hot"},
      {7, levels, "7"},
      {"ON", active, "Active"},
      {"on", levels, "on"},  // a definition of another type is ignored
      {1.0, levels, "1"},
      {"plain", odd, "plain"},  // a line without "=" never matches
      {"A", odd, "b=c"},        // split at the first "="
      {"", odd, "empty name"},
      {"x", noMapping, "x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.value.ToCaptionWithDefinition(c.definition), c.caption) << Describe(c.value);
}

TEST(ParameterValueDefinition, BuildersFillOnlyWhatTheyName)
{
  const auto integer = TParameterValueDefinition::NewInteger();
  EXPECT_EQ(integer.ValueType, pvtInteger);
  EXPECT_EQ(integer.IntegerDefaultLow, 0);
  // Without a range the defaults run from 0 to 1, and the range flag stays off to show that they
  // are not limits.
  EXPECT_EQ(integer.IntegerDefaultHigh, 1);
  EXPECT_FALSE(integer.IntegerRangeSet);

  const auto integerRange = TParameterValueDefinition::NewIntegerWithRange(-10, 20);
  EXPECT_TRUE(integerRange.IntegerRangeSet);
  EXPECT_EQ(integerRange.IntegerRangeLow, -10);
  // The given limits fill the range and the defaults alike, so -10 and 20 appear in both.
  EXPECT_EQ(integerRange.IntegerDefaultLow, -10);
  EXPECT_EQ(integerRange.IntegerRangeHigh, 20);
  EXPECT_EQ(integerRange.IntegerDefaultHigh, 20);

  const auto floatDefault = TParameterValueDefinition::NewFloat();
  EXPECT_EQ(floatDefault.ValueType, pvtFloat);
  EXPECT_EQ(floatDefault.FloatDefaultHigh, 1.0);
  // The integer fields of a Float definition stay at 0, not at the 1 that an integer definition
  // gets.
  EXPECT_EQ(floatDefault.IntegerDefaultHigh, 0);

  const auto floatRange = TParameterValueDefinition::NewFloatWithRange(-80.0, 10.0);
  EXPECT_TRUE(floatRange.FloatRangeSet);
  EXPECT_EQ(floatRange.FloatDefaultLow, -80.0);
  EXPECT_EQ(floatRange.FloatRangeHigh, 10.0);
  EXPECT_EQ(floatRange.FloatDefaultHigh, 10.0);

  EXPECT_EQ(TParameterValueDefinition::NewTrigger().ValueType, pvtTrigger);
  EXPECT_EQ(TParameterValueDefinition::NewBoolean().IntegerDefaultHigh, 0);
}

TEST(ParameterValueDefinition, SavesOnlyTheStoredNameOfItsType)
{
  const struct {
    TParameterValueDefinition definition;
    const char* name;
  } cases[] = {
      {TParameterValueDefinition::NewIntegerWithRange(1, 8), "Integer"},
      {TParameterValueDefinition::NewFloat(), "Float"},
      {TParameterValueDefinition::NewBoolean(), "Boolean"},
      {TParameterValueDefinition::NewString(), "String"},
      {TParameterValueDefinition::NewTrigger(), "Trigger"},
  };
  // Comparing with an object that holds just "Type" also proves what is left out: the range of 1
  // to 8 in the first case is not saved.
  for (const auto& c : cases)
    EXPECT_TRUE(c.definition.Save()->Equals(NewPersistentObject()->SetString("Type", c.name))) << c.name;
}

TEST(ParameterValue, ReadsAndWritesJSONScalars)
{
  const struct {
    IPersistentStoragePtr json;
    TParameterValue value;
  } reads[] = {
      {NewPersistentNumber(3), 3.0},  // a number is always a Float
      {NewPersistentNumber(-2.5), -2.5},
      {NewPersistentString("abc"), "abc"},
      {NewPersistentBoolean(true), true},
  };
  for (const auto& c : reads) {
    const auto value = TParameterValue::FromPersistentStorage(c.json);
    EXPECT_TRUE(value.Equals(c.value)) << Describe(c.value) << " gave " << Describe(value);
    EXPECT_TRUE(value.IsSet);
  }
  // Null, arrays, objects and an empty pointer hold no scalar. Each is refused with the same
  // message and does not turn into some default value.
  for (const IPersistentStoragePtr& json : {IPersistentStoragePtr(NewPersistentNull()),
                                            IPersistentStoragePtr(NewPersistentArray()),
                                            IPersistentStoragePtr(NewPersistentObject()), IPersistentStoragePtr()}) {
    EXPECT_EQ(FailureOf([&] { TParameterValue::FromPersistentStorage(json); }), "Invalid data type");
  }

  const struct {
    TParameterValue value;
    IPersistentStoragePtr json;
  } writes[] = {
      {-7, NewPersistentNumber(-7)},
      {TParameterValue::NewInteger(), NewPersistentNumber(0)},  // IsSet is not looked at
      {0.5, NewPersistentNumber(0.5)},
      {false, NewPersistentBoolean(false)},
      {"x", NewPersistentString("x")},
  };
  for (const auto& c : writes)
    EXPECT_TRUE(c.value.ToPersistentStorage()->Equals(c.json)) << Describe(c.value);
  // A trigger has no content to store, so the result is an empty pointer and not a JSON null.
  // Callers have to check for it before using the result.
  EXPECT_EQ(TParameterValue::NewTrigger().ToPersistentStorage(), nullptr);
}
