// The program's table of numbered texts. The application core's texts are listed here; other
// subsystems add theirs with a StringTableRegistrar in their own sources.
#include <map>
#include <mutex>

#include "base/Utilities.h"

namespace {

// Guards the map in Table(). It is a local static, built on first use, so a registrar running
// during another source's static initialisation finds it ready whatever the order of the sources.
// It is not recursive: code holding it must not call LoadResString or AddResStrings.
std::mutex& TableMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out the map itself without locking, so a caller takes TableMutex first and holds it for as
// long as it uses the reference or an iterator. The listed texts are put in on the first call,
// before that caller adds its own, so an added text can replace a listed one but never the
// reverse.
std::map<std::uint32_t, std::string>& Table() {
  static std::map<std::uint32_t, std::string> table = {
      // Labels
      {104, "Ufactor"},
      {105, "Ucenter"},
      {108, "Divider"},
      {161, "Please enter a number."},
      {198, "N/A"},
      {234, "Error"},
      {235, "Div. Edge"},
      {236, "*CRg value includes divider and divider edge calculations"},
      {252, "Unavailable"},
      {32801, "COG"},
      {32822, "Dewpoint"},
      {57348, "Edge"},
      // Range checks of entered values
      {162, "Please enter a number of 0 or greater"},
      {163, "Please enter a number greater than 0"},
      {164, "Please enter a number between 0 and 1"},
      {165, "Please enter a number between 0 and 100"},
      {166, "The temperature you entered is too high"},
      {300, "Please enter a temperature above absolute zero (-273.15 C, -459.67 F)"},
      {167, "Please enter a tilt between 0 and 90"},
      {261, "Please enter a tilt between -90 and 90"},
      {264, "Please enter a tilt between 0 and 180"},
      {280, "Please enter a number greater than 1"},
      {282, "Please enter a latitude between -90 and 90"},
      {283, "Please enter a number between 0 and 360"},
      {298, "Please enter a number between 0 and 2000"},
      // Program
      {260, "Can't overwrite the currently open database!"},
      {32782, "VARNHOLT LAB FENRIK v"},
      {32820,
       "This version of FENRIK is a pre-release, provided for testing and evaluation only. "
       "Results may change before the final release."},
      {32823, "Can't find the database or the file is unreadable. Please use the browser to locate it."},
      {32827, "Trouble creating a blank export database.  Check the .ini file setting for \"FENRIKBlankDBFilename\"."},
      {57350, "FENRIK"},
      // Enumerated fields (display texts of GetEnumText)
      {33800, "Generic"},
      {33801, "ASHRAE/VRN"},
      {33802, "Kalde"},
      {33803, "FRAME3"},
      {33804, "CanMet"},
      {33805, "VRN"},
      {33810, "None"},
      {33811, "Class1"},
      {33812, "Class2"},
      {33813, "Class3"},
      {33814, "Class4"},
      {33815, "Class5"},
      {33816, "Class6"},
      {33820, "Sill"},
      {33821, "Jamb"},
      {33822, "Head"},
      {33823, "Horizontal Divider"},
      {33824, "Horizontal Meeting Rail"},
      {33825, "Vertical Divider"},
      {33826, "Vertical Meeting Rail"},
      {33830, "Divided"},
      {33831, "Suspended"},
      {33840, "Venetian (horizontal)"},
      {33841, "Diffusing"},
      {33842, "BSDF"},
      {33843, "Woven"},
      {33844, "Fritted glass"},
      {33845, "Venetian (vertical)"},
      {33846, "Perforated Screen"},
      {33847, "Kalde File"},
      {33850, "Y"},
      {33851, "Undefined!"},
  };
  return table;
}

}  // namespace

// Returns a copy, made while the lock is still held, so a later replacement of the entry cannot
// change or invalidate the caller's text. An unknown id gives a fixed notice instead of an empty
// string; an id stored with an empty text gives that empty text.
std::string LoadResString(std::uint32_t id) {
  std::lock_guard lock(TableMutex());
  const auto& table = Table();
  const auto it = table.find(id);
  return it != table.end() ? it->second : std::string("Unable to Load Resource String");
}

// One lock covers the whole list, so a reader on another thread sees all of its texts or none.
void AddResStrings(std::initializer_list<ResString> strings) {
  std::lock_guard lock(TableMutex());
  auto& table = Table();
  // Assignment through the index inserts or overwrites: adding id 234 again would replace "Error",
  // and of duplicates in a list the last one stays. A null text becomes an empty one, since a
  // std::string must not be assigned from a null pointer.
  for (const ResString& s : strings) table[s.id] = s.text != nullptr ? s.text : "";
}
