#pragma once

#include "lib/emberplus/Glow.h"
#include "lib/emberplus/GlowText.h"
#include "lib/emberplus/GlowTreeValue.h"
#include "lib/emberplus/GlowWriter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class TGlowTree;
class TGlowTreeNode;

// An element of a provider's tree as the consumer has learned it: its number path from the root,
// its identifier, and the set of fields it holds (the GlowField... bits).
class TGlowTreeElement {
public:
  TGlowTreeElement(TGlowTree& iTree, TGlowTreeNode* iParent, std::vector<int32_t> iPath, std::string iIdentifier);
  virtual ~TGlowTreeElement() = default;
  TGlowTreeElement(const TGlowTreeElement&) = delete;
  TGlowTreeElement& operator=(const TGlowTreeElement&) = delete;

  TGlowTree& Tree() const { return fTree; }
  TGlowTreeNode* Parent() const { return fParent; }
  int32_t Number() const { return fNumber; }
  const std::vector<int32_t>& Path() const { return fPath; }
  uint32_t Fields() const { return fFields; }
  const std::string& Identifier() const { return fIdentifier; }
  // The identifiers from the root joined by "/".
  const std::string& IdentifierPath() const { return fIdentifierPath; }
  // The identifier, or "_" and the identifier when it does not begin with a letter or "_".
  const std::string& EscapedIdentifier() const { return fEscapedIdentifier; }
  bool IsOnline() const { return fIsOnline; }
  const std::string& Description() const { return fDescription; }
  // An empty description clears the description field.
  void SetDescription(const std::string& iDescription);

  // Writes the element as a qualified Glow element with the fields it holds that iFieldMask names.
  virtual void WriteGlowOutput(EmberPlus::GlowOutput& ioOutput, uint32_t iFieldMask) const = 0;

protected:
  void SetField(uint32_t iField, bool iSet);

  TGlowTree& fTree;
  TGlowTreeNode* fParent;
  int32_t fNumber;
  std::vector<int32_t> fPath;
  uint32_t fFields = EmberPlus::GlowFieldIdentifier | EmberPlus::GlowFieldIsOnline;
  std::string fIdentifier;
  bool fIsOnline = true;
  std::string fDescription;
  std::string fEscapedIdentifier;
  std::string fIdentifierPath;
};

class TGlowTreeParameter;
class TGlowTreeMatrix;

class TGlowTreeNode : public TGlowTreeElement {
public:
  using TGlowTreeElement::TGlowTreeElement;

  bool IsRoot() const { return fIsRoot; }
  // The children in no particular order.
  std::vector<TGlowTreeElement*> Children() const;

  // Fails with "Duplicate number: <n>" or "Duplicate identifier: <path>/<identifier>" and adds nothing.
  TGlowTreeNode& AddNodeWithNumber(int32_t iNumber, const std::string& iIdentifier);
  // Fails on a taken identifier as above, and with "Duplicates not allowed" on a taken number.
  TGlowTreeParameter& AddParameterWithNumber(int32_t iNumber, const std::string& iIdentifier);
  TGlowTreeMatrix& AddMatrixWithNumber(int32_t iNumber, const std::string& iIdentifier);
  // The same with the next free number: one above the highest number added so far.
  TGlowTreeNode& AddNode(const std::string& iIdentifier);
  TGlowTreeParameter& AddParameter(const std::string& iIdentifier);
  // Frees every child and with it the whole subtree.
  void Clear();

  // The identifier path a child with iIdentifier would have.
  std::string ChildIdentifierPath(const std::string& iIdentifier) const;
  bool TryFindElementByNumber(int32_t iNumber, TGlowTreeElement*& oElement) const;
  bool TryFindElementByIdentifier(const std::string& iIdentifier, TGlowTreeElement*& oElement) const;

  // Takes the fields named in iFields from a received node. The identifier stays the one the node
  // was created with: it is the node's key in its parent and the root of its identifier path.
  void ReadGlowNode(const EmberPlus::GlowNode& iNode, uint32_t iFields);
  void WriteGlowOutput(EmberPlus::GlowOutput& ioOutput, uint32_t iFieldMask) const override;

private:
  template <class TElement>
  TElement& AddChild(int32_t iNumber, const std::string& iIdentifier);
  void CheckIdentifierFree(const std::string& iIdentifier) const;

  bool fIsRoot = false;
  std::unordered_map<int32_t, std::unique_ptr<TGlowTreeElement>> fChildren;
  std::unordered_map<std::string, TGlowTreeElement*> fChildrenByIdentifier;
  int32_t fNextFreeNumber = 0;
};

class TGlowTreeParameter : public TGlowTreeElement {
public:
  using TGlowTreeElement::TGlowTreeElement;

  // Each setter stores the value and sets the field's bit; SetValue also sets the parameter type
  // to the value's type.
  const TGlowTreeValue& Value() const { return fValue; }
  void SetValue(const TGlowTreeValue& iValue);
  const EmberPlus::GlowMinMax& Minimum() const { return fMinimum; }
  void SetMinimum(const EmberPlus::GlowMinMax& iMinimum);
  const EmberPlus::GlowMinMax& Maximum() const { return fMaximum; }
  void SetMaximum(const EmberPlus::GlowMinMax& iMaximum);
  EmberPlus::EGlowAccess Access() const { return fAccess; }
  void SetAccess(EmberPlus::EGlowAccess iAccess);
  const std::string& Format() const { return fFormat; }
  void SetFormat(const std::string& iFormat);
  int32_t Factor() const { return fFactor; }
  void SetFactor(int32_t iFactor);
  int32_t Step() const { return fStep; }
  void SetStep(int32_t iStep);
  const TGlowTreeValue& DefaultValue() const { return fDefaultValue; }
  void SetDefaultValue(const TGlowTreeValue& iDefaultValue);
  EmberPlus::EGlowParameterType ParameterType() const { return fParameterType; }
  void SetParameterType(EmberPlus::EGlowParameterType iParameterType);
  const std::string& Formula() const { return fFormula; }
  void SetFormula(const std::string& iFormula);
  const std::string& Enumeration() const { return fEnumeration; }
  void SetEnumeration(const std::string& iEnumeration);

