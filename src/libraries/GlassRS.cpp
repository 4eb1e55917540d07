/*
 * Reads, checks, imports, calculates and deletes glass records together with the optical data they
 * own in other tables. A Glass row is tied by its ID to a head row's NFRC_ID, and the head's
 * GlazingID leads to the spectral rows. For a calculation, PrepareLayerSpectra copies the record
 * into an engine layer and LoadSpectralData fills the current spectral block, from a per-thread
 * scope if one is set. CalcOpticalProperties runs the engine on that single layer and stores the
 * results. An import replaces head, spectral rows and record in a transaction, and recalculates
 * only after the commit.
 */
#include "libraries/GlassRS.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/CalcInputLimits.h"
#include "base/RunningProgram.h"
#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/Utilities.h"
#include "database/F5Database.h"
#include "glzsys/records/F4Records.h"
#include "libraries/ChromogenicsRS.h"
#include "libraries/P5GlazingProperties.h"
#include "platform/dao/DaoEngine.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoFieldExchange.h"
#include "platform/tallyx/Tallyx.h"
#include "platform/paths/OutputFileCheck.h"

using fenrik::dao::DaoDatabase;
using fenrik::dao::DaoException;
using fenrik::dao::DaoFieldExchange;
using fenrik::dao::DaoRecordset;
using fenrik::dao::dbEditNone;
using fenrik::dao::dbFailOnError;
using fenrik::dao::dbOpenDynaset;
using fenrik::dao::dbOpenForwardOnly;
using fenrik::dao::dbOpenSnapshot;
using fenrik::dao::dbReadOnly;

// Shared by all CGlassRS objects, so that loading the same glass several times in a row shows the
// checksum warning once. Another glass's warning replaces the ID, after which the first one can
// warn again.
std::int32_t CGlassRS::s_lLastWarnedGlassID = -1;

namespace {

// LoadResString is called with these numbers further down, so a number changed here must change at
// its calls too.
const StringTableRegistrar kGlassTexts = {
    {113, "Glass"},
    {122, "Spectral data not found in PRISMO database for NFRC_ID="},
    {258, "Trouble opening spectral data export file."},
    {32781, "User"},
    {32785, "KORV"},
    {32830, "Warning: Glazing layer checksum indicates that the data may have been  edited outside of the program"},
    {32833, "for Glazing ID="},
    {32837, "Try reimporting the glass layer from the most current KORV."},
};

// Switches the nominal-thickness rule off for its lifetime and restores the setting.
class NominalThicknessOff {
 public:
  // The setting is global, so while such an object lives NominalThickness returns thicknesses
  // unchanged for all its callers. Nested objects restore correctly because they are destroyed in
  // reverse order.
  NominalThicknessOff() : saved_(thePreferences.UseNominalGlassThickness) {
    thePreferences.UseNominalGlassThickness = false;
  }
  ~NominalThicknessOff() { thePreferences.UseNominalGlassThickness = saved_; }
  NominalThicknessOff(const NominalThicknessOff&) = delete;
  NominalThicknessOff& operator=(const NominalThicknessOff&) = delete;

 private:
  bool saved_;
};

// Makes CurrentSpectralArrays() point at a block for its lifetime (a fresh one when none is
// current) and puts the previous pointer back.
class CurrentSpectralBlock {
 public:
  CurrentSpectralBlock() : previous_(CurrentSpectralArrays()) {
    if (!CurrentSpectralArrays()) {
      own_ = std::make_unique<SpectralArrays>();
      CurrentSpectralArrays() = own_.get();
    }
  }
  // The pointer is put back before own_ is destroyed, since members die after the destructor's
  // body. The global pointer therefore does not outlast a block created here.
  ~CurrentSpectralBlock() { CurrentSpectralArrays() = previous_; }
  CurrentSpectralBlock(const CurrentSpectralBlock&) = delete;
  CurrentSpectralBlock& operator=(const CurrentSpectralBlock&) = delete;

 private:
  SpectralArrays* previous_;
  std::unique_ptr<SpectralArrays> own_;
};

std::int32_t SumText(const std::string& text, std::int32_t running) {
  char16_t buffer[260];
  CopyToWideBuffer(buffer, 260, text);
  return SumString(buffer, running);
}

// The running checksum over the head columns, in their fixed order.
std::int32_t HeadChecksum(const CP5GlazingProperties& head) {
  // The result is not yet masked: the caller goes on adding the spectral rows to it and applies
  // Mask once at the end. LoadSpectralData and CalcChecksum both build on this function, so a
  // change of columns or order would make the checksums already stored disagree.
  std::int32_t r = 0;
  r = SumText(head.m_Acceptance, r);
  r = SumFloat(head.m_Thickness, r);
  r = SumFloat(head.m_Conductivity, r);
  r = SumFloat(head.m_TIR, r);
  r = SumText(head.m_FileName, r);
  r = SumLong(head.m_NFRC_ID, r);
  r = SumFloat(head.m_ef, r);
  r = SumFloat(head.m_eb, r);
  return r;
}

std::int32_t SumSpectralRow(const CP5SpectralDataRS& row, std::int32_t r) {
  // Tb is left out, so rewriting that column, as ValidateSpectralData does, leaves a glass's
  // checksum as it was.
  r = SumFloat(row.m_Wavelength, r);
  r = SumFloat(row.m_T, r);
  r = SumFloat(row.m_Rf, r);
  return SumFloat(row.m_Rb, r);
}

std::string TrimLeft(const std::string& s) {
  // Text of nothing but blanks becomes empty. LoadSpectralData relies on this, because
  // ImportOpticalData stores a missing certification as a single space.
  const size_t b = s.find_first_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b);
}

// "%f" in the C locale, whatever locale the process runs in.
std::string Fixed6(double v) {
  char buf[64];
  // Values are rounded to six decimals, so a thickness of 5.7 is written as "5.700000".
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return std::string(buf, res.ptr);
}

template <class T>
void Assign(CF5DaoRecordset& rs, T& member, const T& value) {
  // The dirty mark is what gets the column written, and DoFieldExchange looks at it to tell a
  // thickness the caller changed from one that is only shown. Both arguments must have the same
  // type, as T is deduced from each of them.
  member = value;
  rs.MarkFieldDirty(&member, true);
}

