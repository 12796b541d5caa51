#include "Classes/SimpleXMLInterface.h"

#include "Classes/AtomicFile.h"
#include "Classes/ReadFile.h"
#include "Classes/TextEncoding.h"

#include <pugixml.hpp>

#include <istream>
#include <iterator>
#include <sstream>

namespace {

// The document tree: shared by the document wrapper and every node or list taken from it, so that
// a node never outlives the storage it points into.
using TDocumentStorage = std::shared_ptr<pugi::xml_document>;

// Everything a document keeps: comments, processing instructions, the declaration and the DOCTYPE.
// Texts of white space only between elements are dropped, as a formatter would add them again.
constexpr unsigned ParseOptions = pugi::parse_full;
constexpr const char* IndentText = "\t";

unsigned FormatOptions(bool iIndent)
{
  return iIndent ? pugi::format_indent : pugi::format_raw;
}

TDocumentStorage Parse(const void* iData, size_t iSize, pugi::xml_encoding iEncoding)
{
  auto document = std::make_shared<pugi::xml_document>();
  const pugi::xml_parse_result result = document->load_buffer(iData, iSize, ParseOptions, iEncoding);
  if (!result)
    throw ESXMLError(std::string(result.description()) + " at offset " + std::to_string(result.offset));
  return document;
}

// The text as XML 1.0 can hold it: a character the standard does not allow (controls other than
// tab, line feed and carriage return; U+FFFE, U+FFFF) is dropped, and a byte that is not UTF-8
// becomes U+FFFD, so that what the writer produces is always a document a parser reads back.
std::string ToXMLCharacters(std::string_view iText)
{
  auto allowed = [](char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           c >= 0x10000;
  };
  std::string result;
  result.reserve(iText.size());
  for (size_t pos = 0; pos < iText.size();) {
    char32_t c;
    if (!DecodeUtf8(iText, pos, c))
      c = 0xFFFD;
    if (allowed(c))
      AppendUtf8(result, c);
  }
  return result;
}

class TSXMLNode final : public ISXMLNode {
public:
  TSXMLNode(TDocumentStorage iStorage, pugi::xml_node iNode, std::weak_ptr<ISXMLDocument> iOwnerDocument)
    : fStorage(std::move(iStorage)), fInternalNode(iNode), fOwnerDocument(std::move(iOwnerDocument))
  {
  }

  ISXMLDocumentPtr GetOwnerDocument() const override { return fOwnerDocument.lock(); }
  std::string GetNodeName() const override { return fInternalNode.name(); }

  bool IsTextElement() const override
  {
    const pugi::xml_node child = fInternalNode.first_child();
    return fInternalNode.type() == pugi::node_element && child && child == fInternalNode.last_child() &&
           child.type() == pugi::node_pcdata;
  }

  std::string GetNodeText() override
  {
    if (fInternalNode.type() != pugi::node_element)
      return fInternalNode.value();
    return SingleTextChild().value();
  }

  void SetNodeText(const std::string& iValue) override
  {
    pugi::xml_node target = fInternalNode.type() == pugi::node_element ? SingleTextChild() : fInternalNode;
    target.set_value(ToXMLCharacters(iValue).c_str());
  }

  bool HasAttribute(const std::string& iName) const override { return fInternalNode.attribute(iName.c_str()); }
  std::string GetAttribute(const std::string& iName) const override
  {
    return fInternalNode.attribute(iName.c_str()).value();
  }

  void SetAttribute(const std::string& iName, const std::string& iValue) override
  {
    pugi::xml_attribute attribute = fInternalNode.attribute(iName.c_str());
    if (!attribute)
      attribute = fInternalNode.append_attribute(iName.c_str());
    attribute.set_value(ToXMLCharacters(iValue).c_str());
  }

  void GetAttributes(TSXMLAttributeList& oList) const override
  {
    oList.clear();
    for (const pugi::xml_attribute& attribute : fInternalNode.attributes())
      if (*attribute.value())
        oList.emplace_back(attribute.name(), attribute.value());
  }

  ISXMLNodeListPtr GetChildNodes() const override;

  ISXMLNodePtr AddChild(const std::string& iName, const std::string& iValue) override
  {
    auto child = std::make_shared<TSXMLNode>(fStorage, fInternalNode.append_child(iName.c_str()), fOwnerDocument);
    if (!child->fInternalNode)
      throw ESXMLError("Cannot add an element to a node of this kind");
    child->SetNodeText(iValue);
    return child;
  }

  void AppendChild(const ISXMLNodePtr& iNode) override
  {
    Place(iNode, fStorage, [this](pugi::xml_node iMoved) { return fInternalNode.append_move(iMoved); },
          [this](pugi::xml_node iCopied) { return fInternalNode.append_copy(iCopied); });
  }

  std::string GetChildNodeText(const std::string& iName, const std::string& iDefault) override
  {
    const ISXMLNodePtr node = SelectNode(iName);
    return node ? node->GetNodeText() : iDefault;
  }

