#include "GUI/CredentialEdit.h"

#include "Classes/CredentialKey.h"
#include "GUI/QtText.h"

#include <QLineEdit>

QLineEdit* NewCredentialEdit(const QString& iName, QWidget* iParent)
{
  auto* edit = new QLineEdit(iParent);
  edit->setObjectName(iName);
  edit->setFixedWidth(210);
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

void LoadCredentialEdit(QLineEdit& ioEdit, const TProtectedCredential& iCredential, std::string_view iKey)
{
  try {
    ioEdit.setText(ToQString(iCredential.Reveal(iKey)));
  } catch (const ECredentialError&) {
    ioEdit.clear();
  }
  ioEdit.setModified(false);
}

void SaveCredentialEdit(const QLineEdit& iEdit, TProtectedCredential& ioCredential)
{
  if (iEdit.isModified())
    ioCredential = TProtectedCredential::FromPlain(iEdit.text().toStdString());
}
