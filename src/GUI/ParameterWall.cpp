#include "GUI/ParameterWall.h"

#include "Classes/DateTime.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const QColor BackgroundColor(64, 64, 64);
const QColor UnknownColor(149, 165, 166);
const QColor TrueColor(46, 204, 113);
const QColor FalseColor(231, 76, 60);

// Labels are written only into tiles at least this many pixels high.
constexpr float MinLabelTileHeight = 12;
// Labels appear only on tiles at least 12 pixels high, so this size always fits.
constexpr int LabelPointSize = 6;

// The default floating-point environment rounds halves to even.
int RoundHalfToEven(float iValue) { return static_cast<int>(std::nearbyint(iValue)); }

// The whole-tile part of a coordinate, kept inside 0 .. iCount - 1.
int TileOrdinal(int iCoordinate, int iCount, int iExtent)
{
  if (iExtent <= 0)
    return 0;
  const double ordinal = std::trunc(static_cast<double>(iCoordinate) * iCount / iExtent);
  return static_cast<int>(std::clamp(ordinal, 0.0, static_cast<double>(iCount - 1)));
}

// Labels: black, regular "Arial".
void SetLabelStyle(QPainter& ioPainter)
{
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(LabelPointSize);
  ioPainter.setFont(font);
  ioPainter.setPen(Qt::black);
}

}  // namespace

TParameterWall::TParameterWall(QWidget* iParent, int iSizeX, int iSizeY, std::string iConnectionID)
    : QWidget(iParent), fConnectionID(std::move(iConnectionID)), fSizeX(iSizeX), fSizeY(iSizeY)
{
  if (iSizeX < 1 || iSizeY < 1)
    throw std::out_of_range("Parameter wall size out of range");
  fParameters.resize(static_cast<size_t>(iSizeX) * static_cast<size_t>(iSizeY));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
}

void TParameterWall::SetParameter(int iIndex, const std::string& iID)
{
  if (iIndex < 0 || iIndex >= TileCount())
    throw std::out_of_range("Parameter wall tile index out of range");
  if (const int holder = FindTile(iID); holder >= 0 && holder != iIndex)
    throw std::runtime_error("Duplicates not allowed");

  TParameterWallInfo& tile = fParameters[static_cast<size_t>(iIndex)];
  if (tile.IsDefined)
    fParametersMap.erase(tile.ID);
  tile.ID = iID;
  tile.IsDefined = true;
  tile.State = {};  // the previous parameter's state, its sequence number too, is not this one's
  fParametersMap.insert_or_assign(iID, iIndex);
  fImageValid = false;
  update();
}

void TParameterWall::ParameterInfoReceived(const TParameterInfo& iInfo)
{
  if (const int index = FindTile(iInfo.ID); index >= 0) {
    fParameters[static_cast<size_t>(index)].Info = iInfo;
    RepaintTile(index);
  }
}

void TParameterWall::ParameterStateReceived(std::string_view iParameterID, const TParameterState& iState)
{
  if (const int index = FindTile(iParameterID); index >= 0) {
    TParameterState& state = fParameters[static_cast<size_t>(index)].State;
    if (!iState.Supersedes(state))
      return;
    state = iState;
    RepaintTile(index);
  }
}

QRect TParameterWall::GetTileRect(int iIndex) const { return TileRect(iIndex, fSizeX, fSizeY, size()); }

int TParameterWall::GetTileIndexAt(int iX, int iY) const
{
  return TileIndexAt(QPoint(iX, iY), fSizeX, fSizeY, size());
}

QString TParameterWall::GetTileHint(int iIndex) const
{
  const TParameterWallInfo& tile = fParameters.at(static_cast<size_t>(iIndex));
  QString hint = QString::number(iIndex);
  if (const std::string summary = tile.Info.GetSummary(); !summary.empty())
    hint += QStringLiteral(" - ") + QString::fromStdString(summary);
  hint += QStringLiteral("\nState: ") + QString::fromStdString(tile.State.GetCurrentValueCaption());
  if (tile.State.StateUpdated > TDateTime())
    hint += QStringLiteral("\nUpdated: ") + QString::fromStdString(DateTimeToLocaleText(tile.State.StateUpdated));
  return hint;
}

