/*
 * Builds the XML output dialog and moves the file name and the template between its controls and
 * the configuration data. DoLoad fills the controls and DoSave reads them back, both after the
 * base class has done its part. The file button changes only the edit, so a picked file reaches
 * the configuration at DoSave.
 */
#include "Protocols/XMLOutput/ui/XMLOutputConnectionConfigForm.h"

#include "GUI/QtText.h"
#include "Protocols/XMLOutput/XMLOutputConnection.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TXMLOutputConnectionConfigForm::TXMLOutputConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                               TBaseConnectionConfigData& iConfigData, bool iIsNew)
  : TBaseParameterConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  auto* gbFilename = new QGroupBox(QStringLiteral("Output Filename"), tsGeneral);
  gbFilename->setObjectName(QStringLiteral("gbFilename"));
  edFilename = new QLineEdit(gbFilename);
  edFilename->setObjectName(QStringLiteral("edFilename"));
  btnSelectFilename = new QPushButton(QStringLiteral("..."), gbFilename);
  btnSelectFilename->setObjectName(QStringLiteral("btnSelectFilename"));
  // Keeps the button narrow at any font size: dots 12 pixels wide give a button of 28.
  btnSelectFilename->setFixedWidth(btnSelectFilename->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
  auto* filenameRow = new QHBoxLayout(gbFilename);
  filenameRow->addWidget(edFilename);
  filenameRow->addWidget(btnSelectFilename);
  connect(btnSelectFilename, &QPushButton::clicked, this, &TXMLOutputConnectionConfigForm::btnSelectFilenameClick);
  AddToGeneralPage(gbFilename);

  auto* gbTemplate = new QGroupBox(QStringLiteral("XML Template"), tsGeneral);
  gbTemplate->setObjectName(QStringLiteral("gbTemplate"));
  memTemplate = new QPlainTextEdit(gbTemplate);
  memTemplate->setObjectName(QStringLiteral("memTemplate"));
  // Characters of equal width keep the template's indentation aligned, and without wrapping each
  // line shows as it was written.
  memTemplate->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memTemplate->setLineWrapMode(QPlainTextEdit::NoWrap);
  (new QVBoxLayout(gbTemplate))->addWidget(memTemplate);
  AddToGeneralPage(gbTemplate);
}

void TXMLOutputConnectionConfigForm::DoLoad()
{
  TBaseParameterConnectionConfigForm::DoLoad();
  const auto& config = dynamic_cast<const TXMLOutputConnectionConfigData&>(ConfigData());
  edFilename->setText(ToQString(config.Filename));
  // Set as plain text, so the template's tags are shown and not interpreted as formatting.
  memTemplate->setPlainText(ToQString(config.Template));
}

// Stores both texts as typed, without checking them. An empty file name or a malformed template is
// reported only when the connection is constructed.
void TXMLOutputConnectionConfigForm::DoSave()
{
  TBaseParameterConnectionConfigForm::DoSave();
  auto& config = dynamic_cast<TXMLOutputConnectionConfigData&>(ConfigData());
  config.Filename = edFilename->text().toStdString();
  config.Template = memTemplate->toPlainText().toStdString();
}

void TXMLOutputConnectionConfigForm::btnSelectFilenameClick()
{
  QFileDialog dialog(this, QStringLiteral("Select Output File"), edFilename->text(),
                     QStringLiteral("XML Files (*.xml);;Any File (*)"));
  dialog.setObjectName(QStringLiteral("sdFilename"));
  // Save mode accepts a name that does not exist yet, as is usual before the first write.
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Added only to a name without a suffix: "out" becomes "out.xml", while "out.txt" stays.
  dialog.setDefaultSuffix(QStringLiteral("xml"));
  // Cancelling leaves the edit as it was; the check for an empty list guards constFirst, which
  // needs at least one entry.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    edFilename->setText(dialog.selectedFiles().constFirst());
}

void RegisterXMLOutputForms()
{
  TBaseConnectionConfigForm::Register<TXMLOutputConnectionConfigData, TXMLOutputConnectionConfigForm>();
}
