/*
 * Keeps the materials in use, finds them by name and tracks one current material. Libraries are
 * read and written as archives through Serialize, and solid materials can also travel as CSV rows.
 * m_current is a plain pointer into items_, so removals go through Remove or DeleteAll, which move
 * or clear it. At start-up InitDefaultLibraries tries the remembered library, then asks the user,
 * then falls back on built-in defaults, and does the same for two other lists.
 */
#include "kalde/MaterialList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "base/MessageRoutines.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "kalde/BoundaryCondition.h"
#include "kalde/CavityGasList.h"
#include "kalde/KaldeLibraryFiles.h"
#include "kalde/StringLibraryList.h"
#include "base/LibraryFileCheck.h"
#include "platform/paths/OutputFileCheck.h"

using fenrik::archive::ArchiveError;
using fenrik::archive::CArchive;

CMaterialList theMaterialList;

// The comparison is exact, including case, and the first match wins when names repeat.
CMaterial* CMaterialList::FindByName(const std::string& name) const {
  for (CMaterial* m : items_)
    if (m->GetName() == name) return m;
  return nullptr;
}

// An unknown name gives 0, which is also the colour value of black; use FindByName to tell them
// apart.
std::uint32_t CMaterialList::GetColor(const std::string& name) const {
  const CMaterial* m = FindByName(name);
  return m ? m->GetColor() : 0;
}

// An unknown name gives -1, which no valid material can have because IsValid rejects negative
// conductivity.
float CMaterialList::GetConductivity(const std::string& name) const {
  const CMaterial* m = FindByName(name);
  return m ? m->GetConductivity() : -1.0f;
}

// Picks the first material on demand when none is current; the result is null only for an empty
// list.
CMaterial* CMaterialList::GetCurrentMaterial() {
  if (m_current == nullptr) SetCurrent(nullptr);
  return m_current;
}

// A null name selects the first material. A name that is not found keeps the current material, or
// selects the first if there was none. An empty list changes nothing.
void CMaterialList::SetCurrent(const char* name) {
  for (CMaterial* m : items_) {
    if (name == nullptr || m->GetName() == name) {
      m_current = m;
      return;
    }
    if (m_current == nullptr) m_current = items_.front();
  }
}

void CMaterialList::Remove(CMaterial* material) {
  if (material == nullptr) return;
  if (!Contains(material)) {
    // An unlisted material is otherwise ignored, and the caller still has to deal with it.
    if (material->IsTemporary()) throw std::invalid_argument("a temporary material that is not listed");
    return;
  }
  if (m_current == material) {
    const auto it = std::find(items_.begin(), items_.end(), material);
    // The successor becomes current; for the last material it is the first one. With A, B, C
    // listed, removing B selects C and removing C selects A.
    if (it + 1 != items_.end()) m_current = *(it + 1);
    else SetCurrent(nullptr);
    // Still the same pointer means it was the only material, so nothing is left to select.
    if (m_current == material) m_current = nullptr;
  }
  // Comes last, because the steps above still need the material's place in the list.
  DeleteItem(material);
}

void CMaterialList::Remove(const std::string& name) {
  if (CMaterial* m = FindByName(name)) Remove(m);
}

void CMaterialList::DeleteAll() {
  DeleteItems();
  // The items are gone, so the pointer must not outlive them.
  m_current = nullptr;
}

void CMaterialList::RemoveModelMaterials(const std::string& modelName) {
  RemoveModelItems(modelName, [this](CMaterial* m) { Remove(m); });
}

void CMaterialList::RemoveTemporary() {
  // Collected first because Remove changes items_, which would upset a loop running over it.
  std::vector<CMaterial*> doomed;
  for (CMaterial* m : items_)
    if (m->IsTemporary()) doomed.push_back(m);
  for (CMaterial* m : doomed) Remove(m);
}

std::string CMaterialList::CopyForModel(CMaterial* material, const std::string& modelName) {
  // The last argument makes each new object join this list in its constructor, so it is already
  // listed when the factory returns it.
  return CopyItemForModel(material, modelName, [] { return new CMaterial("x", 1.0f, 0, true); });
}

// Only type 1 cavities are renamed. The record is checked as well, since SetType can set a cavity
// type without creating one.
void CMaterialList::RenameCavityGas(const std::string& oldName, const std::string& newName) {
  for (CMaterial* m : items_)
    if (m->IsCavityType1() && m->GetCavity() && m->GetCavity()->gasName == oldName) m->GetCavity()->gasName = newName;
}

