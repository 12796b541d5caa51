#pragma once

#include <QString>
#include <QStringList>

// The lines of a text as a list of strings holds them: LF or CR LF breaks, no entry for the break
// at the very end.
inline QStringList LinesOf(const QString& iText)
{
  QStringList lines = iText.split(QLatin1Char('\n'));
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  return lines;
}
