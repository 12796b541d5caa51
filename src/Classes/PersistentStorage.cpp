/*
 * Creates JSON values as shared objects, one class per kind, and reads, changes, copies and
 * compares them. The type tag tells the kinds apart, and a static cast follows once it matches.
 * Object lookups go through TPersistentMembers, with the typed Find methods adding a kind check
 * and a fallback. References handed in by callers pass through ValueOrNull, so stored items are
 * dereferenced without a null check. Methods that return the object itself rely on a shared_ptr
 * already owning it.
 */
#include <algorithm>
#include <climits>
#include "Classes/PersistentStorage.h"

#include "Classes/FloatConvert.h"
#include "Classes/FloatFormat.h"

#include <cmath>
#include <stdexcept>

namespace {

// The tag check stands in for a dynamic cast: every kind's interface sets its own tag in its
// constructor, so a matching tag proves the static cast right. The result shares ownership with
// the existing holders.
template <class Interface>
std::shared_ptr<Interface> As(IPersistentStorage& iValue, TPersistentType iType)
{
  if (iValue.GetType() != iType)
    throw std::runtime_error("Interface not supported");
  return std::static_pointer_cast<Interface>(iValue.shared_from_this());
}

// Nearest integer, an exact half to the even neighbour; checked as TruncateToInt64 is.
int64_t RoundToInt64(double iValue)
{
  double rounded = std::round(iValue);  // halves away from zero
  // Halving, rounding and doubling lands on the even neighbour: 2.5 goes 1.25, 1, 2 and 3.5 goes
  // 1.75, 2, 4. For NaN and the infinities the difference is NaN, so the test fails and they reach
  // the truncation unchanged.
  if (std::abs(iValue - std::trunc(iValue)) == 0.5)
    rounded = 2.0 * std::round(iValue / 2.0);
  return TruncateToInt64(rounded);
}

[[noreturn]] void FailOutOfRange()
{
  throw std::runtime_error("Argument out of range");
}

[[noreturn]] void FailDuplicate()
{
  throw std::runtime_error("Duplicates not allowed");
}

// A container never holds an empty reference: one handed in is stored as a null.
IPersistentStoragePtr ValueOrNull(IPersistentStoragePtr iItem)
{
  // Equals and the ForEach walks dereference items directly, so an empty reference stored in a
  // container would break them.
  return iItem ? std::move(iItem) : std::make_shared<TPersistentNull>();
}

}  // namespace

// --- the base ---------------------------------------------------------------------------------

IPersistentNullPtr IPersistentStorage::AsNull()
{
  return As<IPersistentNull>(*this, TPersistentType::ptNull);
}

IPersistentNumberPtr IPersistentStorage::AsNumber()
{
  return As<IPersistentNumber>(*this, TPersistentType::ptNumber);
}

IPersistentStringPtr IPersistentStorage::AsString()
{
  return As<IPersistentString>(*this, TPersistentType::ptString);
}

IPersistentBooleanPtr IPersistentStorage::AsBoolean()
{
  return As<IPersistentBoolean>(*this, TPersistentType::ptBoolean);
}

IPersistentArrayPtr IPersistentStorage::AsArray()
{
  return As<IPersistentArray>(*this, TPersistentType::ptArray);
}

IPersistentObjectPtr IPersistentStorage::AsObject()
{
  return As<IPersistentObject>(*this, TPersistentType::ptObject);
}

// --- scalars ----------------------------------------------------------------------------------

IPersistentStoragePtr TPersistentNull::Clone() const
{
  return std::make_shared<TPersistentNull>();
}

bool TPersistentNull::Equals(const IPersistentStorage& iOther) const
{
  return iOther.GetType() == TPersistentType::ptNull;
}

// The copy has a field of its own, so SetValue on one leaves the other as it was.
IPersistentStoragePtr TPersistentNumber::Clone() const
{
  return std::make_shared<TPersistentNumber>(fValue);
}

