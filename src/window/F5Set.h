#pragma once
// The window record (table Window): one whole window of one or two lites, four or seven frame
// sections, optional dividers and a set of environmental conditions. Rows are keyed by
// (ID, ChromicsIndex): 0 is the base state the user edits, other values the chromogenic states
// the calculation writes. Child rows: GlzSysList (per lite and state), FrameList (per frame
// section), DividerList (per lite), WindowDeflectionResults (one per window).
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/ThreadBinding.h"
#include "database/F5DaoRecordset.h"
#include "geometry/WindowLayoutRule.h"
#include "platform/dao/DaoDatabase.h"
#include "glzsys/engine/F4Model.h"
#include "glzsys/ChromogenicState.h"
#include "window/CondensationIndex.h"
#include "window/WindowFields.h"
#include "window/WindowResultCheck.h"

// The window's face in millimetres, as the area sweep builds it: the 4 corners of each frame
// section (x, y pairs) with whether the member runs horizontally, and each lite's vision area.
struct WindowShape {
  float polygons[8][8] = {};
  bool horizontal[8] = {};
  float lites[2][4] = {};  // left, top, right, bottom
};

// The window editor's picture in pixels.
struct WindowPicture {
  struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
  };
  struct Bar {
    Rect rect;
    int lite = 0;
  };
  int nFrames = 0, nLites = 0;
  int polygons[8][8] = {};
  int shadowsA[8][8] = {};
  int shadowsB[8][8] = {};
  Rect lites[2];
  std::vector<Bar> bars;
  // The number of divider bars drawn.
  int barCount() const { return static_cast<int>(bars.size()); }
};

class CEnvCondRS;
class CFrameRS;
class CGlzSysRS;
class CWintypeRS;

class CF5Set : public CF5ListDaoRecordset, public WindowFields, public CondensationResults {
 public:
  explicit CF5Set(fenrik::dao::DaoDatabase* db = nullptr);

  std::int16_t m_ChromicsIndex = 0;

  // Areas in m2, per frame section (8) and per lite (2); -1 while not computed.
  float frame_areas[8];
  float edge_areas[8];
  float div_areas[2] = {};
  float div_edge_areas[2] = {};
  float glass_areas[2] = {};
  float glass_edge_areas[2] = {};

  bool m_UseDefaultDividers = false;  // divider counts always from the window size
  bool m_IgnoreDividers = false;      // stored divider counts read as 0
  int m_LayoutID = -1;                // cached LayoutID of the window type

