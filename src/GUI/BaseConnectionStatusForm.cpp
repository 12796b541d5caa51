#include "GUI/BaseConnectionStatusForm.h"

#include "GUI/QtText.h"
#include "Classes/Clipboard.h"
#include "Classes/Engine.h"
#include "Classes/Format.h"
#include "Classes/Globals.h"
#include "Classes/ParameterCache.h"
#include "Classes/PersistentStorage.h"
#include "GUI/AppClipboard.h"
#include "GUI/EditParameterValueForm.h"
#include "GUI/FormClassRegistry.h"
#include "GUI/LogMessageTreeView.h"
#include "GUI/ParameterTreeModel.h"
#include "GUI/SimpleMQVCLReceiver.h"
#include "GUI/WindowTools.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QStackedLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

TFormClassRegistry<TBaseConnectionStatusForm::TFactory>& Registry()
{
  static TFormClassRegistry<TBaseConnectionStatusForm::TFactory> registry(
      &TBaseConnectionStatusForm::CreateForm<TBaseConnectionStatusForm>);
  return registry;
}


std::string ColumnsSection(const std::string& iConnectionID)
{
  return Format("StatusParameterColumns %s", iConnectionID);
}

void SetPanelColour(QWidget& ioPanel, const QColor& iColour)
{
  QPalette palette = ioPanel.palette();
  palette.setColor(QPalette::Window, iColour);
  ioPanel.setPalette(palette);
}

bool IsParameter(const TParameterNodeData* iData)
{
  return iData && iData->NodeType == TParameterNodeType::ntParameter;
}

bool CanWrite(const TParameterNodeData* iData)
{
  return IsParameter(iData) && iData->ParameterInfo.Flags.Contains(TParameterFlag::tsCanWrite);
}

}  // namespace

void TBaseConnectionStatusForm::RegisterFactory(const std::string& iTypeID, TFactory iFactory)
{
  Registry().Register(iTypeID, iFactory);
}

TBaseConnectionStatusForm::TFactory TBaseConnectionStatusForm::FindFormClass(std::string_view iTypeID)
{
  return Registry().Find(iTypeID);
}

TBaseConnectionStatusForm::TBaseConnectionStatusForm(QWidget* iParent, TEngine& iEngine,
                                                     const std::string& iConnectionID)
    : QWidget(iParent),
      fEngine(iEngine),
      fConnectionID(iConnectionID),
      fIniSection(Format("StatusForm %s", iConnectionID))
{
}

TBaseConnectionStatusForm::~TBaseConnectionStatusForm()
{
  // No handler runs from here on.
  fMessageReceiver.reset();
  if (!vstParameters)
    return;  // FormCreate never ran
  IniFile().WriteString(fIniSection, "DisplayMode", TEnum<TParameterDisplayMode>::ToKey(fDisplayMode));
  SaveTreeColumnState(IniFile(), ColumnsSection(fConnectionID), *vstParameters->header());
}

