#include "GUI/TabOrder.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

void AddFieldsOfLayout(QLayout& iLayout, std::vector<QWidget*>& ioFields);

bool TakesTabFocus(const QWidget& iWidget)
{
  return (iWidget.focusPolicy() & Qt::TabFocus) != 0;
}

void AddFieldsOfWidget(QWidget& iWidget, std::vector<QWidget*>& ioFields)
{
  if (auto* tabs = qobject_cast<QTabWidget*>(&iWidget)) {
    ioFields.push_back(tabs->tabBar());
    for (int page = 0; page < tabs->count(); ++page)
      AddFieldsOfWidget(*tabs->widget(page), ioFields);
  } else if (TakesTabFocus(iWidget)) {
    ioFields.push_back(&iWidget);  // a control: what is inside it is its own
  } else if (iWidget.layout()) {
    AddFieldsOfLayout(*iWidget.layout(), ioFields);
  } else {
    for (QWidget* child : iWidget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      AddFieldsOfWidget(*child, ioFields);
  }
}

// Where an item sits: its row and column in a grid or form, else its place in the layout.
std::pair<int, int> PlaceOf(QLayout& iLayout, int iIndex)
{
  if (auto* grid = qobject_cast<QGridLayout*>(&iLayout)) {
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(iIndex, &row, &column, &rowSpan, &columnSpan);
    return {row, column};
  }
  if (auto* form = qobject_cast<QFormLayout*>(&iLayout)) {
    int row = 0;
    QFormLayout::ItemRole role = QFormLayout::LabelRole;
    form->getItemPosition(iIndex, &row, &role);
    return {row, int(role)};
  }
  return {iIndex, 0};
}

void AddFieldsOfLayout(QLayout& iLayout, std::vector<QWidget*>& ioFields)
{
  std::vector<std::pair<std::pair<int, int>, QLayoutItem*>> items;
  for (int index = 0; index < iLayout.count(); ++index)
    items.emplace_back(PlaceOf(iLayout, index), iLayout.itemAt(index));
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [place, item] : items)
    if (QWidget* widget = item->widget())
      AddFieldsOfWidget(*widget, ioFields);
    else if (QLayout* layout = item->layout())
      AddFieldsOfLayout(*layout, ioFields);
}

}  // namespace

std::vector<QWidget*> FieldsInReadingOrder(QWidget& iContainer)
{
  std::vector<QWidget*> fields;
  AddFieldsOfWidget(iContainer, fields);
  return fields;
}

std::vector<QWidget*> FieldsInReadingOrder(QLayout& iLayout)
{
  std::vector<QWidget*> fields;
  AddFieldsOfLayout(iLayout, fields);
  return fields;
}

QWidget* FirstFieldOf(QWidget& iContainer)
{
  for (QWidget* field : FieldsInReadingOrder(iContainer))
    if (!qobject_cast<QTabBar*>(field))
      return field;
  return nullptr;
}

void ChainTabOrder(const std::vector<QWidget*>& iWidgets)
{
  for (size_t next = 1; next < iWidgets.size(); ++next)
    QWidget::setTabOrder(iWidgets[next - 1], iWidgets[next]);
}
