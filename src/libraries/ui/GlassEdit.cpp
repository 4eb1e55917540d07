/*
 * Runs the edit form for one record of the glass library or, in shade mode, the shade material
 * library. BuildForm creates the controls by numeric id, and OnGetRecordset supplies the recordset
 * m_set, which the view owns and rebuilds when asked. Typing opens an edit on the row and marks
 * columns dirty. DoDataExchange moves values between form and row, refusing numbers outside the
 * limits, and SaveChanges runs that check before the base class stores or moves. Loading also
 * picks between the single-value groups and a grid of chromogenic states. OnMove skips glasses
 * that are only such states, and CopyRecord keeps IDs unique across both libraries.
 */
#include "libraries/ui/GlassEdit.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <set>
#include <strings.h>

#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/Units.h"
#include "base/Utilities.h"
#include "base/ui/DataExchange.h"
#include "base/ui/UiUtilities.h"
#include "database/F5Database.h"
#include "database/ui/FieldExchange.h"
#include "database/ui/GetNewRecordID.h"
#include "libraries/GlassRS.h"
#include "libraries/GlazingTypesRS.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/ui/MainFrame.h"
#include "mainframe/ui/MyCug.h"
#include "mainframe/ui/WaitCursor.h"
#include "platform/dao/DaoException.h"
#include "platform/dao/DaoRecordset.h"
#include "shading/ShadingMaterialRS.h"

using fenrik::dao::DaoException;
using fenrik::dao::DaoRecordset;
using fenrik::dao::dbEditNone;
using fenrik::dao::dbOpenForwardOnly;
using fenrik::dao::dbOpenSnapshot;
using fenrik::dao::dbReadOnly;

namespace {

// The integrated values of the form, each an edit bound to a float member.
// The integrated values of the form, each an edit bound to a float member, with the column of
// table Glass whose calculation limits it takes (none: the calculation does not read it). A
// shade material is read into the same layer values and takes the same limits.
struct FloatControl {
  // The id is what FindControl looks up, and the member pointer is applied to whichever recordset
  // m_set holds at that moment, so the tables stay valid when the recordset is replaced.
  int id;
  float CGlassRS::*member;
  const char* column;
};
// DoDataExchange checks the edits in table order, after the thermal ones, so the order decides
// which of several bad numbers is reported first.
constexpr FloatControl kOpticalControls[] = {
    {1004, &CGlassRS::m_Tsol, "Tsol"},   {1017, &CGlassRS::m_Tsol2, nullptr}, {1005, &CGlassRS::m_Rsol1, "Rsol1"},
    {1006, &CGlassRS::m_Rsol2, "Rsol2"}, {1007, &CGlassRS::m_Tvis, "Tvis"},   {1018, &CGlassRS::m_Tvis2, nullptr},
    {1008, &CGlassRS::m_Rvis1, "Rvis1"}, {1009, &CGlassRS::m_Rvis2, "Rvis2"}, {1010, &CGlassRS::m_Tir, "Tir"},
    {1011, &CGlassRS::m_emis1, "emis1"}, {1012, &CGlassRS::m_emis2, "emis2"},
};
constexpr FloatControl kThermalControls[] = {{1003, &CGlassRS::m_Thickness, "Thickness"},
                                             {1019, &CGlassRS::m_Conductivity, "Conductivity"}};

struct TextControl {
  int id;
  std::string CGlassRS::*member;
};
// These texts are exchanged without the limit and sum checks that the numbers pass through.
constexpr TextControl kTextControls[] = {
    {1001, &CGlassRS::m_Name}, {1016, &CGlassRS::m_ProductName}, {1015, &CGlassRS::m_Manufacturer}};

// Edits that are read-only on a protected record.
constexpr int kProtectableEdits[] = {1001, 1016, 1003, 1019, 1007, 1018, 1004, 1017, 1010,
                                     1008, 1009, 1005, 1006, 1011, 1012, 1013, 1015, 1508};

// Row 0 holds the property that switches the glass, row 1 the colour, and rows 2, 7 and 12 the
// group headings. That leaves 3 to 6 for solar, 8 to 11 for visible and 13 to 15 for IR. The label
// array and the value loop in FillChromogenicGrid both depend on this layout.
constexpr int kGridRows = 16;
const QColor kGridGrey(200, 200, 200);

// The owner-drawn colour button: a filled, outlined rectangle of the layer's colour.
// The editor paints it (CGlassEdit::OnDrawItem).
class ColorSwatch : public QPushButton {
 public:
  // The swatch keeps a plain pointer to the editor. BuildForm also makes the editor its Qt parent,
  // so the swatch is destroyed along with it.
  ColorSwatch(CGlassEdit* owner, QWidget* parent) : QPushButton(parent), owner_(owner) { setFixedSize(48, 22); }
  QColor color = Qt::white;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The id must match the one BuildForm gives the button, because OnDrawItem ignores other ids.
    owner_->OnDrawItem(1220, p, rect());
  }

 private:
  CGlassEdit* owner_;
};

QLineEdit* NewEdit(QWidget* parent, int id, bool readOnly = false) {
  auto* e = new QLineEdit(parent);
  SetControlId(e, id);
  e->setReadOnly(readOnly);
  return e;
}

// A label with id 0 gets no control id, so later code cannot find it to hide or change it.
QLabel* NewLabel(QWidget* parent, const char* text, int id = 0) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  if (id) SetControlId(l, id);
  return l;
}

// The head row's GlazingTypeID and GlazingID of glass glassID; false without one.
bool HeadRowOf(std::int32_t glassID, std::int32_t* type, std::int32_t* glazingID) {
  // Both outputs stay untouched when no row matches, so callers set their defaults beforehand.
  // Database errors are not caught here, and both callers handle DaoException themselves.
  DaoRecordset rs(&GetMainDatabase());
  rs.Open(dbOpenForwardOnly, "SELECT * FROM GlazingProperties WHERE NFRC_ID=" + std::to_string(glassID), dbReadOnly);
  if (rs.IsEOF()) return false;
  // A row without a type counts as type 1, which FillChromogenicGrid shows as an ordinary
  // single-value glass.
  const auto t = rs.GetFieldValue("GlazingTypeID");
  *type = t.IsNull() ? 1 : t.AsLong();
  *glazingID = rs.GetFieldValue("GlazingID").AsLong();
  return true;
}

