#pragma once

#include "GUI/BaseConnectionConfigForm.h"
#include "Protocols/Barix/BarionetConnectionConfigData.h"

#include <array>

class QCheckBox;

// The Barionet's dialog: TCP or UDP with its local port in the network group, and the counts of
// each kind of I/O, which "Retrieve from Device" asks the device for.
class TBarionetConnectionConfigForm final : public TBaseTCPConnectionConfigForm {
  Q_OBJECT

public:
  TBarionetConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData, bool iIsNew);

protected:
  void DoLoad() override;
  void DoSave() override;

private:
  void ShowIOList(const TBarionetIOList& iIOList);
  // Asks the device on a thread of its own while a progress box offers to cancel; one overall
  // deadline, so a device that trickles bytes cannot hold the dialog.
  void btnRetrievePropertiesClick();

  QCheckBox* cbUDPMode = nullptr;
  QLineEdit* edUDPPort = nullptr;
  QPushButton* btnRetrieveProperties = nullptr;
  std::array<QLineEdit*, 7> fIOEdits{};  // by TBarionetIOType
};

void RegisterBarionetForms();
