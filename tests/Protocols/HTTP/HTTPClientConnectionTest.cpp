#include "Protocols/HTTP/HTTPClientConnection.h"

#include "Classes/FakeConnection.h"
#include "CredentialKeyScope.h"
#include "Fixtures/HTTPTestServer.h"
#include "Fixtures/LoopbackPorts.h"
#include "ParameterCacheWait.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

namespace {

using Strings = std::vector<std::string>;

// "path=caption:Type" of a published state.
std::string StateText(const TParameterStateChangeMessage& iMessage)
{
  const TParameterValue& value = iMessage.State.CurrentValue;
  return iMessage.Parameter + "=" + value.ToCaption() + ":" + std::string(ParameterValueTypeName(value.ValueType));
}

struct HTTPClientConnectionTest : testing::Test {
  CredentialKeyScope Keys;
  HTTPTestServer Server;
  TConnectionTestBed Bed;
  THTTPClientConnectionConfigData Config;
  THTTPClientPollOptions Options;
  size_t DynamicParameterLimit = THTTPClientConnection::DynamicParameterLimit;
  std::unique_ptr<THTTPClientConnection> Connection;
  size_t Polls = 0;
  size_t Failures = 0;

  HTTPClientConnectionTest()
  {
    Config.ID = "http-1";
    Config.URL = Server.URL("/data");
    Config.PollingEnabled = false;
  }
  ~HTTPClientConnectionTest() override
  {
    if (Connection)
      Connection->Stop();
  }

  void Start()
  {
    Connection = std::make_unique<THTTPClientConnection>(Bed.Context(), Config, Options);
    Connection->SetDynamicParameterLimit(DynamicParameterLimit);
    Connection->Start();
  }

  void Serve(const std::string& iBody) { Server.Route("/data", THTTPTestRoute(iBody)); }

  // Asks for one poll and returns what it published, once the trigger's echo arrived.
  Strings Poll()
  {
    const size_t before = Bed.Recorder.States().size();
    Bed.RequestSet("http-1", "poll", TParameterValue::NewTrigger());
    EXPECT_TRUE(Bed.Recorder.WaitForStatesOf("poll", ++Polls));
    Strings published;
    const auto states = Bed.Recorder.States();
    for (size_t n = before; n < states.size(); ++n)
      if (states[n].Parameter != "poll")
        published.push_back(StateText(states[n]));
    return published;
  }

  // The text of every log line so far.
  Strings Logs()
  {
    Strings texts;
    for (const TLogMessage& log : Bed.Recorder.Logs())
      texts.push_back(log.Text);
    return texts;
  }

  // Asks for one poll that fails and returns the line that says so.
  std::string PollFailure()
  {
    const std::string prefix = "Error setting poll: ";
    Bed.RequestSet("http-1", "poll", TParameterValue::NewTrigger());
    EXPECT_TRUE(Bed.Recorder.WaitForLogsStartingWith(prefix, ++Failures));
    std::string failure;
    for (const TLogMessage& log : Bed.Recorder.Logs())
      if (log.Text.starts_with(prefix))
        failure = log.Text;
    return failure;
  }
};

TEST_F(HTTPClientConnectionTest, JSONLeavesArePublishedAtTheirPathsWithTheirTypesWhenTheyChange)
{
  struct Step {
    const char* Body;
    Strings Published;
  };
  const Step steps[] = {
      {R"({"a":1,"b":[true,"x"],"c":null,"d":2.5})",
       {"data/a=1:Integer", "data/b/0=true:Boolean", "data/b/1=x:String", "data/c=:String", "data/d=2.5:Float"}},
      {R"({"a":1,"b":[true,"x"],"c":null,"d":2.5})", {}},
      {R"({"a":2,"b":[true,"x"],"c":null,"d":2.5})", {"data/a=2:Integer"}},
      // Members that disappear are not withdrawn; a member that changes its kind changes its type.
      {R"({"a":"2"})", {"data/a=2:String"}},
      {R"({"x":{"y":"z","e":{}},"w":[[7]]})", {"data/x/y=z:String", "data/w/0/0=7:Integer"}},
      // Whole numbers beyond the 64-bit range are Floats, never wrapped integers.
      {R"({"n":[9223372036854774784,-9223372036854775808,9223372036854775808,1e300,-0.5,1e3,-0]})",
       {"data/n/0=9223372036854774784:Integer", "data/n/1=-9223372036854775808:Integer",
        "data/n/2=9.22337203685478E18:Float", "data/n/3=1E300:Float", "data/n/4=-0.5:Float",
        "data/n/5=1000:Integer", "data/n/6=0:Integer"}},
      {R"("root text")", {"data=root text:String"}},
      {"[]", {}},
      {"{\"\xC3\xA4\":\"caf\xC3\xA9\"}", {"data/\xC3\xA4=caf\xC3\xA9:String"}},
  };
  Config.ParseMode = THTTPClientParseMode::pmJSON;
  Start();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Body);
    Serve(step.Body);
    EXPECT_EQ(Poll(), step.Published);
  }
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "http-1", "data/b/1", "x"));
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "http-1", "data/d", "2.5"));
}

