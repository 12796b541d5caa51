/*
 * Builds and runs the dialog page for a Livewire connection: the password, the node's element
 * counts, some options and a grid of level detectors. The constructor adds its widgets to those
 * the base form has made; DoLoad fills them from the configuration, ValidateInput checks them and
 * DoSave writes them back. The grid edits a copy of the detector list held by the form, so its
 * changes reach the configuration only in DoSave. The counts can also be fetched from the node,
 * which fills the edits and stores nothing.
 */
#include "Protocols/Axia/ui/LWRPConnectionConfigForm.h"

#include "Classes/Format.h"
#include "Classes/Tools.h"
#include "GUI/CredentialEdit.h"
#include "GUI/ElementGrid.h"
#include "GUI/ElementGridModel.h"
#include "GUI/QtText.h"
#include "GUI/WindowTools.h"
#include "Protocols/Axia/LWRPLine.h"
#include "Protocols/Axia/LWRPNodeCounts.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

// Three digits: the counts lie within 0..LWRPMaxCount.
QLineEdit* NewNodeCountEdit(const char* iName, int iMax, QWidget* iParent)
{
  QLineEdit* edit = NewDigitsEdit(QString::fromLatin1(iName), 3, iParent);
  edit->setToolTip(QStringLiteral("0 to %1").arg(iMax));
  return edit;
}

// A count the node sent: held to the range when it is a number, else shown as it came.
QString ReceivedCount(const std::string& iText, int iMax)
{
  // With a maximum of 100, "250" would show as 100, and "-1" shows as 0 whatever the maximum.
  if (const std::optional<int> count = TryStrToInt(iText))
    return QString::number(std::clamp(*count, 0, iMax));
  return ToQString(iText);
}

QString LevelText(double iLevel)
{
  // Rounds for display only; the stored level keeps the decimals that were typed.
  return QString::number(iLevel, 'f', 1);
}

}  // namespace

TLWRPConnectionConfigForm::TLWRPConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                     TBaseConnectionConfigData& iConfigData, bool iIsNew)
    : TBaseTCPConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  edPassword = NewCredentialEdit(QStringLiteral("edPassword"), gbNetwork);
  // Relies on the base form having given gbNetwork a QFormLayout; the static cast does not check
  // it.
  static_cast<QFormLayout*>(gbNetwork->layout())->addRow(QStringLiteral("Password:"), edPassword);
  gbNetwork->setFixedHeight(104);

  gbProperties = new QGroupBox(QStringLiteral("Node Properties"), tsGeneral);
  gbProperties->setObjectName(QStringLiteral("gbProperties"));
  auto* properties = new QFormLayout(gbProperties);
  // Edit is a reference to the form's member, so assigning through the table in the loop sets the
  // member itself, even though the table is const. The order of the entries is the order of the
  // rows.
  const struct {
    QLineEdit*& Edit;
    const char* Name;
    const char* Caption;
    int Max;
  } counts[] = {{edDestinationCount, "edDestinationCount", "Destination Count:", LWRPMaxCount},
                {edSourceCount, "edSourceCount", "Source Count:", LWRPMaxCount},
                {edGPICount, "edGPICount", "GPI Count:", LWRPMaxCount},
                {edGPOCount, "edGPOCount", "GPO Count:", LWRPMaxCount},
                {edMixpointCount, "edMixpointCount", "Mixpoint Count:", LWRPMaxMixpointCount},
                {edInputCount, "edInputCount", "Input Count:", LWRPMaxCount}};
  for (const auto& count : counts) {
    count.Edit = NewNodeCountEdit(count.Name, count.Max, gbProperties);
    properties->addRow(QString::fromLatin1(count.Caption), count.Edit);
  }
  btnRetrieveProperties = new QPushButton(QStringLiteral("Retrieve from Device"), gbProperties);
  btnRetrieveProperties->setObjectName(QStringLiteral("btnRetrieveProperties"));
  // Push buttons in a Qt dialog are auto-default, so Enter in an edit could otherwise start the
  // retrieval.
  btnRetrieveProperties->setAutoDefault(false);
  connect(btnRetrieveProperties, &QPushButton::clicked, this, &TLWRPConnectionConfigForm::btnRetrievePropertiesClick);
  properties->addRow(QString(), btnRetrieveProperties);
  const struct {
    QCheckBox*& Box;
    const char* Name;
    const char* Caption;
  } boxes[] = {{cbInvertLogic, "cbInvertLogic", "GPIO High = false"},
               {cbWriteableGPIs, "cbWriteableGPIs", "Writeable GPIs"},
               {cbFPSTATEnabled, "cbFPSTATEnabled", "Enable FPSTAT polling"}};
  for (const auto& box : boxes) {
    box.Box = new QCheckBox(QString::fromLatin1(box.Caption), gbProperties);
    box.Box->setObjectName(QString::fromLatin1(box.Name));
    properties->addRow(QString(), box.Box);
  }
  // Nine digits reach 999999999 at most, which fits an int.
  edFPSTATInterval = NewDigitsEdit(QStringLiteral("edFPSTATInterval"), 9, gbProperties);
  properties->addRow(QStringLiteral("FPSTAT Interval (seconds):"), edFPSTATInterval);
  AddToGeneralPage(gbProperties);

  // Index 1 puts the page directly after the first one.
  pcMain->insertTab(1, NewLevelDetectPage(), QStringLiteral("Level Detection"));

  // Tall enough for the groups of the "General" page, wide enough for the level columns.
  const int height = std::max(minimumHeight(), layout()->minimumSize().height());
  // Has to come after all groups and pages are added, because the layout's minimum size counts
  // only what it holds by then.
  setMinimumHeight(height);
  resize(std::max(width(), 540), height);
}

