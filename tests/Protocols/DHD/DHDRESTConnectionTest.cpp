#include "Protocols/DHD/DHDRESTConnection.h"

#include "Classes/FakeConnection.h"
#include "CredentialKeyScope.h"
#include "FailureOf.h"
#include "Fixtures/HTTPTestServer.h"
#include "Fixtures/LoopbackPorts.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// "&", "#", a space and a non-ASCII letter: a token that changes a raw query.
constexpr char Token[] = "t&k#1 \xC3\x84";
constexpr char EncodedToken[] = "t%26k%231+%C3%84";

struct DHDRESTConnectionTest : testing::Test {
  CredentialKeyScope Keys;
  TempFolder Folder;
  HTTPTestServer Server;
  TConnectionTestBed Bed;
  TDHDRESTConnectionConfigData Config;
  std::unique_ptr<TDHDRESTConnection> Connection;

  DHDRESTConnectionTest()
  {
    Config.ID = "rest-1";
    Config.Host = "127.0.0.1";
    Config.Port = Server.Port();
    Config.Token = TProtectedCredential::FromPlain(Token);
  }
  ~DHDRESTConnectionTest() override
  {
    if (Connection)
      Connection->Stop();
  }

  void Start()
  {
    Connection = std::make_unique<TDHDRESTConnection>(Bed.Context(), Config);
    Connection->Start();
  }

  // "METHOD target" of every request the server received, once there are iCount.
  Strings Requests(size_t iCount)
  {
    Strings requests;
    for (const auto& request : Server.WaitForRequests(iCount))
      requests.push_back(request.Method + " " + request.Target);
    return requests;
  }

  Strings States(size_t iCount) { return Bed.StateTexts(iCount); }

  void WritePicture(const std::filesystem::path& iPath, const std::string& iContent)
  {
    std::filesystem::create_directories(iPath.parent_path());
    std::ofstream(iPath, std::ios::binary) << iContent;
  }
};

TEST(DHDRESTURL, PortOnlyWhenNot80AndEveryValueEncoded)
{
  TDHDRESTConnectionConfigData config;
  config.Host = "console";
  const TDHDRESTConnection::TQuery query{{"ObjectID", "3"}, {"Name", "a b"}};
  EXPECT_EQ(TDHDRESTConnection::BuildURL(config, "x&y", "/action/loadch", &query),
            "http://console/action/loadch?Token=x%26y&ObjectID=3&Name=a+b");
  config.Port = 8080;
  EXPECT_EQ(TDHDRESTConnection::BuildURL(config, "x", "/action/updatepic", nullptr),
            "http://console:8080/action/updatepic");

  EXPECT_EQ(URLEncodeValue("AZaz09!'()*-._~"), "AZaz09!'()*-._~");
  EXPECT_EQ(URLEncodeValue("Mic 1/2"), "Mic+1%2F2");
  EXPECT_EQ(URLEncodeValue("\xC3\x84&=?#+%\x7F"), "%C3%84%26%3D%3F%23%2B%25%7F");
  EXPECT_EQ(URLEncodeValue(""), "");
}

TEST_F(DHDRESTConnectionTest, AnEmptyOrMalformedHostFailsTheStartAndNothingIsSent)
{
  const std::string server = "127.0.0.1:" + std::to_string(Server.Port());
  const std::pair<std::string, std::string> cases[] = {
      {"", "No host is set"},
      {server, "The host holds \":\", which a host name or address cannot hold"},
      {server + "/action", "The host holds \":\", which a host name or address cannot hold"},
      {"op:secret@" + server, "The host holds \":\", which a host name or address cannot hold"},
      {"console/x", "The host holds \"/\", which a host name or address cannot hold"},
      {"op@console", "The host holds \"@\", which a host name or address cannot hold"},
      {"console?x", "The host holds \"?\", which a host name or address cannot hold"},
      {"console#x", "The host holds \"#\", which a host name or address cannot hold"},
      {"con sole", "The host holds a blank, which a host name or address cannot hold"},
      {" ", "The host holds a blank, which a host name or address cannot hold"},
      {"console\t", "The host holds the byte 0x09, which a host name or address cannot hold"},
      {"console\xC3\x84", "The host holds the byte 0xC3, which a host name or address cannot hold"},
      {"[::1", "The host holds \"[\", which a host name or address cannot hold"},
      {"[127.0.0.1]/x]", "The host holds \"]\", which a host name or address cannot hold"},
  };
  Config.Port = DHDRESTDefaultPort;  // nothing after the host to end it
  for (const auto& [host, failure] : cases) {
    SCOPED_TRACE(host);
    Config.Host = host;
    EXPECT_EQ(FailureOf([&] { Start(); }), failure);
    // Were the start to succeed, the request would reach the server.
    Bed.RequestSet("rest-1", "globallabel/1", "x");
    EXPECT_THROW(TDHDRESTConnection::BuildURL(Config, "t", "/action/loadch", nullptr), EConnectionError);
  }
  for (const char* host : {"console", "studio-1.example.org", "Console_2", "10.0.0.1", "[::1]", "[fe80::1:2]"}) {
    Config.Host = host;
    EXPECT_EQ(TDHDRESTConnection::BuildURL(Config, "t", "/action/loadch", nullptr),
              "http://" + std::string(host) + "/action/loadch");
  }
  EXPECT_TRUE(Server.WaitForRequests(1, std::chrono::seconds(2)).empty());
}

