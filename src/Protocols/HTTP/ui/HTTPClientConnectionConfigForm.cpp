#include "Protocols/HTTP/ui/HTTPClientConnectionConfigForm.h"

#include "Classes/Tools.h"
#include "Classes/URLUserInfo.h"
#include "GUI/CredentialEdit.h"
#include "GUI/QtText.h"
#include "GUI/WindowTools.h"
#include "Protocols/HTTP/HTTPClientConnectionConfigData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>

#include <algorithm>

THTTPClientConnectionConfigForm::THTTPClientConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                                 TBaseConnectionConfigData& iConfigData, bool iIsNew)
  : TBaseParameterConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  gbServer = new QGroupBox(QStringLiteral("HTTP Server"), tsGeneral);
  gbServer->setObjectName(QStringLiteral("gbServer"));
  edURL = new QLineEdit(gbServer);
  edURL->setObjectName(QStringLiteral("edURL"));
  edAuthUser = new QLineEdit(gbServer);
  edAuthUser->setObjectName(QStringLiteral("edAuthUser"));
  edAuthUser->setFixedWidth(210);
  edAuthPassword = NewCredentialEdit(QStringLiteral("edAuthPassword"), gbServer);
  edAuthToken = NewCredentialEdit(QStringLiteral("edAuthToken"), gbServer);
  auto* server = new QFormLayout(gbServer);
  server->addRow(QStringLiteral("URL:"), edURL);
  server->addRow(QStringLiteral("Auth User:"), edAuthUser);
  server->addRow(QStringLiteral("Auth Password:"), edAuthPassword);
  server->addRow(QStringLiteral("Auth Token:"), edAuthToken);
  AddToGeneralPage(gbServer);

  gbOptions = new QGroupBox(QStringLiteral("Options"), tsGeneral);
  gbOptions->setObjectName(QStringLiteral("gbOptions"));
  // Nine digits at most, so that every text the edit takes is an int.
  edPollingInterval = NewDigitsEdit(QStringLiteral("edPollingInterval"), 9, gbOptions);
  cbPollingEnabled = new QCheckBox(QStringLiteral("Enable polling"), gbOptions);
  cbPollingEnabled->setObjectName(QStringLiteral("cbPollingEnabled"));
  cbParseMode = new QComboBox(gbOptions);
  cbParseMode->setObjectName(QStringLiteral("cbParseMode"));
  for (const std::string& caption : TEnum<THTTPClientParseMode>::GetCaptions())
    cbParseMode->addItem(ToQString(caption));
  auto* options = new QFormLayout(gbOptions);
  options->addRow(QStringLiteral("Polling Interval (ms):"), edPollingInterval);
  options->addRow(QString(), cbPollingEnabled);
  options->addRow(QStringLiteral("Parse Mode:"), cbParseMode);
  AddToGeneralPage(gbOptions);

  // Tall enough for the groups of the "General" page.
  const int height = std::max(minimumHeight(), layout()->minimumSize().height());
  setMinimumHeight(height);
  resize(width(), height);
}

void THTTPClientConnectionConfigForm::DoLoad()
{
  TBaseParameterConnectionConfigForm::DoLoad();
  const auto& config = dynamic_cast<const THTTPClientConnectionConfigData&>(ConfigData());
  edURL->setText(ToQString(config.URL));
  edAuthUser->setText(ToQString(config.AuthUser));
  LoadCredentialEdit(*edAuthPassword, config.AuthPassword, "AuthPassword");
  LoadCredentialEdit(*edAuthToken, config.AuthToken, "AuthToken");
  edPollingInterval->setText(QString::number(config.PollingInterval));
  cbPollingEnabled->setChecked(config.PollingEnabled);
  cbParseMode->setCurrentIndex(TEnum<THTTPClientParseMode>::ToOrd(config.ParseMode));
}

void THTTPClientConnectionConfigForm::DoSave()
{
  TBaseParameterConnectionConfigForm::DoSave();
  auto& config = dynamic_cast<THTTPClientConnectionConfigData&>(ConfigData());
  config.URL = edURL->text().toStdString();
  config.AuthUser = edAuthUser->text().toStdString();
  SaveCredentialEdit(*edAuthPassword, config.AuthPassword);
  SaveCredentialEdit(*edAuthToken, config.AuthToken);
  config.PollingEnabled = cbPollingEnabled->isChecked();
  config.PollingInterval = TryStrToInt(edPollingInterval->text().toStdString())
                               .value_or(THTTPClientConnectionConfigData::DefaultPollingInterval);
  config.ParseMode = TEnum<THTTPClientParseMode>::FromOrd(cbParseMode->currentIndex());
}

QString THTTPClientConnectionConfigForm::ValidateInput()
{
  if (QString error = TBaseParameterConnectionConfigForm::ValidateInput(); !error.isEmpty())
    return error;
  if (HasInseparableURLUserInfo(edURL->text().toStdString()))
    return QStringLiteral("The URL holds a user name and password but cannot be read as an address. Correct the URL, "
                          "or enter them under \"Auth User\" and \"Auth Password\" instead.");
  return {};
}

void RegisterHTTPClientForms()
{
  TBaseConnectionConfigForm::Register<THTTPClientConnectionConfigData, THTTPClientConnectionConfigForm>();
}
