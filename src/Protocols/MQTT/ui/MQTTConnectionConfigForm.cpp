#include "Protocols/MQTT/ui/MQTTConnectionConfigForm.h"

#include "Classes/Tools.h"
#include "GUI/QtText.h"
#include "GUI/TextLines.h"
#include "GUI/WindowTools.h"
#include "Protocols/MQTT/MQTTConnectionConfigData.h"
#include "Protocols/MQTT/MQTTTopics.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QLineEdit* NewEdit(const QString& iName, QWidget* iParent)
{
  auto* edit = new QLineEdit(iParent);
  edit->setObjectName(iName);
  edit->setFixedWidth(210);
  return edit;
}

void LoadLines(QPlainTextEdit& oMemo, const std::vector<std::string>& iLines)
{
  QStringList lines;
  for (const std::string& line : iLines)
    lines.append(ToQString(line));
  oMemo.setPlainText(lines.join(QLatin1Char('\n')));
}

std::vector<std::string> SavedLines(const QPlainTextEdit& iMemo)
{
  std::vector<std::string> lines;
  for (const QString& line : LinesOf(iMemo.toPlainText()))
    lines.push_back(line.toStdString());
  return lines;
}

// The error for the first non-empty line that fails iValid, else an empty text.
QString FirstInvalidLine(const QPlainTextEdit& iMemo, bool (*iValid)(std::string_view), const QString& iWhat)
{
  for (const QString& line : LinesOf(iMemo.toPlainText()))
    if (!line.isEmpty() && !iValid(line.toStdString()))
      return QLatin1Char('"') + line + QStringLiteral("\" is not a valid ") + iWhat;
  return {};
}

}  // namespace

TMQTTConnectionConfigForm::TMQTTConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                     TBaseConnectionConfigData& iConfigData, bool iIsNew)
    : TBaseParameterConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  gbBrokerConnection = new QGroupBox(QStringLiteral("Broker Connection"), tsGeneral);
  gbBrokerConnection->setObjectName(QStringLiteral("gbBrokerConnection"));
  edHost = NewEdit(QStringLiteral("edHost"), gbBrokerConnection);
  edPort = NewDigitsEdit(QStringLiteral("edPort"), 5, gbBrokerConnection);
  cbUseSSL = new QCheckBox(QStringLiteral("Use SSL connection"), gbBrokerConnection);
  cbUseSSL->setObjectName(QStringLiteral("cbUseSSL"));
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(edPort);
  portRow->addSpacing(12);
  portRow->addWidget(cbUseSSL);
  portRow->addStretch();
  edClientID = NewEdit(QStringLiteral("edClientID"), gbBrokerConnection);
  edUser = NewEdit(QStringLiteral("edUser"), gbBrokerConnection);
  edPassword = NewEdit(QStringLiteral("edPassword"), gbBrokerConnection);
  edPassword->setEchoMode(QLineEdit::Password);
  auto* fields = new QFormLayout(gbBrokerConnection);
  fields->addRow(QStringLiteral("IP/Hostname:"), edHost);
  fields->addRow(QStringLiteral("Port:"), portRow);
  fields->addRow(QStringLiteral("Client ID (optional):"), edClientID);
  fields->addRow(QStringLiteral("User:"), edUser);
  fields->addRow(QStringLiteral("Password:"), edPassword);
  AddToGeneralPage(gbBrokerConnection);

  tsSubscribedTopics = NewTopicsPage(QStringLiteral("tsSubscribedTopics"), QStringLiteral("Subscribed Topics"),
                                     memSubscribedTopics);
  memSubscribedTopics->setObjectName(QStringLiteral("memSubscribedTopics"));
  tsPublishedTopics = NewTopicsPage(QStringLiteral("tsPublishedTopics"), QStringLiteral("Published Topics"),
                                    memPublishedTopics);
  memPublishedTopics->setObjectName(QStringLiteral("memPublishedTopics"));
  cbAllowAnyPublish = new QCheckBox(QStringLiteral("Allow dynamic publish to topics not listed here"),
                                    tsPublishedTopics);
  cbAllowAnyPublish->setObjectName(QStringLiteral("cbAllowAnyPublish"));
  tsPublishedTopics->layout()->addWidget(cbAllowAnyPublish);
}

QWidget* TMQTTConnectionConfigForm::NewTopicsPage(const QString& iName, const QString& iCaption,
                                                  QPlainTextEdit*& oMemo)
{
  auto* page = new QWidget(pcMain);
  page->setObjectName(iName);
  oMemo = new QPlainTextEdit(page);
  oMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  (new QVBoxLayout(page))->addWidget(oMemo);
  pcMain->addTab(page, iCaption);
  return page;
}

void TMQTTConnectionConfigForm::DoLoad()
{
  TBaseParameterConnectionConfigForm::DoLoad();
  const auto& configData = dynamic_cast<const TMQTTConnectionConfigData&>(ConfigData());
  edHost->setText(ToQString(configData.Host));
  edPort->setText(QString::number(configData.Port));
  cbUseSSL->setChecked(configData.UseSSL);
  edClientID->setText(ToQString(configData.ClientID));
  edUser->setText(ToQString(configData.User));
  try {
    edPassword->setText(ToQString(configData.Password.Reveal("Password")));
  } catch (const ECredentialError&) {
    edPassword->clear();  // the stored text stays until the operator types a new password
  }
  LoadLines(*memSubscribedTopics, configData.SubscribedTopics);
  LoadLines(*memPublishedTopics, configData.PublishedTopics);
  cbAllowAnyPublish->setChecked(configData.AllowAnyPublish);
}

void TMQTTConnectionConfigForm::DoSave()
{
  const int port = StrToInt(edPort->text().toStdString());
  TBaseParameterConnectionConfigForm::DoSave();
  auto& configData = dynamic_cast<TMQTTConnectionConfigData&>(ConfigData());
  configData.Host = edHost->text().toStdString();
  configData.Port = port;
  configData.UseSSL = cbUseSSL->isChecked();
  configData.ClientID = edClientID->text().toStdString();
  configData.User = edUser->text().toStdString();
  if (edPassword->isModified())
    configData.Password = TProtectedCredential::FromPlain(edPassword->text().toStdString());
  configData.SubscribedTopics = SavedLines(*memSubscribedTopics);
  configData.PublishedTopics = SavedLines(*memPublishedTopics);
  configData.AllowAnyPublish = cbAllowAnyPublish->isChecked();
}

QString TMQTTConnectionConfigForm::ValidateInput()
{
  if (QString error = TBaseParameterConnectionConfigForm::ValidateInput(); !error.isEmpty())
    return error;
  if (QString error = FirstInvalidLine(*memSubscribedTopics, &IsValidTopicFilter, QStringLiteral("topic filter"));
      !error.isEmpty())
    return error;
  return FirstInvalidLine(*memPublishedTopics, &IsValidTopicName, QStringLiteral("topic"));
}
