/*
 * Fills a read-only grid with the stored window results of a chromogenic glazing, one row per
 * state, while the dialog is being constructed. OnInitDialog first walks the window's vision areas
 * to find the glazing system that has the states, then loads those states and looks up a window
 * row for each by window ID and state index. The heading texts go into m_headings and the position
 * of the blue row into m_extraRow; the side header keeps no copy and asks the dialog for both
 * while it paints. A database exception ends the filling but leaves the dialog usable.
 */
#include "libraries/ui/ChromogencisWindowDetails.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/Preferences.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "base/ui/DataExchange.h"
#include "base/ui/UiUtilities.h"
#include "glzsys/ChromogenicLayer.h"
#include "glzsys/ChromogenicState.h"
#include "glzsys/GlzSysListRS.h"
#include "glzsys/GlzSysRS.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/ui/MyCug.h"
#include "platform/dao/DaoException.h"
#include "window/F5Set.h"

namespace {

// Bit of a window row's m_Status; when it is set the CI cell gets the same text as a missing
// result.
constexpr std::int32_t kStatusNoCI = 0x200;

// Bold fixed-pitch type, 14 pixels high (about 8 wide).
QFont HeadingFont() {
  // OnInitDialog measures the headings with this same font, so the column width fits what
  // paintSection draws.
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setBold(true);
  font.setPixelSize(14);
  return font;
}

// The side headings: the state's property and value, the extra state's in blue.
class StateHeadings : public QHeaderView {
 public:
  explicit StateHeadings(CChromogencisWindowDetails* dlg, QWidget* parent)
      : QHeaderView(Qt::Vertical, parent), m_dlg(dlg), m_font(HeadingFont()) {}

 protected:
  // Paints the whole section itself without calling the base class. The save and restore pair
  // keeps the pen and font set here from reaching the next section.
  void paintSection(QPainter* painter, const QRect& rect, int row) const override {
    painter->save();
    painter->fillRect(rect, palette().button());
    painter->setPen(palette().mid().color());
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->setFont(m_font);
    painter->setPen(m_dlg->IsExtraStateRow(row) ? QColor(Qt::blue) : palette().buttonText().color());
    painter->drawText(rect.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      QString::fromStdString(m_dlg->SideHeading(row)));
    painter->restore();
  }

 private:
  // Not owned: the dialog is the header's ancestor through the grid.
  CChromogencisWindowDetails* m_dlg;
  QFont m_font;
};

// One decimal is kept, so a value of 25 reads "=25.0" after the property's name. Text beyond 127
// characters is cut off by snprintf.
std::string StateHeading(const ChromogenicState& s) {
  char text[128];
  std::snprintf(text, sizeof text, "%s=%.1f", s.PropertyType.c_str(), s.PropertyValue);
  return text;
}

}  // namespace

