/*
 * Checks the tree of values behind the JSON code: null, number, string, boolean, array and object.
 * Containers store references and not copies, so one value can sit in several places, and a change
 * made through one holder shows in the others. Lookups that take a default return it for a missing
 * name or an unsuitable kind, while GetValue, the As methods, Add and the Create methods fail with
 * a message that FailureOf hands to the test. Many checks compare references with ==, which tests
 * identity, whereas Equals compares content.
 */
#include "Classes/PersistentStorageInterface.h"
#include "FailureOf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// Each call makes new numbers, so two arrays built from the same list share nothing and can only
// be equal by content.
IPersistentArrayPtr ArrayOf(std::initializer_list<double> iNumbers)
{
  auto array = NewPersistentArray();
  for (double n : iNumbers)
    array->AddNumber(n);
  return array;
}

}  // namespace

TEST(PersistentStorage, KindInterfacesAreTheSameValueAndOtherKindsAreRefused)
{
  IPersistentStoragePtr number = NewPersistentNumber(1);
  EXPECT_EQ(number->GetType(), TPersistentType::ptNumber);
  // AsNumber is another view of the same value: the 7 set through one call is read back through
  // the next.
  number->AsNumber()->SetValue(7);
  EXPECT_EQ(number->AsNumber()->GetValue(), 7);

  const IPersistentStoragePtr values[] = {NewPersistentNull(), NewPersistentNumber(1), NewPersistentString("1"),
                                          NewPersistentBoolean(true), NewPersistentArray(), NewPersistentObject()};
  for (const auto& value : values) {
    const auto type = value->GetType();
    // An empty text means that nothing failed. Each value passes for exactly one of the six
    // conversions, so the number 1 is refused as a string or boolean.
    EXPECT_EQ(FailureOf([&] { value->AsNull(); }), type == TPersistentType::ptNull ? "" : "Interface not supported");
    EXPECT_EQ(FailureOf([&] { value->AsNumber(); }), type == TPersistentType::ptNumber ? "" : "Interface not supported");
    EXPECT_EQ(FailureOf([&] { value->AsString(); }), type == TPersistentType::ptString ? "" : "Interface not supported");
    EXPECT_EQ(FailureOf([&] { value->AsBoolean(); }), type == TPersistentType::ptBoolean ? "" : "Interface not supported");
    EXPECT_EQ(FailureOf([&] { value->AsArray(); }), type == TPersistentType::ptArray ? "" : "Interface not supported");
    EXPECT_EQ(FailureOf([&] { value->AsObject(); }), type == TPersistentType::ptObject ? "" : "Interface not supported");
  }
}

TEST(PersistentStorage, IntegerValuesRoundHalfToEvenAndSaturate)
{
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Values beyond the
  // 64-bit range, infinities included, stop at the nearest limit, and NaN gives 0. The literal
  // 9007199254740993 lies above 2^53 and has no exact double, so it is already 9007199254740992
  // before any rounding here.
  const struct {
    double value;
    int64_t expected;
  } cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-0.5, 0},
      {0.5, 0},
      {1.5, 2},
      {2.4, 2},
      {2.6, 3},
      {-3.5, -4},
      {20000, 20000},
      {9007199254740993.0, 9007199254740992},
      {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
      {1e19, std::numeric_limits<int64_t>::max()},
      {-1e19, std::numeric_limits<int64_t>::min()},
      {std::numeric_limits<double>::infinity(), std::numeric_limits<int64_t>::max()},
      {-std::numeric_limits<double>::infinity(), std::numeric_limits<int64_t>::min()},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NewPersistentNumber(c.value)->GetIntValue(), c.expected) << c.value;
    // No case expects 99, so a lookup that wrongly fell back to its default would be noticed. NaN
    // too must give 0 and not the default.
    EXPECT_EQ(NewPersistentObject()->SetNumber("n", c.value)->FindInteger("n", 99), c.expected) << c.value;
  }
}