void TBaseConnectionStatusForm::FormCreate()
{
  setObjectName(QStringLiteral("BaseConnectionStatusForm"));
  resize(986, 624);
  setFont(QFont(QStringLiteral("Tahoma"), 8));

  auto* mainLayout = new QVBoxLayout(this);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setSpacing(0);

  pnlWarning = new QLabel(this);
  pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
  pnlWarning->setFixedHeight(30);
  pnlWarning->setAlignment(Qt::AlignCenter);
  pnlWarning->setAutoFillBackground(true);
  pnlWarning->hide();
  mainLayout->addWidget(pnlWarning);

  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  mainLayout->addWidget(pcMain);

  // "Parameters": the outer panel's text until the first parameter arrives, then the inner panel.
  tsParameters = new QWidget;
  tsParameters->setObjectName(QStringLiteral("tsParameters"));
  pcMain->addTab(tsParameters, QStringLiteral("Parameters"));
  auto* parametersLayout = new QVBoxLayout(tsParameters);
  parametersLayout->setContentsMargins(0, 0, 0, 0);
  pnlParametersOuter = new QWidget(tsParameters);
  pnlParametersOuter->setObjectName(QStringLiteral("pnlParametersOuter"));
  parametersLayout->addWidget(pnlParametersOuter);
  fParametersStack = new QStackedLayout(pnlParametersOuter);
  auto* outerCaption =
      new QLabel(QStringLiteral("This connection does not currently expose any parameters."), pnlParametersOuter);
  outerCaption->setAlignment(Qt::AlignCenter);
  fParametersStack->addWidget(outerCaption);
  pnlParametersInner = new QWidget(pnlParametersOuter);
  pnlParametersInner->setObjectName(QStringLiteral("pnlParametersInner"));
  fParametersStack->addWidget(pnlParametersInner);
  auto* innerLayout = new QVBoxLayout(pnlParametersInner);
  innerLayout->setContentsMargins(0, 0, 0, 0);
  innerLayout->setSpacing(0);

  fParameterModel = new TParameterTreeModel(this);
  vstParameters = new QTreeView(pnlParametersInner);
  vstParameters->setObjectName(QStringLiteral("vstParameters"));
  vstParameters->setModel(fParameterModel);
  vstParameters->setUniformRowHeights(true);  // lets the view lay out many rows without measuring each
  vstParameters->setSelectionMode(QAbstractItemView::ExtendedSelection);
  vstParameters->setSelectionBehavior(QAbstractItemView::SelectRows);
  vstParameters->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vstParameters->setContextMenuPolicy(Qt::CustomContextMenu);
  vstParameters->setIconSize(QSize(16, 16));
  QHeaderView* header = vstParameters->header();
  header->setSectionsMovable(true);
  header->setStretchLastSection(false);
  for (const auto& [column, width] : {std::pair{0, 120}, {1, 300}, {2, 150}, {3, 116}})
    header->resizeSection(column, width);
  header->setSortIndicator(TParameterTreeModel::colUpdated, Qt::DescendingOrder);
  header->setSortIndicatorShown(true);
  innerLayout->addWidget(vstParameters);

  tsDisplayMode = new QTabBar(pnlParametersInner);
  tsDisplayMode->setObjectName(QStringLiteral("tsDisplayMode"));
  tsDisplayMode->setShape(QTabBar::RoundedSouth);
  tsDisplayMode->addTab(QStringLiteral("List"));
  tsDisplayMode->addTab(QStringLiteral("Tree"));
  innerLayout->addWidget(tsDisplayMode);

  // "Log": this connection's lines; every line has its origin, so that column stays hidden.
  tsLog = new QWidget;
  tsLog->setObjectName(QStringLiteral("tsLog"));
  pcMain->addTab(tsLog, QStringLiteral("Log"));
  auto* logLayout = new QVBoxLayout(tsLog);
  logLayout->setContentsMargins(0, 0, 0, 0);
  pnlLog = new QWidget(tsLog);
  pnlLog->setObjectName(QStringLiteral("pnlLog"));
  logLayout->addWidget(pnlLog);
  auto* pnlLogLayout = new QVBoxLayout(pnlLog);
  pnlLogLayout->setContentsMargins(0, 0, 0, 0);
  fLogTreeView = new TLogMessageTreeView(pnlLog);
  fLogTreeView->setColumnHidden(TLogMessageModel::colOrigin, true);
  pnlLogLayout->addWidget(fLogTreeView);
  cbParameterLog = new QCheckBox(QStringLiteral("Enable parameter debug log"), tsLog);
  cbParameterLog->setObjectName(QStringLiteral("cbParameterLog"));
  logLayout->addWidget(cbParameterLog);

  // Actions and the pop-up menu of the parameter list.
  const auto newAction = [this](const char* iName, const QString& iCaption) {
    auto* action = new QAction(iCaption, this);
    action->setObjectName(QString::fromLatin1(iName));
    return action;
  };
  acCopyPath = newAction("acCopyPath", QStringLiteral("Copy Path"));
  acCopyPath->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  acCopyPath->setShortcutContext(Qt::WidgetShortcut);
  vstParameters->addAction(acCopyPath);
  acCopyValue = newAction("acCopyValue", QStringLiteral("Copy Value"));
  acCreateConverterRuleSource = newAction("acCreateConverterRuleSource", QStringLiteral("Create Converter Rule (as Source)"));
  acCreateConverterRuleDestination =
      newAction("acCreateConverterRuleDestination", QStringLiteral("Create Converter Rule (as Destination)"));
  acSetValue = newAction("acSetValue", QStringLiteral("Set Value..."));
  mnuList = new QMenu(this);
  mnuList->setObjectName(QStringLiteral("mnuList"));
  mnuList->addAction(acCopyPath);
  mnuList->addAction(acCopyValue);
  mnuList->addAction(acCreateConverterRuleSource);
  mnuList->addAction(acCreateConverterRuleDestination);
  mnuList->addSeparator();
  mnuList->addAction(acSetValue);
  connect(acCopyPath, &QAction::triggered, this, &TBaseConnectionStatusForm::acCopyPathExecute);
  connect(acCopyValue, &QAction::triggered, this, &TBaseConnectionStatusForm::acCopyValueExecute);
  connect(acSetValue, &QAction::triggered, this, &TBaseConnectionStatusForm::acSetValueExecute);
  connect(acCreateConverterRuleSource, &QAction::triggered, this,
          [this] { acCreateConverterRuleExecute(fOnCreateConverterRuleSource); });
  connect(acCreateConverterRuleDestination, &QAction::triggered, this,
          [this] { acCreateConverterRuleExecute(fOnCreateConverterRuleDestination); });
  connect(vstParameters, &QWidget::customContextMenuRequested, this, &TBaseConnectionStatusForm::mnuListPopup);
  connect(vstParameters, &QAbstractItemView::doubleClicked, this,
          &TBaseConnectionStatusForm::SetParameterValueOfNode);
  connect(vstParameters->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    KeepSelectionAmongSiblings();
    UpdateActions();
  });

  // Both run only while the window is shown (showEvent, hideEvent).
  timSort = new QTimer(this);
  timSort->setObjectName(QStringLiteral("timSort"));
  timSort->setInterval(100);
  connect(timSort, &QTimer::timeout, this, &TBaseConnectionStatusForm::timSortTimer);
  timLogTruncate = new QTimer(this);
  timLogTruncate->setObjectName(QStringLiteral("timLogTruncate"));
  timLogTruncate->setInterval(5000);
  connect(timLogTruncate, &QTimer::timeout, fLogTreeView, &TLogMessageTreeView::Truncate);

  fMessageReceiver = std::make_unique<TSimpleMQVCLReceiver>(fEngine.MessageBus());
  fMessageReceiver->SubscribeData<TDeclareParameterMessage>(
      [this](TSimpleMQReceiver&, const TDeclareParameterMessage& iMessage) { HandleDeclareParameter(iMessage); });
  fMessageReceiver->SubscribeData<TParameterStateChangeMessage>(
      [this](TSimpleMQReceiver&, const TParameterStateChangeMessage& iMessage) {
        HandleParameterStateChange(iMessage);
      });
  fMessageReceiver->SubscribeData<TConnectionStateMessage>(
      [this](TSimpleMQReceiver&, const TConnectionStateMessage& iMessage) {
        if (iMessage.Connection == fConnectionID)
          UpdateWarningPanel();
      });
  fMessageReceiver->SubscribeData<TConnectionSubStateMessage>(
      [this](TSimpleMQReceiver&, const TConnectionSubStateMessage& iMessage) {
        if (iMessage.Connection == fConnectionID)
          UpdateWarningPanel();
      });
  fMessageReceiver->SubscribeData<TLogMessage>([this](TSimpleMQReceiver&, const TLogMessage& iMessage) {
    if (iMessage.Origin == fConnectionID)
      AddLog(iMessage);
  });

  LoadTreeColumnState(IniFile(), ColumnsSection(fConnectionID), *header);
  // Sorting by a header click; turning it on sorts by the indicator.
  vstParameters->setSortingEnabled(true);
  const TParameterDisplayMode mode = TEnum<TParameterDisplayMode>::FromKeyDef(
      IniFile().ReadString(fIniSection, "DisplayMode", ""), TParameterDisplayMode::pdmList);
  SetDisplayMode(mode);
  fDontUpdate = true;
  tsDisplayMode->setCurrentIndex(TEnum<TParameterDisplayMode>::ToOrd(mode));
  fDontUpdate = false;
  connect(tsDisplayMode, &QTabBar::currentChanged, this, &TBaseConnectionStatusForm::tsDisplayModeChange);
  ReloadParameters();
  UpdateWarningPanel();
  UpdateActions();
}

