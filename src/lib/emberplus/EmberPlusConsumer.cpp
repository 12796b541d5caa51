#include "lib/emberplus/EmberPlusConsumer.h"

#include "lib/emberplus/EmberPlusError.h"
#include "lib/emberplus/GlowWriter.h"
#include "lib/emberplus/S101.h"

#include <stdexcept>

using namespace EmberPlus;

namespace {

constexpr size_t PackageCapacity = 2048;

// The element of kind TElement that a report at iPath names, with whether it is new: the child at
// the path's last number when it is of that kind, else one added with iAdd and the report's
// identifier when no child has that number, iMayAdd holds and iAdmit (when assigned) admits its
// identifier path. Null when the parent is unknown or not a node, when another kind holds the
// number, or when nothing may be added.
template <class TElement>
TElement* FindOrAddElement(const TGlowTree& iTree, std::span<const int32_t> iPath, bool iMayAdd,
                           const std::string& iIdentifier, const TEmberPlusConsumer::TAdmitElementEvent& iAdmit,
                           TElement& (TGlowTreeNode::*iAdd)(int32_t, const std::string&), bool& oIsNew)
{
  if (iPath.empty())
    throw std::runtime_error("Path is empty");
  TGlowTreeElement* parentElement = nullptr;
  if (!iTree.TryFindElementByPath(iPath.first(iPath.size() - 1), parentElement))
    return nullptr;
  auto* parent = dynamic_cast<TGlowTreeNode*>(parentElement);
  if (!parent)
    return nullptr;
  TGlowTreeElement* child = nullptr;
  oIsNew = !parent->TryFindElementByNumber(iPath.back(), child);
  if (!oIsNew)
    return dynamic_cast<TElement*>(child);
  if (!iMayAdd)
    return nullptr;
  const std::string identifier = DecodeGlowText(iIdentifier, iTree.Encoding());
  if (iAdmit && !iAdmit(parent->ChildIdentifierPath(identifier)))
    return nullptr;
  return &(parent->*iAdd)(iPath.back(), identifier);
}

EGlowElementType ElementType(const TGlowTreeElement& iElement)
{
  if (dynamic_cast<const TGlowTreeMatrix*>(&iElement))
    return EGlowElementType::Matrix;
  if (dynamic_cast<const TGlowTreeParameter*>(&iElement))
    return EGlowElementType::Parameter;
  return EGlowElementType::Node;
}

}  // namespace

TEmberPlusConsumer::TEmberPlusConsumer() : fGlowReader(NewReader()) {}

TEmberPlusConsumer::~TEmberPlusConsumer() = default;

std::unique_ptr<GlowReader> TEmberPlusConsumer::NewReader()
{
  return std::make_unique<GlowReader>(GlowReaderCallbacks{
      [this](const EmberPlus::GlowNode& iNode, uint32_t iFields, std::span<const int32_t> iPath) {
        HandleReport("OnGlowNode", [&] { OnGlowNode(iNode, iFields, iPath); });
      },
      [this](const EmberPlus::GlowParameter& iParameter, uint32_t iFields, std::span<const int32_t> iPath) {
        HandleReport("OnGlowParameter", [&] { OnGlowParameter(iParameter, iFields, iPath); });
      },
      [this](const EmberPlus::GlowMatrix& iMatrix, std::span<const int32_t> iPath) {
        HandleReport("OnGlowMatrix", [&] { OnGlowMatrix(iMatrix, iPath); });
      },
      [this](const EmberPlus::GlowConnection& iConnection, std::span<const int32_t> iPath) {
        HandleReport("OnGlowConnection", [&] { OnGlowConnection(iConnection, iPath); });
      },
      [this](std::span<const uint8_t> iPackage) {
        HandleReport("OnGlowOtherPackage", [&] { OnGlowOtherPackage(iPackage); });
      },
      // Data the codec layer dropped: raised once all bytes are read, as the bare error.
      [](int iCode, const std::string& iText) { throw EEmberPlusError(iCode, iText); },
  });
}

