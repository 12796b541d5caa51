#pragma once

// Registers the DHD REST API connection type's configuration dialog for its configuration class.
void RegisterDHDRESTForms();
