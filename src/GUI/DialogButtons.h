#pragma once

class QDialog;
class QPushButton;
class QWidget;

// The bottom panel every dialog has: "OK" (the default button, accepts) and "Cancel" (rejects).
struct TDialogButtons {
  QWidget* pnlBottom = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};

// Creates the panel as a child of ioDialog; the caller places pnlBottom in its layout.
TDialogButtons AddDialogButtons(QDialog& ioDialog);
