#include "Classes/IdHTTPEx.h"

#include "Classes/Format.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// The response body as it arrives, held to its limit.
struct TBody {
  CURL* Handle = nullptr;
  std::string Text;
  size_t MaxSize = 0;
  bool TooLarge = false;
};

size_t AppendBody(char* iData, size_t iSize, size_t iCount, void* ioBody)
{
  auto& body = *static_cast<TBody*>(ioBody);
  const size_t count = iSize * iCount;
  if (count > body.MaxSize - body.Text.size()) {
    body.TooLarge = true;
    return 0;  // ends the transfer
  }
  if (body.Text.empty()) {
    // A body whose length the server announced is received into one buffer of that size (never
    // beyond the limit) rather than into one that doubles as it fills.
    curl_off_t announced = -1;
    if (curl_easy_getinfo(body.Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0)
      body.Text.reserve(std::min(static_cast<size_t>(announced), body.MaxSize));
  }
  body.Text.append(iData, count);
  return count;
}

// What the library's progress notifications reach, several times a second while data flows.
struct TProgress {
  const std::function<void()>& OnProgress;
  const TIdHTTPCancellation* Cancellation;
};

int NotifyProgress(void* iProgress, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
  const auto& progress = *static_cast<const TProgress*>(iProgress);
  if (progress.OnProgress)
    progress.OnProgress();
  // Ends a transfer whose data keeps coming at once, without waiting for the next look between
  // two rounds of the library's work.
  return progress.Cancellation && progress.Cancellation->Cancelled() ? 1 : 0;
}

using TEasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using THeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using TMime = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;
using TMultiHandle = std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)>;

void Check(CURLcode iCode)
{
  if (iCode != CURLE_OK)
    throw EIdHTTPError(curl_easy_strerror(iCode));
}

void CheckMulti(CURLMcode iCode)
{
  if (iCode != CURLM_OK)
    throw EIdHTTPError(curl_multi_strerror(iCode));
}

// One easy handle run by a multi handle of its own, so that a cancellation can wake the wait for
// the network at once. Removes the easy handle again before either is cleaned up.
class TTransfer {
public:
  TTransfer(CURL* iHandle, TIdHTTPCancellation* iCancellation)
    : fHandle(iHandle), fCancellation(iCancellation)
  {
    if (!fMulti)
      throw EIdHTTPError("The HTTP library could not make a request");
    CheckMulti(curl_multi_add_handle(fMulti.get(), fHandle));
  }
  ~TTransfer() { curl_multi_remove_handle(fMulti.get(), fHandle); }
  TTransfer(const TTransfer&) = delete;
  TTransfer& operator=(const TTransfer&) = delete;

  // The transfer's result; false when it was cancelled.
  bool Run(CURLcode& oResult)
  {
    if (!fCancellation)
      return RunAttached(oResult);
    if (!fCancellation->Attach(fMulti.get()))
      return false;
    // Announces none again however the transfer ends, before the multi handle is cleaned up.
    const std::unique_ptr<TIdHTTPCancellation, void (*)(TIdHTTPCancellation*)> attached(
        fCancellation, [](TIdHTTPCancellation* iCancellation) { iCancellation->Attach(nullptr); });
    return RunAttached(oResult);
  }

private:
  bool RunAttached(CURLcode& oResult)
  {
    for (;;) {
      int running = 0;
      CheckMulti(curl_multi_perform(fMulti.get(), &running));
      if (running == 0)
        break;
      if (fCancellation && fCancellation->Cancelled())
        return false;
      // The library's own timers (time-outs) end the wait early.
      CheckMulti(curl_multi_poll(fMulti.get(), nullptr, 0, 1000, nullptr));
    }
    int pending = 0;
    for (CURLMsg* message; (message = curl_multi_info_read(fMulti.get(), &pending)) != nullptr;)
      if (message->msg == CURLMSG_DONE && message->easy_handle == fHandle) {
        oResult = message->data.result;
        return true;
      }
    throw EIdHTTPError("The HTTP library ended the request without a result");
  }

  TMultiHandle fMulti{curl_multi_init(), &curl_multi_cleanup};
  CURL* fHandle;
  TIdHTTPCancellation* fCancellation;
};

}  // namespace

void TIdHTTPCancellation::Cancel()
{
  std::lock_guard guard(fLock);
  fCancelled = true;
  if (fTransfer)
    curl_multi_wakeup(static_cast<CURLM*>(fTransfer));
}

bool TIdHTTPCancellation::Cancelled() const
{
  std::lock_guard guard(fLock);
  return fCancelled;
}

bool TIdHTTPCancellation::Attach(void* iTransfer)
{
  std::lock_guard guard(fLock);
  fTransfer = fCancelled ? nullptr : iTransfer;
  return !fCancelled;
}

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

std::optional<THTTPAddress> ParseHTTPAddress(const std::string& iURL)
{
  InitializeHTTPClient();
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url)
    return std::nullopt;
  // Read as a request reads it: an address without a scheme is plain HTTP.
  const auto read = [&](const std::string& iText) {
    return curl_url_set(url.get(), CURLUPART_URL, iText.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
  };
  if (!read(iURL) && (iURL.find("://") != std::string::npos || !read("http://" + iURL)))
    return std::nullopt;
  const auto part = [&](CURLUPart iPart, std::string& oText) {
    char* text = nullptr;
    if (curl_url_get(url.get(), iPart, &text, 0) != CURLUE_OK)
      return false;
    oText = text;
    curl_free(text);
    return true;
  };
  THTTPAddress address;
  std::string userInfo;
  if (!part(CURLUPART_SCHEME, address.Scheme) || !part(CURLUPART_HOST, address.Host))
    return std::nullopt;
  address.Scheme = LowerCase(address.Scheme);
  address.HasUserInfo = part(CURLUPART_USER, userInfo) || part(CURLUPART_PASSWORD, userInfo);
  return address;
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
  TBody body;
  body.Handle = handle;
  body.MaxSize = MaxBodySize;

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
  // Credentials (these or a URL's user information) go out only once the server asked for them
  // with a 401, and only as basic authentication: with a second bit set the library first asks
  // without any.
  Check(curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_ONLY)));
  if (!Username.empty()) {
    Check(curl_easy_setopt(handle, CURLOPT_USERNAME, Username.c_str()));
    Check(curl_easy_setopt(handle, CURLOPT_PASSWORD, Password.c_str()));
  }
  if (fReadTimeout > 0) {
    // No byte in either direction for the time-out ends the request.
    Check(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(fReadTimeout)));
    Check(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L));
    Check(curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>((fReadTimeout + 999) / 1000)));
  }
  // A server that trickles a byte now and then keeps the low-speed check content for ever.
  Check(curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(Deadline)));
  Check(curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L));
  Check(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody));
  Check(curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body));
  Check(curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L));
  Check(curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &NotifyProgress));
  const TProgress progress{OnProgress, Cancellation};
  Check(curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &progress));
  iPrepare(request);

  CURLcode result = CURLE_OK;
  if (!TTransfer(handle, Cancellation).Run(result) || (Cancellation && Cancellation->Cancelled()))
    throw EIdHTTPError("Cancelled");
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &fResponseCode);
  if (body.TooLarge)
    throw EIdHTTPError(Format("The response body exceeds %u bytes", MaxBodySize));
  if (result != CURLE_OK)
    throw EIdHTTPError(errorText[0] ? errorText : curl_easy_strerror(result));
  return std::move(body.Text);
}