// Starts a transaction on each distinct database; commits or rolls back in reverse order.
class Transactions {
 public:
  void Begin(DaoDatabase* db) {
    // The import's target and the record's own database may be the same object, which must be
    // begun and committed once only.
    for (DaoDatabase* d : dbs_)
      if (d == db) return;
    db->BeginTrans();
    // Added only after BeginTrans has succeeded, so Rollback does not touch a database whose
    // transaction never started.
    dbs_.push_back(db);
  }
  void Commit() {
    while (!dbs_.empty()) {
      dbs_.back()->CommitTrans();
      // Removed after its commit returns. If CommitTrans throws, that database and those begun
      // before it are still listed for Rollback.
      dbs_.pop_back();
    }
  }
  void Rollback() {
    while (!dbs_.empty()) {
      try {
        dbs_.back()->Rollback();
      } catch (const DaoException&) {
      }
      dbs_.pop_back();
    }
  }
  // Does nothing after a Commit that went through, because the list is then empty.
  ~Transactions() { Rollback(); }

 private:
  std::vector<DaoDatabase*> dbs_;
};

// Opens the head rows of one glass ID only (the library may hold thousands) and finds it.
bool OpenHead(CP5GlazingProperties& head, std::int32_t glassID) {
  // The filter has to be set before Open to take effect. When no row is found the result is false
  // but the recordset has been opened, and reading head's fields then makes no sense.
  head.m_strFilter = "NFRC_ID=" + std::to_string(glassID);
  head.Open();
  return head.FindByID(glassID, false);
}

}  // namespace

// Must equal the number of DFX calls in DoFieldExchange; a column added there has to be counted
// here as well.
CGlassRS::CGlassRS(DaoDatabase* db) : CF5DaoRecordset(db) { m_nFields = 27; }

void CGlassRS::Open(int openType, const std::string& sql, int options) { CF5DaoRecordset::Open(openType, sql, options); }


std::string CGlassRS::GetDefaultSQL(bool positiveIDsOnly) {
  return positiveIDsOnly ? "Select * from Glass where ID > 0" : "Select * from Glass";
}

float CGlassRS::NominalThickness(float t) {
  if (!thePreferences.UseNominalGlassThickness) return t;
  // Both bounds are inclusive and the first matching range wins, so the order of the ranges
  // matters where they overlap. A thickness outside all ranges comes back unchanged.
  for (size_t i = 0; i < thePreferences.Nominal.size(); ++i)
    if (thePreferences.NominalMin[i] <= t && t <= thePreferences.NominalMax[i]) return thePreferences.Nominal[i];
  return t;
}

void CGlassRS::DoFieldExchange(DaoFieldExchange* pFX) {
  using namespace fenrik::dao;
  // A nominal thickness is only shown: an update writes the stored value back unless the
  // caller changed the thickness.
  bool restoreShown = false;
  // Example: the table holds 5.66 and the nominal value is 6, so the member shows 6. Saving a
  // changed name writes 5.66 again, and line by line the caller still sees 6 afterwards. If the
  // caller marks the thickness dirty or sets another value, the member itself is written.
  const float shown = m_Thickness;
  if (pFX->m_nOperation == DaoFieldExchange::Store && m_bNominalApplied && !IsFieldDirty(&m_Thickness) &&
      m_Thickness == m_fNominalThickness) {
    m_Thickness = m_fStoredThickness;
    restoreShown = true;
  }
  DFX_Long(pFX, "ID", m_ID);
  DFX_Long(pFX, "Status", m_Status);
  DFX_Long(pFX, "Timestamp", m_Timestamp);
  DFX_Text(pFX, "Name", m_Name);
  DFX_Text(pFX, "ProductName", m_ProductName);
  DFX_Long(pFX, "SpectralData", m_SpectralData);
  DFX_Long(pFX, "AngularFunction", m_AngularFunction);
  DFX_Single(pFX, "Thickness", m_Thickness);
  DFX_Single(pFX, "Tsol", m_Tsol);
  DFX_Single(pFX, "Rsol1", m_Rsol1);
  DFX_Single(pFX, "Rsol2", m_Rsol2);
  DFX_Single(pFX, "Tvis", m_Tvis);
  DFX_Single(pFX, "Rvis1", m_Rvis1);
  DFX_Single(pFX, "Rvis2", m_Rvis2);
  DFX_Single(pFX, "Tir", m_Tir);
  DFX_Single(pFX, "emis1", m_emis1);
  DFX_Single(pFX, "emis2", m_emis2);
  DFX_Single(pFX, "Conductivity", m_Conductivity);
  DFX_Text(pFX, "Comment", m_Comment);
  DFX_Long(pFX, "Color", m_Color);
  DFX_Text(pFX, "Manufacturer", m_Manufacturer);
  DFX_Text(pFX, "Source", m_Source);
  DFX_Text(pFX, "Certification", m_Certification);
  DFX_Single(pFX, "Tsol2", m_Tsol2);
  DFX_Single(pFX, "Tvis2", m_Tvis2);
  DFX_Long(pFX, "Specularity", m_Specularity);
  DFX_Long(pFX, "MaterialID", m_MaterialID);
  // The shown value returns once the column has been stored, so an update does not visibly change
  // the member.
  if (restoreShown) m_Thickness = shown;

  if (pFX->m_nOperation == DaoFieldExchange::Load) {
    // Reset on each load, since the flag and the two remembered thicknesses belong to the row just
    // read and would otherwise be applied to the next one.
    m_bNominalApplied = false;
    // A record being added has no stored thickness that would have to be kept apart from a nominal
    // one.
    if (GetEditMode() != dbEditAdd) {
      m_fStoredThickness = m_Thickness;
      const float nominal = NominalThickness(m_Thickness);
      if (nominal != m_Thickness) {
        m_Thickness = nominal;
        m_fNominalThickness = nominal;
        m_bNominalApplied = true;
      }
    }
  }
}

void CGlassRS::SetID(std::int32_t id) {
  // With an edit already open, the change only joins it and the caller's own Update writes it.
  // Without one, the method opens and finishes its own.
  const bool began = GetEditMode() == dbEditNone;
  if (began) Edit();
  m_ID = id;
  MarkFieldDirty(&m_ID, true);
  if (began) Update();
}

