#include "Protocols/EmberPlus/EmberPlusConsumerConnection.h"

#include "Classes/Format.h"
#include "Protocols/EmberPlus/EmberPlusValues.h"
#include "lib/emberplus/EmberPlusError.h"

using EmberPlus::GlowFieldValue;
using enum TParameterFlag;

bool EmberPlusFilterSelects(const std::vector<std::string>& iFilters, const std::string& iIdentifierPath)
{
  if (iFilters.empty())
    return true;
  for (const auto& filter : iFilters)
    if (filter.starts_with(iIdentifierPath) || iIdentifierPath.starts_with(filter))
      return true;
  return false;
}

TEmberPlusConsumerConnection::TEmberPlusConsumerConnection(const TConnectionContext& iContext,
                                                           TBaseConnectionConfigData& iConfigData)
  : TBaseBufferedAsyncTCPConnection(iContext, iConfigData),
    fEmberConfigData(dynamic_cast<const TEmberPlusConsumerConnectionConfigData&>(iConfigData))
{
  fConsumer.OnSendBytes = [this](const std::vector<uint8_t>& iData) { ConsumerSendBytes(iData); };
  fConsumer.OnEnumerateNode = [this](TGlowTreeNode& iNode, bool& oEnumerate) {
    ConsumerEnumerateNode(iNode, oEnumerate);
  };
  fConsumer.OnParameterReceived = [this](TGlowTreeParameter& iParameter, uint32_t iFields, bool iIsNew) {
    ConsumerParameterReceived(iParameter, iFields, iIsNew);
  };
  fConsumer.OnMatrixReceived = [this](TGlowTreeMatrix& iMatrix, bool iIsNew) { ConsumerMatrixReceived(iMatrix, iIsNew); };
  fConsumer.OnMatrixConnectionChanged = [this](TGlowTreeMatrix& iMatrix, int32_t iTarget) {
    ConsumerMatrixConnectionChanged(iMatrix, iTarget);
  };
  fConsumer.OnDataReceivedException = [this](const std::string& iHandler, const std::exception& iError) {
    ConsumerDataReceivedException(iHandler, iError);
  };
  // Every element kept for the provider (node, parameter, matrix) counts against the parameter
  // limit, so that the tree is bounded too.
  fConsumer.OnAdmitElement = [this](const std::string& iIdentifierPath) { return AdmitParameter(iIdentifierPath); };
}

TEmberPlusConsumerConnection::~TEmberPlusConsumerConnection()
{
  // No client thread may call into the consumer or the table while they go.
  TCPClient().SetActive(false);
}

void TEmberPlusConsumerConnection::RenewTree()
{
  auto guard = fConsumer.Guard();
  fConsumer.ClearTree();
  fMatrixTexts.clear();
  fChangedMatrices.clear();
  std::lock_guard tableGuard(fParameterInfoLock);
  fParameterInfo.clear();
}

void TEmberPlusConsumerConnection::ClientNewConnection(TBaseSimpleTCPClient& iSender)
{
  TBaseBufferedAsyncTCPConnection::ClientNewConnection(iSender);
  RenewTree();
  fConsumer.EnumerateRoot();
}

void TEmberPlusConsumerConnection::ClientDisconnect(TBaseSimpleTCPClient& iSender)
{
  TBaseBufferedAsyncTCPConnection::ClientDisconnect(iSender);
  RenewTree();
}

void TEmberPlusConsumerConnection::ClientData(TBaseSimpleTCPClient& iSender, const std::vector<uint8_t>& iData)
{
  TBaseBufferedAsyncTCPConnection::ClientData(iSender, iData);
  TPublishBatch batch(*this);  // a reply reports many elements
  // One lock over the reading and the publishing: the matrices read about stay in the tree.
  auto guard = fConsumer.Guard();
  // What the provider sends wrongly it may send at its own rate: the errors are summed up.
  try {
    fConsumer.DataReceived(iData);
  } catch (const EmberPlus::EEmberPlusError& e) {
    LogPeerError(TLogLevel::llError, Format("EmberPlus error %d", e.Code()), e.what());
  } catch (const std::exception& e) {
    LogPeerError(TLogLevel::llError, "EmberPlus", e.what());
  }
  PublishChangedMatrixTexts();
}

void TEmberPlusConsumerConnection::PublishChangedMatrixTexts()
{
  for (const TGlowTreeMatrix* matrix : fChangedMatrices) {
    auto& info = fMatrixTexts.at(matrix);
    info.Changed = false;
    UpdateParameter(matrix->IdentifierPath(), info.Text.Text(), false);
  }
  fChangedMatrices.clear();
}

void TEmberPlusConsumerConnection::ConsumerSendBytes(const std::vector<uint8_t>& iData)
{
  fAsyncTCPClient.Write(iData);
}

void TEmberPlusConsumerConnection::ConsumerEnumerateNode(TGlowTreeNode& iNode, bool& oEnumerate)
{
  oEnumerate = EmberPlusFilterSelects(fEmberConfigData.ParameterFilter, iNode.IdentifierPath());
}