  // The value's type when the value is held, else the type field when held, else None.
  EmberPlus::EGlowParameterType EffectiveParameterType() const;
  // The factor when held, else 1.
  int32_t EffectiveFactor() const;

  // Takes the fields named in iFields from a received parameter; the others keep their content.
  // The identifier stays the one the parameter was created with.
  void ReadGlowParameter(const EmberPlus::GlowParameter& iParameter, uint32_t iFields);
  void WriteGlowOutput(EmberPlus::GlowOutput& ioOutput, uint32_t iFieldMask) const override;

private:
  TGlowTreeValue fValue;
  TGlowTreeValue fDefaultValue;
  EmberPlus::GlowMinMax fMinimum;
  EmberPlus::GlowMinMax fMaximum;
  EmberPlus::EGlowAccess fAccess = EmberPlus::EGlowAccess::None;
  std::string fFormat;
  int32_t fFactor = 0;
  int32_t fStep = 0;
  EmberPlus::EGlowParameterType fParameterType = EmberPlus::EGlowParameterType::None;
  std::string fFormula;
  std::string fEnumeration;
};

class TGlowTreeMatrix : public TGlowTreeElement {
public:
  using TGlowTreeElement::TGlowTreeElement;

  EmberPlus::EGlowMatrixType MatrixType() const { return fMatrixType; }
  EmberPlus::EGlowMatrixAddressingMode AddressingMode() const { return fAddressingMode; }
  int32_t TargetCount() const { return fTargetCount; }
  int32_t SourceCount() const { return fSourceCount; }
  int32_t MaximumTotalConnects() const { return fMaximumTotalConnects; }
  int32_t MaximumConnectsPerTarget() const { return fMaximumConnectsPerTarget; }
  const EmberPlus::GlowParametersLocation& ParametersLocation() const { return fParametersLocation; }

  // Type, addressing mode, counts and parameters location (not identifier and description).
  void ReadGlowMatrix(const EmberPlus::GlowMatrix& iMatrix);
  // Applies one connection change to its target's source list: Absolute replaces the list,
  // Connect appends the sources not yet in it, Disconnect removes the first occurrence of each.
  void ReadGlowConnection(const EmberPlus::GlowConnection& iConnection);
  bool HasTarget(int32_t iTarget) const { return fConnections.contains(iTarget); }
  size_t TargetListCount() const { return fConnections.size(); }
  // How many sources the target's list holds; 0 when it has none.
  size_t SourceListLength(int32_t iTarget) const
  {
    const auto found = fConnections.find(iTarget);
    return found == fConnections.end() ? 0 : found->second.size();
  }
  // Every target that has a source list, ascending.
  std::vector<int32_t> GetTargets() const;
  // The target's sources ascending; empty when the target has no list.
  std::vector<int32_t> GetSourcesOfTarget(int32_t iTarget) const;

  // Writing a matrix is not supported: fails with EEmberPlusAssertion.
  void WriteGlowOutput(EmberPlus::GlowOutput& ioOutput, uint32_t iFieldMask) const override;

private:
  EmberPlus::EGlowMatrixType fMatrixType = EmberPlus::EGlowMatrixType::OneToN;
  EmberPlus::EGlowMatrixAddressingMode fAddressingMode = EmberPlus::EGlowMatrixAddressingMode::Linear;
  int32_t fTargetCount = 0;
  int32_t fSourceCount = 0;
  int32_t fMaximumTotalConnects = 0;
  int32_t fMaximumConnectsPerTarget = 0;
  EmberPlus::GlowParametersLocation fParametersLocation;
  std::map<int32_t, std::vector<int32_t>> fConnections;
};

// The consumer's copy of a provider's tree: a root node without identifier and with an empty path.
class TGlowTree {
public:
  TGlowTree();
  TGlowTree(const TGlowTree&) = delete;
  TGlowTree& operator=(const TGlowTree&) = delete;

  TGlowTreeNode& RootNode() const { return *fRootNode; }
  // Text encoding of identifiers and strings; UTF-8 unless set.
  TGlowTextEncoding Encoding() const { return fEncoding; }
  void SetEncoding(TGlowTextEncoding iEncoding) { fEncoding = iEncoding; }

  // Walks the numbers from the root through nodes; an empty path gives the root. Never fails.
  bool TryFindElementByPath(std::span<const int32_t> iPath, TGlowTreeElement*& oElement) const;
  // The same over the parts of iIdentifierPath split at "/" (empty parts kept).
  bool TryFindElementByIdentifierPath(const std::string& iIdentifierPath, TGlowTreeElement*& oElement) const;
  // Creates the missing nodes of the path; fails with "Element "<part>" exists but is not a node"
  // (nodes created before the failing part remain).
  TGlowTreeNode& FindOrCreateNode(const std::string& iIdentifierPath);
  // The parameter after the last "/" below the node before it (the root when there is no "/");
  // fails with "Element "<name>" exists but is not a parameter".
  TGlowTreeParameter& FindOrCreateParameter(const std::string& iIdentifierPath);

private:
  std::unique_ptr<TGlowTreeNode> fRootNode;
  TGlowTextEncoding fEncoding = TGlowTextEncoding::UTF8;
};