TEST(PersistentStorage, LookupsWithDefaultsNeverConvertExceptNumberToText)
{
  auto object = NewPersistentObject();
  object->SetString("text7", "7")
      ->SetString("textTrue", "true")
      ->SetString("text1", "1")
      ->SetNumber("five", 5)
      ->SetNumber("half", 1.5)
      ->SetNumber("big", 1e20)
      ->SetBoolean("flag", true)
      ->SetNull("nothing");

  // The defaults differ from what a conversion would give: the text "7" must yield -1 and not 7,
  // and the text "true" must stay false.
  EXPECT_EQ(object->FindInteger("text7", -1), -1);
  EXPECT_EQ(object->FindBoolean("textTrue", false), false);
  EXPECT_EQ(object->FindNumber("text1", -1), -1);
  EXPECT_EQ(object->FindNumber("flag", -1), -1);
  EXPECT_EQ(object->FindNumber("missing", -1), -1);
  EXPECT_EQ(object->FindBoolean("five", false), false);
  EXPECT_EQ(object->FindBoolean("flag", false), true);
  EXPECT_EQ(object->FindString("flag", "def"), "def");
  EXPECT_EQ(object->FindString("nothing", "def"), "def");
  EXPECT_EQ(object->FindString("missing", "def"), "def");
  EXPECT_EQ(object->FindString("text7", "def"), "7");
  // Numbers are the one kind turned into text, in the same form the JSON writer uses, so 1e20
  // reads as 1E20. A boolean or null yields the default instead.
  EXPECT_EQ(object->FindString("five", "def"), "5");
  EXPECT_EQ(object->FindString("half", "def"), "1.5");
  EXPECT_EQ(object->FindString("big", "def"), "1E20");
  EXPECT_EQ(object->FindNumber("half", 0), 1.5);
}

TEST(PersistentStorage, FindContainerEmptiesTheResultWhenNotFound)
{
  auto object = NewPersistentObject();
  object->SetString("text", "x");
  object->CreateArray("list");
  object->CreateObject("table");

  IPersistentArrayPtr array = NewPersistentArray();
  IPersistentObjectPtr nested = NewPersistentObject();
  for (const char* name : {"missing", "text", "table"}) {
    // Refilled on every pass, because the failed lookup before it has emptied the reference.
    // Without this, a lookup that left its argument alone would pass unnoticed.
    array = NewPersistentArray();
    EXPECT_FALSE(object->FindArray(name, array)) << name;
    EXPECT_EQ(array, nullptr) << name;
  }
  for (const char* name : {"missing", "text", "list"}) {
    nested = NewPersistentObject();
    EXPECT_FALSE(object->FindObject(name, nested)) << name;
    EXPECT_EQ(nested, nullptr) << name;
  }
  EXPECT_TRUE(object->FindArray("list", array));
  // Compares references: the lookup hands out the stored array itself, not a copy.
  EXPECT_EQ(array, object->GetValue("list"));
  EXPECT_TRUE(object->FindObject("table", nested));
  EXPECT_EQ(nested, object->GetValue("table"));
}

TEST(PersistentStorage, OrEmptyGivesDetachedContainers)
{
  auto object = NewPersistentObject();
  // The object returned for a missing name is not attached to its parent, so the number written
  // here is lost with it. Use FindOrCreateObject where the change has to stick.
  object->FindObjectOrEmpty("table")->SetNumber("a", 1);
  object->FindArrayOrEmpty("list")->AddNumber(1);
  EXPECT_FALSE(object->HasName("table"));
  EXPECT_FALSE(object->HasName("list"));
  EXPECT_EQ(object->GetCount(), 0);

  auto table = object->CreateObject("table");
  // When the member exists, the stored object itself comes back, and changes to it do last.
  EXPECT_EQ(object->FindObjectOrEmpty("table"), table);
}

