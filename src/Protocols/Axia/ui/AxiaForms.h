#pragma once

// Registers the configuration dialog of the Livewire connection type for its configuration class.
void RegisterAxiaForms();
