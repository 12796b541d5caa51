/*
 * Checks the conversion of enum values and sets to and from keys, IDs, captions, ordinals and JSON
 * arrays. Two small enums get their texts from TEnumInfo specialisations, one declaring IDs and
 * one leaving them out, while TLogLevel comes from the program. TEnum reads such a table for
 * single values, and TEnumSet builds on it for sets. Faulty tables are tested at compile time, the
 * rest at run time.
 */
#include "EnumHelpers.h"

#include "Classes/LogLevel.h"
#include "FailureOf.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// IDs and captions given value by value.
enum class TKeyState : uint8_t { ksOff, ksOn, ksHot };
// Captions for some values only, no IDs.
enum class TLevelDetect : uint8_t { ldtPeak, ldtRMS, ldtNone };

}  // namespace

// Stands outside the unnamed namespace because a specialisation must be declared in a namespace
// that encloses its template.
template <>
struct TEnumInfo<TKeyState> {
  static constexpr std::string_view Prefix = "ks";
  // One entry per value in ordinal order. The key is the enumerator without the prefix: ksOff
  // becomes "Off".
  static constexpr TEnumItem<TKeyState> Items[] = {
      {.Value = TKeyState::ksOff, .Key = "Off", .ID = "off", .Caption = "Off"},
      {.Value = TKeyState::ksOn, .Key = "On", .ID = "on", .Caption = "On"},
      {.Value = TKeyState::ksHot, .Key = "Hot", .ID = "hot", .Caption = "Hot"},
  };
};

template <>
struct TEnumInfo<TLevelDetect> {
  static constexpr std::string_view Prefix = "ldt";
  // No ID is given, so the key serves as ID; ldtNone has no caption either and shows "None".
  static constexpr TEnumItem<TLevelDetect> Items[] = {
      {.Value = TLevelDetect::ldtPeak, .Key = "Peak", .Caption = "Peak level"},
      {.Value = TLevelDetect::ldtRMS, .Key = "RMS", .Caption = "RMS level"},
      {.Value = TLevelDetect::ldtNone, .Key = "None"},
  };
};

namespace {

using TKeyStates = TSet<TKeyState>;

// The checks that refuse a badly declared table when the program is compiled.
constexpr TEnumItem<TKeyState> OutOfOrder[] = {{TKeyState::ksOn, "On"}, {TKeyState::ksOff, "Off"}};
constexpr TEnumItem<TKeyState> SameID[] = {{TKeyState::ksOff, "Off", "x"}, {TKeyState::ksOn, "On", "x"}};
// The second entry has no ID and falls back to its key "On", which clashes with the first entry's
// ID.
constexpr TEnumItem<TKeyState> IDIsOtherKey[] = {{TKeyState::ksOff, "Off", "On"}, {TKeyState::ksOn, "On"}};
// Compares the ID in effect, fallback included; the bare ID field would miss the clash above.
constexpr auto IDOf = [](const auto& i) { return i.GetID(); };
// The first entry has ordinal 1 at index 0.
static_assert(!EnumHelpersDetail::InOrdinalOrder(OutOfOrder));
// The counterpart: a good table passes, so the check does not simply refuse everything.
static_assert(EnumHelpersDetail::InOrdinalOrder(TEnumInfo<TKeyState>::Items));
static_assert(!EnumHelpersDetail::Unique(SameID, IDOf));
static_assert(!EnumHelpersDetail::Unique(IDIsOtherKey, IDOf));

}  // namespace