TEST(PersistentStorage, FindOrCreateAddsOnceAndRefusesAnotherKind)
{
  auto object = NewPersistentObject();
  auto table = object->FindOrCreateObject("table");
  table->SetNumber("a", 1);
  // The second call finds the member made by the first and returns the same reference, so what was
  // put into it is kept.
  EXPECT_EQ(object->FindOrCreateObject("table"), table);
  auto list = object->FindOrCreateArray("list");
  EXPECT_EQ(object->FindOrCreateArray("list"), list);

  object->SetString("name", "keep");
  // A member of another kind is neither replaced nor converted, and it survives the failure.
  EXPECT_EQ(FailureOf([&] { object->FindOrCreateObject("name"); }), "Duplicates not allowed");
  EXPECT_EQ(FailureOf([&] { object->FindOrCreateArray("name"); }), "Duplicates not allowed");
  // CreateObject and CreateArray refuse a taken name even when the kind matches, unlike the
  // FindOrCreate methods.
  EXPECT_EQ(FailureOf([&] { object->CreateObject("table"); }), "Duplicates not allowed");
  EXPECT_EQ(FailureOf([&] { object->CreateArray("list"); }), "Duplicates not allowed");
  EXPECT_EQ(FailureOf([&] { object->Add("name", NewPersistentNull()); }), "Duplicates not allowed");
  EXPECT_EQ(object->FindString("name", ""), "keep");
  // The members are "table", "list" and "name"; the refused calls have added nothing.
  EXPECT_EQ(object->GetCount(), 3);
}

TEST(PersistentStorage, SettersReplaceWhateverKindIsPresent)
{
  auto object = NewPersistentObject();
  object->CreateObject("member")->SetNumber("a", 1);
  // Setters replace where Add and CreateObject would refuse, even if a whole nested object is
  // dropped by it.
  object->SetString("member", "now text");
  EXPECT_EQ(object->GetValue("member")->GetType(), TPersistentType::ptString);
  object->SetValue("member", NewPersistentBoolean(true));
  EXPECT_TRUE(object->FindBoolean("member", false));
  object->SetNull("member");
  EXPECT_EQ(object->GetValue("member")->GetType(), TPersistentType::ptNull);
  EXPECT_EQ(object->GetCount(), 1);
}

TEST(PersistentStorage, NamesAreCaseSensitive)
{
  auto object = NewPersistentObject();
  object->SetNumber("ID", 1);
  EXPECT_TRUE(object->HasName("ID"));
  EXPECT_FALSE(object->HasName("id"));
  object->SetNumber("id", 2);
  EXPECT_EQ(object->GetCount(), 2);
  EXPECT_EQ(object->FindNumber("ID", 0), 1);
  EXPECT_EQ(object->FindNumber("id", 0), 2);
}

TEST(PersistentStorage, MissingNames)
{
  auto object = NewPersistentObject();
  object->SetNumber("a", 1);
  // Deleting a name that is not there does nothing and reports no failure, whereas GetValue on it
  // fails and names the member.
  object->DeleteValue("missing");
  EXPECT_EQ(object->GetCount(), 1);
  EXPECT_EQ(FailureOf([&] { object->GetValue("missing"); }), "No such item: missing");
  // Starts out filled, so the check below proves that a failed lookup empties it.
  IPersistentStoragePtr value = NewPersistentNull();
  EXPECT_FALSE(object->TryGetValue("missing", value));
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(object->FindValue("missing"), nullptr);
  object->DeleteValue("a");
  EXPECT_EQ(object->GetCount(), 0);
  EXPECT_TRUE(object->GetNames().empty());
}

TEST(PersistentStorage, NamesAndValuesListEveryMember)
{
  auto object = NewPersistentObject();
  auto shared = NewPersistentString("s");
  object->SetNumber("a", 1)->SetValue("b", shared);
  auto names = object->GetNames();
  // Sorted first, so this test does not depend on the order in which names are listed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  auto values = object->GetValues();
  ASSERT_EQ(values->GetCount(), 2);
  // Accepts either position for the same reason, but requires the stored reference itself and not
  // an equal copy.
  EXPECT_TRUE(values->GetItem(0) == shared || values->GetItem(1) == shared);
}

