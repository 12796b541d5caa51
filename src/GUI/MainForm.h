#pragma once

#include "Classes/GlobalTypes.h"
#include "GUI/ConnectionDisplayMode.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <string>

class QLabel;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QTabBar;
class QTabWidget;
class QToolBar;
class QTreeView;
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

protected:
  void showEvent(QShowEvent* iEvent) override;
  void closeEvent(QCloseEvent* iEvent) override;

private:
  void CreateControls();
  void FormCreate();
  void FormShow();
  void FormDestroy();
  bool FormCloseQuery();

  void CreateEngine();
  void DestroyEngine();
  void CreateStatusTab(TConnectionNode& ioNode);
  void CreateStatusForm(TConnectionNode& ioNode);
  std::string GetGroupKey(const TConnectionInfo& iInfo) const;
  TConnectionNode& GetOrCreateGroupNode(const TConnectionInfo& iInfo);
  void RemoveEmptyGroupNodes();

  void tsDisplayModeClick(int iIndex);
  void vstConnectionsChange();
  void vstConnectionsFreeNode(TConnectionNodeData& ioData);
  void RepaintConnections();

  bool fFirstShow = true;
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

  std::unique_ptr<TEngine> fEngine;
  std::unique_ptr<TSimpleMQVCLReceiver> fMessageReceiver;  // freed before the engine and its bus
};
