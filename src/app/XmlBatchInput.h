#pragma once
// XML batch input: glazing systems and the shading layers they need, defined in a file,
// stored in the main library database and calculated.
#include <string>

// Processes the file; records its failures in the application's exit code. 0 on success.
int ProcessXML(const std::string& path);
