#include "Classes/Engine.h"
#include "Classes/TypeRegistry.h"
#include "GUI/BaseConnectionConfigForm.h"
#include "GUI/BuiltinForms.h"
#include "Protocols/BuiltinConnectionTypes.h"
#include "TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// The control that has the focus, named as the dialog names it (not by a part inside it).
QWidget* FocusedControl()
{
  QWidget* widget = QApplication::focusWidget();
  while (widget && (widget->objectName().isEmpty() || widget->objectName().startsWith(QStringLiteral("qt_"))))
    widget = widget->parentWidget();
  return widget;
}

// Presses Tab from the page control's tab bar until the focus comes back to it; the controls the
// focus reached, in order.
std::vector<QWidget*> TabRound(QDialog& iDialog)
{
  QWidget* start = iDialog.findChild<QTabWidget*>(QStringLiteral("pcMain"))->tabBar();
  start->setFocus(Qt::TabFocusReason);
  std::vector<QWidget*> reached;
  for (int step = 0; step < 100; ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (QApplication::focusWidget() == start)
      break;
    reached.push_back(FocusedControl());
  }
  return reached;
}

std::vector<std::string> NamesOf(const std::vector<QWidget*>& iWidgets)
{
  std::vector<std::string> names;
  for (const QWidget* widget : iWidgets)
    names.push_back(widget ? widget->objectName().toStdString() : "(none)");
  return names;
}

// A named control the operator can reach by Tab now.
bool TakesTabFocus(const QWidget& iControl)
{
  return !iControl.objectName().isEmpty() && !iControl.objectName().startsWith(QStringLiteral("qt_")) &&
         iControl.isVisible() && iControl.isEnabled() && !iControl.focusProxy() &&
         (iControl.focusPolicy() & Qt::TabFocus) != 0;
}

// Whether b reads after a: below it, or beside it to the right.
bool ReadsAfter(const QWidget& a, const QWidget& b, const QWidget& iWindow)
{
  const QRect first(a.mapTo(&iWindow, QPoint(0, 0)), a.size());
  const QRect second(b.mapTo(&iWindow, QPoint(0, 0)), b.size());
  if (second.bottom() < first.top())
    return false;
  const bool sameLine = second.top() <= first.bottom();
  return !sameLine || second.left() > first.left();
}

// Tab goes through a dialog as one reads it: the fields of the page shown from top to bottom and
// left to right, then OK, then Cancel, on every page of the dialog of every connection type. (In a
// grid Tab goes from cell to cell, so pages with one are left out.)
TEST(ConfigFormTabOrderTest, TabReachesTheFieldsInReadingOrderThenOKThenCancel)
{
  RegisterBuiltinConnectionTypes();
  RegisterBuiltinForms();
  TempFolder folder;
  TEngine engine{folder.Path().string() + "/"};
  const std::vector<TConnectionTypeInfo> types = TConnectionTypeRegistry::GetConnectionTypes();
  EXPECT_EQ(types.size(), 19u);
  for (const TConnectionTypeInfo& type : types) {
    const std::unique_ptr<TBaseConnectionConfigData> configData = type.ConfigDataClass();
    const std::unique_ptr<TBaseConnectionConfigForm> form =
        TBaseConnectionConfigForm::FindFormClass(type.ID)(nullptr, engine, *configData, true);
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get())) << type.ID;
    auto& pages = *form->findChild<QTabWidget*>(QStringLiteral("pcMain"));
    for (int page = 0; page < pages.count(); ++page) {
      SCOPED_TRACE(type.ID + " page " + pages.tabText(page).toStdString());
      if (pages.widget(page)->findChild<QAbstractItemView*>())
        continue;
      pages.setCurrentIndex(page);
      const std::vector<QWidget*> reached = TabRound(*form);
      const std::vector<std::string> names = NamesOf(reached);
      ASSERT_GE(names.size(), 3u) << ::testing::PrintToString(names);
      EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
                (std::vector<std::string>{"btnOk", "btnCancel"}))
          << ::testing::PrintToString(names);
      if (page == 0) {
        EXPECT_EQ(names.front(), "edID");
      }
      for (QWidget* control : pages.widget(page)->findChildren<QWidget*>())
        if (TakesTabFocus(*control)) {
          EXPECT_THAT(reached, ::testing::Contains(control)) << control->objectName().toStdString();
        }
      for (size_t next = 1; next + 2 < reached.size(); ++next)
        EXPECT_TRUE(ReadsAfter(*reached[next - 1], *reached[next], *form))
            << names[next] << " after " << names[next - 1] << " in " << ::testing::PrintToString(names);
    }
  }
}

}  // namespace
