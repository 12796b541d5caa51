#include "Protocols/DHD/ui/DHDECPConnectionConfigForm.h"

#include "Classes/Format.h"
#include "Classes/Tools.h"
#include "GUI/ElementGrid.h"
#include "GUI/ElementGridModel.h"
#include "GUI/SelectSingleItemForm.h"
#include "GUI/WindowTools.h"
#include "Protocols/DHD/DHDECPToolboxImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <iterator>
#include <stdexcept>

namespace {

QString ToQt(const std::string& iText) { return QString::fromStdString(iText); }

QLabel* NewLabel(const char* iName, const QString& iText, QWidget* iParent)
{
  auto* label = new QLabel(iText, iParent);
  label->setObjectName(QString::fromLatin1(iName));
  return label;
}

// The grid of a list of elements with a caption and a description: number, "Toolbox Caption"
// and the editable "Description".
template <class TArray>
TElementGridModel* NewCaptionedElementModel(const QString& iNumberHeader, TArray& ioElements, QObject* iParent)
{
  auto* model = new TElementGridModel({iNumberHeader, QStringLiteral("Toolbox Caption"), QStringLiteral("Description")},
                                      static_cast<int>(ioElements.size()), iParent);
  model->GetText = [&ioElements](int iRow, int iColumn) {
    const auto& element = ioElements[static_cast<size_t>(iRow)];
    switch (iColumn) {
      case 0:
        return QString::number(iRow + 1);
      case 1:
        return ToQt(element.Name);
      default:
        return ToQt(element.Description);
    }
  };
  model->IsEditable = [](int, int iColumn) { return iColumn == 2; };
  model->NewText = [&ioElements](int iRow, int, const QString& iText) {
    ioElements[static_cast<size_t>(iRow)].Description = iText.toStdString();
  };
  return model;
}

// The keep-alive field as a logic number: 0 when empty or not a number.
int KeepaliveLogicOf(const QString& iText)
{
  return TryStrToInt(iText.toStdString()).value_or(0);
}

}  // namespace

TDHDECPConnectionConfigForm::TDHDECPConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                         TBaseConnectionConfigData& iConfigData, bool iIsNew)
    : TBaseTCPConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  auto* gbSettings = new QGroupBox(QStringLiteral("Settings"), tsGeneral);
  gbSettings->setObjectName(QStringLiteral("gbSettings"));
  cbLevelNotification = new QComboBox(gbSettings);
  cbLevelNotification->setObjectName(QStringLiteral("cbLevelNotification"));
  for (const std::string& caption : TEnumSet<TDHDECPLevelNotifications>::CaptionsToStrings())
    cbLevelNotification->addItem(ToQt(caption));
  edKeepaliveLogic = new QLineEdit(gbSettings);
  edKeepaliveLogic->setObjectName(QStringLiteral("edKeepaliveLogic"));
  edKeepaliveLogic->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edKeepaliveLogic));
  auto* settingsFields = new QFormLayout(gbSettings);
  settingsFields->addRow(NewLabel("Label4", QStringLiteral("Fader level notification:"), gbSettings),
                         cbLevelNotification);
  settingsFields->addRow(NewLabel("lblKeepaliveLogic", QStringLiteral("Keeaplive Logic:"), gbSettings),
                         edKeepaliveLogic);
  AddToGeneralPage(gbSettings);

  CreateModels();
  pcMain->insertTab(1, CreateElementsPage(), QStringLiteral("Elements"));

  odToolboxImport = new QFileDialog(this);
  odToolboxImport->setObjectName(QStringLiteral("odToolboxImport"));
  odToolboxImport->setDefaultSuffix(QStringLiteral("dpx"));
  odToolboxImport->setNameFilters(
      {QStringLiteral("Ext. DHD AudioID/LogicID Export (*.dpx)"), QStringLiteral("Any file (*)")});
  odToolboxImport->setFileMode(QFileDialog::ExistingFile);
  odToolboxImport->setAcceptMode(QFileDialog::AcceptOpen);
}

TDHDECPConnectionConfigForm::~TDHDECPConnectionConfigForm()
{
  // The grids outlive the lists their models read (the base destroys its child widgets): they
  // let go of the models, and close their editors, first.
  for (QTreeView* grid : {vstLogics, vstChannels, vstFaders, vstPotentiometers, vstRouting})
    grid->setModel(nullptr);
}

