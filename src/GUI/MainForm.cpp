#include "GUI/MainForm.h"

#include "Classes/Engine.h"
#include "Classes/Globals.h"
#include "Classes/SimpleMQBus.h"
#include "Classes/TypeRegistry.h"
#include "GUI/BaseConnectionStatusForm.h"
#include "GUI/ConnectionTreeModel.h"
#include "GUI/LogMessageTreeView.h"
#include "GUI/MainFormImages.h"
#include "GUI/SimpleMQVCLReceiver.h"
#include "GUI/WindowTools.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

constexpr std::string_view MainFormSection = "MainForm";
constexpr std::string_view MainFormLogSection = "MainFormLog";
constexpr std::string_view ConnectionsWidthKey = "ConnectionsWidth";

QWidget* NamedWidget(QWidget* iWidget, const char* iName)
{
  iWidget->setObjectName(QString::fromLatin1(iName));
  return iWidget;
}

int Depth(QModelIndex iIndex)
{
  int depth = 0;
  for (; iIndex.isValid(); iIndex = iIndex.parent())
    ++depth;
  return depth;
}

}  // namespace

TMainForm::TMainForm(QWidget* iParent) : QMainWindow(iParent)
{
  CreateControls();
  CreateActions();
  CreateMenus();
  FormCreate();
}

TMainForm::~TMainForm()
{
  FormDestroy();
}

void TMainForm::CreateControls()
{
  setObjectName(QStringLiteral("MainForm"));
  // Closing this window ends the program, not the last window: from the tray the question box is the
  // only window, and its closing must not end the program whatever the answer.
  QGuiApplication::setQuitOnLastWindowClosed(false);
  setWindowTitle(QStringLiteral("Tessaline Orvaleth"));
  setWindowIcon(MainPageImage(miNetwork));  // also the tray icon's picture
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  resize(745, 568);

  pcMain = new QTabWidget(this);
  pcMain->setObjectName(QStringLiteral("pcMain"));
  pcMain->setIconSize(QSize(16, 16));
  setCentralWidget(pcMain);

  tsConnections = NamedWidget(new QWidget, "tsConnections");
  pcMain->addTab(tsConnections, MainPageImage(miNetwork), QStringLiteral("Connections"));
  Splitter1 = new QSplitter(Qt::Horizontal, tsConnections);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  Splitter1->setChildrenCollapsible(false);
  auto* connectionsLayout = new QVBoxLayout(tsConnections);
  connectionsLayout->setContentsMargins(0, 0, 0, 0);
  connectionsLayout->addWidget(Splitter1);

  pnlConnectionList = NamedWidget(new QWidget, "pnlConnectionList");
  tbConnections = new QToolBar(pnlConnectionList);
  tbConnections->setObjectName(QStringLiteral("tbConnections"));
  tbConnections->setIconSize(QSize(16, 16));
  fConnectionsModel = new TConnectionTreeModel(this);
  fConnectionsModel->SetOnFreeNode([this](TConnectionNodeData& ioData) { vstConnectionsFreeNode(ioData); });
  vstConnections = new QTreeView(pnlConnectionList);
  vstConnections->setObjectName(QStringLiteral("vstConnections"));
  vstConnections->setHeaderHidden(true);
  vstConnections->setRootIsDecorated(false);
  vstConnections->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vstConnections->setSelectionMode(QAbstractItemView::ExtendedSelection);
  vstConnections->setSelectionBehavior(QAbstractItemView::SelectRows);
  vstConnections->setModel(fConnectionsModel);
  tsDisplayMode = new QTabBar(pnlConnectionList);
  tsDisplayMode->setObjectName(QStringLiteral("tsDisplayMode"));
  tsDisplayMode->setShape(QTabBar::RoundedSouth);
  tsDisplayMode->setDrawBase(false);
  auto* listLayout = new QVBoxLayout(pnlConnectionList);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  listLayout->addWidget(tbConnections);
  listLayout->addWidget(vstConnections, 1);
  listLayout->addWidget(tsDisplayMode);

  pnlConnectionStatus = NamedWidget(new QWidget, "pnlConnectionStatus");
  pcConnections = new QStackedWidget(pnlConnectionStatus);
  pcConnections->setObjectName(QStringLiteral("pcConnections"));
  auto* statusLayout = new QVBoxLayout(pnlConnectionStatus);
  statusLayout->setContentsMargins(0, 0, 0, 0);
  statusLayout->addWidget(pcConnections);
  tsNotSelected = NamedWidget(new QWidget, "tsNotSelected");
  auto* notSelectedText = new QLabel(QStringLiteral("Please select a connection from the list on the left."), tsNotSelected);
  notSelectedText->setAlignment(Qt::AlignCenter);
  notSelectedText->setWordWrap(true);
  (new QVBoxLayout(tsNotSelected))->addWidget(notSelectedText);
  pcConnections->addWidget(tsNotSelected);

  Splitter1->addWidget(pnlConnectionList);
  Splitter1->addWidget(pnlConnectionStatus);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({324, 745 - 324});

  tsLog = NamedWidget(new QWidget, "tsLog");
  pcMain->addTab(tsLog, MainPageImage(miList), QStringLiteral("Log"));

  sbStatus = new QStatusBar(this);
  sbStatus->setObjectName(QStringLiteral("sbStatus"));
  auto* statusPanel = new QLabel(sbStatus);
  statusPanel->setFixedWidth(50);
  sbStatus->addWidget(statusPanel);
  setStatusBar(sbStatus);

  connect(tsDisplayMode, &QTabBar::currentChanged, this, &TMainForm::tsDisplayModeClick);
  connect(vstConnections->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TMainForm::vstConnectionsChange);
  connect(vstConnections->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TMainForm::vstConnectionsChange);
  connect(vstConnections, &QTreeView::doubleClicked, this, [this] { acConnectionEdit->trigger(); });

  timLogTruncate = new QTimer(this);
  timLogTruncate->setObjectName(QStringLiteral("timLogTruncate"));
  timLogTruncate->setInterval(5000);
  connect(timLogTruncate, &QTimer::timeout, this, [this] { fLogTreeView->Truncate(); });
}

