#pragma once

#include "Protocols/WheatNet/BladeACIConnectionConfigData.h"
#include "Protocols/WheatNet/ui/BaseWheatNetConnectionConfigForm.h"

#include <QStringList>

#include <span>

class QTreeView;
class TElementGridModel;

// The Blade ACI connection's dialog: the SLIO, LIO and utility mixer counts among the device
// properties, and the pages "SLIO" and "LIO" with one grid row per logic signal, where the operator
// picks each signal's mode and direction and types its description. Rows beyond the count are
// greyed. The dialog edits working copies of the two lists; OK writes them back.
class TBladeACIConnectionConfigForm final : public TBaseWheatNetConnectionConfigForm {
  Q_OBJECT

public:
  TBladeACIConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData,
                                bool iIsNew);
  ~TBladeACIConnectionConfigForm() override;

protected:
  void DoLoad() override;
  // A count that is not an integer saves 0. An edit in progress in either grid is kept.
  void DoSave() override;
  // The counts "SLIO", "LIO" and "UMIX" of the reply, each empty when the reply lacks it.
  void ShowDeviceProperties(const TWNIPMessage& iMessage) override;

private:
  enum TLogicColumn { lcNumber, lcMode, lcDirection, lcDescription };

  TElementGridModel* NewLogicModel(std::span<TBladeLogicConfig> ioList, const int& iEffectiveCount);
  QWidget* NewLogicPage(const char* iPageName, const char* iGridName, TElementGridModel* iModel, QTreeView*& oGrid);
  void edSLIOCountChange();
  void edLIOCountChange();

  TSLIOConfigArray fSLIOConfig;
  TLIOConfigArray fLIOConfig;
  int fEffectiveSLIOCount = 0;
  int fEffectiveLIOCount = 0;
  const QStringList fLogicModeCaptions;
  const QStringList fLogicDirectionCaptions;

  QLineEdit* edSLIOCount = nullptr;
  QLineEdit* edLIOCount = nullptr;
  QLineEdit* edUtilityMixerCount = nullptr;
  QTreeView* vstSLIOConfig = nullptr;
  QTreeView* vstLIOConfig = nullptr;
  TElementGridModel* fSLIOModel = nullptr;
  TElementGridModel* fLIOModel = nullptr;
};