template <class THandle>
void TEmberPlusConsumer::HandleReport(const char* iHandler, THandle&& iHandle)
{
  try {
    iHandle();
  } catch (const std::exception& e) {
    if (!OnDataReceivedException)
      throw;
    OnDataReceivedException(iHandler, e);
  }
}

void TEmberPlusConsumer::DataReceived(std::span<const uint8_t> iData)
{
  auto guard = Guard();
  fGlowReader->ReadBytes(iData);
}

void TEmberPlusConsumer::EnumerateRoot()
{
  auto guard = Guard();
  DoEnumerateElement(fTree.RootNode());
}

void TEmberPlusConsumer::ClearTree()
{
  auto guard = Guard();
  fTree.RootNode().Clear();
  fGlowReader = NewReader();
}

void TEmberPlusConsumer::DoEnumerateElement(const TGlowTreeElement& iElement)
{
  if (iElement.Path().size() > GlowMaxPathLength)
    throw EEmberPlusAssertion(__FILE__, __LINE__);
  // The command goes inside the element's own kind: a provider looks a matrix up as a matrix.
  SendGlowPackage([&](GlowOutput& ioOutput) {
    WriteQualifiedCommand(ioOutput, GlowCommand{}, iElement.Path(), ElementType(iElement));
  });
}

void TEmberPlusConsumer::SendGlowPackage(const std::function<void(GlowOutput&)>& iWrite)
{
  GlowOutput output(PackageCapacity);
  output.BeginPackage(true);
  iWrite(output);
  const auto package = output.FinishPackage();
  if (!package.empty() && OnSendBytes)
    OnSendBytes(package);
}

void TEmberPlusConsumer::SendParameterValue(std::span<const int32_t> iPath, const TGlowTreeValue& iValue)
{
  EmberPlus::GlowParameter parameter;
  iValue.ToGlowValue(parameter.Value, fTree.Encoding());
  SendGlowPackage(
      [&](GlowOutput& ioOutput) { WriteQualifiedParameter(ioOutput, parameter, GlowFieldValue, iPath); });
}

void TEmberPlusConsumer::SendParameterValueByIdentifierPath(const std::string& iIdentifierPath,
                                                            const TGlowTreeValue& iValue)
{
  auto guard = Guard();
  TGlowTreeElement* element = nullptr;
  if (!fTree.TryFindElementByIdentifierPath(iIdentifierPath, element))
    throw std::runtime_error("Unknown identifier path: " + iIdentifierPath);
  if (!dynamic_cast<TGlowTreeParameter*>(element))
    throw std::runtime_error("Not a parameter: " + iIdentifierPath);
  SendParameterValue(element->Path(), iValue);
}

void TEmberPlusConsumer::SendMatrixConnections(std::span<const int32_t> iPath,
                                               std::span<const TEmberPlusMatrixConnection> iConnections)
{
  SendGlowPackage([&](GlowOutput& ioOutput) {
    WriteConnectionsPrefix(ioOutput, iPath);
    for (const auto& connection : iConnections)
      WriteConnection(ioOutput, {connection.Target, connection.Sources, connection.Operation});
    WriteConnectionsSuffix(ioOutput);
  });
}

void TEmberPlusConsumer::SendMatrixConnectionByIdentifierPath(
    const std::string& iIdentifierPath, std::span<const TEmberPlusMatrixConnection> iConnections)
{
  auto guard = Guard();
  TGlowTreeElement* element = nullptr;
  if (!fTree.TryFindElementByIdentifierPath(iIdentifierPath, element))
    throw std::runtime_error("Unknown identifier path: " + iIdentifierPath);
  if (!dynamic_cast<TGlowTreeMatrix*>(element))
    throw std::runtime_error("Not a matrix: " + iIdentifierPath);
  SendMatrixConnections(element->Path(), iConnections);
}

