/*
 * Checks the connection that fills an XML template with parameter values and writes the result to
 * a file. A set request stores one value and rewrites the whole file; its echo is the sign that
 * the file is in place, so the tests wait for the echo before they read. The file is read back
 * with a separate parser, and byte by byte where escaping or layout matters.
 */
#include "Protocols/XMLOutput/XMLOutputConnection.h"

#include "Classes/Engine.h"
#include "Classes/FakeConnection.h"
#include "Classes/ParameterCache.h"
#include "Classes/ReadFile.h"
#include "Classes/SimpleXMLInterface.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Each element tests one rule: variables in an attribute and in a text, a name that is the
// beginning of another, a repeated variable, text beside a child element, and dollar signs that
// start no variable.
const std::string ShowTemplate = R"(<?xml version="1.0"?>
<show title="$A and $B" empty="">
  <line>$A/$B</line>
  <x>$Title $TitleLong</x>
  <n>$Name-$Name</n>
  <mixed>$A<b/></mixed>
  <cost>US$ 5, 50$</cost>
</show>)";

// Config is edited before Start. Sets counts the requests made through Set, which is how Set knows
// how many echoes to wait for.
struct XMLOutputConnectionTest : testing::Test {
  TempFolder Folder;
  TConnectionTestBed Bed;
  TXMLOutputConnectionConfigData Config;
  std::unique_ptr<TXMLOutputConnection> Connection;
  size_t Sets = 0;

  XMLOutputConnectionTest()
  {
    Config.ID = "xml-1";
    Config.Filename = (Folder.Path() / "out.xml").string();
    Config.Template = ShowTemplate;
  }
  ~XMLOutputConnectionTest() override
  {
    if (Connection)
      Connection->Stop();
  }

  void Start()
  {
    Connection = std::make_unique<TXMLOutputConnection>(Bed.Context(), Config);
    Connection->Start();
  }
  // Each set request is echoed once it was carried out.
  void Set(const std::string& iPath, TParameterValue iValue)
  {
    Bed.RequestSet("xml-1", iPath, std::move(iValue));
    // The recorder's count covers the whole test, so the wait is for the running total. A request
    // that bypasses Set and succeeds would make this return too early.
    ASSERT_TRUE(Bed.Recorder.WaitForStates(++Sets));
  }
  // The written file, read by an independent parser.
  pugi::xml_document Written() const
  {
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(Config.Filename.c_str());
    EXPECT_TRUE(result) << result.description();
    return document;
  }
  // The parsed document is a temporary that lives until the string has been copied. A path that
  // matches nothing yields an empty string.
  std::string Text(const char* iXPath) const { return Written().select_node(iXPath).node().text().get(); }
  std::string Attribute(const char* iXPath) const
  {
    return Written().select_node(iXPath).attribute().value();
  }
};

}  // namespace

TEST(XMLOutputConnectionConfigData, ReadsAndWritesItsKeysWithEmptyDefaults)
{
  TXMLOutputConnectionConfigData config;
  EXPECT_EQ(config.GetTypeID(), "XMLOutput");
  EXPECT_EQ(config.GetTypeCategory(), "Internal");
  EXPECT_EQ(config.GetTypeDescription(), "XML File Output");
  // An empty object stands for a configuration without the two keys.
  config.SetConfig(NewPersistentObject());
  EXPECT_EQ(config.Filename, "");
  EXPECT_EQ(config.Template, "");

  config.Filename = "/srv/now.xml";
  // The line break and the "$" must come back unchanged, since the template is stored as plain
  // text.
  config.Template = "<a>\r\n$X</a>";
  const IPersistentObjectPtr stored = config.GetConfig();
  EXPECT_EQ(stored->FindString("Filename", ""), "/srv/now.xml");
  EXPECT_EQ(stored->FindString("Template", ""), "<a>\r\n$X</a>");
  TXMLOutputConnectionConfigData read;
  read.SetConfig(stored);
  EXPECT_EQ(read.Filename, config.Filename);
  EXPECT_EQ(read.Template, config.Template);
}

TEST(XMLOutputConnectionConfigData, EachVariableIsOneWriteOnlyStringParameterSortedWithoutCaseDuplicates)
{
  // A name is a run of letters and digits, so "$ " and "$-x" yield nothing and "$$c" yields "c".
  // Names come in order of appearance and keep their case.
  EXPECT_EQ(FindTemplateVariables("$b $A1 $a $A1x $ $-x $$c"),
            (std::vector<std::string>{"b", "A1", "a", "A1x", "c"}));

  TXMLOutputConnectionConfigData config;
  // "beta", "BETA" and "Beta" become one parameter spelled like the first of them. Sorting ignores
  // case: by character code "Zeta" would come before "alpha2".
  config.Template = "<a v='$Zeta'>$beta $Alpha $BETA $alpha2 $Beta</a>";
  std::vector<std::string> ids;
  for (const TParameterInfo& info : config.EnumerateParameters()) {
    ids.push_back(info.ID);
    EXPECT_EQ(info.Caption, info.ID);
    EXPECT_EQ(info.ValueDefinition.ValueType, TParameterValueType::pvtString);
    // Writable and nothing else: the flags must match exactly, so an additional read flag would
    // fail here.
    EXPECT_EQ(info.Flags, TParameterFlags{TParameterFlag::tsCanWrite});
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"Alpha", "alpha2", "beta", "Zeta"}));
}

