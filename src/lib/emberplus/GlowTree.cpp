#include "lib/emberplus/GlowTree.h"

#include "lib/emberplus/EmberPlusError.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_set>

using namespace EmberPlus;

namespace {

std::vector<std::string> SplitIdentifierPath(const std::string& iIdentifierPath)
{
  std::vector<std::string> parts;
  if (iIdentifierPath.empty())
    return parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = iIdentifierPath.find('/', start);
    parts.push_back(iIdentifierPath.substr(start, slash - start));
    if (slash == std::string::npos)
      return parts;
    start = slash + 1;
  }
}

bool BeginsWithLetterOrUnderscore(const std::string& iText)
{
  if (iText.empty())
    return false;
  const char c = iText.front();
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace

// --- TGlowTreeElement ---

TGlowTreeElement::TGlowTreeElement(TGlowTree& iTree, TGlowTreeNode* iParent, std::vector<int32_t> iPath,
                                   std::string iIdentifier)
    : fTree(iTree),
      fParent(iParent),
      fNumber(iPath.empty() ? 0 : iPath.back()),
      fPath(std::move(iPath)),
      fIdentifier(std::move(iIdentifier))
{
  fIdentifierPath = fParent ? fParent->ChildIdentifierPath(fIdentifier) : fIdentifier;
  fEscapedIdentifier = BeginsWithLetterOrUnderscore(fIdentifier) ? fIdentifier : "_" + fIdentifier;
}

void TGlowTreeElement::SetField(uint32_t iField, bool iSet)
{
  fFields = iSet ? fFields | iField : fFields & ~iField;
}

void TGlowTreeElement::SetDescription(const std::string& iDescription)
{
  fDescription = iDescription;
  SetField(GlowFieldDescription, !iDescription.empty());
}

// --- TGlowTreeNode ---

std::vector<TGlowTreeElement*> TGlowTreeNode::Children() const
{
  std::vector<TGlowTreeElement*> children;
  children.reserve(fChildren.size());
  for (const auto& [number, child] : fChildren)
    children.push_back(child.get());
  return children;
}

void TGlowTreeNode::CheckIdentifierFree(const std::string& iIdentifier) const
{
  if (fChildrenByIdentifier.contains(iIdentifier))
    throw std::runtime_error("Duplicate identifier: " + fIdentifierPath + "/" + iIdentifier);
}

template <class TElement>
TElement& TGlowTreeNode::AddChild(int32_t iNumber, const std::string& iIdentifier)
{
  if (fChildren.contains(iNumber))
    throw std::runtime_error("Duplicates not allowed");
  std::vector<int32_t> path = fPath;
  path.push_back(iNumber);
  auto child = std::make_unique<TElement>(fTree, this, std::move(path), iIdentifier);
  TElement& added = *child;
  fChildren.emplace(iNumber, std::move(child));
  fChildrenByIdentifier.emplace(iIdentifier, &added);
  // One above the highest number so far; provider numbers reach 2^31 - 1, so it stops there.
  const int64_t next = std::max<int64_t>(fNextFreeNumber, iNumber) + 1;
  fNextFreeNumber = static_cast<int32_t>(std::min<int64_t>(next, std::numeric_limits<int32_t>::max()));
  return added;
}

TGlowTreeNode& TGlowTreeNode::AddNodeWithNumber(int32_t iNumber, const std::string& iIdentifier)
{
  if (fChildren.contains(iNumber))
    throw std::runtime_error("Duplicate number: " + std::to_string(iNumber));
  CheckIdentifierFree(iIdentifier);
  return AddChild<TGlowTreeNode>(iNumber, iIdentifier);
}

TGlowTreeParameter& TGlowTreeNode::AddParameterWithNumber(int32_t iNumber, const std::string& iIdentifier)
{
  CheckIdentifierFree(iIdentifier);
  return AddChild<TGlowTreeParameter>(iNumber, iIdentifier);
}

TGlowTreeMatrix& TGlowTreeNode::AddMatrixWithNumber(int32_t iNumber, const std::string& iIdentifier)
{
  CheckIdentifierFree(iIdentifier);
  return AddChild<TGlowTreeMatrix>(iNumber, iIdentifier);
}

TGlowTreeNode& TGlowTreeNode::AddNode(const std::string& iIdentifier)
{
  return AddNodeWithNumber(fNextFreeNumber, iIdentifier);
}

TGlowTreeParameter& TGlowTreeNode::AddParameter(const std::string& iIdentifier)
{
  return AddParameterWithNumber(fNextFreeNumber, iIdentifier);
}

void TGlowTreeNode::Clear()
{
  fChildrenByIdentifier.clear();
  fChildren.clear();
}

std::string TGlowTreeNode::ChildIdentifierPath(const std::string& iIdentifier) const
{
  return fIdentifierPath.empty() ? iIdentifier : fIdentifierPath + "/" + iIdentifier;
}

bool TGlowTreeNode::TryFindElementByNumber(int32_t iNumber, TGlowTreeElement*& oElement) const
{
  const auto found = fChildren.find(iNumber);
  oElement = found == fChildren.end() ? nullptr : found->second.get();
  return oElement != nullptr;
}

bool TGlowTreeNode::TryFindElementByIdentifier(const std::string& iIdentifier, TGlowTreeElement*& oElement) const
{
  const auto found = fChildrenByIdentifier.find(iIdentifier);
  oElement = found == fChildrenByIdentifier.end() ? nullptr : found->second;
  return oElement != nullptr;
}

void TGlowTreeNode::ReadGlowNode(const GlowNode& iNode, uint32_t iFields)
{
  if (iFields & GlowFieldIdentifier)
    SetField(GlowFieldIdentifier, true);
  if (iFields & GlowFieldDescription) {
    fDescription = DecodeGlowText(iNode.Description, fTree.Encoding());
    SetField(GlowFieldDescription, true);
  }
  if (iFields & GlowFieldIsOnline) {
    fIsOnline = iNode.IsOnline;
    SetField(GlowFieldIsOnline, true);
  }
  if (iFields & GlowFieldIsRoot) {
    fIsRoot = iNode.IsRoot;
    SetField(GlowFieldIsRoot, true);
  }
}

void TGlowTreeNode::WriteGlowOutput(GlowOutput& ioOutput, uint32_t iFieldMask) const
{
  const auto encoding = fTree.Encoding();
  GlowNode node;
  node.Identifier = EncodeGlowText(fEscapedIdentifier, encoding);
  node.Description = EncodeGlowText(fDescription, encoding);
  node.IsOnline = fIsOnline;
  node.IsRoot = fIsRoot;
  WriteQualifiedNode(ioOutput, node, fFields & iFieldMask, fPath);
}

// --- TGlowTreeParameter ---

void TGlowTreeParameter::SetValue(const TGlowTreeValue& iValue)
{
  fValue = iValue;
  fParameterType = iValue.ParameterType;
  SetField(GlowFieldValue, true);
}

void TGlowTreeParameter::SetMinimum(const GlowMinMax& iMinimum)
{
  fMinimum = iMinimum;
  SetField(GlowFieldMinimum, true);
}

void TGlowTreeParameter::SetMaximum(const GlowMinMax& iMaximum)
{
  fMaximum = iMaximum;
  SetField(GlowFieldMaximum, true);
}

void TGlowTreeParameter::SetAccess(EGlowAccess iAccess)
{
  fAccess = iAccess;
  SetField(GlowFieldAccess, true);
}

void TGlowTreeParameter::SetFormat(const std::string& iFormat)
{
  fFormat = iFormat;
  SetField(GlowFieldFormat, true);
}

void TGlowTreeParameter::SetFactor(int32_t iFactor)
{
  fFactor = iFactor;
  SetField(GlowFieldFactor, true);
}

void TGlowTreeParameter::SetStep(int32_t iStep)
{
  fStep = iStep;
  SetField(GlowFieldStep, true);
}

void TGlowTreeParameter::SetDefaultValue(const TGlowTreeValue& iDefaultValue)
{
  fDefaultValue = iDefaultValue;
  SetField(GlowFieldDefaultValue, true);
}

void TGlowTreeParameter::SetParameterType(EGlowParameterType iParameterType)
{
  fParameterType = iParameterType;
  SetField(GlowFieldType, true);
}

void TGlowTreeParameter::SetFormula(const std::string& iFormula)
{
  fFormula = iFormula;
  SetField(GlowFieldFormula, true);
}

void TGlowTreeParameter::SetEnumeration(const std::string& iEnumeration)
{
  fEnumeration = iEnumeration;
  SetField(GlowFieldEnumeration, true);
}

EGlowParameterType TGlowTreeParameter::EffectiveParameterType() const
{
  if (fFields & GlowFieldValue)
    return fValue.ParameterType;
  if (fFields & GlowFieldType)
    return fParameterType;
  return EGlowParameterType::None;
}

int32_t TGlowTreeParameter::EffectiveFactor() const
{
  return (fFields & GlowFieldFactor) ? fFactor : 1;
}

void TGlowTreeParameter::ReadGlowParameter(const GlowParameter& iParameter, uint32_t iFields)
{
  const auto encoding = fTree.Encoding();
  if (iFields & GlowFieldIdentifier)
    SetField(GlowFieldIdentifier, true);
  if (iFields & GlowFieldDescription) {
    fDescription = DecodeGlowText(iParameter.Description, encoding);
    SetField(GlowFieldDescription, true);
  }
  if (iFields & GlowFieldValue)
    SetValue(TGlowTreeValue::FromGlowValue(iParameter.Value, encoding));
  if (iFields & GlowFieldMinimum)
    SetMinimum(iParameter.Minimum);
  if (iFields & GlowFieldMaximum)
    SetMaximum(iParameter.Maximum);
  if (iFields & GlowFieldAccess)
    SetAccess(iParameter.Access);
  if (iFields & GlowFieldFormat)
    SetFormat(DecodeGlowText(iParameter.Format, encoding));
  if (iFields & GlowFieldFactor)
    SetFactor(iParameter.Factor);
  if (iFields & GlowFieldIsOnline) {
    fIsOnline = iParameter.IsOnline;
    SetField(GlowFieldIsOnline, true);
  }
  if (iFields & GlowFieldStep)
    SetStep(iParameter.Step);
  if (iFields & GlowFieldDefaultValue)
    SetDefaultValue(TGlowTreeValue::FromGlowValue(iParameter.DefaultValue, encoding));
  if (iFields & GlowFieldType)
    SetParameterType(iParameter.Type);
  if (iFields & GlowFieldFormula)
    SetFormula(DecodeGlowText(iParameter.Formula, encoding));
  if (iFields & GlowFieldEnumeration)
    SetEnumeration(DecodeGlowText(iParameter.Enumeration, encoding));
}

void TGlowTreeParameter::WriteGlowOutput(GlowOutput& ioOutput, uint32_t iFieldMask) const
{
  const auto encoding = fTree.Encoding();
  GlowParameter parameter;
  if (fFields & GlowFieldIdentifier)
    parameter.Identifier = EncodeGlowText(fEscapedIdentifier, encoding);
  if (fFields & GlowFieldDescription)
    parameter.Description = EncodeGlowText(fDescription, encoding);
  if (fFields & GlowFieldValue)
    fValue.ToGlowValue(parameter.Value, encoding);
  parameter.Minimum = fMinimum;
  parameter.Maximum = fMaximum;
  parameter.Access = fAccess;
  if (fFields & GlowFieldFormat)
    parameter.Format = EncodeGlowText(fFormat, encoding);
  parameter.Factor = fFactor;
  parameter.IsOnline = fIsOnline;
  parameter.Step = fStep;
  if (fFields & GlowFieldDefaultValue)
    fDefaultValue.ToGlowValue(parameter.DefaultValue, encoding);
  parameter.Type = fParameterType;
  if (fFields & GlowFieldFormula)
    parameter.Formula = EncodeGlowText(fFormula, encoding);
  if (fFields & GlowFieldEnumeration)
    parameter.Enumeration = EncodeGlowText(fEnumeration, encoding);
  WriteQualifiedParameter(ioOutput, parameter, fFields & iFieldMask, fPath);
}

// --- TGlowTreeMatrix ---

void TGlowTreeMatrix::ReadGlowMatrix(const GlowMatrix& iMatrix)
{
  fMatrixType = iMatrix.Type;
  fAddressingMode = iMatrix.AddressingMode;
  fTargetCount = iMatrix.TargetCount;
  fSourceCount = iMatrix.SourceCount;
  fMaximumTotalConnects = iMatrix.MaximumTotalConnects;
  fMaximumConnectsPerTarget = iMatrix.MaximumConnectsPerTarget;
  fParametersLocation = iMatrix.ParametersLocation;
}

void TGlowTreeMatrix::ReadGlowConnection(const GlowConnection& iConnection)
{
  auto& sources = fConnections[iConnection.Target];
  // Sets keep the work linear: a provider may send long source lists.
  switch (iConnection.Operation) {
  case EGlowConnectionOperation::Absolute: sources = iConnection.Sources; break;
  case EGlowConnectionOperation::Connect: {
    std::unordered_set<int32_t> present(sources.begin(), sources.end());
    for (int32_t source : iConnection.Sources)
      if (present.insert(source).second)
        sources.push_back(source);
    break;
  }
  case EGlowConnectionOperation::Disconnect: {
    std::unordered_map<int32_t, size_t> toRemove;
    for (int32_t source : iConnection.Sources)
      ++toRemove[source];
    std::erase_if(sources, [&](int32_t iSource) {
      const auto found = toRemove.find(iSource);
      if (found == toRemove.end() || found->second == 0)
        return false;
      --found->second;
      return true;
    });
    break;
  }
  default: break;
  }
}

std::vector<int32_t> TGlowTreeMatrix::GetTargets() const
{
  std::vector<int32_t> targets;
  targets.reserve(fConnections.size());
  for (const auto& [target, sources] : fConnections)
    targets.push_back(target);
  return targets;
}

std::vector<int32_t> TGlowTreeMatrix::GetSourcesOfTarget(int32_t iTarget) const
{
  const auto found = fConnections.find(iTarget);
  if (found == fConnections.end())
    return {};
  std::vector<int32_t> sources = found->second;
  std::sort(sources.begin(), sources.end());
  return sources;
}

void TGlowTreeMatrix::WriteGlowOutput(GlowOutput&, uint32_t) const
{
  throw EEmberPlusAssertion(__FILE__, __LINE__);
}

// --- TGlowTree ---

TGlowTree::TGlowTree() : fRootNode(std::make_unique<TGlowTreeNode>(*this, nullptr, std::vector<int32_t>{}, "")) {}

bool TGlowTree::TryFindElementByPath(std::span<const int32_t> iPath, TGlowTreeElement*& oElement) const
{
  TGlowTreeElement* current = fRootNode.get();
  for (int32_t number : iPath) {
    const auto* node = dynamic_cast<const TGlowTreeNode*>(current);
    if (!node || !node->TryFindElementByNumber(number, current)) {
      oElement = nullptr;
      return false;
    }
  }
  oElement = current;
  return true;
}

bool TGlowTree::TryFindElementByIdentifierPath(const std::string& iIdentifierPath, TGlowTreeElement*& oElement) const
{
  TGlowTreeElement* current = fRootNode.get();
  for (const auto& part : SplitIdentifierPath(iIdentifierPath)) {
    const auto* node = dynamic_cast<const TGlowTreeNode*>(current);
    if (!node || !node->TryFindElementByIdentifier(part, current)) {
      oElement = nullptr;
      return false;
    }
  }
  oElement = current;
  return true;
}

TGlowTreeNode& TGlowTree::FindOrCreateNode(const std::string& iIdentifierPath)
{
  TGlowTreeNode* current = fRootNode.get();
  for (const auto& part : SplitIdentifierPath(iIdentifierPath)) {
    TGlowTreeElement* child = nullptr;
    if (!current->TryFindElementByIdentifier(part, child)) {
      current = &current->AddNode(part);
      continue;
    }
    current = dynamic_cast<TGlowTreeNode*>(child);
    if (!current)
      throw std::runtime_error("Element \"" + part + "\" exists but is not a node");
  }
  return *current;
}

TGlowTreeParameter& TGlowTree::FindOrCreateParameter(const std::string& iIdentifierPath)
{
  const size_t slash = iIdentifierPath.rfind('/');
  const std::string nodePath = slash == std::string::npos ? std::string() : iIdentifierPath.substr(0, slash);
  const std::string name = slash == std::string::npos ? iIdentifierPath : iIdentifierPath.substr(slash + 1);
  TGlowTreeNode& node = FindOrCreateNode(nodePath);
  TGlowTreeElement* child = nullptr;
  if (!node.TryFindElementByIdentifier(name, child))
    return node.AddParameter(name);
  auto* parameter = dynamic_cast<TGlowTreeParameter*>(child);
  if (!parameter)
    throw std::runtime_error("Element \"" + name + "\" exists but is not a parameter");
  return *parameter;
}
