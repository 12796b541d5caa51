#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

// The program's one formatter for message and protocol texts, locale-free. It knows "%s" (text),
// "%d" (decimal with a leading minus sign), "%u" (unsigned decimal), "%x" (upper-case hexadecimal)
// and "%%"; "%d", "%u" and "%x" take a precision, the minimum number of digits, zero-padded:
// Format("%.8x", 255) gives "000000FF", Format("%.3d", -5) gives "-005". "%u" and "%x" show a
// negative number in two's complement of the argument's own width.
//
// Format checks a literal format text against its arguments when the program is compiled;
// FormatRuntime takes a text known only at run time and fails with
// "Format '<text>' invalid or incompatible with argument".

namespace FormatDetail {

enum class TArgKind : uint8_t { Signed, Unsigned, Text };

struct TArg {
  TArgKind Kind;
  uint8_t Bytes;  // width of an integer argument, for two's complement
  uint64_t Bits;  // an integer's value as unsigned bits (signed ones sign-extended)
  std::string_view Text;
};

// The type an argument is taken as: arrays of characters as pointers to constant characters.
template <class T>
using Decayed = std::decay_t<const T>;

template <class T>
concept Textual = std::same_as<T, char> || std::convertible_to<const T&, std::string_view>;

template <class T>
concept Integral = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>;

template <class T>
consteval TArgKind KindOf()
{
  if constexpr (Textual<T>)
    return TArgKind::Text;
  else if constexpr (std::is_signed_v<T>)
    return TArgKind::Signed;
  else
    return TArgKind::Unsigned;
}

template <class T>
TArg MakeArg(const T& iValue)
{
  if constexpr (std::same_as<T, char>)
    return {TArgKind::Text, 0, 0, std::string_view(&iValue, 1)};
  else if constexpr (std::is_pointer_v<T>)
    return {TArgKind::Text, 0, 0, iValue ? std::string_view(iValue) : std::string_view()};
  else if constexpr (Textual<T>)
    return {TArgKind::Text, 0, 0, std::string_view(iValue)};
  else
    return {KindOf<T>(), sizeof(T), static_cast<uint64_t>(static_cast<int64_t>(iValue)), {}};
}

// True when every conversion of iFormat fits the argument of its position and the counts agree.
constexpr bool Matches(std::string_view iFormat, std::span<const TArgKind> iKinds)
{
  size_t next = 0;
  for (size_t i = 0; i < iFormat.size(); ++i) {
    if (iFormat[i] != '%')
      continue;
    if (++i < iFormat.size() && iFormat[i] == '%')
      continue;
    bool precision = false;
    if (i < iFormat.size() && iFormat[i] == '.') {
      precision = true;
      const size_t digitsStart = ++i;
      while (i < iFormat.size() && iFormat[i] >= '0' && iFormat[i] <= '9')
        ++i;
      if (i == digitsStart || i - digitsStart > 3)
        return false;
    }
    if (i >= iFormat.size() || next >= iKinds.size())
      return false;
    const TArgKind kind = iKinds[next++];
    switch (iFormat[i]) {
    case 's':
      if (precision || kind != TArgKind::Text)
        return false;
      break;
    case 'd':
    case 'u':
    case 'x':
      if (kind == TArgKind::Text)
        return false;
      break;
    default:
      return false;
    }
  }
  return next == iKinds.size();
}

// Called only where a format text does not fit its arguments: the compiler names it in the error.
void FormatTextDoesNotMatchItsArguments();

// Builds the text of a format text that Matches its arguments.
std::string FormatArgs(std::string_view iFormat, std::span<const TArg> iArgs);
[[noreturn]] void RaiseInvalidFormat(std::string_view iFormat);

}  // namespace FormatDetail

template <class... Args>
  requires((FormatDetail::Textual<Args> || FormatDetail::Integral<Args>) && ...)
class TFormatString {
public:
  template <class S>
    requires std::convertible_to<const S&, std::string_view>
  consteval TFormatString(const S& iText) : fText(iText)
  {
    constexpr FormatDetail::TArgKind kinds[] = {FormatDetail::KindOf<Args>()..., FormatDetail::TArgKind::Text};
    if (!FormatDetail::Matches(fText, std::span(kinds, sizeof...(Args))))
      FormatDetail::FormatTextDoesNotMatchItsArguments();
  }

  std::string_view Text() const { return fText; }

private:
  std::string_view fText;
};

template <class... Args>
std::string Format(TFormatString<FormatDetail::Decayed<Args>...> iFormat, const Args&... iArgs)
{
  const FormatDetail::TArg args[] = {FormatDetail::MakeArg<FormatDetail::Decayed<Args>>(iArgs)..., {}};
  return FormatDetail::FormatArgs(iFormat.Text(), std::span(args, sizeof...(Args)));
}

template <class... Args>
  requires((FormatDetail::Textual<FormatDetail::Decayed<Args>> || FormatDetail::Integral<FormatDetail::Decayed<Args>>) && ...)
std::string FormatRuntime(std::string_view iFormat, const Args&... iArgs)
{
  constexpr FormatDetail::TArgKind kinds[] = {FormatDetail::KindOf<FormatDetail::Decayed<Args>>()...,
                                              FormatDetail::TArgKind::Text};
  if (!FormatDetail::Matches(iFormat, std::span(kinds, sizeof...(Args))))
    FormatDetail::RaiseInvalidFormat(iFormat);
  const FormatDetail::TArg args[] = {FormatDetail::MakeArg<FormatDetail::Decayed<Args>>(iArgs)..., {}};
  return FormatDetail::FormatArgs(iFormat, std::span(args, sizeof...(Args)));
}