TEST(EnumHelpers, LogLevelTexts)
{
  using E = TEnum<TLogLevel>;
  EXPECT_EQ(E::GetPrefix(), "ll");
  EXPECT_EQ(E::ToKey(TLogLevel::llInfo), "Info");
  EXPECT_EQ(E::ToCaption(TLogLevel::llInfo), "Information");
  EXPECT_EQ(E::ToID(TLogLevel::llWarning), "Warning");
  EXPECT_EQ(E::ToDescription(TLogLevel::llDebug), "Debug");
  EXPECT_EQ(E::GetCaptions(), (std::vector<std::string>{"Information", "Warning", "Error", "Debug"}));
  EXPECT_EQ(E::GetKeys(), (std::vector<std::string>{"Info", "Warning", "Error", "Debug"}));
  EXPECT_EQ(E::FromKey("Error"), TLogLevel::llError);
  // Keys are matched with letter case, so "info" is unknown and the default comes back.
  EXPECT_EQ(E::FromKeyDef("info", TLogLevel::llDebug), TLogLevel::llDebug);
  EXPECT_EQ(FailureOf([] { E::FromKey("info"); }), "Invalid Key");
}

TEST(EnumHelpers, TextsDeclaredValueByValue)
{
  using E = TEnum<TKeyState>;
  EXPECT_EQ(E::GetKeys(), (std::vector<std::string>{"Off", "On", "Hot"}));
  EXPECT_EQ(E::GetIDs(), (std::vector<std::string>{"off", "on", "hot"}));
  EXPECT_EQ(E::GetCaptions(), (std::vector<std::string>{"Off", "On", "Hot"}));
  EXPECT_EQ(E::GetDescriptions(), E::GetKeys());
  EXPECT_EQ(E::FromID("hot"), TKeyState::ksHot);
  // "Hot" is the key but the ID is "hot", so the lookup by ID fails and gives the default.
  EXPECT_EQ(E::FromIDDef("Hot", TKeyState::ksOn), TKeyState::ksOn);
  EXPECT_EQ(FailureOf([] { E::FromID("Hot"); }), "Invalid ID");
  EXPECT_EQ(E::FromKey("Hot"), TKeyState::ksHot);
}

TEST(EnumHelpers, UndeclaredTextsAreTheKey)
{
  using E = TEnum<TLevelDetect>;
  EXPECT_EQ(E::GetCaptions(), (std::vector<std::string>{"Peak level", "RMS level", "None"}));
  // Holds because this enum declares no IDs, which also lets FromID accept the keys below.
  EXPECT_EQ(E::GetIDs(), E::GetKeys());
  for (const std::string& key : E::GetKeys())
    EXPECT_EQ(E::ToKey(E::FromID(key)), key);
}

TEST(EnumHelpers, TryFormsReportFailureAndSetTheirOutValue)
{
  using E = TEnum<TKeyState>;
  // Starts at a value other than ordinal 0, or the reset could not be seen.
  TKeyState value = TKeyState::ksHot;
  EXPECT_FALSE(E::TryFromKey("Lukewarm", value));
  EXPECT_EQ(value, TKeyState::ksOff);  // an unknown key gives the value of ordinal 0

  value = TKeyState::ksHot;
  EXPECT_FALSE(E::TryFromID("Lukewarm", value));
  EXPECT_EQ(value, TKeyState::ksOff);

  value = TKeyState::ksHot;
  EXPECT_FALSE(E::TryFromOrd(-1, value));
  // MaxValue is 2 here, so 3 is the first ordinal refused.
  EXPECT_FALSE(E::TryFromOrd(E::MaxValue + 1, value));
  EXPECT_EQ(value, TKeyState::ksHot);  // an ordinal out of range leaves it alone
  EXPECT_TRUE(E::TryFromOrd(1, value));
  EXPECT_EQ(value, TKeyState::ksOn);
}

TEST(EnumHelpers, OrdinalsRoundTripAndRefuseOutOfRange)
{
  using E = TEnum<TLogLevel>;
  // Uses int, not the enum, so that the loop can step past the last value and end.
  for (int n = E::MinValue; n <= E::MaxValue; ++n)
    EXPECT_EQ(E::ToOrd(E::FromOrd(n)), n);
  EXPECT_EQ(FailureOf([] { E::FromOrd(E::MaxValue + 1); }), "Value out of bounds");
  EXPECT_EQ(FailureOf([] { E::FromOrd(-1); }), "Value out of bounds");
  // A value that no table entry describes is refused rather than read past the table.
  EXPECT_EQ(FailureOf([] { E::ToKey(static_cast<TLogLevel>(7)); }), "Value out of bounds");
}