TEST_F(XMLOutputConnectionTest, AStartNeedsAWellFormedTemplateAndAFilename)
{
  Config.Template = "<a><b></a>";
  // The inner handler checks the message and throws again, so that the outer check still sees the
  // exception type.
  EXPECT_THROW(
      try { Start(); } catch (const EConnectionError& e) {
        // Only the beginning is compared, because the rest of the text describes the parse failure
        // in detail.
        EXPECT_EQ(std::string(e.what()).rfind("Error parsing XML template: ", 0), 0u) << e.what();
        throw;
      },
      EConnectionError);
  // The valid template is put back first, so that the empty file name is the only reason left to
  // fail.
  Config.Template = ShowTemplate;
  Config.Filename.clear();
  try {
    Start();
    FAIL() << "started without a file name";
  } catch (const EConnectionError& e) {
    EXPECT_STREQ(e.what(), "Filename is empty");
  }
}

TEST_F(XMLOutputConnectionTest, ReplacesVariablesInAttributesAndTextElementsInTheTemplatesOrder)
{
  Start();
  EXPECT_FALSE(std::filesystem::exists(Config.Filename));  // nothing is written before the first set
  Set("A", "x");
  Set("B", TParameterValue(int64_t{7}));
  EXPECT_EQ(Attribute("/show/@title"), "x and 7");
  EXPECT_EQ(Text("/show/line"), "x/7");
  // With no value set, "$Title" is replaced by nothing in "$TitleLong" too, which leaves "Long"
  // after the blank. The longer name gets no chance of its own.
  EXPECT_EQ(Text("/show/x"), " Long");  // unset variables read empty; $Title comes before $TitleLong
  EXPECT_EQ(Text("/show/n"), "-");
  EXPECT_EQ(Text("/show/cost"), "US$ 5, 50$");  // a "$" without a letter or digit after it is text

  // Values are looked up by any letter case; the replacement matches the template's name exactly.
  Set("title", "News");
  // The request says "title" and the template "$Title": the value is found regardless of case, and
  // "$TitleLong" becomes "NewsLong".
  EXPECT_EQ(Text("/show/x"), "News NewsLong");
  Set("Name", "Q & <A>");
  EXPECT_EQ(Text("/show/n"), "Q & <A>-Q & <A>");
  // The parser has already undone the escaping in the check above, so the raw bytes are searched
  // as well.
  EXPECT_NE(ReadWholeFile(Config.Filename).find("<n>Q &amp; &lt;A&gt;-Q &amp; &lt;A&gt;</n>"), std::string::npos);

  // A path that is no variable still rewrites the file; an empty value makes the variable empty.
  const std::string before = ReadWholeFile(Config.Filename);
  // Removed so that its return proves a new write; the same content alone would not.
  std::filesystem::remove(Config.Filename);
  Set("nothing", "z");
  EXPECT_EQ(ReadWholeFile(Config.Filename), before);
  Set("A", "");
  EXPECT_EQ(Attribute("/show/@title"), " and 7");
  // B is 7 at this point, so a second pass over the inserted text would give "7 and 7".
  Set("A", "$B");  // a value is text: it is not searched for variables
  EXPECT_EQ(Attribute("/show/@title"), "$B and 7");

  // Text beside child elements is left alone; the file is UTF-8 with a declaration, indented.
  const std::string bytes = ReadWholeFile(Config.Filename);
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<show", 0), 0u);
  // The element has a child, so its "$A" stays although A has a value.
  EXPECT_NE(bytes.find("<mixed>$A<b"), std::string::npos);

  // Every set is echoed with the requested value.
  const auto states = Bed.Recorder.States();
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states.front().Parameter, "A");
  // The first state belongs to the first request, A set to "x"; later values of A must not have
  // changed it.
  EXPECT_TRUE(states.front().State.CurrentValue.Equals(TParameterValue("x")));
}

