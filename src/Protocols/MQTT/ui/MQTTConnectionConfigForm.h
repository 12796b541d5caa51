#pragma once

#include "GUI/BaseConnectionConfigForm.h"

class QPlainTextEdit;

// The MQTT client connection's dialog: the broker's address, TLS choice, client ID, user and
// password (masked) under "Broker Connection", and one page each for the subscribed topic filters
// and the published topics, one per line. A stored password that cannot be unprotected shows as an
// empty field and is kept unless the operator types a new one.
class TMQTTConnectionConfigForm final : public TBaseParameterConnectionConfigForm {
  Q_OBJECT

public:
  TMQTTConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData, bool iIsNew);

protected:
  void DoLoad() override;
  // Every line of a memo becomes an entry, empty ones included. A port that is not an integer
  // raises "'<text>' is not a valid integer value".
  void DoSave() override;
  // The first non-empty line that is not a valid topic filter (subscribed) or topic name
  // (published), in double quotation marks, followed by " is not a valid topic filter" or " is not
  // a valid topic".
  QString ValidateInput() override;

private:
  QWidget* NewTopicsPage(const QString& iName, const QString& iCaption, QPlainTextEdit*& oMemo);

  QGroupBox* gbBrokerConnection = nullptr;
  QLineEdit* edHost = nullptr;
  QLineEdit* edPort = nullptr;
  QCheckBox* cbUseSSL = nullptr;
  QLineEdit* edClientID = nullptr;
  QLineEdit* edUser = nullptr;
  QLineEdit* edPassword = nullptr;
  QWidget* tsSubscribedTopics = nullptr;
  QPlainTextEdit* memSubscribedTopics = nullptr;
  QWidget* tsPublishedTopics = nullptr;
  QPlainTextEdit* memPublishedTopics = nullptr;
  QCheckBox* cbAllowAnyPublish = nullptr;
};