// The tag is tested first because the cast is valid only for a number. The values compare as
// doubles do: 0.0 equals -0.0, and NaN equals nothing, itself included, which also makes a
// container holding NaN unequal to itself.
bool TPersistentNumber::Equals(const IPersistentStorage& iOther) const
{
  return iOther.GetType() == TPersistentType::ptNumber &&
         static_cast<const IPersistentNumber&>(iOther).GetValue() == fValue;
}

int64_t TPersistentNumber::GetIntValue() const
{
  return RoundToInt64(fValue);
}

IPersistentStoragePtr TPersistentString::Clone() const
{
  return std::make_shared<TPersistentString>(fValue);
}

// The bytes must match exactly; two different UTF-8 spellings of the same accented letter are
// unequal.
bool TPersistentString::Equals(const IPersistentStorage& iOther) const
{
  return iOther.GetType() == TPersistentType::ptString &&
         static_cast<const IPersistentString&>(iOther).GetValue() == fValue;
}

IPersistentStoragePtr TPersistentBoolean::Clone() const
{
  return std::make_shared<TPersistentBoolean>(fValue);
}

bool TPersistentBoolean::Equals(const IPersistentStorage& iOther) const
{
  return iOther.GetType() == TPersistentType::ptBoolean &&
         static_cast<const IPersistentBoolean&>(iOther).GetValue() == fValue;
}

// --- arrays -----------------------------------------------------------------------------------

IPersistentStoragePtr TPersistentArray::Clone() const
{
  auto clone = std::make_shared<TPersistentArray>();
  // Only the references are copied. Adding or deleting items in one array leaves the other alone,
  // but changing a shared item shows in both.
  clone->fItems = fItems;
  return clone;
}

bool TPersistentArray::Equals(const IPersistentStorage& iOther) const
{
  if (iOther.GetType() != TPersistentType::ptArray)
    return false;
  const auto& other = static_cast<const IPersistentArray&>(iOther);
  // Equal counts also keep every GetItem call in the loop below within range.
  if (other.GetCount() != GetCount())
    return false;
  for (int i = 0; i < GetCount(); ++i)
    if (!fItems[i]->Equals(*other.GetItem(i)))
      return false;
  return true;
}

IPersistentStoragePtr TPersistentArray::GetItem(int iIndex) const
{
  // A negative index has to be caught here, since the vector would take it as a huge unsigned
  // position.
  if (iIndex < 0 || iIndex >= GetCount())
    FailOutOfRange();
  return fItems[iIndex];
}

void TPersistentArray::Add(IPersistentStoragePtr iItem)
{
  fItems.push_back(ValueOrNull(std::move(iItem)));
}

// The returned reference is the stored item itself, so the caller can still change it in place. A
// freshly made item cannot be empty and needs no ValueOrNull.
IPersistentNumberPtr TPersistentArray::AddNumber(double iValue)
{
  auto item = std::make_shared<TPersistentNumber>(iValue);
  fItems.push_back(item);
  return item;
}

IPersistentStringPtr TPersistentArray::AddString(std::string iValue)
{
  auto item = std::make_shared<TPersistentString>(std::move(iValue));
  fItems.push_back(item);
  return item;
}

IPersistentBooleanPtr TPersistentArray::AddBoolean(bool iValue)
{
  auto item = std::make_shared<TPersistentBoolean>(iValue);
  fItems.push_back(item);
  return item;
}

// The object goes in empty; the caller fills it through the returned reference.
IPersistentObjectPtr TPersistentArray::AddObject()
{
  auto item = std::make_shared<TPersistentObject>();
  fItems.push_back(item);
  return item;
}

// Later items move down by one: after deleting index 1, the former item 2 is at index 1. A loop
// that deletes by index is simplest when it runs from the end.
void TPersistentArray::Delete(int iIndex)
{
  if (iIndex < 0 || iIndex >= GetCount())
    FailOutOfRange();
  fItems.erase(fItems.begin() + iIndex);
}