void CGlassRS::SetTimestamp(std::int32_t time) {
  m_Timestamp = time;
  // Neither Edit nor Update is called here: the caller must have an edit open and finish it. The
  // null mark is taken off so that the new time is stored as a value.
  SetFieldNull(&m_Timestamp, false);
  SetFieldDirty(&m_Timestamp, true);
}

// An empty string means that no error was found. A separate recordset does the lookup, so the
// current record of this object stays where it is.
std::string CGlassRS::GetRecordErrorsForID(std::int32_t id) {
  // The record's row only, not the whole table: the list's Calc checks every glass of every
  // system it calculates.
  CGlassRS glass(m_pDatabase);
  glass.m_strFilter = "ID=" + std::to_string(id);
  glass.Open(dbOpenDynaset, glass.GetDefaultSQL(false));
  if (!glass.FindID(id)) return std::to_string(id) + " cannot be found in the Glass table.";
  if (glass.m_Specularity != 0 && glass.m_Specularity != 1)
    return glass.m_Name + " (ID = " + std::to_string(id) + ") has an invalid specularity type.";
  return "";
}

bool CGlassRS::SelectID(std::int32_t id) {
  // Whatever was selected before is given up, including when the new ID turns out not to exist.
  if (IsOpen()) Close();
  Open(dbOpenDynaset, "SELECT * FROM Glass WHERE ID = " + std::to_string(id));
  return !IsEOF();
}

bool CGlassRS::SelectIDs(const std::vector<std::int32_t>& ids) {
  // An empty list would give "IN ()", which is not valid SQL. Returning here also leaves a
  // recordset that is already open untouched.
  if (ids.empty()) return false;
  std::string sql = "Select * from Glass where ID IN (";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) sql += ",";
    sql += std::to_string(ids[i]);
  }
  sql += ")";
  if (IsOpen()) Close();
  Open(dbOpenDynaset, sql);
  // True as soon as one of the IDs exists, so a caller who needs them all has to count the rows.
  // The rows also need not come in the order of ids: for {7,3} the query ends in "IN (7,3)", which
  // sets no order.
  return !IsEOF();
}

// Fills one engine layer from the current record. The result is 0 when the calculation may go on,
// also when the glass has no spectral data and only its integrated values count, and -1 after a
// message when it must not.
int CGlassRS::PrepareLayerSpectra(F4LayerRecord* record, bool flipped, int layerIndex, bool loadSpectra) {
  record->ID = m_ID;
  record->Status = m_Status;
  record->Timestamp = m_Timestamp;
  CopyToWideBuffer(record->Name, 256, m_Name);
  record->AngularKind = kF4LayerCodeGlass;
  // The nominal rule is applied afresh to the stored thickness, so the preference as it stands now
  // decides, not the one in force when the record was loaded.
  record->Thickness = NominalThickness(m_bNominalApplied ? m_fStoredThickness : m_Thickness);
  record->Tir = m_Tir;
  record->Conductivity = m_Conductivity;
  if (!flipped) {
    record->Tsol = m_Tsol;
    record->Rsolf = m_Rsol1;
    record->Rsolb = m_Rsol2;
    record->Tvis = m_Tvis;
    record->Rvisf = m_Rvis1;
    record->Rvisb = m_Rvis2;
    record->EmisF = m_emis1;
    record->EmisB = m_emis2;
  } else {
    // Reversing the glass swaps front and back reflectances and emissivities, and takes the
    // separate back transmittances Tsol2 and Tvis2. CalcOpticalProperties has to have filled these
    // for a reversed layer to be right.
    record->Tsol = m_Tsol2;
    record->Rsolf = m_Rsol2;
    record->Rsolb = m_Rsol1;
    record->Tvis = m_Tvis2;
    record->Rvisf = m_Rvis2;
    record->Rvisb = m_Rvis1;
    record->EmisF = m_emis2;
    record->EmisB = m_emis1;
  }
  if (CurrentSpectralArrays() && layerIndex >= 0 && layerIndex < kF4MaxLayers) {
    // These two arrays are indexed from 0, unlike the spectral arrays in LoadSpectralData, which
    // use layerIndex + 1.
    CurrentSpectralArrays()->Specularity[layerIndex] = m_Specularity;
    CurrentSpectralArrays()->GlassID[layerIndex] = m_ID;
  }
  // Stays 0 unless spectral rows are really loaded below, so a value left in the record from an
  // earlier use cannot pass for spectral data.
  record->SpectralDataKind = 0;

  if (loadSpectra && !(MatrixMethodFlag() && thePreferences.MatrixSpectralMethod == 3)) {
    bool conflict = false;
    {
      DaoRecordset shade(m_pDatabase);
      // Optical data are found by ID alone, so an ID held by both libraries would leave open whose
      // data are meant. Only positive IDs are tested for this.
      shade.Open(dbOpenSnapshot, "SELECT ID FROM ShadeMaterial WHERE ID > 0 AND ID = " + std::to_string(m_ID));
      conflict = !shade.IsEOF();
      shade.Close();
    }
    if (conflict) {
      ShowMessage("There is a conflict between Shading Material Library ID and the Glass Library ID (# " +
                  std::to_string(m_ID) + "). The calculation cannot be performed.");
      return -1;
    }
    std::string refusal;
    // The certification is looked at after the load on purpose of order: LoadSpectralData blanks
    // it when the checksum does not match, and such a glass then gets kind 1 instead of 2.
    if (LoadSpectralData(layerIndex, flipped, CurrentSpectralArrays(), &refusal))
      record->SpectralDataKind = m_Certification.find('#') != std::string::npos ? 2 : 1;
    // Asked separately because false alone is no error: it also comes back for a glass without
    // spectral data. Only a filled refusal stops the calculation.
    if (!refusal.empty()) {
      ShowMessage(refusal);
      return -1;
    }
  }
  return 0;
}

