#pragma once

// Registers the Ember+ consumer connection type's configuration dialog for its configuration class.
void RegisterEmberPlusForms();
