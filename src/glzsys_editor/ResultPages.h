#pragma once
// The result pages of the glazing-system editor as tables of texts: centre-of-glass results,
// temperatures, optical data, colour, deflection and the dynamic properties of a chromogenic
// system; the angular table; the SHGC and VT detail table of a window and its text export.
// "?" marks a value that is not available (missing, out of date or blocked by a status bit),
// "N/A" one that does not apply.
#include <array>
#include <string>

#include "glzsys_editor/GlzSysEditorCore.h"

enum ResultPage {
  kPageCenterOfGlass, kPageTemperature, kPageOptical, kPageAngular, kPageColor, kPageDeflection,
  kPageLumivex, kPageDynamic,
};

// The results tabs of the system in order, each with its page.
struct ResultTab {
  std::string text;
  ResultPage page;
};
std::vector<ResultTab> ResultTabs(const CGlzSysRS& record, bool lightingEngineEnabled);

// Positions row on the row of the shown state; false when it has none yet (nothing is added).
bool FindDisplayedRow(GlzSysEditorCore& core, CGlzSysRS& row);

GridTable FillCenterOfGlassResults(GlzSysEditorCore& core);
GridTable FillTemperatureData(GlzSysEditorCore& core);
// tsolColumn and absColumn receive the columns an edit of the page writes back.
GridTable FillOpticalData(GlzSysEditorCore& core, int* tsolColumn = nullptr, int* absColumn = nullptr);
GridTable FillColorProperties(GlzSysEditorCore& core);
GridTable FillDeflectionResults(GlzSysEditorCore& core);
GridTable FillDynamicProperties(GlzSysEditorCore& core);
GridTable FillResultPage(GlzSysEditorCore& core, ResultPage page);

// The angular table of a system (one block per chromogenic state) from its angular rows;
// columns 0..9 are 0..90 degrees, 10 the hemispherical value. Side headings per row; a block
// after the first is preceded by its own heading row, whose cells repeat the angle headings.
GridTable BuildAngularTable(CGlzSysRS& record);

// The SHGC and VT detail of a window: per divider variant SHGC0, SHGC1, VT0, VT1 and the
// projected divider dimension (mm).
struct ShgcDetail {
  std::array<std::array<float, 4>, 4> values{};
  std::array<float, 4> dimension{};
  bool actualDividersShown = true;
};
GridTable BuildShgcDetailTable(const ShgcDetail& detail);
// The table as text: one line per row from the heading row down, headings quoted, line breaks
// of the headings turned into blanks.
std::string ShgcDetailText(const GridTable& table);