TEST_F(DHDRESTConnectionTest, SetRequestsBecomeRequestsAndEchoesWithinTheRanges)
{
  struct Case {
    const char* Path;
    TParameterValue Value;
    const char* Request;  // after "GET /action/", with the token's pair before the rest; null: nothing sent
  };
  const Case cases[] = {
      {"channel/12/label", "Mic 1/2", "setchannellabel?ObjectID=12&Name=Mic+1%2F2"},
      {"channel/1/label", "\xC3\x84", "setchannellabel?ObjectID=1&Name=%C3%84"},
      {"channel/250/label", "", "setchannellabel?ObjectID=250&Name="},
      {"channel/0/label", "x", nullptr},
      {"channel/251/label", "x", nullptr},
      {"channel/3/snapshot", "abc", "loadch?ObjectID=3&SnapshotID=0"},
      {"channel/250/snapshot", 17, "loadch?ObjectID=250&SnapshotID=17"},
      {"channel/251/snapshot", 1, nullptr},
      {"mixer/1/snapshot", 7, "loadmx?ObjectID=0&SnapshotID=7"},
      {"mixer/4/snapshot", "2", "loadmx?ObjectID=3&SnapshotID=2"},
      {"mixer/0/snapshot", 7, nullptr},
      {"mixer/5/snapshot", 7, nullptr},
      {"globallabel/1", "a&b=c?d#e+f", "setgloballabel?ObjectID=1&Name=a%26b%3Dc%3Fd%23e%2Bf"},
      {"globallabel/500", "On Air", "setgloballabel?ObjectID=500&Name=On+Air"},
      {"globallabel/501", "x", nullptr},
      {"picture/0", "logo.png", nullptr},
      {"picture/71", "logo.png", nullptr},
      {"channel/1/level", 3, nullptr},
  };
  Start();
  Strings requests;
  Strings echoes;
  for (const Case& entry : cases) {
    Bed.RequestSet("rest-1", entry.Path, entry.Value);
    if (entry.Request) {
      const std::string request = entry.Request;
      const size_t question = request.find('?');
      requests.push_back("GET /action/" + request.substr(0, question) + "?Token=" + EncodedToken + "&" +
                         request.substr(question + 1));
      echoes.push_back(std::string(entry.Path) + "=" + entry.Value.ToCaption());
    }
  }
  // The requests run in order: once the last one arrived, nothing else will.
  Bed.RequestSet("rest-1", "globallabel/2", "end");
  requests.push_back("GET /action/setgloballabel?Token=" + std::string(EncodedToken) + "&ObjectID=2&Name=end");
  echoes.push_back("globallabel/2=end");

  EXPECT_EQ(Requests(requests.size()), requests);
  EXPECT_EQ(States(echoes.size()), echoes);
}

TEST_F(DHDRESTConnectionTest, APictureIsPostedAsMultipartFormData)
{
  Config.PictureFolder = (Folder.Path() / "pictures").string();
  WritePicture(Folder.Path() / "pictures" / "logo.png", std::string("\x89PNG\r\n\0\x01", 8));
  WritePicture(Folder.Path() / "pictures" / "sub" / "photo.JPG", "jpeg");
  Start();
  Bed.RequestSet("rest-1", "picture/5", "logo.png");
  Bed.RequestSet("rest-1", "picture/70", (Folder.Path() / "pictures" / "sub" / "photo.JPG").string());

  const auto requests = Server.WaitForRequests(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Method + " " + requests[0].Target, "POST /action/updatepic");
  const std::string contentType = requests[0].Header("content-type");
  ASSERT_THAT(contentType, testing::StartsWith("multipart/form-data; boundary="));
  const std::string boundary = "--" + contentType.substr(contentType.find('=') + 1);
  EXPECT_EQ(requests[0].Body, boundary + "\r\nContent-Disposition: form-data; name=\"Token\"\r\n\r\n" + Token +
                                  "\r\n" + boundary + "\r\nContent-Disposition: form-data; name=\"ObjectID\"\r\n\r\n5\r\n" +
                                  boundary +
                                  "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"logo.png\"\r\n"
                                  "Content-Type: image/png\r\n\r\n" +
                                  std::string("\x89PNG\r\n\0\x01", 8) + "\r\n" + boundary + "--\r\n");
  EXPECT_THAT(requests[1].Body, testing::HasSubstr("name=\"ObjectID\"\r\n\r\n70\r\n"));
  EXPECT_THAT(requests[1].Body, testing::HasSubstr("filename=\"photo.JPG\"\r\nContent-Type: image/jpeg\r\n\r\njpeg\r\n"));
  EXPECT_EQ(States(2), (Strings{"picture/5=logo.png", "picture/70=" + (Folder.Path() / "pictures" / "sub" / "photo.JPG").string()}));
}

