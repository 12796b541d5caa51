#include "Classes/IdHTTPEx.h"

#include "FailureOf.h"
#include "Fixtures/HTTPTestServer.h"
#include "Fixtures/HostilePeer.h"
#include "Fixtures/LoopbackPorts.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

std::string ProgramUserAgent()
{
  TExeVersion version;
  EXPECT_TRUE(GetExeVersion(version));
  return HTTPUserAgent(version);
}

TEST(HTTPUserAgent, WithAndWithoutAVersion)
{
  EXPECT_EQ(HTTPUserAgent(TExeVersion{1, 2, 3, 4}), "Mozilla/5.0 (compatible; Orvalix/1.2.3.4)");
  EXPECT_EQ(HTTPUserAgent(std::nullopt), "Mozilla/5.0 (compatible; Orvalix)");
}

TEST(ParseHTTPAddress, GivesTheSchemeTheHostAndWhetherThereIsUserInformation)
{
  struct Case {
    const char* URL;
    const char* Scheme;  // null: not readable
    const char* Host;
    bool HasUserInfo;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8080/a?b#c", "http", "127.0.0.1", false},
      {"HTTPS://user:pass@Example.org/", "https", "Example.org", true},
      {"http://user@host/", "http", "host", true},
      {"http://:pass@host/", "http", "host", true},
      {"host:81/path", "http", "host", false},
      {"http://[host/", nullptr, "", false},
      {"", nullptr, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.URL);
    const auto address = ParseHTTPAddress(c.URL);
    ASSERT_EQ(address.has_value(), c.Scheme != nullptr);
    if (!address)
      continue;
    EXPECT_EQ(address->Scheme, c.Scheme);
    EXPECT_EQ(address->Host, c.Host);
    EXPECT_EQ(address->HasUserInfo, c.HasUserInfo);
  }
}

TEST(IdHTTPExCancellation, ACancelledClientSendsNothing)
{
  HTTPTestServer server;
  TIdHTTPCancellation cancellation;
  cancellation.Cancel();
  TIdHTTPEx client(TIdHTTPEx::DefaultReadTimeout, true);
  client.Cancellation = &cancellation;
  EXPECT_EQ(FailureOf([&] { client.Get(server.URL("/")); }), "Cancelled");
  TIdHTTPEx(TIdHTTPEx::DefaultReadTimeout, true).Get(server.URL("/other"));
  const auto requests = server.WaitForRequests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Target, "/other");
}

class IdHTTPExTest : public testing::Test {
protected:
  HTTPTestServer fServer;
};

TEST_F(IdHTTPExTest, GetSendsTheUserAgentAndReportsProgress)
{
  TIdHTTPEx client(TIdHTTPEx::DefaultReadTimeout, true);
  int progressCalls = 0;
  client.OnProgress = [&] { ++progressCalls; };
  EXPECT_EQ(client.Get(fServer.URL("/a/b?x=1")), "OK");
  EXPECT_EQ(client.ResponseCode(), 200);
  EXPECT_GT(progressCalls, 0);

  TIdHTTPEx anonymous(TIdHTTPEx::DefaultReadTimeout, false);
  anonymous.Get(fServer.URL("/plain"));

  const auto requests = fServer.WaitForRequests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Method, "GET");
  EXPECT_EQ(requests[0].Target, "/a/b?x=1");
  EXPECT_EQ(requests[0].Header("user-agent"), ProgramUserAgent());
  EXPECT_EQ(requests[1].Header("user-agent"), "");
}

