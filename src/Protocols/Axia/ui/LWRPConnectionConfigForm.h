#pragma once

#include "GUI/BaseConnectionConfigForm.h"
#include "Protocols/Axia/LWRPConnectionConfigData.h"

class QTreeView;
class TElementGridModel;

// The Livewire node's dialog: the password beside host and port; the "Node Properties" with the six
// counts, which "Retrieve from Device" asks the node for, the GPIO settings and the front-panel
// status poll; and the page "Level Detection" with one row per level detector, ticked when it is
// on, whose levels (dB, a decimal comma accepted) and durations (ms) are edited in place. The
// dialog edits a working copy of the detectors; OK writes it back.
class TLWRPConnectionConfigForm final : public TBaseTCPConnectionConfigForm {
  Q_OBJECT

public:
  TLWRPConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData, bool iIsNew);
  ~TLWRPConnectionConfigForm() override;

protected:
  void DoLoad() override;
  // A count or interval that is not an integer raises; counts are held to the node's range.
  void DoSave() override;
  // Refuses a password with a control character and a poll interval below one second.
  QString ValidateInput() override;

private:
  enum TLevelColumn { lcChannel, lcSilenceLevel, lcSilenceDuration, lcClipLevel, lcClipDuration };

  QWidget* NewLevelDetectPage();
  void btnRetrievePropertiesClick();

  TLevelDetectConfig fLevelDetectConfig{};

  QLineEdit* edPassword = nullptr;
  QGroupBox* gbProperties = nullptr;
  QLineEdit* edDestinationCount = nullptr;
  QLineEdit* edSourceCount = nullptr;
  QLineEdit* edGPICount = nullptr;
  QLineEdit* edGPOCount = nullptr;
  QLineEdit* edMixpointCount = nullptr;
  QLineEdit* edInputCount = nullptr;
  QPushButton* btnRetrieveProperties = nullptr;
  QCheckBox* cbInvertLogic = nullptr;
  QCheckBox* cbWriteableGPIs = nullptr;
  QCheckBox* cbFPSTATEnabled = nullptr;
  QLineEdit* edFPSTATInterval = nullptr;
  QWidget* tsLevelDetect = nullptr;
  QTreeView* vstLevelDetect = nullptr;
  TElementGridModel* fLevelDetectModel = nullptr;
};
