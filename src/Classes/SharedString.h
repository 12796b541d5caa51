#pragma once

#include <compare>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

// An immutable text whose copies share one buffer: a connection ID or a parameter path carried by
// many bus messages is allocated once, and a copy costs one reference count. It reads like a
// const std::string (it converts to const std::string& and std::string_view, compares and joins
// with any text), so code written for a std::string field keeps compiling.
class TSharedString {
  template <class T>
  static constexpr bool TextLike =
      std::is_convertible_v<const T&, std::string_view> && !std::is_same_v<T, TSharedString>;

public:
  TSharedString() noexcept = default;
  TSharedString(std::string iText)
    : fText(iText.empty() ? nullptr : std::make_shared<const std::string>(std::move(iText)))
  {
  }
  TSharedString(std::string_view iText) : TSharedString(std::string(iText)) {}
  TSharedString(const char* iText) : TSharedString(std::string(iText)) {}

  const std::string& str() const noexcept { return fText ? *fText : Empty(); }
  operator const std::string&() const noexcept { return str(); }
  operator std::string_view() const noexcept { return str(); }

  bool empty() const noexcept { return !fText; }
  size_t size() const noexcept { return str().size(); }
  size_t length() const noexcept { return size(); }
  const char* data() const noexcept { return str().data(); }
  const char* c_str() const noexcept { return str().c_str(); }
  std::string::const_iterator begin() const noexcept { return str().begin(); }
  std::string::const_iterator end() const noexcept { return str().end(); }
  char operator[](size_t iIndex) const noexcept { return str()[iIndex]; }
  std::string substr(size_t iPos = 0, size_t iCount = std::string::npos) const { return str().substr(iPos, iCount); }
  size_t find(std::string_view iText, size_t iPos = 0) const noexcept { return str().find(iText, iPos); }
  size_t find(char iChar, size_t iPos = 0) const noexcept { return str().find(iChar, iPos); }
  size_t rfind(std::string_view iText, size_t iPos = std::string::npos) const noexcept
  {
    return str().rfind(iText, iPos);
  }
  size_t rfind(char iChar, size_t iPos = std::string::npos) const noexcept { return str().rfind(iChar, iPos); }
  bool starts_with(std::string_view iText) const noexcept { return str().starts_with(iText); }
  bool ends_with(std::string_view iText) const noexcept { return str().ends_with(iText); }
  int compare(std::string_view iText) const noexcept { return str().compare(iText); }

  // Whether both share one buffer: then they are equal without comparing a byte.
  bool SharesTextWith(const TSharedString& iOther) const noexcept { return fText == iOther.fText; }

  friend bool operator==(const TSharedString& iLeft, const TSharedString& iRight) noexcept
  {
    return iLeft.SharesTextWith(iRight) || iLeft.str() == iRight.str();
  }
  friend std::strong_ordering operator<=>(const TSharedString& iLeft, const TSharedString& iRight) noexcept
  {
    return std::string_view(iLeft) <=> std::string_view(iRight);
  }
  // Any other text (std::string, std::string_view, a literal) is compared as it is, without a copy.
  template <class Text>
    requires TextLike<Text>
  friend bool operator==(const TSharedString& iLeft, const Text& iRight) noexcept
  {
    return std::string_view(iLeft) == std::string_view(iRight);
  }
  template <class Text>
    requires TextLike<Text>
  friend std::strong_ordering operator<=>(const TSharedString& iLeft, const Text& iRight) noexcept
  {
    return std::string_view(iLeft) <=> std::string_view(iRight);
  }

  template <class Text>
    requires TextLike<Text>
  friend std::string operator+(const TSharedString& iLeft, const Text& iRight)
  {
    return std::string(iLeft.str()).append(std::string_view(iRight));
  }
  template <class Text>
    requires TextLike<Text>
  friend std::string operator+(const Text& iLeft, const TSharedString& iRight)
  {
    return std::string(std::string_view(iLeft)).append(iRight.str());
  }
  friend std::string operator+(const TSharedString& iLeft, const TSharedString& iRight)
  {
    return std::string(iLeft.str()).append(iRight.str());
  }
  friend std::ostream& operator<<(std::ostream& ioStream, const TSharedString& iText);
  // GoogleTest prints a value with PrintTo when there is one: as text, not as a list of characters.
  friend void PrintTo(const TSharedString& iText, std::ostream* ioStream);

private:
  static const std::string& Empty() noexcept;

  std::shared_ptr<const std::string> fText;  // empty for the empty text
};

template <>
struct std::hash<TSharedString> {
  size_t operator()(const TSharedString& iText) const noexcept { return std::hash<std::string_view>{}(iText); }
};
