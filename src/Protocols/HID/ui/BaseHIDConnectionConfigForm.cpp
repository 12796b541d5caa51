/*
 * Builds the device group of the dialog and moves its four values between the edits and the
 * configuration. DoLoad fills the edits and DoSave reads them back, with an ID of 0 standing for
 * an empty edit in both directions. The device picker writes to the edits alone, so a choice
 * reaches the configuration when DoSave runs. Derived dialogs narrow the picker through the two
 * filter IDs and AcceptDevice.
 */
#include "Protocols/HID/ui/BaseHIDConnectionConfigForm.h"

#include "Classes/Format.h"
#include "GUI/QtText.h"
#include "GUI/SelectSingleItemForm.h"
#include "Protocols/HID/BaseHIDConnection.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <charconv>
#include <vector>

namespace {

// Pads to four digits, so 0x60 shows as 0060.
QString IDText(int32_t iID) { return ToQString(Format("%.4x", iID)); }

// The number an ID edit holds: one to eight hexadecimal digits, else 0.
int32_t IDOf(const QString& iText)
{
  const std::string text = iText.toStdString();
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // The end check refuses text with anything after the digits, such as "12g4", which from_chars
  // alone would accept as 0x12.
  const bool valid = !text.empty() && text.size() <= 8 && error == std::errc() && end == text.data() + text.size();
  // Eight digits fill all 32 bits, so values from 80000000 on come out negative.
  return valid ? static_cast<int32_t>(value) : 0;
}

QLineEdit* NewEdit(const char* iName, QWidget* iParent)
{
  auto* edit = new QLineEdit(iParent);
  edit->setObjectName(QString::fromLatin1(iName));
  return edit;
}

QLineEdit* NewIDEdit(const char* iName, QWidget* iParent)
{
  QLineEdit* edit = NewEdit(iName, iParent);
  edit->setFixedWidth(51);
  // Allows an empty edit, so an ID can be cleared. The edit owns the validator and deletes it with
  // itself.
  edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,4}")), edit));
  return edit;
}

}  // namespace

TBaseHIDConnectionConfigForm::TBaseHIDConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                           TBaseConnectionConfigData& iConfigData, bool iIsNew)
    : TBaseParameterConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  gbDevice = new QGroupBox(QStringLiteral("Device"), tsGeneral);
  gbDevice->setObjectName(QStringLiteral("gbDevice"));
  edVendorID = NewIDEdit("edVendorID", gbDevice);
  edProductID = NewIDEdit("edProductID", gbDevice);
  edSerial = NewEdit("edSerial", gbDevice);
  edPath = NewEdit("edPath", gbDevice);
  btnSelectDevice = new QPushButton(QStringLiteral("Select Device..."), gbDevice);
  btnSelectDevice->setObjectName(QStringLiteral("btnSelectDevice"));

  auto* ids = new QHBoxLayout();
  ids->addWidget(edVendorID);
  ids->addWidget(edProductID);
  ids->addStretch();
  // The stretch in front pushes the button to the right edge.
  auto* button = new QHBoxLayout();
  button->addStretch();
  button->addWidget(btnSelectDevice);
  auto* fields = new QFormLayout(gbDevice);
  fields->addRow(QStringLiteral("Vendor/Product ID:"), ids);
  fields->addRow(QStringLiteral("Serial Number:"), edSerial);
  fields->addRow(QStringLiteral("Path:"), edPath);
  fields->addRow(button);
  AddToGeneralPage(gbDevice);

  // textChanged, unlike textEdited, is also emitted when code sets a different text, so edIDChange
  // runs while DoLoad or the device picker fills the edits, not just on typing.
  connect(edVendorID, &QLineEdit::textChanged, this, &TBaseHIDConnectionConfigForm::edIDChange);
  connect(edProductID, &QLineEdit::textChanged, this, &TBaseHIDConnectionConfigForm::edIDChange);
  connect(btnSelectDevice, &QPushButton::clicked, this, &TBaseHIDConnectionConfigForm::btnSelectDeviceClick);
}

void TBaseHIDConnectionConfigForm::DoLoad()
{
  TBaseParameterConnectionConfigForm::DoLoad();
  // The cast is to a reference, so a configuration object of another type throws std::bad_cast
  // instead of giving null.
  const auto& configData = dynamic_cast<const TBaseHIDConnectionConfigData&>(ConfigData());
  // An unset ID shows as an empty edit, not as 0000; IDOf turns the empty text back into 0 on
  // saving.
  edVendorID->setText(configData.VendorID != 0 ? IDText(configData.VendorID) : QString());
  edProductID->setText(configData.ProductID != 0 ? IDText(configData.ProductID) : QString());
  edSerial->setText(ToQString(configData.Serial));
  edPath->setText(ToQString(configData.Path));
}

void TBaseHIDConnectionConfigForm::DoSave()
{
  TBaseParameterConnectionConfigForm::DoSave();
  auto& configData = dynamic_cast<TBaseHIDConnectionConfigData&>(ConfigData());
  // Text that is no valid number is stored as 0 without a message.
  configData.VendorID = IDOf(edVendorID->text());
  configData.ProductID = IDOf(edProductID->text());
  configData.Serial = edSerial->text().toStdString();
  configData.Path = edPath->text().toStdString();
}

// Lists the attached devices that pass both the ID filter and AcceptDevice, and copies the chosen
// one into the edits. Cancelling leaves the edits unchanged.
void TBaseHIDConnectionConfigForm::btnSelectDeviceClick()
{
  std::string error;
  std::vector<THIDDeviceInfo> devices;
  QStringList lines;
  for (THIDDeviceInfo& device : EnumerateHIDDevices(static_cast<uint16_t>(fFilterVendorID),
                                                    static_cast<uint16_t>(fFilterProductID), error)) {
    if (!AcceptDevice(device))
      continue;
    // The line is built before the device is moved away below. Both lists grow together, so the
    // index of a line is also the index of its device.
    lines << ToQString(Format("%.4x %.4x %s %s %s", device.VendorID, device.ProductID, device.ManufacturerString,
                              device.ProductString, device.SerialNumber));
    devices.push_back(std::move(device));
  }
  // With nothing to list, the dialog says why instead.
  QString reason;
  // An error from the enumeration takes precedence over the general text. When at least one device
  // is listed, the error is not shown.
  if (devices.empty())
    reason = error.empty() ? QStringLiteral("No matching HID device found.") : ToQString(error);

  int index = -1;
  // The index is checked even after the dialog was accepted, since it stays at -1 if nothing was
  // selected.
  if (!ShowSelectSingleItem(QStringLiteral("Select Device"), lines, index, reason) || index < 0 ||
      index >= static_cast<int>(devices.size()))
    return;
  const THIDDeviceInfo& device = devices[static_cast<size_t>(index)];
  // Each of the four edits is overwritten, so a serial number or path typed earlier does not
  // remain beside the IDs of another device.
  edVendorID->setText(IDText(device.VendorID));
  edProductID->setText(IDText(device.ProductID));
  edSerial->setText(ToQString(device.SerialNumber));
  edPath->setText(ToQString(device.Path));
}