  // ---- Record -----------------------------------------------------------------------------
  using CF5ListDaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  bool FindID(std::int32_t id, std::int32_t index = 0) override { return FindIndex(id, index, false); }
  std::uint32_t GetTypeNameID() override { return 110; }
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;
  std::int32_t GetTimestamp() override { return m_Timestamp; }
  void SetTimestamp(std::int32_t time) override;
  int GetIndex() override { return m_ChromicsIndex; }
  std::int32_t GetStatus() override { return m_Status; }
  std::string GetTableName() override { return "Window"; }
  std::string GetRecordErrors() override { return GetRecordErrorsForID(m_ID); }
  std::string GetRecordErrorsForID(std::int32_t id) override;
  std::string GetReferenceErrors() override { return GetReferenceErrorsForID(m_ID); }
  std::string GetReferenceErrorsForID(std::int32_t id) override;
  // Whether the row's results are current: no out-of-date bit, and every record it was calculated
  // from as it was then, its lites' glazing systems' records included (resultcurrency).
  bool IsUpToDate() override;
  // True while the window's results are current (IsUpToDate).
  bool HasCurrentResults() { return IsUpToDate(); }
  // Whether the stored out-of-date bit is clear (during a calculation: the run so far succeeded).
  bool HasCurrentBit() const { return (m_Status & kStatusOutOfDate) == 0; }
  std::vector<void*> GetResultFields() override;
  CF5RecordsetList GetResultRecordsets() override;
  std::int32_t GetParentID() override { return m_ID; }
  std::int32_t GetRefID() override { return 0; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  void SetRefID(std::int32_t) override {}
  void ClearFields() override;
  bool FindIndex(std::int32_t id, int chromicsIndex, bool create) override;
  std::string IndexCriteria(std::int32_t id, int chromicsIndex) const override;
  int StoredIndex(int index) const override { return index; }

  void OpenByIDs(const std::vector<long>& ids);
  bool OpenByID(long id);

  // ---- Layout -------------------------------------------------------------------------------
  int GetLayoutID();
  int GetSizeID();
  void GetFrameInfo(int& nFrames, int& nVisHor, int& nVisVer);
  int GetNumFrames();
  int GetNumVisionAreas();
  void UpdateNVisionAreas();
  // The glazing system of a lite, in every state of the window: its base row's (a state row's
  // column holds -1 on the chromogenic lite of the switching state). 0 when the lite has no row.
  // Every reader of a lite's system takes it from here, in the state LiteSystemState gives.
  long GetGlzSysID(int lite);
  // 0 when a row is missing, 2 for a mullion, else 1; both outputs -1 first.
  int GetFrameGlzSysIDs(int section, long& first, long& second);
  // The glazing system of the lite's base-state row (nothing when it has none), read once while
  // the table GlzSysList is unchanged inside a transaction.
  std::optional<std::int32_t> BaseLiteSystem(int lite);
  // The state row of the lite's glazing system that this window row is calculated with: in a
  // measured or the switching state of a window with a chromogenic lite, a lite on a plain
  // system takes its only row (0); every other lite takes the row of the window row's own state.
  std::int32_t LiteSystemState(int lite);
  int GetStoredNumDividers(int lite, bool vertical);
  int GetNumDividers(int lite, bool vertical);
  // The count of one direction that GetNumDividers gives for a stored count.
  int NumDividersFromStored(int stored, bool vertical);
  void SetNumDividers(int lite, bool vertical, int count);
  bool HasDividers(int lite);
  bool HasAnyDividers();
  bool HasShadingLayers();

  // ---- Status -------------------------------------------------------------------------------
  // stamp false: the bit alone is written, as a refused calculation leaves the row (no Timestamp).
  void SetResultsOutOfDate(bool outOfDate, bool stamp = true);
  // After a refused run whose writes were undone: the row read again as stored, with the
  // out-of-date bit set and nothing else written (no Timestamp either).
  void MarkRefusedRun();
  // Set by Calc: the run calculated chromogenic states, each in its own rows (a refused state
  // leaves the others' results, so such a run is not undone).
  bool m_CalcChromogenic = false;
  void CheckComponentTimestamps();
  // The first conditions, glazing system (or a record it uses), divider or frame of this window
  // that changed (or went missing) after its calculation, named in a sentence; empty when none
  // did. Reads only; the stored bit is not looked at.
  std::string ChangedComponent();

  // ---- Copies and removal -------------------------------------------------------------------
  // Fields from position 2 on; an empty source text becomes Null.
  static void CopyRecordFields(fenrik::dao::DaoRecordset& dst, fenrik::dao::DaoRecordset& src);
  // src positioned; the ID used, or -1 when refused (a row copied onto itself).
  long AddRecordCopy(fenrik::dao::DaoRecordset& src, long newID, int chromicsIndex, bool overwrite);
  struct CopySource {
    fenrik::dao::DaoRecordset* src;
    long srcID, newID;
    int chromicsIndex;
    bool overwrite;
  };
  long CopyRecordFrom(const CopySource& from);
  void CopyValuesFrom(const CF5Set& other);
  // newID < 0: a free window ID (FreeRecordID). -1 when the source is missing, the copy would land
  // on itself or no ID is free; a copy that fails leaves none of its rows.
  static long CopyWindowRecord(long srcID, long newID, bool overwrite);
  void DeleteWindowChildren(long windowID);

  // ---- Validation and child rows ------------------------------------------------------------
  // (warnings, errors) of the positioned window's glazing systems. allErrors false: only the
  // warnings are wanted, and the errors may be left incomplete.
  std::pair<std::string, std::string> CheckGlazingSystems(bool allErrors = true);
  // "" when every stored value the calculation reads of this window, its frame and divider
  // rows, frames, dividers and conditions is usable; otherwise the first refusal's message.
  std::string CheckCalcInputRows();
  // "" when every lite row of the window holds whole numbers in its whole-number columns.
  std::string CheckLiteRows();
  std::string GetCalcWarnings(long id);
  std::string GetCalcWarnings() { return GetCalcWarnings(m_ID); }
  void CreateChildRows();
  // Deletes the rows of lites and frame sections the window's type does not have (of every
  // state): rows the calculation would refuse, left by a type of more lites chosen before.
  void DeleteChildRowsBeyondType();

  // ---- Geometry and areas -------------------------------------------------------------------
  // shape, when given, receives the outline the areas were computed from.
  void SetWindowGeometry(const float* framePFDs, const float* dividerPPDs, WindowShape* shape = nullptr);
  // The widths the window is laid out by, for the calculation and the window face alike: the
  // projected dimension (Pfd) of the frame record of each frame section, and of the divider
  // record of each lite with dividers (0 for a section without its row or record, and for a
  // lite without dividers).
  void ReadMemberWidths(float (&framePFDs)[8], float (&dividerPPDs)[2]);
  // Why the last SetWindowGeometry found no areas that could be calculated (a lite without
  // glass, bars that do not fit their lite), naming window and lite; "" when they can.
  std::string m_GeometryRefusal;
  // Why the last SetF4Window failed although every record was found (a glazing system refused
  // by its own reading, which said why); "" when a record is missing.
  std::string m_MappingRefusal;
  // The message of the last failed SetF4Window: the refusal above, else the missing records.
  std::string MappingFailureText() const;
  std::string GeometryRefusalText(int lite, const std::string& why) const;
  // The lites' glass the last SetWindowGeometry laid out (in mm, from the window's bottom-left
  // corner), the one layout the window face builds too.
  windowlayout::WindowLites m_Lites;
  // The areas, and the picture scaled into a box of boxWidth x boxHeight pixels (screen scale
  // factor screenScale) with its top-left corner at the origin; shadows offset by (dx, dy).
  void GetWindowGeometry(int originX, int originY, int boxHeight, int boxWidth, int shadowDx, int shadowDy,
                         double screenScale, const float* framePFDs, const float* dividerPPDs,
                         WindowPicture& picture);
  void StoreAreas();
  void CalcArea();
  void CopyWindowGeometry(const CF5Set& source);
  // The areas a reading through a read-only connection (a bulk run's worker) computes: set,
  // StoreAreas and CalcArea write nothing and SetF4Window takes the areas StoreAreas would have
  // stored from the members instead of the rows. m_AreasNotHeld is set when StoreAreas would
  // have made a row, which such a reading cannot stand in for.
  bool m_HoldAreas = false;
  bool m_AreasNotHeld = false;
  // Set by a bulk run's write-back: StoreAreas leaves the frame, lite and divider rows' areas pending,
  // for GetF4Results to store with the results in one write of each row; StorePendingAreas
  // stores those still pending as StoreAreas would have (doCalcWrite calls it once
  // GetF4Results is done or skipped).
  bool m_AreasWithResults = false;
  void StorePendingAreas();
  // Set by CalcArea with m_AreasWithResults: the projected area is stored by the row's last
  // write in doCalcWrite; StorePendingProjectedArea stores it as CalcArea would have when that
  // write was not reached (a refused or failed write-back).
  bool m_PendingProjectedArea = false;
  bool m_PendingProjectedAreaStamp = false;  // whether that area differs from the stored one
  void StorePendingProjectedArea();

  // ---- Calculation ----------------------------------------------------------------------------
  // Calculates the positioned window (every chromogenic state where a glazing system asks for
  // them). warnMsg, when given, is a zeroed buffer of 256 characters for the spectral-data
  // warning. prepareCalc's non-zero result, -1 when the chromogenic section failed, else 0.
  // The rows it writes land in one transaction (nested in the caller's when there is one); a
  // commit the file refuses undoes them and fails the window (-1) with a message.
  int Calc(bool useGlobalArea, char16_t* warnMsg = nullptr);
  // Calc inside its transaction.
  int CalcInTransaction(bool useGlobalArea, char16_t* warnMsg);
  // The glazing systems' own checks, and at most one BSDF shade in the window: 0 or -1.
  int prepareCalc();
  // The first lite whose glazing system asks for chromogenic states.
  bool hasChromicsGlazing(int& glzIndexHasChromics, long& glzIDHasChromics);
  // Calculates the chromogenic glazing system of lite chromicLite, which has no state rows yet,
  // as the glazing-system calculation does; false (with the window named) when it fails.
  bool CalcSystemFirst(long glzSysID, int chromicLite);
  // Calculates each lite's glazing system (every state of a chromogenic one) whose results a
  // changed record has made stale:
  // the window's condensation index and its report read the system's results. Why the window
  // cannot be calculated (naming the window, the system and the lite) when such a system is
  // still stale after it (its calculation refused); empty when every lite's system is current.
  std::string CalcStaleLiteSystems();
  // Stores in every row of the window (every state) the copy of each lite's glazing system and the
  // stamp of the window's conditions, which the whole run was calculated from.
  void StoreLiteSystemCopies();
  // The plain glazing systems a run of windows has looked at first (bound while it runs): each is
  // looked at and calculated once, the windows on one still stale refused without a second try.
  struct StaleSystemsTried {
    StaleSystemsTried();
    ~StaleSystemsTried();
    StaleSystemsTried(const StaleSystemsTried&) = delete;
    StaleSystemsTried& operator=(const StaleSystemsTried&) = delete;
    std::set<std::int32_t> looked;
    std::map<std::int32_t, std::string> stale;  // still stale after its calculation, and why
    StaleSystemsTried* previous;
    static StaleSystemsTried* Current();
  };
  // The state rows a chromogenic window is shown and calculated with, each made when missing
  // (Window and GlzSysList rows, as the calculation makes them). 0 when no lite asks for
  // chromogenic states, else the kind of the chromogenic layer: kGlazingTypeElectrochromic,
  // kGlazingTypeThermochromic, or 1 when the glazing system has neither. stateIndexes gets the
  // index of every measured state once per lite, states the measured states.
  int CreateChromogenicStateRows(std::vector<std::int32_t>* stateIndexes = nullptr,
                                 ChromogenicStateList* states = nullptr);
  // CreateChromogenicStateRows without the rows: the same kind and states, nothing written (a
  // window shown is left as stored).
  int FindChromogenicStates(std::vector<std::int32_t>* stateIndexes = nullptr, ChromogenicStateList* states = nullptr);
  // Removes the window's chromogenic state rows (Window and GlzSysList rows of a ChromicsIndex
  // other than 0); false when a statement failed (logged).
  bool DeleteChromogenicStateRows();
  // Calc's first steps: its log line, the checks of the input rows and prepareCalc; 0 when the
  // calculation goes on, else Calc's result.
  int CalcChecks(bool useGlobalArea, char16_t* warnMsg);
  // Calc's last steps for a window without chromogenic states.
  void CalcFinish();
  // One engine run of the positioned row: 0, or -1 when the window could not be calculated
  // (a missing record, a modelled frame that does not fit its glazing system).
  int doCalc(bool useGlobalAreas, bool doInterpolation, char16_t* warnMsg);
  // doCalc in three steps, so that the engine can run on another thread: the areas and the
  // engine's records from the rows; the engine alone on the model; the results into the rows
  // and the deflection run. Each with the window's calculation state bound.
  struct CalcSteps {
    bool useGlobalAreas = false;
    bool doInterpolation = false;
    F4EnvCondRecord windowEnv{};
    std::array<std::int16_t, kF4GlzSysSlots> deflection{};
    bool needsDeflection = false;
    int systems = 1;
    int engine = 0;
  };
  // 0 when the model is built; -1 when the window is refused (message shown).
  int doCalcModel(bool useGlobalAreas, bool doInterpolation, CalcSteps& steps);
  // The engine on the model built; never throws.
  static void doCalcEngine(CalcSteps& steps);
  // doCalc's result.
  int doCalcWrite(CalcSteps& steps, char16_t* warnMsg);
  // The zones of the positioned window as its rows store them, for the check of its result.
  WindowResultTerms ReadResultTerms();
  // Whether the engine run of the model built reads no records and writes no files, so that it
  // may run on another thread: no lite with shading layers or BSDF results, no matrix or debug
  // files. Call after doCalcModel, with the window's calculation state bound.
  static bool CalcStepsStandAlone(const CalcSteps& steps);
  // Whether the row refers to a window type, conditions, frame, lite row, glazing-system state
  // or divider that is missing: checked before a calculation writes anything.
  bool RefersToMissingRecords();
  // Copies the positioned row and what it refers to into the engine's records; true when a
  // record it refers to is missing. Throws the int -1 when a modelled frame does not fit.
  bool SetF4Window(bool doInterpolation);
  // Writes the engine's results into this row and its lite, frame and divider rows.
  void GetF4Results();
  // What GetF4Results computes for the frame and divider rows (their edge U-factors from the
  // engine's centre U-factors and the lites' edge mappings), computed ahead by a bulk run's
  // worker after the engine through its own connection; GetF4Results takes them in the turn.
  struct HeldEdgeValues {
    struct Section {
      int section = 0;
      std::int32_t frameID = 0;
      bool found = false;  // the frame record is there
      std::int32_t timestamp = 0;
      float uval = 0.0f;
      bool edgeKnown = false;
      float uedge = 0.0f;
    };
    std::vector<Section> sections;  // as GetF4Results lists the frame rows
    struct Divider {
      bool row = false;  // the lite's divider row is there
      std::int32_t dividerID = 0;
      bool known = false;
      float uval = 0.0f, uedge = 0.0f;
    };
    std::vector<Divider> dividers;  // per lite
    std::array<F4FrameRecord, 3> frameWork{};  // the model's frame work records after them
    std::optional<std::pair<std::int32_t, std::int32_t>> holds;  // the system they left mapped
  };
  // Computes them for the positioned row, with the window's state bound after its engine ran;
  // false when they cannot be told apart from the turn's (a system not mapped ahead, a lite
  // without a row or a centre U-factor, a message): the model is left as it was either way.
  bool ComputeHeldEdgeValues(HeldEdgeValues& out);
  // Set by a bulk run's write-back: the values its GetF4Results takes.
  const HeldEdgeValues* m_HeldEdges = nullptr;
  // While this thread's GetF4Results writes the frame and divider rows: the centre U-factor it
  // stored in the window's lite row (windowID, lite, chromicsIndex) of the main database, as
  // reading the row back gives it; nullopt when it wrote none there.
  static std::optional<float> LiteUvalueJustWritten(std::int32_t windowID, int lite, std::int32_t chromicsIndex);

  // ---- Condensation resistance ------------------------------------------------------------
  // Into [CI] of this row (false) or of the window's deflection-results row (true); the
  // detailed values stay in the CondensationResults members.
  void CICalc(bool deflectionResults);
  // CICalc in two steps: what it reads and computes from the rows and the areas of the
  // members, then what it stores. The first writes nothing but a missing lite or layer row.
  struct CIEvaluation {
    CIOutcome outcome;
    int count = 1;          // the conditions
    bool combined = false;  // the results below hold the combination's values
    CondensationResults results;
    std::array<float, 22> areas{};  // the members' areas it was computed with (CIAreas)
  };
  CIEvaluation EvaluateCI();
  void StoreCI(const CIEvaluation& evaluation, bool deflectionResults);
  // The frame, edge, glass, divider and divider edge areas of the members, in that order.
  std::array<float, 22> CIAreas() const;
  // Set by a bulk run's write-back: its CICalc(false) is done by this when it returns true
  // (an evaluation made ahead, stored with StoreCI).
  std::function<bool(CF5Set& row)> m_HeldCI;

  // ---- F4 window library file ---------------------------------------------------------------
  // newFile: opens path ("wb") into *file and writes the header. Appends this window's record.
  // Nothing is written through a null stream.
  void ExportToF4Library(std::FILE** file, bool newFile, const std::string& path);

 private:
  // A lite's stored divider counts (horizontal, vertical), read again only when the window or
  // the table DividerList changed since (its row is made when missing).
  std::pair<int, int> StoredDividerCounts(int lite);
  struct StoredDividerRow {
    std::int32_t window = 0;
    int lite = 0;
    fenrik::dao::DaoTableStamp stamp;
    std::pair<int, int> counts;
  };
  std::vector<StoredDividerRow> m_storedDividers;
  // The counts read under the table's stamp before stand under after (writes of the window's
  // own divider rows that store no counts and make no row came between).
  void RestampDividerCounts(const fenrik::dao::DaoTableStamp& before, const fenrik::dao::DaoTableStamp& after);
  // The list rows GetF4Results has just written, as they now hold (areas StoreAreas stored,
  // results it stored, the values it left), so that the result check and the working areas
  // after it need not read them back. A table's rows stand while its stamp shows no write
  // since but GetF4Results' own (none outside a transaction, where nothing can be told).
  struct WrittenListRow {
    bool written = false;
    float area = 0.0f, edgeArea = 0.0f, u = 0.0f, edgeU = 0.0f, tvis = 0.0f, shgc = 0.0f;
  };
  struct WrittenListRows {
    std::array<WrittenListRow, 8> frames{};
    std::array<WrittenListRow, 2> lites{}, dividers{};
    std::optional<fenrik::dao::DaoTableStamp> frameStamp, liteStamp, dividerStamp;
  };
  WrittenListRows m_WrittenRows;
  // Set by doCalcWrite while GetF4Results runs: the row's results are left in the edit for the
  // write's one update of the row (m_RowWriteHeld then says they were), instead of an update of
  // their own.
  bool m_HoldRowWrite = false;
  bool m_RowWriteHeld = false;
  // The glazing systems of the base-state lite rows GetFrameGlzSysIDs read, with the stamp of
  // the table then.
  struct BaseLiteSystems {
    std::optional<fenrik::dao::DaoTableStamp> stamp;
    std::int32_t window = 0;
    std::array<std::optional<std::int32_t>, 2> systems{};
  };
  BaseLiteSystems m_baseLiteSystems;
  std::array<bool, 8> m_PendingFrameAreas{};
  std::array<bool, 2> m_PendingGlassAreas{}, m_PendingDividerAreas{};
  // Whether the rows of table written under stamp are still as GetF4Results left them.
  bool WrittenRowsStand(const std::optional<fenrik::dao::DaoTableStamp>& stamp, const char* table) const;
  // ReadResultTerms from the rows just written; nullopt when one of them is not known so.
  std::optional<WindowResultTerms> WrittenResultTerms();
  // The layout of the window type, cached for the row.
  void SetShortColumn(std::int16_t& member, std::int16_t value);
  // A free window ID for a new record (FreeRecordID of the Window table), -1 when none is free.
  std::int32_t NewWindowID();
  // CopyWindowRecord's rows, written inside its transaction.
  static long CopyWindowRows(long srcID, long newID, bool overwrite);
  // The chromogenic kind and states of FindChromogenicStates, the missing state rows made first
  // when makeRows.
  int ChromogenicStates(std::vector<std::int32_t>* stateIndexes, ChromogenicStateList* states, bool makeRows);
};

// While one lives on a thread, what a window's reading there asks of a frame or divider record
// (whether it is there, its projected width) is kept per record and read once: a run over many
// windows that share a few. It serves inside a transaction while the record's table is
// unchanged (DaoDatabase::TableStamp).
class WindowComponentsScope {
 public:
  WindowComponentsScope();
  ~WindowComponentsScope();
  WindowComponentsScope(const WindowComponentsScope&) = delete;
  WindowComponentsScope& operator=(const WindowComponentsScope&) = delete;
  struct Entry;

