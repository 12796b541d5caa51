#pragma once

#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// A small, fixed set of operations on XML documents and their nodes, with XPath 1.0 selection and
// file output that is always UTF-8 with an XML declaration. Documents, nodes and node lists are
// reference counted; every wrapper is made on demand, so two calls for the same node give two
// distinct ISXMLNode objects over the same node. Texts are UTF-8.
//
// Ownership: a node or list keeps the nodes' storage alive but not the ISXMLDocument wrapper, so
// the caller keeps the document while it uses operations that go through it (GetOwnerDocument,
// AddChild). A document and its nodes are used on one thread at a time.

class ISXMLDocument;
class ISXMLNode;
class ISXMLNodeList;
class ISXMLNodeListEnumerator;

using ISXMLDocumentPtr = std::shared_ptr<ISXMLDocument>;
using ISXMLNodePtr = std::shared_ptr<ISXMLNode>;
using ISXMLNodeListPtr = std::shared_ptr<ISXMLNodeList>;
using ISXMLNodeListEnumeratorPtr = std::shared_ptr<ISXMLNodeListEnumerator>;

// Name and value of each listed attribute, in document order.
using TSXMLAttributeList = std::vector<std::pair<std::string, std::string>>;

// A text that is not well-formed XML, an invalid XPath expression, or an operation the node's
// content does not allow.
class ESXMLError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class ISXMLDocument {
public:
  virtual ~ISXMLDocument() = default;

  // The root element, or none when the document is empty.
  virtual ISXMLNodePtr GetDocumentElement() const = 0;
  // Makes the node (an element of this document, or one made by CreateElement) the root; an
  // existing root is replaced in its place.
  virtual void SetDocumentElement(const ISXMLNodePtr& iNode) = 0;
  // A new element without namespace, not yet placed in the tree.
  virtual ISXMLNodePtr CreateElement(const std::string& iTagName) = 0;
  // Appends a processing instruction after the document's top-level children.
  virtual void AddProcessingInstructions(const std::string& iName, const std::string& iText) = 0;
  // Namespace declarations such as "xmlns:p='uri'" for the XPath expressions of SelectNode and
  // SelectNodes. Their prefixes are matched as the document writes its names: a prefix declared
  // here selects the elements that carry the same prefix.
  virtual void SetSelectionNamespaces(const std::string& iValue) = 0;

  // The XML text of the root element, without the declaration and top-level processing
  // instructions; with iIndent one element per line, nested elements indented.
  virtual std::string GetXML(bool iIndent) const = 0;
  // Replaces the document by the parsed text.
  virtual void SetXML(const std::string& iValue) = 0;
  // The bytes that SaveToStream writes: UTF-8 with a declaration naming "UTF-8".
  virtual std::string GetXMLUTF8(bool iIndent) const = 0;
  // Replaces the document by the parsed bytes; their encoding is taken from the data.
  virtual void SetXMLUTF8(const std::string& iValue) = 0;

  // Replace the document by the parsed file or stream; the encoding is taken from the data
  // (byte-order mark or declaration).
  virtual void LoadFromFile(const std::string& iFilename) = 0;
  virtual void LoadFromStream(std::istream& iStream) = 0;
  // Write the document as GetXMLUTF8 gives it. The file is replaced atomically, so that a reader
  // never meets half a document; file errors are passed on as std::runtime_error.
  virtual void SaveToFile(const std::string& iFilename, bool iIndent) const = 0;
  virtual void SaveToStream(std::ostream& iStream, bool iIndent) const = 0;
};

class ISXMLNode {
public:
  virtual ~ISXMLNode() = default;

  // None once the document wrapper is gone.
  virtual ISXMLDocumentPtr GetOwnerDocument() const = 0;
  // The qualified name.
  virtual std::string GetNodeName() const = 0;
  // An element with exactly one child, a text node (a character-data section does not count).
  virtual bool IsTextElement() const = 0;
  // For an element, the value of its single text or character-data child; an element without
  // children reads as empty (and is given an empty text child); any other content raises
  // ESXMLError. For other kinds of node, the node's value.
  virtual std::string GetNodeText() = 0;
  // The reverse of GetNodeText, with the same rules.
  virtual void SetNodeText(const std::string& iValue) = 0;
  virtual bool HasAttribute(const std::string& iName) const = 0;
  // Empty for a missing attribute.
  virtual std::string GetAttribute(const std::string& iName) const = 0;
  // Creates or replaces the attribute.
  virtual void SetAttribute(const std::string& iName, const std::string& iValue) = 0;
  // Replaces the list's content with the attributes whose value is not empty, in document order.
  virtual void GetAttributes(TSXMLAttributeList& oList) const = 0;
  // Every child node (elements, texts, comments and others) in document order.
  virtual ISXMLNodeListPtr GetChildNodes() const = 0;
  // Creates an element named iName with the text iValue, appends it as the last child and returns it.
  virtual ISXMLNodePtr AddChild(const std::string& iName, const std::string& iValue) = 0;
  // Appends the node as the last child: a node of this document moves, one made by another
  // document is copied, and the given wrapper then stands for the appended node.
  virtual void AppendChild(const ISXMLNodePtr& iNode) = 0;
  // The text of SelectNode(iName), or iDefault when it selects nothing. iName is an XPath
  // expression relative to this node; a plain child name works.
  virtual std::string GetChildNodeText(const std::string& iName, const std::string& iDefault) = 0;
  // The first node the XPath expression selects relative to this node, or none. An invalid
  // expression raises ESXMLError.
  virtual ISXMLNodePtr SelectNode(const std::string& iPath) const = 0;
  // Every node the expression selects, in document order; an empty list when none matches.
  virtual ISXMLNodeListPtr SelectNodes(const std::string& iPath) const = 0;
  // The XML text of this node and its descendants; with iIndent formatted as for the document.
  virtual std::string GetXML(bool iIndent) const = 0;
};

class ISXMLNodeList {
public:
  virtual ~ISXMLNodeList() = default;

  virtual int GetCount() const = 0;
  // 0-based; an index outside the list raises std::out_of_range.
  virtual ISXMLNodePtr GetItem(int iIndex) const = 0;
  virtual ISXMLNodeListEnumeratorPtr GetEnumerator() const = 0;
};

// Walks a list: MoveNext, and while it returns true, GetCurrent.
class ISXMLNodeListEnumerator {
public:
  virtual ~ISXMLNodeListEnumerator() = default;

  virtual ISXMLNodePtr GetCurrent() const = 0;
  virtual bool MoveNext() = 0;
  virtual void Reset() = 0;
};

// A new empty document of XML version 1.0.
ISXMLDocumentPtr NewSXMLDocument();
// A new document holding the parsed text; a text that is not well-formed raises ESXMLError.
ISXMLDocumentPtr NewSXMLDocumentFromXML(const std::string& iXML);