void TDHDECPConnectionConfigForm::CreateModels()
{
  fLogicsModel = NewCaptionedElementModel(QStringLiteral("Logic"), fLogicConfig, this);
  fLogicsModel->CheckColumn = 0;
  fLogicsModel->GetChecked = [this](int iRow) { return std::optional(fLogicConfig[static_cast<size_t>(iRow)].Request); };
  fLogicsModel->SetChecked = [this](int iRow, bool iChecked) { fLogicConfig[static_cast<size_t>(iRow)].Request = iChecked; };
  fChannelsModel = NewCaptionedElementModel(QStringLiteral("Channel"), fChannelConfig, this);
  fPotentiometersModel = NewCaptionedElementModel(QStringLiteral("Channel"), fPotiConfig, this);

  fFadersModel = new TElementGridModel({QStringLiteral("Fader"), QStringLiteral("Description")},
                                       DHDECPFadersPerMixer, this);
  auto fader = [this](int iRow) -> TDHDECPFaderChannelConfig& {
    return fFaderConfig[DHDECPFaderConfigIndex(tcMixer->currentIndex() + 1, iRow + 1)];
  };
  fFadersModel->GetText = [fader](int iRow, int iColumn) {
    return iColumn == 0 ? QString::number(iRow + 1) : ToQt(fader(iRow).Description);
  };
  fFadersModel->IsEditable = [](int, int iColumn) { return iColumn == 1; };
  fFadersModel->NewText = [fader](int iRow, int, const QString& iText) { fader(iRow).Description = iText.toStdString(); };

  fRoutingModel = new TElementGridModel({QStringLiteral("AudioID"), QStringLiteral("Type"),
                                         QStringLiteral("Toolbox Caption"), QStringLiteral("Description"),
                                         QStringLiteral("Right Channel"), QStringLiteral("Req.")},
                                        0, this);
  auto entry = [this](int iRow) -> TDHDECPRoutingConfig& { return fRoutingConfig[static_cast<size_t>(iRow)]; };
  fRoutingModel->GetText = [this, entry](int iRow, int iColumn) {
    const TDHDECPRoutingConfig& routing = entry(iRow);
    switch (iColumn) {
      case rcAudioID:
        return ToQt(AudioIDToHex(routing.AudioID));
      case rcType:
        return ToQt(std::string(TEnum<TDHDECPSignalType>::ToCaption(GetAudioIDSignalType(routing.AudioID, fDeviceType))));
      case rcCaption:
        return ToQt(routing.Name);
      case rcDescription:
        return ToQt(routing.Description);
      case rcRightChannel:
        return RightChannelText(routing);
      default:
        return QString();
    }
  };
  fRoutingModel->IsEditable = [this, entry](int iRow, int iColumn) {
    return iColumn == rcDescription ||
           (iColumn == rcRightChannel &&
            GetAudioIDSignalType(entry(iRow).AudioID, fDeviceType) == TDHDECPSignalType::stMono);
  };
  fRoutingModel->NewText = [this, entry](int iRow, int iColumn, const QString& iText) {
    if (iColumn == rcDescription) {
      entry(iRow).Description = iText.toStdString();
      UpdateMonoInputs();
      fRoutingModel->Repaint();  // right channels show the descriptions of their inputs
    } else {
      entry(iRow).RightChannel = HexToAudioID(iText.toStdString());
    }
  };
  fRoutingModel->CheckColumn = rcRequest;
  fRoutingModel->GetChecked = [this, entry](int iRow) {
    const TDHDECPRoutingConfig& routing = entry(iRow);
    return IsOutputAudioID(routing.AudioID, fDeviceType) ? std::optional(routing.Request) : std::nullopt;
  };
  fRoutingModel->SetChecked = [entry](int iRow, bool iChecked) { entry(iRow).Request = iChecked; };
}

