#pragma once

#include "Protocols/MIDI/ui/BaseMidiConnectionConfigForm.h"

// The MIDI input dialog: the input ports.
class TMidiInputConnectionConfigForm final : public TBaseMidiConnectionConfigForm {
  Q_OBJECT

public:
  using TBaseMidiConnectionConfigForm::TBaseMidiConnectionConfigForm;

protected:
  void FillDevices() override;
};

// The MIDI output dialog: the output ports.
class TMidiOutputConnectionConfigForm final : public TBaseMidiConnectionConfigForm {
  Q_OBJECT

public:
  using TBaseMidiConnectionConfigForm::TBaseMidiConnectionConfigForm;

protected:
  void FillDevices() override;
};

void RegisterMidiForms();
