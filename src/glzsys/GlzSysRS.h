#pragma once
// The glazing-system record: one row of GlzSys per (system ID, state). State 0 is the base row
// that the lists show and the editors edit; the states of a chromogenic layer and the extra
// state -1 are copies with results of their own. The layers and gaps live in GlassList,
// ShadeList and GapList.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ThreadBinding.h"
#include "database/F5DaoRecordset.h"
#include "libraries/ChromogenicProduct.h"

struct F4GlzSysRecord;
struct ChromogenicState;
struct GlzSysResultsCsvText;

// ModelOptions bits.
inline constexpr std::int16_t kModelOptionDeflection = 0x1;
inline constexpr std::int16_t kModelOptionChromogenic = 0x2;
inline constexpr std::int16_t kModelOptionSwitchingState = 0x4;
// Status bit set by the engine when the optical calculation returned its warning result.
inline constexpr std::int32_t kStatusOpticsWarning = 0x800;

// kGlazingTypeElectrochromic and kGlazingTypeThermochromic: the glazing types that make a layer
// chromogenic (libraries/ChromogenicProduct.h).

// While one lives on a thread, CGlzSysRS::GetShadingLayers reads the layers of a system once for
// each database, system and layer count while the stamp of their table stands: a window's
// reading asks for the same systems' shading layers again and again.
class CGlzSysShadingLayersScope {
 public:
  CGlzSysShadingLayersScope();
  ~CGlzSysShadingLayersScope();
  CGlzSysShadingLayersScope(const CGlzSysShadingLayersScope&) = delete;
  CGlzSysShadingLayersScope& operator=(const CGlzSysShadingLayersScope&) = delete;
  struct Kept;
  Kept& Held() { return *kept_; }

 private:
  std::unique_ptr<Kept> kept_;
  ThreadBinding<CGlzSysShadingLayersScope> bound_{this};
};

// Characters of the message buffer a caller of CGlzSysRS::Calc may pass, terminator included.
inline constexpr int kGlzSysMessageBufferSize = 256;

class CGlzSysRS : public CF5ListDaoRecordset {
 public:
  explicit CGlzSysRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  std::int16_t m_ChromicsIndex = 0;
  std::int32_t m_Status = 0;
  std::int32_t m_Timestamp = 0;
  std::string m_Name;
  std::int16_t m_NLayers = 0;
  float m_Tilt = 0, m_Keff = 0, m_Thickness = 0;
  float m_HoutWinter = 0, m_HoutSummer = 0, m_HinWinter = 0, m_HinSummer = 0;
  float m_HCinWinter = 0, m_HRinWinter = 0, m_HCinSummer = 0, m_HRinSummer = 0;
  float m_HCoutWinter = 0, m_HRoutWinter = 0, m_HCoutSummer = 0, m_HRoutSummer = 0;
  float m_ToutWinter = 0, m_ToutSummer = 0, m_TinWinter = 0, m_TinSummer = 0;
  float m_SolarWinter = 0, m_SolarSummer = 0;
  float m_UvalCenterWinter = 0, m_UvalCenterSummer = 0;
  float m_SCWinter = 0, m_SCSummer = 0;
  float m_SHGC = 0;
  float m_RHInsideWinter = 0, m_RHInsideSummer = 0, m_RHOutsideWinter = 0, m_RHOutsideSummer = 0;
  float m_RelHeatGain = 0;
  float m_Tsol = 0, m_Routsol = 0, m_Rinsol = 0;
  float m_Tvis = 0, m_Rinvis = 0;
  float m_Tdw_K = 0, m_Tdw_ISO = 0, m_Tuv = 0, m_Tir = 0;
  float m_Emishout = 0, m_Emishin = 0;
  float m_Wldom1 = 0, m_Wldom2 = 0, m_Purity1 = 0, m_Purity2 = 0;
  float m_Chrom1 = 0, m_Chrom2 = 0, m_Chrom3 = 0, m_Chrom4 = 0;
  float m_Cielab1 = 0, m_Cielab2 = 0, m_Cielab3 = 0, m_Cielab4 = 0, m_Cielab5 = 0, m_Cielab6 = 0;
  float m_Height = 1.0f, m_Width = 1.0f;
  float m_Routvis = 0;
  std::string m_BSDFPath;
  std::string m_Comment;
  std::int32_t m_EnvConditions = 0;
  std::int32_t m_EnvTimestamp = 0;
  std::int32_t m_Color = 0;
  std::string m_Manufacturer;
  std::string m_Certification;
  std::int16_t m_ModelOptions = 0;