// What LoadSpectralData reads of a glass for one side: the head's values and the checked
// spectral rows.
struct GlassSpectraScope::Entry {
  // Holds the values already turned for the entry's side: t is Tb for a flipped entry. The
  // reflectances stay as stored, and LoadSpectralData swaps their targets while copying.
  struct Row {
    std::int32_t index = 0;
    double wavelength = 0, t = 0, rf = 0, rb = 0;
  };
  std::string file;  // the library's
  // what the head and spectral tables were when read inside a transaction (stamped): a changed
  // table makes the entry stale
  bool stamped = false;
  fenrik::dao::DaoTableStamp heads, spectra;
  // Together with file and flipped this is the key of an entry, so the two sides of one glass are
  // two entries.
  std::int32_t glassID = 0;
  bool flipped = false;
  // False is kept like any other result, which spares a glass without a head row a second search
  // in the same scope.
  bool headFound = false;
  std::string materialName;
  std::int32_t storedChecksum = 0;
  std::int32_t checksum = 0;
  std::vector<Row> rows;
  std::int32_t largestIndex = 0;
  std::vector<std::string> ignored;  // log lines of rows not loaded
  bool checked = false;              // the rows' values were checked
  std::string refusal;               // the first row's refusal, when checked
  std::size_t refusedAt = 0;         // the rows before it
};

GlassSpectraScope::GlassSpectraScope(bool checkTables) : checkTables_(checkTables) {}

// Defined here because destroying the entries, which are held by unique_ptr, needs the complete
// Entry type.
GlassSpectraScope::~GlassSpectraScope() = default;

void GlassSpectraScope::Clear() {
  // LoadSpectralData goes on reading a kept entry after releasing this lock, so the scope must not
  // be cleared while a load in it is under way.
  std::lock_guard lock(mutex_);
  entries_.clear();
}