std::string Format3(double v, int quantity = 0) { return FormatValue(v, 3, quantity, 0); }

}  // namespace

CGlassEdit::CGlassEdit(QWidget* parent, bool shadeMaterial) : CF5DaoRecordView(parent), m_bShadeMaterial(shadeMaterial) {
  // The first OnGetRecordset builds the recordset.
  m_bRecreateRecordset = true;
  // The form is built before any recordset exists, so the handlers connected there must cope with
  // a null m_set.
  BuildForm();
}

CGlassEdit::~CGlassEdit() {
  // m_pSet only borrows the object that m_set owns. It is cleared first so that the base class is
  // not left with a pointer to a closed and soon deleted recordset.
  m_pSet = nullptr;
  if (m_set && m_set->IsOpen()) m_set->Close();
}

CGlassRS* CGlassEdit::GlassSet() const { return m_set.get(); }

// Shade materials come back through the same base pointer, so the rest of the form works on
// CGlassRS members in both modes. OnGetRecordset and CopyRecord create their recordsets here to
// stay on the right table.
std::unique_ptr<CGlassRS> CGlassEdit::MakeRecordset() const {
  if (m_bShadeMaterial) return std::make_unique<CShadingMaterialRS>();
  return std::make_unique<CGlassRS>();
}

// A record being added counts as current even if the set is at its end, as in an empty library.
// Code that reads or writes members of m_set for the form asks this first.
bool CGlassEdit::HasCurrentRow() const {
  return m_set && m_set->IsOpen() && (m_set->GetEditMode() == fenrik::dao::dbEditAdd || (!m_set->IsEOF() && !m_set->IsBOF()));
}

