#include "Protocols/HID/StreamDeckKeyPicture.h"

#include <algorithm>
#include <string>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

// 24 points at the 96 dots per inch the keypads' pictures were designed on.
constexpr int FontPixelSize = 24 * 96 / 72;

QColor QColorOf(TColor iColor) { return QColor(iColor & 0xFF, (iColor >> 8) & 0xFF, (iColor >> 16) & 0xFF); }

}  // namespace

void DrawKeyPicture(TKeyImage& ioImage, int iNumber, TColor iBackground, TColor iText)
{
  const int width = ioImage.Width(), height = ioImage.Height();
  QImage picture(width, height, QImage::Format_RGB32);
  const QColor background = QColorOf(iBackground);
  picture.fill(background);
  // Fonts come from the platform that the application object sets up.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QPainter painter(&picture);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(FontPixelSize);
    painter.setFont(font);
    painter.setPen(QColorOf(iText));
    // The text stands on the background colour, as the rest of the key does.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(background);
    const QString text = QString::number(iNumber);
    const QFontMetrics metrics(font, &picture);
    const int textWidth = metrics.horizontalAdvance(text), textHeight = metrics.height();
    painter.drawText(QRect((width - textWidth) / 2, (height - textHeight) / 2, textWidth, textHeight),
                     Qt::AlignLeft | Qt::AlignTop, text);
  }
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(picture.constScanLine(y));
    std::copy_n(row, width, ioImage.Row(y).begin());
  }
}