TEST_F(IdHTTPExTest, BasicAuthenticationGoesOutOnlyAfterTheServerAskedForIt)
{
  struct Case {
    const char* Name;
    std::string URL;
    const char* Username;
    std::vector<std::string> Authorizations;  // of each request made, in order
  };
  const std::string userInfo = "op:se%3Acret@127.0.0.1:" + std::to_string(fServer.Port());
  fServer.Route("/private", THTTPTestRoute("secret data").WithBasicAuth("op:se:cret"));
  const Case cases[] = {
      {"asked, user set", fServer.URL("/private"), "op", {"", "Basic b3A6c2U6Y3JldA=="}},  // "op:se:cret"
      {"asked, user in the URL", "http://" + userInfo + "/private", "", {"", "Basic b3A6c2U6Y3JldA=="}},
      {"never asked, user set", fServer.URL("/public"), "op", {""}},
      {"never asked, user in the URL", "http://" + userInfo + "/public", "", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const size_t before = fServer.WaitForRequests(0).size();
    TIdHTTPEx client(TIdHTTPEx::DefaultReadTimeout, true);
    client.Username = c.Username;
    client.Password = "se:cret";
    EXPECT_EQ(client.Get(c.URL), c.Authorizations.size() == 2 ? "secret data" : "OK");
    const auto requests = fServer.WaitForRequests(before + c.Authorizations.size());
    std::vector<std::string> authorizations;
    for (size_t n = before; n < requests.size(); ++n)
      authorizations.push_back(requests[n].Header("authorization"));
    EXPECT_EQ(authorizations, c.Authorizations);
  }
}

TEST_F(IdHTTPExTest, PostSendsABodyOrMultipartFormData)
{
  TIdHTTPEx(TIdHTTPEx::DefaultReadTimeout, true).Post(fServer.URL("/body"), "a=1&b=2", "application/x-www-form-urlencoded");
  TIdMultiPartFormDataStream form;
  form.AddFormField("Token", "abc");
  form.AddFile("file", "logo.png", std::string("\x89PNG\0\x01", 6), "image/png");
  TIdHTTPEx(TIdHTTPEx::DefaultReadTimeout, true).Post(fServer.URL("/form"), form);

  const auto requests = fServer.WaitForRequests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Method, "POST");
  EXPECT_EQ(requests[0].Body, "a=1&b=2");
  EXPECT_EQ(requests[0].Header("content-type"), "application/x-www-form-urlencoded");

  const std::string contentType = requests[1].Header("content-type");
  ASSERT_THAT(contentType, testing::StartsWith("multipart/form-data; boundary="));
  const std::string boundary = "--" + contentType.substr(contentType.find('=') + 1);
  EXPECT_EQ(requests[1].Body, boundary + "\r\n" + "Content-Disposition: form-data; name=\"Token\"\r\n\r\nabc\r\n" +
                                  boundary + "\r\n" +
                                  "Content-Disposition: form-data; name=\"file\"; filename=\"logo.png\"\r\n" +
                                  "Content-Type: image/png\r\n\r\n" + std::string("\x89PNG\0\x01", 6) + "\r\n" +
                                  boundary + "--\r\n");
}