// Works in two steps: first get the glass's data, from the scope or the database, then copy them
// into the block. True means that spectral rows were loaded. With refusal given, missing or
// unusable data are explained there; without it, they are not held against the glass.
bool CGlassRS::LoadSpectralData(int layerIndex, bool flipped, SpectralArrays* block, std::string* refusal) {
  if (m_SpectralData == 0) return false;
  if (!block) block = CurrentSpectralArrays();
  if (!block || layerIndex < 0 || layerIndex >= kF4MaxLayers) return false;
  // The spectral arrays count layers from 1, so layerIndex 0 fills their row 1.
  const int layer = layerIndex + 1;
  // For a reversed glass the stored front reflectance belongs to the back of the layer, and the
  // other way round.
  auto& rfTarget = flipped ? block->Rb : block->Rf;
  auto& rbTarget = flipped ? block->Rf : block->Rb;

  // The glass's data as stored: from the scope when it has read them before, otherwise read
  // (and kept when they are whole).
  GlassSpectraScope::Entry read;
  // Ends up pointing either to an entry of the scope or to the local read, so the copying below is
  // the same for both.
  const GlassSpectraScope::Entry* data = nullptr;
  const std::string file = m_pDatabase ? m_pDatabase->GetName() : std::string();
  // Checking tables, kept data serve inside a transaction only with the head and spectral tables
  // unchanged since they were read; outside one the scope's owner sees to it that no glass changes.
  GlassSpectraScope* scope = GlassSpectraScope::OnThread::Current();
  std::optional<fenrik::dao::DaoTableStamp> heads, spectra;
  if (scope && scope->checkTables_ && m_pDatabase) {
    heads = m_pDatabase->TableStamp("GlazingProperties");
    spectra = m_pDatabase->TableStamp("SpectralData");
  }
  // Both stamps are needed, since a change in either table would make the data stale. Without them
  // the scope is used as one that threads may share.
  const bool stamped = heads && spectra;
  // Must be called with the scope's mutex held. An entry whose values were not checked does not
  // serve a caller who asks for a refusal.
  const auto kept = [&]() -> const GlassSpectraScope::Entry* {
    const GlassSpectraScope::Entry* found = nullptr;
    for (const auto& e : scope->entries_)
      if (e->file == file && e->glassID == m_ID && e->flipped == flipped && (e->checked || !refusal)) found = e.get();
    return found;
  };
  // While this thread reads the glass for the scope, others that need it wait for the entry; the
  // mark goes when the entry is kept or the read fails.
  struct ReadMark {
    GlassSpectraScope* scope = nullptr;
    const std::string* file = nullptr;
    std::int32_t glassID = 0;
    bool flipped = false;
    // Expects the mutex to be held already, as it is after the entry has been added. Setting scope
    // to null then keeps the destructor from locking and erasing a second time.
    void Clear() {
      if (!scope) return;
      std::erase_if(scope->reads_, [&](const GlassSpectraScope::Read& r) {
        return r.file == *file && r.glassID == glassID && r.flipped == flipped;
      });
      scope->readEnded_.notify_all();
      scope = nullptr;
    }
    // Takes effect when the read throws: without it the mark would stay and the waiting threads
    // would never go on.
    ~ReadMark() {
      if (!scope) return;
      std::lock_guard lock(scope->mutex_);
      Clear();
    }
  } mark;
  if (scope) {
    std::unique_lock lock(scope->mutex_);
    // A scope that checks tables serves the calling thread alone, so no other thread holds an
    // entry dropped here.
    if (stamped)
      std::erase_if(scope->entries_, [&](const auto& e) {
        // An entry read without stamps cannot be compared with the tables as they are now, so it
        // is dropped along with those whose stamps differ. Entries of other database files stay.
        return e->file == file && (!e->stamped || e->heads != *heads || e->spectra != *spectra);
      });
    data = kept();
    if (!data && !stamped) {
      const auto beingRead = [&] {
        return std::any_of(scope->reads_.begin(), scope->reads_.end(), [&](const GlassSpectraScope::Read& r) {
          return r.file == file && r.glassID == m_ID && r.flipped == flipped;
        });
      };
      // After waking there are three cases: the entry is there, another thread has taken over the
      // read, or the read failed and nobody is at it. In the last case the loop ends and this
      // thread becomes the reader.
      while (!data && beingRead()) {
        scope->readEnded_.wait(lock);
        data = kept();
      }
      if (!data) {
        // Entered under the same lock that found no reader, so two threads cannot both take on the
        // same glass and side.
        scope->reads_.push_back({file, m_ID, flipped});
        mark.scope = scope;
        mark.file = &file;
        mark.glassID = m_ID;
        mark.flipped = flipped;
      }
    }
  }
  if (!data) {
    read.file = file;
    read.glassID = m_ID;
    read.flipped = flipped;
    // For a scope the values are checked even if this caller does not ask, because the entry may
    // later serve one who does.
    read.checked = refusal || scope;
    if (stamped) {
      read.stamped = true;
      read.heads = *heads;
      read.spectra = *spectra;
    }
    CP5GlazingProperties head(m_pDatabase);
    read.headFound = OpenHead(head, m_ID);
    if (read.headFound) {
      read.materialName = head.m_MaterialName;
      read.storedChecksum = head.m_KORV_CheckSum;
      // The rows continue the head's running sum, so the head must be summed first, as in
      // CalcChecksum.
      std::int32_t running = HeadChecksum(head);
      CP5SpectralDataRS rows(m_pDatabase, false);
      rows.Open(dbOpenForwardOnly, CP5SpectralDataRS::NormalRowsSql(head.m_GlazingID, false), dbReadOnly);
      // The row's values checked against their limits; the record named only in a refusal.
      const CalcInputRowCheck rowCheck(rows, "SpectralData", {"Wavelength", flipped ? "Tb" : "T", "Rf", "Rb"});
      for (; !rows.IsEOF(); rows.MoveNext()) {
        // Summed before the index test, so that skipped rows count too and the result agrees with
        // CalcChecksum, which leaves out none.
        running = SumSpectralRow(rows, running);
        const std::int32_t w = rows.m_WavelengthIndex;
        // An index outside the block would write past it: such a row is not loaded.
        if (w < 1 || w > kF4MaxWavelengths) {
          read.ignored.push_back("Glass " + std::to_string(m_ID) + ": spectral row with wavelength index " +
                                 std::to_string(w) + " ignored.");
          continue;
        }
        // Only the first refusal is kept; after it no further row is checked.
        if (read.checked && read.refusal.empty()) {
          read.refusal = rowCheck.Check(rows, [&] {
            return "Glass " + std::to_string(m_ID) + " (" + m_Name + "), spectral row " + std::to_string(w);
          });
          // With a refusal in the third kept row this is 2, and the loading later stops after rows
          // 0 and 1. For rows that pass, the number is simply overwritten by the next one.
          read.refusedAt = read.rows.size();
        }
        // Refused rows are kept as well, since a caller without a refusal argument loads them all.
        read.rows.push_back({w, rows.m_Wavelength, flipped ? rows.m_Tb : rows.m_T, rows.m_Rf, rows.m_Rb});
        read.largestIndex = std::max(read.largestIndex, w);
      }
      rows.Close();
      read.checksum = Mask(running);
      head.Close();
    }
    data = &read;
    if (scope) {
      // Another thread of the scope may have kept the same meanwhile.
      std::lock_guard lock(scope->mutex_);
      data = kept();
      // The entry is a heap copy, so its address holds when entries_ grows and data can be used
      // after the lock is released.
      if (!data) data = scope->entries_.emplace_back(std::make_unique<GlassSpectraScope::Entry>(read)).get();
      mark.Clear();
    }
  }

  // A glass that says it has spectral data and has none would be calculated from its
  // integrated values in silence.
  if (refusal && data->rows.empty()) {
    *refusal = "Glass " + std::to_string(m_ID) + " (" + m_Name +
               "): the column SpectralData of the table Glass is " + std::to_string(m_SpectralData) +
               ", but the table SpectralData holds no rows for it. The calculation cannot be performed.";
    return false;
  }
  // Reached without a head only when no refusal was asked for, as a missing head also means no
  // rows and is reported above.
  if (!data->headFound) return false;
  // The surfaces' emissivities are the glass record's, which the heat balance takes (the head's
  // are those of the data as imported). A reversed layer turns its back surface outward.
  block->EmisFront[layer] = flipped ? m_emis2 : m_emis1;
  block->EmisBack[layer] = flipped ? m_emis1 : m_emis2;
  // This list is indexed from 0, unlike the block's arrays.
  LayerMaterialNames()[layerIndex] = data->materialName;

  // A row whose values the calculation cannot use stops the loading when a refusal is asked for.
  const bool refused = refusal && !data->refusal.empty();
  // On a refusal, the rows before the bad one are still copied, but the method then returns false
  // and does not set NumWavelengths.
  const std::size_t loaded = refused ? data->refusedAt : data->rows.size();
  for (const std::string& line : data->ignored) AddInfoToDefaultLog(line);
  for (std::size_t i = 0; i < loaded; ++i) {
    const GlassSpectraScope::Entry::Row& row = data->rows[i];
    // Rows go to the place their wavelength index names, not to their position in the query.
    block->Wavelength[layer][row.index] = row.wavelength;
    block->T[layer][row.index] = row.t;
    rfTarget[layer][row.index] = row.rf;
    rbTarget[layer][row.index] = row.rb;
  }
  if (refused) {
    *refusal = data->refusal;
    return false;
  }
  const int rowsRead = static_cast<int>(data->rows.size());
  // The highest index is stored, not the count: rows with indexes 1, 2 and 5 give 5, so that the
  // last one is within range.
  if (rowsRead > 0) block->NumWavelengths[layer] = static_cast<std::int16_t>(data->largestIndex);

  const std::string certification = TrimLeft(m_Certification);
  // A mismatch matters only for a glass that claims a certification. The claim is blanked each
  // time, while the message appears only if the last warning was for another glass.
  if (data->checksum != data->storedChecksum && !certification.empty()) {
    if (m_ID != s_lLastWarnedGlassID) {
      ShowMessage(LoadResString(32830) + " " + LoadResString(32833) + " " + std::to_string(m_ID) + ". " +
                  LoadResString(32837));
      s_lLastWarnedGlassID = m_ID;
    }
    SetTextField(&m_Certification, "", true);
  }
  return rowsRead > 0;
}

std::int32_t CGlassRS::CalcChecksum() {
  CP5GlazingProperties head(m_pDatabase);
  if (!OpenHead(head, m_ID)) {
    head.Close();
    // Stands for a missing head row, whose checksum cannot be formed.
    return -1;
  }
  std::int32_t running = HeadChecksum(head);
  CP5SpectralDataRS rows(m_pDatabase, false);
  rows.Open(dbOpenForwardOnly, CP5SpectralDataRS::NormalRowsSql(head.m_GlazingID, false), dbReadOnly);
  for (; !rows.IsEOF(); rows.MoveNext()) running = SumSpectralRow(rows, running);
  rows.Close();
  head.Close();
  return Mask(running);
}

