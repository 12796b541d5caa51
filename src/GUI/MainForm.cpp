#include "GUI/MainForm.h"

#include "Classes/Engine.h"
#include "GUI/SimpleMQVCLReceiver.h"

TMainForm::TMainForm(QWidget* iParent) : QMainWindow(iParent)
{
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Tessaline Orvaleth"));
  FormCreate();
}

TMainForm::~TMainForm()
{
  FormDestroy();
}

void TMainForm::FormCreate() {}

void TMainForm::FormDestroy()
{
  fMessageReceiver.reset();
  fEngine.reset();
}
