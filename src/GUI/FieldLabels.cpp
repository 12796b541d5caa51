#include "GUI/FieldLabels.h"

#include "GUI/TabOrder.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>

#include <algorithm>
#include <vector>

namespace {

// A label cell of a form or grid layout and the entry fields of the cell beside it.
struct TLabelledRow {
  QWidget* Label = nullptr;
  int Column = 0;  // the label's column in a grid; 0 in a form
  std::vector<QWidget*> Fields;
};

// A control the operator types or picks a value in; buttons and check boxes carry their own caption.
bool IsEntryField(const QWidget& iWidget)
{
  return qobject_cast<const QLineEdit*>(&iWidget) || qobject_cast<const QComboBox*>(&iWidget) ||
         qobject_cast<const QAbstractSpinBox*>(&iWidget) || qobject_cast<const QAbstractScrollArea*>(&iWidget);
}

std::vector<QWidget*> EntryFieldsOf(std::vector<QWidget*> iControls)
{
  std::erase_if(iControls, [](const QWidget* iControl) { return !IsEntryField(*iControl); });
  return iControls;
}

std::vector<QWidget*> EntryFieldsOf(QLayoutItem* iCell)
{
  if (!iCell)
    return {};
  if (QWidget* widget = iCell->widget())
    return EntryFieldsOf(FieldsInReadingOrder(*widget));
  if (QLayout* layout = iCell->layout())
    return EntryFieldsOf(FieldsInReadingOrder(*layout));
  return {};
}

std::vector<TLabelledRow> LabelledRowsOf(QWidget& iContainer)
{
  std::vector<TLabelledRow> rows;
  for (QFormLayout* form : iContainer.findChildren<QFormLayout*>())
    for (int row = 0; row < form->rowCount(); ++row)
      if (QLayoutItem* label = form->itemAt(row, QFormLayout::LabelRole); label && label->widget())
        rows.push_back({label->widget(), 0, EntryFieldsOf(form->itemAt(row, QFormLayout::FieldRole))});
  for (QGridLayout* grid : iContainer.findChildren<QGridLayout*>())
    for (int index = 0; index < grid->count(); ++index)
      if (auto* label = qobject_cast<QLabel*>(grid->itemAt(index)->widget())) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        rows.push_back({label, column, EntryFieldsOf(grid->itemAtPosition(row, column + columnSpan))});
      }
  return rows;
}

// A caption as a screen reader says it: without the "&" that marks a shortcut key.
QString SpokenText(const QString& iCaption)
{
  static const QRegularExpression shortcutMark(QStringLiteral("&(&?)"));
  return QString(iCaption).replace(shortcutMark, QStringLiteral("\\1"));
}

QString CaptionOf(const QWidget& iLabel)
{
  if (const auto* label = qobject_cast<const QLabel*>(&iLabel))
    return SpokenText(label->text());
  if (const auto* button = qobject_cast<const QAbstractButton*>(&iLabel))
    return SpokenText(button->text());
  return {};
}

void NameIfUnnamed(QWidget& ioField, const QString& iName)
{
  if (ioField.accessibleName().isEmpty() && !iName.isEmpty())
    ioField.setAccessibleName(iName);
}

}  // namespace

void NameFieldsByTheirLabels(QWidget& ioForm)
{
  for (const TLabelledRow& row : LabelledRowsOf(ioForm)) {
    if (row.Fields.empty())
      continue;
    // Qt reads a combo box's label only through its buddy, so the label must be one.
    if (auto* label = qobject_cast<QLabel*>(row.Label); label && !label->buddy())
      label->setBuddy(row.Fields.front());
    for (QWidget* field : row.Fields)
      NameIfUnnamed(*field, CaptionOf(*row.Label));
  }
  for (QGroupBox* group : ioForm.findChildren<QGroupBox*>())
    if (const std::vector<QWidget*> fields = EntryFieldsOf(FieldsInReadingOrder(*group)); fields.size() == 1)
      NameIfUnnamed(*fields.front(), SpokenText(group->title()));
  // Pages inside pages come later in the list, and name their own fields first.
  const QList<QTabWidget*> pageControls = ioForm.findChildren<QTabWidget*>();
  for (auto tabs = pageControls.rbegin(); tabs != pageControls.rend(); ++tabs)
    for (int page = 0; page < (*tabs)->count(); ++page)
      for (QWidget* field : EntryFieldsOf(FieldsInReadingOrder(*(*tabs)->widget(page))))
        NameIfUnnamed(*field, SpokenText((*tabs)->tabText(page)));
}

void AlignLabelColumns(QWidget& ioPage)
{
  std::vector<QWidget*> labels;
  for (const TLabelledRow& row : LabelledRowsOf(ioPage))
    if (row.Column == 0)
      labels.push_back(row.Label);
  int width = 0;
  for (const QWidget* label : labels)
    width = std::max(width, label->sizeHint().width());
  for (QWidget* label : labels)
    label->setMinimumWidth(width);
}
