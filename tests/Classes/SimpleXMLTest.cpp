/*
 * Checks the XML wrapper from parsing through reading, editing and selecting to writing it out
 * again. Most tests parse a short text, reach the nodes through the root element and compare
 * results with literal XML, so the exact output format is part of what is checked. GetXML gives
 * the root element alone, while GetXMLUTF8 gives the bytes of the whole document with its
 * declaration; files and streams hold those same bytes. Parse errors, bad selections and texts
 * that don't fit the node raise ESXMLError, a bad list index raises std::out_of_range, and file
 * failures raise std::runtime_error.
 */
#include "Classes/SimpleXMLInterface.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace std::string_literals;

namespace {

// Shared input of several tests. It has no white space between elements, so the root has exactly
// six child nodes, and changing it alters the counts and texts expected below.
const std::string Playlist =
    R"(<?xml version="1.0" encoding="ISO-8859-1"?><playlist id="7" empty=""><title>Morning</title>)"
    R"(<item n="1">One</item><item n="2">Two</item><note><![CDATA[a<b]]></note><!-- c --><mixed>x<b/></mixed></playlist>)";

// Joins the node texts in list order with a semicolon after each, so two items give "One;Two;". A
// new enumerator stands before the first node, which is why MoveNext comes before GetCurrent.
std::string Texts(const ISXMLNodeListPtr& iList)
{
  std::string texts;
  auto items = iList->GetEnumerator();
  while (items->MoveNext())
    texts += items->GetCurrent()->GetNodeText() + ";";
  return texts;
}

}  // namespace

TEST(SimpleXML, DocumentTextIsTheRootElementAndTheBytesAreUTF8WithADeclaration)
{
  const ISXMLDocumentPtr document = NewSXMLDocumentFromXML(R"(<?xml version="1.0"?><a x="1"><b>t</b></a>)");
  EXPECT_EQ(document->GetXML(false), R"(<a x="1"><b>t</b></a>)");
  EXPECT_EQ(document->GetXMLUTF8(false), R"(<?xml version="1.0" encoding="UTF-8"?><a x="1"><b>t</b></a>)");
  // A document that never had a declaration gets one in its bytes, and a standalone mark stays last.
  EXPECT_EQ(NewSXMLDocumentFromXML("<a/>")->GetXMLUTF8(false), R"(<?xml version="1.0" encoding="UTF-8"?><a/>)");
  EXPECT_EQ(NewSXMLDocumentFromXML(R"(<?xml version="1.0" standalone="yes"?><a/>)")->GetXMLUTF8(false),
            R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><a/>)");
  // A new document has no root element: its text is empty and the root pointer is null, with no
  // exception raised.
  EXPECT_EQ(NewSXMLDocument()->GetXML(true), "");
  EXPECT_EQ(NewSXMLDocument()->GetDocumentElement(), nullptr);
}

TEST(SimpleXML, IndentedAndPlainOutputHoldTheSameElements)
{
  const ISXMLDocumentPtr document = NewSXMLDocumentFromXML(Playlist);
  const std::string plain = document->GetXMLUTF8(false);
  const std::string indented = document->GetXMLUTF8(true);
  EXPECT_EQ(plain.find('\n'), std::string::npos);
  // Each level is indented by one tab on a new line, but an element that holds just text stays on
  // one line, so the indenting does not get into its value.
  EXPECT_NE(indented.find("\n\t<item n=\"1\">One</item>\n"), std::string::npos);
  // Read back, both give the same document.
  EXPECT_EQ(NewSXMLDocumentFromXML(indented)->GetXML(false), NewSXMLDocumentFromXML(plain)->GetXML(false));
  // Saving leaves the document itself alone.
  EXPECT_EQ(document->GetXMLUTF8(false), plain);
}

TEST(SimpleXML, AttributesReadEmptyWhenMissingOrEmptyAndListOnlyThoseWithAValue)
{
  const ISXMLNodePtr root = NewSXMLDocumentFromXML(Playlist)->GetDocumentElement();
  EXPECT_EQ(root->GetNodeName(), "playlist");
  EXPECT_EQ(root->GetAttribute("id"), "7");
  EXPECT_EQ(root->GetAttribute("missing"), "");
  EXPECT_EQ(root->GetAttribute("empty"), "");
  EXPECT_TRUE(root->HasAttribute("empty"));
  EXPECT_FALSE(root->HasAttribute("missing"));
  root->SetAttribute("id", "8");
  root->SetAttribute("new", "n");
  // The stale entry shows that GetAttributes replaces what the list held. The attribute "empty" is
  // missing from the result although HasAttribute reports it.
  TSXMLAttributeList attributes{{"stale", "x"}};
  root->GetAttributes(attributes);
  EXPECT_EQ(attributes, (TSXMLAttributeList{{"id", "8"}, {"new", "n"}}));
}