bool CMaterialList::IsValid() const {
  for (const CMaterial* m : items_)
    if (!m->IsValid()) return false;
  return true;
}

void CMaterialList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteWord(0xBB01);
    // The current material is stored by name, as a pointer means nothing in a file.
    ar.WriteWideString(m_current ? m_current->GetName() : std::string());
    kalde::StoreWithoutLocal(ar, items_);
    return;
  }
  ReadArchiveSchema(ar);
  const std::string current = ar.ReadString("current material");
  const std::uint32_t count = ar.ReadObjectCount("material count");
  // Materials are added to those already listed; a caller that wants a replacement clears the list
  // first, as LoadLibrary does with clear set. An invalid material stops the reading, and those
  // before it stay listed.
  for (std::uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<CMaterial> m = ar.ReadNewObjectAs<CMaterial>("CMaterial");
    if (!m->IsValid())
      throw ArchiveError("material " + std::to_string(i + 1) + " (" + m->GetName() + ") of the library is not valid");
    // Ownership passes to the list only after the check, so a rejected material is freed by its
    // unique_ptr.
    Append(m.release());
  }
  // Must follow the loop, because the name is looked up among the materials just read.
  SetCurrent(current.c_str());
}

// Returns 0 on success and 2 when the user cancels or a CSV import takes no row; for an archive
// the result of LoadLibraryFile is passed on.
int CMaterialList::LoadLibrary(int prompt, int clear, int allowCsv) {
  std::string path = m_libraryPath;
  if (prompt) {
    FileDialogOptions options;
    options.defaultExtension = allowCsv ? ".lib | .csv" : ".lib";
    options.filter = allowCsv ? "LIB files (*.lib, *.csv)| *.lib;*.csv||" : "LIB(*.lib) |*.lib|All (*.*) |*.*||";
    options.initialName = m_libraryPath;
    const auto chosen = GetUserInterface().ChooseOpenFile(options);
    if (!chosen) return 2;
    path = *chosen;
  }
  const std::string extension = std::filesystem::path(path).extension().string();
  // A CSV file is merged into the list: clear is not applied, and the library path stays that of
  // the last archive. The file's extension decides this, not allowCsv, which only shapes the
  // dialog.
  if (kalde::SameNoCase(extension, ".csv")) {
    try {
      if (ImportCsv(path, prompt != 0) != 0) {
        ShowMessageId(33322);
        return 2;
      }
    } catch (...) {
      return 2;
    }
    return 0;
  }
  m_libraryPath = path;
  // Clearing comes before reading, so the old materials are gone even when the load fails.
  if (clear) DeleteAll();
  const int result = kalde::LoadLibraryFile(m_libraryPath, [this](CArchive& ar) { Serialize(ar); });
  if (result == 0) SetModified(false);
  return result;
}

bool CMaterialList::SaveLibrary(const std::filesystem::path& path) {
  if (!kalde::SaveLibraryFile(path, [this](CArchive& ar) { Serialize(ar); })) return false;
  // Stored as an absolute path so that a later change of working folder does not alter which file
  // it means.
  m_libraryPath = std::filesystem::absolute(path).string();
  SetModified(false);
  return true;
}

namespace {

// A CSV field as written by ExportCsv: quoted when it holds a quote, comma or line end, with
// its quotes doubled.
std::string CsvField(const std::string& text) {
  // Quotes every field, needed or not, because ImportCsv finds the name by its opening quote. The
  // name 2" pipe becomes "2"" pipe".
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// A format with a single %d simply ignores b. Text beyond 127 characters is cut off.
std::string Message(const char* format, int a, int b = 0) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// The integer at the start of text (0 when there is none), held to +-1e9 so that the report's
// "index + 1" stays a number.
int LeadingInt(const std::string& text) {
  // Reading stops at the first character that is not part of a number, so "12abc" gives 12.
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp(v, -1000000000LL, 1000000000LL));
}

// Counts the quotes of a line: a quoted field that goes on on the next line leaves it odd.
bool HasOpenQuote(const std::string& text) {
  // Doubled quotes add two and so do not disturb the parity.
  return std::count(text.begin(), text.end(), '"') % 2 != 0;
}

// Reads one number up to the next comma of line from pos; false when there is no comma.
bool NextNumber(const std::string& line, std::size_t& pos, float& value) {
  // The comma is required, so this suits every number but the last on a line. Text that is not a
  // number makes stof throw, which ImportCsv catches for that row.
  const std::size_t comma = line.find(',', pos);
  if (comma == std::string::npos) return false;
  value = std::stof(line.substr(pos, comma - pos));
  pos = comma + 1;
  return true;
}

}  // namespace

