#pragma once

// Registers the DHD ECP connection type's status window and configuration dialog for its
// configuration class.
void RegisterDHDECPForms();
