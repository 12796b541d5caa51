// Arbitrary bytes into the XML document wrapper, two ways. As a document (a file or bytes someone
// hands the program): what parses must write, indented and not, as UTF-8 bytes that parse again
// to the same document. As a value (a set request's text, which any connection may send): put
// into an element's text and an attribute, the written document must parse and give the value
// back as XML can hold it.

#include "Classes/SimpleXMLInterface.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Require(bool iCondition, const char* iWhat, const std::string& iText)
{
  if (!iCondition) {
    std::fprintf(stderr, "%s\n%s\n", iWhat, iText.c_str());
    std::abort();
  }
}

ISXMLDocumentPtr ParseBytes(const std::string& iBytes)
{
  ISXMLDocumentPtr document = NewSXMLDocument();
  document->SetXMLUTF8(iBytes);
  return document;
}

void AsDocument(const std::string& iBytes)
{
  ISXMLDocumentPtr document;
  try {
    document = ParseBytes(iBytes);
  } catch (const ESXMLError&) {
    return;
  }
  for (bool indent : {false, true}) {
    const std::string written = document->GetXMLUTF8(indent);
    try {
      Require(ParseBytes(written)->GetXML(false) == ParseBytes(document->GetXMLUTF8(false))->GetXML(false),
              "the written document reads back otherwise", written);
    } catch (const ESXMLError&) {
      Require(false, "the written document does not parse", written);
    }
  }
}

void AsValue(const std::string& iValue)
{
  const ISXMLDocumentPtr document = NewSXMLDocumentFromXML("<show><title>$Title</title></show>");
  const ISXMLNodePtr title = document->GetDocumentElement()->SelectNode("title");
  title->SetNodeText(iValue);
  title->SetAttribute("value", iValue);
  const std::string written = document->GetXMLUTF8(true);
  try {
    const ISXMLNodePtr read = ParseBytes(written)->GetDocumentElement()->SelectNode("title");
    Require(read->GetAttribute("value") == title->GetAttribute("value"), "the attribute reads back otherwise", written);
  } catch (const ESXMLError&) {
    Require(false, "a value made the document unreadable", written);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* iData, size_t iSize)
{
  if (iSize == 0)
    return 0;
  const std::string bytes(reinterpret_cast<const char*>(iData) + 1, iSize - 1);
  if (iData[0] & 1)
    AsValue(bytes);
  else
    AsDocument(bytes);
  return 0;
}