  ISXMLNodePtr SelectNode(const std::string& iPath) const override
  {
    for (const pugi::xpath_node& selected : Select(iPath))
      if (selected.node())
        return Wrap(selected.node());
    return nullptr;
  }

  ISXMLNodeListPtr SelectNodes(const std::string& iPath) const override;

  std::string GetXML(bool iIndent) const override
  {
    std::ostringstream text;
    fInternalNode.print(text, IndentText, FormatOptions(iIndent), pugi::encoding_utf8);
    return text.str();
  }

  // Moves a node of the tree iStorage to where iMove puts it, or copies a node of another tree
  // there through iCopy; the wrapper then stands for the node in its new place.
  template <class TMove, class TCopy>
  static void Place(const ISXMLNodePtr& iNode, const TDocumentStorage& iStorage, const TMove& iMove, const TCopy& iCopy)
  {
    auto& node = dynamic_cast<TSXMLNode&>(*iNode);
    const pugi::xml_node placed = node.fStorage == iStorage ? iMove(node.fInternalNode) : iCopy(node.fInternalNode);
    if (!placed)
      throw ESXMLError("The node cannot be placed there");
    node.fStorage = iStorage;
    node.fInternalNode = placed;
  }

  const TDocumentStorage& Storage() const { return fStorage; }
  pugi::xml_node InternalNode() const { return fInternalNode; }

private:
  pugi::xml_node SingleTextChild()
  {
    const pugi::xml_node child = fInternalNode.first_child();
    if (!child)
      return fInternalNode.append_child(pugi::node_pcdata);
    if (child == fInternalNode.last_child() && (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata))
      return child;
    throw ESXMLError("The element " + GetNodeName() + " does not contain a single text node");
  }

  // Attribute nodes an expression selects are left out: attributes are read through their element.
  pugi::xpath_node_set Select(const std::string& iPath) const
  {
    try {
      return fInternalNode.select_nodes(iPath.c_str());
    } catch (const pugi::xpath_exception& e) {
      throw ESXMLError(std::string("Invalid XPath expression \"") + iPath + "\": " + e.what());
    }
  }

  ISXMLNodePtr Wrap(pugi::xml_node iNode) const { return std::make_shared<TSXMLNode>(fStorage, iNode, fOwnerDocument); }

  TDocumentStorage fStorage;
  pugi::xml_node fInternalNode;
  std::weak_ptr<ISXMLDocument> fOwnerDocument;  // not counted: the caller keeps the document
};

class TSXMLNodeList final : public ISXMLNodeList, public std::enable_shared_from_this<TSXMLNodeList> {
public:
  TSXMLNodeList(TDocumentStorage iStorage, std::vector<pugi::xml_node> iNodes, std::weak_ptr<ISXMLDocument> iOwnerDocument)
    : fStorage(std::move(iStorage)), fInternalNodeList(std::move(iNodes)), fOwnerDocument(std::move(iOwnerDocument))
  {
  }

  int GetCount() const override { return static_cast<int>(fInternalNodeList.size()); }
  ISXMLNodePtr GetItem(int iIndex) const override
  {
    if (iIndex < 0 || iIndex >= GetCount())
      throw std::out_of_range("List index out of bounds (" + std::to_string(iIndex) + ")");
    return std::make_shared<TSXMLNode>(fStorage, fInternalNodeList[static_cast<size_t>(iIndex)], fOwnerDocument);
  }
  ISXMLNodeListEnumeratorPtr GetEnumerator() const override;

private:
  TDocumentStorage fStorage;
  std::vector<pugi::xml_node> fInternalNodeList;
  std::weak_ptr<ISXMLDocument> fOwnerDocument;
};

class TSXMLNodeListEnumerator final : public ISXMLNodeListEnumerator {
public:
  explicit TSXMLNodeListEnumerator(ISXMLNodeListPtr iList) : fList(std::move(iList)) {}

  ISXMLNodePtr GetCurrent() const override { return fList->GetItem(fIndex); }
  bool MoveNext() override { return ++fIndex < fList->GetCount(); }
  void Reset() override { fIndex = -1; }

private:
  ISXMLNodeListPtr fList;
  int fIndex = -1;
};

ISXMLNodeListEnumeratorPtr TSXMLNodeList::GetEnumerator() const
{
  return std::make_shared<TSXMLNodeListEnumerator>(std::const_pointer_cast<TSXMLNodeList>(shared_from_this()));
}

ISXMLNodeListPtr TSXMLNode::GetChildNodes() const
{
  std::vector<pugi::xml_node> children(fInternalNode.begin(), fInternalNode.end());
  return std::make_shared<TSXMLNodeList>(fStorage, std::move(children), fOwnerDocument);
}

ISXMLNodeListPtr TSXMLNode::SelectNodes(const std::string& iPath) const
{
  std::vector<pugi::xml_node> nodes;
  for (const pugi::xpath_node& selected : Select(iPath))
    if (selected.node())
      nodes.push_back(selected.node());
  return std::make_shared<TSXMLNodeList>(fStorage, std::move(nodes), fOwnerDocument);
}

class TSXMLDocument final : public ISXMLDocument, public std::enable_shared_from_this<TSXMLDocument> {
public:
  TSXMLDocument() : fDocument(std::make_shared<pugi::xml_document>()) {}

