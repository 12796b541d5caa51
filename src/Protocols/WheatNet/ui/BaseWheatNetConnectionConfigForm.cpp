/*
 * Extends the TCP connection dialog with a keep-alive edit and a group for values read from the
 * device. The constructor builds the controls, DoLoad and DoSave carry the interval between the
 * edit and the configuration data, and the button runs one query whose reply goes to the derived
 * dialog's ShowDeviceProperties.
 */
#include "Protocols/WheatNet/ui/BaseWheatNetConnectionConfigForm.h"

#include "Classes/Tools.h"
#include "GUI/WindowTools.h"
#include "GUI/QtText.h"
#include "Protocols/WheatNet/BaseWheatNetConnection.h"
#include "Protocols/WheatNet/WheatNetDeviceProperties.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <stdexcept>

TBaseWheatNetConnectionConfigForm::TBaseWheatNetConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                                     TBaseConnectionConfigData& iConfigData,
                                                                     bool iIsNew)
    : TBaseTCPConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  edKeepaliveInterval = NewDigitsEdit(QStringLiteral("edKeepaliveInterval"), 9, gbNetwork);
  static_cast<QFormLayout*>(gbNetwork->layout())->addRow(QStringLiteral("Keepalive Interval:"), edKeepaliveInterval);
  gbNetwork->setFixedHeight(104);

  gbDeviceProperties = new QGroupBox(QStringLiteral("Device Properties"), tsGeneral);
  gbDeviceProperties->setObjectName(QStringLiteral("gbDeviceProperties"));
  btnRetrieveProperties = new QPushButton(QStringLiteral("Retrieve from Device"), gbDeviceProperties);
  btnRetrieveProperties->setObjectName(QStringLiteral("btnRetrieveProperties"));
  // Enter in a dialog's edit can press an auto-default button; this keeps it from starting a
  // device query.
  btnRetrieveProperties->setAutoDefault(false);
  connect(btnRetrieveProperties, &QPushButton::clicked, this,
          &TBaseWheatNetConnectionConfigForm::btnRetrievePropertiesClick);
  // Created here so that derived constructors, which run later, can already insert their rows
  // above the button.
  fDevicePropertiesFields = new QFormLayout(gbDeviceProperties);
  fDevicePropertiesFields->addRow(QString(), btnRetrieveProperties);
  AddToGeneralPage(gbDeviceProperties);
}

void TBaseWheatNetConnectionConfigForm::DoLoad()
{
  TBaseTCPConnectionConfigForm::DoLoad();
  const auto& configData = dynamic_cast<const TBaseWheatNetConnectionConfigData&>(ConfigData());
  edKeepaliveInterval->setText(QString::number(configData.KeepaliveInterval));
}

void TBaseWheatNetConnectionConfigForm::DoSave()
{
  TBaseTCPConnectionConfigForm::DoSave();
  // A cast to a reference throws std::bad_cast when the data is of another class, so nothing is
  // written to a wrong object.
  auto& configData = dynamic_cast<TBaseWheatNetConnectionConfigData&>(ConfigData());
  configData.KeepaliveInterval =
      TryStrToInt(edKeepaliveInterval->text().toStdString()).value_or(configData.KeepaliveInterval);
}

void TBaseWheatNetConnectionConfigForm::btnRetrievePropertiesClick()
{
  // Declared outside the try block: ShowDeviceProperties then runs only after a successful query,
  // and its own exceptions are not caught here.
  TWNIPMessage reply;
  try {
    const int port = StrToInt(edPort->text().toStdString());
    reply = RetrieveWheatNetDeviceProperties(edHost->text().toStdString(), port);
  } catch (const std::exception& e) {
    QMessageBox::critical(this, QApplication::applicationDisplayName(), ToQString(e.what()));
    return;
  }
  ShowDeviceProperties(reply);
}