TLWRPConnectionConfigForm::~TLWRPConnectionConfigForm()
{
  // The grid outlives the list its model reads (the base destroys its child widgets): it lets go
  // of the model, and closes its editor, first.
  vstLevelDetect->setModel(nullptr);
}

// Creates the grid's model and its page. The model holds no values: its callbacks read and write
// fLevelDetectConfig, one row for each detector, with the channels of the first type followed by
// those of the second.
QWidget* TLWRPConnectionConfigForm::NewLevelDetectPage()
{
  fLevelDetectModel = new TElementGridModel({QStringLiteral("Channel"), QStringLiteral("Silence Level"),
                                             QStringLiteral("Silence Duration"), QStringLiteral("Clip Level"),
                                             QStringLiteral("Clip Duration")},
                                            LWRPLevelDetectCount, this);
  // Looks the row up anew on each call, so the callbacks see the list DoLoad assigns later. They
  // capture this lambda by copy, since they are used long after this function has returned.
  auto entry = [this](int iRow) -> TLWRPLevelConfig& { return fLevelDetectConfig[static_cast<size_t>(iRow)]; };
  fLevelDetectModel->GetText = [entry](int iRow, int iColumn) {
    const TLWRPLevelConfig& level = entry(iRow);
    switch (iColumn) {
      // With 24 channels to a type, row 30 gives type 30 / 24 = 1 and channel 30 % 24 + 1 = 7. The
      // line handler finds a detector's state by the same type and by channel - 1.
      case lcChannel:
        return ToQString(Format("%s %d", TEnum<TLevelDetectType>::ToCaption(TLevelDetectType(iRow / LWRPLevelChannelCount)),
                                iRow % LWRPLevelChannelCount + 1));
      case lcSilenceLevel:
        return LevelText(level.SilenceLevel);
      case lcSilenceDuration:
        return QString::number(level.SilenceDuration);
      case lcClipLevel:
        return LevelText(level.ClipLevel);
      default:
        return QString::number(level.ClipDuration);
    }
  };
  // The channel column has to stay read-only: the default branch of NewText takes any column not
  // named there as the clip duration.
  fLevelDetectModel->IsEditable = [](int, int iColumn) { return iColumn != lcChannel; };
  fLevelDetectModel->NewText = [entry](int iRow, int iColumn, const QString& iText) {
    // An operator may type the decimal comma; a text that is no number keeps the value.
    const std::string text = QString(iText).replace(',', '.').toStdString();
    TLWRPLevelConfig& level = entry(iRow);
    switch (iColumn) {
      case lcSilenceLevel:
        // "-40,5" arrives here as "-40.5" and is stored as -40.5; "abc" leaves the old level in
        // place. The other columns keep their value in the same way.
        level.SilenceLevel = TryStrToFloat(text).value_or(level.SilenceLevel);
        break;
      case lcSilenceDuration:
        level.SilenceDuration = TryStrToInt(text).value_or(level.SilenceDuration);
        break;
      case lcClipLevel:
        level.ClipLevel = TryStrToFloat(text).value_or(level.ClipLevel);
        break;
      default:
        level.ClipDuration = TryStrToInt(text).value_or(level.ClipDuration);
    }
  };
  fLevelDetectModel->CheckColumn = lcChannel;
  // The optional is filled for every row, so each detector has a check state, which stands for its
  // Enabled flag.
  fLevelDetectModel->GetChecked = [entry](int iRow) { return std::optional(entry(iRow).Enabled); };
  fLevelDetectModel->SetChecked = [entry](int iRow, bool iChecked) { entry(iRow).Enabled = iChecked; };

  tsLevelDetect = new QWidget(pcMain);
  tsLevelDetect->setObjectName(QStringLiteral("tsLevelDetect"));
  vstLevelDetect = NewElementGrid("vstLevelDetect", fLevelDetectModel, tsLevelDetect);
  // One width for each column of the model, in its order. They add up to 470, which fits the
  // form's least width of 540.
  const int widths[] = {100, 90, 110, 80, 90};
  for (int column = 0; column < static_cast<int>(std::size(widths)); ++column)
    vstLevelDetect->header()->resizeSection(column, widths[column]);
  (new QVBoxLayout(tsLevelDetect))->addWidget(vstLevelDetect);
  return tsLevelDetect;
}

