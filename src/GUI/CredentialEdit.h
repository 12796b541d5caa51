#pragma once

#include "Classes/ProtectedCredential.h"

#include <QString>

#include <string_view>

class QLineEdit;
class QWidget;

// The masked edit of a credential in a connection dialog. It shows the plain value; a stored value
// that cannot be unprotected shows as an empty field and is kept unless the operator types a new
// one.
QLineEdit* NewCredentialEdit(const QString& iName, QWidget* iParent);
void LoadCredentialEdit(QLineEdit& ioEdit, const TProtectedCredential& iCredential, std::string_view iKey);
// Takes the text only when the operator changed it.
void SaveCredentialEdit(const QLineEdit& iEdit, TProtectedCredential& ioCredential);