// Returns the target's GlazingID, 0 when the database work failed and was rolled back, or -1 when
// the data were imported but the recalculation did not succeed. LockCountExceeded is thrown on
// instead, after this method's own rollback.
std::int32_t CGlassRS::ImportOpticalData(CP5GlazingProperties* source, bool reportMissing, DaoDatabase* sourceDb,
                                         bool backEqualsFront, DaoDatabase* targetDb, bool recalculate,
                                         std::int32_t newID) {
  if (!sourceDb) {
    sourceDb = &GetPrismoDatabase();
    backEqualsFront = true;
  }
  if (!targetDb) targetDb = &GetMainDatabase();
  // Compared by address, so passing the PRISMO database explicitly has the same effect here as
  // passing none. It does not switch backEqualsFront on, however; only the default does.
  const bool fromPrismo = sourceDb == &GetPrismoDatabase();
  if (newID < 0) newID = source->m_NFRC_ID;
  // Holds to the end of the method, so that the record is reloaded and recalculated with its real
  // thickness.
  NominalThicknessOff nominalOff;

  // Needed after a failure, when m_ID may already hold newID.
  const std::int32_t originalID = m_ID;
  std::int32_t targetGlazingID = 0;
  // The glass's optical data, however many spectral rows, in one transaction.
  const fenrik::dao::LockLimitForRun wholeGlass(targetDb);
  Transactions transactions;
  try {
    // Everything below lands together or not at all: a failure leaves the library as it was.
    transactions.Begin(targetDb);
    transactions.Begin(m_pDatabase);
    {
      CP5GlazingProperties target(targetDb);
      if (!OpenHead(target, newID)) {
        target.AddNew();
        target.m_NFRC_ID = newID;
        target.MarkFieldDirty(&target.m_NFRC_ID, false);
        target.Update();
        // After an Update that ends an AddNew, a DAO recordset does not stand on the new row. It
        // has to be read again and found before its GlazingID can be used.
        target.Requery();
        if (!target.FindByID(newID, false))
          throw DaoException(fenrik::dao::DaoErrorCode::NoCurrentRecord, "The new optical data row cannot be found.",
                             "CGlassRS::ImportOpticalData");
      }
      target.CopyFieldValues(source);
      if (fromPrismo) {
        // A source without chromogenic states keeps the copied type; only its read may fail so,
        // a refused write of the target fails the import.
        std::optional<std::int32_t> stateType;
        try {
          CChromogenicsRS states(sourceDb);
          states.Open(dbOpenDynaset, "SELECT * from Chromogenics where GlzID=" + std::to_string(source->m_GlazingID));
          if (!states.IsEOF()) stateType = states.m_GlazingTypeID;
          states.Close();
        } catch (const DaoException&) {
        }
        if (stateType) {
          target.Edit();
          target.m_GlazingTypeID = *stateType;
          target.MarkFieldDirty(&target.m_GlazingTypeID, false);
          target.Update();
        }
      }
      target.Edit();
      // Set once more after the copy, so that the row keeps newID even when the source carries a
      // different NFRC_ID.
      target.m_NFRC_ID = newID;
      target.MarkFieldDirty(&target.m_NFRC_ID, false);
      target.Update();
      targetGlazingID = target.m_GlazingID;
      target.Close();
    }

    // The old rows go first, or a second import would leave two sets under one GlazingID. Rows
    // with another AngleIndex are not touched.
    targetDb->Execute("DELETE from SpectralData where GlazingID=" + std::to_string(targetGlazingID) +
                          " and AngleIndex=1",
                      dbFailOnError);
    {
      CP5SpectralDataRS from(sourceDb, backEqualsFront);
      from.Open(dbOpenForwardOnly, CP5SpectralDataRS::NormalRowsSql(source->m_GlazingID, false), dbReadOnly);
      CP5SpectralDataRS to(targetDb, false);
      to.Open(dbOpenDynaset, CP5SpectralDataRS::NormalRowsSql(targetGlazingID, false));
      if (from.IsEOF() && reportMissing)
        ShowMessage(LoadResString(122) + " " + std::to_string(source->m_NFRC_ID));
      for (; !from.IsEOF(); from.MoveNext()) {
        to.AddNew();
        to.CopyFieldValues(&from);
        // The copied row would otherwise belong to the source's GlazingID, which means nothing in
        // the target database.
        to.m_GlazingID = targetGlazingID;
        to.MarkFieldDirty(&to.m_GlazingID, false);
        to.m_Tb = from.m_Tb;
        to.MarkFieldDirty(&to.m_Tb, false);
        to.Update();
      }
      to.Close();
      from.Close();
    }

    // An edit the caller has already opened is used as it is, but the Update below ends it.
    if (GetEditMode() == dbEditNone) Edit();
    Assign(*this, m_ID, newID);
    if (backEqualsFront) Assign(*this, m_Name, source->m_FileName);
    Assign(*this, m_ProductName, source->m_ProductName);
    Assign(*this, m_Thickness, source->m_Thickness);
    Assign(*this, m_Conductivity, source->m_Conductivity);
    Assign(*this, m_Manufacturer, source->m_Manufacturer);
    Assign(*this, m_Tir, source->m_TIR);
    Assign(*this, m_emis1, source->m_ef);
    Assign(*this, m_emis2, source->m_eb);
    if (fromPrismo) {
      if (RunningProgram().m_iP5DBChoice == 1) {
        Assign(*this, m_Source, LoadResString(32785) + " " + LoadResString(32781) + " v" + source->m_Database_Version);
      } else {
        // The protection bit is added to the status, leaving its other bits as they were.
        Assign(*this, m_Status, m_Status | kStatusProtected);
        Assign(*this, m_Source, LoadResString(32785) + " v" + source->m_Database_Version);
      }
    }
    // A single space stands for no certification; TrimLeft turns it into empty text, so
    // LoadSpectralData raises no checksum warning for it.
    Assign(*this, m_Certification, source->m_Acceptance.empty() ? std::string(" ") : source->m_Acceptance);
    // Without this flag LoadSpectralData returns at once and the rows just copied would not be
    // used.
    Assign(*this, m_SpectralData, static_cast<std::int32_t>(1));
    Update();
    transactions.Commit();
  } catch (const DaoException& e) {
    transactions.Rollback();
    // Too many rows changed in the caller's transaction: only the caller can end it.
    if (e.Code() == fenrik::dao::DaoErrorCode::LockCountExceeded) throw;
    AddInfoToDefaultLog("The optical data of NFRC_ID " + std::to_string(source->m_NFRC_ID) +
                        " could not be imported; the library is unchanged: " + e.Description());
    try {
      if (GetEditMode() != dbEditNone) CancelUpdate();
      Requery();
      // Puts the recordset back on the record it started from, as the rollback has undone the new
      // ID in the table but not in the members.
      FindID(originalID);
    } catch (const DaoException&) {
    }
    return 0;
  }

  // Runs after the commit, so a failed calculation does not undo the import; the record then keeps
  // its earlier calculated values.
  if (recalculate && CalcOpticalProperties(false) != 0) return -1;
  return targetGlazingID;
}

