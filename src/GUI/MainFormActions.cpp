// The operator's commands of the main window, its menus and its tray icon.

#include "GUI/MainForm.h"

#include "Classes/BaseConnection.h"
#include "Classes/CrashReport.h"
#include "Classes/Engine.h"
#include "Classes/Tools.h"
#include "Classes/TypeRegistry.h"
#include "GUI/Application.h"
#include "GUI/BaseConnectionConfigForm.h"
#include "GUI/BaseConnectionStatusForm.h"
#include "GUI/ConnectionTreeModel.h"
#include "GUI/EditSettingsForm.h"
#include "GUI/MainFormImages.h"
#include "GUI/SelectConnectionTypeForm.h"
#include "GUI/WindowTools.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QTreeView>

namespace {

const QString OnlineDocumentationAddress = QStringLiteral("https://docs.tessaline.com/orvaleth/");

// The first failure of a series of engine calls where each call goes on after a failed one, so that
// the window can be brought in line with the engine before the operator hears of it.
class TFirstError {
public:
  template <class TCall>
  void Run(TCall&& iCall)
  {
    try {
      iCall();
    } catch (const std::exception& e) {
      if (fText.isEmpty())
        fText = QString::fromStdString(e.what());
    }
  }
  void ShowIfAny() const
  {
    if (!fText.isEmpty())
      ShowErrorMessage(fText);
  }

private:
  QString fText;
};

// Refuses an ID that another connection has, in an error box; true when refused.
bool RefuseIDInUse(const TEngine& iEngine, const std::string& iID)
{
  if (TConnectionInfo existing; !iEngine.TryGetConnectionInfo(iID, existing))
    return false;
  ShowErrorMessage(QString::fromStdString(Format("A connection with ID %s already exists.", iID)));
  return true;
}

}  // namespace

void TMainForm::CreateActions()
{
  const auto action = [this](QAction*& oAction, const char* iName, const QString& iCaption, const QString& iHint,
                             void (TMainForm::*iExecute)()) {
    oAction = new QAction(iCaption, this);
    oAction->setObjectName(QString::fromLatin1(iName));
    oAction->setToolTip(iHint.isEmpty() ? iCaption : iHint);
    oAction->setStatusTip(iHint);
    if (iExecute)
      connect(oAction, &QAction::triggered, this, [this, iExecute] { RunShowingErrors([&] { (this->*iExecute)(); }); });
  };
  action(acConnectionAdd, "acConnectionAdd", QStringLiteral("Add..."), QStringLiteral("Add new connection"),
         &TMainForm::acConnectionAddExecute);
  action(acConnectionRemove, "acConnectionRemove", QStringLiteral("Remove"),
         QStringLiteral("Remove the selected connections"), &TMainForm::acConnectionRemoveExecute);
  action(acConnectionEdit, "acConnectionEdit", QStringLiteral("Edit"), QStringLiteral("Edit the selected connection"),
         &TMainForm::acConnectionEditExecute);
  action(acConnectionStart, "acConnectionStart", QStringLiteral("Start"),
         QStringLiteral("Start the selected connections"), &TMainForm::acConnectionStartExecute);
  action(acConnectionStop, "acConnectionStop", QStringLiteral("Stop"), QStringLiteral("Stop the selected connections"),
         &TMainForm::acConnectionStopExecute);
  action(acConnectionRestart, "acConnectionRestart", QStringLiteral("Restart"),
         QStringLiteral("Restart the selected connections"), &TMainForm::acConnectionRestartExecute);
  action(acSettings, "acSettings", QStringLiteral("Settings..."), {}, &TMainForm::acSettingsExecute);
  action(acExit, "acExit", QStringLiteral("Exit"), {}, nullptr);
  action(acOnlineDocumentation, "acOnlineDocumentation", QStringLiteral("Online Documentation"), {},
         &TMainForm::acOnlineDocumentationExecute);
  action(acBugReport, "acBugReport", QStringLiteral("Create Bug Report"), {}, &TMainForm::acBugReportExecute);
  action(acAbout, "acAbout", QStringLiteral("About"), {}, &TMainForm::acAboutExecute);

  connect(acExit, &QAction::triggered, this, &QWidget::close);

  acConnectionAdd->setIcon(ActionImage(aiAdd));
  acConnectionRemove->setIcon(ActionImage(aiRemove));
  acConnectionEdit->setIcon(ActionImage(aiEdit));
  acConnectionStart->setIcon(ActionImage(aiStart));
  acConnectionStop->setIcon(ActionImage(aiStop));
  acConnectionRestart->setIcon(ActionImage(aiRestart));
}

