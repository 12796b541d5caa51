#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <string>
#include <vector>

#include "Classes/Engine.h"
#include "GUI/BaseConnectionStatusForm.h"
#include "GUI/MainFormTestBed.h"
#include "ModalDialog.h"

namespace {

// Records the error boxes shown while it lives and closes each at once.
class TErrorBoxes final : public QObject {
public:
  TErrorBoxes() { qApp->installEventFilter(this); }
  ~TErrorBoxes() override { qApp->removeEventFilter(this); }

  std::vector<std::string> Texts;

protected:
  bool eventFilter(QObject* iWatched, QEvent* iEvent) override
  {
    auto* box = qobject_cast<QMessageBox*>(iWatched);
    if (iEvent->type() == QEvent::Show && box && box->icon() == QMessageBox::Critical) {
      Texts.push_back(box->text().toStdString());
      QTimer::singleShot(0, box, &QDialog::reject);
    }
    return false;
  }
};

class TMainFormActionsTest : public TMainFormTest {
protected:
  QAction& Action(const char* iName) { return *Form().findChild<QAction*>(iName); }

  // The enabled ones of the five selection actions, as "Edit Remove Start Stop Restart" would list them.
  std::string EnabledActions()
  {
    std::string names;
    for (const char* name : {"Edit", "Remove", "Start", "Stop", "Restart"})
      if (Action((std::string("acConnection") + name).c_str()).isEnabled())
        names += (names.empty() ? "" : " ") + std::string(name);
    return names;
  }
  // The entries the tree's pop-up menu shows when it opens.
  std::string PopupEntries()
  {
    QMenu& menu = *Form().findChild<QMenu*>("mnuConnections");
    emit menu.aboutToShow();
    std::string names;
    for (const QAction* entry : menu.actions())
      if (entry->isVisible())
        names += (names.empty() ? "" : " ") + entry->text().toStdString();
    return names;
  }