QWidget* TDHDECPConnectionConfigForm::CreateElementsPage()
{
  auto* tsElements = new QWidget(pcMain);
  tsElements->setObjectName(QStringLiteral("tsElements"));
  pcElements = new QTabWidget(tsElements);
  pcElements->setObjectName(QStringLiteral("pcElements"));

  auto* tsLogics = new QWidget(pcElements);
  tsLogics->setObjectName(QStringLiteral("tsLogics"));
  vstLogics = NewElementGrid("vstLogics", fLogicsModel, tsLogics);
  auto* logicsLayout = new QVBoxLayout(tsLogics);
  logicsLayout->addWidget(NewLabel("Label3", QStringLiteral("Check a logic to request its state at startup."), tsLogics));
  logicsLayout->addWidget(vstLogics, 1);
  pcElements->addTab(tsLogics, QStringLiteral("Logics"));

  auto* tsChannels = new QWidget(pcElements);
  tsChannels->setObjectName(QStringLiteral("tsChannels"));
  vstChannels = NewElementGrid("vstChannels", fChannelsModel, tsChannels);
  (new QVBoxLayout(tsChannels))->addWidget(vstChannels);
  pcElements->addTab(tsChannels, QStringLiteral("Channels"));

  auto* tsFaders = new QWidget(pcElements);
  tsFaders->setObjectName(QStringLiteral("tsFaders"));
  tcMixer = new QTabBar(tsFaders);
  tcMixer->setObjectName(QStringLiteral("tcMixer"));
  for (int mixer = 1; mixer <= DHDECPMixerCount; ++mixer)
    tcMixer->addTab(ToQt(Format("Mixer %d", mixer)));
  tcMixer->setCurrentIndex(0);
  vstFaders = NewElementGrid("vstFaders", fFadersModel, tsFaders);
  connect(tcMixer, &QTabBar::currentChanged, this, [this] { fFadersModel->Repaint(); });
  auto* fadersLayout = new QVBoxLayout(tsFaders);
  fadersLayout->setSpacing(0);
  fadersLayout->addWidget(tcMixer);
  fadersLayout->addWidget(vstFaders, 1);
  pcElements->addTab(tsFaders, QStringLiteral("Faders"));

  auto* tsPotentiometers = new QWidget(pcElements);
  tsPotentiometers->setObjectName(QStringLiteral("tsPotentiometers"));
  vstPotentiometers = NewElementGrid("vstPotentiometers", fPotentiometersModel, tsPotentiometers);
  (new QVBoxLayout(tsPotentiometers))->addWidget(vstPotentiometers);
  pcElements->addTab(tsPotentiometers, QStringLiteral("Potentiometers"));

  pcElements->addTab(CreateRoutingPage(), QStringLiteral("Routing"));

  auto* pnlLogicsBottom = new QWidget(tsElements);
  pnlLogicsBottom->setObjectName(QStringLiteral("pnlLogicsBottom"));
  btnToolboxImport = new QPushButton(QStringLiteral("Load Toolbox Data..."), pnlLogicsBottom);
  btnToolboxImport->setObjectName(QStringLiteral("btnToolboxImport"));
  btnToolboxImport->setAutoDefault(false);
  connect(btnToolboxImport, &QPushButton::clicked, this, &TDHDECPConnectionConfigForm::btnToolboxImportClick);
  auto* bottomLayout = new QHBoxLayout(pnlLogicsBottom);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  bottomLayout->addStretch();
  bottomLayout->addWidget(btnToolboxImport);

  auto* layout = new QVBoxLayout(tsElements);
  layout->addWidget(pcElements, 1);
  layout->addWidget(pnlLogicsBottom);
  return tsElements;
}

QWidget* TDHDECPConnectionConfigForm::CreateRoutingPage()
{
  auto* tsRouting = new QWidget(pcElements);
  tsRouting->setObjectName(QStringLiteral("tsRouting"));
  tcRouting = new QTabBar(tsRouting);
  tcRouting->setObjectName(QStringLiteral("tcRouting"));
  tcRouting->addTab(QStringLiteral("Outputs"));
  tcRouting->addTab(QStringLiteral("Inputs"));
  vstRouting = NewElementGrid("vstRouting", fRoutingModel, tsRouting);
  vstRouting->setItemDelegateForColumn(rcRightChannel, new TRightChannelEditLink(*this));
  // Narrow number columns, so that the texts and the right channel fit without scrolling.
  const int widths[] = {70, 60, 100, 100, 120, 40};
  for (int column = 0; column < static_cast<int>(std::size(widths)); ++column)
    vstRouting->header()->resizeSection(column, widths[column]);
  connect(tcRouting, &QTabBar::currentChanged, this, &TDHDECPConnectionConfigForm::ApplyRoutingTab);
  cbCrosspointNotification = new QCheckBox(QStringLiteral("Enable routing crosspoint notification"), tsRouting);
  cbCrosspointNotification->setObjectName(QStringLiteral("cbCrosspointNotification"));

  auto* layout = new QVBoxLayout(tsRouting);
  layout->setSpacing(0);
  layout->addWidget(tcRouting);
  layout->addWidget(vstRouting, 1);
  layout->addSpacing(4);
  layout->addWidget(NewLabel("Label5", QStringLiteral("Check an output AudioID to request its source at startup."),
                             tsRouting));
  layout->addWidget(cbCrosspointNotification);
  return tsRouting;
}