void TMainForm::FormCreate()
{
  {
    const QSignalBlocker noModeChange(tsDisplayMode);  // the tree is filled in list mode below
    for (const std::string& caption : TEnum<TConnectionDisplayMode>::GetCaptions())
      tsDisplayMode->addTab(QString::fromStdString(caption));
    tsDisplayMode->setCurrentIndex(0);
  }
  // Tabs added while the window is hidden do not tell the layout, which would keep the empty tab
  // set's height of 0 for good.
  tsDisplayMode->updateGeometry();
  fLogTreeView = new TLogMessageTreeView(tsLog);
  fLogTreeView->setObjectName(QStringLiteral("fLogTreeView"));
  fLogTreeView->model()->setHeaderData(TLogMessageModel::colOrigin, Qt::Horizontal, QStringLiteral("Connection"));
  auto* logLayout = new QVBoxLayout(tsLog);
  logLayout->setContentsMargins(0, 0, 0, 0);
  logLayout->addWidget(fLogTreeView);
  fFirstShow = true;
  CreateEngine();
  LoadTreeColumnState(IniFile(), MainFormLogSection, *fLogTreeView->header());
  timLogTruncate->start();
  alActionsUpdate();
}

void TMainForm::showEvent(QShowEvent* iEvent)
{
  QMainWindow::showEvent(iEvent);
  FormShow();
}

void TMainForm::FormShow()
{
  if (!fFirstShow)
    return;
  fFirstShow = false;
  LoadFormPlacement(IniFile(), MainFormSection, *this, false);
  const int width = IniFile().ReadInteger(MainFormSection, ConnectionsWidthKey, pnlConnectionList->width());
  Splitter1->setSizes({width, std::max(0, Splitter1->width() - Splitter1->handleWidth() - width)});
}

void TMainForm::FormDestroy()
{
  // The tree's signals would otherwise reach this window while its base classes free the children.
  disconnect(vstConnections->selectionModel(), nullptr, this, nullptr);
  disconnect(tsDisplayMode, nullptr, this, nullptr);
  DestroyEngine();
  SaveFormPlacement(IniFile(), MainFormSection, *this);
  SaveTreeColumnState(IniFile(), MainFormLogSection, *fLogTreeView->header());
  IniFile().WriteInteger(MainFormSection, ConnectionsWidthKey, pnlConnectionList->width());
  SaveIniFile();
}

void TMainForm::closeEvent(QCloseEvent* iEvent)
{
  if (!FormCloseQuery()) {
    iEvent->ignore();
    return;
  }
  iEvent->accept();
  QCoreApplication::quit();
}

bool TMainForm::FormCloseQuery()
{
  return ConfirmYesNo(QStringLiteral("Really close application?"), false);
}

