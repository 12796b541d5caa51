#include "Classes/PersistentStrings.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(PersistentStrings, RoundTripInOrder)
{
  const std::vector<std::string> texts = {"b", "", "a/b", "\xC3\x84"};
  const IPersistentArrayPtr array = NewPersistentArray();
  array->AddString("first");
  StringsToPersistentArray(array, texts);
  std::vector<std::string> expected = {"first"};
  expected.insert(expected.end(), texts.begin(), texts.end());
  EXPECT_EQ(PersistentArrayToStrings(array), expected);
  EXPECT_TRUE(PersistentArrayToStrings(NewPersistentArray()).empty());
}

TEST(PersistentStrings, AnItemOfAnotherKindFails)
{
  const IPersistentArrayPtr array = NewPersistentArray();
  array->AddString("a");
  array->AddNumber(2);
  try {
    PersistentArrayToStrings(array);
    FAIL() << "a number was read as text";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Interface not supported");
  }
}
