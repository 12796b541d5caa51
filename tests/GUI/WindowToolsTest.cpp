#include "GUI/WindowTools.h"

#include "ModalDialog.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

namespace {

// A tree with four columns, as a window shows it.
struct TFourColumnTree {
  TFourColumnTree()
  {
    Model.setHorizontalHeaderLabels({"ID", "Caption", "Value", "Updated"});
    View.setModel(&Model);
  }
  QHeaderView& Header() { return *View.header(); }

  QStandardItemModel Model;
  QTreeView View;
};

}  // namespace

TEST(WindowToolsTest, ColumnStateMakesARoundTripThroughTheSettingsFile)
{
  TempFolder folder;
  const std::string fileName = (folder.Path() / "Orvalix.ini").string();
  {
    TFourColumnTree tree;
    tree.Header().setSortIndicatorShown(true);
    tree.Header().resizeSection(0, 90);
    tree.Header().resizeSection(1, 140);
    tree.Header().resizeSection(3, 60);
    tree.Header().hideSection(2);
    tree.Header().moveSection(3, 0);  // Updated, ID, Caption, Value
    tree.Header().setSortIndicator(1, Qt::DescendingOrder);
    TIniFile ini(fileName);
    SaveTreeColumnState(ini, "StatusParameterColumns Desk", tree.Header());
    EXPECT_EQ(ini.ReadString("StatusParameterColumns Desk", "ColumnWidths", ""), "90,140,0,60");
    EXPECT_EQ(ini.ReadString("StatusParameterColumns Desk", "ColumnOrder", ""), "3,0,1,2");
    EXPECT_EQ(ini.ReadString("StatusParameterColumns Desk", "SortColumn", ""), "1");
    EXPECT_EQ(ini.ReadString("StatusParameterColumns Desk", "SortDirection", ""), "Descending");
    ini.UpdateFile();
  }
  TIniFile ini(fileName);
  ini.Load();
  TFourColumnTree tree;
  tree.Header().setSortIndicatorShown(true);
  EXPECT_FALSE(LoadTreeColumnState(ini, "MainFormLog", tree.Header()));
  ASSERT_TRUE(LoadTreeColumnState(ini, "StatusParameterColumns Desk", tree.Header()));
  EXPECT_EQ(tree.Header().sectionSize(0), 90);
  EXPECT_EQ(tree.Header().sectionSize(1), 140);
  EXPECT_TRUE(tree.Header().isSectionHidden(2));
  EXPECT_EQ(tree.Header().sectionSize(3), 60);
  const int order[] = {3, 0, 1, 2};
  for (int position = 0; position < 4; ++position)
    EXPECT_EQ(tree.Header().logicalIndex(position), order[position]);
  EXPECT_EQ(tree.Header().sortIndicatorSection(), 1);
  EXPECT_EQ(tree.Header().sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST(WindowToolsTest, FormPlacementMakesARoundTrip)
{
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  TIniFile ini;
  {
    QWidget form;
    form.setGeometry(screen.left() + 30, screen.top() + 40, 320, 240);
    SaveFormPlacement(ini, "MainForm", form);
  }
  EXPECT_EQ(ini.ReadInteger("MainForm", "Width", 0), 320);
  EXPECT_EQ(ini.ReadInteger("MainForm", "Height", 0), 240);
  EXPECT_FALSE(ini.ReadBool("MainForm", "Maximized", true));

  QWidget form;
  form.setGeometry(screen.left() + 5, screen.top() + 5, 100, 100);
  LoadFormPlacement(ini, "MainForm", form, false);
  EXPECT_EQ(form.geometry().size(), QSize(320, 240));
  EXPECT_FALSE(form.windowState() & Qt::WindowMaximized);

  // Bounds on a monitor that is gone leave the window where it is, and "Maximized" still counts.
  ini.WriteInteger("MainForm", "Left", screen.right() + 5000);
  ini.WriteBool("MainForm", "Maximized", true);
  const QRect before = form.geometry();
  LoadFormPlacement(ini, "MainForm", form, false);
  EXPECT_EQ(form.geometry(), before);
  EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
}

TEST(WindowToolsTest, ConfirmYesNoAsksWithNoAsTheDefault)
{
  for (const bool defaultYes : {false, true}) {
    WhenModalDialogShows([&](QDialog& iDialog) {
      auto& box = dynamic_cast<QMessageBox&>(iDialog);
      EXPECT_EQ(box.windowTitle(), "Confirmation");
      EXPECT_EQ(box.text(), "Really close application?");
      EXPECT_EQ(box.icon(), QMessageBox::Question);
      EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
      EXPECT_EQ(box.defaultButton(), box.button(defaultYes ? QMessageBox::Yes : QMessageBox::No));
      box.defaultButton()->click();
    });
    EXPECT_EQ(ConfirmYesNo("Really close application?", defaultYes), defaultYes);
  }
}
