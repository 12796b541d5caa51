#pragma once

#include "GUI/BaseConnectionConfigForm.h"
#include "Protocols/MIDI/MIDI.h"

class QLabel;

// The dialog base of the MIDI connections: the group "MIDI Device" on the "General" page with the
// list of the direction's ports, whose line numbers are the port numbers. With no port to list it
// says why. The configuration object must be MIDI configuration data.
class TBaseMidiConnectionConfigForm : public TBaseParameterConnectionConfigForm {
  Q_OBJECT

public:
  TBaseMidiConnectionConfigForm(QWidget* iParent, TEngine& iEngine, TBaseConnectionConfigData& iConfigData, bool iIsNew);

protected:
  // Lists the ports before the values are loaded.
  void FormCreate() override;
  // No line is selected for -1 or a number beyond the list.
  void DoLoad() override;
  // -1 when no line is selected.
  void DoSave() override;
  // Fills the list through ShowDevices.
  virtual void FillDevices() = 0;

  void ShowDevices(const TMidiPortList& iPorts);

  QGroupBox* gbMidiDevice = nullptr;
  QComboBox* cbDeviceIndex = nullptr;
  QLabel* lblNoDevices = nullptr;
};
