#pragma once

#include "lib/emberplus/EmberPlusBase.h"
#include "lib/emberplus/GlowReader.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// One change of a matrix target's sources, as a consumer asks a provider for it.
struct TEmberPlusMatrixConnection {
  int32_t Target = 0;
  std::vector<int32_t> Sources;
  EmberPlus::EGlowConnectionOperation Operation = EmberPlus::EGlowConnectionOperation::Absolute;
};

// The consumer side of Ember+ without a transport: it is fed what a provider sends, keeps the
// provider's tree, asks for the directory of every new node and matrix, answers keep-alive
// requests and encodes parameter writes and matrix connection changes. Every package it builds
// goes to OnSendBytes; its owner sends it and feeds the answers to DataReceived.
//
// Everything the provider sends is untrusted: the codec layer bounds frames, messages and paths;
// a report under an unknown parent or for an element of another kind changes nothing; a matrix
// holds a bounded number of targets and sources.
//
// DataReceived, EnumerateRoot, ClearTree and the by-identifier sends take the lock; the events
// fired from received data run under it. SendParameterValue and SendMatrixConnections take none,
// so OnSendBytes may be called on several threads at once. Assign the events before the first call.
class TEmberPlusConsumer : public TEmberPlusBase {
public:
  using TSendBytesEvent = std::function<void(const std::vector<uint8_t>& iData)>;
  using TElementReceivedEvent = std::function<void(TGlowTreeElement& iElement, uint32_t iFields, bool iIsNew)>;
  using TNodeReceivedEvent = std::function<void(TGlowTreeNode& iNode, uint32_t iFields, bool iIsNew)>;
  using TParameterReceivedEvent = std::function<void(TGlowTreeParameter& iParameter, uint32_t iFields, bool iIsNew)>;
  using TMatrixReceivedEvent = std::function<void(TGlowTreeMatrix& iMatrix, bool iIsNew)>;
  using TMatrixConnectionChangedEvent = std::function<void(TGlowTreeMatrix& iMatrix, int32_t iTarget)>;
  using TEnumerateNodeEvent = std::function<void(TGlowTreeNode& iNode, bool& oEnumerate)>;
  using TEnumerateMatrixEvent = std::function<void(TGlowTreeMatrix& iMatrix, bool& oEnumerate)>;
  using THandlerExceptionEvent = std::function<void(const std::string& iHandler, const std::exception& iError)>;
  using TAdmitElementEvent = std::function<bool(const std::string& iIdentifierPath)>;

  // A matrix keeps source lists for at most this many targets, each of at most this many sources;
  // a connection report beyond either is ignored.
  static constexpr size_t MaxMatrixTargets = 65536;
  static constexpr size_t MaxSourcesPerTarget = 65536;

  TEmberPlusConsumer();
  ~TEmberPlusConsumer() override;

  // Reads the bytes under the lock; the events run inside this call. An error in a report's
  // handling goes to OnDataReceivedException with the handler's name ("OnGlowNode",
  // "OnGlowParameter", "OnGlowMatrix", "OnGlowConnection", "OnGlowOtherPackage") when assigned,
  // else it leaves this call. Received data that the codec layer drops leaves this call as an
  // EEmberPlusError once all bytes are read.
  void DataReceived(std::span<const uint8_t> iData);
  // Asks for the root's directory.
  void EnumerateRoot();
  // Frees every element and forgets a partly received frame: what follows is a new link.
  void ClearTree();

  // One package writing iValue to the parameter at iPath. A value of no type goes out as the
  // INTEGER 0, as a trigger does.
  void SendParameterValue(std::span<const int32_t> iPath, const TGlowTreeValue& iValue);
  // Fails with "Unknown identifier path: <path>" or "Not a parameter: <path>" and sends nothing.
  void SendParameterValueByIdentifierPath(const std::string& iIdentifierPath, const TGlowTreeValue& iValue);
  // One package with the connections for the matrix at iPath, in order.
  void SendMatrixConnections(std::span<const int32_t> iPath, std::span<const TEmberPlusMatrixConnection> iConnections);
  // Fails with "Unknown identifier path: <path>" or "Not a matrix: <path>" and sends nothing.
  void SendMatrixConnectionByIdentifierPath(const std::string& iIdentifierPath,
                                            std::span<const TEmberPlusMatrixConnection> iConnections);

  TSendBytesEvent OnSendBytes;
  TElementReceivedEvent OnElementReceived;
  TNodeReceivedEvent OnNodeReceived;
  TParameterReceivedEvent OnParameterReceived;
  TMatrixReceivedEvent OnMatrixReceived;
  TMatrixConnectionChangedEvent OnMatrixConnectionChanged;
  TEnumerateNodeEvent OnEnumerateNode;
  TEnumerateMatrixEvent OnEnumerateMatrix;
  THandlerExceptionEvent OnDataReceivedException;
  // Asked before a reported element is added to the tree, with its identifier path: false leaves
  // it out, and the reports below it then find no parent. Unassigned, every element is added.
  TAdmitElementEvent OnAdmitElement;

private:
  std::unique_ptr<EmberPlus::GlowReader> NewReader();
  // Sends a GetDirectory for the element's path; fails with EEmberPlusAssertion beyond 32 numbers.
  void DoEnumerateElement(const TGlowTreeElement& iElement);
  // Builds one package with iWrite and hands it to OnSendBytes; fails with EEmberPlusError when
  // it does not fit 2048 bytes.
  void SendGlowPackage(const std::function<void(EmberPlus::GlowOutput&)>& iWrite);
  template <class THandle>
  void HandleReport(const char* iHandler, THandle&& iHandle);

  void OnGlowNode(const EmberPlus::GlowNode& iNode, uint32_t iFields, std::span<const int32_t> iPath);
  void OnGlowParameter(const EmberPlus::GlowParameter& iParameter, uint32_t iFields, std::span<const int32_t> iPath);
  void OnGlowMatrix(const EmberPlus::GlowMatrix& iMatrix, std::span<const int32_t> iPath);
  void OnGlowConnection(const EmberPlus::GlowConnection& iConnection, std::span<const int32_t> iPath);
  void OnGlowOtherPackage(std::span<const uint8_t> iPackage);

  std::unique_ptr<EmberPlus::GlowReader> fGlowReader;
};