TEST(PersistentStorage, ArrayIndexesOutsideTheRangeAreRefused)
{
  auto array = ArrayOf({10, 20, 30});
  // With three items the valid indexes are 0 to 2, so -1 and 3 lie directly outside. The refused
  // deletes must leave the array whole, or the count below would not be 2.
  for (int index : {-1, 3, 1000}) {
    EXPECT_EQ(FailureOf([&] { array->GetItem(index); }), "Argument out of range") << index;
    EXPECT_EQ(FailureOf([&] { array->Delete(index); }), "Argument out of range") << index;
  }
  array->Delete(0);
  ASSERT_EQ(array->GetCount(), 2);
  // Deleting the first item moves the others down, so 20 is now at index 0.
  EXPECT_EQ(array->GetItem(0)->AsNumber()->GetValue(), 20);
  array->Clear();
  EXPECT_EQ(array->GetCount(), 0);
}

TEST(PersistentStorage, ArrayAddersAppendWhatTheyReturn)
{
  auto array = NewPersistentArray();
  // The adders return the element they stored and not the array, so setting 2.5 afterwards changes
  // the item already in the list.
  array->AddNumber(1.5)->SetValue(2.5);
  array->AddString("x")->SetValue("y");
  array->AddBoolean(false)->SetValue(true);
  array->AddObject()->SetNumber("a", 1);
  array->Add(NewPersistentArray());
  array->Add(NewPersistentNull());
  ASSERT_EQ(array->GetCount(), 6);
  EXPECT_EQ(array->GetItem(0)->AsNumber()->GetValue(), 2.5);
  EXPECT_EQ(array->GetItem(1)->AsString()->GetValue(), "y");
  EXPECT_TRUE(array->GetItem(2)->AsBoolean()->GetValue());
  EXPECT_EQ(array->GetItem(3)->AsObject()->FindNumber("a", 0), 1);
  EXPECT_EQ(array->GetItem(4)->GetType(), TPersistentType::ptArray);
  EXPECT_EQ(array->GetItem(5)->GetType(), TPersistentType::ptNull);
}

TEST(PersistentStorage, EnumeratorWalksTheItemsAndSeesGrowth)
{
  auto array = ArrayOf({1, 2});
  auto enumerator = array->GetEnumerator();
  std::vector<double> seen;
  // The enumerator starts in front of the first item, so MoveNext has to be called before
  // GetCurrent.
  while (enumerator->MoveNext()) {
    seen.push_back(enumerator->GetCurrent()->AsNumber()->GetValue());
    // Appends once, during the first step. The item is still reached, so the end is judged by the
    // current count and not by the one at the start. Appending on every step would never finish.
    if (seen.size() == 1)
      array->AddNumber(3);
  }
  EXPECT_EQ(seen, (std::vector<double>{1, 2, 3}));

  // The enumerator keeps its array alive.
  auto orphan = ArrayOf({4})->GetEnumerator();
  ASSERT_TRUE(orphan->MoveNext());
  EXPECT_EQ(orphan->GetCurrent()->AsNumber()->GetValue(), 4);
  EXPECT_FALSE(orphan->MoveNext());
}

TEST(PersistentStorage, ContainersShareValues)
{
  auto number = NewPersistentNumber(1);
  auto first = NewPersistentObject();
  auto second = NewPersistentArray();
  first->SetValue("n", number);
  second->Add(number);
  // Both containers hold this very number, so a single write is visible through each of them.
  number->SetValue(42);
  EXPECT_EQ(first->FindNumber("n", 0), 42);
  EXPECT_EQ(second->GetItem(0)->AsNumber()->GetValue(), 42);
}

