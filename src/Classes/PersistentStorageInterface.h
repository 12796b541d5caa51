#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The JSON value model. A value is reference counted and reached through the interfaces below;
// containers hold references, never copies, so one value may sit in several containers at once and
// a change made through one holder is seen through every other. The interfaces are implemented
// only by the classes in PersistentStorage.h; everyone else works through the interfaces and the
// factory functions at the end of this file. Strings and names are UTF-8.

// The kind of a value. `ptDateTime` is reserved: no value has it (date-times are strings).
enum class TPersistentType { ptNull, ptNumber, ptString, ptBoolean, ptDateTime, ptArray, ptObject };

class IPersistentStorage;
class IPersistentNull;
class IPersistentNumber;
class IPersistentString;
class IPersistentBoolean;
class IPersistentArray;
class IPersistentArrayEnumerator;
class IPersistentObject;

using IPersistentStoragePtr = std::shared_ptr<IPersistentStorage>;
using IPersistentNullPtr = std::shared_ptr<IPersistentNull>;
using IPersistentNumberPtr = std::shared_ptr<IPersistentNumber>;
using IPersistentStringPtr = std::shared_ptr<IPersistentString>;
using IPersistentBooleanPtr = std::shared_ptr<IPersistentBoolean>;
using IPersistentArrayPtr = std::shared_ptr<IPersistentArray>;
using IPersistentArrayEnumeratorPtr = std::shared_ptr<IPersistentArrayEnumerator>;
using IPersistentObjectPtr = std::shared_ptr<IPersistentObject>;

// The base of every kind. Asking a value for another kind's interface fails with
// "Interface not supported".
class IPersistentStorage : public std::enable_shared_from_this<IPersistentStorage> {
public:
  virtual ~IPersistentStorage() = default;
  IPersistentStorage(const IPersistentStorage&) = delete;
  IPersistentStorage& operator=(const IPersistentStorage&) = delete;

  // The kind is fixed at construction and kept in the value, so that walking a large document
  // costs no call per value.
  TPersistentType GetType() const { return fType; }
  // A new value one level deep: a container's copy holds the same item references.
  virtual IPersistentStoragePtr Clone() const = 0;
  // Deep equality; values of different kinds are never equal, object member order never matters.
  virtual bool Equals(const IPersistentStorage& iOther) const = 0;
  bool Equals(const IPersistentStoragePtr& iOther) const { return iOther && Equals(*iOther); }

  IPersistentNullPtr AsNull();
  IPersistentNumberPtr AsNumber();
  IPersistentStringPtr AsString();
  IPersistentBooleanPtr AsBoolean();
  IPersistentArrayPtr AsArray();
  IPersistentObjectPtr AsObject();

  // The JSON text of the value. With iIndent lines end in CR LF, nesting is indented and a blank
  // follows each colon; without it there is no whitespace. With iEscape the text is 7-bit ASCII:
  // every character below 32 or above 127 becomes a short escape or \u with the lower-case hex
  // UTF-16 code units (a byte that is not UTF-8 becomes \ufffd); without it only the quotation
  // mark, the backslash and NUL are escaped. Numbers are written by FormatFloat, NaN and the
  // infinities as null.
  std::string AsJSon(bool iIndent, bool iEscape) const;
  // Writes the indented, escaped JSON text (pure ASCII, no byte-order mark) into a file, replacing
  // it atomically; with iOwnerOnly the file is readable by the user only.
  void Save(const std::string& iFilename, bool iOwnerOnly = false) const;

protected:
  explicit IPersistentStorage(TPersistentType iType) : fType(iType) {}

private:
  const TPersistentType fType;
};

class IPersistentNull : public IPersistentStorage {
protected:
  IPersistentNull() : IPersistentStorage(TPersistentType::ptNull) {}
};

class IPersistentNumber : public IPersistentStorage {
public:
  virtual double GetValue() const = 0;
  virtual void SetValue(double iValue) = 0;
  // Rounded to the nearest integer, an exact half to the even neighbour (2.5 -> 2, -2.5 -> -2).
  // NaN gives 0; values beyond the 64-bit range give the nearest end of the range.
  virtual int64_t GetIntValue() const = 0;

protected:
  IPersistentNumber() : IPersistentStorage(TPersistentType::ptNumber) {}
};

class IPersistentString : public IPersistentStorage {
public:
  virtual const std::string& GetValue() const = 0;
  virtual void SetValue(std::string iValue) = 0;
  // The text, leaving this string empty: a reader that drops the model afterwards saves a copy.
  virtual std::string TakeValue() = 0;

protected:
  IPersistentString() : IPersistentStorage(TPersistentType::ptString) {}
};

class IPersistentBoolean : public IPersistentStorage {
public:
  virtual bool GetValue() const = 0;
  virtual void SetValue(bool iValue) = 0;

protected:
  IPersistentBoolean() : IPersistentStorage(TPersistentType::ptBoolean) {}
};

// Walks an array: MoveNext, and while it returns true, GetCurrent. The enumerator keeps the array
// alive and reads its count anew at every step.
class IPersistentArrayEnumerator {
public:
  virtual ~IPersistentArrayEnumerator() = default;
  virtual IPersistentStoragePtr GetCurrent() const = 0;
  virtual bool MoveNext() = 0;
};