  ISXMLNodePtr GetDocumentElement() const override
  {
    const pugi::xml_node root = fDocument->document_element();
    return root ? Wrap(fDocument, root) : nullptr;
  }

  void SetDocumentElement(const ISXMLNodePtr& iNode) override
  {
    const pugi::xml_node oldRoot = fDocument->document_element();
    const auto& node = dynamic_cast<const TSXMLNode&>(*iNode);
    if (node.Storage() == fDocument && node.InternalNode() == oldRoot)
      return;
    pugi::xml_node document = *fDocument;
    auto move = [&](pugi::xml_node iMoved) {
      return oldRoot ? document.insert_move_before(iMoved, oldRoot) : document.append_move(iMoved);
    };
    auto copy = [&](pugi::xml_node iCopied) {
      return oldRoot ? document.insert_copy_before(iCopied, oldRoot) : document.append_copy(iCopied);
    };
    TSXMLNode::Place(iNode, fDocument, move, copy);
    if (oldRoot)
      fDocument->remove_child(oldRoot);
  }

  // The element lives in a tree of its own until it is placed (AppendChild, SetDocumentElement).
  ISXMLNodePtr CreateElement(const std::string& iTagName) override
  {
    auto detached = std::make_shared<pugi::xml_document>();
    const pugi::xml_node element = detached->append_child(iTagName.c_str());
    return Wrap(detached, element);
  }

  void AddProcessingInstructions(const std::string& iName, const std::string& iText) override
  {
    pugi::xml_node instruction = fDocument->append_child(pugi::node_pi);
    instruction.set_name(iName.c_str());
    instruction.set_value(iText.c_str());
  }

  // The XPath engine matches qualified names as the document writes them, so the declarations
  // need no translation.
  void SetSelectionNamespaces(const std::string&) override {}

  std::string GetXML(bool iIndent) const override
  {
    const ISXMLNodePtr root = GetDocumentElement();
    return root ? root->GetXML(iIndent) : std::string();
  }

  void SetXML(const std::string& iValue) override
  {
    fDocument = Parse(iValue.data(), iValue.size(), pugi::encoding_utf8);
  }

  std::string GetXMLUTF8(bool iIndent) const override
  {
    std::ostringstream bytes;
    SaveToStream(bytes, iIndent);
    return bytes.str();
  }

  void SetXMLUTF8(const std::string& iValue) override
  {
    fDocument = Parse(iValue.data(), iValue.size(), pugi::encoding_auto);
  }

  void LoadFromFile(const std::string& iFilename) override { SetXMLUTF8(ReadWholeFile(iFilename)); }

  void LoadFromStream(std::istream& iStream) override
  {
    SetXMLUTF8(std::string(std::istreambuf_iterator<char>(iStream), {}));
  }

  void SaveToFile(const std::string& iFilename, bool iIndent) const override
  {
    WriteFileAtomically(iFilename, GetXMLUTF8(iIndent), false);
  }

  // Writes an output copy whose declaration names UTF-8, whatever the document's own said; the
  // document itself is not changed.
  void SaveToStream(std::ostream& iStream, bool iIndent) const override
  {
    pugi::xml_document output;
    output.reset(*fDocument);
    pugi::xml_node declaration = output.first_child();
    if (declaration.type() != pugi::node_declaration)
      declaration = output.prepend_child(pugi::node_declaration);
    // The pseudo-attributes have a fixed order: version, encoding, standalone.
    const std::string standalone = declaration.attribute("standalone").value();
    declaration.remove_attributes();
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    if (!standalone.empty())
      declaration.append_attribute("standalone") = standalone.c_str();
    output.save(iStream, IndentText, FormatOptions(iIndent), pugi::encoding_utf8);
  }

private:

  ISXMLNodePtr Wrap(TDocumentStorage iStorage, pugi::xml_node iNode) const
  {
    return std::make_shared<TSXMLNode>(std::move(iStorage), iNode,
                                       std::const_pointer_cast<TSXMLDocument>(shared_from_this()));
  }

  TDocumentStorage fDocument;
};

}  // namespace

ISXMLDocumentPtr NewSXMLDocument()
{
  return std::make_shared<TSXMLDocument>();
}

ISXMLDocumentPtr NewSXMLDocumentFromXML(const std::string& iXML)
{
  ISXMLDocumentPtr document = NewSXMLDocument();
  document->SetXML(iXML);
  return document;
}