// AsArray yields a shared reference to this array, which is what keeps it alive for the
// enumerator.
IPersistentArrayEnumeratorPtr TPersistentArray::GetEnumerator()
{
  return std::make_shared<TPersistentArrayEnumerator>(AsArray());
}

// The visitor may change an item but must not add to or delete from this array, because that would
// invalidate the running iteration.
void TPersistentArray::ForEachItem(const std::function<void(IPersistentStorage& ioItem)>& iVisit)
{
  for (const IPersistentStoragePtr& item : fItems)
    iVisit(*item);
}

// --- objects ----------------------------------------------------------------------------------

IPersistentStoragePtr TPersistentObject::Clone() const
{
  auto clone = std::make_shared<TPersistentObject>();
  // The hash index holds positions rather than addresses, so its copy fits the copied members
  // without a rebuild.
  clone->fItems = fItems;
  return clone;
}

bool TPersistentObject::Equals(const IPersistentStorage& iOther) const
{
  if (iOther.GetType() != TPersistentType::ptObject)
    return false;
  const auto& other = static_cast<const IPersistentObject&>(iOther);
  // Names occur once on either side, so equal counts and every member found equal in the other
  // object mean that the other object has no member this one lacks.
  if (other.GetCount() != GetCount())
    return false;
  // TryGetValue sets this anew for each member, and the order of the test below ensures that a
  // miss is not dereferenced.
  IPersistentStoragePtr found;
  for (const auto& [name, value] : fItems)
    if (!other.TryGetValue(name, found) || !value->Equals(*found))
      return false;
  return true;
}

// Gives a borrowed pointer for the typed lookups, which need the value only briefly and so avoid
// touching the reference count. It stays good only while something still holds the value.
const IPersistentStorage* TPersistentObject::Find(std::string_view iName) const
{
  const auto* value = fItems.Find(iName);
  return value ? value->get() : nullptr;
}

// Lets the setters be chained. It needs a shared_ptr that already owns this object, so it cannot
// serve a constructor.
IPersistentObjectPtr TPersistentObject::Self()
{
  return std::static_pointer_cast<IPersistentObject>(shared_from_this());
}

// The names are copies, so a caller can change the object while going through them.
std::vector<std::string> TPersistentObject::GetNames() const
{
  std::vector<std::string> names;
  names.reserve(fItems.size());
  for (const auto& member : fItems)
    names.push_back(member.first);
  return names;
}

// The visitor must not add or remove members of this object, as the walk runs directly over the
// stored vector.
void TPersistentObject::ForEachMember(
    const std::function<void(const std::string& iName, IPersistentStorage& ioValue)>& iVisit)
{
  for (const auto& [name, value] : fItems)
    iVisit(name, *value);
}

IPersistentStoragePtr TPersistentObject::GetValue(std::string_view iName) const
{
  const auto* value = fItems.Find(iName);
  if (!value)
    throw std::runtime_error("No such item: " + std::string(iName));
  return *value;
}

// The array is new but its items are the object's own values: deleting from the array leaves the
// object intact, while changing an item changes the member.
IPersistentArrayPtr TPersistentObject::GetValues() const
{
  auto values = std::make_shared<TPersistentArray>();
  for (const auto& member : fItems)
    values->Add(member.second);
  return values;
}

// A stored value is never an empty reference, so an empty result can only mean a missing name. On
// a miss oValue is cleared, not left as it was.
bool TPersistentObject::TryGetValue(std::string_view iName, IPersistentStoragePtr& oValue) const
{
  oValue = FindValue(iName);
  return oValue != nullptr;
}

IPersistentStoragePtr TPersistentObject::FindValue(std::string_view iName) const
{
  const auto* value = fItems.Find(iName);
  return value ? *value : nullptr;
}