// An ordered list of values of any kinds. Indexes outside 0 .. count-1 fail with
// "Argument out of range".
class IPersistentArray : public IPersistentStorage {
public:
  virtual int GetCount() const = 0;
  virtual IPersistentStoragePtr GetItem(int iIndex) const = 0;
  virtual void Add(IPersistentStoragePtr iItem) = 0;
  virtual IPersistentNumberPtr AddNumber(double iValue) = 0;
  virtual IPersistentStringPtr AddString(std::string iValue) = 0;
  virtual IPersistentBooleanPtr AddBoolean(bool iValue) = 0;
  virtual IPersistentObjectPtr AddObject() = 0;
  virtual void Delete(int iIndex) = 0;
  virtual void Clear() = 0;
  virtual IPersistentArrayEnumeratorPtr GetEnumerator() = 0;
  // Calls iVisit with each item in order, without taking a reference to any.
  virtual void ForEachItem(const std::function<void(IPersistentStorage& ioItem)>& iVisit) = 0;

protected:
  IPersistentArray() : IPersistentStorage(TPersistentType::ptArray) {}
};

// A map from name to value. Names compare exactly (letter case counts) and occur once. Callers
// never depend on member order (the model happens to keep the order of adding, and so does the
// text writer). The Find... lookups never fail and never convert between kinds, except
// that FindString of a number gives the number's text.
class IPersistentObject : public IPersistentStorage {
public:
  virtual int GetCount() const = 0;
  virtual std::vector<std::string> GetNames() const = 0;
  // Calls iVisit with each member's name and value, in the model's order, without copying either.
  virtual void ForEachMember(
      const std::function<void(const std::string& iName, IPersistentStorage& ioValue)>& iVisit) = 0;
  // Fails with "No such item: <name>".
  virtual IPersistentStoragePtr GetValue(std::string_view iName) const = 0;
  virtual IPersistentArrayPtr GetValues() const = 0;
  virtual bool TryGetValue(std::string_view iName, IPersistentStoragePtr& oValue) const = 0;
  virtual bool HasName(std::string_view iName) const = 0;
  virtual IPersistentStoragePtr FindValue(std::string_view iName) const = 0;
  virtual double FindNumber(std::string_view iName, double iDefault) const = 0;
  virtual int64_t FindInteger(std::string_view iName, int64_t iDefault) const = 0;
  virtual std::string FindString(std::string_view iName, std::string_view iDefault) const = 0;
  virtual bool FindBoolean(std::string_view iName, bool iDefault) const = 0;
  virtual bool FindArray(std::string_view iName, IPersistentArrayPtr& oResult) const = 0;
  virtual bool FindObject(std::string_view iName, IPersistentObjectPtr& oResult) const = 0;

  // Fails with "Duplicates not allowed" when the name is present.
  virtual void Add(std::string_view iName, IPersistentStoragePtr iItem) = 0;
  // Adds the member or replaces the present one, whatever its kind.
  virtual void SetValue(std::string_view iName, IPersistentStoragePtr iItem) = 0;
  // Setters that store a new value (or the given container itself) and return this object.
  virtual IPersistentObjectPtr SetNull(std::string_view iName) = 0;
  virtual IPersistentObjectPtr SetNumber(std::string_view iName, double iValue) = 0;
  virtual IPersistentObjectPtr SetString(std::string_view iName, std::string iValue) = 0;
  virtual IPersistentObjectPtr SetBoolean(std::string_view iName, bool iValue) = 0;
  virtual IPersistentObjectPtr SetArray(std::string_view iName, IPersistentArrayPtr iValue) = 0;
  virtual IPersistentObjectPtr SetObject(std::string_view iName, IPersistentObjectPtr iValue) = 0;

  // Create... add as Add does; FindOrCreate... fail with "Duplicates not allowed" when the name
  // holds another kind; ...OrEmpty give a new container that is not added.
  virtual IPersistentArrayPtr CreateArray(std::string_view iName) = 0;
  virtual IPersistentObjectPtr CreateObject(std::string_view iName) = 0;
  virtual IPersistentObjectPtr FindOrCreateObject(std::string_view iName) = 0;
  virtual IPersistentArrayPtr FindOrCreateArray(std::string_view iName) = 0;
  virtual IPersistentObjectPtr FindObjectOrEmpty(std::string_view iName) const = 0;
  virtual IPersistentArrayPtr FindArrayOrEmpty(std::string_view iName) const = 0;

  // A missing name is no error.
  virtual void DeleteValue(std::string_view iName) = 0;
  // Stores every member of iValue here as SetValue does (the same references); returns this object.
  virtual IPersistentObjectPtr Merge(const IPersistentObjectPtr& iValue) = 0;

protected:
  IPersistentObject() : IPersistentStorage(TPersistentType::ptObject) {}
};

IPersistentNullPtr NewPersistentNull();
IPersistentNumberPtr NewPersistentNumber(double iValue);
IPersistentStringPtr NewPersistentString(std::string iValue);
IPersistentBooleanPtr NewPersistentBoolean(bool iValue);
IPersistentArrayPtr NewPersistentArray();
IPersistentObjectPtr NewPersistentObject();

// A member read with FindInteger and held to the range of int: a number beyond it gives the nearest
// end. For the counts, ports and other settings a configuration keeps as int.
int FindInt(const IPersistentObject& iObject, std::string_view iName, int iDefault);

// The value a JSON text (UTF-8, RFC 8259) denotes, of whatever kind; text after the first complete
// value is ignored, of two members with the same name the last one wins, and nesting deeper than
// 512 containers is refused. Fails with "Not a valid JSON object".
IPersistentStoragePtr ParsePersistentJSON(std::string_view iText);
// Rewinds the stream and parses its whole content: bytes FF FE at the start mean UTF-16
// little-endian (a lone surrogate reads as U+FFFD); otherwise valid UTF-8 is read as such and
// anything else one byte per character. Fails with "Not a valid JSON value".
IPersistentStoragePtr LoadPersistentFromStream(std::istream& iStream);
// As LoadPersistentFromStream; a file that cannot be opened fails with an error naming it.
IPersistentStoragePtr LoadPersistentFromFile(const std::string& iFilename);
