#pragma once
// The glass library: one row of table Glass per glass layer, with its integrated optical and
// thermal values; a layer with measured spectra also owns an optical head row and its
// normal-incidence spectral rows. This class prepares layers for the calculation (flipped or
// not), imports optical data from the PRISMO database or another library, guards certified
// data with their checksum, and writes a layer as a PRISMO text file.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/ThreadBinding.h"
#include "database/F5DaoRecordset.h"

struct F4LayerRecord;
struct SpectralArrays;
class CP5GlazingProperties;

// While one lives on a thread, the normal-incidence spectra LoadSpectralData reads there are
// kept per library file, glass and side and read once: a run over many glazing systems that
// share glasses, which sees to it that no glass record changes meanwhile (Clear). A scope that
// checks tables serves them inside a transaction only while the tables of spectral heads and rows
// are unchanged (DaoDatabase::TableStamp), and reads them again after a write to either; such a
// scope serves the calling thread alone. Each load still does everything else it does (the
// emissivities, the checksum check of certified data and its warning). The workers of a bulk run
// share the run's scope (OnThread); it is cleared only while none of them reads. A worker that
// needs a glass another one is reading waits for that read instead of reading it too.
class GlassSpectraScope {
 public:
  using OnThread = ThreadBinding<GlassSpectraScope>;
  explicit GlassSpectraScope(bool checkTables = false);
  ~GlassSpectraScope();
  GlassSpectraScope(const GlassSpectraScope&) = delete;
  GlassSpectraScope& operator=(const GlassSpectraScope&) = delete;
  // Forgets what was kept (after something that may have changed a glass record).
  void Clear();
  struct Entry;

 private:
  friend class CGlassRS;
  std::mutex mutex_;  // guards entries_ (not what they hold, which stays as it was kept) and reads_
  std::vector<std::unique_ptr<Entry>> entries_;
  // The glasses (file, ID, side) a thread is reading for entries_, and the signal that one of
  // those reads ended, kept or not.
  struct Read {
    std::string file;
    std::int32_t glassID;
    bool flipped;
  };
  std::vector<Read> reads_;
  std::condition_variable readEnded_;
  bool checkTables_;
  OnThread bound_{this};
};

class CGlassRS : public CF5DaoRecordset {
 public:
  explicit CGlassRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  std::int32_t m_Status = 0;
  std::int32_t m_Timestamp = 0;
  std::string m_Name;
  std::string m_ProductName;
  std::int32_t m_SpectralData = 0;
  std::int32_t m_AngularFunction = 0;
  float m_Thickness = 0;  // mm (nominal when the setting is on)
  float m_Tsol = 0;
  float m_Rsol1 = 0;
  float m_Rsol2 = 0;
  float m_Tvis = 0;
  float m_Rvis1 = 0;
  float m_Rvis2 = 0;
  float m_Tir = 0;
  float m_emis1 = 0;
  float m_emis2 = 0;
  float m_Conductivity = 0;
  std::string m_Comment;
  std::int32_t m_Color = 0;
  std::string m_Manufacturer;
  std::string m_Source;
  std::string m_Certification;
  float m_Tsol2 = 0;
  float m_Tvis2 = 0;
  std::int32_t m_Specularity = 0;
  std::int32_t m_MaterialID = 0;

  // The glass ID warned about last for a checksum mismatch (process-wide; -1 none yet).
  static std::int32_t s_lLastWarnedGlassID;

  void Open(int openType = fenrik::dao::AFX_DAO_USE_DEFAULT_TYPE, const std::string& sql = "",
            int options = 0) override;
  using CF5DaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  std::uint32_t GetTypeNameID() override { return 113; }
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;
  void SetTimestamp(std::int32_t time) override;
  std::int32_t GetTimestamp() override { return m_Timestamp; }
  std::string GetName() override { return m_Name; }
  std::string GetRecordErrors() override { return GetRecordErrorsForID(m_ID); }
  std::string GetRecordErrorsForID(std::int32_t id) override;

  bool SelectID(std::int32_t id);
  // False without opening when ids is empty.
  bool SelectIDs(const std::vector<std::int32_t>& ids);
  std::int32_t GetGlassID() const { return m_ID; }
  std::int32_t GetGlassTimestamp() const { return m_Timestamp; }

  // Fills the engine's layer record and, when asked, layer layerIndex (0-based) of the current
  // spectral block. 0, or -1 when the glass ID is also a shade-material ID.
  virtual int PrepareLayerSpectra(F4LayerRecord* record, bool flipped, int layerIndex, bool loadSpectra);
  // Loads the normal-incidence spectra into the block (the current one when null) and checks
  // the checksum of certified data. True when at least one spectral row was loaded.
  // With refusal, a spectral row whose values the calculation cannot use stops the loading
  // (false) and leaves its message there.
  bool LoadSpectralData(int layerIndex, bool flipped, SpectralArrays* block = nullptr, std::string* refusal = nullptr);
  // Copies a layer's optical data from sourceDb (the PRISMO database when null) into targetDb
  // (the main database when null) and fills the current glass row. Returns the target
  // GlazingID, -1 when the recalculation failed, 0 when the import failed (then nothing of it
  // is kept).
  std::int32_t ImportOpticalData(CP5GlazingProperties* source, bool reportMissing,
                                 fenrik::dao::DaoDatabase* sourceDb = nullptr, bool backEqualsFront = true,
                                 fenrik::dao::DaoDatabase* targetDb = nullptr, bool recalculate = false,
                                 std::int32_t newID = -1);
  // Sets the back transmittance of the layer's spectra from the front transmittance of record
  // backSourceNFRCID of sourceDb. Always 0.
  int ValidateSpectralData(std::int32_t backSourceNFRCID, bool reportMissing,
                           fenrik::dao::DaoDatabase* sourceDb = nullptr,
                           fenrik::dao::DaoDatabase* targetDb = nullptr, bool recalculate = false);
  // The integrated values from the spectra through a one-layer run of the engine. 0, or -1
  // when the layer could not be prepared or the engine run failed (the row then stays).
  int CalcOpticalProperties(bool backOnly);
  void DeleteOpticalData(std::int32_t glassID);
  void DeleteChromogenicReferences();
  // Writes the current layer as a PRISMO text file into folder (which ends with a separator).
  void WritePrismoFile(const std::string& folder);
  // The checksum over the layer's optical data; -1 without a head row.
  std::int32_t CalcChecksum();

  // The thickness the nominal-thickness table gives for t (t itself when the setting is off
  // or no row matches).
  static float NominalThickness(float t);

 private:
  float m_fStoredThickness = 0;   // the stored value behind a nominal one
  float m_fNominalThickness = 0;  // the nominal value put in its place
  bool m_bNominalApplied = false;
};

// Glass and shade-material records share the key of their optical data (the NFRC_ID of the
// GlazingProperties row and its spectral rows): an ID belongs to one of the two tables only.
// Whether the table other than table ("Glass" or "ShadeMaterial") holds a record with the ID.
bool OpticalDataIDUsedElsewhere(fenrik::dao::DaoDatabase& db, const std::string& table, std::int32_t id);
// The first ID from id on that neither table holds.
std::int32_t FreeOpticalDataID(fenrik::dao::DaoDatabase& db, std::int32_t id);