void CGlassEdit::BuildForm() {
  auto* outer = new QVBoxLayout(this);
  m_titleLabel = NewLabel(this, "", 1243);
  QFont big = m_titleLabel->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.4);
  m_titleLabel->setFont(big);
  outer->addWidget(m_titleLabel);

  auto* head = new QGridLayout;
  head->setHorizontalSpacing(10);
  head->addWidget(NewLabel(this, "ID:"), 0, 0);
  QLineEdit* id = NewEdit(this, 1002, true);
  id->setMaximumWidth(110);
  head->addWidget(id, 0, 1);
  head->addWidget(NewLabel(this, "Name:"), 0, 2);
  head->addWidget(NewEdit(this, 1001), 0, 3, 1, 4);
  head->addWidget(NewLabel(this, "Product Name:"), 1, 0);
  head->addWidget(NewEdit(this, 1016), 1, 1, 1, 2);
  head->addWidget(NewLabel(this, "Manufacturer:"), 1, 3);
  head->addWidget(NewEdit(this, 1015), 1, 4, 1, 3);
  head->addWidget(NewLabel(this, "Type:", 1507), 2, 0);
  head->addWidget(NewEdit(this, 1508, true), 2, 1, 1, 2);
  head->addWidget(NewLabel(this, "Thickness:"), 3, 0);
  head->addWidget(NewEdit(this, 1003), 3, 1);
  m_thicknessUnitLabel = NewLabel(this, "", 1093);
  SetUnitLabel(m_thicknessUnitLabel, 6);  // in the unit system of every load
  head->addWidget(m_thicknessUnitLabel, 3, 2);
  head->addWidget(NewLabel(this, "Conductivity:"), 3, 3);
  head->addWidget(NewEdit(this, 1019), 3, 4);
  m_conductivityUnitLabel = NewLabel(this, "", 1092);
  SetUnitLabel(m_conductivityUnitLabel, 12);
  head->addWidget(m_conductivityUnitLabel, 3, 5);
  head->setColumnStretch(6, 1);
  outer->addLayout(head);

  // The single-value fields in three groups, and the states grid in their place.
  auto* values = new QHBoxLayout;
  // Adds one titled group with a label and an edit per row. The group box has its own id so that
  // SetSingleValueControlsVisible can hide it with everything inside.
  const auto group = [this, values](const char* title, int groupId,
                                    std::initializer_list<std::pair<const char*, int>> rows) {
    auto* box = new QGroupBox(QString::fromUtf8(title), this);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    SetControlId(box, groupId);
    auto* g = new QGridLayout(box);
    int r = 0;
    for (const auto& [label, ctrl] : rows) {
      g->addWidget(NewLabel(box, label), r, 0);
      QLineEdit* e = NewEdit(box, ctrl);
      e->setMaximumWidth(90);
      g->addWidget(e, r++, 1);
    }
    // After the loop r is the first unused row. Stretching it takes up spare height and keeps the
    // edits together at the top.
    g->setRowStretch(r, 1);
    values->addWidget(box, 1, Qt::AlignTop);
  };
  group("Solar", 1511,
        {{"Trans, Front  (Tsol):", 1004}, {"Trans, Back (Tsol2):", 1017}, {"Reflect, Front (Rsol1):", 1005},
         {"Reflect, Back (Rsol2):", 1006}});
  group("Visible", 1512,
        {{"Trans, Front (Tvis):", 1007}, {"Trans, Back (Tvis2):", 1018}, {"Reflect, Front (Rvis1):", 1008},
         {"Reflect, Back (Rvis2):", 1009}});
  group("IR", 1513, {{"Trans (Tir):", 1010}, {"Emis., Front (Emis1)", 1011}, {"Emis., Back (Emis2)", 1012}});
  outer->addLayout(values);

  // Each number the calculation reads is accepted within the calculation's limits.
  for (const FloatControl& c : kThermalControls) SetCalcInputLimit(FindControl(c.id), "Glass", c.column);
  // The back transmittances Tsol2 and Tvis2 have no column and therefore get no limit. The limits
  // are attached by control, so this has to follow the creation of the edits.
  for (const FloatControl& c : kOpticalControls)
    if (c.column) SetCalcInputLimit(FindControl(c.id), "Glass", c.column);
  // The grid starts hidden. FillChromogenicGrid shows either it or the three value groups,
  // depending on the glazing type.
  m_statesGrid = new MyCug(this);
  SetControlId(m_statesGrid, 1509);
  m_statesGrid->m_readOnly = true;
  m_statesGrid->setSelectionMode(QAbstractItemView::NoSelection);
  m_statesGrid->verticalHeader()->hide();
  // At a screen scale of 1 this gives 16 * 20 + 60 = 380 pixels, room for the 16 rows of 20 pixels
  // that OnInitialUpdate sets, plus the heading.
  m_statesGrid->setMinimumHeight(static_cast<int>(kGridRows * 20 * GetScreenScale() + 60));
  m_statesGrid->hide();
  outer->addWidget(m_statesGrid, 1);

  auto* flags = new QHBoxLayout;
  flags->addWidget(NewLabel(this, "Color:", 1510));
  auto* swatch = new ColorSwatch(this, this);
  SetControlId(swatch, 1220);
  m_colorButton = swatch;
  flags->addWidget(swatch);
  flags->addSpacing(16);
  auto* diffusing = new QCheckBox(tr("Diffusing"), this);
  SetControlId(diffusing, 1322);
  flags->addWidget(diffusing);
  auto* spectral = new QCheckBox(tr("Spectral data"), this);
  SetControlId(spectral, 1486);
  flags->addWidget(spectral);
  auto* prot = new QCheckBox(tr("Protected"), this);
  SetControlId(prot, 1236);
  flags->addWidget(prot);
  flags->addStretch(1);
  outer->addLayout(flags);

  outer->addWidget(NewLabel(this, "Comment:"));
  auto* comment = new QPlainTextEdit(this);
  SetControlId(comment, 1013);
  comment->setMinimumHeight(60);
  outer->addWidget(comment);

  auto* buttons = new QHBoxLayout;
  const auto button = [this, buttons](const char* text, int ctrl) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    SetControlId(b, ctrl);
    // In a Qt dialog, Enter presses an auto-default button. Switching that off leaves Enter in an
    // edit to move the focus on, as connected below.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  connect(button("&List", 5), &QPushButton::clicked, this, [this] { OnList(); });
  connect(button("&PRISMO 5", 8), &QPushButton::clicked, this, [this] { OnPrismo(); });
  connect(button("Update KORV", 1499), &QPushButton::clicked, this, [this] { OnUpdateKorv(); });
  buttons->addStretch(1);
  connect(button("&New", 1159), &QPushButton::clicked, this, [this] { OnNewButton(); });
  connect(button("&Copy", 1160), &QPushButton::clicked, this, [this] { OnCopyButton(); });
  connect(button("&Delete", 1061), &QPushButton::clicked, this, [this] { OnDeleteRecord(); });
  connect(button("&Save", 1162), &QPushButton::clicked, this, [this] { OnSaveButton(); });
  // The form's two viewer buttons are kept hidden and do nothing: the spectral and angular data
  // are shown by the PRISMO dialog and the glazing system's angular properties instead.
  button("View Spectral Data", 1014)->hide();
  button("View Angular Data", 7)->hide();
  outer->addLayout(buttons);

  // Typing marks the bound column dirty; leaving the edit commits it; Enter moves on.
  const auto bind = [this](int ctrl, std::function<void*()> field) {
    // The field is passed as a function and not as an address, because OnGetRecordset may delete
    // m_set and create another. Each keystroke therefore looks the member up anew and gets null
    // while there is no recordset.
    auto* e = qobject_cast<QLineEdit*>(FindControl(ctrl));
    connect(e, &QLineEdit::textEdited, this, [this, field] { MarkDirty(field()); });
    connect(e, &QLineEdit::returnPressed, this, [this] { FocusNextControl(); });
    e->installEventFilter(this);
  };
  for (const FloatControl& c : kOpticalControls)
    bind(c.id, [this, c]() -> void* { return m_set ? &(m_set.get()->*c.member) : nullptr; });
  for (const FloatControl& c : kThermalControls)
    bind(c.id, [this, c]() -> void* { return m_set ? &(m_set.get()->*c.member) : nullptr; });
  for (const TextControl& c : kTextControls)
    bind(c.id, [this, c]() -> void* { return m_set ? &(m_set.get()->*c.member) : nullptr; });
  connect(comment, &QPlainTextEdit::textChanged, this, [this, comment] {
    // Only typing marks the comment (loading blocks the signal).
    if (comment->hasFocus() && m_set) MarkDirty(&m_set->m_Comment);
  });
  // The clicked signal comes from the user and not from setChecked, so loading a record into the
  // check boxes does not run these store handlers.
  connect(swatch, &QPushButton::clicked, this, [this] { OnColorButton(); });
  connect(diffusing, &QCheckBox::clicked, this, [this] { OnDiffusing(); });
  connect(prot, &QCheckBox::clicked, this, [this] { OnProtected(); });
}

// The edits registered in BuildForm report here when they lose focus, and their control id tells
// CommitField which one to commit. The event then goes on to the base class, so normal focus
// handling is kept.
bool CGlassEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    const QVariant id = watched->property("fenrikControlId");
    if (id.isValid()) CommitField(id.toInt());
  }
  return CF5DaoRecordView::eventFilter(watched, event);
}

// The first change opens an edit on the row, and later ones only add columns to it. SaveChanges
// relies on this: without an open edit and a dirty field it does not read the form at all.
void CGlassEdit::MarkDirty(void* field) {
  if (!field || !HasCurrentRow()) return;
  if (m_set->GetEditMode() == dbEditNone) m_set->Edit();
  m_set->MarkFieldDirty(field, true);
}

// ---- Recordset ----------------------------------------------------------------------------

