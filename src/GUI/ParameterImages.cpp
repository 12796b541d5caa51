#include "GUI/ParameterImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace {

constexpr int ImageSize = 16;

// A horizontal arrow across the image at height iY, its head at the right end or the left end.
void DrawArrow(QPainter& ioPainter, int iY, bool iPointsRight)
{
  const qreal tip = iPointsRight ? 14.5 : 1.5;
  const qreal back = iPointsRight ? 9.5 : 6.5;
  ioPainter.drawLine(QPointF(1.5, iY), QPointF(14.5, iY));
  QPainterPath head;
  head.moveTo(tip, iY);
  head.lineTo(back, iY - 3.5);
  head.lineTo(back, iY + 3.5);
  head.closeSubpath();
  ioPainter.fillPath(head, ioPainter.pen().color());
}

QIcon Draw(TParameterImage iImage)
{
  QPixmap pixmap(ImageSize, ImageSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(40, 40, 40), 1.5));
  switch (iImage) {
    case TParameterImage::piFolder:
      painter.setPen(QColor(150, 110, 20));
      painter.setBrush(QColor(240, 200, 80));
      painter.drawRect(QRectF(1.5, 3.5, 6, 3));
      painter.drawRect(QRectF(1.5, 5.5, 13, 8.5));
      break;
    case TParameterImage::piReadWrite:
      DrawArrow(painter, 5, true);
      DrawArrow(painter, 11, false);
      break;
    case TParameterImage::piWriteOnly: DrawArrow(painter, 8, true); break;
    case TParameterImage::piReadOnly: DrawArrow(painter, 8, false); break;
    case TParameterImage::piTrue:
    case TParameterImage::piFalse:
      painter.setPen(QColor(60, 60, 60));
      painter.setBrush(iImage == TParameterImage::piTrue ? QColor(0, 200, 0) : QColor(160, 160, 160));
      painter.drawRect(QRectF(2.5, 2.5, 11, 11));
      break;
  }
  return QIcon(pixmap);
}

}  // namespace

const QIcon& ParameterImage(TParameterImage iImage)
{
  static const std::array<QIcon, 6> images = {
      Draw(TParameterImage::piFolder), Draw(TParameterImage::piReadWrite), Draw(TParameterImage::piWriteOnly),
      Draw(TParameterImage::piReadOnly), Draw(TParameterImage::piTrue),      Draw(TParameterImage::piFalse),
  };
  return images[size_t(iImage)];
}
