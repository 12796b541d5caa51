#pragma once

// Registers the configuration dialogs of the WheatNet-IP connection types for their configuration
// classes.
void RegisterWheatNetForms();