CF5DaoRecordset* CGlassEdit::OnGetRecordset() {
  // The record to return to is carried over from the old recordset: its m_lCurrentID if that is
  // not negative, otherwise the ID of the row it stands on. With neither, -1 is handed to the new
  // one.
  std::int32_t remembered = -1;
  if (m_bRecreateRecordset && m_set) {
    remembered = m_set->m_lCurrentID;
    if (remembered < 0 && m_set->IsOpen() && !m_set->IsEOF() && !m_set->IsBOF()) remembered = m_set->GetID();
    // The borrowed pointer is dropped before the recordset it points to is closed and deleted, and
    // it is set again at the end.
    m_pSet = nullptr;
    if (m_set->IsOpen()) m_set->Close();
    m_set.reset();
  }
  m_bRecreateRecordset = false;
  if (!m_set) {
    m_set = MakeRecordset();
    m_set->m_lCurrentID = remembered;
    m_set->Open();
    if (m_set->IsEOF()) {
      // An empty library starts with a copy of its template record.
      m_set->Close();
      std::unique_ptr<CGlassRS> dest = MakeRecordset();
      std::unique_ptr<CGlassRS> src = MakeRecordset();
      // Copies record -1 to ID 1 without overwriting. The recordset's own CopyRecord is called, so
      // the ID dialog and the resets of CGlassEdit::CopyRecord do not apply. The set is opened
      // again afterwards to contain the new row.
      dest->CopyRecord(src.get(), -1, 1, false);
      m_set->m_lCurrentID = 1;
      m_set->Open();
    }
  }
  m_pSet = m_set.get();
  return m_pSet;
}

void CGlassEdit::OnInitialUpdate() {
  WaitCursor wait;
  // Title, units and formats are prepared before the base class does its initial update. If m_set
  // does not exist yet, OnUpdate does just that and leaves the form alone.
  OnUpdate();
  CF5DaoRecordView::OnInitialUpdate();
  // The states grid starts empty.
  m_statesGrid->SetNumberCols(0);
  m_statesGrid->SetNumberRows(0);
  m_statesGrid->verticalHeader()->setDefaultSectionSize(static_cast<int>(20 * GetScreenScale()));
}

void CGlassEdit::OnUpdate() {
  m_strLibraryTitle = LoadResString(m_bShadeMaterial ? 259 : 113) + " " + LoadResString(114);
  m_strThicknessUnits = GetUnitLabel(6);
  m_strConductivityUnits = GetUnitLabel(12);
  RegisterFormats();
  // The form is reloaded only while no edit is open, so a change of units cannot overwrite what
  // the user has typed but not saved.
  if (HasCurrentRow() && m_set->GetEditMode() == dbEditNone) {
    m_set->SetBookmark(m_set->GetBookmark());
    UpdateData(false);
  }
}

void CGlassEdit::OnActivateView(bool activate, bool fromOtherView) {
  // While a database is being opened, nothing is read or rebuilt.
  if (GetApplicationServices().IsDatabaseOpening()) return;
  if (!activate) return;
  if (fromOtherView) {
    // OnGetRecordset reads and clears this flag, so it has to be set before the record is
    // restored.
    m_bRecreateRecordset = true;
    RestoreCurrentRecord();
  } else if (HasCurrentRow()) {
    SetCurrentID(m_set->GetID());
  }
}

void CGlassEdit::showEvent(QShowEvent* event) {
  CF5DaoRecordView::showEvent(event);
  // Coming back from a list, the rows may have changed: the recordset is built anew.
  if (m_bShownBefore) OnActivateView(true, true);
  m_bShownBefore = true;
}

void CGlassEdit::hideEvent(QHideEvent* event) {
  CF5DaoRecordView::hideEvent(event);
  // The ID is noted on leaving, so the other views can find the record this form was showing.
  if (HasCurrentRow()) SetCurrentID(m_set->GetID());
}

void CGlassEdit::RegisterFormats() {
  const int precision = thePreferences.DisplayPrecision;
  for (const FloatControl& c : kOpticalControls) SetDialogFormat(this, c.id, precision, 0, 3);
  // Thickness does not follow the user's display precision: it is registered with 3 when
  // theUnitSystem is 1 and with 6 otherwise. The 6 and 12 after the precision are the same
  // quantity numbers that GetUnitLabel takes for the two unit labels.
  SetDialogFormat(this, 1003, theUnitSystem == 1 ? 3 : 6, 6, 2);
  SetDialogFormat(this, 1019, precision, 12, 2);
}

// ---- Data exchange --------------------------------------------------------------------------

void CGlassEdit::ExchangeComment(CDataExchange* pDX) {
  auto* comment = qobject_cast<QPlainTextEdit*>(FindControl(1013));
  if (!pDX->m_bSaveAndValidate) {
    // Without the block, replacing the text while the comment has the focus would look like typing
    // and open an edit on the row just loaded.
    const QSignalBlocker block(comment);
    comment->setPlainText(HasCurrentRow() ? QString::fromStdString(m_set->m_Comment) : QString());
    return;
  }
  if (!HasCurrentRow()) return;
  const std::string text = comment->toPlainText().toStdString();
  // An unchanged comment leaves the row alone, so saving the form does not by itself open an edit
  // or mark the column.
  if (text == m_set->m_Comment) return;
  if (m_set->GetEditMode() == dbEditNone) m_set->Edit();
  m_set->m_Comment = text;
  m_set->MarkFieldDirty(&m_set->m_Comment, true);
}

void CGlassEdit::ExchangeChecks(CDataExchange* pDX) {
  // The check boxes store through their click handlers; here they are only shown.
  if (pDX->m_bSaveAndValidate) return;
  const bool row = HasCurrentRow();
  // m_bProtected is worked out by UpdateControlStates, which DoDataExchange calls earlier in the
  // same load.
  qobject_cast<QCheckBox*>(FindControl(1236))->setChecked(m_bProtected != 0);
  qobject_cast<QCheckBox*>(FindControl(1322))->setChecked(row && m_set->m_Specularity == 1);
  qobject_cast<QCheckBox*>(FindControl(1486))->setChecked(row && m_set->m_SpectralData != 0);
}

