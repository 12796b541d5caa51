#include "Classes/IdHTTPEx.h"

#include "Classes/Format.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

size_t AppendBody(char* iData, size_t iSize, size_t iCount, void* ioBody)
{
  static_cast<std::string*>(ioBody)->append(iData, iSize * iCount);
  return iSize * iCount;
}

int NotifyProgress(void* iClient, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
  const auto& onProgress = *static_cast<const std::function<void()>*>(iClient);
  if (onProgress)
    onProgress();
  return 0;
}

using TEasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using THeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using TMime = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;

void Check(CURLcode iCode)
{
  if (iCode != CURLE_OK)
    throw EIdHTTPError(curl_easy_strerror(iCode));
}

}  // namespace

// One request's handle and what it uses, which must outlive the handle's cleanup.
struct TIdHTTPEx::TRequest {
  THeaderList Headers{nullptr, &curl_slist_free_all};
  TMime Mime{nullptr, &curl_mime_free};
  TEasyHandle Handle{curl_easy_init(), &curl_easy_cleanup};  // last: cleaned up first

  void AddHeader(const std::string& iHeader)
  {
    curl_slist* headers = curl_slist_append(Headers.get(), iHeader.c_str());
    if (!headers)
      throw EIdHTTPError("Out of memory");
    Headers.release();
    Headers.reset(headers);
  }
  // A POST body goes out at once: without "Expect: 100-continue", whose wait a server may not end.
  void PreparePost()
  {
    AddHeader("Expect:");
    Check(curl_easy_setopt(Handle.get(), CURLOPT_HTTPHEADER, Headers.get()));
  }
};

void TIdMultiPartFormDataStream::AddFormField(std::string iName, std::string iValue)
{
  fParts.push_back({std::move(iName), std::move(iValue), false, {}, {}});
}

void TIdMultiPartFormDataStream::AddFile(std::string iName, std::string iFileName, std::string iContent,
                                         std::string iContentType)
{
  fParts.push_back({std::move(iName), std::move(iContent), true, std::move(iFileName), std::move(iContentType)});
}

std::string HTTPUserAgent(const std::optional<TExeVersion>& iVersion)
{
  if (!iVersion)
    return Format("Mozilla/5.0 (compatible; %s)", "Orvalix");
  return Format("Mozilla/5.0 (compatible; %s/%d.%d.%d.%d)", "Orvalix", iVersion->Major, iVersion->Minor,
                iVersion->Release, iVersion->Build);
}

void InitializeHTTPClient()
{
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw EIdHTTPError("The HTTP library could not be initialised");
  });
}

TIdHTTPEx::TIdHTTPEx(int iReadTimeout, bool iSetUserAgent)
  : fReadTimeout(iReadTimeout)
{
  InitializeHTTPClient();
  if (iSetUserAgent) {
    // Read once per process; every client of the run sends the same text.
    static const std::string programUserAgent = [] {
      TExeVersion version;
      return HTTPUserAgent(GetExeVersion(version) ? std::optional(version) : std::nullopt);
    }();
    fUserAgent = programUserAgent;
  }
}

std::string TIdHTTPEx::Get(const std::string& iURL)
{
  return Perform(iURL, [](TRequest& ioRequest) { Check(curl_easy_setopt(ioRequest.Handle.get(), CURLOPT_HTTPGET, 1L)); });
}

std::string TIdHTTPEx::Post(const std::string& iURL, const std::string& iBody, const std::string& iContentType)
{
  return Perform(iURL, [&](TRequest& ioRequest) {
    CURL* handle = ioRequest.Handle.get();
    Check(curl_easy_setopt(handle, CURLOPT_POST, 1L));
    Check(curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(iBody.size())));
    Check(curl_easy_setopt(handle, CURLOPT_POSTFIELDS, iBody.data()));
    ioRequest.AddHeader("Content-Type: " + iContentType);
    ioRequest.PreparePost();
  });
}

std::string TIdHTTPEx::Post(const std::string& iURL, const TIdMultiPartFormDataStream& iForm)
{
  return Perform(iURL, [&](TRequest& ioRequest) {
    ioRequest.Mime.reset(curl_mime_init(ioRequest.Handle.get()));
    for (const auto& part : iForm.Parts()) {
      curl_mimepart* mimePart = curl_mime_addpart(ioRequest.Mime.get());
      Check(curl_mime_name(mimePart, part.Name.c_str()));
      Check(curl_mime_data(mimePart, part.Content.data(), part.Content.size()));
      if (part.IsFile) {
        Check(curl_mime_filename(mimePart, part.FileName.c_str()));
        Check(curl_mime_type(mimePart, part.ContentType.c_str()));
      }
    }
    Check(curl_easy_setopt(ioRequest.Handle.get(), CURLOPT_MIMEPOST, ioRequest.Mime.get()));
    ioRequest.PreparePost();
  });
}

std::string TIdHTTPEx::Perform(const std::string& iURL, const std::function<void(TRequest&)>& iPrepare)
{
  TRequest request;
  CURL* handle = request.Handle.get();
  if (!handle)
    throw EIdHTTPError("The HTTP library could not make a request");
  char errorText[CURL_ERROR_SIZE] = "";
  std::string body;

  Check(curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText));
  Check(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L));
  Check(curl_easy_setopt(handle, CURLOPT_URL, iURL.c_str()));
  Check(curl_easy_setopt(handle, CURLOPT_DEFAULT_PROTOCOL, "http"));
  Check(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"));
  Check(curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L));
  Check(curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)));
  Check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L));
  Check(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L));
  if (!CACertificateFile.empty())
    Check(curl_easy_setopt(handle, CURLOPT_CAINFO, CACertificateFile.c_str()));
  if (!fUserAgent.empty())
    Check(curl_easy_setopt(handle, CURLOPT_USERAGENT, fUserAgent.c_str()));
  if (!Username.empty()) {
    Check(curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)));
    Check(curl_easy_setopt(handle, CURLOPT_USERNAME, Username.c_str()));
    Check(curl_easy_setopt(handle, CURLOPT_PASSWORD, Password.c_str()));
  }
  if (fReadTimeout > 0) {
    // No byte in either direction for the time-out ends the request.
    Check(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(fReadTimeout)));
    Check(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L));
    Check(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>((fReadTimeout + 999) / 1000)));
  }
  Check(curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L));
  Check(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody));
  Check(curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body));
  Check(curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L));
  Check(curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &NotifyProgress));
  Check(curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &OnProgress));
  iPrepare(request);

  const CURLcode result = curl_easy_perform(handle);
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &fResponseCode);
  if (result != CURLE_OK)
    throw EIdHTTPError(errorText[0] ? errorText : curl_easy_strerror(result));
  return body;
}