void TDHDECPConnectionConfigForm::DoLoad()
{
  TBaseTCPConnectionConfigForm::DoLoad();
  const auto& configData = dynamic_cast<const TDHDECPConnectionConfigData&>(ConfigData());
  edKeepaliveLogic->setText(configData.KeepaliveLogic == 0 ? QString() : QString::number(configData.KeepaliveLogic));
  fLogicConfig = configData.LogicConfig;
  fFaderConfig = configData.FaderConfig;
  fChannelConfig = configData.ChannelConfig;
  fPotiConfig = configData.PotentiometerConfig;
  fRoutingConfig = configData.RoutingConfig;
  cbLevelNotification->setCurrentIndex(TEnum<TDHDECPLevelNotification>::ToOrd(configData.LevelNotification));
  cbCrosspointNotification->setChecked(configData.CrosspointNotification);
  for (TElementGridModel* model : {fLogicsModel, fChannelsModel, fFadersModel, fPotentiometersModel})
    model->Repaint();
  UpdateRoutingTree();
  UpdateMonoInputs();
}

void TDHDECPConnectionConfigForm::DoSave()
{
  TBaseTCPConnectionConfigForm::DoSave();
  auto& configData = dynamic_cast<TDHDECPConnectionConfigData&>(ConfigData());
  configData.KeepaliveLogic = KeepaliveLogicOf(edKeepaliveLogic->text());
  configData.LogicConfig = fLogicConfig;
  configData.FaderConfig = fFaderConfig;
  configData.ChannelConfig = fChannelConfig;
  configData.PotentiometerConfig = fPotiConfig;
  configData.RoutingConfig = fRoutingConfig;
  configData.LevelNotification = TEnum<TDHDECPLevelNotification>::FromOrd(cbLevelNotification->currentIndex());
  configData.CrosspointNotification = cbCrosspointNotification->isChecked();
}

void TDHDECPConnectionConfigForm::UpdateRoutingTree()
{
  fRoutingModel->SetRowCount(static_cast<int>(fRoutingConfig.size()));
  ApplyRoutingTab();
}

void TDHDECPConnectionConfigForm::UpdateMonoInputs()
{
  fMonoInputs.clear();
  for (const TDHDECPRoutingConfig& entry : fRoutingConfig)
    if (IsInputAudioID(entry.AudioID, fDeviceType) &&
        GetAudioIDSignalType(entry.AudioID, fDeviceType) == TDHDECPSignalType::stMono)
      fMonoInputs[entry.AudioID] = GetRoutingDescription(entry);
}

void TDHDECPConnectionConfigForm::ApplyRoutingTab()
{
  const bool outputs = tcRouting->currentIndex() == 0;
  for (size_t row = 0; row < fRoutingConfig.size(); ++row)
    vstRouting->setRowHidden(static_cast<int>(row), {},
                             IsOutputAudioID(fRoutingConfig[row].AudioID, fDeviceType) != outputs);
  vstRouting->setColumnHidden(rcRequest, !outputs);
  vstRouting->setColumnHidden(rcRightChannel, outputs);
}

QString TDHDECPConnectionConfigForm::RightChannelText(const TDHDECPRoutingConfig& iEntry) const
{
  if (iEntry.RightChannel == 0)
    return {};
  const auto found = fMonoInputs.find(iEntry.RightChannel);
  if (found == fMonoInputs.end())
    return QStringLiteral("?");
  return ToQt(Format("%s - %s", AudioIDToHex(iEntry.RightChannel), found->second));
}

void TDHDECPConnectionConfigForm::btnToolboxImportClick()
{
  if (odToolboxImport->exec() != QDialog::Accepted || odToolboxImport->selectedFiles().isEmpty())
    return;
  const auto chooseCore = [this](std::string_view iMessage, const std::vector<std::string>& iCoreNames) {
    ShowPlainMessage(this, ToQt(std::string(iMessage)));
    QStringList cores;
    for (const std::string& core : iCoreNames)
      cores.append(ToQt(core));
    int index = -1;
    return ShowSelectSingleItem(QStringLiteral("Select Device"), cores, index, {}) && index >= 0
               ? std::optional<size_t>(static_cast<size_t>(index))
               : std::nullopt;
  };
  TDHDECPToolboxImportResult result;
  try {
    result = ImportDHDECPToolboxFile(odToolboxImport->selectedFiles().first().toStdString(),
                                     {fLogicConfig, fChannelConfig, fPotiConfig, fRoutingConfig}, chooseCore);
  } catch (const std::exception& e) {
    // Every failure, an allocation that failed included, ends in the error box, not in the event loop.
    QMessageBox::critical(this, QApplication::applicationDisplayName(), QString::fromStdString(e.what()));
    return;
  }
  if (!result.Message.empty())
    ShowPlainMessage(this, ToQt(result.Message));
  if (!result.Imported)
    return;
  UpdateRoutingTree();
  UpdateMonoInputs();
  for (TElementGridModel* model : {fLogicsModel, fChannelsModel, fPotentiometersModel, fRoutingModel})
    model->Repaint();
}