// Moves data both ways. Loading refreshes units and control states first, then the fields, then
// the swatch and the type display. Saving checks the numbers before it takes any of them over, so
// either all pass or none is stored in the row.
void CGlassEdit::DoDataExchange(CDataExchange* pDX) {
  const bool saving = pDX->m_bSaveAndValidate;
  if (!saving) {
    // The display units may have changed since the last load.
    m_strThicknessUnits = GetUnitLabel(6);
    m_strConductivityUnits = GetUnitLabel(12);
    RegisterFormats();
    UpdateControlStates();
    m_thicknessUnitLabel->setText(QString::fromUtf8(m_strThicknessUnits));
    m_conductivityUnitLabel->setText(QString::fromUtf8(m_strConductivityUnits));
    m_titleLabel->setText(QString::fromStdString(m_strLibraryTitle));
  }
  CGlassRS* rs = m_set.get();
  // Before the first recordset exists, only the labels and control states are brought up to date.
  if (!rs) return;
  if (!saving) DDX_FieldTextLong(pDX, 1002, rs->m_ID, rs);
  for (const TextControl& c : kTextControls) DDX_FieldTextString(pDX, c.id, rs->*c.member, rs);

  // The first refused number shows its message and keeps what the user typed, so that it can
  // be corrected; it takes the focus and nothing of the exchange is stored.
  int refused = 0;
  if (saving && HasCurrentRow()) {
    // Once one number is refused the rest are not looked at, so the user gets one message at a
    // time. The sums are checked only when each single number has passed.
    for (const FloatControl& c : kThermalControls) refused = refused ? refused : RefusedNumber(c.id, rs->*c.member);
    for (const FloatControl& c : kOpticalControls) refused = refused ? refused : RefusedNumber(c.id, rs->*c.member);
    if (!refused) refused = RefusedSums();
  }
  if (!refused) {
    for (const FloatControl& c : kThermalControls) DDX_FieldUnitFloat(pDX, c.id, rs->*c.member, rs);
    for (const FloatControl& c : kOpticalControls) DDX_FieldUnitFloat(pDX, c.id, rs->*c.member, rs);
  }
  ExchangeComment(pDX);
  ExchangeChecks(pDX);
  if (refused) {
    if (auto* edit = qobject_cast<QLineEdit*>(FindControl(refused))) {
      edit->setFocus();
      edit->selectAll();
    }
    // The exception ends the exchange as failed. SaveChanges sees that as UpdateData returning
    // false and keeps the record from being stored.
    throw CUserException();
  }
  if (!saving) {
    RepaintSwatch();
    ShowGlazingType();
  }
}

// Returns 0 if the number is acceptable, otherwise the id of its control. An edit the user has not
// changed passes unchecked, so an older record with a value outside the limits can still be saved
// for other changes. The trial conversion goes into a local copy and leaves the member as it was.
int CGlassEdit::RefusedNumber(int controlId, float stored) {
  if (!IsUnitFieldEdited(this, controlId, stored)) return 0;
  CDataExchange check(this, true);
  float value = stored;
  try {
    DDX_UnitFloat(&check, controlId, value);
  } catch (const CUserException&) {
    return controlId;
  }
  return 0;
}

// Gives the value a sum check should use. For an untouched edit this is the stored number, not its
// rounded text. For a changed edit the text is converted, which can throw, so RefusedSums is
// called only after RefusedNumber has accepted the edits.
float CGlassEdit::ShownValue(int controlId, float stored) {
  if (!IsUnitFieldEdited(this, controlId, stored)) return stored;
  CDataExchange read(this, true);
  float value = stored;
  DDX_UnitFloat(&read, controlId, value);
  return value;
}

int CGlassEdit::RefusedSums() {
  // Transmittance and reflectance (or emittance) of one side cannot add up to more than 1; a
  // pair is checked when one of its values was changed.
  struct Pair {
    float CGlassRS::*t;
    float CGlassRS::*r;
    int tControl;
    int rControl;
    const char* message;
  };
  static const Pair kPairs[] = {
      {&CGlassRS::m_Tsol, &CGlassRS::m_Rsol1, 1004, 1005, "The sum of glass Tsol and Rsol must be <= 1.0 "},
      {&CGlassRS::m_Tsol2, &CGlassRS::m_Rsol2, 1017, 1006, "The sum of glass Tsol and Rsol must be <= 1.0 "},
      {&CGlassRS::m_Tvis, &CGlassRS::m_Rvis1, 1007, 1008, "The sum of glass Tvis and Rvis must be <= 1.0 "},
      {&CGlassRS::m_Tvis2, &CGlassRS::m_Rvis2, 1018, 1009, "The sum of glass Tvis and Rvis must be <= 1.0 "},
      {&CGlassRS::m_Tir, &CGlassRS::m_emis1, 1010, 1011, "The sum of glass Tir and Emis must be <= 1.0 "},
      {&CGlassRS::m_Tir, &CGlassRS::m_emis2, 1010, 1012, "The sum of glass Tir and Emis must be <= 1.0 "},
  };
  CGlassRS* rs = m_set.get();
  for (const Pair& p : kPairs) {
    const bool tChanged = IsUnitFieldEdited(this, p.tControl, rs->*p.t);
    const bool rChanged = IsUnitFieldEdited(this, p.rControl, rs->*p.r);
    if (!tChanged && !rChanged) continue;
    // The sum is formed in double and given a small tolerance because the members are floats. For
    // example, 0.6 and 0.4 stored as floats add up to about 1.00000003, which must still count as
    // 1. A sum of 1.01 is refused.
    const double sum = static_cast<double>(ShownValue(p.tControl, rs->*p.t)) + ShownValue(p.rControl, rs->*p.r);
    if (sum <= 1.0 + 1e-6) continue;
    ShowMessageText(p.message);
    // The focus goes to a value the user changed. If both were changed, the reflectance or
    // emittance is chosen.
    return rChanged ? p.rControl : p.tControl;
  }
  return 0;
}