void TEmberPlusConsumer::OnGlowNode(const EmberPlus::GlowNode& iNode, uint32_t iFields, std::span<const int32_t> iPath)
{
  bool isNew = false;
  auto* node = FindOrAddElement(fTree, iPath, iFields & GlowFieldIdentifier, iNode.Identifier, OnAdmitElement,
                                &TGlowTreeNode::AddNodeWithNumber, isNew);
  if (!node)
    return;
  node->ReadGlowNode(iNode, iFields);
  if (OnElementReceived)
    OnElementReceived(*node, iFields, isNew);
  if (OnNodeReceived)
    OnNodeReceived(*node, iFields, isNew);
  if (!isNew)
    return;
  bool enumerate = true;
  if (OnEnumerateNode)
    OnEnumerateNode(*node, enumerate);
  if (enumerate)
    DoEnumerateElement(*node);
}

void TEmberPlusConsumer::OnGlowParameter(const EmberPlus::GlowParameter& iParameter, uint32_t iFields,
                                         std::span<const int32_t> iPath)
{
  bool isNew = false;
  auto* parameter = FindOrAddElement(fTree, iPath, iFields & GlowFieldIdentifier, iParameter.Identifier,
                                     OnAdmitElement, &TGlowTreeNode::AddParameterWithNumber, isNew);
  if (!parameter)
    return;
  parameter->ReadGlowParameter(iParameter, iFields);
  if (OnElementReceived)
    OnElementReceived(*parameter, iFields, isNew);
  if (OnParameterReceived)
    OnParameterReceived(*parameter, iFields, isNew);
}

void TEmberPlusConsumer::OnGlowMatrix(const EmberPlus::GlowMatrix& iMatrix, std::span<const int32_t> iPath)
{
  // A matrix report always carries what a matrix needs, so no field decides whether it is added.
  bool isNew = false;
  auto* matrix = FindOrAddElement(fTree, iPath, true, iMatrix.Identifier, OnAdmitElement,
                                  &TGlowTreeNode::AddMatrixWithNumber, isNew);
  if (!matrix)
    return;
  matrix->ReadGlowMatrix(iMatrix);
  // The matrix record has no field flags: a description the report leaves out arrives empty and
  // keeps the one held. The connection captions the matrix with it.
  if (!iMatrix.Description.empty())
    matrix->SetDescription(DecodeGlowText(iMatrix.Description, fTree.Encoding()));
  if (OnElementReceived)
    OnElementReceived(*matrix, 0, isNew);
  if (OnMatrixReceived)
    OnMatrixReceived(*matrix, isNew);
  if (!isNew)
    return;
  bool enumerate = true;
  if (OnEnumerateMatrix)
    OnEnumerateMatrix(*matrix, enumerate);
  if (enumerate)
    DoEnumerateElement(*matrix);
}

void TEmberPlusConsumer::OnGlowConnection(const EmberPlus::GlowConnection& iConnection, std::span<const int32_t> iPath)
{
  TGlowTreeElement* element = nullptr;
  if (!fTree.TryFindElementByPath(iPath, element))
    return;
  auto* matrix = dynamic_cast<TGlowTreeMatrix*>(element);
  if (!matrix)
    return;
  const bool newTarget = !matrix->HasTarget(iConnection.Target);
  if (newTarget && matrix->TargetListCount() >= MaxMatrixTargets)
    return;
  const size_t held = iConnection.Operation == EGlowConnectionOperation::Connect
                          ? matrix->SourceListLength(iConnection.Target)
                          : 0;
  if (held + iConnection.Sources.size() > MaxSourcesPerTarget)
    return;
  matrix->ReadGlowConnection(iConnection);
  if (OnMatrixConnectionChanged)
    OnMatrixConnectionChanged(*matrix, iConnection.Target);
}

void TEmberPlusConsumer::OnGlowOtherPackage(std::span<const uint8_t> iPackage)
{
  if (S101::IsKeepAliveRequest(iPackage) && OnSendBytes)
    OnSendBytes(S101::KeepAliveResponse(0));
}