TEST(SimpleXML, NodeTextFollowsTheSingleTextChildRule)
{
  const ISXMLDocumentPtr document = NewSXMLDocumentFromXML(Playlist);
  const ISXMLNodePtr root = document->GetDocumentElement();
  EXPECT_EQ(root->GetChildNodeText("title", "?"), "Morning");
  EXPECT_EQ(root->GetChildNodeText("subtitle", "?"), "?");
  EXPECT_EQ(root->GetChildNodeText("note", "?"), "a<b");  // character data counts for the text
  EXPECT_TRUE(root->SelectNode("title")->IsTextElement());
  // The only child of note is a CDATA section: its text can be read, yet the element does not
  // count as a text element.
  EXPECT_FALSE(root->SelectNode("note")->IsTextElement());
  EXPECT_FALSE(root->IsTextElement());
  // The element mixed holds the text x and an element b, so there is no single text to return.
  EXPECT_THROW(root->SelectNode("mixed")->GetNodeText(), ESXMLError);
  // The root has several children, and setting a text raises instead of replacing them.
  EXPECT_THROW(root->SetNodeText("x"), ESXMLError);

  // An element without children reads as empty and is given a text child to hold a value.
  const ISXMLNodePtr added = root->AddChild("artist", "");
  EXPECT_EQ(added->GetNodeText(), "");
  added->SetNodeText("A & B <C>");
  EXPECT_EQ(root->GetChildNodeText("artist", "?"), "A & B <C>");
  EXPECT_NE(document->GetXML(false).find("<artist>A &amp; B &lt;C&gt;</artist>"), std::string::npos);
  // Other kinds of node give their value.
  EXPECT_EQ(root->SelectNode("comment()")->GetNodeText(), " c ");
}

TEST(SimpleXML, TextsAreWrittenAsXMLCanHoldThem)
{
  const ISXMLDocumentPtr document = NewSXMLDocumentFromXML("<a/>");
  const ISXMLNodePtr root = document->GetDocumentElement();
  // The length 9 covers the literal up to and including U+FFFF. The controls 01 and 1F vanish, the
  // tab stays, and U+FFFF together with the stray byte FF leaves a single U+FFFD before the last
  // character.
  root->SetNodeText(std::string("x\x01y\tz\x1F\xEF\xBF\xBF", 9) + "\xFF" + "\xC3\xA4");
  // The literal is split because the hex escape would otherwise swallow the digit 2, and the
  // length 3 keeps the zero byte in the string. Both the zero byte and 0B are dropped, leaving
  // "12".
  root->SetAttribute("v", std::string("1\x00" "2", 3) + "\x0B");
  EXPECT_EQ(root->GetNodeText(), "xy\tz\xEF\xBF\xBD\xC3\xA4");
  EXPECT_EQ(root->GetAttribute("v"), "12");
  EXPECT_NO_THROW(NewSXMLDocumentFromXML(document->GetXMLUTF8(true)));
}

TEST(SimpleXML, SelectionsFollowDocumentOrderAndAnEmptyOneEnumeratesNothing)
{
  const ISXMLNodePtr root = NewSXMLDocumentFromXML(Playlist)->GetDocumentElement();
  const ISXMLNodeListPtr items = root->SelectNodes("item");
  ASSERT_EQ(items->GetCount(), 2);
  EXPECT_EQ(Texts(items), "One;Two;");
  EXPECT_EQ(root->SelectNode("item[@n='2']")->GetNodeText(), "Two");
  // The leading slashes search the whole document, and of the two matches SelectNode returns the
  // first in document order.
  EXPECT_EQ(root->SelectNode("//item")->GetAttribute("n"), "1");
  EXPECT_THROW(items->GetItem(2), std::out_of_range);
  EXPECT_THROW(items->GetItem(-1), std::out_of_range);

  const ISXMLNodeListPtr none = root->SelectNodes("nothing");
  EXPECT_EQ(none->GetCount(), 0);
  EXPECT_FALSE(none->GetEnumerator()->MoveNext());
  EXPECT_EQ(root->SelectNode("nothing"), nullptr);
  // A malformed expression raises, unlike a valid one that matches nothing and gives an empty list
  // or a null node.
  EXPECT_THROW(root->SelectNodes("item[@n="), ESXMLError);

  const ISXMLNodeListEnumeratorPtr walk = root->GetChildNodes()->GetEnumerator();
  int count = 0;
  while (walk->MoveNext())
    ++count;
  EXPECT_EQ(count, 6);  // title, two items, note, the comment, mixed
  // Reset goes back to before the first node, so MoveNext is needed again before GetCurrent.
  walk->Reset();
  ASSERT_TRUE(walk->MoveNext());
  EXPECT_EQ(walk->GetCurrent()->GetNodeName(), "title");
}

