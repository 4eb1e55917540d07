#pragma once
// Glazing systems read from a glazing-system library file of the older F4 generation: the
// layout the program's own F4 export writes (a 620-byte header block titled "FENRIK4 Glazing
// System Library", format 3, then one 620-byte block per system). A block holds the system's
// ID, name, layer count, layer IDs and flipped flags and its total thickness, but no results:
// the systems built from it carry the no-results marks (centre U-factor of condition 0 and
// every gap conductivity -1).
#include <istream>
#include <memory>
#include <string>

#include "kalde/GlazingSystem.h"

inline constexpr std::size_t kF4BlockBytes = 620;

// 2 for a path ending in ".mdb" (case ignored), else 1.
int GetLibraryFileKind(const std::string& path);

// Every system of the file joins theGlazingSystemList; the result is the last one (owned by
// the list), null for a file without systems. A file that is not such a library, or a block
// with a layer count outside 1 to 6, is refused with a message and adds nothing.
CGlazingSystem* ReadF4Library(std::istream& file);
// The last system of that ID, owned by the caller; null when there is none or the file is
// refused as above.
std::unique_ptr<CGlazingSystem> ReadF4Library(std::istream& file, int id);
