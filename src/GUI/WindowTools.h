#pragma once

#include "Classes/IniFile.h"

#include <QString>

#include <string_view>

class QHeaderView;
class QLineEdit;
class QWidget;

// Window routines: a window's placement and a tree header's column layout in the settings file,
// the plain message box and the Yes/No confirmation box, the digits-only edit, and opening a document or address with the desktop's handler.

// Writes "Left", "Top", "Width", "Height" of the window's restored bounds and "Maximized".
void SaveFormPlacement(TIniFile& ioIni, std::string_view iSection, const QWidget& iForm);
// Moves the window to its saved bounds when they touch a monitor that is attached, and maximises
// it when "Maximized" (missing: iDefaultMaximized) is true.
void LoadFormPlacement(const TIniFile& iIni, std::string_view iSection, QWidget& ioForm, bool iDefaultMaximized);

// Writes "ColumnWidths" and "ColumnOrder", and with a sort indicator "SortColumn" and "SortDirection".
void SaveTreeColumnState(TIniFile& ioIni, std::string_view iSection, const QHeaderView& iHeader);
// False, changing nothing, when no widths are saved.
bool LoadTreeColumnState(const TIniFile& iIni, std::string_view iSection, QHeaderView& ioHeader);

// A message box without icon, titled with the application's name, with OK.
void ShowPlainMessage(QWidget* iParent, const QString& iText);

// A topmost question titled "Confirmation" with Yes and No; No is the default unless iDefaultYes.
bool ConfirmYesNo(const QString& iText, bool iDefaultYes = false);

// A narrow edit named iName that takes at most iMaxDigits decimal digits.
QLineEdit* NewDigitsEdit(const QString& iName, int iMaxDigits, QWidget* iParent);

// Opens a file or address with the desktop's handler; with parameters, runs the file as a program
// with them. The outcome is not reported.
void OpenDocument(const QString& iFileOrAddress, const QString& iParameters = {});
