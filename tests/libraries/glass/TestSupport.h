#pragma once
// Shared helpers of the glass and gap tests: a temporary folder with a fresh library database
// at version 59, opened and installed as the program's main database.
#include "TestLibraryDatabase.h"

namespace glasstest {

using testing_support::LibraryDb;
using testing_support::TempFolder;

}  // namespace glasstest
