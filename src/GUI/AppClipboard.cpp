#include "GUI/AppClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

void SetClipboardTextAs(QMimeData& ioData, const QString& iFormat, const QString& iText)
{
  if (iFormat == UnicodeTextFormat) {
    ioData.setText(iText);
    return;
  }
  QByteArray bytes;
  bytes.reserve((iText.size() + 1) * 2);
  for (const QChar character : iText) {
    const char16_t unit = character.unicode();
    bytes.append(char(unit & 0xFF)).append(char(unit >> 8));
  }
  bytes.append(2, '\0');
  ioData.setData(iFormat, bytes);
}

void CopyPersistentToClipboard(QMimeData& ioData, const QString& iFormat, const IPersistentStorage& iValue)
{
  const QString text = QString::fromStdString(iValue.AsJSon(true, true));
  SetClipboardTextAs(ioData, iFormat, text);
  SetClipboardTextAs(ioData, UnicodeTextFormat, text);
}

void ReplaceClipboard(std::unique_ptr<QMimeData> iData)
{
  QGuiApplication::clipboard()->setMimeData(iData.release());
}
