#pragma once

#include "Classes/BaseTCPConnection.h"
#include "Protocols/EmberPlus/EmberPlusConsumerConnectionConfigData.h"
#include "Protocols/EmberPlus/EmberPlusMatrixTexts.h"
#include "lib/emberplus/EmberPlusConsumer.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// Whether the node at iIdentifierPath is walked: always with no filters, else when a filter begins
// with the path (an ancestor of what the filter selects) or the path begins with a filter (inside
// it). Letter case counts; an empty filter selects everything.
bool EmberPlusFilterSelects(const std::vector<std::string>& iFilters, const std::string& iIdentifierPath);

// One Ember+ provider over TCP. The provider's tree is walked from the root when the link comes up
// (below the filters' nodes only) and forgotten when it goes down. Its parameters become parameters
// of the connection at their identifier paths as they are found, its matrices text parameters when
// the configuration asks for them; set requests become parameter writes and connection changes.
// Nothing is echoed: the provider reports what it took.
class TEmberPlusConsumerConnection final : public TBaseBufferedAsyncTCPConnection {
public:
  enum class TEmberParameterType { ecptParameter, ecptMatrix, ecptMatrixTarget };

  // The tree element behind a declared path. The element belongs to the consumer's tree and is
  // only touched under the consumer's lock.
  struct TEmberParameterInfo {
    TEmberParameterType ParameterType = TEmberParameterType::ecptParameter;
    TGlowTreeParameter* Parameter = nullptr;
    TGlowTreeMatrix* Matrix = nullptr;
    int32_t Target = 0;
  };

  TEmberPlusConsumerConnection(const TConnectionContext& iContext, TBaseConnectionConfigData& iConfigData);
  ~TEmberPlusConsumerConnection() override;

  TEmberPlusConsumer& Consumer() { return fConsumer; }

protected:
  void DoSetParameter(TSetParameterInfo& ioInfo) override;
  void ClientNewConnection(TBaseSimpleTCPClient& iSender) override;
  void ClientDisconnect(TBaseSimpleTCPClient& iSender) override;
  void ClientData(TBaseSimpleTCPClient& iSender, const std::vector<uint8_t>& iData) override;

private:
  // Forgets the tree, the reader's state and the element table together, so that no set request
  // reaches an element of an earlier link.
  void RenewTree();
  void ConsumerSendBytes(const std::vector<uint8_t>& iData);
  void ConsumerEnumerateNode(TGlowTreeNode& iNode, bool& oEnumerate);
  void ConsumerParameterReceived(TGlowTreeParameter& iParameter, uint32_t iFields, bool iIsNew);
  void ConsumerMatrixReceived(TGlowTreeMatrix& iMatrix, bool iIsNew);
  void ConsumerMatrixConnectionChanged(TGlowTreeMatrix& iMatrix, int32_t iTarget);
  void ConsumerDataReceivedException(const std::string& iHandler, const std::exception& iError);
  void SetElement(const TEmberParameterInfo& iEntry, TSetParameterInfo& ioInfo);
  // Publishes the text of every matrix that the bytes just read changed, once each.
  void PublishChangedMatrixTexts();

  const TEmberPlusConsumerConnectionConfigData& fEmberConfigData;
  // Taken inside the consumer's lock, never the other way round.
  std::mutex fParameterInfoLock;
  std::unordered_map<std::string, TEmberParameterInfo> fParameterInfo;
  // A matrix published as one text.
  struct TMatrixTextInfo {
    TMatrixStateText Text;
    bool Changed = false;  // since the text was last published
  };
  // The matrices published as one text, and those of them changed since their text was last
  // published. Under the consumer's lock, renewed with the tree.
  std::unordered_map<const TGlowTreeMatrix*, TMatrixTextInfo> fMatrixTexts;
  std::vector<const TGlowTreeMatrix*> fChangedMatrices;
  TEmberPlusConsumer fConsumer;
};