void TMainForm::CreateMenus()
{
  QMenu* connectionMenu = menuBar()->addMenu(QStringLiteral("Connection"));
  connectionMenu->addActions({acConnectionAdd, acConnectionEdit, acConnectionRemove});
  connectionMenu->addSeparator();
  connectionMenu->addActions({acConnectionStart, acConnectionStop, acConnectionRestart});
  connectionMenu->addSeparator();
  connectionMenu->addAction(acSettings);
  connectionMenu->addSeparator();
  connectionMenu->addAction(acExit);
  QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("Help"));
  helpMenu->addAction(acOnlineDocumentation);
  helpMenu->addSeparator();
  helpMenu->addAction(acBugReport);
  helpMenu->addSeparator();
  helpMenu->addAction(acAbout);

  tbConnections->addActions({acConnectionAdd, acConnectionRemove, acConnectionEdit});
  tbConnections->addSeparator();
  tbConnections->addActions({acConnectionStart, acConnectionStop, acConnectionRestart});

  mnuConnections = new QMenu(this);
  mnuConnections->setObjectName(QStringLiteral("mnuConnections"));
  const auto entry = [this](QAction* iAction) {
    QAction* item = mnuConnections->addAction(iAction->icon(), iAction->text());
    connect(item, &QAction::triggered, iAction, &QAction::trigger);
    return item;
  };
  miStart = entry(acConnectionStart);
  miStop = entry(acConnectionStop);
  miRestart = entry(acConnectionRestart);
  connect(mnuConnections, &QMenu::aboutToShow, this, &TMainForm::mnuConnectionsPopup);
  vstConnections->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(vstConnections, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& iPos) { mnuConnections->popup(vstConnections->viewport()->mapToGlobal(iPos)); });

  TrayIcon = new QSystemTrayIcon(windowIcon(), this);
  TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
  TrayIcon->setToolTip(windowTitle());
  mnuTrayIcon = new QMenu(this);
  mnuTrayIcon->setObjectName(QStringLiteral("mnuTrayIcon"));
  QAction* restore = mnuTrayIcon->addAction(QStringLiteral("Restore"), this, &TMainForm::RestoreFromTrayIcon);
  QFont boldFont = restore->font();
  boldFont.setBold(true);  // the default entry
  restore->setFont(boldFont);
  mnuTrayIcon->addAction(acExit);
  TrayIcon->setContextMenu(mnuTrayIcon);
  connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason iReason) {
    if (iReason == QSystemTrayIcon::Trigger || iReason == QSystemTrayIcon::DoubleClick)
      RestoreFromTrayIcon();
  });
}

void TMainForm::alActionsUpdate()
{
  const std::vector<TConnectionNode*> selected = SelectedNodes();
  const size_t n = selected.size();
  size_t stopped = 0;
  size_t running = 0;
  size_t error = 0;
  // A selection never mixes levels, so its first node tells whether it holds connections.
  const bool connections = n > 0 && selected.front()->Data.NodeType == TConnectionNodeData::ntConnection && fEngine;
  if (connections)
    for (const TConnectionNode* node : selected)
      switch (fEngine->GetConnectionState(node->Data.ConnectionID).State) {
        case TConnectionState::csStopped: ++stopped; break;
        case TConnectionState::csRunning: ++running; break;
        case TConnectionState::csError: ++error; break;
      }
  acConnectionEdit->setEnabled(connections && n == 1);
  acConnectionRemove->setEnabled(connections && stopped + error == n);
  acConnectionStart->setEnabled(connections && stopped > 0 && stopped == n);
  acConnectionStop->setEnabled(connections && running + error > 0 && running + error == n);
  acConnectionRestart->setEnabled(acConnectionStop->isEnabled());
}

