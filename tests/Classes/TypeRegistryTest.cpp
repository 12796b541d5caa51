/*
 * Checks how connection types describe themselves and how the registry keeps them. The first test
 * reads ID, category and description from static members through a chain of classes, at no point
 * touching the registry. The others share one process-wide registry, so they first call a helper
 * that fills it once and then look types up, list them and try a duplicate.
 */
#include "Classes/TypeRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace {

// A small family tree of configuration-data classes: the root and the middle declare nothing,
// the family base its category, the final classes their ID and description.
struct TRootConfig {};
struct TMiddleConfig : TRootConfig {};
// Hands its category down to the classes below but has no ID of its own.
struct TFamilyConfig : TMiddleConfig {
  static constexpr std::string_view ClassCategoryAttribute = "Family";
};
struct TFirstConfig : TFamilyConfig {
  static constexpr std::string_view ClassIDAttribute = "First";
  static constexpr std::string_view ClassDescriptionAttribute = "First type";
};
struct TSecondConfig : TFamilyConfig {
  static constexpr std::string_view ClassIDAttribute = "Second";
  static constexpr std::string_view ClassDescriptionAttribute = "Second type";
};
// A class below a final one inherits its ID and replaces only what it declares itself.
struct TRecategorisedConfig : TFirstConfig {
  static constexpr std::string_view ClassCategoryAttribute = "Elsewhere";
};

// Ordinary name lookup in a class explains the results: a member declared in a derived class hides
// the one of its base. TRecategorisedConfig therefore reports "Elsewhere" but still the ID
// "First".
TEST(TypeRegistryTest, ClassMetadataIsInheritedFromTheNearestDeclaration)
{
  struct Case {
    TConnectionConfigDataClassConfig Actual;
    TConnectionConfigDataClassConfig Expected;
  };
  // A class with no category in its chain gets "Other"; a missing ID or description is empty.
  const Case cases[] = {
    {GetClassConfig<TRootConfig>(), {"", "Other", ""}},
    {GetClassConfig<TMiddleConfig>(), {"", "Other", ""}},
    {GetClassConfig<TFamilyConfig>(), {"", "Family", ""}},
    {GetClassConfig<TFirstConfig>(), {"First", "Family", "First type"}},
    {GetClassConfig<TSecondConfig>(), {"Second", "Family", "Second type"}},
    {GetClassConfig<TRecategorisedConfig>(), {"First", "Elsewhere", "First type"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.Actual.ID, c.Expected.ID);
    EXPECT_EQ(c.Actual.Category, c.Expected.Category) << c.Expected.ID;
    EXPECT_EQ(c.Actual.Description, c.Expected.Description) << c.Expected.ID;
  }
  EXPECT_EQ(GetTypeID<TSecondConfig>(), "Second");
  EXPECT_EQ(GetTypeCategory<TSecondConfig>(), "Family");
  EXPECT_EQ(GetTypeDescription<TSecondConfig>(), "Second type");
}

// The registry is process-wide: the test types are registered once per process.
void RegisterTestTypes()
{
  // Registering an ID twice throws, so a second run in the same process must skip this. Each
  // registry test can then run alone, repeatedly or in any order.
  static std::once_flag registered;
  std::call_once(registered, [] {
    TConnectionTypeRegistry::RegisterConnectionType({"RegistryTestFirst", "Family", "First type"});
    TConnectionTypeRegistry::RegisterConnectionType({"RegistryTestSecond", "Family", "Second type"});
  });
}

size_t PositionOf(const std::vector<TConnectionTypeInfo>& iTypes, std::string_view iID)
{
  auto found = std::find_if(iTypes.begin(), iTypes.end(), [&](const auto& t) { return t.ID == iID; });
  // An ID that is not found gives the size of the list.
  return static_cast<size_t>(found - iTypes.begin());
}

TEST(TypeRegistryTest, LooksTypesUpByExactID)
{
  RegisterTestTypes();
  TConnectionTypeInfo info;
  ASSERT_TRUE(TConnectionTypeRegistry::TryGetConnectionTypeInfo("RegistryTestSecond", info));
  EXPECT_EQ(info.Description, "Second type");
  EXPECT_EQ(TConnectionTypeRegistry::GetConnectionTypeInfo("RegistryTestFirst").Category, "Family");
  // Letter case counts, and this form reports the failure by its result instead of throwing.
  EXPECT_FALSE(TConnectionTypeRegistry::TryGetConnectionTypeInfo("registrytestsecond", info));

  try {
    TConnectionTypeRegistry::GetConnectionTypeInfo("registrytestfirst");
    // FAIL returns from the test without throwing, so the handler below does not swallow it.
    FAIL() << "an unknown type was found";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unknown connection type: registrytestfirst");
  }
}

TEST(TypeRegistryTest, ListsTypesInRegistrationOrderAndRefusesDuplicatesWithoutATrace)
{
  RegisterTestTypes();
  // Taken before the refused registration, to compare with afterwards. The list may hold other
  // types too, so the test relies on relative positions and not on fixed ones.
  const std::vector<TConnectionTypeInfo> before = TConnectionTypeRegistry::GetConnectionTypes();
  // The two were registered back to back, so they must be neighbours.
  EXPECT_EQ(PositionOf(before, "RegistryTestFirst") + 1, PositionOf(before, "RegistryTestSecond"));

  try {
    TConnectionTypeRegistry::RegisterConnectionType({"RegistryTestFirst", "Elsewhere", "Again"});
    FAIL() << "a duplicate type ID was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Duplicates not allowed");
  }
  const std::vector<TConnectionTypeInfo> after = TConnectionTypeRegistry::GetConnectionTypes();
  ASSERT_EQ(after.size(), before.size());
  // The first registration survives: its description has not become "Again".
  EXPECT_EQ(TConnectionTypeRegistry::GetConnectionTypeInfo("RegistryTestFirst").Description, "First type");
}

}  // namespace
