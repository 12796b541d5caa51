#include "GUI/ComboBoxEditLink.h"
#include "GUI/InputAndButtonEditLink.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

// A two-row, one-column tree whose cells the delegate under test edits.
class EditLinksTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    fModel.appendRow(new QStandardItem("Mic 1"));
    fModel.appendRow(new QStandardItem("Mic 2"));
    fView.setModel(&fModel);
    fView.resize(400, 200);
    fView.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fView));
  }

  template <class TEditor>
  TEditor* Edit(QAbstractItemDelegate& ioDelegate, int iRow)
  {
    fView.setItemDelegate(&ioDelegate);
    const QModelIndex index = fModel.index(iRow, 0);
    fView.setCurrentIndex(index);
    fView.edit(index);
    QApplication::processEvents();
    return qobject_cast<TEditor*>(fView.indexWidget(index));
  }

  QString Cell(int iRow) const { return fModel.index(iRow, 0).data().toString(); }

  QStandardItemModel fModel;
  QTreeView fView;
};

class PickingEditLink : public TInputAndButtonEditLink {
public:
  using TInputAndButtonEditLink::TInputAndButtonEditLink;

protected:
  void ButtonClick(QLineEdit& ioEdit, const QModelIndex& iIndex) const override
  {
    ioEdit.setText("picked for row " + QString::number(iIndex.row()));
  }
};

}  // namespace

TEST_F(EditLinksTest, ComboBoxCommitsOnEnterAndRevertsOnEscape)
{
  TComboBoxEditLink link("Mic 1\nMic 2\nLine 3\n");
  auto* combo = Edit<QComboBox>(link, 0);
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->isEditable());
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->maxVisibleItems(), 24);
  EXPECT_EQ(combo->currentText(), "Mic 1");
  combo->setCurrentText("Free text");
  QTest::keyClick(combo, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(Cell(0), "Free text");
  EXPECT_EQ(fView.indexWidget(fModel.index(0, 0)), nullptr);

  combo = Edit<QComboBox>(link, 1);
  ASSERT_NE(combo, nullptr);
  combo->setCurrentText("Discarded");
  QTest::keyClick(combo, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(Cell(1), "Mic 2");
  EXPECT_EQ(fView.indexWidget(fModel.index(1, 0)), nullptr);
}

TEST_F(EditLinksTest, ComboListBoxPicksOnlyItems)
{
  TComboListBoxEditLink link("Mic 1\nLine 3");
  auto* combo = Edit<QComboBox>(link, 0);
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->isEditable());
  EXPECT_EQ(combo->currentIndex(), 0);
  combo->setCurrentIndex(1);
  QTest::keyClick(combo, Qt::Key_Enter);
  QApplication::processEvents();
  EXPECT_EQ(Cell(0), "Line 3");

  // A cell text that is no item selects none.
  combo = Edit<QComboBox>(link, 1);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentIndex(), -1);
  QTest::keyClick(combo, Qt::Key_Escape);
}

TEST_F(EditLinksTest, InputAndButtonCommitsOnEnterRevertsOnEscapeAndCommitsWhenTheViewMovesOn)
{
  PickingEditLink link;
  struct TCase {
    Qt::Key Key;
    const char* Cell;
  };
  for (const TCase& c : {TCase{Qt::Key_Return, "picked for row 1"}, TCase{Qt::Key_Enter, "picked for row 1"},
                         TCase{Qt::Key_Escape, "Mic 2"}}) {
    fModel.setData(fModel.index(1, 0), "Mic 2");
    auto* editor = Edit<TInputAndButtonEditor>(link, 1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->fEdit->text(), "Mic 2");
    EXPECT_EQ(editor->fButton->text(), "...");
    editor->fButton->click();
    EXPECT_EQ(editor->fEdit->text(), "picked for row 1");
    QTest::keyClick(editor->fEdit, c.Key);
    QApplication::processEvents();
    EXPECT_EQ(Cell(1).toStdString(), c.Cell) << c.Key;
    EXPECT_EQ(fView.indexWidget(fModel.index(1, 0)), nullptr) << c.Key << " ends the edit";
  }

  auto* editor = Edit<TInputAndButtonEditor>(link, 1);
  ASSERT_NE(editor, nullptr);
  editor->fEdit->setText("typed");
  fView.setCurrentIndex(fModel.index(0, 0));
  QApplication::processEvents();
  EXPECT_EQ(Cell(1), "typed");
  EXPECT_EQ(fView.indexWidget(fModel.index(1, 0)), nullptr);
}
