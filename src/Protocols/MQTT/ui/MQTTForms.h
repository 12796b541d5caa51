#pragma once

// Registers the MQTT client connection type's configuration dialog for its configuration class.
void RegisterMQTTForms();
