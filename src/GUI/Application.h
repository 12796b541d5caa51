#pragma once

#include <QApplication>

#include <functional>

// The program's application object: an exception that an event handler lets through is shown to
// the operator in an error box, and the program goes on (Qt itself cannot pass exceptions on).
class TApplication final : public QApplication {
  Q_OBJECT

public:
  TApplication(int& ioArgc, char** iArgv);

  bool notify(QObject* iReceiver, QEvent* iEvent) override;
};

// The error box the program shows for a failure that reaches the operator.
void ShowErrorMessage(const QString& iText);

// Runs an operator's command; what it raises is shown in the error box.
void RunShowingErrors(const std::function<void()>& iCommand);