// A JSON object with the members "k<first>" .. "k<first + count - 1>", each holding iValue.
std::string MembersBody(size_t iFirst, size_t iCount, int iValue)
{
  std::string body = "{";
  for (size_t n = iFirst; n < iFirst + iCount; ++n)
    body += (n == iFirst ? "\"k" : ",\"k") + std::to_string(n) + "\":" + std::to_string(iValue);
  return body + "}";
}

// With the limit at 1000 leaves: a body far beyond it, and one with new keys on every poll.
TEST_F(HTTPClientConnectionTest, JSONLeavesAtNewPathsBeyondTheLimitAreDroppedWithOneLogLine)
{
  const std::string limitReached = "Parameter limit of 1000 parameters reached: further parameters are dropped";
  DynamicParameterLimit = 1000;
  Config.ParseMode = THTTPClientParseMode::pmJSON;
  Start();
  std::string array = "[1";
  for (int n = 1; n < 50000; ++n)
    array += ",1";
  Serve(array + "]");
  EXPECT_EQ(Poll().size(), 1000u);
  // Known paths still change; new ones stay dropped.
  Serve(R"([2,3,{"new":1}])");
  EXPECT_THAT(Poll(), ElementsAre("data/0=2:Integer", "data/1=3:Integer"));
  EXPECT_EQ(std::ranges::count(Logs(), limitReached), 1);

  Connection->Stop();
  Start();
  const size_t publishedPerPoll[] = {600, 400, 0, 0};
  for (size_t poll = 0; poll < std::size(publishedPerPoll); ++poll) {
    SCOPED_TRACE(poll);
    Serve(MembersBody(poll * 600, 600, 1));
    EXPECT_EQ(Poll().size(), publishedPerPoll[poll]);
  }
  Serve(R"({"k0":2,"k999":2,"k1000":2})");
  EXPECT_THAT(Poll(), ElementsAre("data/k0=2:Integer", "data/k999=2:Integer"));
  EXPECT_EQ(std::ranges::count(Logs(), limitReached), 2);  // once for each start
}

TEST_F(HTTPClientConnectionTest, TextModePublishesTheWholeBodyWhenItChanged)
{
  struct Step {
    std::string Body;
    Strings Published;
  };
  const Step steps[] = {
      {"hello\r\nworld", {"data=hello\r\nworld:String"}},
      {"hello\r\nworld", {}},
      {"{\"a\":1}", {"data={\"a\":1}:String"}},
      {"", {"data=:String"}},
      // A body that is not UTF-8 is read one byte per character.
      {"caf\xE9", {"data=caf\xC3\xA9:String"}},
  };
  Start();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Body);
    Serve(step.Body);
    EXPECT_EQ(Poll(), step.Published);
  }
}

