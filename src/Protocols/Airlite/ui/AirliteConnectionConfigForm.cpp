#include "Protocols/Airlite/ui/AirliteConnectionConfigForm.h"

#include "Classes/Tools.h"
#include "GUI/QtText.h"
#include "GUI/WindowTools.h"
#include "Protocols/Airlite/AirliteConnectionConfigData.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

TAirliteConnectionConfigForm::TAirliteConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                           TBaseConnectionConfigData& iConfigData, bool iIsNew)
  : TBaseParameterConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  gbNetwork = new QGroupBox(QStringLiteral("Network Connection to Controller Software"), tsGeneral);
  gbNetwork->setObjectName(QStringLiteral("gbNetwork"));
  edHost = new QLineEdit(gbNetwork);
  edHost->setObjectName(QStringLiteral("edHost"));
  edHost->setFixedWidth(210);
  edSendPort = NewDigitsEdit(QStringLiteral("edSendPort"), 5, gbNetwork);
  edReceivePort = NewDigitsEdit(QStringLiteral("edReceivePort"), 5, gbNetwork);
  auto* fields = new QFormLayout(gbNetwork);
  fields->addRow(QStringLiteral("IP/Hostname:"), edHost);
  fields->addRow(QStringLiteral("UDP Send Port:"), edSendPort);
  fields->addRow(QStringLiteral("UDP Receive Piort:"), edReceivePort);
  AddToGeneralPage(gbNetwork);
}

void TAirliteConnectionConfigForm::DoLoad()
{
  TBaseParameterConnectionConfigForm::DoLoad();
  const auto& config = dynamic_cast<const TBaseAirliteConnectionConfigData&>(ConfigData());
  edHost->setText(ToQString(config.Host));
  edSendPort->setText(QString::number(config.SendPort));
  edReceivePort->setText(QString::number(config.ReceivePort));
}

void TAirliteConnectionConfigForm::DoSave()
{
  TBaseParameterConnectionConfigForm::DoSave();
  auto& config = dynamic_cast<TBaseAirliteConnectionConfigData&>(ConfigData());
  const int sendPort = StrToInt(edSendPort->text().toStdString());
  const int receivePort = StrToInt(edReceivePort->text().toStdString());
  config.Host = edHost->text().toStdString();
  config.SendPort = sendPort;
  config.ReceivePort = receivePort;
}

void RegisterAirliteForms()
{
  TBaseConnectionConfigForm::Register<TAirliteConnectionConfigData, TAirliteConnectionConfigForm>();
  TBaseConnectionConfigForm::Register<TWebstationConnectionConfigData, TAirliteConnectionConfigForm>();
}
