#include "Protocols/DHD/ui/RightChannelEditLink.h"

#include "GUI/SelectSingleItemForm.h"
#include "Protocols/DHD/ui/DHDECPConnectionConfigForm.h"

#include <QLineEdit>

TRightChannelChoices GetRightChannelChoices(const TDHDECPMonoInputs& iMonoInputs, TDHDAudioID iCurrent)
{
  TRightChannelChoices choices;
  choices.Lines.append(QStringLiteral("(none)"));
  choices.AudioIDs.push_back(0);
  for (const auto& [audioID, text] : iMonoInputs) {
    choices.Lines.append(QString::fromStdString(AudioIDToHex(audioID)) + QStringLiteral(" - ") +
                         QString::fromStdString(text));
    choices.AudioIDs.push_back(audioID);
  }
  for (size_t i = 0; i < choices.AudioIDs.size(); ++i)
    if (choices.AudioIDs[i] == iCurrent) {
      choices.Index = static_cast<int>(i);
      break;
    }
  return choices;
}

TRightChannelEditLink::TRightChannelEditLink(TDHDECPConnectionConfigForm& iForm)
    : TInputAndButtonEditLink(&iForm), fForm(iForm)
{
}

void TRightChannelEditLink::setEditorData(QWidget* iEditor, const QModelIndex& iIndex) const
{
  TInputAndButtonEditLink::setEditorData(iEditor, iIndex);
  fCurrentChannel = fForm.RoutingConfig().at(static_cast<size_t>(iIndex.row())).RightChannel;
  if (fCurrentChannel != 0)
    static_cast<TInputAndButtonEditor*>(iEditor)->fEdit->setText(QString::fromStdString(AudioIDToHex(fCurrentChannel)));
}

void TRightChannelEditLink::ButtonClick(QLineEdit& ioEdit, const QModelIndex& /*iIndex*/) const
{
  const TRightChannelChoices choices = GetRightChannelChoices(fForm.MonoInputs(), fCurrentChannel);
  int index = choices.Index;
  if (!ShowSelectSingleItemWithDefault(QStringLiteral("Select Right Channel"), choices.Lines, index, {}) || index < 0)
    return;
  fCurrentChannel = choices.AudioIDs[static_cast<size_t>(index)];
  ioEdit.setText(fCurrentChannel == 0 ? QString() : QString::fromStdString(AudioIDToHex(fCurrentChannel)));
}
