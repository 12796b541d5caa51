#include "Classes/URLUserInfo.h"

#include "Classes/IdHTTPEx.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace {

constexpr std::string_view SchemeDelimiter = "://";
constexpr std::string_view DefaultScheme = "http://";

// The part as iFlags ask for it; none when the address has no such part.
std::optional<std::string> Part(CURLU* iURL, CURLUPart iPart, unsigned int iFlags)
{
  char* text = nullptr;
  if (curl_url_get(iURL, iPart, &text, iFlags) != CURLUE_OK)
    return std::nullopt;
  std::string part = text;
  curl_free(text);
  return part;
}

// The part percent-decoded, or as written when it does not decode (a control character).
std::optional<std::string> DecodedPart(CURLU* iURL, CURLUPart iPart)
{
  if (auto decoded = Part(iURL, iPart, CURLU_URLDECODE))
    return decoded;
  return Part(iURL, iPart, 0);
}

}  // namespace

std::optional<TURLUserInfo> TakeURLUserInfo(const std::string& iURL)
{
  InitializeHTTPClient();
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  // Read with the scheme a request gives it, which is then taken off again: an address that named
  // none keeps naming none, and is fetched as it was.
  const bool withoutScheme = iURL.find(SchemeDelimiter) == std::string::npos;
  const std::string readable = withoutScheme ? std::string(DefaultScheme) + iURL : iURL;
  if (!url || curl_url_set(url.get(), CURLUPART_URL, readable.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  const std::optional<std::string> user = DecodedPart(url.get(), CURLUPART_USER);
  const std::optional<std::string> password = DecodedPart(url.get(), CURLUPART_PASSWORD);
  if (!user && !password)
    return std::nullopt;
  if (curl_url_set(url.get(), CURLUPART_USER, nullptr, 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK)
    return std::nullopt;
  std::optional<std::string> rest = Part(url.get(), CURLUPART_URL, 0);
  if (!rest || (withoutScheme && !rest->starts_with(DefaultScheme)))
    return std::nullopt;
  if (withoutScheme)
    rest->erase(0, DefaultScheme.size());
  return TURLUserInfo{std::move(*rest), user.value_or(""), password.value_or("")};
}

bool HasInseparableURLUserInfo(const std::string& iURL)
{
  // The host part runs from behind "scheme://" (or from the start) to the first "/", "?" or "#".
  size_t start = 0;
  if (const size_t scheme = iURL.find(SchemeDelimiter);
      scheme != std::string::npos && iURL.find_first_of("/?#@") >= scheme)
    start = scheme + SchemeDelimiter.size();
  const size_t end = std::min(iURL.find_first_of("/?#", start), iURL.size());
  const bool hasUserInfo = std::string_view(iURL).substr(start, end - start).find('@') != std::string_view::npos;
  return hasUserInfo && !TakeURLUserInfo(iURL);
}