bool CGlassEdit::OnDrawItem(int controlId, QPainter& painter, const QRect& rect) {
  if (controlId != 1220) return false;
  painter.setPen(QPen(Qt::black, 1));
  // The cast holds because BuildForm stores a ColorSwatch in m_colorButton and nothing here
  // replaces it.
  painter.setBrush(static_cast<ColorSwatch*>(m_colorButton)->color);
  // With a pen one pixel wide, Qt draws the right and bottom lines just outside the given size.
  // Shrinking the 48 by 22 button to 47 by 21 keeps both lines visible.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  return true;
}

void CGlassEdit::RepaintSwatch() {
  auto* swatch = static_cast<ColorSwatch*>(m_colorButton);
  swatch->color = HasCurrentRow() ? FromColorRef(m_set->m_Color) : QColor(Qt::white);
  swatch->update();
}

void CGlassEdit::UpdateControlStates() {
  // Without a current row the form counts as unprotected. The result is kept in a member because
  // OnColorButton and ExchangeChecks use it later.
  m_bProtected = HasCurrentRow() && (m_set->m_Status & kStatusProtected) ? 1 : 0;
  for (int id : kProtectableEdits) {
    QWidget* w = FindControl(id);
    // The type text (1508) stays read-only on unprotected records too. The comment is a different
    // widget class, hence the second cast.
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(m_bProtected || id == 1508);
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) t->setReadOnly(m_bProtected);
  }
  auto* diffusing = qobject_cast<QCheckBox*>(FindControl(1322));
  diffusing->setEnabled(!m_bShadeMaterial && !m_bProtected);
  diffusing->setText(m_bShadeMaterial ? tr("Non-specular") : tr("Diffusing"));
  diffusing->setVisible(!m_bShadeMaterial);
  FindControl(1508)->setVisible(!m_bShadeMaterial);
  FindControl(1507)->setVisible(!m_bShadeMaterial);
  FindControl(1486)->setEnabled(false);
  // The flag can be changed only in developer mode, so other users cannot unlock a protected
  // record here.
  FindControl(1236)->setEnabled(thePreferences.IsDeveloperMode());
}

// ---- Glazing type and chromogenic states ----------------------------------------------------

void CGlassEdit::ShowGlazingType() {
  std::int32_t type = 1;
  std::int32_t parent = -1;
  if (HasCurrentRow()) {
    try {
      if (!HeadRowOf(m_set->GetID(), &type, &parent)) {
        type = 1;
        parent = -1;
      }
    } catch (const DaoException&) {
      // HeadRowOf may already have written the type when the error comes, so both defaults are
      // restored and the form falls back to single values.
      type = 1;
      parent = -1;
    }
  }
  FillChromogenicGrid(parent, type);
}

void CGlassEdit::SetSingleValueControlsVisible(bool visible) {
  for (int id : {1511, 1512, 1513, 1510, 1220, 1486}) FindControl(id)->setVisible(visible);
  // "Diffusing" belongs to the glass mode only.
  FindControl(1322)->setVisible(visible && !m_bShadeMaterial);
}

// Shows the name of the glazing type and, for types above 8, one column per state of the parent
// glazing. Each state leads through its GlzID to a row of GlazingProperties, and that row's
// NFRC_ID leads to the glass with the values.
void CGlassEdit::FillChromogenicGrid(std::int32_t glazingID, std::int32_t glazingTypeID) {
  // This text remains if the type is not in the table or the table cannot be read.
  std::string typeText = "Unknown";
  try {
    CGlazingTypesRS types;
    types.Open();
    if (types.FindID(glazingTypeID)) typeText = types.m_Type;
    types.Close();
  } catch (const DaoException&) {
  }
  if (auto* e = qobject_cast<QLineEdit*>(FindControl(1508))) e->setText(QString::fromStdString(typeText));

  MyCug* grid = m_statesGrid;
  if (glazingTypeID <= 8) {
    grid->ClearAllText();
    grid->hide();
    SetSingleValueControlsVisible(true);
    return;
  }
  grid->ClearAllText();
  grid->show();
  SetSingleValueControlsVisible(false);
  try {
    DaoRecordset states(&GetMainDatabase());
    states.Open(dbOpenSnapshot,
                "SELECT * FROM Chromogenics WHERE ParentID=" + std::to_string(glazingID) + " AND Index>-1 order by Index",
                dbReadOnly);
    int n = 0;
    // The rows are counted first because the grid needs its size before it is filled. The set is
    // then walked again from the start, which is why it is opened as a snapshot and not
    // forward-only.
    for (; !states.IsEOF(); states.MoveNext()) ++n;
    if (n == 0) return;
    // Column 0 holds the labels, so three states make four columns and the states occupy 1 to 3.
    grid->SetNumberCols(n + 1);
    grid->SetNumberRows(kGridRows);
    grid->SetAllCellsBackColor(kGridGrey);
    const double scale = GetScreenScale();
    // The cells hold finished texts: labels on the left, values centred.
    for (int c = 0; c <= n; ++c) {
      grid->SetColumnCode(c, kCodePlain);
      grid->SetColumnFormat(c, c == 0 ? kAlignLeft : kAlignCentre, 0, 0, 0);
      grid->SetColWidth(c, static_cast<int>((c == 0 ? 150 : 80) * scale));
    }
    grid->SetTopHeading(1, "Light");
    grid->SetTopHeading(n, "Dark");
    static const char* const kLabels[kGridRows - 1] = {
        "Color:", "Solar", "Trans, Front (Tsol):", "Trans, Back (Tsol2):", "Reflect, Front (Rsol1):",
        "Reflect, Back (Rsol2):", "Visible", "Trans, Front (Tvis):", "Trans, Back (Tvis2):",
        "Reflect, Front (Rvis1):", "Reflect, Back (Rvis2):", "IR", "Trans (Tir):", "Emis., Front (Emis1):",
        "Emis., Back (Emis2):"};
    for (int r = 1; r < kGridRows; ++r) grid->QuickSetText(0, r, kLabels[r - 1]);
    // The group headings (Solar, Visible, IR) stand out from the value labels.
    for (int r : {2, 7, 12}) grid->SetCellBackColor(0, r, QColor(170, 170, 170));

    states.MoveFirst();
    int col = 1;
    bool first = true;
    for (; !states.IsEOF(); states.MoveNext()) {
      const std::string type = states.GetFieldValue("PropertyType").IsNull() ? "" : states.GetFieldValue("PropertyType").AsString();
      // The property type of the first state labels the whole of row 0.
      if (first) grid->QuickSetText(0, 0, type);
      first = false;
      if (col > n) break;
      const double value = states.GetFieldValue("PropertyValue").IsNull() ? 0.0 : states.GetFieldValue("PropertyValue").AsDouble();
      // Temperatures are formatted as quantity 1 and other property values as 0. The comparison
      // ignores case, so "TEMP" is treated like "Temp".
      grid->QuickSetText(col, 0, Format3(value, strcasecmp(type.c_str(), "Temp") == 0 ? 1 : 0));

      DaoRecordset head(&GetMainDatabase());
      head.Open(dbOpenForwardOnly,
                "SELECT * FROM GlazingProperties WHERE GlazingID=" + std::to_string(states.GetFieldValue("GlzID").AsLong()),
                dbReadOnly);
      // The column is not advanced here either, so the next state overwrites the row 0 text just
      // written.
      if (head.IsEOF()) continue;
      CGlassRS glass;
      glass.Open();
      // A state without its glass row gives its column to the next state.
      if (!glass.FindID(head.GetFieldValue("NFRC_ID").AsLong())) continue;
      grid->SetCellBackColor(col, 1, FromColorRef(glass.m_Color));
      // The two zeros hold the places of the heading rows, so that index k lands on row 3 + k.
      // Index 4 is row 7 and index 9 is row 12, which the loop skips, while index 10 (Tir) lands
      // on row 13.
      const float values[] = {glass.m_Tsol, glass.m_Tsol2, glass.m_Rsol1, glass.m_Rsol2, 0,           glass.m_Tvis,
                              glass.m_Tvis2, glass.m_Rvis1, glass.m_Rvis2, 0,           glass.m_Tir, glass.m_emis1,
                              glass.m_emis2};
      // Rows 3..6, 8..11, 13..15; rows 7 and 12 are group headings.
      for (int k = 0; k < 13; ++k) {
        const int row = 3 + k;
        if (row == 7 || row == 12) continue;
        grid->QuickSetText(col, row, Format3(values[k]));
      }
      ++col;
    }
  } catch (const DaoException&) {
    // What was filled stays.
  }
  grid->Model()->RefreshAll();
}

