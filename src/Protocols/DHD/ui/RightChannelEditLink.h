#pragma once

#include "GUI/InputAndButtonEditLink.h"
#include "Protocols/DHD/DHDECPTypes.h"

#include <QStringList>

#include <map>
#include <string>
#include <vector>

class TDHDECPConnectionConfigForm;

// Every mono input of the routing list, by AudioID, with the text the operator knows it by.
using TDHDECPMonoInputs = std::map<TDHDAudioID, std::string>;

// The lines offered for a right channel: "(none)" first, then every mono input by ascending
// AudioID as "<AudioID> - <text>"; Index is the line of iCurrent, -1 when it is not offered.
struct TRightChannelChoices {
  QStringList Lines;
  std::vector<TDHDAudioID> AudioIDs;  // per line; 0 for "(none)"
  int Index = -1;
};
TRightChannelChoices GetRightChannelChoices(const TDHDECPMonoInputs& iMonoInputs, TDHDAudioID iCurrent);

// The in-place editor of the routing grid's "Right Channel" cell: the edit takes an AudioID in
// hexadecimal, the "..." button offers the mono inputs of the dialog.
class TRightChannelEditLink final : public TInputAndButtonEditLink {
  Q_OBJECT

public:
  explicit TRightChannelEditLink(TDHDECPConnectionConfigForm& iForm);

  void setEditorData(QWidget* iEditor, const QModelIndex& iIndex) const override;

protected:
  void ButtonClick(QLineEdit& ioEdit, const QModelIndex& iIndex) const override;

private:
  TDHDECPConnectionConfigForm& fForm;
  // The right channel chosen so far in the cell being edited (one cell edits at a time).
  mutable TDHDAudioID fCurrentChannel = 0;
};
