#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeView>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/EngineFakeConnection.h"
#include "Classes/Globals.h"
#include "Classes/PersistentStorage.h"
#include "GUI/ConnectionTreeModel.h"
#include "GUI/MainForm.h"
#include "TempFolder.h"

// A main window on a temporary data folder whose configuration holds the connections a test gives,
// of the engine's fake type.
class TMainFormTest : public ::testing::Test {
protected:
  TMainFormTest() { RegisterEngineFake(); }
  ~TMainFormTest() override
  {
    fForm.reset();
    FinalizeGlobals();
  }

  // A fake connection: "Enabled" false unless iEnabled; iExtra names further keys ("Connected",
  // "FailStart", "Group", "Location").
  static IPersistentObjectPtr Connection(const std::string& iID, const std::string& iDescription, bool iEnabled,
                                         const std::vector<std::pair<std::string, std::string>>& iExtra = {})
  {
    IPersistentObjectPtr config = FakeConfig(iID)->SetString("Description", iDescription)->SetBoolean("Enabled", iEnabled);
    for (const auto& [key, value] : iExtra)
      if (key == "Connected")
        config->SetBoolean(key, value == "true");
      else
        config->SetString(key, value);
    return config;
  }

  // Writes the configuration file and opens the window on it.
  TMainForm& Open(const std::vector<IPersistentObjectPtr>& iConnections)
  {
    const IPersistentArrayPtr connections = NewPersistentArray();
    for (const IPersistentObjectPtr& connection : iConnections)
      connections->Add(connection);
    NewPersistentObject()->SetArray("Connections", connections)->Save((Folder.Path() / "config.json").string());
    InitializeGlobals({.ProgramFile = (Folder.Path() / "orvalix").string(),
                       .InstallPrefix = "/nonexistent/",
                       .UserDataFolder = {},
                       .Arguments = {},
                       .CurrentFolder = Folder.Path().string()});
    fForm = std::make_unique<TMainForm>();
    return *fForm;
  }

  // Destroys the window, which writes its settings, and creates it again.
  TMainForm& Reopen()
  {
    fForm.reset();
    fForm = std::make_unique<TMainForm>();
    return *fForm;
  }

  TMainForm& Form() { return *fForm; }
  QTreeView& Tree() { return *fForm->findChild<QTreeView*>("vstConnections"); }
  TConnectionTreeModel& Model() { return *static_cast<TConnectionTreeModel*>(Tree().model()); }
  QStackedWidget& Pages() { return *fForm->findChild<QStackedWidget*>("pcConnections"); }
  QTabBar& DisplayModes()
  {
    // The status windows have display-mode tabs of the same name.
    return *fForm->findChild<QWidget*>("pnlConnectionList")->findChild<QTabBar*>("tsDisplayMode");
  }
  // The display mode's tab, -1 when there is none of that caption.
  int DisplayModeTab(const QString& iCaption)
  {
    for (int tab = 0; tab < DisplayModes().count(); ++tab)
      if (DisplayModes().tabText(tab) == iCaption)
        return tab;
    return -1;
  }
  void SelectDisplayMode(const QString& iCaption) { DisplayModes().setCurrentIndex(DisplayModeTab(iCaption)); }

  // The tree's texts in display order, children indented by two blanks per level.
  std::vector<std::string> Outline(const QModelIndex& iParent = {}, const std::string& iIndent = "")
  {
    std::vector<std::string> lines;
    for (int row = 0; row < Model().rowCount(iParent); ++row) {
      const QModelIndex index = Model().index(row, 0, iParent);
      lines.push_back(iIndent + index.data().toString().toStdString());
      for (std::string& line : Outline(index, iIndent + "  "))
        lines.push_back(std::move(line));
    }
    return lines;
  }
  // The node of a connection, found by its text's "(ID)".
  QModelIndex IndexOfConnection(const std::string& iID, const QModelIndex& iParent = {})
  {
    for (int row = 0; row < Model().rowCount(iParent); ++row) {
      const QModelIndex index = Model().index(row, 0, iParent);
      const TConnectionNode* node = Model().NodeOf(index);
      if (node->Data.NodeType == TConnectionNodeData::ntConnection && node->Data.ConnectionID == iID)
        return index;
      if (const QModelIndex found = IndexOfConnection(iID, index); found.isValid())
        return found;
    }
    return {};
  }
  void Select(const std::vector<std::string>& iIDs)
  {
    Tree().selectionModel()->clearSelection();
    for (const std::string& id : iIDs)
      Tree().selectionModel()->setCurrentIndex(IndexOfConnection(id),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  TempFolder Folder;

private:
  std::unique_ptr<TMainForm> fForm;
};