void TBaseConnectionStatusForm::ReloadParameters()
{
  fParameterModel->Reset(fEngine.ParameterCache().GetParameterCache(fConnectionID));
  UpdateParametersPanel();
  UpdateActions();
}

void TBaseConnectionStatusForm::UpdateParametersPanel()
{
  fParametersStack->setCurrentWidget(fParameterModel->IsEmpty() ? fParametersStack->widget(0) : pnlParametersInner);
}

void TBaseConnectionStatusForm::HandleDeclareParameter(const TDeclareParameterMessage& iMessage)
{
  if (iMessage.Connection != fConnectionID)
    return;
  fParameterModel->DeclareParameter(iMessage.Info);
  UpdateParametersPanel();
}

void TBaseConnectionStatusForm::HandleParameterStateChange(const TParameterStateChangeMessage& iMessage)
{
  if (iMessage.Connection != fConnectionID)
    return;
  const bool shown = fParameterModel->UpdateParameterState(iMessage.Parameter, iMessage.State);
  UpdateParametersPanel();
  if (shown && cbParameterLog->isChecked())
    AddLog(TLogMessage(TLogLevel::llDebug, fConnectionID,
                       Format("%s -> %s", iMessage.Parameter, iMessage.State.CurrentValue.ToString())));
}

void TBaseConnectionStatusForm::AddLog(const TLogMessage& iMessage)
{
  fLogTreeView->AddLog(iMessage, true);
  // A hidden window's truncate timer is off: its log is cut back once it holds twice its bound.
  if (!timLogTruncate->isActive() && fLogTreeView->Model().rowCount() >= 2 * fLogTreeView->MaxEntries())
    fLogTreeView->Truncate();
}

