/*
 * Checks the clipboard helpers on a real QMimeData object: a persistent array is stored both as
 * text and as UTF-16 under its own format, the text is then replaced, and the result is put on the
 * system clipboard in place of older content.
 */
#include "GUI/AppClipboard.h"

#include "Classes/Clipboard.h"
#include "Classes/PersistentStorage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

TEST(AppClipboardTest, AParameterReferenceGoesUnderItsFormatAndAsPlainText)
{
  // Something of another format goes onto the clipboard first, so that the last check can tell
  // replacing from adding.
  auto stale = std::make_unique<QMimeData>();
  stale->setData("application/x-other", "old");
  ReplaceClipboard(std::move(stale));

  IPersistentArrayPtr reference = NewPersistentArray();
  reference->AddString("Desk/Fader \xC3\xBC");
  auto data = std::make_unique<QMimeData>();
  CopyPersistentToClipboard(*data, ParameterClipboardFormat, *reference);
  const QString json = QString::fromStdString(reference->AsJSon(true, true));
  EXPECT_EQ(data->text(), json);
  // The reference format holds UTF-16 with a terminating NUL.
  const QByteArray bytes = data->data(ParameterClipboardFormat);
  // Two bytes for each UTF-16 unit and two for the NUL: a text of 10 units takes 22 bytes.
  // Asserted, since the next line reads that many units from the buffer.
  ASSERT_EQ(bytes.size(), (json.size() + 1) * 2);
  EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), json.size()), json);
  EXPECT_EQ(bytes.right(2), QByteArray(2, '\0'));

  // A plain reference then replaces the JSON text under the text format.
  SetClipboardTextAs(*data, UnicodeTextFormat, "Desk/Fader");
  ReplaceClipboard(std::move(data));
  // data has been moved away, so the content is read back through the clipboard itself.
  const QMimeData* onClipboard = QApplication::clipboard()->mimeData();
  EXPECT_EQ(onClipboard->text(), "Desk/Fader");
  EXPECT_TRUE(onClipboard->hasFormat(ParameterClipboardFormat));
  EXPECT_FALSE(onClipboard->hasFormat("application/x-other"));
}