TEST_F(HTTPClientConnectionTest, AFailedPollPublishesNothingAndIsTheRequestsFailure)
{
  struct Case {
    const char* Name;
    THTTPTestRoute Route;
    const char* Failure;
  };
  Options.MaxBodySize = 64;
  Config.ParseMode = THTTPClientParseMode::pmJSON;
  const std::string atTheCap = R"({"a":")" + std::string(56, 'x') + R"("})";
  const Case cases[] = {
      {"404", THTTPTestRoute("{}", 404), "The requested URL returned error: 404"},
      {"500", THTTPTestRoute("{}", 500), "The requested URL returned error: 500"},
      {"not JSON", THTTPTestRoute("{\"a\":"), "Not a valid JSON object"},
      {"empty", THTTPTestRoute(""), "Not a valid JSON object"},
      {"over the cap", THTTPTestRoute(atTheCap + " "), "The response body exceeds 64 bytes"},
      {"far over the cap", THTTPTestRoute(atTheCap).RepeatedTimes(100000), "The response body exceeds 64 bytes"},
  };
  Start();
  Serve(R"({"a":1})");
  EXPECT_THAT(Poll(), ElementsAre("data/a=1:Integer"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Server.Route("/data", c.Route);
    const std::string failure = PollFailure();
    EXPECT_THAT(failure, HasSubstr(c.Failure));
  }
  EXPECT_EQ(Bed.Recorder.States().size(), 2u);  // data/a and the echo of the first poll
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "http-1", "data/a", "1"));
  Serve(atTheCap);
  EXPECT_THAT(Poll(), ElementsAre("data/a=" + std::string(56, 'x') + ":String"));
}

TEST_F(HTTPClientConnectionTest, ATimerPollThatFailsIsLoggedAsAnErrorAndPollingGoesOn)
{
  Config.PollingEnabled = true;
  Config.PollingInterval = 0;
  Server.Route("/data", THTTPTestRoute("not json"));
  Config.ParseMode = THTTPClientParseMode::pmJSON;
  Start();
  const auto error = Bed.Recorder.WaitForLogStartingWith("Not a valid JSON object");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Level, TLogLevel::llError);
  Serve(R"({"a":true})");
  EXPECT_TRUE(Bed.Recorder.WaitForStatesOf("data/a", 1));
  // Back to back: more polls keep coming without an interval.
  const size_t seen = Server.WaitForRequests(1).size();
  EXPECT_GE(Server.WaitForRequests(seen + 3).size(), seen + 3);
}

TEST_F(HTTPClientConnectionTest, WithoutPollingNoRequestIsMadeUntilPollIsSetAndTheTriggerIsEchoed)
{
  Serve("x");
  Start();
  EXPECT_THAT(Poll(), ElementsAre("data=x:String"));
  const auto requests = Server.WaitForRequests(1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method + " " + requests[0].Target, "GET /data");
  EXPECT_TRUE(WaitForCaption(Bed.Cache, "http-1", "poll", "(Trigger)"));
}

TEST_F(HTTPClientConnectionTest, AuthorizationCarriesTheUserAndTheUTF8PasswordOnlyWhenTheServerAsks)
{
  struct Case {
    const char* User;
    const char* Password;
    const char* ServerWants;  // empty: the server asks for nothing
    Strings Authorizations;   // of each request of the poll, in order
    bool Succeeds;
  };
  const Case cases[] = {
      {"op", "p\xC3\xA4ssw\xC3\xB6rt", "op:p\xC3\xA4ssw\xC3\xB6rt", {"", "Basic b3A6cMOkc3N3w7ZydA=="}, true},
      {"op", "", "op:", {"", "Basic b3A6"}, true},
      {"op", "secret", "", {""}, true},
      {"", "secret", "op:secret", {""}, false},
      {"", "secret", "", {""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.User) + ":" + c.Password + " for " + c.ServerWants);
    Config.AuthUser = c.User;
    Config.AuthPassword = TProtectedCredential::FromPlain(c.Password);
    Server.Route("/data", THTTPTestRoute("ok").WithBasicAuth(c.ServerWants));
    const size_t requestCount = Server.WaitForRequests(0).size();
    Start();
    if (c.Succeeds)
      Poll();
    else
      EXPECT_THAT(PollFailure(), HasSubstr("error: 401"));
    const auto requests = Server.WaitForRequests(requestCount + c.Authorizations.size());
    Strings authorizations;
    for (size_t n = requestCount; n < requests.size(); ++n)
      authorizations.push_back(requests[n].Header("authorization"));
    EXPECT_EQ(authorizations, c.Authorizations);
    Connection->Stop();
  }
}