 private:
  friend struct WindowComponentFacts;
  std::vector<Entry> entries_;
  ThreadBinding<WindowComponentsScope> bound_{this};
};

// While one lives on a thread, the frames and glazing-system states that the steps of one
// window's reading open (its checks, the test for missing records, its model) are opened once
// and lent to each of those steps, which only read them. A record is opened again when its
// table may have changed since (DaoDatabase::TableStamp; outside a transaction it is never
// kept), and a frame of a model file is never kept (what is read of the file may be stored in
// its row). Made around one window's reading and gone with it.
class WindowReadingStore {
 public:
  WindowReadingStore();
  ~WindowReadingStore();
  WindowReadingStore(const WindowReadingStore&) = delete;
  WindowReadingStore& operator=(const WindowReadingStore&) = delete;
  // Frame id, positioned on its row; nullptr when it is missing. own is opened on it when no
  // store can keep it.
  static CFrameRS* Frame(fenrik::dao::DaoDatabase* db, std::int32_t id, CFrameRS& own);
  // Glazing system id in state, positioned on its row; nullptr when it is missing.
  static CGlzSysRS* GlzSysState(fenrik::dao::DaoDatabase* db, std::int32_t id, std::int32_t state, CGlzSysRS& own);
  // The window type and the environmental conditions of that ID (OpenOnID), positioned.
  static CWintypeRS* WindowType(fenrik::dao::DaoDatabase* db, std::int32_t id, CWintypeRS& own);
  static CEnvCondRS* Conditions(fenrik::dao::DaoDatabase* db, std::int32_t id, CEnvCondRS& own);
  struct Records;

 private:
  std::unique_ptr<Records> records_;
  ThreadBinding<WindowReadingStore> bound_{this};
};

// Whether frame (divider) id is there, and its projected width when it is.
struct WindowComponentFacts {
  bool found = false;
  float pfd = 0.0f;
  static WindowComponentFacts Of(fenrik::dao::DaoDatabase* db, std::int32_t id, bool divider);
};

// The window-type layout of a LayoutID: nFrames, nVisHor, nVisVer.
void LayoutFrameInfo(int layoutID, int& nFrames, int& nVisHor, int& nVisVer);
// The lites (0-based) that a frame section borders: one, or both for the member between them.
std::vector<int> FrameSectionLites(int layoutID, int section);