// Runs the base first for the fields they share. The cast to a reference throws std::bad_cast when
// the configuration is of another class.
void TLWRPConnectionConfigForm::DoLoad()
{
  TBaseTCPConnectionConfigForm::DoLoad();
  const auto& configData = dynamic_cast<const TLWRPConnectionConfigData&>(ConfigData());
  LoadCredentialEdit(*edPassword, configData.Password, "Password");
  edDestinationCount->setText(QString::number(configData.DestinationCount));
  edSourceCount->setText(QString::number(configData.SourceCount));
  edGPICount->setText(QString::number(configData.GPICount));
  edGPOCount->setText(QString::number(configData.GPOCount));
  edMixpointCount->setText(QString::number(configData.MixpointCount));
  edInputCount->setText(QString::number(configData.InputCount));
  cbInvertLogic->setChecked(configData.InvertLogic);
  cbWriteableGPIs->setChecked(configData.WriteableGPIs);
  cbFPSTATEnabled->setChecked(configData.FPSTATEnabled);
  edFPSTATInterval->setText(QString::number(configData.FPSTATInterval));
  // A copy, so that editing the grid leaves the configuration unchanged until DoSave.
  fLevelDetectConfig = configData.LevelDetectConfig;
  // The model is not told of the assignment above, so the grid has to be asked to show the new
  // values.
  fLevelDetectModel->Repaint();
}

// Returns the first error found, the base form's before its own, or an empty text when the input
// may be saved.
QString TLWRPConnectionConfigForm::ValidateInput()
{
  QString error = TBaseTCPConnectionConfigForm::ValidateInput();
  if (!error.isEmpty())
    return error;
  if (HasLWRPControlCharacter(edPassword->text().toStdString()))
    return QStringLiteral("The password must not hold control characters.");
  // Only a number below 1 is refused here, such as 0; a text that is no integer gets past this
  // test and meets StrToInt in DoSave.
  if (const std::optional<int> interval = TryStrToInt(edFPSTATInterval->text().toStdString()); interval && *interval < 1)
    return QStringLiteral("The FPSTAT interval must be at least 1 second.");
  return {};
}

void TLWRPConnectionConfigForm::DoSave()
{
  TBaseTCPConnectionConfigForm::DoSave();
  // Must run before the detector list is copied below, or a cell still being edited could miss the
  // save.
  EndElementGridEdit(*vstLevelDetect);
  auto& configData = dynamic_cast<TLWRPConnectionConfigData&>(ConfigData());
  const auto count = [](const QLineEdit* iEdit) { return StrToInt(iEdit->text().toStdString()); };
  // Converted before anything is stored, so that a refused number changes nothing.
  const int destinations = count(edDestinationCount), sources = count(edSourceCount), gpis = count(edGPICount),
            gpos = count(edGPOCount), mixpoints = count(edMixpointCount), inputs = count(edInputCount),
            interval = count(edFPSTATInterval);
  SaveCredentialEdit(*edPassword, configData.Password);
  configData.DestinationCount = destinations;
  configData.SourceCount = sources;
  configData.GPICount = gpis;
  configData.GPOCount = gpos;
  configData.MixpointCount = mixpoints;
  configData.InputCount = inputs;
  // Works on the counts just stored, so it has to follow all six assignments. The edits take three
  // digits, so a typed count can be as high as 999.
  configData.ClampCounts();
  configData.FPSTATInterval = interval;
  configData.InvertLogic = cbInvertLogic->isChecked();
  configData.WriteableGPIs = cbWriteableGPIs->isChecked();
  configData.FPSTATEnabled = cbFPSTATEnabled->isChecked();
  configData.LevelDetectConfig = fLevelDetectConfig;
}

// Asks the node named by the host and port now in the edits, saved or not. The call blocks the
// form until the reply, a timeout or an error.
void TLWRPConnectionConfigForm::btnRetrievePropertiesClick()
{
  TLWRPNodeCounts counts;
  try {
    // The port is converted inside the try block, so a port that does not convert is reported in
    // the same message box as a failed connection.
    counts = RetrieveLWRPNodeCounts(edHost->text().toStdString(), StrToInt(edPort->text().toStdString()));
  } catch (const std::exception& e) {
    QMessageBox::critical(this, QApplication::applicationDisplayName(), ToQString(e.what()));
    return;
  }
  // Reached only after a complete reply, so a failure leaves all the edits as they were.
  edDestinationCount->setText(ReceivedCount(counts.Destinations, LWRPMaxCount));
  edSourceCount->setText(ReceivedCount(counts.Sources, LWRPMaxCount));
  edGPICount->setText(ReceivedCount(counts.GPIs, LWRPMaxCount));
  edGPOCount->setText(ReceivedCount(counts.GPOs, LWRPMaxCount));
  edMixpointCount->setText(ReceivedCount(counts.Mixpoints, LWRPMaxMixpointCount));
  edInputCount->setText(ReceivedCount(counts.Inputs, LWRPMaxCount));
}
