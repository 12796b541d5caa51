#pragma once

#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>

// The child control of a window by its object name; a missing one fails the test with its name.
template <class T>
T& Control(QWidget& iForm, const char* iName)
{
  T* control = iForm.findChild<T*>(QString::fromLatin1(iName));
  if (!control)
    throw std::runtime_error(std::string("no control ") + iName);
  return *control;
}
