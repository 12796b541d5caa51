#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QCloseEvent>
#include <QDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPalette>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QSplitter>

#include <iostream>

#include "Classes/Engine.h"
#include "GUI/BaseConnectionStatusForm.h"
#include "GUI/LogMessageTreeView.h"
#include "GUI/MainFormTestBed.h"
#include "ModalDialog.h"

namespace {

using ::testing::ElementsAre;

TEST(ConnectionNode, TextAndImageFollowTheState)
{
  const TConnectionInfo info = [] {
    TConnectionInfo result;
    result.ID = "desk";
    result.Description = "Studio Desk";
    return result;
  }();
  struct TCase {
    TConnectionState State;
    TConnectionSubState SubState;
    const char* Text;
    TConnectionImage Image;
  };
  const TCase cases[] = {
      {TConnectionState::csStopped, TConnectionSubState::cssNotConnected, "Studio Desk (desk) - disabled", ciStopped},
      {TConnectionState::csStopped, TConnectionSubState::cssConnected, "Studio Desk (desk) - disabled", ciStopped},
      {TConnectionState::csRunning, TConnectionSubState::cssNotConnected, "Studio Desk (desk) - not connected",
       ciWaiting},
      {TConnectionState::csRunning, TConnectionSubState::cssConnected, "Studio Desk (desk)", ciConnected},
      {TConnectionState::csError, TConnectionSubState::cssConnected, "Studio Desk (desk) - error", ciError},
  };
  for (const TCase& c : cases) {
    TConnectionStateInfo state;
    state.State = c.State;
    state.SubState = c.SubState;
    EXPECT_EQ(ConnectionNodeText(info, state).toStdString(), c.Text);
    EXPECT_EQ(ConnectionNodeImage(state), c.Image) << c.Text;
  }
  EXPECT_EQ(GroupNodeText("").toStdString(), "(not set)");
  EXPECT_EQ(GroupNodeText("Studio 2").toStdString(), "Studio 2");
}

// The window as the engine leaves it after the start: one connection in every state, drawn into
// the build folder for a person to look at.
TEST_F(TMainFormTest, ShowsEveryConnectionInItsStateAndGreysOnlyDisabledOnes)
{
  Open({Connection("a", "Off Air", false), Connection("b", "Waiting Desk", true),
        Connection("c", "Live Desk", true, {{"Connected", "true"}}),
        Connection("d", "Broken Desk", true, {{"FailStart", "Device is not set"}})});
  EXPECT_THAT(Outline(), ElementsAre("Off Air (a) - disabled", "Waiting Desk (b) - not connected", "Live Desk (c)",
                                     "Broken Desk (d) - error"))
      << "the engine's order: by ID";

  struct TExpected {
    const char* ID;
    TConnectionImage Image;
    bool Grey;
  };
  const QColor grey = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
  for (const TExpected& e : {TExpected{"a", ciStopped, true}, TExpected{"b", ciWaiting, false},
                             TExpected{"c", ciConnected, false}, TExpected{"d", ciError, false}}) {
    const QModelIndex index = IndexOfConnection(e.ID);
    EXPECT_EQ(index.data(TConnectionTreeModel::ImageIndexRole).toInt(), e.Image) << e.ID;
    const QVariant foreground = index.data(Qt::ForegroundRole);
    EXPECT_EQ(foreground.isValid() && foreground.value<QBrush>().color() == grey, e.Grey) << e.ID;
  }

  Form().show();
  Select({"d"});
  // The picture shows the status window once the engine's state messages reached it.
  // Waits for the state itself, which may have arrived before the window was shown; generous for
  // sanitizer builds on a busy machine.
  const QLabel* strip = Pages().currentWidget()->findChild<QLabel*>("pnlWarning");
  EXPECT_TRUE(QTest::qWaitFor([&] { return strip->text().startsWith(QStringLiteral("Error starting device: ")); },
                              30000))
      << "the failed start reaches it";
  const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/MainForm.png");
  ASSERT_TRUE(Form().grab().save(path));
  std::cout << "Main window screenshot: " << path.toStdString() << std::endl;
}

TEST_F(TMainFormTest, ShowsTheDisplayModeTabsAndRegroupsOnEachClickInNaturalOrder)
{
  Open({Connection("x1", "Desk 10", false, {{"Group", "Studio 10"}, {"Location", "Berlin"}}),
        Connection("x2", "Desk 2", false, {{"Group", "Studio 2"}}),
        Connection("x3", "desk 3", false, {{"Location", "Berlin"}})});
  struct TCase {
    const char* Mode;
    std::vector<std::string> Outline;
  };
  const TCase cases[] = {
      {"Groups",
       {"(not set)", "  desk 3 (x3) - disabled", "Studio 2", "  Desk 2 (x2) - disabled", "Studio 10",
        "  Desk 10 (x1) - disabled"}},
      {"Locations",
       {"(not set)", "  Desk 2 (x2) - disabled", "Berlin", "  desk 3 (x3) - disabled", "  Desk 10 (x1) - disabled"}},
      {"Types", {"EngineFake", "  Desk 2 (x2) - disabled", "  desk 3 (x3) - disabled", "  Desk 10 (x1) - disabled"}},
      {"List", {"Desk 2 (x2) - disabled", "desk 3 (x3) - disabled", "Desk 10 (x1) - disabled"}},
  };
  Form().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
  QTabBar& modes = DisplayModes();
  EXPECT_GT(modes.height(), 0);
  EXPECT_EQ(modes.height(), modes.sizeHint().height()) << "the operator sees the whole tab set";
  for (const TCase& c : cases) {
    const int tab = DisplayModeTab(c.Mode);
    ASSERT_GE(tab, 0) << c.Mode;
    QTest::mouseClick(&modes, Qt::LeftButton, {}, modes.tabRect(tab).center());
    EXPECT_EQ(Outline(), c.Outline) << c.Mode;
    for (int row = 0; row < Model().rowCount(); ++row)
      EXPECT_TRUE(Model().rowCount(Model().index(row, 0)) == 0 || Tree().isExpanded(Model().index(row, 0))) << c.Mode;
  }
}

TEST_F(TMainFormTest, ShowsTheStatusWindowOfTheOneSelectedConnection)
{
  Open({Connection("a", "Desk A", false), Connection("b", "Desk B", false)});
  QWidget* notSelected = Form().findChild<QWidget*>("tsNotSelected");
  EXPECT_EQ(Pages().currentWidget(), notSelected);

  Select({"a"});
  auto* statusA = Pages().currentWidget()->findChild<TBaseConnectionStatusForm*>();
  ASSERT_NE(statusA, nullptr);
  EXPECT_EQ(statusA->ConnectionID(), "a");

  Select({"b"});
  auto* statusB = Pages().currentWidget()->findChild<TBaseConnectionStatusForm*>();
  ASSERT_NE(statusB, nullptr);
  EXPECT_EQ(statusB->ConnectionID(), "b");
  EXPECT_EQ(Form().findChildren<TBaseConnectionStatusForm*>().size(), 2) << "A's window stays, hidden";

  Select({"a", "b"});
  EXPECT_EQ(Pages().currentWidget(), notSelected);
}

TEST_F(TMainFormTest, AnEmptyConfigurationGivesAnEmptyTree)
{
  Open({});
  EXPECT_EQ(Model().rowCount(), 0);
  EXPECT_EQ(Pages().currentWidget(), Form().findChild<QWidget*>("tsNotSelected"));
}

TEST_F(TMainFormTest, TheLogPageNamesItsOriginColumnConnection)
{
  Open({});
  const QHeaderView& header = *Form().findChild<TLogMessageTreeView*>("fLogTreeView")->header();
  QStringList captions;
  for (int section = 0; section < header.count(); ++section)
    captions << header.model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
  EXPECT_EQ(captions.join('|').toStdString(), "Time|Level|Connection|Message");
}

TEST_F(TMainFormTest, ClosingAsksFirstAndOnlyYesCloses)
{
  Open({});
  Form().show();
  for (const bool answerYes : {false, true}) {
    QString question;
    WhenModalDialogShows([&](QDialog& iDialog) {
      auto& box = static_cast<QMessageBox&>(iDialog);
      question = box.text();
      EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
      box.button(answerYes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    EXPECT_EQ(Form().close(), answerYes);
    EXPECT_EQ(question.toStdString(), "Really close application?");
    EXPECT_EQ(Form().isVisible(), !answerYes);
  }
}

// From the tray the window is hidden, so the question box is the only window: its closing must not
// end the program, the answer must.
TEST_F(TMainFormTest, ClosingFromTheTrayEndsTheProgramOnlyOnYes)
{
  Open({});
  Form().show();
  Form().hide();  // as minimising to the tray leaves it
  for (const bool answerYes : {false, true}) {
    WhenModalDialogShows([answerYes](QDialog& iDialog) {
      static_cast<QMessageBox&>(iDialog).button(answerYes ? QMessageBox::Yes : QMessageBox::No)->click();
      if (!answerYes)
        QTimer::singleShot(500, [] { QCoreApplication::exit(2); });  // still running after a while
    });
    QTimer::singleShot(0, &Form(), [this] { Form().close(); });
    QTimer safety;  // ends a round that would otherwise never end
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(3); });
    safety.start(30000);
    EXPECT_EQ(QApplication::exec(), answerYes ? 0 : 2) << (answerYes ? "Yes" : "No");
  }
}

TEST_F(TMainFormTest, KeepsTheListWidthInTheSettingsFile)
{
  Open({});
  Form().show();
  Form().findChild<QSplitter*>("Splitter1")->setSizes({200, 500});
  Reopen();
  EXPECT_EQ(IniFile().ReadInteger("MainForm", "ConnectionsWidth", 0), 200);
  Form().show();
  EXPECT_EQ(Form().findChild<QWidget*>("pnlConnectionList")->width(), 200);
}

}  // namespace