// ---- Commands -------------------------------------------------------------------------------

void CGlassEdit::OnColorButton() {
  // Protection is tested here because UpdateControlStates does not disable the swatch.
  if (!HasCurrentRow() || m_bProtected) return;
  const QColor chosen = QColorDialog::getColor(FromColorRef(m_set->m_Color), this);
  // Cancelling the colour dialog returns an invalid colour, and the row stays unchanged.
  if (!chosen.isValid()) return;
  if (m_set->GetEditMode() == dbEditNone) m_set->Edit();
  m_set->m_Color = ToColorRef(chosen);
  m_set->MarkFieldDirty(&m_set->m_Color, true);
  RepaintSwatch();
}

void CGlassEdit::OnDiffusing() {
  if (!HasCurrentRow()) return;
  if (m_set->GetEditMode() == dbEditNone) m_set->Edit();
  m_set->m_Specularity = qobject_cast<QCheckBox*>(FindControl(1322))->isChecked() ? 1 : 0;
  m_set->MarkFieldDirty(&m_set->m_Specularity, true);
}

void CGlassEdit::OnProtected() {
  if (!HasCurrentRow()) return;
  if (m_set->GetEditMode() == dbEditNone) m_set->Edit();
  if (qobject_cast<QCheckBox*>(FindControl(1236))->isChecked()) m_set->m_Status |= kStatusProtected;
  else m_set->m_Status &= ~kStatusProtected;
  m_set->MarkFieldDirty(&m_set->m_Status, true);
  // The edits are locked or unlocked at once, although the new status is still waiting in the open
  // edit.
  UpdateControlStates();
}

void CGlassEdit::OnList() {
  // The user is asked about unsaved changes, and the form stays open if the save does not go
  // through.
  if (!SaveChanges(0, true, 0, nullptr, [] {}, [] {})) return;
  if (MainFrameServices* frame = GetMainFrameServices())
    frame->ShowListView(HasCurrentRow() ? m_set->GetID() : -1, false);
}

void CGlassEdit::OnPrismo() {
  // Outside the main frame the cast yields null and the button does nothing.
  if (auto* frame = qobject_cast<CMainFrame*>(window())) frame->LaunchPrismo();
}

void CGlassEdit::OnUpdateKorv() {
  if (auto* frame = qobject_cast<CMainFrame*>(window())) frame->UpdateKorv();
}

void CGlassEdit::OnSaveButton() {
  // The button itself is the request to save, so no question is asked. A refused number stops here
  // with the form as typed.
  if (!SaveChanges(0, false, 0, nullptr, [] {}, [] {})) return;
  OnSaveRecord();
  // The form shows the row as it was stored.
  if (HasCurrentRow() && m_set->GetEditMode() == dbEditNone) {
    m_set->SetBookmark(m_set->GetBookmark());
    UpdateData(false);
  }
}

void CGlassEdit::OnNewButton() { OnNewRecord(); }

void CGlassEdit::OnCopyButton() { OnCopyRecord(); }