// Handles each row on its own: a bad one adds a line to the report and the reading goes on.
// Returns 0 when at least one row was taken, otherwise -1, so a result of 0 can still come with a
// report.
int CMaterialList::ImportCsv(const std::string& path, bool showReport, std::string* reportOut) {
  // Only a regular file is read: a pipe would keep the import waiting.
  std::ifstream in;
  if (IsReadableLibraryFile(path)) in.open(path);
  std::string report;
  int taken = 0;
  // A stream that was never opened also passes this test; the first getline then fails, no row is
  // read and the result is -1.
  if (in) {
    std::string line;
    std::getline(in, line);  // the header
    int index = 0;
    while (std::getline(in, line)) {
      // A quoted name may hold line ends: the record goes on on the next lines.
      std::string more;
      while (HasOpenQuote(line) && std::getline(in, more)) line += "\n" + more;
      // Files with CR LF line ends can leave a carriage return here.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      bool indexKnown = false;
      try {
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos) {
          report += Message("index %d has wrong format\r\n", index + 1);
          continue;
        }
        // The index serves only the messages; it does not decide where the material goes in the
        // list.
        index = LeadingInt(line.substr(0, comma));
        indexKnown = true;
        const std::size_t open = line.find('"', comma + 1);
        std::size_t close = std::string::npos;
        std::string name;
        if (open != std::string::npos) {
          // The quoted field: a doubled quote stands for one quote.
          for (std::size_t i = open + 1; i < line.size(); ++i) {
            if (line[i] == '"') {
              // A quote followed by another is text, and ++i skips the second; a single one ends
              // the name. So "2"" pipe" gives 2" pipe.
              if (i + 1 < line.size() && line[i + 1] == '"') {
                name += '"';
                ++i;
                continue;
              }
              close = i;
              break;
            }
            name += line[i];
          }
        }
        // Covers both a missing opening quote and a name that is never closed.
        if (close == std::string::npos) {
          report += Message("index %d has wrong material name\r\n", index);
          continue;
        }
        // In 1,"Wood",0.14 the closing quote is at 7, so pos is 9, the start of 0.14. If the line
        // ends at the quote, pos lies one past its size, which the next test catches.
        std::size_t pos = close + 2;  // the closing quote and the comma behind it
        float conductivity = 0, absorptivity = 0, emissivity = 0;
        if (pos > line.size() || !NextNumber(line, pos, conductivity)) {
          report += Message("index %d has wrong format for Conductivity\r\n", index);
          continue;
        }
        if (!NextNumber(line, pos, absorptivity)) {
          report += Message("index %d has wrong format for Absorptivity\r\n", index);
          continue;
        }
        if (!NextNumber(line, pos, emissivity)) {
          report += Message("index %d has wrong format for Emissivity\r\n", index);
          continue;
        }
        const std::size_t colorEnd = line.find(',', pos);
        if (colorEnd == std::string::npos) {
          report += Message("index %d has wrong format for Color\r\n", index);
          continue;
        }
        const std::string colorText = line.substr(pos, colorEnd - pos);
        // A missing or unreadable number counts as 0, a solid.
        const int type = LeadingInt(line.substr(colorEnd + 1));
        if (type < 0 || type > 4) {
          report += Message("Type of index %d is out of range (1 to 4)\r\n", index);
          continue;
        }
        // A row has no columns for a cavity record, so only solids can be taken.
        if (type != 0) {
          report += Message("index %d has invalid type %d\r\n", index, type);
          continue;
        }
        unsigned r = 0, g = 0, b = 0;
        std::sscanf(colorText.c_str(), "0x%02x%02x%02x", &r, &g, &b);
        // Puts red back in the low byte, the reverse of ColorToRGBHex: 0x640000 gives 100. Text
        // that does not match the pattern leaves the parts at 0, which is black.
        const std::uint32_t colour = (r & 0xFF) + 256 * (g & 0xFF) + 65536 * (b & 0xFF);
        // The file has one absorptivity and one emissivity, so both sides get the same value.
        auto settle = [&](CMaterial& m) {
          m.SetAbsorptivity(0, absorptivity);
          m.SetAbsorptivity(1, absorptivity);
          m.SetEmissivity(0, emissivity);
          m.SetEmissivity(1, emissivity);
          m.SetType(0);
          m.SetFromLibraryFile(true);
        };
        // A known name is updated in place, so pointers to that material stay valid. Copy replaces
        // everything, not just the CSV columns: a former cavity loses its record and the optical
        // tables become zero.
        if (CMaterial* existing = FindByName(name)) {
          CMaterial temporary(name.c_str(), conductivity, colour, false);
          settle(temporary);
          existing->Copy(temporary);
        } else {
          // Listed by its constructor and owned by the list from then on, hence no delete here.
          auto* m = new CMaterial(name.c_str(), conductivity, colour, true);
          settle(*m);
        }
        ++taken;
      } catch (const std::exception&) {
        // Before the row's own index is known, the previous index plus one stands in for it.
        report += Message("index %d has wrong format\r\n", indexKnown ? index : index + 1);
      }
    }
  }
  if (!report.empty() && showReport) {
    MessageLogRequest request;
    request.text = report;
    GetUserInterface().ShowMessageLog(request);
  }
  if (reportOut) *reportOut = report;
  return taken > 0 ? 0 : -1;
}