// A member of another kind counts as missing: the string "5" gives the default, not 5.
double TPersistentObject::FindNumber(std::string_view iName, double iDefault) const
{
  const auto* value = Find(iName);
  if (value && value->GetType() == TPersistentType::ptNumber)
    return static_cast<const IPersistentNumber*>(value)->GetValue();
  return iDefault;
}

// A fraction is rounded by GetIntValue, so a member holding 2.5 is read as 2.
int64_t TPersistentObject::FindInteger(std::string_view iName, int64_t iDefault) const
{
  const auto* value = Find(iName);
  if (value && value->GetType() == TPersistentType::ptNumber)
    return static_cast<const IPersistentNumber*>(value)->GetIntValue();
  return iDefault;
}

// Numbers are the one kind converted here; a boolean, a null or a container gives the default.
std::string TPersistentObject::FindString(std::string_view iName, std::string_view iDefault) const
{
  const auto* value = Find(iName);
  if (value && value->GetType() == TPersistentType::ptString)
    return static_cast<const IPersistentString*>(value)->GetValue();
  if (value && value->GetType() == TPersistentType::ptNumber)
    return FormatFloat(static_cast<const IPersistentNumber*>(value)->GetValue());
  return std::string(iDefault);
}

bool TPersistentObject::FindBoolean(std::string_view iName, bool iDefault) const
{
  const auto* value = Find(iName);
  if (value && value->GetType() == TPersistentType::ptBoolean)
    return static_cast<const IPersistentBoolean*>(value)->GetValue();
  return iDefault;
}

// Goes to the members directly rather than through Find, because the result must share ownership
// and a raw pointer could not give that. A miss or another kind clears oResult.
bool TPersistentObject::FindArray(std::string_view iName, IPersistentArrayPtr& oResult) const
{
  const auto* value = fItems.Find(iName);
  if (value && (*value)->GetType() == TPersistentType::ptArray)
    oResult = std::static_pointer_cast<IPersistentArray>(*value);
  else
    oResult.reset();
  return oResult != nullptr;
}

bool TPersistentObject::FindObject(std::string_view iName, IPersistentObjectPtr& oResult) const
{
  const auto* value = fItems.Find(iName);
  if (value && (*value)->GetType() == TPersistentType::ptObject)
    oResult = std::static_pointer_cast<IPersistentObject>(*value);
  else
    oResult.reset();
  return oResult != nullptr;
}

// The name is checked before anything is stored, so a duplicate leaves the present member
// untouched.
void TPersistentObject::Add(std::string_view iName, IPersistentStoragePtr iItem)
{
  if (!fItems.Insert(std::string(iName), ValueOrNull(std::move(iItem))))
    FailDuplicate();
}

void TPersistentObject::SetValue(std::string_view iName, IPersistentStoragePtr iItem)
{
  Put(std::string(iName), std::move(iItem));
}

// Replacing a value keeps the member at its old position; only a new name goes to the end.
void TPersistentObject::Put(std::string&& iName, IPersistentStoragePtr iItem)
{
  fItems.Assign(std::move(iName), ValueOrNull(std::move(iItem)));
}

// Like the other scalar setters, this stores a new value object. Someone still holding the
// member's previous value keeps that old one and does not see the change.
IPersistentObjectPtr TPersistentObject::SetNull(std::string_view iName)
{
  SetValue(iName, std::make_shared<TPersistentNull>());
  return Self();
}

IPersistentObjectPtr TPersistentObject::SetNumber(std::string_view iName, double iValue)
{
  SetValue(iName, std::make_shared<TPersistentNumber>(iValue));
  return Self();
}

IPersistentObjectPtr TPersistentObject::SetString(std::string_view iName, std::string iValue)
{
  SetValue(iName, std::make_shared<TPersistentString>(std::move(iValue)));
  return Self();
}

IPersistentObjectPtr TPersistentObject::SetBoolean(std::string_view iName, bool iValue)
{
  SetValue(iName, std::make_shared<TPersistentBoolean>(iValue));
  return Self();
}