  // ---- Overrides of the database layer -------------------------------------------------------
  using CF5ListDaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  bool FindID(std::int32_t id, std::int32_t chromicsIndex = 0) override { return FindIndex(id, chromicsIndex, false); }
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  std::uint32_t GetTypeNameID() override;
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;
  std::int32_t GetTimestamp() override { return m_Timestamp; }
  void SetTimestamp(std::int32_t time) override;
  std::string GetName() override { return m_Name; }
  int GetIndex() override { return m_ChromicsIndex; }
  std::int32_t GetStatus() override { return m_Status; }
  std::string GetTableName() override { return "GlzSys"; }
  // Whether the row's results are current: no out-of-date bit, and every record it was calculated
  // from as it was then (resultcurrency::WhyNotCurrent).
  bool IsUpToDate() override;
  std::vector<void*> GetResultFields() override;
  CF5RecordsetList GetResultRecordsets() override;
  std::int32_t GetParentID() override { return m_ID; }
  std::int32_t GetRefID() override { return 0; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int chromicsIndex) override;
  void ClearFields() override;
  // FindIndex (id, chromicsIndex, create) of the list base positions on the row of that ID
  // and state; create adds it with default fields.
  std::string IndexCriteria(std::int32_t id, int chromicsIndex) const override;

  // Called when the current row was written as Update writes it without Update being called (the
  // write-back's keyed write of the result columns): what an override of Update notes of its
  // writes, it notes here.
  virtual void NoteRowWritten() {}

  // ---- Selections ----------------------------------------------------------------------------
  bool SelectState(std::int32_t id, std::int32_t chromicsIndex);
  // The base rows of the IDs in ID order; false without opening when ids is empty.
  bool SelectIDs(const std::vector<std::int32_t>& ids);

  // ---- Options and status ----------------------------------------------------------------------
  bool HasModelOption1() const { return (m_ModelOptions & kModelOptionDeflection) != 0; }
  bool GetChromogenicOption() const { return (m_ModelOptions & kModelOptionChromogenic) != 0; }
  bool HasExtraStateOption() const { return (m_ModelOptions & kModelOptionSwitchingState) != 0; }
  bool TestStatusBit11() const { return (m_Status & kStatusOpticsWarning) != 0; }
  void SetModelOption1(bool on);
  void SetChromogenicOption(bool on);
  void SetModelOption4(bool on);
  // stamp false: the bit alone is written, as a refused calculation leaves the row (no Timestamp).
  void SetCalcFailed(bool failed, bool stamp = true);

  // ---- Layer queries ---------------------------------------------------------------------------
  // The glazing type of the base layer at layer (0-based) and its glazing product; 1 and 0 for
  // a shading layer, a missing row or glass, or a database error.
  int GetLayerKind(int layer, std::int32_t* glazingID);
  // The glazing product of the glass of the layer's row of state chromicsIndex; -1 when the row,
  // its glass or its product is missing, or the row is a shading layer.
  std::int32_t GetLayerGlazingProduct(int layer, int chromicsIndex);
  // 0-based positions of the shading layers of the base state, ascending.
  std::vector<int> GetShadingLayers();
  bool HasShadingLayers() { return !GetShadingLayers().empty(); }
  bool HasDiffusingGlassLayer();
  std::vector<std::string> GetShadeBSDFPaths();
  std::string GetCsvFileName();

  // ---- Calculation model ---------------------------------------------------------------------
  // Builds the calculation record of the current row into out (slot: the glazing system's slot
  // in the window). Returns true on FAILURE; errorOut (when given) then receives 32892, 274 or
  // -1 where those apply. See the source for the steps.
  bool MapF4(F4GlzSysRecord* out, int slot, bool fillEnvironment, bool loadSpectra, int* errorOut,
             bool createOpticsCacheEntry, bool checkChromogenic);
  // Writes the current row into the F4 glazing-system library file: with writeHeader the file
  // is opened at path first and its header written. 0 when written, 1 when the system has more
  // than 6 layers (message, nothing written for it), -1 when the file could not be opened or
  // written (message).
  int WriteF4GlazingSystemLibrary(std::FILE** file, bool writeHeader, const std::string& path);