TEST(PersistentStorage, CloneCopiesOneLevel)
{
  auto original = NewPersistentObject();
  // SetNumber returns the object it was called on and CreateObject the new member, so "top" lands
  // in the original and "inner" in "nested".
  original->SetNumber("top", 1)->CreateObject("nested")->SetNumber("inner", 1);
  original->CreateArray("list")->AddNumber(1);

  auto clone = original->Clone()->AsObject();
  EXPECT_TRUE(clone->Equals(original));
  // Setting a member on the clone leaves the original at 1, as each has its own set of members.
  clone->SetNumber("top", 2);
  clone->SetBoolean("Enabled", true);
  EXPECT_EQ(original->FindNumber("top", 0), 1);
  EXPECT_FALSE(original->HasName("Enabled"));

  // Nested containers are shared and not copied, so this write through the clone also reaches the
  // original. Clone a nested object separately before changing it if the original must stay as it
  // is.
  clone->FindObjectOrEmpty("nested")->SetNumber("inner", 2);
  EXPECT_EQ(original->FindObjectOrEmpty("nested")->FindNumber("inner", 0), 2);

  auto listClone = original->FindArrayOrEmpty("list")->Clone()->AsArray();
  listClone->AddNumber(2);
  EXPECT_EQ(original->FindArrayOrEmpty("list")->GetCount(), 1);
  // A cloned array has its own list, yet its items are the same references.
  EXPECT_EQ(listClone->GetItem(0), original->FindArrayOrEmpty("list")->GetItem(0));

  auto text = NewPersistentString("a");
  auto textClone = text->Clone()->AsString();
  textClone->SetValue("b");
  EXPECT_EQ(text->GetValue(), "a");
  EXPECT_TRUE(NewPersistentNull()->Clone()->Equals(NewPersistentNull()));
}

TEST(PersistentStorage, EqualsIsDeepAndIgnoresMemberOrder)
{
  auto ab = NewPersistentObject();
  // The two objects get the same members in opposite order, with separately built arrays, so only
  // a comparison by name and content finds them equal.
  ab->SetNumber("a", 1)->SetArray("b", ArrayOf({1, 2}));
  auto ba = NewPersistentObject();
  ba->SetArray("b", ArrayOf({1, 2}))->SetNumber("a", 1);
  EXPECT_TRUE(ab->Equals(ba));
  EXPECT_TRUE(ba->Equals(ab));

  auto more = ba->Clone()->AsObject();
  // A member holding null is not the same as a missing member. Both directions are checked, since
  // a comparison that only looked up the left side's names would overlook a surplus one on the
  // right.
  more->SetNull("c");
  EXPECT_FALSE(ab->Equals(more));
  EXPECT_FALSE(more->Equals(ab));

  auto renamed = NewPersistentObject();
  renamed->SetNumber("a", 1)->SetArray("B", ArrayOf({1, 2}));
  EXPECT_FALSE(ab->Equals(renamed));

  auto deepDiff = NewPersistentObject();
  deepDiff->SetNumber("a", 1)->SetArray("b", ArrayOf({1, 3}));
  EXPECT_FALSE(ab->Equals(deepDiff));

  // Unlike object members, array items must match in order as well as in number.
  EXPECT_FALSE(ArrayOf({1, 2})->Equals(ArrayOf({2, 1})));
  EXPECT_FALSE(ArrayOf({1, 2})->Equals(ArrayOf({1, 2, 3})));
  EXPECT_TRUE(NewPersistentNull()->Equals(NewPersistentNull()));
  EXPECT_FALSE(NewPersistentString("ab")->Equals(NewPersistentString("AB")));
  // An empty reference is not equal to a null value, and comparing with one must not fail.
  EXPECT_FALSE(NewPersistentNull()->Equals(IPersistentStoragePtr()));

  // Kinds never mix: the number 1, the text 1 and true are three different values.
  const IPersistentStoragePtr one[] = {NewPersistentNumber(1), NewPersistentString("1"), NewPersistentBoolean(true),
                                       ArrayOf({1}), NewPersistentNull(), NewPersistentObject()};
  // Each kind appears once, so among the 36 pairs only the six that compare a value with itself
  // may be equal.
  for (const auto& left : one)
    for (const auto& right : one)
      EXPECT_EQ(left->Equals(right), left == right);
}

