#include "GUI/ElementGrid.h"

#include "GUI/ElementGridModel.h"

#include <QAbstractItemDelegate>
#include <QTreeView>

QTreeView* NewElementGrid(const char* iName, TElementGridModel* iModel, QWidget* iParent)
{
  auto* grid = new QTreeView(iParent);
  grid->setObjectName(QString::fromLatin1(iName));
  grid->setModel(iModel);
  grid->setRootIsDecorated(false);
  grid->setUniformRowHeights(true);
  grid->setAllColumnsShowFocus(false);
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  return grid;
}

void EndElementGridEdit(QTreeView& ioGrid)
{
  const QModelIndex current = ioGrid.currentIndex();
  QWidget* editor = current.isValid() ? ioGrid.indexWidget(current) : nullptr;
  if (!editor)
    return;
  QAbstractItemDelegate* delegate = ioGrid.itemDelegateForIndex(current);
  emit delegate->commitData(editor);
  emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}
