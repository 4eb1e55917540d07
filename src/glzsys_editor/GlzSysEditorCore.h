#pragma once
// The glazing-system editor's work on the database, without widgets: the layers and gaps of
// the shown system (layer count, chosen records, Flip, gap widths, openings), the states of its
// chromogenic layer, the layer table with the per-layer picture data, the cross-section layout,
// out-of-date marks and the copy of a whole system. The widgets call it and draw what it gives.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "glzsys/ChromogenicState.h"
#include "glzsys_editor/GridTable.h"
#include "libraries/GlassRS.h"

class CGlzSysRS;

inline constexpr int kMaxEditorLayers = 10;

// Layer grid columns.
enum LayerGridColumn {
  kColLabel = 0, kColKnob = 1, kColID = 2, kColName = 3, kColMode = 4, kColThick = 5, kColFlip = 6,
  kColTsol = 7, kColRsol1 = 8, kColRsol2 = 9, kColTvis = 10, kColRvis1 = 11, kColRvis2 = 12, kColTir = 13,
  kColE1 = 14, kColE2 = 15, kColCond = 16, kColOpenings = 17,
};

// What the cross-section draws of each layer and gap (layers 0 .. NLayers-1, gaps 0 .. NLayers-2).
struct LayerPicture {
  static constexpr int kSize = 100;
  std::array<float, kSize> thickness{};
  std::array<std::int32_t, kSize> colour{};
  std::array<bool, kSize> hatched{};
  std::array<bool, kSize> frontCoated{};
  std::array<bool, kSize> backCoated{};
  std::array<float, kSize> gapWidth{};
  std::array<std::int32_t, kSize> gapColour{};
  LayerPicture() { Reset(); }
  void Reset();
};

// One rectangle of the cross-section in 0.1 mm units from the picture's left edge.
struct CrossSectionPiece {
  int left = 0;
  int width = 0;
  bool gap = false;
  int number = 0;  // 1-based layer or gap number
  std::int32_t colour = 0;
  bool hatched = false;
  bool frontCoated = false;
  bool backCoated = false;
};
// The pieces of a system drawn in a picture width units (0.1 mm) wide: every layer and gap is
// rounded once to 0.1 mm, the overall width is the sum of those, and a system wider than the
// picture is scaled to fill 80 percent of it. Positions accumulate the unscaled widths, so the
// pieces always join and the whole is centred.
std::vector<CrossSectionPiece> LayoutCrossSection(const LayerPicture& picture, int layers, int width);

class GlzSysEditorCore {
 public:
  // record: the editor's recordset on the shown system's base row (not owned).
  explicit GlzSysEditorCore(CGlzSysRS* record);

  CGlzSysRS* Record() const { return m_set; }
  std::int32_t ID() const;
  int Layers() const;

  // ---- Chromogenic states ------------------------------------------------------------------------
  int m_chromLayer = -1;
  int m_chromKind = 1;               // 1 none, 9 switchable, 10 thermochromic
  std::int32_t m_chromProduct = 0;   // glazing product of the chromogenic layer
  int m_stateCount = 0;
  ChromogenicStateList m_states;
  ChromogenicState m_switching;      // the Index -1 row of the product
  CGlassRS m_customGlass;            // the "Custom" state glass (ID -2), in memory
  bool m_customGlassValid = false;
  int m_stateTab = 0;                // the selected state tab item
  std::vector<std::string> m_stateTabs;
  bool m_switchingShown = false;     // "Use switching Parameter" shown
  std::string m_switchingValue;      // the value field's text
  std::string m_switchingUnits;

  void ResetChromogenicInfo();
  // Finds the chromogenic layer and loads its states; writes no row, so that showing a record
  // leaves it as stored. Returns the error text when the system has more than one chromogenic
  // layer (the extra state rows are then deleted), else "".
  std::string RebuildChromogenicStates();
  // Adds the rows of each state (every layer's and the system's) that are still missing, each a
  // copy of the base rows with the state's glass in the chromogenic layer: on save, on Calc and
  // before an edit of a state's layer.
  void AddMissingStateRows();
  // The glass of a state of the chromogenic layer (Index -1: the switching row), 0 when none.
  std::int32_t StateGlassID(int index) const;
  // The ChromicsIndex of the state the editor shows (the state tab for a switchable layer).
  int ShownChromicsIndex() const;
  // Deletes the system's rows of the switching-parameter state (ChromicsIndex -1).
  void DeleteSwitchingStateRows();
  // Sets or clears a ModelOptions bit (the deflection or the switching-parameter option) on the
  // stored rows of the chromogenic states from the second state on (every one for a switchable
  // layer, only the second for another kind) and on the row at the switching parameter, whose
  // results no longer hold and which is marked out of date. Rows that do not exist stay missing.
  void SetStateRowsOption(std::int16_t bit, bool on);
  bool IsCustomStateShown() const { return m_chromKind == 9 && m_stateTab == 2; }

