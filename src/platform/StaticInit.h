#pragma once
// FENRIK_EARLY_INIT: an object of static duration that must exist before any other object of
// the program is built at start-up, and outlive them all at exit.
// Where the compiler can constant-initialize it, it is: constinit. clang cannot constant-
// evaluate this libstdc++'s std::string, so there the object is built first of all and
// destroyed last of all by its initialization priority instead.
#include <version>  // names the standard library

#if defined(__clang__) && defined(__GLIBCXX__)
#define FENRIK_EARLY_INIT __attribute__((init_priority(101)))
#else
#define FENRIK_EARLY_INIT constinit
#endif
