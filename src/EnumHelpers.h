#pragma once

#include "Classes/PersistentStorageInterface.h"
#include "Classes/Set.h"
#include "Classes/Tools.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Four texts for every value of an enumeration, declared once beside it: the key (how the
// configuration stores the value), the ID (how devices and parameter values name it), the
// caption (what lists, tabs and combo boxes show) and a description. An ID, caption or
// description that is not given is the key.
template <class T>
struct TEnumItem {
  T Value;
  const char* Key;
  const char* ID = nullptr;
  const char* Caption = nullptr;
  const char* Description = nullptr;

  constexpr std::string_view GetKey() const { return Key; }
  constexpr std::string_view GetID() const { return ID ? ID : Key; }
  constexpr std::string_view GetCaption() const { return Caption ? Caption : Key; }
  constexpr std::string_view GetDescription() const { return Description ? Description : Key; }
};

// Specialised right beside each enumeration the helper serves, with one item per value in
// ordinal order, ordinals running from 0 without gaps:
//
//   template <> struct TEnumInfo<TLogLevel> {
//     static constexpr std::string_view Prefix = "ll";
//     static constexpr TEnumItem<TLogLevel> Items[] = {
//         {.Value = TLogLevel::llInfo, .Key = "Info", .Caption = "Information"}, ...};
//   };
template <class T>
struct TEnumInfo;

template <class T>
concept EnumWithInfo = std::is_enum_v<T> && requires {
  { TEnumInfo<T>::Prefix } -> std::convertible_to<std::string_view>;
  std::size(TEnumInfo<T>::Items);
};

namespace EnumHelpersDetail {

[[noreturn]] void Raise(const char* iText);
// The string items of an array; items of other kinds are skipped.
std::vector<std::string> StringItems(const IPersistentArrayPtr& iArray);

template <class T, size_t N>
constexpr bool InOrdinalOrder(const TEnumItem<T> (&iItems)[N])
{
  for (size_t n = 0; n < N; ++n)
    if (iItems[n].Key == nullptr || static_cast<size_t>(iItems[n].Value) != n)
      return false;
  return true;
}

template <class T, size_t N, class Text>
constexpr bool Unique(const TEnumItem<T> (&iItems)[N], Text iText)
{
  for (size_t a = 0; a < N; ++a)
    for (size_t b = a + 1; b < N; ++b)
      if (iText(iItems[a]) == iText(iItems[b]))
        return false;
  return true;
}

}  // namespace EnumHelpersDetail

// Conversions between the values of an enumeration, their ordinals and their texts. Lookups by key
// and by ID compare exactly (letter case counts). Every failure is a std::runtime_error with the
// text "Value out of bounds", "Invalid Key" or "Invalid ID"; the Try and Def forms never fail.
template <EnumWithInfo T>
class TEnum {
  using Info = TEnumInfo<T>;
  static constexpr auto& Items = Info::Items;
  static constexpr int Count = static_cast<int>(std::size(Items));

  static_assert(Count > 0, "an enumeration needs at least one value");
  static_assert(EnumHelpersDetail::InOrdinalOrder(Items), "one item per value, in ordinal order from 0");
  static_assert(EnumHelpersDetail::Unique(Items, [](const auto& i) { return i.GetKey(); }),
                "Duplicates not allowed");
  static_assert(EnumHelpersDetail::Unique(Items, [](const auto& i) { return i.GetID(); }),
                "Duplicates not allowed");

public:
  TEnum() = delete;

  static constexpr int MinValue = 0;
  static constexpr int MaxValue = Count - 1;

  static std::string GetPrefix() { return std::string(Info::Prefix); }

  static int ToOrd(T iValue) { return static_cast<int>(ItemOf(iValue).Value); }
  static bool TryFromOrd(int iValue, T& oValue)
  {
    if (iValue < MinValue || iValue > MaxValue)
      return false;
    oValue = Items[iValue].Value;
    return true;
  }
  static T FromOrd(int iValue)
  {
    T value;
    if (!TryFromOrd(iValue, value))
      EnumHelpersDetail::Raise("Value out of bounds");
    return value;
  }

  static std::string ToKey(T iValue) { return std::string(ItemOf(iValue).GetKey()); }
  static std::string ToID(T iValue) { return std::string(ItemOf(iValue).GetID()); }
  static std::string ToCaption(T iValue) { return std::string(ItemOf(iValue).GetCaption()); }
  static std::string ToDescription(T iValue) { return std::string(ItemOf(iValue).GetDescription()); }

  static bool TryFromKey(std::string_view iKey, T& oValue) { return Find(iKey, &TEnumItem<T>::GetKey, oValue); }
  static T FromKey(std::string_view iKey) { return Require(iKey, &TEnumItem<T>::GetKey, "Invalid Key"); }
  static T FromKeyDef(std::string_view iKey, T iDefault) { return FindOr(iKey, &TEnumItem<T>::GetKey, iDefault); }