  // Answers the next question box with Yes or No and keeps its text.
  void AnswerNextQuestion(bool iYes, QString* oText = nullptr)
  {
    WhenModalDialogShows([iYes, oText](QDialog& iDialog) {
      auto& box = static_cast<QMessageBox&>(iDialog);
      if (oText)
        *oText = box.text();
      box.button(iYes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
  }
  // Fills fields of the next configuration dialog (line edits and editable combo boxes by name),
  // presses OK, and records its caption and the text of the error box that may follow.
  void FillNextConfigDialog(std::vector<std::pair<const char*, QString>> iFields, QString* oErrorText,
                            QString* oCaption = nullptr)
  {
    WhenModalDialogShows([this, iFields, oErrorText, oCaption](QDialog& iDialog) {
      if (oCaption)
        *oCaption = iDialog.windowTitle();
      for (const auto& [name, value] : iFields)
        if (auto* edit = iDialog.findChild<QLineEdit*>(name))
          edit->setText(value);
        else
          iDialog.findChild<QComboBox*>(name)->setEditText(value);
      if (oErrorText)
        CloseNextMessageBox(oErrorText);
      iDialog.findChild<QPushButton*>("btnOk")->click();
    });
  }
  // Shows the window and removes the connections as the operator does: clicks their rows (more than
  // one with Ctrl held), clicks Remove on the tool bar and answers Yes. Returns the texts of the
  // error boxes shown meanwhile, each closed at once.
  std::vector<std::string> RemoveWithTheMouse(const std::vector<std::string>& iIDs)
  {
    Form().show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form()));
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (const std::string& id : iIDs) {
      QTest::mouseClick(Tree().viewport(), Qt::LeftButton, modifiers, Tree().visualRect(IndexOfConnection(id)).center());
      modifiers = Qt::ControlModifier;
    }
    TErrorBoxes errorBoxes;
    WhenModalDialogShows([](QDialog& iDialog) {
      QTest::mouseClick(static_cast<QMessageBox&>(iDialog).button(QMessageBox::Yes), Qt::LeftButton);
    });
    QTest::mouseClick(Form().findChild<QToolBar*>("tbConnections")->widgetForAction(&Action("acConnectionRemove")),
                      Qt::LeftButton);
    QTest::qWait(50);  // the repaints that follow
    return errorBoxes.Texts;
  }
  // The connection rows of the tree.
  size_t ConnectionRows(const QModelIndex& iParent = {})
  {
    size_t rows = 0;
    for (int row = 0; row < Model().rowCount(iParent); ++row) {
      const QModelIndex index = Model().index(row, 0, iParent);
      rows += Model().NodeOf(index)->Data.NodeType == TConnectionNodeData::ntConnection ? 1 : ConnectionRows(index);
    }
    return rows;
  }

  void CloseNextMessageBox(QString* oText)
  {
    WhenModalDialogShows([oText](QDialog& iDialog) {
      *oText = static_cast<QMessageBox&>(iDialog).text();
      iDialog.accept();
    });
  }
};

TEST_F(TMainFormActionsTest, EnablesTheConnectionActionsBySelection)
{
  Open({Connection("s1", "Stopped 1", false), Connection("s2", "Stopped 2", false), Connection("r1", "Running", true),
        Connection("e1", "Failing", true, {{"FailStart", "Device is not set"}})});
  struct TCase {
    std::vector<std::string> Selection;
    const char* Enabled;
    const char* Popup;
  };
  const TCase cases[] = {
      {{}, "", ""},
      {{"s1"}, "Edit Remove Start", "Start"},
      {{"s1", "s2"}, "Remove Start", "Start"},
      {{"r1"}, "Edit Stop Restart", "Stop Restart"},
      {{"e1"}, "Edit Remove Stop Restart", "Stop Restart"},
      {{"r1", "e1"}, "Stop Restart", "Stop Restart"},
      {{"s1", "r1"}, "", ""},
      {{"s1", "e1"}, "Remove", ""},
  };
  for (const TCase& c : cases) {
    Select(c.Selection);
    EXPECT_EQ(EnabledActions(), c.Enabled) << ::testing::PrintToString(c.Selection);
    EXPECT_EQ(PopupEntries(), c.Popup) << ::testing::PrintToString(c.Selection);
  }

  SelectDisplayMode("Types");
  Tree().selectionModel()->setCurrentIndex(Model().index(0, 0), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(EnabledActions(), "") << "a group node";
}

TEST_F(TMainFormActionsTest, AsksBeforeRemovingStoppingOrRestartingAndNoChangesNothing)
{
  Open({Connection("s1", "Stopped", false), Connection("r1", "Running", true)});
  struct TCase {
    const char* Action;
    const char* Selected;
    const char* Question;
    QMessageBox::StandardButton Default;
  };
  const TCase cases[] = {
      {"acConnectionRemove", "s1", "Remove the selected connections?", QMessageBox::No},
      {"acConnectionStop", "r1", "Stop the selected connections?", QMessageBox::Yes},
      {"acConnectionRestart", "r1", "Restart the selected connections?", QMessageBox::Yes},
  };
  for (const TCase& c : cases) {
    Select({c.Selected});
    QString question;
    bool defaultMatches = false;
    WhenModalDialogShows([&](QDialog& iDialog) {
      auto& box = static_cast<QMessageBox&>(iDialog);
      question = box.text();
      defaultMatches = box.defaultButton() == box.button(c.Default);
      box.button(QMessageBox::No)->click();
    });
    Action(c.Action).trigger();
    EXPECT_EQ(question.toStdString(), c.Question);
    EXPECT_TRUE(defaultMatches) << c.Action;
    EXPECT_EQ(Form().Engine().GetConnections().size(), 2u) << c.Action;
    EXPECT_EQ(Form().Engine().GetConnectionState("r1").State, TConnectionState::csRunning) << c.Action;
  }
}

TEST_F(TMainFormActionsTest, RefusesARenameToAnIDInUse)
{
  Open({Connection("a", "Desk A", false), Connection("b", "Desk B", false)});
  Select({"a"});
  QString error;
  FillNextConfigDialog({{"edID", "b"}}, &error);
  Action("acConnectionEdit").trigger();
  EXPECT_EQ(error.toStdString(), "A connection with ID b already exists.");
  EXPECT_EQ(Outline(), (std::vector<std::string>{"Desk A (a) - disabled", "Desk B (b) - disabled"}));
  EXPECT_EQ(Form().Engine().GetConnections().size(), 2u);
}

TEST_F(TMainFormActionsTest, ARenamedRunningConnectionRunsOnUnderItsNewIDOnTheSamePage)
{
  Open({Connection("r1", "Desk", true)});
  Select({"r1"});
  QWidget* page = Pages().currentWidget();
  FillNextConfigDialog({{"edID", "r9"}}, nullptr);
  Action("acConnectionEdit").trigger();

  EXPECT_EQ(Outline(), (std::vector<std::string>{"Desk (r9) - not connected"}));
  TConnectionInfo ignored;
  EXPECT_FALSE(Form().Engine().TryGetConnectionInfo("r1", ignored));
  EXPECT_EQ(Form().Engine().GetConnectionState("r9").State, TConnectionState::csRunning);
  const auto statusForms = page->findChildren<TBaseConnectionStatusForm*>();
  ASSERT_EQ(statusForms.size(), 1);
  EXPECT_EQ(statusForms.front()->ConnectionID(), "r9");
}

TEST_F(TMainFormActionsTest, AddsTheNewConnectionUnderItsGroupAndSelectsIt)
{
  Open({Connection("a", "Desk A", false, {{"Group", "G1"}})});
  SelectDisplayMode("Groups");
  QString typeCaption;
  QString dialogCaption;
  WhenModalDialogShows([&](QDialog& iDialog) {
    typeCaption = iDialog.windowTitle();
    auto& types = *iDialog.findChild<QTreeView*>("vstTypes");
    types.setCurrentIndex(types.model()->index(0, 0, types.model()->index(0, 0)));
    FillNextConfigDialog({{"edID", "n1"}, {"edDescription", "New Desk"}, {"cbGroup", "G2"}}, nullptr, &dialogCaption);
    iDialog.findChild<QPushButton*>("btnOk")->click();
  });
  Action("acConnectionAdd").trigger();

  EXPECT_EQ(typeCaption.toStdString(), "Add Connection");
  EXPECT_EQ(dialogCaption.toStdString(), "Add Connection");
  EXPECT_EQ(Outline(), (std::vector<std::string>{"G1", "  Desk A (a) - disabled", "G2", "  New Desk (n1) - disabled"}));
  EXPECT_EQ(Tree().currentIndex(), IndexOfConnection("n1"));
  EXPECT_EQ(Form().Engine().GetConnectionState("n1").State, TConnectionState::csStopped);
}

TEST_F(TMainFormActionsTest, RefusesToAddAnIDInUseNamingIt)
{
  Open({Connection("a", "Desk A", false)});
  QString error;
  WhenModalDialogShows([&](QDialog& iDialog) {
    auto& types = *iDialog.findChild<QTreeView*>("vstTypes");
    types.setCurrentIndex(types.model()->index(0, 0, types.model()->index(0, 0)));
    FillNextConfigDialog({{"edID", "a"}, {"edDescription", "Another Desk"}}, &error);
    iDialog.findChild<QPushButton*>("btnOk")->click();
  });
  Action("acConnectionAdd").trigger();

  EXPECT_EQ(error.toStdString(), "A connection with ID a already exists.");
  EXPECT_EQ(Outline(), (std::vector<std::string>{"Desk A (a) - disabled"}));
  EXPECT_EQ(Form().Engine().GetConnectionInfo("a").Description, "Desk A");
}

TEST_F(TMainFormActionsTest, EditingTheGroupMovesTheNodeAndDropsTheEmptiedGroup)
{
  Open({Connection("a", "Desk A", false, {{"Group", "G1"}}), Connection("b", "Desk B", false, {{"Group", "G2"}})});
  SelectDisplayMode("Groups");
  Select({"a"});
  FillNextConfigDialog({{"cbGroup", "G3"}}, nullptr);
  Action("acConnectionEdit").trigger();
  EXPECT_EQ(Outline(), (std::vector<std::string>{"G2", "  Desk B (b) - disabled", "G3", "  Desk A (a) - disabled"}));
  EXPECT_TRUE(Tree().isExpanded(IndexOfConnection("a").parent()));
}

TEST_F(TMainFormActionsTest, RemovingTheLastMemberOfAGroupRemovesTheGroup)
{
  Open({Connection("a", "Desk A", false, {{"Group", "G1"}}), Connection("b", "Desk B", false, {{"Group", "G2"}})});
  SelectDisplayMode("Groups");
  Select({"a"});
  QString question;
  AnswerNextQuestion(true, &question);
  Action("acConnectionRemove").trigger();
  EXPECT_EQ(question.toStdString(), "Remove the selected connections?");
  EXPECT_EQ(Outline(), (std::vector<std::string>{"G2", "  Desk B (b) - disabled"}));
  EXPECT_EQ(Pages().currentWidget(), Form().findChild<QWidget*>("tsNotSelected"));
}

// The shown tree asks for the texts of its rows while they go: the tree and the engine stay in step.
TEST_F(TMainFormActionsTest, RemovingOneRowWithTheMouseKeepsTheTreeAsTheEngineIs)
{
  Open({Connection("a", "Desk A", false), Connection("b", "Desk B", false), Connection("c", "Desk C", false)});
  EXPECT_THAT(RemoveWithTheMouse({"b"}), ::testing::IsEmpty());
  EXPECT_EQ(Form().Engine().GetConnections().size(), ConnectionRows());
  EXPECT_EQ(Outline(), (std::vector<std::string>{"Desk A (a) - disabled", "Desk C (c) - disabled"}));
}

TEST_F(TMainFormActionsTest, RemovingSeveralRowsWithTheMouseKeepsTheTreeAsTheEngineIs)
{
  Open({Connection("a", "Desk A", false, {{"Group", "G1"}}), Connection("b", "Desk B", false, {{"Group", "G2"}}),
        Connection("c", "Desk C", false, {{"Group", "G1"}}), Connection("d", "Desk D", false, {{"Group", "G1"}})});
  SelectDisplayMode("Groups");
  EXPECT_THAT(RemoveWithTheMouse({"a", "c"}), ::testing::IsEmpty());
  EXPECT_EQ(Form().Engine().GetConnections().size(), ConnectionRows());
  EXPECT_EQ(Outline(), (std::vector<std::string>{"G1", "  Desk D (d) - disabled", "G2", "  Desk B (b) - disabled"}));

  EXPECT_THAT(RemoveWithTheMouse({"b", "d"}), ::testing::IsEmpty()) << "the last of two groups";
  EXPECT_EQ(Form().Engine().GetConnections().size(), 0u);
  EXPECT_THAT(Outline(), ::testing::IsEmpty());
}

// The engine keeps a change whose save failed; the window follows the engine, then tells.
TEST_F(TMainFormActionsTest, ARemovalWhoseSaveFailsStillLeavesTheTreeAsTheEngineIs)
{
  Open({Connection("a", "Desk A", false), Connection("b", "Desk B", false)});
  const std::filesystem::path config = Folder.Path() / "config.json";
  std::filesystem::remove(config);
  std::filesystem::create_directory(config);  // no file can be renamed over it
  Select({"a"});
  QString error;
  WhenModalDialogShows([&](QDialog& iDialog) {  // after the question
    CloseNextMessageBox(&error);
    static_cast<QMessageBox&>(iDialog).button(QMessageBox::Yes)->click();
  });
  Action("acConnectionRemove").trigger();
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(Form().Engine().GetConnections().size(), 1u);
  EXPECT_EQ(Outline(), (std::vector<std::string>{"Desk B (b) - disabled"}));
}

}  // namespace