  // ---- Layer table ---------------------------------------------------------------------------------
  LayerPicture m_picture;
  // The layer grid of the shown state; also fills m_picture.
  GridTable FillLayerGrid();

  // ---- Layer edits (each returns "" or the refusal shown to the user) ---------------------------
  // Sets the layer count to n (clamped to 1..10); adding a layer gives it the first layer's
  // glass when its own is missing and a 12.7 mm gap.
  std::string SetLayerCount(int n);
  void PrepareAddedLayer(int index, std::int32_t firstGlassID);
  // A record chosen for a grid row (selector, typed ID or keypad stepping); state: the
  // ChromicsIndex the row shows.
  std::string ChooseRecord(int row, std::int32_t id);
  std::string TypeRecordID(int row, std::int32_t id);
  void StepRecord(int row, bool next);
  void SetLayerFlip(int layer, int chromicsIndex, bool flip);
  void SetLayerIsShade(int layer, bool shade);
  // Gap width typed in display units.
  void SetGapWidth(int gap, double mm);
  // Openings 0 top, 1 bottom, 2 right, 3 left, mm.
  void SetOpening(int layer, int which, double mm);
  void ClearMisplacedVentilation();

  // ---- Deflection inputs ---------------------------------------------------------------------------
  // Makes sure the system has its DeflectionInput row (input type from the template row -1) and
  // the rows its input type reads: the pressure/temperature row from the settings, or one
  // measured width per gap seeded with the gap's width.
  void LoadDeflectionInput();
  int DeflectionInputType();
  void SetDeflectionInputType(int type);
  // which: 0 initial temperature (C), 1 initial pressure (Pa), 2 atmospheric pressure (Pa).
  double DeflectionPressureTemp(int which);
  void SetDeflectionPressureTemp(int which, double value);
  // The measured deflected width of gap (0-based) in mm; "" when stored, else the refusal.
  double MeasuredGapWidth(int gap);
  std::string SetMeasuredGapWidth(int gap, double mm);
  // Finds every gap's GapList row (added when missing); a vacuum gap clears the deflection
  // option. True when a vacuum gap was found.
  bool CheckDeflectionGaps();
  // The stored deflection results are out of date (their row added when missing); only while
  // deflection is modelled.
  void InvalidateDeflectionResults();
  // The ventilated cavity of gap (0-based): air velocity (m/s) and temperature (C).
  bool VentilatedCavity(int gap, double* velocity, double* temperature);
  void SetVentilatedCavity(int gap, double velocity, double temperature);

  // ---- Record state --------------------------------------------------------------------------------
  // Marks the system's rows calculation-failed (base, every state and the state -1).
  void InvalidateResults();
  void Stamp();
  float OverallThickness();
  // The records the system names that do not exist (environmental conditions, glasses,
  // shading layers, gases), one line each; "" when all exist.
  std::string MissingReferences();
  // Writes the shown ID into the table CurrentGlzSysID (through a recordset: no SQL text).
  void WriteCurrentGlzSysID();

  // Copies system srcID (base row, layers, gaps, shade data) to newID; the ID used, -1 when it
  // could not be copied. overwrite onto srcID itself is refused (-1): it would delete the
  // layers it copies from.
  static std::int32_t CopyGlzSys(std::int32_t srcID, std::int32_t newID, bool overwrite);
  // A new system made from the template: its conditions, the glass of its layers and the gas
  // of its gaps that the library does not hold become the library's first of their kind.
  static void ReferToExistingRecords(std::int32_t id);
  // An empty GlzSys table gets a base row (ChromicsIndex 0) copied from the template row -1 at
  // the first free ID from 1 on; the ID used.
  static std::int32_t AddBaseRowToEmptyTable();

 private:
  int LayerKind(int layer, std::int32_t* product) const;
  void DeleteStateRows();
  CGlzSysRS* m_set;
};

// Gap width typed in display units -> mm (0.5 in IP units gives 12.7).
double GapWidthFromDisplay(const std::string& text, bool* ok);
