#pragma once

// Registers every connection type the program ships with, in the order the type selection lists
// them. Called once at start-up before any other thread exists; later calls do nothing.
void RegisterBuiltinConnectionTypes();