// Fills Tb of this glass with T of a second glass measured from the other side, pairing the rows
// by position. If the two sets do not fit together, Tb becomes T throughout. A mismatch is
// reported by message only, and the result is 0 in that case as well.
int CGlassRS::ValidateSpectralData(std::int32_t backSourceNFRCID, bool reportMissing, DaoDatabase* sourceDb,
                                   DaoDatabase* targetDb, bool recalculate) {
  if (!sourceDb) sourceDb = &GetPrismoDatabase();
  if (!targetDb) targetDb = &GetMainDatabase();

  std::int32_t targetGlazingID = -1;
  {
    CP5GlazingProperties head(m_pDatabase);
    if (OpenHead(head, m_ID)) targetGlazingID = head.m_GlazingID;
    head.Close();
  }
  std::int32_t sourceGlazingID = -1;
  {
    CP5GlazingProperties head(sourceDb);
    if (OpenHead(head, backSourceNFRCID)) sourceGlazingID = head.m_GlazingID;
    head.Close();
  }

  CP5SpectralDataRS target(targetDb, false);
  target.Open(dbOpenDynaset, CP5SpectralDataRS::NormalRowsSql(targetGlazingID, true));
  CP5SpectralDataRS source(sourceDb, true);
  source.Open(dbOpenForwardOnly, CP5SpectralDataRS::NormalRowsSql(sourceGlazingID, true), dbReadOnly);
  if (source.IsEOF() && reportMissing) ShowMessage(LoadResString(122) + " " + std::to_string(m_ID));

  bool mismatch = false;
  for (; !source.IsEOF(); source.MoveNext()) {
    if (target.IsEOF()) {
      // The remaining source rows are only run through; one row too many is already enough for a
      // mismatch.
      mismatch = true;
      continue;
    }
    // The wavelengths must be exactly equal. The value is still written, as the second pass
    // replaces it.
    if (target.m_Wavelength != source.m_Wavelength) mismatch = true;
    target.Edit();
    target.m_Tb = source.m_T;
    target.MarkFieldDirty(&target.m_Tb, false);
    target.Update();
    target.MoveNext();
  }
  // Rows left over in the target count as a mismatch too. With three target rows and two source
  // rows, all three get Tb = T, including the two already filled.
  if (!target.IsEOF() || mismatch) {
    target.Requery();
    for (; !target.IsEOF(); target.MoveNext()) {
      target.Edit();
      target.m_Tb = target.m_T;
      target.MarkFieldDirty(&target.m_Tb, false);
      target.Update();
    }
    ShowMessageText(
        "The spectral data for the Tb PRISMO record is inconsistent with the spectral data for Tf. Tb will be set to "
        "Tf at all wavelengths.");
  }
  source.Close();
  target.Close();

  if (recalculate) {
    // Only the back transmittances depend on Tb, so the front results are left alone.
    CalcOpticalProperties(true);
    ClearCollectedMessages();
  }
  return 0;
}

// Calculates the glass as a system of one layer. With backOnly the layer is reversed, so the
// engine's Tsol and Tvis are those from the back. The engine is global, and its layer, sizes and
// results are overwritten.
int CGlassRS::CalcOpticalProperties(bool backOnly) {
  // Must come before PrepareLayerSpectra, which writes into the current block and loads no spectra
  // if there is none.
  CurrentSpectralBlock block;
  TheF4Engine().LayerCount = 1;
  TheF4Engine().GlazingHeight = thePreferences.NominalGlazingHeight;
  TheF4Engine().GlazingWidth = thePreferences.NominalGlazingWidth;
  TheF4Engine().Diffusing = m_Specularity == 1;
  SetLayerDataOffset(0);
  if (PrepareLayerSpectra(&TheF4Engine().Layers[0], backOnly, 0, true) != 0) return -1;
  // Cleared so that numbers of an earlier calculation cannot be taken for this one's.
  TheF4Engine().Results = F4GlzSysResults{};
  if (RunF4CalcForGlzSys(0, 0) != 0) {
    // Without results the stored values stay as they are.
    AddInfoToDefaultLog("The optical calculation of glass " + std::to_string(m_ID) + " did not run.");
    return -1;
  }
  const F4GlzSysResults& r = TheF4Engine().Results;
  const bool began = GetEditMode() == dbEditNone;
  if (began) Edit();
  if (backOnly) {
    Assign(*this, m_Tsol2, r.Tsol);
    Assign(*this, m_Tvis2, r.Tvis);
  } else {
    Assign(*this, m_Tsol, r.Tsol);
    // The front calculation sets the back transmittance equal to the front one. A glass whose
    // sides differ therefore needs the backOnly run after it, not before.
    Assign(*this, m_Tsol2, r.Tsol);
    Assign(*this, m_Rsol1, r.Rsol1);
    Assign(*this, m_Rsol2, r.Rsol2);
    Assign(*this, m_Tvis, r.Tvis);
    Assign(*this, m_Tvis2, r.Tvis);
    Assign(*this, m_Rvis1, r.Rvis1);
    Assign(*this, m_Rvis2, r.Rvis2);
    Assign(*this, m_emis1, r.Emis1);
    Assign(*this, m_emis2, r.Emis2);
    std::int32_t color = 0;
    for (int i = 0; i < 3; ++i) {
      const int c = std::clamp(static_cast<int>(r.Color[i]), 0, 255);
      // The first component takes the lowest byte: 255, 128 and 0 give 255 + 128 * 256 = 33023.
      // Clamping keeps a component from spilling into its neighbour's byte.
      color |= c << (8 * i);
    }
    Assign(*this, m_Color, color);
  }
  if (began) Update();
  return 0;
}