// The array is stored by reference, so later changes to it show up here. An empty reference ends
// up as a null value, which FindArray then reports as not found.
IPersistentObjectPtr TPersistentObject::SetArray(std::string_view iName, IPersistentArrayPtr iValue)
{
  SetValue(iName, std::move(iValue));
  return Self();
}

IPersistentObjectPtr TPersistentObject::SetObject(std::string_view iName, IPersistentObjectPtr iValue)
{
  SetValue(iName, std::move(iValue));
  return Self();
}

// The stored array and the returned one are the same, so it can be filled after it has been added.
IPersistentArrayPtr TPersistentObject::CreateArray(std::string_view iName)
{
  auto array = std::make_shared<TPersistentArray>();
  Add(iName, array);
  return array;
}

IPersistentObjectPtr TPersistentObject::CreateObject(std::string_view iName)
{
  auto object = std::make_shared<TPersistentObject>();
  Add(iName, object);
  return object;
}

// If the name holds another kind, FindObject misses but the name is still taken, so CreateObject
// fails in Add and the present value survives.
IPersistentObjectPtr TPersistentObject::FindOrCreateObject(std::string_view iName)
{
  IPersistentObjectPtr found;
  return FindObject(iName, found) ? found : CreateObject(iName);
}

IPersistentArrayPtr TPersistentObject::FindOrCreateArray(std::string_view iName)
{
  IPersistentArrayPtr found;
  return FindArray(iName, found) ? found : CreateArray(iName);
}

IPersistentObjectPtr TPersistentObject::FindObjectOrEmpty(std::string_view iName) const
{
  IPersistentObjectPtr found;
  return FindObject(iName, found) ? found : std::make_shared<TPersistentObject>();
}

IPersistentArrayPtr TPersistentObject::FindArrayOrEmpty(std::string_view iName) const
{
  IPersistentArrayPtr found;
  return FindArray(iName, found) ? found : std::make_shared<TPersistentArray>();
}

// Removal shifts the later members and rebuilds their index, so its cost grows with the size of
// the object.
void TPersistentObject::DeleteValue(std::string_view iName)
{
  fItems.Erase(iName);
}

// Names present on both sides take iValue's value whole; nested objects are replaced, not merged.
// GetNames returns a copy, so even merging an object into itself does not disturb the loop. An
// empty reference changes nothing.
IPersistentObjectPtr TPersistentObject::Merge(const IPersistentObjectPtr& iValue)
{
  if (iValue)
    for (const auto& name : iValue->GetNames())
      SetValue(name, iValue->GetValue(name));
  return Self();
}

// --- factories --------------------------------------------------------------------------------

IPersistentNullPtr NewPersistentNull()
{
  // Creating values with make_shared gives them an owner at once, which the As methods and Self
  // depend on.
  return std::make_shared<TPersistentNull>();
}

IPersistentNumberPtr NewPersistentNumber(double iValue)
{
  return std::make_shared<TPersistentNumber>(iValue);
}

IPersistentStringPtr NewPersistentString(std::string iValue)
{
  return std::make_shared<TPersistentString>(std::move(iValue));
}

IPersistentBooleanPtr NewPersistentBoolean(bool iValue)
{
  return std::make_shared<TPersistentBoolean>(iValue);
}

IPersistentArrayPtr NewPersistentArray()
{
  return std::make_shared<TPersistentArray>();
}

IPersistentObjectPtr NewPersistentObject()
{
  return std::make_shared<TPersistentObject>();
}

// The clamp works on 64 bits before narrowing, so 3000000000 becomes 2147483647 instead of
// wrapping to a negative number.
int FindInt(const IPersistentObject& iObject, std::string_view iName, int iDefault)
{
  return static_cast<int>(std::clamp<int64_t>(iObject.FindInteger(iName, iDefault), INT_MIN, INT_MAX));
}