TEST(SimpleXML, NodesBuiltByTheDocumentArePlacedAndStandForThePlacedNode)
{
  const ISXMLDocumentPtr document = NewSXMLDocument();
  const ISXMLNodePtr root = document->CreateElement("root");
  EXPECT_EQ(document->GetDocumentElement(), nullptr);  // not placed yet
  document->SetDocumentElement(root);
  // The root is already in place, so the instruction lands behind it. It shows up in GetXMLUTF8
  // only, since GetXML stops at the root element.
  document->AddProcessingInstructions("xml-stylesheet", "href=\"s.xsl\"");
  const ISXMLNodePtr child = document->CreateElement("child");
  root->AppendChild(child);
  child->SetAttribute("k", "v");  // the wrapper now stands for the placed node
  EXPECT_EQ(document->GetXML(false), R"(<root><child k="v"/></root>)");
  EXPECT_EQ(document->GetXMLUTF8(false),
            R"(<?xml version="1.0" encoding="UTF-8"?><root><child k="v"/></root><?xml-stylesheet href="s.xsl"?>)");
  EXPECT_EQ(child->GetOwnerDocument(), document);

  // A node of the same tree moves; a new root replaces the old one in its place.
  const ISXMLNodePtr other = document->CreateElement("other");
  document->SetDocumentElement(other);
  // At this point child still belongs to the replaced root; appending it takes it over together
  // with its attribute.
  other->AppendChild(child);
  // Setting the element that is already the root has to leave the tree unchanged.
  document->SetDocumentElement(other);
  EXPECT_EQ(document->GetXML(false), R"(<other><child k="v"/></other>)");
}

TEST(SimpleXML, ParseErrorsAndTheEncodingOfBytes)
{
  EXPECT_THROW(NewSXMLDocumentFromXML("<a><b></a>"), ESXMLError);
  EXPECT_THROW(NewSXMLDocumentFromXML(""), ESXMLError);
  const ISXMLDocumentPtr document = NewSXMLDocument();
  // The declaration decides how the bytes are read: E4 in ISO-8859-1 becomes the two UTF-8 bytes
  // C3 A4.
  document->SetXMLUTF8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE4</a>");
  EXPECT_EQ(document->GetDocumentElement()->GetNodeText(), "\xC3\xA4");
  // UTF-16 little endian, known by its byte order mark since there is no declaration. The s suffix
  // keeps the zero bytes, which would otherwise end the string early. The new content replaces
  // that of the previous call.
  document->SetXMLUTF8("\xFF\xFE<\0a\0/\0>\0"s);
  EXPECT_EQ(document->GetXML(false), "<a/>");
}

TEST(SimpleXML, FilesAndStreamsRoundTripAsUTF8)
{
  TempFolder folder;
  const std::string file = (folder.Path() / "out.xml").string();
  const ISXMLDocumentPtr document = NewSXMLDocumentFromXML("<a>\xC3\xA4</a>");
  document->SaveToFile(file, true);
  // Opened as binary so that the bytes are compared exactly as they were saved.
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(bytes, document->GetXMLUTF8(true));
  // Searching backwards from position 0 can match only at the very start, so this tests the
  // prefix.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);

  const ISXMLDocumentPtr loaded = NewSXMLDocument();
  loaded->LoadFromFile(file);
  EXPECT_EQ(loaded->GetDocumentElement()->GetNodeText(), "\xC3\xA4");
  std::istringstream stream(bytes);
  loaded->LoadFromStream(stream);
  std::ostringstream out;
  loaded->SaveToStream(out, true);
  EXPECT_EQ(out.str(), bytes);
  EXPECT_THROW(loaded->LoadFromFile((folder.Path() / "missing.xml").string()), std::runtime_error);
  // The folder "no" does not exist, and saving raises instead of creating it.
  EXPECT_THROW(document->SaveToFile((folder.Path() / "no" / "such.xml").string(), false), std::runtime_error);
}
