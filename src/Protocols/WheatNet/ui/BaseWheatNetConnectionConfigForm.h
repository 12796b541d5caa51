#pragma once

#include "GUI/BaseConnectionConfigForm.h"
#include "Protocols/WheatNet/WNIPParser.h"

class QFormLayout;

// The dialog base of the WheatNet-IP types: the keep-alive interval below host and port, and a
// "Device Properties" group whose button asks the device for its properties and hands the reply to
// ShowDeviceProperties. A type adds its fields to that group through DevicePropertiesFields.
class TBaseWheatNetConnectionConfigForm : public TBaseTCPConnectionConfigForm {
  Q_OBJECT

public:
  TBaseWheatNetConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData,
                                    bool iIsNew);

protected:
  void DoLoad() override;
  // A keep-alive interval that is not an integer keeps the one stored.
  void DoSave() override;

  // Puts the device's properties, from its reply to the system query, into the controls.
  virtual void ShowDeviceProperties(const TWNIPMessage& iMessage) = 0;

  QFormLayout& DevicePropertiesFields() const { return *fDevicePropertiesFields; }

  QLineEdit* edKeepaliveInterval = nullptr;
  QGroupBox* gbDeviceProperties = nullptr;
  QPushButton* btnRetrieveProperties = nullptr;

private:
  // Asks the device at the dialog's host and port; a port that is not an integer, a failed link or
  // a reply that does not parse shows the error, and the dialog keeps its fields.
  void btnRetrievePropertiesClick();

  QFormLayout* fDevicePropertiesFields = nullptr;
};