void TBaseConnectionStatusForm::showEvent(QShowEvent* iEvent)
{
  QWidget::showEvent(iEvent);
  // What changed while the window was hidden shows at once.
  timSortTimer();
  fLogTreeView->Truncate();
  timSort->start();
  timLogTruncate->start();
}

void TBaseConnectionStatusForm::hideEvent(QHideEvent* iEvent)
{
  QWidget::hideEvent(iEvent);
  timSort->stop();
  timLogTruncate->stop();
}

void TBaseConnectionStatusForm::UpdateWarningPanel()
{
  const TConnectionStateInfo state = fEngine.GetConnectionState(fConnectionID);
  switch (state.State) {
    case TConnectionState::csStopped:
      SetPanelColour(*pnlWarning, QWidget::palette().color(QPalette::Button));
      pnlWarning->setText(QStringLiteral("The connection is currently stopped. Please click Start to enabled it."));
      pnlWarning->show();
      break;
    case TConnectionState::csRunning:
      if (state.SubState == TConnectionSubState::cssConnected) {
        pnlWarning->hide();
        break;
      }
      SetPanelColour(*pnlWarning, QColor(255, 165, 0));
      pnlWarning->setText(
          QStringLiteral("The device is not currently connected! Please check error log for details."));
      pnlWarning->show();
      break;
    case TConnectionState::csError:
      SetPanelColour(*pnlWarning, QColor(255, 0, 0));
      pnlWarning->setText(QStringLiteral("Error starting device: ") + ToQString(state.ErrorMessage));
      pnlWarning->show();
      break;
  }
}

void TBaseConnectionStatusForm::SetDisplayMode(TParameterDisplayMode iMode)
{
  fDisplayMode = iMode;
  vstParameters->setRootIsDecorated(iMode == TParameterDisplayMode::pdmTree);
  if (fParameterModel->DisplayMode() != iMode)
    fParameterModel->SetDisplayMode(iMode);
}

void TBaseConnectionStatusForm::tsDisplayModeChange(int iIndex)
{
  if (fDontUpdate)
    return;
  const QModelIndex focused = vstParameters->currentIndex();
  const TParameterNodeData* focusedData = fParameterModel->NodeData(focused);
  const std::string focusedID = IsParameter(focusedData) ? focusedData->ParameterInfo.ID : std::string();
  SetDisplayMode(TEnum<TParameterDisplayMode>::FromOrd(iIndex));
  if (const QModelIndex index = fParameterModel->IndexOfParameter(focusedID); index.isValid()) {
    vstParameters->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    vstParameters->scrollTo(index, QAbstractItemView::PositionAtCenter);
  }
}

void TBaseConnectionStatusForm::timSortTimer()
{
  // The selection's own changes update the actions when they happen.
  if (fParameterModel->Refresh())
    UpdateActions();
}

std::vector<QModelIndex> TBaseConnectionStatusForm::SelectedParameterIndexes() const
{
  std::vector<QModelIndex> result;
  for (const QModelIndex& index : vstParameters->selectionModel()->selectedRows())
    result.push_back(index);
  return result;
}

TParameterInfo TBaseConnectionStatusForm::GetSelectedParameterInfo() const
{
  const std::vector<QModelIndex> selected = SelectedParameterIndexes();
  if (selected.empty())
    return {};
  return fParameterModel->NodeData(selected.front())->ParameterInfo;
}

