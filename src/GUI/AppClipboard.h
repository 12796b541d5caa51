#pragma once

#include "Classes/PersistentStorageInterface.h"

#include <QString>

#include <memory>

class QMimeData;

// The clipboard content is built as one QMimeData and then put on the clipboard as a whole,
// replacing everything that was there.

// The format of plain Unicode text.
inline const QString UnicodeTextFormat = QStringLiteral("text/plain");

// Puts a text under a format: plain text as such, any other format as UTF-16 with a terminating NUL.
void SetClipboardTextAs(QMimeData& ioData, const QString& iFormat, const QString& iText);
// Puts the indented, escaped JSON text of the value under iFormat and under the Unicode text format.
void CopyPersistentToClipboard(QMimeData& ioData, const QString& iFormat, const IPersistentStorage& iValue);
// Replaces the whole clipboard content with iData.
void ReplaceClipboard(std::unique_ptr<QMimeData> iData);