  // ---- Calculation -----------------------------------------------------------------------------
  // Calculates this system: every state of its chromogenic layer, the switching state and the
  // thermochromic iteration where its options ask for them. messages, when given, is a zeroed
  // buffer of kGlzSysMessageBufferSize characters that receives the spectral-data note. 0 when
  // every calculation succeeded, -1 when one failed, or prepareCalc's non-zero result.
  int Calc(bool interactive, bool angular, char16_t* messages = nullptr);
  // After a failed calculation's rows were rolled back: the base row reread as stored and marked
  // out of date.
  void MarkRolledBackFailure();
  // "Glazing system <ID> has no layer <position + 1>.": a layer without its base GlassList row,
  // which refuses the system, plain or chromogenic.
  std::string NoLayerRowText(int position) const;
  // A layer row that says it is a shade (ShadeFlag) without its ShadeList row.
  std::string NoShadeRowText(int position) const;
  // Calculates the row the recordset stands on: 0, or -1 after a failure.
  int doCalc(bool interactive, bool angular, bool checkChromogenic, char16_t* messages = nullptr);

  // doCalc in its three steps, so that a run of many systems can calculate several at once:
  // the model from the records (on the thread that owns the database), the engine (any thread,
  // with the system's calculation state bound: it touches no record), and the write-back (on
  // the database's thread again, in a row transaction). doCalc is the three in a row.
  struct CalcSteps {
    bool interactive = false;
    bool angular = false;
    std::int16_t savedDeflectionModel = 0;
    int engine = 0;
    bool engineThrew = false;
    // The results file's closing block, formatted where the engine ran (FormatResultsCsvAhead);
    // the write-back appends it when the row then holds the values it was formatted from.
    std::shared_ptr<const GlzSysResultsCsvText> resultsCsv;
  };
  // 0 when the model is built; -1 when it is refused (the row is marked failed).
  int doCalcModel(bool interactive, bool angular, bool checkChromogenic, CalcSteps& steps);
  // The engine on the model built; never throws.
  static void doCalcEngine(CalcSteps& steps);
  // After doCalcEngine, on the thread that ran it: the results file's closing block from the
  // engine's results as the write-back stores them, so that the write-back need not format it.
  static void FormatResultsCsvAhead(CalcSteps& steps);
  // The write-back of the engine's results into the rows, committed in transaction when whole
  // (rolled back otherwise): 0, or -1 after a failure.
  int doCalcWrite(CalcSteps& steps, char16_t* messages, class CGlzSysRowTransaction& transaction);
  // Whether the system's calculation takes the three steps alone: no chromogenic states, no
  // deflection run, on the specular path, without debug or matrix files. Call after
  // doCalcModel, with the system's calculation state bound.
  bool CalcStepsStandAlone() const;
  // The checks before a calculation: 0 when it may go on, -1 when it must not (message shown).
  // layerID receives the ID of the shading layer the cellular-shade steps concern, or -1.
  int prepareCalc(int* layerID);
  // Whether a shading layer of the system needs a KALDE run; the out values describe the last
  // such layer, basisCount the number of BSDF bases that differ from the first one read.
  bool requireKaldeCalc(int* basisCount, int* layerPosition, int* layerID, std::string* path);
  // Whether a shading layer of the system has a generated BSDF (the last such layer's path and ID).
  bool FindGeneratedBSDFLayer(std::string* path, int* layerID);
  // Appends the closing block of the results CSV of the system's current row to path. writtenAbsSol:
  // the layers' AbsSol as this calculation stored them (WriteGlzSysAngularAndBsdf), when known
  // for every layer; else the layer rows are read (and a missing one added).
  // ready: a block formatted ahead, appended in place of formatting when its values are those.
  static void WriteResultsCsv(const std::string& path, CGlzSysRS& glazingSystem,
                              const std::vector<float>* writtenAbsSol = nullptr,
                              const GlzSysResultsCsvText* ready = nullptr);
  // Validation texts, empty when there is nothing to report.
  std::string GetRecordErrorsForID(std::int32_t id) override;
  std::string GetReferenceErrorsForID(std::int32_t id) override;
  std::string GetCalcWarningsForID(std::int32_t id);
  std::string GetRecordErrors() override { return GetRecordErrorsForID(m_ID); }
  std::string GetReferenceErrors() override { return GetReferenceErrorsForID(m_ID); }
  std::string GetCalcWarnings() { return GetCalcWarningsForID(m_ID); }

