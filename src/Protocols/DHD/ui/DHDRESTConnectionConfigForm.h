#pragma once

#include "GUI/BaseConnectionConfigForm.h"

class QFileDialog;

// The DHD REST API connection's dialog: host, port and the access token (masked) under "Network
// Connection", the picture folder under "Settings". A stored token that cannot be unprotected
// shows as an empty field and is kept unless the operator types a new one.
class TDHDRESTConnectionConfigForm final : public TBaseParameterConnectionConfigForm {
  Q_OBJECT

public:
  TDHDRESTConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData,
                               bool iIsNew);

protected:
  void DoLoad() override;
  // A port that is not an integer raises "'<text>' is not a valid integer value".
  void DoSave() override;

private:
  void btnPictureFolderSelectClick();

  QGroupBox* gbNetwork = nullptr;
  QLineEdit* edHost = nullptr;
  QLineEdit* edPort = nullptr;
  QLineEdit* edToken = nullptr;
  QGroupBox* gbSettings = nullptr;
  QLineEdit* edPictureFolder = nullptr;
  QPushButton* btnPictureFolderSelect = nullptr;
  QFileDialog* sdPictureFolder = nullptr;
};
