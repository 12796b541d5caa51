/*
 * Builds the IkusNet dialog's own fields and carries their values between the edits and the
 * configuration object. The constructor hangs two group boxes on pages the base dialog provides;
 * DoLoad then fills the edits from the configuration and DoSave writes them back, each after the
 * base class has handled the shared fields. Nothing is kept in the form besides the widgets.
 */
#include "Protocols/Prodys/ui/IkusNetConnectionConfigForm.h"

#include "GUI/CredentialEdit.h"
#include "GUI/QtText.h"
#include "Protocols/Prodys/IkusNetConnectionConfigData.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// An up-down named iName over 1..iMaximum, whose edit is named iEditName.
QSpinBox* NewCountUpDown(const char* iName, const char* iEditName, int iMaximum, QWidget* iParent)
{
  auto* upDown = new QSpinBox(iParent);
  upDown->setObjectName(QString::fromLatin1(iName));
  // The range also bounds setValue: a stored count above iMaximum shows, and is saved, as
  // iMaximum.
  upDown->setRange(1, iMaximum);
  upDown->setFixedWidth(60);
  // A spin box creates its line edit itself, so the edit is looked up as a child to get its name.
  upDown->findChild<QLineEdit*>()->setObjectName(QString::fromLatin1(iEditName));
  return upDown;
}

}  // namespace

TIkusNetConnectionConfigForm::TIkusNetConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                           TBaseConnectionConfigData& iConfigData, bool iIsNew)
    : TBaseProdysConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  // Qt parents own these widgets: the page deletes the group box and the box its edits, so the raw
  // pointer members are not deleted here.
  gbAuthentication = new QGroupBox(QStringLiteral("Authentication"), tsGeneral);
  gbAuthentication->setObjectName(QStringLiteral("gbAuthentication"));
  edUser = new QLineEdit(gbAuthentication);
  edUser->setObjectName(QStringLiteral("edUser"));
  edUser->setFixedWidth(210);
  edPassword = NewCredentialEdit(QStringLiteral("edPassword"), gbAuthentication);
  auto* authentication = new QFormLayout(gbAuthentication);
  authentication->addRow(QStringLiteral("User:"), edUser);
  authentication->addRow(QStringLiteral("Password:"), edPassword);
  AddToGeneralPage(gbAuthentication);

  gbCodecProperties = new QGroupBox(QStringLiteral("Codec Properties"), tsSettings);
  gbCodecProperties->setObjectName(QStringLiteral("gbCodecProperties"));
  udCodecCount = NewCountUpDown("udCodecCount", "edCodecCount", IkusNetMaxCodecCount, gbCodecProperties);
  udLineCount = NewCountUpDown("udLineCount", "edLineCount", IkusNetMaxLineCount, gbCodecProperties);
  auto* properties = new QFormLayout(gbCodecProperties);
  properties->addRow(QStringLiteral("Codec count:"), udCodecCount);
  properties->addRow(QStringLiteral("Line count:"), udLineCount);
  AddToSettingsPage(gbCodecProperties);
}

void TIkusNetConnectionConfigForm::DoLoad()
{
  TBaseProdysConnectionConfigForm::DoLoad();
  const auto& configData = dynamic_cast<const TIkusNetConnectionConfigData&>(ConfigData());
  edUser->setText(ToQString(configData.User));
  LoadCredentialEdit(*edPassword, configData.Password, "Password");
  udCodecCount->setValue(configData.CodecCount);
  udLineCount->setValue(configData.LineCount);
}

void TIkusNetConnectionConfigForm::DoSave()
{
  // The base goes first because it can raise on a bad poll interval, and then user, password and
  // counts stay as they were.
  TBaseProdysConnectionConfigForm::DoSave();
  auto& configData = dynamic_cast<TIkusNetConnectionConfigData&>(ConfigData());
  configData.User = edUser->text().toStdString();
  SaveCredentialEdit(*edPassword, configData.Password);
  configData.CodecCount = udCodecCount->value();
  configData.LineCount = udLineCount->value();
}