// Checks typed changes before the base class stores or drops them. A false result means the caller
// must stay on the record. If the user gives up refused changes, control still goes on to the base
// class so that the requested move takes place.
bool CGlassEdit::SaveChanges(unsigned nIDMove, bool ask, int nChildren, DaoRecordset** children,
                             const std::function<void()>& onSave, const std::function<void()>& onDiscard) {
  // Only typed changes are checked: a form that still shows a deleted or replaced row must not
  // be stored into the row now current.
  const bool typed = HasCurrentRow() && m_set->GetEditMode() != dbEditNone && m_set->IsFieldDirty(nullptr);
  // While a save is already running (m_bSaving) the form is not read a second time.
  if (!m_bSaving && typed && !UpdateData(true)) {
    m_bValidationFailed = true;
    // Leaving the record, the user may drop the refused changes instead of mending them.
    if (!DiscardRefusedChanges(ask, nChildren, children, onDiscard)) return false;
  }
  // Discarded changes leave the form as well, so that a move after "No" stores nothing of them.
  const auto discard = [this, &onDiscard] {
    // The form is reloaded only once the edit is closed, and before the caller's own discard step
    // runs.
    if (HasCurrentRow() && m_set->GetEditMode() == dbEditNone) {
      m_set->SetBookmark(m_set->GetBookmark());
      UpdateData(false);
    }
    onDiscard();
  };
  return CF5DaoRecordView::SaveChanges(nIDMove, ask, nChildren, children, onSave, discard);
}

bool CGlassEdit::SaveAndMove(unsigned nIDMove, bool ask) {
  return SaveChanges(nIDMove, ask, 0, nullptr, [] {}, [] {});
}

// A state layer has type 9 or 10, but its own glazing is not the parent of any Chromogenics rows.
// A glass that is such a parent is the entry users should see, so it returns false. Database
// errors also give false, which keeps the record reachable.
bool CGlassEdit::IsChromogenicStateLayer(std::int32_t glassID) {
  try {
    std::int32_t type = 1;
    std::int32_t glazingID = -1;
    if (!HeadRowOf(glassID, &type, &glazingID) || (type != 9 && type != 10)) return false;
    DaoRecordset parents(&GetMainDatabase());
    parents.Open(dbOpenForwardOnly, "SELECT * FROM Chromogenics WHERE ParentID=" + std::to_string(glazingID), dbReadOnly);
    return parents.IsEOF();
  } catch (const DaoException&) {
    return false;
  }
}

bool CGlassEdit::OnMove(unsigned nIDMove) {
  if (!SaveAndMove(nIDMove, true)) return false;
  // A command of 0 saves without moving, so there is nothing to skip. Shade materials have no
  // state layers.
  if (nIDMove == 0 || m_bShadeMaterial) return true;
  // Pass over state layers. First and Last that land on one go on as Next and Previous; a move
  // that stays in place at an end turns round once, and a row seen twice ends the skipping.
  unsigned command = nIDMove == 59648 ? 59650u : nIDMove == 59649 ? 59651u : nIDMove;
  // Take rows 1 and 2 as state layers and 3 as an ordinary glass. Previous from 3 lands on 2, then
  // on 1, where the next step stays in place. The direction turns, Next passes 2 again and the
  // loop ends on 3.
  bool turned = false;
  std::set<std::int32_t> seen;
  while (HasCurrentRow() && IsChromogenicStateLayer(m_set->GetID())) {
    const std::int32_t here = m_set->GetID();
    if (!seen.insert(here).second) break;
    if (!SaveAndMove(command, true)) return false;
    if (HasCurrentRow() && m_set->GetID() == here) {
      // Standing still a second time means no ordinary glass was found in either direction, so the
      // form stays on the state layer.
      if (turned) break;
      turned = true;
      // Rows already passed have to be crossed again on the way back, so the memory is emptied, or
      // the check above would stop at the first of them.
      seen.clear();
      command = command == 59650 ? 59651u : 59650u;
      if (!SaveAndMove(command, true)) return false;
    }
  }
  return true;
}

std::int32_t CGlassEdit::ProposeNewID(std::int32_t proposed) { return FreeOpticalDataID(GetMainDatabase(), proposed); }

// Copies record srcID to newID, or to a free ID, and returns the ID used, or -1 if the user
// cancels or the copy fails. Callers must use the returned ID, since it can differ from the one
// they asked for.
std::int32_t CGlassEdit::CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) {
  std::unique_ptr<CGlassRS> dest = MakeRecordset();
  std::unique_ptr<CGlassRS> src = MakeRecordset();
  // An ID the other of the two tables holds is never taken: the next one free in both is.
  // The user is told why and asked again, with the next ID free in both proposed.
  const char* table = m_bShadeMaterial ? "ShadeMaterial" : "Glass";
  // The test is repeated for each answer, because the user may enter another ID that the other
  // table holds.
  while (OpticalDataIDUsedElsewhere(GetMainDatabase(), table, newID)) {
    CGetNewRecordID again(false, this);
    again.m_ID = FreeOpticalDataID(GetMainDatabase(), newID);
    again.m_message = "ID " + std::to_string(newID) + " is held by a " + (m_bShadeMaterial ? "glass" : "shade material") +
                      ": glasses and shade materials share their IDs. The next free ID is proposed.";
    if (again.exec() != QDialog::Accepted) return -1;
    newID = again.m_ID;
    overwrite = again.m_overwrite;
  }
  // Without overwriting, an ID in use gives way to a free one. With overwriting, newID is kept and
  // the row in this form's own table is replaced.
  if (!overwrite) newID = FreeOpticalDataID(GetMainDatabase(), newID);
  const std::int32_t id = dest->CopyRecord(src.get(), srcID, newID, overwrite);
  if (id < 0) return -1;
  dest->Open();
  // The copy exists even if it cannot be found again here, so its ID is still returned, without
  // the changes below.
  if (!dest->FindID(id)) return id;
  // A copy is the user's own: unprotected, uncertified, integrated values only.
  dest->Edit();
  dest->m_Status &= ~kStatusProtected;
  // Each member assigned directly is also marked dirty, as everywhere in this form, to have its
  // column written by Update.
  dest->MarkFieldDirty(&dest->m_Status, true);
  dest->m_Source = LoadResString(32781);
  dest->MarkFieldDirty(&dest->m_Source, true);
  dest->m_Certification.assign(1, ' ');
  dest->MarkFieldDirty(&dest->m_Certification, true);
  dest->m_SpectralData = 0;
  dest->MarkFieldDirty(&dest->m_SpectralData, true);
  dest->Update();
  dest->Close();
  return id;
}