QRect TParameterWall::TileRect(int iIndex, int iSizeX, int iSizeY, QSize iControlSize)
{
  const int column = iIndex % iSizeX;
  const int row = iIndex / iSizeX;
  // Single precision, so that edges fall where the wall has always drawn them.
  const float width = static_cast<float>(iControlSize.width()) / static_cast<float>(iSizeX);
  const float height = static_cast<float>(iControlSize.height()) / static_cast<float>(iSizeY);
  const QPoint topLeft(RoundHalfToEven(static_cast<float>(column) * width),
                       RoundHalfToEven(static_cast<float>(row) * height));
  const QPoint bottomRight(RoundHalfToEven(static_cast<float>(column + 1) * width) - 1,
                           RoundHalfToEven(static_cast<float>(row + 1) * height) - 1);
  return QRect(topLeft, bottomRight);
}

int TParameterWall::TileIndexAt(QPoint iPoint, int iSizeX, int iSizeY, QSize iControlSize)
{
  return TileOrdinal(iPoint.x(), iSizeX, iControlSize.width()) +
         TileOrdinal(iPoint.y(), iSizeY, iControlSize.height()) * iSizeX;
}

void TParameterWall::paintEvent(QPaintEvent* /*iEvent*/)
{
  if (!fImageValid) {
    PaintWall();
    fImageValid = true;
  }
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), fDoubleBuffer);
}

void TParameterWall::resizeEvent(QResizeEvent* iEvent)
{
  QWidget::resizeEvent(iEvent);
  fImageValid = false;
  update();
}

void TParameterWall::mouseMoveEvent(QMouseEvent* iEvent)
{
  QWidget::mouseMoveEvent(iEvent);
  const QPoint position = iEvent->position().toPoint();
  const int index = GetTileIndexAt(position.x(), position.y());
  // Over a tile without parameter the hint stays as it was.
  if (!fParameters[static_cast<size_t>(index)].IsDefined)
    return;
  const QString hint = GetTileHint(index);
  setToolTip(hint);
  QToolTip::showText(iEvent->globalPosition().toPoint(), hint, this);
}

void TParameterWall::PaintWall()
{
  const qreal ratio = devicePixelRatioF();
  fDoubleBuffer = QImage(size() * ratio, QImage::Format_RGB32);
  fDoubleBuffer.setDevicePixelRatio(ratio);
  fDoubleBuffer.fill(BackgroundColor);
  fWallLabels = static_cast<float>(height()) / static_cast<float>(fSizeY) >= MinLabelTileHeight;

  QPainter painter(&fDoubleBuffer);
  SetLabelStyle(painter);
  for (int index = 0; index < TileCount(); ++index)
    PaintTile(painter, index);
}

void TParameterWall::PaintTile(QPainter& ioPainter, int iIndex) const
{
  const TParameterWallInfo& tile = fParameters[static_cast<size_t>(iIndex)];
  const QRect rect = GetTileRect(iIndex);
  QColor color = UnknownColor;
  // A known value of another type shows as its Boolean reading.
  if (tile.IsDefined && tile.State.ValueKnown)
    color = tile.State.CurrentValue.ToBoolean() ? TrueColor : FalseColor;
  ioPainter.fillRect(rect, color);
  if (fWallLabels)
    ioPainter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, QString::number(iIndex));
}

void TParameterWall::RepaintTile(int iIndex)
{
  // A stale picture is drawn whole on the next paint anyway.
  if (!fImageValid)
    return;
  QPainter painter(&fDoubleBuffer);
  SetLabelStyle(painter);
  PaintTile(painter, iIndex);
  update(GetTileRect(iIndex));
}

int TParameterWall::FindTile(std::string_view iID) const
{
  const auto found = fParametersMap.find(iID);
  return found == fParametersMap.end() ? -1 : found->second;
}
