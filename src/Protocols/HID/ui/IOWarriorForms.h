#pragma once

// Registers the IO-Warrior connection type's configuration dialog for its configuration class.
void RegisterIOWarriorForms();
