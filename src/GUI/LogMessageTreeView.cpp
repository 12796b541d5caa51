#include "GUI/LogMessageTreeView.h"

#include "GUI/AppClipboard.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>

TLogMessageTreeView::TLogMessageTreeView(QWidget* iParent) : QTreeView(iParent), fModel(this)
{
  setModel(&fModel);
  setRootIsDecorated(false);
  setUniformRowHeights(true);  // keeps layout cheap under a flood of lines
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setAllColumnsShowFocus(true);
  header()->setStretchLastSection(false);
  const int widths[TLogMessageModel::ColumnCount] = {120, 100, 150, 800};
  for (int column = 0; column < TLogMessageModel::ColumnCount; ++column)
    header()->resizeSection(column, widths[column]);

  fPopupMenu = new QMenu(this);
  fMICopy = fPopupMenu->addAction(QStringLiteral("Copy"));
  fMICopy->setShortcut(QKeySequence::Copy);
  fMICopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  fMICopy->setEnabled(false);
  addAction(fMICopy);
  connect(fMICopy, &QAction::triggered, this, &TLogMessageTreeView::CopySelection);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { fMICopy->setEnabled(selectionModel()->hasSelection()); });
}

void TLogMessageTreeView::AddLog(const TLogMessage& iMessage, bool iAutoScroll)
{
  const bool wasAtEnd = IsAtEnd();
  fModel.Append(std::span(&iMessage, 1));
  const int row = fModel.rowCount() - 1;
  UpdateRowVisibility(row, row);
  if (iAutoScroll && !isRowHidden(row, {}) && wasAtEnd)
    ScrollToEndLater();
}

void TLogMessageTreeView::AddLogArray(std::span<const TLogMessage> iMessages)
{
  const int first = fModel.rowCount();
  fModel.Append(iMessages);
  UpdateRowVisibility(first, fModel.rowCount() - 1);
}

void TLogMessageTreeView::Truncate() { fModel.Truncate(fMaxEntries); }

void TLogMessageTreeView::SetSearchTerms(const QString& iText)
{
  fModel.SetSearchTerms(iText);
  UpdateRowVisibility(0, fModel.rowCount() - 1);
  viewport()->update();
}

void TLogMessageTreeView::SetFilterResults(bool iValue)
{
  fFilterResults = iValue;
  UpdateRowVisibility(0, fModel.rowCount() - 1);
}

void TLogMessageTreeView::SearchNext()
{
  const int count = fModel.rowCount();
  if (count == 0)
    return;
  // From the row after the focused one round to the row before it; from the top when none has focus.
  const QModelIndex focused = currentIndex();
  const int start = focused.isValid() ? focused.row() + 1 : 0;
  const int candidates = focused.isValid() ? count - 1 : count;
  for (int step = 0; step < candidates; ++step)
    if (const int row = (start + step) % count; fModel.Matches(row)) {
      const QModelIndex target = fModel.index(row, 0);
      selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      scrollTo(target, QAbstractItemView::PositionAtCenter);
      return;
    }
}

void TLogMessageTreeView::CopySelection() const
{
  QString text;
  for (const QModelIndex& index : selectionModel()->selectedRows())
    text += QString::fromStdString(fModel.Message(index.row()).ToString()) + QLatin1Char('\n');
  auto data = std::make_unique<QMimeData>();
  SetClipboardTextAs(*data, UnicodeTextFormat, text);
  ReplaceClipboard(std::move(data));
}

void TLogMessageTreeView::contextMenuEvent(QContextMenuEvent* iEvent)
{
  fMICopy->setEnabled(selectionModel()->hasSelection());
  fPopupMenu->popup(iEvent->globalPos());
}

bool TLogMessageTreeView::IsAtEnd() const
{
  // A scroll still to come counts as at the end: the layout of a burst is done only once.
  const QScrollBar* bar = verticalScrollBar();
  return fScrollToEndPending || bar->value() >= bar->maximum();
}

void TLogMessageTreeView::UpdateRowVisibility(int iFirst, int iLast)
{
  for (int row = iFirst; row <= iLast; ++row) {
    // With no search there is nothing to filter by: every entry shows.
    const bool hidden = fFilterResults && fModel.HasSearchTerms() && !fModel.Matches(row);
    if (hidden != isRowHidden(row, {}))
      setRowHidden(row, {}, hidden);
  }
}

void TLogMessageTreeView::ScrollToEndLater()
{
  if (fScrollToEndPending)
    return;
  fScrollToEndPending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        fScrollToEndPending = false;
        scrollToBottom();
      },
      Qt::QueuedConnection);
}