TEST_F(XMLOutputConnectionTest, AValueIsKeptWhenTheFileCannotBeWrittenAndCountsForTheNextWrite)
{
  // The folder does not exist yet. The start succeeds nonetheless, because the file is first
  // created on a set request.
  Config.Filename = (Folder.Path() / "later" / "out.xml").string();
  Start();
  // Sent directly and not through Set, which would wait for an echo that a failed request does not
  // give.
  Bed.RequestSet("xml-1", "A", TParameterValue("kept"));
  ASSERT_TRUE(Bed.Recorder.WaitForLog("Error setting A: Cannot create file \"" + Config.Filename +
                                      "\". No such file or directory"));
  std::filesystem::create_directory(Folder.Path() / "later");
  // The failed request was not echoed, so this is the first state and the count kept by Set is
  // right.
  Set("B", "b");
  // A's value comes from the request that failed: it was stored before the write was tried.
  EXPECT_EQ(Attribute("/show/@title"), "kept and b");
}

TEST_F(XMLOutputConnectionTest, AFileOfTheUserOnlyStaysSoAfterAWrite)
{
  namespace fs = std::filesystem;
  std::ofstream(Config.Filename) << "<old/>";
  // Reading and writing for the owner alone. A write that replaces the file with a new one would
  // lose this unless it carried the permissions over.
  fs::permissions(Config.Filename, fs::perms::owner_read | fs::perms::owner_write);
  Start();
  Set("A", "x");
  // Shows that the old content was replaced, so the permissions below are those after a write.
  EXPECT_EQ(Attribute("/show/@title"), "x and ");
  EXPECT_EQ(fs::status(Config.Filename).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(XMLOutputConnectionTest, AReaderNeverMeetsAPartialFile)
{
  Start();
  // The file has to exist before the reader starts, since a missing file also counts as broken.
  Set("A", "first");
  std::atomic<bool> writing{true};
  int broken = 0;
  std::thread reader([&] {
    while (writing) {
      pugi::xml_document document;
      // A truncated, empty or missing file fails to load, so a write in place or a gap between
      // removing and renaming would be counted.
      if (!document.load_file(Config.Filename.c_str()))
        ++broken;
    }
  });
  // Each write is flushed to disk, which a loaded machine makes slow: a few hundred will do.
  constexpr size_t Writes = 300;
  // The lengths run from 0 to 49 * 40 = 1960 characters and start over, so the file both grows and
  // shrinks under the reader.
  for (size_t i = 0; i < Writes; ++i)
    Bed.RequestSet("xml-1", "A", TParameterValue(std::string(i % 50 * 40, 'v')));
  // One more than the loop's requests, for the first Set. A failure here does not end the test,
  // because the reader thread must still be stopped and joined.
  EXPECT_TRUE(Bed.Recorder.WaitForStates(Writes + 1));
  // Cleared after the last echo, so the reader is active during the whole series of writes.
  writing = false;
  reader.join();
  // Read after the join, which makes the plain counter safe to access from this thread.
  EXPECT_EQ(broken, 0);
}

// Follows the same path through a whole engine: a stored configuration, a set message on the bus,
// the value in the cache and the file on disk.
TEST(XMLOutputEngine, AConfiguredConnectionWritesTheFileOnASetRequest)
{
  RegisterBuiltinConnectionTypes();
  TempFolder folder;
  const std::string output = (folder.Path() / "now.xml").string();
  IPersistentObjectPtr connection = NewPersistentObject();
  connection->SetString("Type", "XMLOutput")
      ->SetString("ID", "xml-1")
      ->SetString("Filename", output)
      ->SetString("Template", "<now><title>$Title</title></now>");
  IPersistentObjectPtr config = NewPersistentObject();
  config->CreateArray("Connections")->Add(connection);
  config->Save((folder.Path() / "config.json").string());

  TEngine engine(folder.Path().string() + "/");
  engine.Initialize();
  TParameterInfo info;
  // The parameter is known before the connection starts, because it is declared from the template.
  ASSERT_TRUE(engine.ParameterCache().TryGetParameterInfo("xml-1", "Title", info));
  engine.StartEnabledConnections();
  TSimpleMQThreadReceiver requester(engine.MessageBus());
  requester.PublishData(TSetParameterValueMessage("xml-1", "Title", TParameterValue("Morning Show"), ""));

  // The request is handled asynchronously, so the cache is polled until the value is known or 30
  // seconds have passed; after a timeout the check below reports the failure.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  TParameterState state;
  while (!(engine.ParameterCache().TryGetParameterState("xml-1", "Title", state) && state.ValueKnown) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(state.GetCurrentValueCaption(), "Morning Show");
  pugi::xml_document written;
  // No further wait is needed: the echo that made the value known follows the write.
  ASSERT_TRUE(written.load_file(output.c_str()));
  EXPECT_STREQ(written.child("now").child("title").text().get(), "Morning Show");
  engine.Finalize();
}
