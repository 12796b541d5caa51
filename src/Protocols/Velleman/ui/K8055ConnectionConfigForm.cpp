/*
 * Edits the card address and poll interval as digit texts. ValidateInput returns a message for
 * numbers out of range and an empty string when it finds nothing wrong, while text that is no
 * number passes it and makes DoSave raise. DoSave reads both edits before it writes, so a failed
 * conversion leaves the configuration as it was.
 */
#include "Protocols/Velleman/ui/K8055ConnectionConfigForm.h"

#include "Classes/Tools.h"
#include "GUI/WindowTools.h"
#include "Protocols/Velleman/K8055Board.h"
#include "Protocols/Velleman/K8055ConnectionConfigData.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

#include <optional>

TK8055ConnectionConfigForm::TK8055ConnectionConfigForm(QWidget* iParent, TEngine& iEngine,
                                                       TBaseConnectionConfigData& iConfigData, bool iIsNew)
  : TBaseParameterConnectionConfigForm(iParent, iEngine, iConfigData, iIsNew)
{
  gbK8055 = new QGroupBox(QStringLiteral("K8055 Settings"), tsGeneral);
  gbK8055->setObjectName(QStringLiteral("gbK8055"));
  // Nine digits at most, so that every text the edits take is an int.
  edCardAddress = NewDigitsEdit(QStringLiteral("edCardAddress"), 9, gbK8055);
  edPollInterval = NewDigitsEdit(QStringLiteral("edPollInterval"), 9, gbK8055);
  auto* fields = new QFormLayout(gbK8055);
  fields->addRow(QStringLiteral("Card Address (0-3):"), edCardAddress);
  fields->addRow(QStringLiteral("Poll interval (milliseconds):"), edPollInterval);
  AddToGeneralPage(gbK8055);
}

void TK8055ConnectionConfigForm::DoLoad()
{
  TBaseParameterConnectionConfigForm::DoLoad();
  const auto& config = dynamic_cast<const TK8055ConnectionConfigData&>(ConfigData());
  edCardAddress->setText(QString::number(config.CardAddress));
  edPollInterval->setText(QString::number(config.PollInterval));
}

void TK8055ConnectionConfigForm::DoSave()
{
  // Both texts are converted before the base saves its fields; converting later would leave a
  // half-saved configuration when one of them raises.
  const int cardAddress = StrToInt(edCardAddress->text().toStdString());
  const int pollInterval = StrToInt(edPollInterval->text().toStdString());
  TBaseParameterConnectionConfigForm::DoSave();
  auto& config = dynamic_cast<TK8055ConnectionConfigData&>(ConfigData());
  config.CardAddress = cardAddress;
  config.PollInterval = pollInterval;
}

QString TK8055ConnectionConfigForm::ValidateInput()
{
  // The first error wins: the checks below run only when the base finds nothing.
  if (QString error = TBaseParameterConnectionConfigForm::ValidateInput(); !error.isEmpty())
    return error;
  // Empty edits are left to DoSave, which names the text it cannot read.
  const std::optional<int> cardAddress = TryStrToInt(edCardAddress->text().toStdString());
  // Address 3 passes and 4 is refused; the message and the label spell the 3 out, so both need
  // changing with MaxCardAddress.
  if (cardAddress && *cardAddress > K8055::MaxCardAddress)
    return QStringLiteral("The card address must be between 0 and 3.");
  const std::optional<int> pollInterval = TryStrToInt(edPollInterval->text().toStdString());
  // 0 is refused here, though the connection would also raise it to 1 when it starts polling.
  if (pollInterval && *pollInterval < TK8055ConnectionConfigData::MinPollInterval)
    return QStringLiteral("The poll interval must be at least 1 millisecond.");
  return {};
}

void RegisterK8055Forms()
{
  TBaseConnectionConfigForm::Register<TK8055ConnectionConfigData, TK8055ConnectionConfigForm>();
}
