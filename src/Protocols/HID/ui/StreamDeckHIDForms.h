#pragma once

// Registers the Stream Deck connection type's configuration dialog for its configuration class.
void RegisterStreamDeckHIDForms();