std::vector<std::string> TBaseConnectionStatusForm::GetSelectedParameterPaths() const
{
  std::vector<std::string> paths;
  for (const QModelIndex& index : SelectedParameterIndexes())
    if (const TParameterNodeData* data = fParameterModel->NodeData(index); IsParameter(data))
      paths.push_back(fConnectionID + "/" + data->ParameterInfo.ID);
  return paths;
}

void TBaseConnectionStatusForm::KeepSelectionAmongSiblings()
{
  if (fDisplayMode == TParameterDisplayMode::pdmList)
    return;  // every node is a child of the root
  const QModelIndexList selected = vstParameters->selectionModel()->selectedRows();
  if (selected.isEmpty())
    return;
  const QModelIndex parent = selected.front().parent();
  QItemSelection others;
  for (const QModelIndex& index : selected)
    if (index.parent() != parent)
      others.select(index, index);
  if (!others.isEmpty())
    vstParameters->selectionModel()->select(others, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void TBaseConnectionStatusForm::UpdateActions()
{
  const std::vector<QModelIndex> selected = SelectedParameterIndexes();
  const TParameterNodeData* single = selected.size() == 1 ? fParameterModel->NodeData(selected.front()) : nullptr;
  acCopyPath->setEnabled(IsParameter(single));
  acCopyValue->setEnabled(IsParameter(single) && single->State.ValueKnown);
  acSetValue->setEnabled(CanWrite(single));

  bool anyParameter = false;
  bool allRead = true;
  bool allWrite = true;
  for (const QModelIndex& index : selected) {
    const TParameterNodeData* data = fParameterModel->NodeData(index);
    if (!IsParameter(data))
      continue;
    anyParameter = true;
    allRead = allRead && data->ParameterInfo.Flags.Contains(TParameterFlag::tsCanRead);
    allWrite = allWrite && data->ParameterInfo.Flags.Contains(TParameterFlag::tsCanWrite);
  }
  acCreateConverterRuleSource->setEnabled(anyParameter && allRead);
  acCreateConverterRuleDestination->setEnabled(anyParameter && allWrite);
}

void TBaseConnectionStatusForm::mnuListPopup(const QPoint& iPos)
{
  UpdateActions();
  mnuList->popup(vstParameters->viewport()->mapToGlobal(iPos));
}

void TBaseConnectionStatusForm::acCopyPathExecute()
{
  const std::vector<QModelIndex> selected = SelectedParameterIndexes();
  if (selected.empty() || !IsParameter(fParameterModel->NodeData(selected.front())))
    return;
  const std::string path = fConnectionID + "/" + fParameterModel->NodeData(selected.front())->ParameterInfo.ID;
  IPersistentArrayPtr paths = NewPersistentArray();
  paths->AddString(path);
  auto data = std::make_unique<QMimeData>();
  CopyPersistentToClipboard(*data, QString::fromLatin1(ParameterClipboardFormat), *paths);
  SetClipboardTextAs(*data, UnicodeTextFormat, ToQString(path));
  ReplaceClipboard(std::move(data));
}

void TBaseConnectionStatusForm::acCopyValueExecute()
{
  const std::vector<QModelIndex> selected = SelectedParameterIndexes();
  if (selected.empty())
    return;
  const TParameterNodeData* data = fParameterModel->NodeData(selected.front());
  if (!IsParameter(data))
    return;
  auto mimeData = std::make_unique<QMimeData>();
  SetClipboardTextAs(*mimeData, UnicodeTextFormat, ToQString(data->State.CurrentValue.ToString()));
  ReplaceClipboard(std::move(mimeData));
}

void TBaseConnectionStatusForm::acSetValueExecute() { SetParameterValueOfNode(vstParameters->currentIndex()); }

void TBaseConnectionStatusForm::SetParameterValueOfNode(const QModelIndex& iIndex)
{
  const TParameterNodeData* data = fParameterModel->NodeData(iIndex);
  if (!CanWrite(data))
    return;
  // The record may go while the dialog runs (a reload); the dialog works on copies.
  const TParameterInfo info = data->ParameterInfo;
  TEditParameterValueForm dialog(this, data->State.CurrentValue, info.ValueDefinition);
  dialog.setWindowTitle(ToQString(info.GetSummary()));
  if (dialog.exec() != QDialog::Accepted)
    return;
  fMessageReceiver->PublishData(TSetParameterValueMessage(fConnectionID, info.ID, dialog.Value(), ""));
}

void TBaseConnectionStatusForm::acCreateConverterRuleExecute(const TParameterArrayEvent& iEvent)
{
  if (iEvent)
    iEvent(this, GetSelectedParameterPaths());
}
