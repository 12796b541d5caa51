#include "GUI/MainFormImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <functional>

namespace {

QIcon Draw(const std::function<void(QPainter&)>& iDraw)
{
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  iDraw(painter);
  painter.end();
  return QIcon(pixmap);
}

void Cross(QPainter& p, const QColor& iColor)
{
  p.setPen(QPen(iColor, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(4, 4), QPointF(12, 12));
  p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void Check(QPainter& p, const QColor& iColor)
{
  p.setPen(QPen(iColor, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
}

void Disc(QPainter& p, const QColor& iColor)
{
  p.setPen(QPen(iColor.darker(130), 1));
  p.setBrush(iColor);
  p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
}

void Folder(QPainter& p)
{
  p.setPen(QPen(QColor(176, 132, 32), 1));
  p.setBrush(QColor(240, 200, 80));
  QPainterPath path;
  path.moveTo(1.5, 3.5);
  path.lineTo(6, 3.5);
  path.lineTo(7.5, 5);
  path.lineTo(14.5, 5);
  path.lineTo(14.5, 13.5);
  path.lineTo(1.5, 13.5);
  path.closeSubpath();
  p.drawPath(path);
}

void Triangle(QPainter& p, const QColor& iColor)
{
  p.setPen(Qt::NoPen);
  p.setBrush(iColor);
  p.drawPolygon(QPolygonF({QPointF(4, 2.5), QPointF(13.5, 8), QPointF(4, 13.5)}));
}

QIcon DrawConnectionStatusImage(TConnectionImage iImage)
{
  switch (iImage) {
    case ciStopped: return Draw([](QPainter& p) { Cross(p, QColor(208, 32, 32)); });
    case ciWaiting:
      return Draw([](QPainter& p) {
        Disc(p, QColor(240, 184, 40));
        p.setPen(QPen(Qt::black, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
      });
    case ciConnected: return Draw([](QPainter& p) { Check(p, QColor(32, 160, 48)); });
    case ciError:
      return Draw([](QPainter& p) {
        Disc(p, QColor(208, 32, 32));
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(8, 4.5), QPointF(8, 8.5));
        p.drawPoint(QPointF(8, 11.5));
      });
    case ciFolder: return Draw(Folder);
  }
  return {};
}

}  // namespace

const QIcon& ConnectionStatusImage(TConnectionImage iImage)
{
  // Asked for on every paint of every row of the connection tree, so each image is drawn once.
  static const std::array<QIcon, 5> images = {
      DrawConnectionStatusImage(ciStopped), DrawConnectionStatusImage(ciWaiting),
      DrawConnectionStatusImage(ciConnected), DrawConnectionStatusImage(ciError), DrawConnectionStatusImage(ciFolder),
  };
  return images[size_t(iImage)];
}

QIcon MainPageImage(TMainPageImage iImage)
{
  switch (iImage) {
    case miNetwork:
      return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(48, 96, 176), 1.5));
        p.drawLine(QPointF(8, 4), QPointF(3, 12));
        p.drawLine(QPointF(8, 4), QPointF(13, 12));
        p.drawLine(QPointF(3, 12), QPointF(13, 12));
        p.setBrush(QColor(96, 144, 224));
        for (const QPointF& centre : {QPointF(8, 4), QPointF(3, 12), QPointF(13, 12)})
          p.drawEllipse(centre, 2.5, 2.5);
      });
    case miAutomation:
      return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(96, 96, 96), 3));
        p.drawEllipse(QRectF(4, 4, 8, 8));
      });
    case miList:
      return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(64, 64, 64), 1.5));
        for (double y : {4.0, 8.0, 12.0})
          p.drawLine(QPointF(3, y), QPointF(13, y));
      });
  }
  return {};
}

QIcon ActionImage(TActionImage iImage)
{
  const QColor green(32, 160, 48);
  const QColor red(208, 32, 32);
  switch (iImage) {
    case aiAdd:
      return Draw([&](QPainter& p) {
        p.setPen(QPen(green, 3));
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
      });
    case aiRemove:
      return Draw([&](QPainter& p) {
        p.setPen(QPen(red, 3));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
      });
    case aiEdit:
      return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(48, 96, 176), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 12), QPointF(12, 4));
      });
    case aiStart: return Draw([&](QPainter& p) { Triangle(p, green); });
    case aiStop:
      return Draw([&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
      });
    case aiRestart:
      return Draw([&](QPainter& p) {
        p.setPen(QPen(green, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(12, 3), QPointF(8, 5.5)}));
      });
  }
  return {};
}
