#include "GUI/Application.h"

#include <QMessageBox>

#include <exception>

TApplication::TApplication(int& ioArgc, char** iArgv) : QApplication(ioArgc, iArgv) {}

bool TApplication::notify(QObject* iReceiver, QEvent* iEvent)
{
  try {
    return QApplication::notify(iReceiver, iEvent);
  } catch (const std::exception& e) {
    ShowErrorMessage(QString::fromStdString(e.what()));
  }
  return false;
}

void ShowErrorMessage(const QString& iText)
{
  QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Error"), iText);
}

void RunShowingErrors(const std::function<void()>& iCommand)
{
  try {
    iCommand();
  } catch (const std::exception& e) {
    ShowErrorMessage(QString::fromStdString(e.what()));
  }
}