  static bool TryFromID(std::string_view iID, T& oValue) { return Find(iID, &TEnumItem<T>::GetID, oValue); }
  static T FromID(std::string_view iID) { return Require(iID, &TEnumItem<T>::GetID, "Invalid ID"); }
  static T FromIDDef(std::string_view iID, T iDefault) { return FindOr(iID, &TEnumItem<T>::GetID, iDefault); }

  // The texts of all values in ordinal order; a list or combo box filled from them has the
  // ordinal as item index.
  static std::vector<std::string> GetKeys() { return List(&TEnumItem<T>::GetKey); }
  static std::vector<std::string> GetIDs() { return List(&TEnumItem<T>::GetID); }
  static std::vector<std::string> GetCaptions() { return List(&TEnumItem<T>::GetCaption); }
  static std::vector<std::string> GetDescriptions() { return List(&TEnumItem<T>::GetDescription); }

private:
  using TextOf = std::string_view (TEnumItem<T>::*)() const;

  static const TEnumItem<T>& ItemOf(T iValue)
  {
    const auto ordinal = static_cast<long long>(static_cast<std::underlying_type_t<T>>(iValue));
    if (ordinal < MinValue || ordinal > MaxValue)
      EnumHelpersDetail::Raise("Value out of bounds");
    return Items[ordinal];
  }

  static bool Find(std::string_view iText, TextOf iTextOf, T& oValue)
  {
    for (const auto& item : Items)
      if ((item.*iTextOf)() == iText) {
        oValue = item.Value;
        return true;
      }
    oValue = Items[0].Value;
    return false;
  }

  static T Require(std::string_view iText, TextOf iTextOf, const char* iFailure)
  {
    T value;
    if (!Find(iText, iTextOf, value))
      EnumHelpersDetail::Raise(iFailure);
    return value;
  }

  static T FindOr(std::string_view iText, TextOf iTextOf, T iDefault)
  {
    T value;
    return Find(iText, iTextOf, value) ? value : iDefault;
  }

  static std::vector<std::string> List(TextOf iTextOf)
  {
    std::vector<std::string> texts;
    texts.reserve(std::size(Items));
    for (const auto& item : Items)
      texts.emplace_back((item.*iTextOf)());
    return texts;
  }
};

template <class S>
class TEnumSet;

// Texts and the JSON form (an array of IDs) for a set of values of one enumeration served by TEnum.
template <EnumWithInfo E>
class TEnumSet<TSet<E>> {
  using T = TSet<E>;
  static_assert(TEnum<E>::MaxValue < 32, "a set holds values of ordinals 0 to 31 only");

public:
  TEnumSet() = delete;

  static T AllValues() { return T::FromMask(static_cast<uint32_t>((uint64_t{1} << (TEnum<E>::MaxValue + 1)) - 1)); }
  static T NoValues() { return T(); }

  static std::vector<std::string> CaptionsToStrings() { return CaptionsToStringsFiltered(AllValues()); }
  // The captions of the members of iFilter, in ordinal order.
  static std::vector<std::string> CaptionsToStringsFiltered(T iFilter)
  {
    std::vector<std::string> captions;
    for (const auto& item : TEnumInfo<E>::Items)
      if (iFilter.Contains(item.Value))
        captions.emplace_back(item.GetCaption());
    return captions;
  }

  // "-" for the empty set, "All" for every value, else the members' keys joined by ",".
  static std::string ToString(T iValue)
  {
    if (iValue.IsEmpty())
      return "-";
    if (iValue == AllValues())
      return "All";
    std::string text;
    for (const auto& item : TEnumInfo<E>::Items)
      if (iValue.Contains(item.Value)) {
        if (!text.empty())
          text += ',';
        text += item.GetKey();
      }
    return text;
  }

  static IPersistentArrayPtr ToPersistentArray(T iValue) { return ToPersistentArrayFiltered(iValue, AllValues()); }
  // A new array of the IDs of the values in both iValue and iFilter, in ordinal order.
  static IPersistentArrayPtr ToPersistentArrayFiltered(T iValue, T iFilter)
  {
    IPersistentArrayPtr array = NewPersistentArray();
    for (const auto& item : TEnumInfo<E>::Items)
      if ((iValue & iFilter).Contains(item.Value))
        array->AddString(std::string(item.GetID()));
    return array;
  }

  static T FromPersistentArray(const IPersistentArrayPtr& iArray)
  {
    return FromPersistentArrayFiltered(iArray, NoValues(), AllValues());
  }
  // The members of iFilter whose ID, in any letter case, is a string item of iArray; iDefault
  // when there is no array.
  static T FromPersistentArrayFiltered(const IPersistentArrayPtr& iArray, T iDefault, T iFilter)
  {
    if (!iArray)
      return iDefault;
    T result;
    for (const std::string& text : EnumHelpersDetail::StringItems(iArray))
      for (const auto& item : TEnumInfo<E>::Items)
        if (iFilter.Contains(item.Value) && SameText(text, item.GetID()))
          result.Include(item.Value);
    return result;
  }
};