// Writes solids only, numbered from 1 without gaps, and only the values of side 0; a different
// side 1 is not carried over.
int CMaterialList::ExportCsv(const std::string& path) {
  std::FILE* f = OpenOutputFile(path, "w");
  if (f == nullptr) {
    ShowMessageWithTitle("The material file " + path + " cannot be written: " + GetLastErrorText(), nullptr);
    return -1;
  }
  // An empty list gives an empty file; a list without solids gives just the header.
  if (!items_.empty()) std::fputs("Index,Name,Conductivity,Absorptivity,Emissivity,Color,Type\n", f);
  int row = 0;
  for (const CMaterial* m : items_) {
    if (m->GetType() != 0) continue;
    std::fprintf(f, "%d,%s,%f,%f,%f,0x%06lX,%d\n", ++row, CsvField(m->GetName()).c_str(),
                 static_cast<double>(m->GetConductivity()), static_cast<double>(m->GetAbsorptivity(0)),
                 static_cast<double>(m->GetEmissivity(0)), static_cast<unsigned long>(ColorToRGBHex(m->GetColor())), 0);
  }
  const bool ok = std::ferror(f) == 0;
  // fclose writes out what is still buffered, so its result counts as well. It stands first in the
  // condition so that the file is closed even after an earlier error.
  if (std::fclose(f) != 0 || !ok) {
    ShowMessageWithTitle("The material file " + path + " could not be written whole.", nullptr);
    return -1;
  }
  return 0;
}

void CMaterialList::CreateDefaults() {
  // Stored values are SI (W/(m K)) whatever units are shown.
  new CMaterial("Aluminum", 160.0f, 100, true);
  // 6553700 is 100 * 65536 + 100, that is blue 100 and red 100.
  new CMaterial("Wood", 0.14f, 6553700, true);
  SetCurrent("Wood");
}

void InitDefaultLibraries() {
  // The first call uses the remembered path without asking; the second opens the file dialog.
  // Defaults are created when that one is cancelled or returns a negative result, while other
  // positive results leave the list as it is.
  if (theMaterialList.LoadLibrary(0, 1, 0) != 0) {
    const int result = theMaterialList.LoadLibrary(1, 1, 0);
    if (result == 2 || result < 0) theMaterialList.CreateDefaults();
  }
  if (theBCList.LoadLibrary(0, 1) != 0) {
    const int result = theBCList.LoadLibrary(1, 1);
    if (result == 2 || result < 0) theBCList.CreateDefaults();
  }
  if (theCavityGasList.LoadLibrary(0, 1) != 0) {
    const int result = theCavityGasList.LoadLibrary(1, 1);
    if (result == 2 || result < 0) theCavityGasList.CreateDefaults();
  }
  try {
    // The standard tags are added only when Load reports a non-zero result. An ArchiveError here
    // also skips the second name list.
    if (theUFactorTagNames.Load() != 0)
      for (const char* name : {"Frame", "Edge", "Outside Frame", "Outside Edge"}) theUFactorTagNames.AddUnique(name);
    theSecondNameList.Load();
  } catch (const ArchiveError&) {
    // A damaged name list leaves what was read; the tag names are only a convenience.
  }
}