CChromogencisWindowDetails::CChromogencisWindowDetails(CF5Set* window, QWidget* parent)
    : QDialog(parent), m_pWindow(window) {
  setWindowTitle(tr("Chromogencis Window Details"));
  auto* layout = new QVBoxLayout(this);
  m_grid = new MyCug(this);
  SetControlId(m_grid, 1149);
  m_grid->m_readOnly = true;
  m_grid->setSelectionMode(QAbstractItemView::NoSelection);
  // Has to come before OnInitDialog, which sets the width of whatever vertical header the grid has
  // at that time.
  m_grid->setVerticalHeader(new StateHeadings(this, m_grid));
  layout->addWidget(m_grid, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  OnInitDialog();
}

// A row without a heading gives an empty text. That can occur while painting, because the grid
// gets its row count before the headings are added.
std::string CChromogencisWindowDetails::SideHeading(int row) const {
  return row >= 0 && row < static_cast<int>(m_headings.size()) ? m_headings[row] : std::string();
}

// m_extraRow is -1 when there is no extra state, so the first test keeps a row of -1 from matching
// it.
bool CChromogencisWindowDetails::IsExtraStateRow(int row) const { return row >= 0 && row == m_extraRow; }

bool CChromogencisWindowDetails::OnInitDialog() {
  m_headings.clear();
  m_extraRow = -1;
  if (!m_pWindow) return true;
  const std::int32_t windowID = m_pWindow->GetID();
  int nLites = m_pWindow->m_NVisionAreas;
  try {
    CGlzSysListRS list;
    list.Open();
    CGlzSysRS glzSys;
    glzSys.Open();
    int chromogenicSystems = 0;
    bool extraState = false;
    int kind = 0;
    std::int32_t glazingID = 0;
    for (int lite = 0; lite < nLites; ++lite) {
      // A vision area without a list entry, or whose glazing system is not found, is passed over
      // and not counted.
      if (!list.FindEntry(windowID, lite, 0) || !glzSys.FindID(list.m_GlzSysID)) continue;
      if (!glzSys.GetChromogenicOption()) continue;
      ++chromogenicSystems;
      // These values are overwritten by each further chromogenic system; that does no harm because
      // they are used only when exactly one was counted.
      extraState = glzSys.HasExtraStateOption();
      // As the calculation finds the layer, also after state 0's glass went into the base row.
      const ChromogenicLayerFound found = FindChromogenicLayer(glzSys);
      // Without a chromogenic layer kind stays 0, and the test after the loop then leaves the grid
      // empty.
      if (found.count > 0) {
        kind = found.kind;
        glazingID = found.productID;
      }
    }
    // Only a window with one electrochromic glazing system has one set of states to show.
    if (chromogenicSystems != 1 || kind != 9) return true;

    ChromogenicStateList states;
    ChromogenicState extra;
    LoadChromogenicStates(glazingID, states, extra);
    std::vector<ChromogenicState> rows(states.begin(), states.end());
    // The extra state goes last. After three measured states in rows 0 to 2 it takes row 3, and
    // m_extraRow becomes 3.
    if (extraState && extra.Valid) {
      rows.push_back(extra);
      m_extraRow = static_cast<int>(rows.size()) - 1;
    }

    const double scale = GetScreenScale();
    m_grid->SetNumberCols(4);
    m_grid->SetNumberRows(static_cast<long>(rows.size()));
    const char* const headings[] = {"U-factor", "SHGC", "VT", "CI"};
    for (int c = 0; c < 4; ++c) {
      m_grid->SetColumnCode(c, kCodePlain);
      m_grid->SetColumnFormat(c, kAlignRight, 0, 0, 0);
      m_grid->SetTopHeading(c, headings[c]);
      m_grid->SetColWidth(c, static_cast<int>(60 * scale));
    }
    // Quantity 3 is also what the U-factor values are formatted with below, so label and numbers
    // share one unit.
    m_grid->SetColumnHeading(0, GetUnitLabel(3));

    const int decimals = thePreferences.DisplayPrecision;
    // With 3 decimals this gives 5, the length of "0.250".
    const int width = decimals + 2;
    // A record set of its own, so the searches leave m_pWindow where it stands.
    CF5Set stateRow;
    stateRow.Open();
    for (int j = 0; j < static_cast<int>(rows.size()); ++j) {
      // Added before the lookup, so a state without results still gets its heading and the
      // headings stay in step with the rows.
      m_headings.push_back(StateHeading(rows[j]));
      // A state without its window row has no results: it reads "N/A" like an outdated one
      // (no empty row is made for it here).
      const bool found = stateRow.FindIndex(windowID, rows[j].Index, false);
      if (!found || (stateRow.m_Status & kStatusOutOfDate)) {
        for (int c = 0; c < 4; ++c) m_grid->QuickSetText(c, j, LoadResString(198));
        continue;
      }
      m_grid->QuickSetText(0, j, FormatValue(stateRow.m_UvalWinter, decimals, 3, width));
      m_grid->QuickSetText(1, j, FormatValue(stateRow.m_SHGC, decimals, 0, width));
      m_grid->QuickSetText(2, j, FormatValue(stateRow.m_Tvis, decimals, 0, width));
      m_grid->QuickSetText(3, j, (stateRow.m_Status & kStatusNoCI) ? LoadResString(198)
                                                                  : std::string(FormatValue(stateRow.m_CI, decimals, 0, width)));
    }
  } catch (const fenrik::dao::DaoException&) {
    // What was filled stays.
  }
  // The side headings are 75 units wide, wider when a heading needs more.
  const QFontMetrics metrics(HeadingFont());
  // At scale 1 a heading 96 pixels wide gives 106, while a short one leaves 75. The 10 added
  // pixels cover the 3-pixel inset that paintSection keeps on each side.
  int width = static_cast<int>(75 * GetScreenScale());
  for (const std::string& h : m_headings) width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(h)) + 10);
  m_grid->verticalHeader()->setFixedWidth(width);
  // Reached after an exception too, so the rows filled before it are shown.
  m_grid->Model()->RefreshAll();
  m_grid->verticalHeader()->viewport()->update();
  return true;
}
