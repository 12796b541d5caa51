#include "GUI/BaseConnectionConfigForm.h"

#include "Classes/BaseTCPConnection.h"
#include "Classes/Engine.h"
#include "Classes/Format.h"
#include "Classes/Globals.h"
#include "Classes/Tools.h"
#include "GUI/DialogButtons.h"
#include "GUI/FieldLabels.h"
#include "GUI/FormClassRegistry.h"
#include "GUI/TabOrder.h"
#include "GUI/WindowTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

TFormClassRegistry<TBaseConnectionConfigForm::TFactory>& FormClasses()
{
  static TFormClassRegistry<TBaseConnectionConfigForm::TFactory> formClasses(
      &TBaseConnectionConfigForm::CreateForm<TBaseConnectionConfigForm>);
  return formClasses;
}

// Sorted without regard to case; of values that differ in case only, the first one stays.
QStringList SortedDistinct(std::vector<QString> iValues)
{
  const auto less = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
  const auto equal = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
  std::stable_sort(iValues.begin(), iValues.end(), less);
  iValues.erase(std::unique(iValues.begin(), iValues.end(), equal), iValues.end());
  return QStringList(iValues.begin(), iValues.end());
}

// Replaces the items while keeping the text the operator sees.
void SetItemsKeepingText(QComboBox& ioCombo, const QStringList& iItems)
{
  const QString text = ioCombo.currentText();
  ioCombo.clear();
  ioCombo.addItems(iItems);
  ioCombo.setEditText(text);
}

std::string ToStd(const QString& iText) { return iText.toStdString(); }
QString ToQt(const std::string& iText) { return QString::fromStdString(iText); }

}  // namespace

TBaseConnectionConfigForm::TBaseConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                     TBaseConnectionConfigData& iConfigData, bool iIsNew)
    : QDialog(iParent), fEngine(iEngine), fConfigData(iConfigData), fIsNew(iIsNew)
{
  setWindowTitle(QStringLiteral("Edit Connection"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  resize(464, 481);
  // The designed minimum of 480 x 512 includes the window frame; Qt's minimum is the client area.
  setMinimumSize(464, 481);

  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  tsGeneral = new QWidget(pcMain);
  tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
  pcMain->addTab(tsGeneral, QStringLiteral("General"));

  gbGeneral = new QGroupBox(QStringLiteral("General"), tsGeneral);
  gbGeneral->setObjectName(QStringLiteral("gbGeneral"));
  gbGeneral->setFixedHeight(160);
  edID = new QLineEdit(gbGeneral);
  edID->setObjectName(QStringLiteral("edID"));
  edDescription = new QLineEdit(gbGeneral);
  edDescription->setObjectName(QStringLiteral("edDescription"));
  cbLocation = new QComboBox(gbGeneral);
  cbLocation->setObjectName(QStringLiteral("cbLocation"));
  cbLocation->setEditable(true);
  cbLocation->setInsertPolicy(QComboBox::NoInsert);
  cbGroup = new QComboBox(gbGeneral);
  cbGroup->setObjectName(QStringLiteral("cbGroup"));
  cbGroup->setEditable(true);
  cbGroup->setInsertPolicy(QComboBox::NoInsert);
  cbDebugLog = new QCheckBox(QStringLiteral("Enable extended debug logging"), gbGeneral);
  cbDebugLog->setObjectName(QStringLiteral("cbDebugLog"));
  auto* generalFields = new QFormLayout(gbGeneral);
  generalFields->addRow(QStringLiteral("ID:"), edID);
  generalFields->addRow(QStringLiteral("Description:"), edDescription);
  generalFields->addRow(QStringLiteral("Location:"), cbLocation);
  generalFields->addRow(QStringLiteral("Group:"), cbGroup);
  generalFields->addRow(QString(), cbDebugLog);

  fGeneralLayout = new QVBoxLayout(tsGeneral);
  fGeneralLayout->addWidget(gbGeneral);
  fGeneralLayout->addStretch();

  const TDialogButtons buttons = AddDialogButtons(*this);
  pnlBottom = buttons.pnlBottom;
  pnlBottom->setFixedHeight(36);
  btnOk = buttons.btnOk;
  btnCancel = buttons.btnCancel;
  for (QPushButton* button : {btnOk, btnCancel})
    button->setFixedSize(80, 24);
  // OK validates and stores first; only then does the dialog close.
  disconnect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnOk, &QPushButton::clicked, this, &TBaseConnectionConfigForm::btnOkClick);
  connect(edID, &QLineEdit::textChanged, this, &TBaseConnectionConfigForm::edIDChange);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcMain, 1);
  layout->addWidget(pnlBottom);
}

TBaseConnectionConfigForm::~TBaseConnectionConfigForm()
{
  IniFile().WriteInteger(fPreferencesSection, "ActiveTab", pcMain->currentIndex());
  // A window that never showed has no placement of its own yet: keep the one saved.
  if (!fFirstShow)
    SaveFormPlacement(IniFile(), fPreferencesSection, *this);
}

void TBaseConnectionConfigForm::RegisterFactory(const std::string& iTypeID, TFactory iFactory)
{
  FormClasses().Register(iTypeID, iFactory);
}

TBaseConnectionConfigForm::TFactory TBaseConnectionConfigForm::FindFormClass(std::string_view iTypeID)
{
  return FormClasses().Find(iTypeID);
}

