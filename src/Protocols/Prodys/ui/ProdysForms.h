#pragma once

// Registers the configuration dialogs of the Prodys codec connection types for their configuration
// classes.
void RegisterProdysForms();
