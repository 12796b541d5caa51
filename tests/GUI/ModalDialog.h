#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

// Runs iAction on the next modal dialog once its event loop runs, so a test can drive a dialog
// that a routine shows with exec().
inline void WhenModalDialogShows(std::function<void(QDialog&)> iAction)
{
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [poll, action = std::move(iAction)] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      action(*dialog);
      *poll = nullptr;  // breaks the cycle
    } else {
      QTimer::singleShot(10, *poll);
    }
  };
  QTimer::singleShot(0, *poll);
}