TEST(EnumSet, TextForms)
{
  using S = TEnumSet<TKeyStates>;
  EXPECT_EQ(S::ToString(S::NoValues()), "-");
  // A full set has a short form of its own instead of "Off,On,Hot".
  EXPECT_EQ(S::ToString(S::AllValues()), "All");
  EXPECT_EQ(S::ToString({TKeyState::ksOff, TKeyState::ksHot}), "Off,Hot");
  EXPECT_EQ(S::CaptionsToStrings(), (std::vector<std::string>{"Off", "On", "Hot"}));
  // The filter is given as Hot, On, but the result follows the ordinals.
  EXPECT_EQ(S::CaptionsToStringsFiltered({TKeyState::ksHot, TKeyState::ksOn}),
            (std::vector<std::string>{"On", "Hot"}));
}

TEST(Set, HoldsOrdinalsZeroToThirtyOneOnly)
{
  enum class TWide : uint8_t { a = 0, b = 31, c = 32 };
  // Ordinal 32 has no bit in a 32-bit mask and is dropped silently, not wrapped round to bit 0.
  TSet<TWide> set{TWide::a, TWide::b, TWide::c};
  EXPECT_TRUE(set.Contains(TWide::a));
  EXPECT_TRUE(set.Contains(TWide::b));
  EXPECT_FALSE(set.Contains(TWide::c));
  // Bit 0 and bit 31: 0x00000001 + 0x80000000.
  EXPECT_EQ(set.Mask(), 0x80000001u);
  set.Exclude(TWide::a);
  EXPECT_EQ(set, TSet<TWide>{TWide::b});
  // After the Exclude, set holds b alone: {a} | {b} is {a, b}, and taking {b} away leaves {a}.
  EXPECT_EQ((TSet<TWide>{TWide::a} | set) - set, TSet<TWide>{TWide::a});
}

TEST(EnumSet, JSONArrayOfIDs)
{
  using S = TEnumSet<TKeyStates>;
  // The IDs come out in ordinal order, whatever order the set was written in.
  EXPECT_EQ(S::ToPersistentArray({TKeyState::ksHot, TKeyState::ksOff})->AsJSon(false, false), R"(["off","hot"])");
  EXPECT_EQ(S::ToPersistentArrayFiltered(S::AllValues(), {TKeyState::ksOn})->AsJSon(false, false), R"(["on"])");
  EXPECT_EQ(S::ToPersistentArray(S::NoValues())->GetCount(), 0);

  // Reading is more lenient than FromID: "HOT" counts as "hot", and the unknown text and the
  // object are skipped without an error.
  const IPersistentArrayPtr array = NewPersistentArray();
  array->AddString("HOT");
  array->AddNumber(1);
  array->AddString("on");
  array->AddString("lukewarm");
  array->AddObject();
  EXPECT_EQ(S::FromPersistentArray(array), (TKeyStates{TKeyState::ksHot, TKeyState::ksOn}));
  // The third argument limits the result: Hot is in the array but not in the filter.
  EXPECT_EQ(S::FromPersistentArrayFiltered(array, S::AllValues(), {TKeyState::ksOn, TKeyState::ksOff}),
            TKeyStates{TKeyState::ksOn});
  // The second argument is the default, returned when there is no array.
  EXPECT_EQ(S::FromPersistentArrayFiltered(nullptr, {TKeyState::ksOff}, S::AllValues()), TKeyStates{TKeyState::ksOff});
  EXPECT_EQ(S::FromPersistentArray(S::ToPersistentArray(S::AllValues())), S::AllValues());
}