void TMainForm::CreateEngine()
{
  fEngine = std::make_unique<TEngine>(DataFolder(), [](const std::string& iMessage) {
    QMessageBox::critical(nullptr, QStringLiteral("Error"), QString::fromStdString(iMessage));
  });
  fMessageReceiver = std::make_unique<TSimpleMQVCLReceiver>(fEngine->MessageBus());
  fMessageReceiver->SubscribeData<TLogMessage>(
      [this](TSimpleMQReceiver&, const TLogMessage& iMessage) { fLogTreeView->AddLog(iMessage, true); });
  fMessageReceiver->SubscribeData<TConnectionSubStateMessage>(
      [this](TSimpleMQReceiver&, const TConnectionSubStateMessage&) { RepaintConnections(); });
  fEngine->Initialize();
  fConnectionsModel->SetEngine(fEngine.get());
  for (const TConnectionInfo& info : fEngine->GetConnections())
    AddConnectionNode(info);
  fEngine->StartEnabledConnections();
}

void TMainForm::DestroyEngine()
{
  fMessageReceiver.reset();
  fNodeOfConnection.clear();
  fNodeOfGroup.clear();
  fConnectionsModel->Clear();
  fConnectionsModel->SetEngine(nullptr);
  if (fEngine)
    fEngine->Finalize();
  fEngine.reset();
}

QWidget* TMainForm::StatusPageOf(TConnectionNode& ioNode)
{
  if (!ioNode.Data.TabSheet)
    CreateStatusTab(ioNode);
  return ioNode.Data.TabSheet;
}

void TMainForm::CreateStatusTab(TConnectionNode& ioNode)
{
  QWidget* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 4, 4, 4);
  pcConnections->addWidget(page);
  ioNode.Data.TabSheet = page;
  CreateStatusForm(ioNode);
}

void TMainForm::CreateStatusForm(TConnectionNode& ioNode)
{
  const TConnectionInfo info = fEngine->GetConnectionInfo(ioNode.Data.ConnectionID);
  TConnectionTypeInfo typeInfo;
  const TBaseConnectionStatusForm::TFactory factory =
      TConnectionTypeRegistry::TryGetConnectionTypeInfo(info.ConnectionType, typeInfo)
          ? TBaseConnectionStatusForm::FindFormClass(typeInfo.ID)
          : &TBaseConnectionStatusForm::CreateForm<TBaseConnectionStatusForm>;
  QWidget* page = ioNode.Data.TabSheet;
  TBaseConnectionStatusForm* form = factory(page, *fEngine, info.ID).release();  // owned by the page
  page->layout()->addWidget(form);
  form->show();
  ioNode.Data.StatusForm = form;
}

std::string TMainForm::GetGroupKey(const TConnectionInfo& iInfo) const
{
  switch (fDisplayMode) {
    case TConnectionDisplayMode::cdmList: return {};
    case TConnectionDisplayMode::cdmTypes: return iInfo.ConnectionType;
    case TConnectionDisplayMode::cdmLocations: return iInfo.Location;
    case TConnectionDisplayMode::cdmGroups: return iInfo.Group;
  }
  return {};
}

TConnectionNode& TMainForm::GetOrCreateGroupNode(const TConnectionInfo& iInfo)
{
  if (fDisplayMode == TConnectionDisplayMode::cdmList)
    return fConnectionsModel->Root();
  std::string key = GetGroupKey(iInfo);
  if (const auto found = fNodeOfGroup.find(key); found != fNodeOfGroup.end())
    return *found->second;
  TConnectionNode& node = fConnectionsModel->AddChild(fConnectionsModel->Root(), TConnectionNodeData::Group(key));
  fNodeOfGroup.emplace(std::move(key), &node);
  return node;
}

void TMainForm::RemoveEmptyGroupNodes()
{
  for (auto group = fNodeOfGroup.begin(); group != fNodeOfGroup.end();) {
    if (group->second->Children().empty()) {
      fConnectionsModel->DeleteNode(*group->second);
      group = fNodeOfGroup.erase(group);
    } else {
      ++group;
    }
  }
}

void TMainForm::AddConnectionNode(const TConnectionInfo& iInfo)
{
  TConnectionNode& node =
      fConnectionsModel->AddChild(GetOrCreateGroupNode(iInfo), TConnectionNodeData::Connection(iInfo.ID));
  fNodeOfConnection[iInfo.ID] = &node;
}

void TMainForm::DeleteConnectionNode(TConnectionNode& ioNode)
{
  fNodeOfConnection.erase(ioNode.Data.ConnectionID);
  fConnectionsModel->DeleteNode(ioNode);  // frees its status window and page
}

