/*
 * Declares the concrete JSON values: scalars keep one plain field, arrays a vector of shared
 * references and objects a TPersistentMembers. The interface constructors set the type tag, and
 * the code that reads a value checks that tag before casting. Containers share their items, so a
 * value changed through one holder changes for all of them. The const GetItems accessors expose
 * the stored containers directly, while changes go through the methods that keep empty references
 * out.
 */
#pragma once

#include "Classes/PersistentMembers.h"
#include "Classes/PersistentStorageInterface.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The classes behind the JSON value model's interfaces. Only the model itself and its text
// reader and writer use them directly; everyone else works through the interfaces.

class TPersistentNull final : public IPersistentNull {
public:
  using IPersistentStorage::Equals;
  IPersistentStoragePtr Clone() const override;
  // Overriding this overload hides the base's shared_ptr overload, so each class brings it back
  // with the using-declaration.
  bool Equals(const IPersistentStorage& iOther) const override;
};

// A JSON number, held as a double whatever its text looked like; integers beyond 2^53 in magnitude
// may therefore lose their last digits.
class TPersistentNumber final : public IPersistentNumber {
public:
  using IPersistentStorage::Equals;
  explicit TPersistentNumber(double iValue) : fValue(iValue) {}
  IPersistentStoragePtr Clone() const override;
  bool Equals(const IPersistentStorage& iOther) const override;

  double GetValue() const override { return fValue; }
  void SetValue(double iValue) override { fValue = iValue; }
  // Rounds on every call and leaves fValue alone, so the fraction remains available through
  // GetValue.
  int64_t GetIntValue() const override;

private:
  double fValue;
};

class TPersistentString final : public IPersistentString {
public:
  using IPersistentStorage::Equals;
  explicit TPersistentString(std::string iValue) : fValue(std::move(iValue)) {}
  IPersistentStoragePtr Clone() const override;
  bool Equals(const IPersistentStorage& iOther) const override;

  // The reference leads to the live field: a later SetValue or TakeValue changes the text seen
  // through it, so keep a copy if the old text is needed.
  const std::string& GetValue() const override { return fValue; }
  void SetValue(std::string iValue) override { fValue = std::move(iValue); }
  // The exchange guarantees an empty string afterwards; a bare move would leave the content
  // unspecified. Every other holder of this value sees it emptied too.
  std::string TakeValue() override { return std::exchange(fValue, std::string()); }

private:
  std::string fValue;
};

class TPersistentBoolean final : public IPersistentBoolean {
public:
  using IPersistentStorage::Equals;
  explicit TPersistentBoolean(bool iValue) : fValue(iValue) {}
  IPersistentStoragePtr Clone() const override;
  bool Equals(const IPersistentStorage& iOther) const override;

  bool GetValue() const override { return fValue; }
  void SetValue(bool iValue) override { fValue = iValue; }

private:
  bool fValue;
};

// An ordered list whose items are never empty references, which Equals and ForEachItem rely on.
class TPersistentArray final : public IPersistentArray {
public:
  using Items = std::vector<IPersistentStoragePtr>;
  using IPersistentStorage::Equals;

  IPersistentStoragePtr Clone() const override;
  bool Equals(const IPersistentStorage& iOther) const override;

  int GetCount() const override { return static_cast<int>(fItems.size()); }
  IPersistentStoragePtr GetItem(int iIndex) const override;
  void Add(IPersistentStoragePtr iItem) override;
  IPersistentNumberPtr AddNumber(double iValue) override;
  IPersistentStringPtr AddString(std::string iValue) override;
  IPersistentBooleanPtr AddBoolean(bool iValue) override;
  IPersistentObjectPtr AddObject() override;
  void Delete(int iIndex) override;
  // Drops only this array's references; items held elsewhere live on.
  void Clear() override { fItems.clear(); }
  IPersistentArrayEnumeratorPtr GetEnumerator() override;
  void ForEachItem(const std::function<void(IPersistentStorage& ioItem)>& iVisit) override;

  // Gives the live vector without copying. Iterators into it do not survive an Add, Delete or
  // Clear that affects their position or storage.
  const Items& GetItems() const { return fItems; }

private:
  Items fItems;
};

