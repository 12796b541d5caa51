#pragma once

// Registers the DHD ECP connection type's status window for its configuration class.
void RegisterDHDECPForms();