TEST(PersistentStorage, MergeStoresTheSameReferencesAndKeepsOtherMembers)
{
  auto target = NewPersistentObject();
  target->SetNumber("keep", 1)->SetString("replace", "old");
  auto source = NewPersistentObject();
  auto nested = source->CreateObject("nested");
  source->SetNumber("replace", 2);

  // Merge returns its target, which allows chaining, and overwrites members of the same name:
  // "replace" turns from text into the number 2.
  EXPECT_EQ(target->Merge(source), target);
  EXPECT_EQ(target->FindNumber("keep", 0), 1);
  EXPECT_EQ(target->FindNumber("replace", 0), 2);
  // The nested object is now shared by source and target, so later changes to it show in both.
  EXPECT_EQ(target->GetValue("nested"), nested);
  EXPECT_EQ(target->GetCount(), 3);
}

TEST(PersistentStorage, EmptyReferencesAreStoredAsNull)
{
  auto object = NewPersistentObject();
  // An empty reference turns into a real null value when it is stored, so readers can call GetType
  // on a member without testing it first.
  object->SetValue("a", nullptr);
  object->Add("b", nullptr);
  auto array = NewPersistentArray();
  array->Add(nullptr);
  EXPECT_EQ(object->GetValue("a")->GetType(), TPersistentType::ptNull);
  EXPECT_EQ(object->GetValue("b")->GetType(), TPersistentType::ptNull);
  EXPECT_EQ(array->GetItem(0)->GetType(), TPersistentType::ptNull);
}

TEST(PersistentStorage, LargeObjectsFindEveryMemberAfterChanges)
{
  // Uses enough members to exercise lookups at scale, then mixes deletion and replacement, after
  // which every remaining name must still lead to its own value.
  auto object = NewPersistentObject();
  for (int i = 0; i < 1000; ++i)
    object->SetNumber("m" + std::to_string(i), i);
  for (int i = 0; i < 1000; i += 3)
    object->DeleteValue("m" + std::to_string(i));
  for (int i = 1; i < 1000; i += 3)
    object->SetString("m" + std::to_string(i), "replaced");
  // "m2" was neither deleted nor replaced, so its name must still count as taken after its
  // neighbours have gone.
  EXPECT_EQ(FailureOf([&] { object->Add("m2", NewPersistentNull()); }), "Duplicates not allowed");

  // The multiples of 3 from 0 to 999 are 334 names, which leaves 666 of 1000. Replacing values
  // does not change the count.
  EXPECT_EQ(object->GetCount(), 666);
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "m" + std::to_string(i);
    if (i % 3 == 0)
      EXPECT_FALSE(object->HasName(name)) << name;
    else if (i % 3 == 1)
      EXPECT_EQ(object->FindString(name, ""), "replaced") << name;
    else
      EXPECT_EQ(object->FindNumber(name, -1), i) << name;
  }
  // Shrinking back to a few members keeps every lookup working.
  for (int i = 0; i < 990; ++i)
    object->DeleteValue("m" + std::to_string(i));
  // Names below 990 are gone, some of them deleted twice without effect. Of 990 to 999, the first
  // pass had already removed 990, 993, 996 and 999, so six remain.
  EXPECT_EQ(object->GetCount(), 6);
  EXPECT_EQ(object->FindNumber("m998", -1), 998);
  // 997 leaves a remainder of 1 when divided by 3, so it holds the replacement text, while 998
  // leaves 2 and keeps its number.
  EXPECT_EQ(object->FindString("m997", ""), "replaced");
  EXPECT_FALSE(object->HasName("m999"));
}
