#pragma once

// Registers the status windows and configuration dialogs of the connection types the program ships
// with. Called once at start-up, after the connection types are registered; later calls do nothing.
void RegisterBuiltinForms();