void TMainForm::mnuConnectionsPopup()
{
  alActionsUpdate();
  miStart->setVisible(acConnectionStart->isEnabled());
  miStop->setVisible(acConnectionStop->isEnabled());
  miRestart->setVisible(acConnectionRestart->isEnabled());
}

void TMainForm::acConnectionAddExecute()
{
  TSelectConnectionTypeForm selectType(this);
  selectType.setWindowTitle(QStringLiteral("Add Connection"));
  if (selectType.exec() != QDialog::Accepted)
    return;
  const TConnectionTypeInfo typeInfo = selectType.GetSelectedTypeInfo();
  const std::unique_ptr<TBaseConnectionConfigData> configData = typeInfo.ConfigDataClass();
  {
    const std::unique_ptr<TBaseConnectionConfigForm> dialog =
        TBaseConnectionConfigForm::FindFormClass(typeInfo.ID)(this, *fEngine, *configData, true);
    dialog->setWindowTitle(QStringLiteral("Add Connection"));
    if (dialog->exec() != QDialog::Accepted)
      return;
  }
  const IPersistentObjectPtr config = configData->GetConfig();
  const std::string id = config->FindString("ID", "");
  if (RefuseIDInUse(*fEngine, id))
    return;
  TFirstError error;
  error.Run([&] { fEngine->AddConnection(config); });
  const bool added = !fNodeOfConnection.contains(id);
  BringTreeInLineWithEngine();
  if (const auto found = fNodeOfConnection.find(id); added && found != fNodeOfConnection.end()) {
    const QModelIndex index = fConnectionsModel->IndexOf(*found->second);
    vstConnections->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
    vstConnections->scrollTo(index);
  }
  alActionsUpdate();
  error.ShowIfAny();
}

void TMainForm::acConnectionEditExecute()
{
  TConnectionNode* node = FocusedConnectionNode();
  if (!node)
    return;
  const std::string oldID = node->Data.ConnectionID;
  const IPersistentObjectPtr oldConfig = fEngine->GetConnectionConfig(oldID);
  const TConnectionTypeInfo typeInfo = TConnectionTypeRegistry::GetConnectionTypeInfo(oldConfig->FindString("Type", ""));
  const std::unique_ptr<TBaseConnectionConfigData> configData = typeInfo.ConfigDataClass();
  configData->SetConfig(oldConfig);
  {
    const std::unique_ptr<TBaseConnectionConfigForm> dialog =
        TBaseConnectionConfigForm::FindFormClass(typeInfo.ID)(this, *fEngine, *configData, false);
    if (dialog->exec() != QDialog::Accepted)
      return;
  }
  const IPersistentObjectPtr newConfig = configData->GetConfig();
  const std::string newID = newConfig->FindString("ID", "");

  TFirstError error;
  if (newID != oldID) {
    if (RefuseIDInUse(*fEngine, newID))
      return;
    const bool wasEnabled = fEngine->GetConnectionState(oldID).IsEnabled;
    delete node->Data.StatusForm.data();  // rebuilt for whichever ID the node keeps
    error.Run([&] { fEngine->RemoveConnection(oldID); });
    TConnectionInfo remaining;
    if (!fEngine->TryGetConnectionInfo(oldID, remaining))
      error.Run([&] { fEngine->AddConnection(newConfig); });
    if (TConnectionInfo added; fEngine->TryGetConnectionInfo(newID, added)) {
      node->Data.ConnectionID = newID;
      fNodeOfConnection.erase(oldID);
      fNodeOfConnection[newID] = node;
      if (wasEnabled)
        error.Run([&] { fEngine->StartConnection(newID); });
    }
  } else {
    error.Run([&] { fEngine->SetConnectionConfig(oldID, newConfig); });
    if (TBaseConnectionStatusForm* statusForm = StatusFormOf(*node))
      statusForm->ReloadParameters();
  }
  BringTreeInLineWithEngine();
  if (const auto found = fNodeOfConnection.find(node->Data.ConnectionID); found != fNodeOfConnection.end())
    RegroupNode(*found->second);
  RepaintConnections();
  alActionsUpdate();
  error.ShowIfAny();
}

