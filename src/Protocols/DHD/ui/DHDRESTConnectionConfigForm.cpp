#include "Protocols/DHD/ui/DHDRESTConnectionConfigForm.h"

#include "Classes/Tools.h"
#include "GUI/CredentialEdit.h"
#include "GUI/QtText.h"
#include "Protocols/DHD/DHDRESTConnectionConfigData.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TDHDRESTConnectionConfigForm::TDHDRESTConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                           TBaseConnectionConfigData& iConfigData, bool iIsNew)
    : TBaseParameterConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  QFormLayout* network = AddNetworkGroup(gbNetwork, edHost, edPort);
  gbNetwork->setFixedHeight(104);
  edToken = NewCredentialEdit(QStringLiteral("edToken"), gbNetwork);
  network->addRow(QStringLiteral("Auth Token:"), edToken);

  gbSettings = new QGroupBox(QStringLiteral("Settings"), tsGeneral);
  gbSettings->setObjectName(QStringLiteral("gbSettings"));
  edPictureFolder = new QLineEdit(gbSettings);
  edPictureFolder->setObjectName(QStringLiteral("edPictureFolder"));
  btnPictureFolderSelect = new QPushButton(QStringLiteral("..."), gbSettings);
  btnPictureFolderSelect->setObjectName(QStringLiteral("btnPictureFolderSelect"));
  btnPictureFolderSelect->setFixedWidth(25);
  connect(btnPictureFolderSelect, &QPushButton::clicked, this, &TDHDRESTConnectionConfigForm::btnPictureFolderSelectClick);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(edPictureFolder);
  folderRow->addWidget(btnPictureFolderSelect);
  auto* settings = new QFormLayout(gbSettings);
  settings->addRow(QStringLiteral("Picture Folder:"), folderRow);
  AddToGeneralPage(gbSettings);

  sdPictureFolder = new QFileDialog(this, QStringLiteral("Select Default Picture Folder"));
  sdPictureFolder->setObjectName(QStringLiteral("sdPictureFolder"));
  sdPictureFolder->setFileMode(QFileDialog::Directory);
  sdPictureFolder->setOption(QFileDialog::ShowDirsOnly);
}

void TDHDRESTConnectionConfigForm::DoLoad()
{
  TBaseParameterConnectionConfigForm::DoLoad();
  const auto& configData = dynamic_cast<const TDHDRESTConnectionConfigData&>(ConfigData());
  edHost->setText(ToQString(configData.Host));
  edPort->setText(QString::number(configData.Port));
  LoadCredentialEdit(*edToken, configData.Token, "Token");
  edPictureFolder->setText(ToQString(configData.PictureFolder));
}

void TDHDRESTConnectionConfigForm::DoSave()
{
  TBaseParameterConnectionConfigForm::DoSave();
  auto& configData = dynamic_cast<TDHDRESTConnectionConfigData&>(ConfigData());
  configData.Host = edHost->text().toStdString();
  configData.Port = StrToInt(edPort->text().toStdString());
  SaveCredentialEdit(*edToken, configData.Token);
  configData.PictureFolder = edPictureFolder->text().toStdString();
}

void TDHDRESTConnectionConfigForm::btnPictureFolderSelectClick()
{
  sdPictureFolder->setDirectory(edPictureFolder->text());
  if (sdPictureFolder->exec() == QDialog::Accepted && !sdPictureFolder->selectedFiles().isEmpty())
    edPictureFolder->setText(sdPictureFolder->selectedFiles().first());
}
