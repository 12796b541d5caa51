#pragma once

#include "Classes/GlobalTypes.h"
#include "GUI/ConnectionDisplayMode.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QSystemTrayIcon;
class QTabBar;
class QTabWidget;
class QToolBar;
class QTimer;
class QTreeView;
class TBaseConnectionStatusForm;
class TConnectionNode;
class TConnectionTreeModel;
class TEngine;
class TLogMessageTreeView;
class TSimpleMQVCLReceiver;
struct TConnectionNodeData;

// The program's only top-level window: it owns the engine for its whole life, lists the configured
// connections in a tree on the left ("Connections" page) and shows the status window of the
// selected one on the right; the engine's log is on the "Log" page. Every engine call happens here,
// on the GUI thread.
class TMainForm : public QMainWindow {
  Q_OBJECT

public:
  // Creates the engine on the data folder, fills the tree and starts the enabled connections.
  explicit TMainForm(QWidget* iParent = nullptr);
  // Stops and frees the engine, then writes the window's settings and the settings file.
  ~TMainForm() override;

  TEngine& Engine() const { return *fEngine; }
  // Shows the window restored and in front, also from the tray (another start asked for it).
  void BringToFront() { RestoreFromTrayIcon(); }

protected:
  void showEvent(QShowEvent* iEvent) override;
  void closeEvent(QCloseEvent* iEvent) override;
  void changeEvent(QEvent* iEvent) override;

private:
  void CreateControls();
  void CreateActions();
  void CreateMenus();
  void FormCreate();
  void FormShow();
  void FormDestroy();
  bool FormCloseQuery();

  void CreateEngine();
  void DestroyEngine();
  // A connection's page with its status window, built when it is first shown: a plant of thousands
  // of connections pays at start for none of them.
  QWidget* StatusPageOf(TConnectionNode& ioNode);
  void CreateStatusTab(TConnectionNode& ioNode);
  void CreateStatusForm(TConnectionNode& ioNode);
  std::string GetGroupKey(const TConnectionInfo& iInfo) const;
  TConnectionNode& GetOrCreateGroupNode(const TConnectionInfo& iInfo);
  void RemoveEmptyGroupNodes();
  // After engine calls that may have failed half-way: drops the nodes of connections the engine no
  // longer has, adds nodes for those it has and the tree lacks, and gives every connection page
  // that lost its status window a new one.
  void BringTreeInLineWithEngine();
  void BringNodesInLineWithEngine();
  // Moves the node under the group its connection belongs to now, when that changed.
  void RegroupNode(TConnectionNode& ioNode);
  void AddConnectionNode(const TConnectionInfo& iInfo);
  void DeleteConnectionNode(TConnectionNode& ioNode);
  TConnectionNode* FocusedConnectionNode() const;
  std::vector<TConnectionNode*> SelectedNodes() const;
  TBaseConnectionStatusForm* StatusFormOf(const TConnectionNode& iNode) const;

  // Actions.
  void alActionsUpdate();
  void acConnectionAddExecute();
  void acConnectionEditExecute();
  void acConnectionRemoveExecute();
  void acConnectionStartExecute();
  void acConnectionStopExecute();
  void acConnectionRestartExecute();
  void acSettingsExecute();
  void acAboutExecute();
  void acOnlineDocumentationExecute();
  void acBugReportExecute();
  void StartSelectedConnections();
  void StopSelectedConnections();
  void StopConnectionOfNode(TConnectionNode& ioNode);
  void mnuConnectionsPopup();

  // Tray icon.
  void ApplicationEvents1Minimize();
  void RestoreFromTrayIcon();

  void tsDisplayModeClick(int iIndex);
  void vstConnectionsChange();
  void vstConnectionsFreeNode(TConnectionNodeData& ioData);
  void RepaintConnections();

  bool fFirstShow = true;
  // While nodes come and go the tree may hold a connection the engine no longer has: the selection
  // is looked at only once it is in line again.
  bool fTreeInFlux = false;
  TConnectionDisplayMode fDisplayMode = TConnectionDisplayMode::cdmList;
  std::map<std::string, TConnectionNode*, std::less<>> fNodeOfConnection;  // every connection under its ID
  std::map<std::string, TConnectionNode*, std::less<>> fNodeOfGroup;       // grouped modes only

  QTabWidget* pcMain = nullptr;
  QWidget* tsConnections = nullptr;
  QWidget* tsLog = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* pnlConnectionList = nullptr;
  QToolBar* tbConnections = nullptr;
  QTreeView* vstConnections = nullptr;
  TConnectionTreeModel* fConnectionsModel = nullptr;
  QTabBar* tsDisplayMode = nullptr;
  QWidget* pnlConnectionStatus = nullptr;
  QStackedWidget* pcConnections = nullptr;
  QWidget* tsNotSelected = nullptr;
  QStatusBar* sbStatus = nullptr;
  TLogMessageTreeView* fLogTreeView = nullptr;
  QTimer* timLogTruncate = nullptr;

  QAction* acConnectionAdd = nullptr;
  QAction* acConnectionRemove = nullptr;
  QAction* acConnectionEdit = nullptr;
  QAction* acConnectionStart = nullptr;
  QAction* acConnectionStop = nullptr;
  QAction* acConnectionRestart = nullptr;
  QAction* acSettings = nullptr;
  QAction* acExit = nullptr;
  QAction* acOnlineDocumentation = nullptr;
  QAction* acBugReport = nullptr;
  QAction* acAbout = nullptr;
  QMenu* mnuConnections = nullptr;
  QAction* miStart = nullptr;  // the pop-up's entries: visible only while their action is enabled
  QAction* miStop = nullptr;
  QAction* miRestart = nullptr;
  QSystemTrayIcon* TrayIcon = nullptr;
  QMenu* mnuTrayIcon = nullptr;

  std::unique_ptr<TEngine> fEngine;
  std::unique_ptr<TSimpleMQVCLReceiver> fMessageReceiver;  // freed before the engine and its bus
};
