// The window editor's detail commands and dialogs.
#include "window/ui/WindowDetails.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/Units.h"
#include "base/ui/UiUtilities.h"
#include "glzsys_editor/ui/SHGCDetailDlg.h"
#include "libraries/ui/ChromogencisWindowDetails.h"
#include "mainframe/ui/MyCug.h"
#include "window/F5Set.h"
#include "window/WindowLog.h"
#include "window/WintypeRS.h"
#include "window/ui/WindowEdit.h"

namespace {

// The format must hold exactly one floating-point conversion, such as "%4.2f". A result longer
// than 63 characters is cut off by snprintf, never written past the buffer.
std::string Printf(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

QDialogButtonBox* OkButton(QDialog* dialog) {
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  return box;
}

}  // namespace

// The layout picks the table, then the section indexes it, so the same number has different names:
// section 2 is "Right Jamb" in a single window, "Right Header" side by side and "Upper Right Jamb"
// when stacked. The order of the names has to match that of frame_areas and frame_cr, which
// OnInitDialog reads with the same index. A section outside the table gives an empty name.
std::string FramePositionName(int section, int layoutID) {
  static const char* const one[] = {"Header", "Left Jamb", "Right Jamb", "Sill"};
  static const char* const side[] = {"Left Header", "Left Jamb", "Right Header", "Mullion",
                                     "Right Jamb", "Left Sill", "Right Sill"};
  static const char* const stacked[] = {"Header", "Upper Left Jamb", "Upper Right Jamb", "Mullion",
                                        "Lower Left Jamb", "Lower Right Jamb", "Sill"};
  if (layoutID == kLayoutSideBySide) return section >= 0 && section < 7 ? side[section] : "";
  if (layoutID == kLayoutStacked) return section >= 0 && section < 7 ? stacked[section] : "";
  return section >= 0 && section < 4 ? one[section] : "";
}

CCIDetailDlg::CCIDetailDlg(CF5Set* window, int frameCount, int liteCount, std::vector<long> liteIDs,
                           std::vector<long> frameIDs, QWidget* parent)
    : QDialog(parent),
      m_window(window),
      m_frameCount(frameCount),
      m_liteCount(liteCount),
      m_liteIDs(std::move(liteIDs)),
      m_frameIDs(std::move(frameIDs)) {
  setWindowTitle(QStringLiteral("Condensation Index Details"));
  auto* layout = new QVBoxLayout(this);
  m_grid = new MyCug(this);
  layout->addWidget(m_grid, 1);
  m_noteLabel = new QLabel(this);
  layout->addWidget(m_noteLabel);
  layout->addWidget(OkButton(this));
  // Comes last because it writes into m_grid and m_noteLabel, which both have to exist by then.
  OnInitDialog();
}

void CCIDetailDlg::OnInitDialog() {
  // The preferences keep one condition count for each temperature type. Index n is used below for
  // the mean over the conditions, so n is both the number of condition columns and the position of
  // the overall value. With n = 0 only ID, Area and Overall remain.
  const int n = std::clamp(thePreferences.GetCITemperatureType() == 1 ? thePreferences.GetCINT()
                                                                       : thePreferences.GetCINRH(),
                           0, kCIMaxConditions);
  const double s = GetScreenScale();
  int dividerLites = 0;
  for (int l = 0; l < m_liteCount; ++l)
    if (m_window->HasDividers(l)) ++dividerLites;
  // Four summary rows and the dew point make the 5. A lite takes one row, a frame section two
  // (itself and its edge), a divided lite two more. One divided lite with four sections needs 5 +
  // 1 + 8 + 2 = 16 rows. The filling below has to add up to the same number.
  const int rows = 5 + m_liteCount + 2 * m_frameCount + 2 * dividerLites;
  m_grid->SetNumberCols(n + 3);
  m_grid->SetNumberRows(rows);
  m_grid->SetTopHeading(0, "ID");
  m_grid->SetColWidth(0, static_cast<int>(40 * s));
  m_grid->SetTopHeading(1, std::string("Area (") + GetUnitLabel(20) + ")");
  m_grid->SetColWidth(1, static_cast<int>(70 * s));
  for (int i = 0; i < n; ++i) {
    // The preference is a fraction: 0.5 is shown as "@50%RH".
    m_grid->SetTopHeading(2 + i, Printf("@%.0f%%RH", 100.0 * thePreferences.GetCIRH(i)));
    m_grid->SetColWidth(2 + i, static_cast<int>(70 * s));
  }
  m_grid->SetTopHeading(n + 2, "Overall");
  m_grid->SetSideHeadingWidth(static_cast<int>(150 * s));
  // Numbers are shown with their decimals (the texts are in display units already).
  m_grid->SetColumnFormat(1, 0, 2, 3, 0);
  for (int c = 2; c < n + 3; ++c) m_grid->SetColumnFormat(c, 0, 4, 4, 0);
  m_grid->SetColWidth(n + 2, static_cast<int>(70 * s));
  const CondensationResults& r = *m_window;
  const bool dividers = m_window->HasAnyDividers();
  const int areaDecimals = theUnitSystem == 1 ? 3 : 2;
  const auto area = [&](long row, double value) { m_grid->QuickSetText(1, row, FormatValue(value, areaDecimals, 20, 0)); };
  // Column c of condition j (j = n: the mean, in the overall column).
  const auto values = [&](long row, const char* format, auto value) {
    // Runs to n inclusive, so the last pass reads the mean and writes column n + 2, the one headed
    // Overall.
    for (int j = 0; j <= n; ++j) m_grid->QuickSetText(2 + j, row, Printf(format, value(j)));
  };
  const int nFrames = m_frameCount, nLites = m_liteCount;
  m_grid->SetSideHeading(0, "CR");
  m_grid->SetSideHeading(1, dividers ? "CRg*" : "CRg");
  m_grid->SetSideHeading(2, "CRe");
  m_grid->SetSideHeading(3, "CRf");
  area(0, r.frame_area_sum + r.edge_area_sum + r.glass_area_sum);
  area(1, r.glass_area_sum);
  area(2, r.edge_area_sum);
  area(3, r.frame_area_sum);
  values(0, "%4.2f", [&](int j) { return r.cr_overall[j]; });
  // The element after the last lite or section holds the value for the glass, edges or frames
  // together. The counts given to the constructor therefore have to be those the calculation was
  // made with, or a single component's value would stand in these rows.
  values(1, "%4.2f", [&](int j) { return r.glass_cr[j][nLites]; });
  values(2, "%4.2f", [&](int j) { return r.edge_cr[j][nFrames]; });
  values(3, "%4.2f", [&](int j) { return r.frame_cr[j][nFrames]; });
  long row = 4;
  for (int l = 0; l < nLites; ++l) {
    // An ID list shorter than the count leaves the cell blank instead of reading past its end.
    const std::string id = l < static_cast<int>(m_liteIDs.size()) ? std::to_string(m_liteIDs[l]) : "";
    m_grid->SetSideHeading(row, "COG " + std::to_string(l + 1));
    m_grid->QuickSetText(0, row, id);
    area(row, m_window->glass_areas[l]);
    values(row, "%6.4f", [&](int j) { return r.glass_cr[j][l]; });
    ++row;
    // The same test as in the count of dividerLites above; the two must agree or the rows run out
    // or stay empty.
    if (!m_window->HasDividers(l)) continue;
    m_grid->SetSideHeading(row, "Divider " + std::to_string(l + 1));
    area(row, m_window->div_areas[l]);
    values(row, "%6.4f", [&](int j) { return r.div_frame_cr[j][l]; });
    ++row;
    m_grid->SetSideHeading(row, "Div. Edge " + std::to_string(l + 1));
    area(row, m_window->div_edge_areas[l]);
    values(row, "%6.4f", [&](int j) { return r.div_edge_cr[j][l]; });
    ++row;
  }
  const int layout = m_window->GetLayoutID();
  for (int f = 0; f < nFrames; ++f) {
    const std::string id = f < static_cast<int>(m_frameIDs.size()) ? std::to_string(m_frameIDs[f]) : "";
    const std::string name = FramePositionName(f, layout);
    m_grid->SetSideHeading(row, name);
    m_grid->QuickSetText(0, row, id);
    area(row, m_window->frame_areas[f]);
    values(row, "%6.4f", [&](int j) { return r.frame_cr[j][f]; });
    ++row;
    m_grid->SetSideHeading(row, name + " Edge");
    m_grid->QuickSetText(0, row, id);
    area(row, m_window->edge_areas[f]);
    values(row, "%6.4f", [&](int j) { return r.edge_cr[j][f]; });
    ++row;
  }
  // The row counter now stands on the last row: in the example of 16 rows, 4 + 3 + 8 = 15. Dew
  // points exist per condition only, so the overall cell gets no value.
  m_grid->SetSideHeading(row, std::string("Dewpoint (") + GetGridUnitLabel(1) + ")");
  for (int j = 0; j < n; ++j) m_grid->QuickSetText(2 + j, row, std::string(FormatValue(r.ci_dew_points[j], 1, 1, 5)));
  const QColor grey(200, 200, 200);
  // Grey marks the cells that have no value: the IDs of the four summary rows, and ID, Area and
  // Overall of the dew point row.
  for (long k = 0; k < 4; ++k) m_grid->SetCellBackColor(0, k, grey);
  for (int c : {0, 1, n + 2}) m_grid->SetCellBackColor(c, row, grey);
  m_note = dividers ? "*CRg value includes divider and divider edge calculations" : "";
  m_noteLabel->setText(QString::fromStdString(m_note));
  resize(static_cast<int>((180 + 70 * (n + 2) + 40) * s), static_cast<int>((rows * 22 + 120) * s));
}

// ---- Commands of the editor ---------------------------------------------------------------------

void CWindowEdit::OnSHGCDetail() {
  // Four variants are worked out by changing the divider state, recalculating the geometry and
  // reading its areas: the window as it is, without dividers, and with each of the two generic
  // dividers. Without dividers of its own, the second variant repeats the first.
  if (!IsPositioned()) return;
  CSHGCDetailDlg dialog(this);
  ShgcDetail& detail = dialog.m_detail;
  const bool hasDividers = m_set->HasAnyDividers();
  detail.actualDividersShown = hasDividers;
  // Variants 2 and 3 overwrite these components with generic values, so the real ones are put back
  // after the dialog closes.
  Component saved[2] = {m_dividers[0], m_dividers[1]};
  for (int v = 0; v < 4; ++v) {
    if (v == 1 && hasDividers) {
      m_set->m_IgnoreDividers = true;
      LogEntry("Calling CWindowEdit::SetWindowGeometry from CWindowEdit::OnSHGCDetail case 1");
      GetWindowDialogGeometry();
    } else if (v >= 2) {
      m_set->m_UseDefaultDividers = true;
      for (int l = 0; l < m_nLites; ++l) {
        Component& d = m_dividers[l];
        d.pfd = v == 2 ? thePreferences.GenericDividerPDD1 : thePreferences.GenericDividerPDD2;
        d.drawnWidth = v == 2 ? thePreferences.GenericDividerWettedLength1 : thePreferences.GenericDividerWettedLength2;
        d.uval = thePreferences.GenericDividerUval;
        d.abs = thePreferences.GenericDividerAbs;
      }
      LogEntry("Calling CWindowEdit::SetWindowGeometry from CWindowEdit::OnSHGCDetail case 3");
      GetWindowDialogGeometry();
    }
    double Af = 0, Ad = 0;
    for (int s = 0; s < m_nFrames; ++s) Af += m_set->frame_areas[s];
    for (int l = 0; l < m_nLites; ++l) Ad += m_set->div_areas[l];
    const double A = m_set->m_ProjectedArea;
    double hout = 0;
    for (int l = 0; l < m_nLites; ++l) hout += m_lites[l].uval;
    // The reciprocal of the lites' mean uval, which LoadGlzSysNames fills from m_HoutSummer and
    // not from a U-factor. Two lites of 15 give 2 / 30 = 0.067.
    const double e = m_nLites > 0 && hout > 0 ? m_nLites / hout : INFINITY;
    double S = 0;
    for (int s = 0; s < m_nFrames; ++s) {
      const Component& f = m_frames[s];
      // A section's share is its area times U / h times absorptance times the ratio of projected
      // to drawn width. A section without a drawn width is left out, as it would divide by zero.
      if (f.drawnWidth > 0) S += m_set->frame_areas[s] * f.uval * e * f.abs * f.pfd / f.drawnWidth;
    }
    double G = 0;
    for (int l = 0; l < m_nLites; ++l) {
      const Component& d = m_dividers[l];
      if (d.drawnWidth > 0 && m_set->div_areas[l] > 0) S += d.uval * e * d.abs * d.pfd / d.drawnWidth * m_set->div_areas[l];
      G += m_set->glass_edge_areas[l] + m_set->glass_areas[l] + m_set->div_edge_areas[l];
    }
    const double vt1 = A > 0 ? (A - Af - Ad) / A : 0;
    // S / A is the part of frames and dividers alone; (G + S) / A adds the glass, edge and divider
    // edge areas at full weight. The last value is the share not covered by frames and dividers:
    // with A = 1.5, Af = 0.3 and Ad = 0.06 it is 0.76. A window without area gives zeros.
    detail.values[static_cast<std::size_t>(v)] = {static_cast<float>(A > 0 ? S / A : 0),
                                                  static_cast<float>(A > 0 ? (G + S) / A : 0), 0.0f,
                                                  static_cast<float>(vt1)};
    detail.dimension[static_cast<std::size_t>(v)] = m_dividers[0].pfd;
    // Cleared once the areas are read, so that neither the next variant nor later geometry calls
    // inherit the setting.
    m_set->m_IgnoreDividers = false;
    m_set->m_UseDefaultDividers = false;
  }
  dialog.exec();
  m_dividers[0] = saved[0];
  m_dividers[1] = saved[1];
  LogEntry("Calling CWindowEdit::SetWindowGeometry from CWindowEdit::OnSHGCDetail end");
  // Without this the window would keep the areas of the last generic variant, and the picture
  // would be drawn from them.
  GetWindowDialogGeometry();
  m_pictureView->update();
}

void CWindowEdit::OnCRDetail() {
  if (!IsPositioned()) return;
  // Without a condensation resistance the details would be numbers of nothing.
  if (m_set->m_Status & kWindowStatusNoCR) {
    ShowMessageText("This window has no condensation resistance: a frame or divider has no condensation results, or a glazing "
        "system has no calculated surface temperature.");
    return;
  }
  // The geometry and the condensation results are brought up to date before the dialog is made,
  // because its constructor already reads them.
  GetWindowDialogGeometry();
  m_set->CICalc(false);
  std::vector<long> lites, frames;
  for (int l = 0; l < m_nLites; ++l) lites.push_back(m_lites[l].id);
  for (int s = 0; s < m_nFrames; ++s) frames.push_back(m_frames[s].id);
  CCIDetailDlg dialog(m_set, m_nFrames, m_nLites, lites, frames, this);
  dialog.exec();
}

void CWindowEdit::OnChromogenicDetails() {
  if (!IsPositioned()) return;
  CChromogencisWindowDetails dialog(m_set, this);
  // Wide and tall enough for every column and state row, without scrolling.
  if (MyCug* grid = dialog.m_grid) {
    int width = grid->verticalHeader()->width() + 2 * grid->frameWidth() + 4;
    for (int c = 0; c < grid->GetNumberCols(); ++c) width += grid->GetColWidth(c);
    int height = grid->horizontalHeader()->height() + 2 * grid->frameWidth() + 4;
    for (long r = 0; r < grid->GetNumberRows(); ++r) height += grid->rowHeight(static_cast<int>(r));
    // Set as a minimum, so that adjustSize cannot shrink the grid below its headings, columns and
    // rows.
    grid->setMinimumSize(width, height);
    dialog.adjustSize();
  }
  dialog.exec();
}
