#pragma once

#include "Classes/GlobalTypes.h"

#include <QDialog>

class QPushButton;
class QTabWidget;

// "Settings": the program settings dialog; it has no settings yet and changes nothing.
class TEditSettingsForm : public QDialog {
  Q_OBJECT

public:
  TEditSettingsForm(QWidget* iParent, const TGlobalSettings& iSettings);

  TGlobalSettings GetSettings() const { return fSettings; }

private:
  TGlobalSettings fSettings;
  QTabWidget* pcMain = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};