TEST_F(IdHTTPExTest, FailuresCarryTheLibrarysTextButNeverTheURL)
{
  struct Case {
    std::string URL;
    std::string Text;
  };
  const LoopbackPort refusing(false);
  const Case cases[] = {
      {fServer.URL("/status/404?Token=hidden"), "The requested URL returned error: 404"},
      {fServer.URL("/status/500?Token=hidden"), "The requested URL returned error: 500"},
      {"http://127.0.0.1:" + std::to_string(refusing.Port()) + "/?Token=hidden", "Failed to connect"},
      {"ftp://127.0.0.1/?Token=hidden", "not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.URL);
    const std::string failure = FailureOf([&] { TIdHTTPEx(TIdHTTPEx::DefaultReadTimeout, true).Get(c.URL); });
    EXPECT_THAT(failure, HasSubstr(c.Text));
    EXPECT_THAT(failure, Not(HasSubstr("hidden")));
  }
}

TEST_F(IdHTTPExTest, AURLWithoutSchemeIsPlainHTTP)
{
  EXPECT_EQ(TIdHTTPEx(TIdHTTPEx::DefaultReadTimeout, true).Get("127.0.0.1:" + std::to_string(fServer.Port()) + "/x"),
            "OK");
  EXPECT_EQ(TIdHTTPEx(TIdHTTPEx::DefaultReadTimeout, true).Get("HTTP://127.0.0.1:" + std::to_string(fServer.Port())),
            "OK");
}

TEST(IdHTTPExTimeout, ASilentServerEndsTheRequestAfterTheReadTimeout)
{
  const LoopbackPort silent(true);
  const auto start = std::chrono::steady_clock::now();
  const std::string failure = FailureOf(
      [&] { TIdHTTPEx(300, true).Get("http://127.0.0.1:" + std::to_string(silent.Port()) + "/"); });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_THAT(failure, HasSubstr("Operation too slow"));
  EXPECT_GE(elapsed, std::chrono::milliseconds(300));
  EXPECT_LT(elapsed, std::chrono::seconds(20));
}

TEST(IdHTTPExTimeout, AServerThatTricklesEndsTheRequestAtItsDeadline)
{
  HostilePeer trickling(THostileBehaviour::Trickles, HostilePeer::HTTPAnswerHeader);
  // The deadline comes long before the low-speed check could end the request.
  TIdHTTPEx client(5000, true);
  client.Deadline = 1500;
  const auto start = std::chrono::steady_clock::now();
  const std::string failure =
      FailureOf([&] { client.Get("http://127.0.0.1:" + std::to_string(trickling.Port()) + "/"); });
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_THAT(failure, HasSubstr("Operation timed out"));
  EXPECT_GE(elapsed, std::chrono::milliseconds(1500));
  EXPECT_LT(elapsed, std::chrono::seconds(20));
}

TEST(IdHTTPExLimit, AnEndlessBodyEndsAtTheDefaultLimit)
{
  HostilePeer endless(THostileBehaviour::EndlessBody, HostilePeer::HTTPAnswerHeader);
  const std::string failure = FailureOf([&] {
    TIdHTTPEx(TIdHTTPEx::DefaultReadTimeout, true).Get("http://127.0.0.1:" + std::to_string(endless.Port()) + "/");
  });
  EXPECT_EQ(failure, "The response body exceeds 16777216 bytes");
}

class IdHTTPExTLSTest : public testing::Test {
protected:
  TempFolder fFolder;
  TTestCertificate fCertificate = MakeTestCertificate(fFolder.Path());
  HTTPTestServer fServer{fCertificate};

  std::string Get(const std::string& iURL, bool iTrustTestCertificate)
  {
    TIdHTTPEx client(TIdHTTPEx::DefaultReadTimeout, true);
    if (iTrustTestCertificate)
      client.CACertificateFile = fCertificate.CertificateFile;
    return FailureOf([&] { client.Get(iURL); });
  }
};

TEST_F(IdHTTPExTLSTest, TheSchemeInAnyLetterCaseChoosesTLS)
{
  const std::string hostAndPath = "://127.0.0.1:" + std::to_string(fServer.Port()) + "/secure";
  for (const std::string scheme : {"https", "HTTPS", "hTtPs"})
    EXPECT_EQ(Get(scheme + hostAndPath, true), "") << scheme;
  EXPECT_NE(Get("http" + hostAndPath, true), "");
  EXPECT_EQ(fServer.WaitForRequests(3).size(), 3u);
}

TEST_F(IdHTTPExTLSTest, TheCertificateAndHostNameAreVerified)
{
  // The system's trust store does not know the test certificate.
  EXPECT_THAT(Get(fServer.URL("/"), false), HasSubstr("certificate"));
  // The certificate names 127.0.0.1 only.
  EXPECT_THAT(Get("https://localhost:" + std::to_string(fServer.Port()) + "/", true), Not(testing::IsEmpty()));
  EXPECT_EQ(Get(fServer.URL("/"), true), "");
}

}  // namespace
