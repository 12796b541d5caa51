#pragma once

// Registers the RM2200D connection type's configuration dialog for its configuration class.
void RegisterDHD2200Forms();
