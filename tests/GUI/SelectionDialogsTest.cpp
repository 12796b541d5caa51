#include "GUI/EditSettingsForm.h"
#include "GUI/SelectConnectionTypeForm.h"
#include "GUI/SelectSingleItemForm.h"

#include "ModalDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

QPushButton& OkOf(QWidget& iDialog) { return *iDialog.findChild<QPushButton*>("btnOk"); }

}  // namespace

TEST(SelectSingleItemFormTest, OkNeedsASelection)
{
  TSelectSingleItemForm form;
  EXPECT_EQ(form.windowTitle(), "Select Item");
  form.SetItems({"one", "two", "three"});
  EXPECT_FALSE(OkOf(form).isEnabled());
  EXPECT_TRUE(form.findChild<QLabel*>("lblDescription")->isHidden());
  form.SetDescription("Pick one");
  EXPECT_FALSE(form.findChild<QLabel*>("lblDescription")->isHidden());

  form.SetItemIndex(1);
  EXPECT_TRUE(OkOf(form).isEnabled());
  EXPECT_EQ(form.GetItemIndex(), 1);
  form.SetItemIndex(7);
  EXPECT_FALSE(OkOf(form).isEnabled());
  EXPECT_EQ(form.GetItemIndex(), -1);

  // A click on an item enables OK.
  form.show();
  auto* list = form.findChild<QListWidget*>("lbItems");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
  EXPECT_TRUE(OkOf(form).isEnabled());
  EXPECT_EQ(form.GetItemIndex(), 2);
}

TEST(SelectSingleItemFormTest, WithDefaultChangesTheIndexOnlyOnOk)
{
  int index = -1;
  WhenModalDialogShows([](QDialog& iDialog) {
    EXPECT_FALSE(OkOf(iDialog).isEnabled());
    iDialog.reject();
  });
  EXPECT_FALSE(ShowSelectSingleItemWithDefault("Pick", {"a", "b"}, index, ""));
  EXPECT_EQ(index, -1);

  index = 0;
  WhenModalDialogShows([](QDialog& iDialog) {
    EXPECT_EQ(iDialog.windowTitle(), "Pick");
    iDialog.findChild<QListWidget*>("lbItems")->setCurrentRow(1);
    OkOf(iDialog).click();
  });
  EXPECT_TRUE(ShowSelectSingleItemWithDefault("Pick", {"a", "b"}, index, ""));
  EXPECT_EQ(index, 1);

  int picked = 5;
  WhenModalDialogShows([](QDialog& iDialog) {
    auto* list = iDialog.findChild<QListWidget*>("lbItems");
    list->setCurrentRow(0);
    emit list->itemDoubleClicked(list->item(0));
  });
  EXPECT_TRUE(ShowSelectSingleItem("Pick", {"a", "b"}, picked, ""));
  EXPECT_EQ(picked, 0);
}

TEST(SelectConnectionTypeFormTest, ListsTypesByCategoryAndPicksOnlyAType)
{
  const std::vector<TConnectionTypeInfo> types = {
      {.ID = "Mqtt", .Category = "other", .Description = "MQTT Client"},
      {.ID = "DHDECP", .Category = "DHD", .Description = "DHD ECP"},
      {.ID = "Http", .Category = "other", .Description = "HTTP Client"},
      {.ID = "DHDRest", .Category = "DHD", .Description = "DHD REST API"},
  };

  TSelectConnectionTypeForm form(nullptr, types);
  EXPECT_EQ(form.windowTitle(), "Select Connection Type");
  form.show();
  auto* tree = form.findChild<QTreeView*>("vstTypes");
  const QAbstractItemModel& model = *tree->model();
  ASSERT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.index(0, 0).data().toString(), "DHD");
  EXPECT_EQ(model.index(1, 0).data().toString(), "other");
  const QModelIndex other = model.index(1, 0);
  ASSERT_EQ(model.rowCount(other), 2);
  EXPECT_EQ(model.index(0, 0, other).data().toString(), "MQTT Client");
  EXPECT_EQ(model.index(1, 0, other).data().toString(), "HTTP Client");
  EXPECT_FALSE(tree->isExpanded(other));

  EXPECT_FALSE(OkOf(form).isEnabled());
  tree->setCurrentIndex(other);
  EXPECT_FALSE(OkOf(form).isEnabled());
  tree->setCurrentIndex(model.index(1, 0, other));
  EXPECT_TRUE(OkOf(form).isEnabled());
  tree->setCurrentIndex(model.index(0, 0));
  EXPECT_FALSE(OkOf(form).isEnabled());

  // A double-click on a category does nothing; on a type it closes with that type.
  emit tree->doubleClicked(model.index(0, 0));
  EXPECT_TRUE(form.isVisible());
  const QModelIndex rest = model.index(1, 0, model.index(0, 0));
  tree->setCurrentIndex(rest);
  emit tree->doubleClicked(rest);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.GetSelectedTypeInfo().ID, "DHDRest");
}

TEST(EditSettingsFormTest, OkClosesWithOk)
{
  TEditSettingsForm form(nullptr, TGlobalSettings());
  EXPECT_EQ(form.windowTitle(), "Settings");
  EXPECT_TRUE(OkOf(form).isDefault());
  OkOf(form).click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}