TEST_F(HTTPClientConnectionTest, NoLogLineCarriesACredentialAndPlainHTTPWithCredentialsWarnsOncePerStart)
{
  struct Case {
    std::string URL;
    bool Warns;
  };
  const LoopbackPort refusing(false);
  const std::string server = "url-user:url-secret@127.0.0.1:" + std::to_string(Server.Port());
  const Case cases[] = {
      {"http://" + server + "/data", true},
      {"http://url-user:url-secret@127.0.0.1:" + std::to_string(refusing.Port()) + "/data", true},
      {"HTTP://" + server + "/data?token-secret#url-secret", true},
      {"http://url-user:url-secret@[127.0.0.1/data", false},
      {"ftp://" + server + "/data", false},
  };
  Config.AuthUser = "op";
  Config.AuthPassword = TProtectedCredential::FromPlain("pw-secret");
  Config.AuthToken = TProtectedCredential::FromPlain("token-secret");
  Config.DebugLog = true;
  Config.PollingEnabled = true;
  Config.PollingInterval = 10;
  Config.ParseMode = THTTPClientParseMode::pmJSON;
  Server.Route("/data", THTTPTestRoute("{").WithBasicAuth("op:other"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.URL);
    Config.URL = c.URL;
    const size_t before = Logs().size();
    Start();
    // Failed polls of the timer, and one on request.
    EXPECT_TRUE(Bed.Recorder.WaitForLogsStartingWith("", before + 3));
    EXPECT_THAT(PollFailure(), testing::StartsWith("Error setting poll: "));
    Connection->Stop();
    const Strings lines = Logs();
    size_t warnings = 0;
    for (size_t n = before; n < lines.size(); ++n) {
      EXPECT_THAT(lines[n], Not(HasSubstr("secret")));
      EXPECT_THAT(lines[n], Not(HasSubstr("url-user")));
      if (lines[n].starts_with("Credentials for ")) {
        EXPECT_EQ(lines[n], "Credentials for 127.0.0.1 are sent over plain HTTP, unencrypted");
        ++warnings;
      }
    }
    EXPECT_EQ(warnings, c.Warns ? 1u : 0u);
  }
}

TEST_F(HTTPClientConnectionTest, ASlowServerEndsThePollAfterTheReadTimeout)
{
  Options.ReadTimeout = 500;
  Server.Route("/data", THTTPTestRoute("late").Delayed(30000));
  Start();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THAT(PollFailure(), HasSubstr("Operation too slow"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_THAT(Bed.Recorder.States(), IsEmpty());
}

TEST_F(HTTPClientConnectionTest, StoppingEndsAPollInProgressAtOnceAndLogsNoError)
{
  Config.PollingEnabled = true;
  Config.PollingInterval = 0;
  Options.ReadTimeout = 60000;
  Server.Route("/data", THTTPTestRoute("late").Delayed(30000));
  Start();
  ASSERT_EQ(Server.WaitForRequests(1).size(), 1u);
  const auto start = std::chrono::steady_clock::now();
  Connection->Stop();
  // Far below the 30 s the server takes to answer: the transfer is woken, not waited out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  for (const TLogMessage& log : Bed.Recorder.Logs())
    EXPECT_NE(log.Level, TLogLevel::llError) << log.Text;
}

TEST(HTTPClientConnectionTLS, AnHTTPSAddressIsFetchedWithCredentialsAndWithoutAWarning)
{
  const CredentialKeyScope keys;
  TempFolder folder;
  const TTestCertificate certificate = MakeTestCertificate(folder.Path());
  HTTPTestServer server(certificate);
  server.Route("/data", THTTPTestRoute(R"({"on":true})").WithBasicAuth("op:pw"));
  TConnectionTestBed bed;
  THTTPClientConnectionConfigData config;
  config.ID = "https-1";
  config.URL = server.URL("/data");
  config.AuthUser = "op";
  config.AuthPassword = TProtectedCredential::FromPlain("pw");
  config.ParseMode = THTTPClientParseMode::pmJSON;
  THTTPClientPollOptions options;
  options.CACertificateFile = certificate.CertificateFile;
  THTTPClientConnection connection(bed.Context(), config, options);
  connection.Start();
  EXPECT_EQ(bed.StateTexts(1), Strings{"data/on=true"});
  connection.Stop();
  for (const TLogMessage& log : bed.Recorder.Logs())
    EXPECT_THAT(log.Text, Not(HasSubstr("Credentials"))) << log.Text;
}

}  // namespace