void TEmberPlusConsumerConnection::ConsumerParameterReceived(TGlowTreeParameter& iParameter, uint32_t iFields,
                                                             bool iIsNew)
{
  const std::string& path = iParameter.IdentifierPath();
  if (iIsNew) {
    {
      std::lock_guard guard(fParameterInfoLock);
      fParameterInfo[path] = {TEmberParameterType::ecptParameter, &iParameter, nullptr, 0};
    }
    DeclareParameter(TParameterInfo(
        path, iParameter.Description(), "",
        TParameterValueDefinition(GlowTypeToParameterValueType(iParameter.EffectiveParameterType())),
        GlowAccessToParameterFlags(iParameter)));
  }
  if (iFields & GlowFieldValue)
    UpdateParameter(path, GlowValueToParameterValue(iParameter.Value(), iParameter.EffectiveFactor()), false);
}

void TEmberPlusConsumerConnection::ConsumerMatrixReceived(TGlowTreeMatrix& iMatrix, bool iIsNew)
{
  const auto support = fEmberConfigData.MatrixSupport;
  if (support == TEmberPlusMatrixSupport::msDisabled || !iIsNew)
    return;
  const std::string& path = iMatrix.IdentifierPath();
  {
    std::lock_guard guard(fParameterInfoLock);
    fParameterInfo[path] = {TEmberParameterType::ecptMatrix, nullptr, &iMatrix, 0};
  }
  const TParameterFlags flags =
      support == TEmberPlusMatrixSupport::msSimple ? TParameterFlags{tsCanRead, tsCanWrite} : TParameterFlags{tsCanWrite};
  DeclareParameter(TParameterInfo(path, iMatrix.Description(), "", TParameterValueDefinition::NewString(), flags));
}

void TEmberPlusConsumerConnection::ConsumerMatrixConnectionChanged(TGlowTreeMatrix& iMatrix, int32_t iTarget)
{
  switch (fEmberConfigData.MatrixSupport) {
  case TEmberPlusMatrixSupport::msSimple: {
    // A directory reply reports every target: the whole text is published once for all of them,
    // after the received bytes are read.
    auto& info = fMatrixTexts[&iMatrix];
    info.Text.UpdateTarget(iMatrix, iTarget);
    if (!info.Changed)
      fChangedMatrices.push_back(&iMatrix);
    info.Changed = true;
    break;
  }
  case TEmberPlusMatrixSupport::msExpand: {
    const std::string path = Format("%s/%d", iMatrix.IdentifierPath(), iTarget);
    if (!AdmitParameter(path))
      break;
    bool isNew = false;
    {
      std::lock_guard guard(fParameterInfoLock);
      isNew = fParameterInfo
                  .try_emplace(path, TEmberParameterInfo{TEmberParameterType::ecptMatrixTarget, nullptr, &iMatrix, iTarget})
                  .second;
    }
    if (isNew)
      DeclareParameter(TParameterInfo(path, "", "", TParameterValueDefinition::NewString(), {tsCanRead, tsCanWrite}));
    UpdateParameter(path, FormatMatrixSources(iMatrix.GetSourcesOfTarget(iTarget)), false);
    break;
  }
  default: break;
  }
}

void TEmberPlusConsumerConnection::ConsumerDataReceivedException(const std::string& iHandler,
                                                                 const std::exception& iError)
{
  LogPeerError(TLogLevel::llError, iHandler, Format("%s: %s", iHandler, iError.what()));
}

void TEmberPlusConsumerConnection::DoSetParameter(TSetParameterInfo& ioInfo)
{
  TBaseBufferedAsyncTCPConnection::DoSetParameter(ioInfo);
  // The tree's elements belong to the consumer's lock: held from the look-up to the send.
  auto guard = fConsumer.Guard();
  TEmberParameterInfo entry;
  {
    std::lock_guard tableGuard(fParameterInfoLock);
    const auto found = fParameterInfo.find(ioInfo.Parameter);
    if (found == fParameterInfo.end())
      return;
    entry = found->second;
  }
  SetElement(entry, ioInfo);
}

void TEmberPlusConsumerConnection::SetElement(const TEmberParameterInfo& iEntry, TSetParameterInfo& ioInfo)
{
  switch (iEntry.ParameterType) {
  case TEmberParameterType::ecptParameter: {
    const auto& parameter = *iEntry.Parameter;
    const auto value =
        ParameterValueToGlowValue(ioInfo.Value, parameter.EffectiveParameterType(), parameter.EffectiveFactor());
    if (!value)
      return;
    fConsumer.SendParameterValue(parameter.Path(), *value);
    break;
  }
  case TEmberParameterType::ecptMatrix: {
    const auto connections = ParseMatrixSetText(ioInfo.Value.ToString());
    if (connections.empty())
      return;
    fConsumer.SendMatrixConnections(iEntry.Matrix->Path(), connections);
    break;
  }
  case TEmberParameterType::ecptMatrixTarget: {
    const auto connection = ParseMatrixTargetSetText(ioInfo.Value.ToString(), iEntry.Target);
    if (!connection)
      return;
    fConsumer.SendMatrixConnections(iEntry.Matrix->Path(), {&*connection, 1});
    break;
  }
  }
  ioInfo.Handled = true;
}