// Steps through an array by index rather than by iterator, so adding items during the walk is
// allowed and they are visited too. Deleting the current item moves its successor into the same
// index, and the next MoveNext then skips that one.
class TPersistentArrayEnumerator final : public IPersistentArrayEnumerator {
public:
  explicit TPersistentArrayEnumerator(IPersistentArrayPtr iList) : fList(std::move(iList)) {}
  // Before the first MoveNext and after the last item the index is out of range, so GetItem
  // throws.
  IPersistentStoragePtr GetCurrent() const override { return fList->GetItem(fIndex); }
  // The increment comes first: from -1 the first call reaches item 0, and on an empty array it
  // gives 0 < 0, which is false.
  bool MoveNext() override { return ++fIndex < fList->GetCount(); }
  void Reset() { fIndex = -1; }

private:
  IPersistentArrayPtr fList;
  int fIndex = -1;
};

// A map with unique names, which Equals needs for its comparison by count. Uniqueness comes from
// fItems, whose Insert and Assign look a name up before adding it.
class TPersistentObject final : public IPersistentObject {
public:
  using Items = TPersistentMembers;
  using IPersistentStorage::Equals;

  IPersistentStoragePtr Clone() const override;
  bool Equals(const IPersistentStorage& iOther) const override;

  int GetCount() const override { return static_cast<int>(fItems.size()); }
  std::vector<std::string> GetNames() const override;
  void ForEachMember(
      const std::function<void(const std::string& iName, IPersistentStorage& ioValue)>& iVisit) override;
  IPersistentStoragePtr GetValue(std::string_view iName) const override;
  IPersistentArrayPtr GetValues() const override;
  bool TryGetValue(std::string_view iName, IPersistentStoragePtr& oValue) const override;
  // True for a member holding a JSON null as well, since that is a stored value and not an
  // absence.
  bool HasName(std::string_view iName) const override { return fItems.Find(iName) != nullptr; }
  IPersistentStoragePtr FindValue(std::string_view iName) const override;
  double FindNumber(std::string_view iName, double iDefault) const override;
  int64_t FindInteger(std::string_view iName, int64_t iDefault) const override;
  std::string FindString(std::string_view iName, std::string_view iDefault) const override;
  bool FindBoolean(std::string_view iName, bool iDefault) const override;
  bool FindArray(std::string_view iName, IPersistentArrayPtr& oResult) const override;
  bool FindObject(std::string_view iName, IPersistentObjectPtr& oResult) const override;

  void Add(std::string_view iName, IPersistentStoragePtr iItem) override;
  void SetValue(std::string_view iName, IPersistentStoragePtr iItem) override;
  IPersistentObjectPtr SetNull(std::string_view iName) override;
  IPersistentObjectPtr SetNumber(std::string_view iName, double iValue) override;
  IPersistentObjectPtr SetString(std::string_view iName, std::string iValue) override;
  IPersistentObjectPtr SetBoolean(std::string_view iName, bool iValue) override;
  IPersistentObjectPtr SetArray(std::string_view iName, IPersistentArrayPtr iValue) override;
  IPersistentObjectPtr SetObject(std::string_view iName, IPersistentObjectPtr iValue) override;

  IPersistentArrayPtr CreateArray(std::string_view iName) override;
  IPersistentObjectPtr CreateObject(std::string_view iName) override;
  IPersistentObjectPtr FindOrCreateObject(std::string_view iName) override;
  IPersistentArrayPtr FindOrCreateArray(std::string_view iName) override;
  IPersistentObjectPtr FindObjectOrEmpty(std::string_view iName) const override;
  IPersistentArrayPtr FindArrayOrEmpty(std::string_view iName) const override;

  void DeleteValue(std::string_view iName) override;
  IPersistentObjectPtr Merge(const IPersistentObjectPtr& iValue) override;

  const Items& GetItems() const { return fItems; }
  // Stores the member under a name the caller already owns (the parser's key), replacing a
  // present one.
  void Put(std::string&& iName, IPersistentStoragePtr iItem);

private:
  // Null means that the name is missing; a JSON null comes back as a value with the ptNull tag.
  const IPersistentStorage* Find(std::string_view iName) const;
  IPersistentObjectPtr Self();

  // Values enter through Add or Put, both of which replace an empty reference with a null value; a
  // new way in must do the same.
  Items fItems;
};
