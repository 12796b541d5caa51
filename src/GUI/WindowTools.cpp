#include "GUI/WindowTools.h"

#include "Classes/FormPlacement.h"
#include "Classes/TreeColumnState.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <vector>

namespace {

TScreenRect ToScreenRect(const QRect& iRect) { return {iRect.left(), iRect.top(), iRect.width(), iRect.height()}; }

// The bounds the window has when it is neither maximised nor minimised.
QRect RestoredBounds(const QWidget& iForm)
{
  const bool restored = !(iForm.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
  return restored || iForm.normalGeometry().isEmpty() ? iForm.geometry() : iForm.normalGeometry();
}

}  // namespace

void SaveFormPlacement(TIniFile& ioIni, std::string_view iSection, const QWidget& iForm)
{
  ::SaveFormPlacement(ioIni, iSection, ToScreenRect(RestoredBounds(iForm)), iForm.isMaximized());
}

void LoadFormPlacement(const TIniFile& iIni, std::string_view iSection, QWidget& ioForm, bool iDefaultMaximized)
{
  std::vector<TScreenRect> monitors;
  for (const QScreen* screen : QGuiApplication::screens())
    monitors.push_back(ToScreenRect(screen->geometry()));
  const TFormPlacementChange change =
      ::LoadFormPlacement(iIni, iSection, ToScreenRect(ioForm.geometry()), monitors, iDefaultMaximized);
  if (change.MoveTo)
    ioForm.setGeometry(change.Bounds.Left, change.Bounds.Top, change.Bounds.Width, change.Bounds.Height);
  if (change.Maximize)
    ioForm.setWindowState(ioForm.windowState() | Qt::WindowMaximized);
}

namespace {

TTreeColumnState ReadColumnState(const QHeaderView& iHeader)
{
  TTreeColumnState state;
  for (int column = 0; column < iHeader.count(); ++column) {
    state.Columns.push_back({iHeader.sectionSize(column), !iHeader.isSectionHidden(column)});
    state.Order.push_back(iHeader.logicalIndex(column));
  }
  state.ShowsSortGlyphs = iHeader.isSortIndicatorShown();
  const int sortColumn = iHeader.sortIndicatorSection();
  state.SortColumn = sortColumn >= 0 && sortColumn < iHeader.count() ? sortColumn : -1;
  state.SortDirection = iHeader.sortIndicatorOrder() == Qt::AscendingOrder ? TSortDirection::sdAscending
                                                                           : TSortDirection::sdDescending;
  return state;
}

void ApplyColumnState(const TTreeColumnState& iState, QHeaderView& ioHeader)
{
  for (int column = 0; column < int(iState.Columns.size()) && column < ioHeader.count(); ++column) {
    const TTreeColumnState::TColumn& saved = iState.Columns[size_t(column)];
    ioHeader.setSectionHidden(column, !saved.Visible);
    if (saved.Visible)
      ioHeader.resizeSection(column, saved.Width);
  }
  for (int position = 0; position < int(iState.Order.size()) && position < ioHeader.count(); ++position)
    ioHeader.moveSection(ioHeader.visualIndex(iState.Order[size_t(position)]), position);
  if (iState.ShowsSortGlyphs)
    ioHeader.setSortIndicator(iState.SortColumn, iState.SortDirection == TSortDirection::sdAscending
                                                     ? Qt::AscendingOrder
                                                     : Qt::DescendingOrder);
}

}  // namespace

void SaveTreeColumnState(TIniFile& ioIni, std::string_view iSection, const QHeaderView& iHeader)
{
  ::SaveTreeColumnState(ioIni, iSection, ReadColumnState(iHeader));
}

bool LoadTreeColumnState(const TIniFile& iIni, std::string_view iSection, QHeaderView& ioHeader)
{
  TTreeColumnState state = ReadColumnState(ioHeader);
  if (!::LoadTreeColumnState(iIni, iSection, state))
    return false;
  ApplyColumnState(state, ioHeader);
  return true;
}

QLineEdit* NewDigitsEdit(const QString& iName, int iMaxDigits, QWidget* iParent)
{
  auto* edit = new QLineEdit(iParent);
  edit->setObjectName(iName);
  edit->setFixedWidth(51);
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(iMaxDigits)), edit));
  return edit;
}

void ShowPlainMessage(QWidget* iParent, const QString& iText)
{
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), iText, QMessageBox::Ok, iParent);
  box.exec();
}

bool ConfirmYesNo(const QString& iText, bool iDefaultYes)
{
  QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation"), iText, QMessageBox::Yes | QMessageBox::No);
  box.setDefaultButton(iDefaultYes ? QMessageBox::Yes : QMessageBox::No);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  return box.exec() == QMessageBox::Yes;
}

void OpenDocument(const QString& iFileOrAddress, const QString& iParameters)
{
  if (iParameters.isEmpty())
    QDesktopServices::openUrl(QUrl::fromUserInput(iFileOrAddress));
  else
    QProcess::startDetached(iFileOrAddress, QProcess::splitCommand(iParameters));
}