TEST_F(DHDRESTConnectionTest, PictureNamesThatLeaveThePictureFolderOrNameNoFileAreRefused)
{
  Config.PictureFolder = (Folder.Path() / "pictures").string();
  WritePicture(Folder.Path() / "secret.png", "secret");
  WritePicture(Folder.Path() / "pictures" / "inside.png", "ok");
  std::filesystem::create_symlink(Folder.Path() / "secret.png", Folder.Path() / "pictures" / "link.png");
  std::filesystem::create_directories(Folder.Path() / "pictures" / "folder.png");
  Start();

  const std::string outside = (Folder.Path() / "secret.png").string();
  const std::pair<std::string, std::string> cases[] = {
      {"../secret.png", "Picture file ../secret.png lies outside the picture folder"},
      {outside, "Picture file " + outside + " lies outside the picture folder"},
      {"link.png", "Picture file link.png lies outside the picture folder"},
      {"folder.png", "Picture file folder.png is not a regular file"},
      {"missing.png", "Picture file missing.png not found"},
  };
  for (const auto& [name, error] : cases) {
    Bed.RequestSet("rest-1", "picture/1", name);
    EXPECT_TRUE(Bed.Recorder.WaitForLog("Error setting picture/1: " + error)) << name;
  }
  Bed.RequestSet("rest-1", "picture/2", "inside.png");
  const auto requests = Server.WaitForRequests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_THAT(requests[0].Body, testing::HasSubstr("filename=\"inside.png\""));
  EXPECT_EQ(States(1), (Strings{"picture/2=inside.png"}));
}

TEST_F(DHDRESTConnectionTest, AFailedRequestIsLoggedWithoutTheTokenAndNotEchoed)
{
  const LoopbackPort refusing(false);
  Config.Port = refusing.Port();
  Start();
  Bed.RequestSet("rest-1", "channel/1/label", "x");
  const auto failure = Bed.Recorder.WaitForLogStartingWith("Error setting channel/1/label: ");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Level, TLogLevel::llWarning);
  EXPECT_THAT(failure->Text, testing::HasSubstr("Failed to connect"));
  for (const TLogMessage& log : Bed.Recorder.Logs())
    EXPECT_THAT(log.Text, testing::Not(testing::HasSubstr("t&k"))) << log.Text;
  EXPECT_TRUE(Bed.Recorder.States().empty());
}

TEST_F(DHDRESTConnectionTest, AnAnswerBeyondItsLimitFailsTheRequestWithoutFillingMemory)
{
  Server.Route("/action/setchannellabel", THTTPTestRoute("x").RepeatedTimes(TDHDRESTConnection::MaxAnswerSize + 1));
  Server.Route("/action/setgloballabel", THTTPTestRoute("x").RepeatedTimes(TDHDRESTConnection::MaxAnswerSize));
  Start();
  Bed.RequestSet("rest-1", "channel/1/label", "too long an answer");
  const auto failure = Bed.Recorder.WaitForLogStartingWith("Error setting channel/1/label: ");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->Text, "Error setting channel/1/label: The response body exceeds 65536 bytes");
  Bed.RequestSet("rest-1", "globallabel/1", "answer at the limit");
  EXPECT_EQ(States(1), (Strings{"globallabel/1=answer at the limit"}));
}

// The token is revealed on the set-request thread, so that a key store slow to answer never holds
// back the start.
TEST_F(DHDRESTConnectionTest, ATokenThatCannotBeUnprotectedFailsEachRequestNamingTheKey)
{
  const std::string stored = Config.Token.Stored();
  SetCredentialKeyLocation({(Folder.Path() / "other.key").string(), false});  // another user's key
  Config.Token = TProtectedCredential::FromStored(stored);
  Start();
  for (const char* path : {"channel/1/label", "globallabel/1"}) {
    Bed.RequestSet("rest-1", path, "x");
    const auto failure = Bed.Recorder.WaitForLogStartingWith(std::string("Error setting ") + path + ": ");
    ASSERT_TRUE(failure) << path;
    EXPECT_THAT(failure->Text, testing::HasSubstr(": Cannot unprotect the credential \"Token\""));
  }
  EXPECT_TRUE(Server.WaitForRequests(0).empty());
  EXPECT_EQ(Config.Token.Stored(), stored);
}

}  // namespace