namespace {

bool TableHasID(DaoDatabase& db, const std::string& table, std::int32_t id) {
  // A database without the table counts as one without the ID, where a query would fail.
  if (!db.HasTable(table)) return false;
  DaoRecordset rs(&db);
  rs.Open(dbOpenSnapshot, "SELECT [ID] FROM [" + table + "] WHERE [ID]=" + std::to_string(id), dbReadOnly);
  return !rs.IsEOF();
}

}  // namespace

bool OpticalDataIDUsedElsewhere(DaoDatabase& db, const std::string& table, std::int32_t id) {
  const bool glass = table == "Glass" || table == "glass";
  // Looks in the opposite library only. Any table name other than the two spellings of Glass is
  // treated as the shade side.
  return TableHasID(db, glass ? "ShadeMaterial" : "Glass", id);
}

std::int32_t FreeOpticalDataID(DaoDatabase& db, std::int32_t id) {
  while (TableHasID(db, "Glass", id) || TableHasID(db, "ShadeMaterial", id)) ++id;
  // With 10 used in Glass and 11 in ShadeMaterial, a search from 10 gives 12. The ID is not
  // reserved, so it is free only until someone stores a record under it.
  return id;
}

void CGlassRS::DeleteOpticalData(std::int32_t glassID) {
  // The optical data of an ID the other library also holds are that record's as well.
  if (m_pDatabase && OpticalDataIDUsedElsewhere(*m_pDatabase, GetTypeNameID() == 259 ? "ShadeMaterial" : "Glass", glassID)) return;
  std::int32_t glazingID = 0;
  {
    CP5GlazingProperties head(m_pDatabase);
    if (OpenHead(head, glassID)) {
      // Read before the head is deleted, because it is the only link to the spectral rows.
      glazingID = head.m_GlazingID;
      head.Delete();
    }
    head.Close();
  }
  // Zero means that no head was found, and then there are no spectral rows to look for.
  if (glazingID > 0)
    m_pDatabase->Execute("Delete from SpectralData where GLazingID=" + std::to_string(glazingID), dbFailOnError);
}

void CGlassRS::DeleteChromogenicReferences() {
  std::int32_t glazingID = 0;
  {
    CP5GlazingProperties head(m_pDatabase);
    // The states are reached through the head's GlazingID, so this has to run before
    // DeleteOpticalData removes the head.
    if (!OpenHead(head, m_ID)) return;
    glazingID = head.m_GlazingID;
    head.Close();
  }
  const std::string query = "Select * from Chromogenics where GlzID = " + std::to_string(glazingID);
  CChromogenicsRS states(m_pDatabase);
  states.Open(dbOpenDynaset, query);
  while (!states.IsEOF()) {
    try {
      // Deletes the whole group under that ParentID, including states that point to other
      // glazings. If the glazing is in several groups, each pass removes one.
      m_pDatabase->Execute("Delete from Chromogenics where ParentID = " + std::to_string(states.m_ParentID),
                           dbFailOnError);
    } catch (const DaoException&) {
      // A refused delete ends the work without an error to the caller; groups already removed stay
      // removed.
      break;
    }
    // A delete that removed nothing would find the same row again for ever.
    if (m_pDatabase->GetRecordsAffected() == 0) break;
    // The open recordset may still stand on a deleted row, so the query is run again for what is
    // left.
    states.Close();
    states.Open(dbOpenDynaset, query);
  }
  states.Close();
}

void CGlassRS::WritePrismoFile(const std::string& folder) {
  if (m_SpectralData == 0) return;
  namespace fs = std::filesystem;
  // The record's name becomes a plain file name in folder: no separators, no dot names.
  std::string name = MakeValidFileName(m_Name);
  // Control characters are replaced here in addition to what MakeValidFileName does.
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20) c = '_';
  const bool onlyDots = name.find_first_not_of('.') == std::string::npos;
  fs::path file;
  bool usable = !name.empty() && !onlyDots;
  if (usable) {
    // Whatever the name held, the file must land directly in folder.
    fs::path dir = fs::path(folder).lexically_normal();
    // A folder given as "out/" keeps an empty last part after normalising. It is cut off, or the
    // comparison with the file's parent path would fail.
    if (!dir.empty() && dir.filename().empty()) dir = dir.parent_path();
    file = (dir / name).lexically_normal();
    usable = file.parent_path() == dir && file.filename() == fs::path(name);
  }
  std::FILE* out = usable ? OpenOutputFile(file, "wb") : nullptr;
  if (!out) {
    ShowMessage(LoadResString(258));
    return;
  }
  // The text is collected in memory and written in one go at the end, with CR LF line ends
  // whatever the platform, as the file is opened in binary mode.
  std::string text;
  const auto line = [&text](const std::string& s) { text += s + "\r\n"; };
  if (m_Certification.find('#') != std::string::npos) line("NFRC xxxx");
  line("SI microns");
  line(Fixed6(m_Thickness));
  line(Fixed6(m_Conductivity));
  line("Tir=" + Fixed6(m_Tir));
  line("Emis= " + Fixed6(m_emis1) + " " + Fixed6(m_emis2));
  try {
    CP5GlazingProperties head(m_pDatabase);
    if (OpenHead(head, m_ID)) {
      CP5SpectralDataRS rows(m_pDatabase, false);
      rows.Open(dbOpenForwardOnly, CP5SpectralDataRS::NormalRowsSql(head.m_GlazingID, false), dbReadOnly);
      for (; !rows.IsEOF(); rows.MoveNext())
        line(Fixed6(rows.m_Wavelength) + " " + Fixed6(rows.m_T) + " " + Fixed6(rows.m_Rf) + " " + Fixed6(rows.m_Rb));
      rows.Close();
    }
    head.Close();
  } catch (...) {
    // If reading the spectra fails, what was collected so far is still written and the file closed
    // before the error goes on to the caller.
    std::fputs(text.c_str(), out);
    std::fclose(out);
    throw;
  }
  std::fputs(text.c_str(), out);
  std::fclose(out);
}
