#include "Protocols/MIDI/ui/BaseMidiConnectionConfigForm.h"

#include "GUI/QtText.h"
#include "Protocols/MIDI/BaseMidiConnection.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

TBaseMidiConnectionConfigForm::TBaseMidiConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                             TBaseConnectionConfigData& iConfigData, bool iIsNew)
  : TBaseParameterConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  gbMidiDevice = new QGroupBox(QStringLiteral("MIDI Device"), tsGeneral);
  gbMidiDevice->setObjectName(QStringLiteral("gbMidiDevice"));
  cbDeviceIndex = new QComboBox(gbMidiDevice);
  cbDeviceIndex->setObjectName(QStringLiteral("cbDeviceIndex"));
  lblNoDevices = new QLabel(gbMidiDevice);
  lblNoDevices->setObjectName(QStringLiteral("lblNoDevices"));
  lblNoDevices->setWordWrap(true);
  lblNoDevices->hide();
  auto* layout = new QVBoxLayout(gbMidiDevice);
  layout->addWidget(cbDeviceIndex);
  layout->addWidget(lblNoDevices);
  AddToGeneralPage(gbMidiDevice);
}

void TBaseMidiConnectionConfigForm::FormCreate()
{
  FillDevices();
  TBaseParameterConnectionConfigForm::FormCreate();
}

void TBaseMidiConnectionConfigForm::ShowDevices(const TMidiPortList& iPorts)
{
  cbDeviceIndex->clear();
  for (const std::string& name : iPorts.Names)
    cbDeviceIndex->addItem(ToQString(name));
  lblNoDevices->setText(ToQString(iPorts.Problem));
  lblNoDevices->setVisible(iPorts.Names.empty());
}

void TBaseMidiConnectionConfigForm::DoLoad()
{
  TBaseParameterConnectionConfigForm::DoLoad();
  const auto& config = dynamic_cast<const TBaseMidiConnectionConfigData&>(ConfigData());
  cbDeviceIndex->setCurrentIndex(config.DeviceIndex < cbDeviceIndex->count() ? config.DeviceIndex : -1);
}

void TBaseMidiConnectionConfigForm::DoSave()
{
  TBaseParameterConnectionConfigForm::DoSave();
  // A port that is not listed now (unplugged, its JACK server not running) keeps its number: the
  // operator who only changed another setting must not lose the device.
  if (cbDeviceIndex->currentIndex() >= 0)
    dynamic_cast<TBaseMidiConnectionConfigData&>(ConfigData()).DeviceIndex = cbDeviceIndex->currentIndex();
}