  // ---- Record operations -----------------------------------------------------------------------
  // Every field after ID and ChromicsIndex from source's current row.
  void CopyFieldsFrom(fenrik::dao::DaoRecordset* source);
  // Copies source's current row into destination at the first free ID from firstID on (with
  // overwrite: at firstID itself when it exists). Any list recordset. The ID used.
  static std::int32_t CopyRecordToFreeId(CF5ListDaoRecordset& destination, fenrik::dao::DaoRecordset& source,
                                         std::int32_t firstID, int chromicsIndex, bool overwrite);
  // Copies row (sourceID, chromicsIndex) of source into this table as newID (negative: after
  // source's last ID). The ID used, or -1 when source has no such row.
  std::int32_t DuplicateRecord(CGlzSysRS& source, std::int32_t sourceID, std::int32_t newID, int chromicsIndex,
                               bool overwrite);
  // Deletes the child rows of system id and its state rows (not its base row).
  void DeleteGlzSysChildren(std::int32_t id);
  // Deletes system id's rows of every state-independent child table (shades, gaps, deflection
  // inputs and results, angular layer results) that lie outside its layers: a layer row beyond
  // layer `layers`, a gap row beyond gap `layers` - 1, or an index below 1. A table the library
  // lacks is skipped and a statement the library refuses is ignored: the next one still runs.
  // The rows of GlassList, kept per state, are left to the caller.
  static void DeleteRowsBeyondLayers(fenrik::dao::DaoDatabase& db, std::int32_t id, int layers);
  void WriteStatesCsv(std::FILE* file);
  // Whether every glass layer's glass is certified (reads only).
  bool LayersCertified();
  bool UpdateCertification();
  float CalcThickness(bool includeOuterShades);
  void CheckReferencedTimestamps();
  // The first record this system uses that changed (or went missing) after its calculation,
  // named in a sentence; empty when none did. Reads only; the stored bit is not looked at.
  std::string ChangedReference();

 private:
  static const std::string kCertifiedMark;
  // Calc's result when it stops before its start log line has an end line.
  static constexpr int kCalcStoppedWithoutLog = -2;
  // Calc inside the transaction Calc holds around it.
  int CalcRows(bool interactive, bool angular, char16_t* messages);
  int CalcChromogenicStates(bool interactive, bool angular);
  int ThermochromicIteration(CGlzSysRS& stateRow, int chromogenicLayer, std::int32_t productID, bool interactive,
                             bool angular);
  // Gives every layer position its GlassList row of the state, naming the base row's glass or,
  // for the chromogenic layer, chromogenicGlass; rows already right are left untouched.
  void SyncStateLayerRows(int chromicsIndex, int chromogenicLayer, std::int32_t chromogenicGlass);
  // Positions stateRow on this system's row of the state (added when missing) and copies this
  // row's fields into it.
  void CopyIntoStateRow(CGlzSysRS& stateRow, int chromicsIndex);
  void CopySwitchingStateToBase();
  // Whether the glass record of a measured state's glazing product exists.
  bool StateGlassExists(const ChromogenicState& state);
  // Marks this system's row of the state as failed, when it exists.
  void MarkStateRowFailed(int chromicsIndex);
  void SetOption(std::int16_t bit, bool on);
};

// The scratch table that the cellular-shade model writer uses.
class CGlzSysScratchRS : public CF5DaoRecordset {
 public:
  explicit CGlzSysScratchRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  std::string m_Name;
  float m_Thickness = 0, m_Tsol = 0, m_Rsol1 = 0, m_Rsol2 = 0, m_Tvis = 0, m_Rvis1 = 0, m_Rvis2 = 0, m_Tir = 0;
  float m_emis1 = 0, m_emis2 = 0, m_Conductivity = 0;
  std::string m_Comment;
  std::int32_t m_Status = 0, m_Timestamp = 0, m_SpectralData = 0, m_AngularFunction = 0, m_GasFlag = 0;
  std::int16_t m_Layer = 0;
  std::string m_tag;
  std::string m_Mode;
  std::int16_t m_Flip = 0;

  using CF5DaoRecordset::GetDefaultSQL;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::string GetDefaultSQL(bool) override { return "[GlazingSystemScratch]"; }
};