void TBaseConnectionConfigForm::FormCreate()
{
  fFirstShow = true;
  fPreferencesSection = Format("ConnectionConfig_%s", fConfigData.GetTypeID());
  DoLoad();
  FillLookupLists();
  if (fIsNew)
    pcMain->setCurrentIndex(0);
  else
    pcMain->setCurrentIndex(IniFile().ReadInteger(fPreferencesSection, "ActiveTab", pcMain->currentIndex()));
  // The bases make OK and Cancel before a dialog class adds its controls, so the order in which
  // the controls were made cannot be the tab order.
  std::vector<QWidget*> tabOrder = FieldsInReadingOrder(*pcMain);
  tabOrder.push_back(btnOk);
  tabOrder.push_back(btnCancel);
  ChainTabOrder(tabOrder);
  // Tab leaves the multi-line fields too: their lines (topics, filters) hold no tab characters.
  for (QPlainTextEdit* memo : findChildren<QPlainTextEdit*>())
    memo->setTabChangesFocus(true);
  // Like the tab order, names and label widths can only be given once every class added its controls.
  NameFieldsByTheirLabels(*this);
  ensurePolished();  // the labels are measured in the font they show in
  for (int page = 0; page < pcMain->count(); ++page)
    AlignLabelColumns(*pcMain->widget(page));
  // A page whose labels grew may need more width than the designed size gives (this also widens
  // the window).
  setMinimumWidth(std::max(minimumWidth(), layout()->minimumSize().width()));
}

void TBaseConnectionConfigForm::FillLookupLists()
{
  std::vector<QString> locations;
  std::vector<QString> groups;
  for (const TConnectionInfo& info : fEngine.GetConnections()) {
    locations.push_back(ToQt(info.Location));
    groups.push_back(ToQt(info.Group));
  }
  SetItemsKeepingText(*cbLocation, SortedDistinct(std::move(locations)));
  SetItemsKeepingText(*cbGroup, SortedDistinct(std::move(groups)));
}

void TBaseConnectionConfigForm::DoLoad()
{
  edID->setText(ToQt(fConfigData.ID));
  edDescription->setText(ToQt(fConfigData.Description));
  cbLocation->setEditText(ToQt(fConfigData.Location));
  cbGroup->setEditText(ToQt(fConfigData.Group));
  cbDebugLog->setChecked(fConfigData.DebugLog);
  UpdateCaption();
}

void TBaseConnectionConfigForm::DoSave()
{
  fConfigData.ID = ToStd(edID->text());
  fConfigData.Description = ToStd(edDescription->text());
  fConfigData.Location = ToStd(cbLocation->currentText());
  fConfigData.Group = ToStd(cbGroup->currentText());
  fConfigData.DebugLog = cbDebugLog->isChecked();
}

QString TBaseConnectionConfigForm::ValidateInput()
{
  if (edID->text().isEmpty())
    return QStringLiteral("ID must not be empty.");
  return {};
}

void TBaseConnectionConfigForm::showEvent(QShowEvent* iEvent)
{
  QDialog::showEvent(iEvent);
  if (!fFirstShow)
    return;
  LoadFormPlacement(IniFile(), fPreferencesSection, *this, false);
  // Typing goes into the first field of the page shown at once, not into the bar of pages.
  if (QWidget* field = FirstFieldOf(*pcMain->currentWidget()))
    field->setFocus();
  fFirstShow = false;
  AfterFirstShow();
}

void TBaseConnectionConfigForm::btnOkClick()
{
  const QString error = ValidateInput();
  if (!error.isEmpty()) {
    ShowPlainMessage(this, error);
    return;
  }
  try {
    DoSave();
  } catch (const std::exception& e) {
    QMessageBox::critical(this, QApplication::applicationDisplayName(), QString::fromStdString(e.what()));
    return;
  }
  accept();
}

void TBaseConnectionConfigForm::edIDChange() { UpdateCaption(); }

void TBaseConnectionConfigForm::UpdateCaption()
{
  setWindowTitle(ToQt(Format("Edit Connection - %s - %s", fConfigData.GetTypeDescription(), ToStd(edID->text()))));
}

void TBaseConnectionConfigForm::AddToGeneralPage(QWidget* iGroup)
{
  fGeneralLayout->insertWidget(fGeneralLayout->count() - 1, iGroup);
}

QFormLayout* TBaseConnectionConfigForm::AddNetworkGroup(QGroupBox*& oGroup, QLineEdit*& oHost, QLineEdit*& oPort)
{
  oGroup = new QGroupBox(QStringLiteral("Network Connection"), tsGeneral);
  oGroup->setObjectName(QStringLiteral("gbNetwork"));
  oGroup->setFixedHeight(78);
  oHost = new QLineEdit(oGroup);
  oHost->setObjectName(QStringLiteral("edHost"));
  oHost->setFixedWidth(210);
  oPort = NewDigitsEdit(QStringLiteral("edPort"), 5, oGroup);
  auto* fields = new QFormLayout(oGroup);
  fields->addRow(QStringLiteral("IP/Hostname:"), oHost);
  fields->addRow(QStringLiteral("Port:"), oPort);
  AddToGeneralPage(oGroup);
  return fields;
}

TBaseTCPConnectionConfigForm::TBaseTCPConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                           TBaseConnectionConfigData& iConfigData, bool iIsNew)
    : TBaseParameterConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  AddNetworkGroup(gbNetwork, edHost, edPort);
}

void TBaseTCPConnectionConfigForm::DoLoad()
{
  TBaseParameterConnectionConfigForm::DoLoad();
  const auto& configData = dynamic_cast<const TBaseTCPConnectionConfigData&>(ConfigData());
  edHost->setText(ToQt(configData.Host));
  edPort->setText(QString::number(configData.Port));
}

void TBaseTCPConnectionConfigForm::DoSave()
{
  TBaseParameterConnectionConfigForm::DoSave();
  auto& configData = dynamic_cast<TBaseTCPConnectionConfigData&>(ConfigData());
  configData.Host = ToStd(edHost->text());
  configData.Port = StrToInt(ToStd(edPort->text()));
}