void TMainForm::acConnectionRemoveExecute()
{
  if (!ConfirmYesNo(QStringLiteral("Remove the selected connections?"), false))
    return;
  pcConnections->setCurrentWidget(tsNotSelected);
  TFirstError error;
  for (const TConnectionNode* node : SelectedNodes())
    if (node->Data.NodeType == TConnectionNodeData::ntConnection)
      error.Run([&] { fEngine->RemoveConnection(node->Data.ConnectionID); });
  BringTreeInLineWithEngine();
  alActionsUpdate();
  error.ShowIfAny();
}

void TMainForm::acConnectionStartExecute()
{
  StartSelectedConnections();
}

void TMainForm::acConnectionStopExecute()
{
  if (ConfirmYesNo(QStringLiteral("Stop the selected connections?"), true))
    StopSelectedConnections();
}

void TMainForm::acConnectionRestartExecute()
{
  if (!ConfirmYesNo(QStringLiteral("Restart the selected connections?"), true))
    return;
  StopSelectedConnections();
  StartSelectedConnections();
}

void TMainForm::StartSelectedConnections()
{
  TFirstError error;
  for (TConnectionNode* node : SelectedNodes()) {
    error.Run([&] { fEngine->StartConnection(node->Data.ConnectionID); });
    if (TBaseConnectionStatusForm* statusForm = StatusFormOf(*node))
      statusForm->ReloadParameters();
  }
  RepaintConnections();
  alActionsUpdate();
  error.ShowIfAny();
}

void TMainForm::StopSelectedConnections()
{
  TFirstError error;
  for (TConnectionNode* node : SelectedNodes())
    error.Run([&] { StopConnectionOfNode(*node); });
  RepaintConnections();
  alActionsUpdate();
  error.ShowIfAny();
}

void TMainForm::StopConnectionOfNode(TConnectionNode& ioNode)
{
  fEngine->StopConnection(ioNode.Data.ConnectionID);
  if (TBaseConnectionStatusForm* statusForm = StatusFormOf(ioNode))
    statusForm->ReloadParameters();
}

void TMainForm::acSettingsExecute()
{
  TEditSettingsForm settings(this, fEngine->Settings());
  if (settings.exec() == QDialog::Accepted)
    fEngine->SetSettings(settings.GetSettings());
}

void TMainForm::acAboutExecute()
{
  QMessageBox about(QMessageBox::NoIcon, QCoreApplication::applicationName(),
                    QString::fromStdString(Format("Tessaline Orvaleth %s", GetVersionString(true, true))),
                    QMessageBox::Ok, this);
  about.exec();
}

void TMainForm::acOnlineDocumentationExecute()
{
  OpenDocument(OnlineDocumentationAddress);
}

void TMainForm::acBugReportExecute()
{
  // The program goes on: the report is a picture of its state, not the end of it.
  const std::string fileName = CreateBugReport("");
  QMessageBox report(QMessageBox::Information, QCoreApplication::applicationName(),
                     QStringLiteral("A bug report containing details about the current system state has been "
                                    "generated. Use this function only if instructed by the support team.\n\n%1")
                         .arg(QString::fromStdString(fileName)),
                     QMessageBox::Ok, this);
  report.exec();
}

void TMainForm::changeEvent(QEvent* iEvent)
{
  QMainWindow::changeEvent(iEvent);
  if (iEvent->type() == QEvent::WindowStateChange && isMinimized())
    ApplicationEvents1Minimize();
}

void TMainForm::ApplicationEvents1Minimize()
{
  // Without a system tray the icon could not bring the window back, so the window stays minimised.
  if (!QSystemTrayIcon::isSystemTrayAvailable())
    return;
  hide();
  TrayIcon->show();
}

void TMainForm::RestoreFromTrayIcon()
{
  showNormal();
  raise();
  activateWindow();
  TrayIcon->hide();
}