void TMainForm::BringTreeInLineWithEngine()
{
  {
    struct TInFlux {
      bool& Flag;
      explicit TInFlux(bool& ioFlag) : Flag(ioFlag) { Flag = true; }
      ~TInFlux() { Flag = false; }
    } inFlux(fTreeInFlux);
    BringNodesInLineWithEngine();
  }
  vstConnectionsChange();
}

void TMainForm::BringNodesInLineWithEngine()
{
  std::vector<TConnectionNode*> gone;
  for (const auto& [id, node] : fNodeOfConnection)
    if (TConnectionInfo info; !fEngine->TryGetConnectionInfo(id, info))
      gone.push_back(node);
  for (TConnectionNode* node : gone)
    DeleteConnectionNode(*node);
  for (const TConnectionInfo& info : fEngine->GetConnections())
    if (!fNodeOfConnection.contains(info.ID))
      AddConnectionNode(info);
  for (const auto& [id, node] : fNodeOfConnection)
    if (node->Data.TabSheet && !node->Data.StatusForm)
      CreateStatusForm(*node);
  RemoveEmptyGroupNodes();
}

void TMainForm::RegroupNode(TConnectionNode& ioNode)
{
  TConnectionNode& parent = GetOrCreateGroupNode(fEngine->GetConnectionInfo(ioNode.Data.ConnectionID));
  if (&parent == ioNode.Parent())
    return;
  fConnectionsModel->MoveTo(ioNode, parent);
  RemoveEmptyGroupNodes();
  if (&parent != &fConnectionsModel->Root())
    vstConnections->expand(fConnectionsModel->IndexOf(parent));
}

TConnectionNode* TMainForm::FocusedConnectionNode() const
{
  TConnectionNode* node = fConnectionsModel->NodeOf(vstConnections->currentIndex());
  return node && node->Data.NodeType == TConnectionNodeData::ntConnection ? node : nullptr;
}

std::vector<TConnectionNode*> TMainForm::SelectedNodes() const
{
  std::vector<TConnectionNode*> nodes;
  for (const QModelIndex& index : vstConnections->selectionModel()->selectedRows())
    nodes.push_back(fConnectionsModel->NodeOf(index));
  return nodes;
}

TBaseConnectionStatusForm* TMainForm::StatusFormOf(const TConnectionNode& iNode) const
{
  return iNode.Data.StatusForm.data();
}

void TMainForm::tsDisplayModeClick(int iIndex)
{
  fDisplayMode = TEnum<TConnectionDisplayMode>::FromOrd(iIndex);
  vstConnections->setRootIsDecorated(fDisplayMode != TConnectionDisplayMode::cdmList);
  for (const auto& [key, group] : fNodeOfGroup) {
    while (!group->Children().empty())
      fConnectionsModel->MoveTo(*group->Children().front(), fConnectionsModel->Root());
    fConnectionsModel->DeleteNode(*group);
  }
  fNodeOfGroup.clear();
  for (const auto& [id, node] : fNodeOfConnection)
    fConnectionsModel->MoveTo(*node, GetOrCreateGroupNode(fEngine->GetConnectionInfo(id)));
  for (const auto& [key, group] : fNodeOfGroup)
    vstConnections->expand(fConnectionsModel->IndexOf(*group));
  fConnectionsModel->Sort();
}

void TMainForm::vstConnectionsChange()
{
  if (fTreeInFlux)
    return;
  QItemSelectionModel& selection = *vstConnections->selectionModel();
  const QModelIndex focused = vstConnections->currentIndex();
  // A selection never mixes levels: nodes of another level than the focused one drop out.
  const int level = Depth(focused);
  for (const QModelIndex& index : selection.selectedRows())
    if (focused.isValid() && Depth(index) != level)
      selection.select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);

  TConnectionNode* node = fConnectionsModel->NodeOf(focused);
  if (selection.selectedRows().size() == 1 && node && node->Data.NodeType == TConnectionNodeData::ntConnection)
    pcConnections->setCurrentWidget(StatusPageOf(*node));
  else
    pcConnections->setCurrentWidget(tsNotSelected);
  alActionsUpdate();
}

void TMainForm::vstConnectionsFreeNode(TConnectionNodeData& ioData)
{
  QWidget* form = ioData.StatusForm.data();
  QWidget* page = ioData.TabSheet.data();
  ioData.StatusForm = nullptr;
  ioData.TabSheet = nullptr;
  delete form;
  delete page;
}

void TMainForm::RepaintConnections()
{
  vstConnections->viewport()->update();
}
