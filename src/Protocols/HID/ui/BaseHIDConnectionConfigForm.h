#pragma once

#include "GUI/BaseConnectionConfigForm.h"
#include "Protocols/HID/HID.h"

#include <cstdint>

// The dialog base of USB HID connections: the "Device" group on the "General" page with the vendor
// and product IDs (hexadecimal, without prefix), the serial number and the path, and "Select
// Device..." to fill them from one of the attached devices. The configuration object must be HID
// configuration data.
class TBaseHIDConnectionConfigForm : public TBaseParameterConnectionConfigForm {
  Q_OBJECT

public:
  TBaseHIDConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData, bool iIsNew);

protected:
  void DoLoad() override;
  // An ID edit that holds no hexadecimal number stores 0.
  void DoSave() override;
  // Whether the device picker lists the device.
  virtual bool AcceptDevice(const THIDDeviceInfo& iDevice) { return true; }

  void btnSelectDeviceClick();

  // The IDs the device picker lists only, 0 for any.
  int32_t fFilterVendorID = 0;
  int32_t fFilterProductID = 0;

  QGroupBox* gbDevice = nullptr;
  QLineEdit* edVendorID = nullptr;
  QLineEdit* edProductID = nullptr;
  QLineEdit* edSerial = nullptr;
  QLineEdit* edPath = nullptr;
  QPushButton* btnSelectDevice = nullptr;
};
