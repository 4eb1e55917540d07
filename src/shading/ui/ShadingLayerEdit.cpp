/*
 * Edits one record of the shading layer library: the layer's own columns, held in m_set, and the
 * device row that its type needs, held in a separate recordset. Loading runs from OnGetRecordset
 * to DoDataExchange, which refreshes the fields, opens the device row, hands it to the matching
 * page and then sets visibility and locks. Typing marks columns dirty; leaving an edit or saving
 * moves the text into the record. Saving goes through SaveChangesWithDevice, so that the layer and
 * its device row are checked and stored together. Pages report a computed openness back through
 * ShowPermeability.
 */
#include "shading/ui/ShadingLayerEdit.h"

#include "shading/ShadingServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/LogFile.h"
#include "base/MessageRoutines.h"
#include "base/Preferences.h"
#include "base/RunningProgram.h"
#include "base/Units.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "base/ui/DataExchange.h"
#include "base/ui/UiUtilities.h"
#include "database/F5Database.h"
#include "database/ui/FieldExchange.h"
#include "glzsys/bsdf/AngleBasis.h"
#include "libraries/ui/FrittedGlassDlg.h"
#include "mainframe/LibraryTableInfo.h"
#include "mainframe/MainFrameServices.h"
#include "mainframe/ui/DetailedViews.h"
#include "mainframe/ui/MyCug.h"
#include "mainframe/ui/WaitCursor.h"
#include "platform/dao/DaoException.h"
#include "platform/plyvex/Plyvex.h"
#include "shading/FrittedGlassRS.h"
#include "shading/PerforatedScreenRS.h"
#include "shading/ShadingLayerRS.h"
#include "shading/ShadingLayerXml.h"
#include "shading/ShadingMaterialRS.h"
#include "shading/VenetianBlindRS.h"
#include "shading/WovenShadeRS.h"
#include "shading/ui/CellularShadeDlg.h"
#include "shading/ui/PerforatedScreenDlg.h"
#include "shading/ui/ShadingPageTexts.h"
#include "shading/ui/VenetianDlg.h"
#include "shading/ui/WovenShadeDlg.h"
#include "platform/paths/InputFile.h"
#include "platform/paths/OutputFileCheck.h"

using fenrik::dao::DaoException;
using fenrik::dao::dbEditNone;

namespace {

// Holds the function that makes the cellular page. As a static inside a function it exists before
// its first use, whatever the order of start-up, and by default it makes a CCellularShadeDlg.
std::function<std::unique_ptr<CellularShadePage>(QWidget*)>& CellularFactory() {
  static std::function<std::unique_ptr<CellularShadePage>(QWidget*)> factory =
      [](QWidget* parent) -> std::unique_ptr<CellularShadePage> { return std::make_unique<CCellularShadeDlg>(parent); };
  return factory;
}

// Ties a control id to the column it edits, so one table drives both the signal connections in
// BuildForm and the exchange in DoDataExchange.
struct TextControl {
  int id;
  std::string CShadingLayerRS::*member;
};
constexpr TextControl kTextControls[] = {{1001, &CShadingLayerRS::m_Name},
                                         {1016, &CShadingLayerRS::m_ProductName},
                                         {1015, &CShadingLayerRS::m_Manufacturer}};
struct FloatControl {
  int id;
  float CShadingLayerRS::*member;
};
constexpr FloatControl kFloatControls[] = {{1026, &CShadingLayerRS::m_PermeabilityFactor},
                                           {1027, &CShadingLayerRS::m_ConvectionFactor},
                                           {1593, &CShadingLayerRS::m_OpticalOpenness}};

bool IsVenetian(int type) { return type == SHADETYPE_VENETIAN_HORIZONTAL || type == SHADETYPE_VENETIAN_VERTICAL; }
bool IsFileType(int type) { return type == SHADETYPE_BSDF_XML || type == SHADETYPE_KALDE_FILE; }

bool AnyModel(int a, int b, int c, int value) { return a == value || b == value || c == value; }
// The preferences hold one model for each of three positions of the blind; the value counts as
// used when it is set for at least one of them.
bool VenetianModel(int value) {
  return AnyModel(thePreferences.KELVORConvectionModel_Exterior_Venetian,
                  thePreferences.KELVORConvectionModel_Integral_Venetian,
                  thePreferences.KELVORConvectionModel_Interior_Venetian, value);
}
bool WovenModel(int value) {
  return AnyModel(thePreferences.KELVORConvectionModel_Exterior_Woven, thePreferences.KELVORConvectionModel_Integral_Woven,
                  thePreferences.KELVORConvectionModel_Interior_Woven, value);
}

QLineEdit* NewEdit(QWidget* parent, int id, bool readOnly = false) {
  auto* e = new QLineEdit(parent);
  SetControlId(e, id);
  e->setReadOnly(readOnly);
  return e;
}

QLabel* NewLabel(QWidget* parent, const QString& text, int id = 0) {
  auto* l = new QLabel(text, parent);
  if (id) SetControlId(l, id);
  return l;
}

template <class RS>
bool HasRow(const RS* set) {
  return set && set->IsOpen() && (set->GetEditMode() == fenrik::dao::dbEditAdd || (!set->IsEOF() && !set->IsBOF()));
}

// Opens (or re-opens) the device row of a layer; a missing row is made from the table's template
// row (ID -1). True when the set was opened or the row made, so the page loads all its values.
template <class RS, class Copy>
bool OpenDeviceRow(std::unique_ptr<RS>& set, bool reopen, std::int32_t id, Copy copyTemplate) {
  bool fresh = false;
  if (reopen || !set || !set->IsOpen()) {
    if (set && set->IsOpen()) {
      // An open edit is dropped and not stored: with reopen the row is to be shown as it is in the
      // table.
      if (set->GetEditMode() != dbEditNone) set->CancelUpdate();
      set->Close();
    }
    set = std::make_unique<RS>();
    set->Open();
    fresh = true;
  }
  if (HasRow(set.get()) && set->GetEditMode() == dbEditNone && set->m_ID == id) return fresh;
  if (set->FindID(id)) return fresh;
  RS templ;
  templ.Open(fenrik::dao::dbOpenDynaset, templ.GetDefaultSQL(false));
  set->AddNew();
  set->m_ID = id;
  set->MarkFieldDirty(&set->m_ID, false);
  // Without a template row the new row still gets its ID, and its other columns keep what AddNew
  // gave them.
  if (templ.FindID(-1)) copyTemplate(*set, templ);
  set->Update();
  templ.Close();
  // After Update the new row is not the current one, as usual with DAO, so the set is read again
  // and the row looked up before a page uses it.
  set->Requery();
  set->FindID(id);
  return true;
}

template <class RS, class T>
void CopyColumn(RS& to, const RS& from, T RS::*member) {
  to.*member = from.*member;
  to.MarkFieldDirty(&(to.*member), false);
}
// For columns declared in a base class: the pointer to member then names the base, and CopyColumn
// could not deduce one RS from both arguments.
template <class RS, class Base, class T>
void CopyBaseColumn(RS& to, const RS& from, T Base::*member) {
  to.*member = from.*member;
  to.MarkFieldDirty(&(to.*member), false);
}

}  // namespace

// Must be called before a view is built, because BuildForm asks the factory once for the page it
// keeps.
void SetCellularPageFactory(std::function<std::unique_ptr<CellularShadePage>(QWidget* parent)> factory) {
  CellularFactory() = std::move(factory);
}

// The order is that of the list positions, which ListPositionOfType and TypeOfListPosition
// translate from and to the stored type. Fritted glass has no entry; the read-only edit 1506 shows
// it in place of the list.
const char* const CShadingLayerEdit::kTypeNames[7] = {
    "Venetian blind, horizontal", "Homogeneous diffusing shade", "Shade with XML data", "Woven shade",
    "Venetian blind, vertical",   "Perforated screen",           "Kalde File (*.kldx)"};

CShadingLayerEdit::CShadingLayerEdit(QWidget* parent) : CF5DaoRecordView(parent) {
  UseShadingPageTexts();
  m_bRecreateRecordset = true;
  BuildForm();
}

// m_pSet points into m_set, so it is cleared before the sets are closed and released; the base
// class destructor, which runs later, then finds no pointer to a dead object.
CShadingLayerEdit::~CShadingLayerEdit() {
  m_pSet = nullptr;
  for (fenrik::dao::DaoRecordset* set : {static_cast<fenrik::dao::DaoRecordset*>(m_venetianSet.get()),
                                         static_cast<fenrik::dao::DaoRecordset*>(m_wovenSet.get()),
                                         static_cast<fenrik::dao::DaoRecordset*>(m_frittedSet.get()),
                                         static_cast<fenrik::dao::DaoRecordset*>(m_perforatedSet.get()),
                                         static_cast<fenrik::dao::DaoRecordset*>(m_set.get())})
    if (set && set->IsOpen()) set->Close();
}

bool CShadingLayerEdit::HasCurrentRow() const { return HasRow(m_set.get()); }

void CShadingLayerEdit::BuildForm() {
  auto* outer = new QVBoxLayout(this);
  auto* title = NewLabel(this, tr("Shading Layer Library"), 1243);
  QFont big = title->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.4);
  title->setFont(big);
  outer->addWidget(title);

  // The view's own controls come before the pages among its children, so that a control id
  // that a page uses as well finds the view's control first.
  auto* head = new QGridLayout;
  head->setHorizontalSpacing(10);
  head->addWidget(NewLabel(this, tr("ID:")), 0, 0);
  QLineEdit* id = NewEdit(this, 1002, true);
  id->setMaximumWidth(110);
  head->addWidget(id, 0, 1);
  head->addWidget(NewLabel(this, tr("Name:")), 0, 2);
  head->addWidget(NewEdit(this, 1001), 0, 3, 1, 4);
  head->addWidget(NewLabel(this, tr("Product Name:")), 1, 0);
  head->addWidget(NewEdit(this, 1016), 1, 1, 1, 2);
  head->addWidget(NewLabel(this, tr("Manufacturer:")), 1, 3);
  head->addWidget(NewEdit(this, 1015), 1, 4, 1, 3);
  head->addWidget(NewLabel(this, tr("Type:")), 2, 0);
  m_typeList = new QComboBox(this);
  SetControlId(m_typeList, 1000);
  for (const char* name : kTypeNames) m_typeList->addItem(tr(name));
  auto* typeCell = new QHBoxLayout;
  typeCell->addWidget(m_typeList);
  QLineEdit* fritted = NewEdit(this, 1506, true);
  fritted->setText(tr("Fritted glass"));
  typeCell->addWidget(fritted);
  head->addLayout(typeCell, 2, 1, 1, 2);
  head->addWidget(NewLabel(this, tr("Material:"), 1354), 2, 3);
  m_materialList = new QComboBox(this);
  // The perforated page has an edit with the id 1003 too, its thickness, so this list must exist
  // before that page does or FindControl would return the wrong widget.
  SetControlId(m_materialList, 1003);
  m_materialList->setMinimumWidth(240);
  head->addWidget(m_materialList, 2, 4, 1, 3);
  head->addWidget(NewLabel(this, QString(), 1329), 3, 0);
  head->addWidget(NewEdit(this, 1328, true), 3, 1, 1, 4);
  auto* fileButtons = new QHBoxLayout;
  fileButtons->setSpacing(6);  // nested in the grid, it would take the grid's tight spacing
  auto* browse = new QPushButton(tr("Browse"), this);
  SetControlId(browse, 1326);
  browse->setAutoDefault(false);
  fileButtons->addWidget(browse);
  auto* update = new QPushButton(tr("&Update"), this);
  SetControlId(update, 1589);
  update->setAutoDefault(false);
  fileButtons->addWidget(update);
  fileButtons->addStretch(1);
  head->addLayout(fileButtons, 3, 5, 1, 2);
  head->addWidget(NewLabel(this, tr("Permeability Factor"), 1353), 4, 0);
  head->addWidget(NewEdit(this, 1026), 4, 1);
  head->addWidget(NewLabel(this, tr("Convective scalar:"), 1334), 4, 2);
  head->addWidget(NewEdit(this, 1027), 4, 3);
  head->addWidget(NewLabel(this, tr("Optical Openness"), 1594), 4, 4);
  head->addWidget(NewEdit(this, 1593), 4, 5);
  for (int e : {1026, 1027, 1593}) FindControl(e)->setMaximumWidth(110);
  head->setColumnStretch(6, 1);
  outer->addLayout(head);

  m_resultsGrid = new MyCug(this);
  SetControlId(m_resultsGrid, 1571);
  m_resultsGrid->m_readOnly = true;
  m_resultsGrid->setSelectionMode(QAbstractItemView::NoSelection);
  m_resultsGrid->verticalHeader()->hide();
  outer->addWidget(m_resultsGrid);

  m_sheet = new QTabWidget(this);
  SetControlId(m_sheet, 1320);
  m_sheet->setMinimumHeight(260);
  outer->addWidget(m_sheet, 1);
  // Without a page the free space goes below the form, not between its rows.
  m_outer = outer;
  // Taken before the stretch is added, so it is the stretch's own index; UpdateControls gives it
  // the free height when no page is shown.
  m_spacerIndex = outer->count();
  outer->addStretch(0);

  outer->addWidget(NewLabel(this, tr("Comment:")));
  auto* comment = new QPlainTextEdit(this);
  SetControlId(comment, 1013);
  comment->setMaximumHeight(70);
  outer->addWidget(comment);

  auto* flags = new QHBoxLayout;
  auto* prot = new QCheckBox(tr("Protected"), this);
  SetControlId(prot, 1236);
  flags->addWidget(prot);
  flags->addStretch(1);
  outer->addLayout(flags);

  auto* buttons = new QHBoxLayout;
  const auto button = [this, buttons](const QString& text, int ctrl) {
    auto* b = new QPushButton(text, this);
    SetControlId(b, ctrl);
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  connect(button(tr("&List"), 5), &QPushButton::clicked, this, [this] { OnList(); });
  QPushButton* matrix = button(tr("Matrix Calc"), 1158);
  buttons->addStretch(1);
  connect(button(tr("&New"), 1159), &QPushButton::clicked, this, [this] { OnNewButton(); });
  connect(button(tr("&Copy"), 1160), &QPushButton::clicked, this, [this] { OnCopyButton(); });
  connect(button(tr("&Delete"), 1061), &QPushButton::clicked, this, [this] { OnDeleteButton(); });
  connect(button(tr("&Save"), 1162), &QPushButton::clicked, this, [this] { OnSaveButton(); });
  outer->addLayout(buttons);

  // The pages, one of each kind for the view's life; the sheet shows the one of the type.
  m_horizontalPage = new CVenetianDlg(false, this);
  m_verticalPage = new CVenetianDlg(true, this);
  m_wovenPage = new CWovenShadeDlg(this);
  m_frittedPage = new CFrittedGlassDlg(this);
  m_perforatedPage = new PerforatedScreenDlg(this);
  // A factory may be empty or return nothing, so the cellular page is optional and is tested
  // before use in the other methods.
  if (CellularFactory()) m_cellularPage = CellularFactory()(this);
  // As children of the view the pages would appear on top of the form; they stay hidden until
  // UpdateControls puts one of them into the sheet.
  for (QWidget* page : {static_cast<QWidget*>(m_horizontalPage), static_cast<QWidget*>(m_verticalPage),
                        static_cast<QWidget*>(m_wovenPage), static_cast<QWidget*>(m_frittedPage),
                        static_cast<QWidget*>(m_perforatedPage)})
    page->hide();
  if (m_cellularPage) m_cellularPage->Widget()->hide();
  m_horizontalPage->SetHost(this);
  m_verticalPage->SetHost(this);
  m_wovenPage->SetEditor(this);
  m_perforatedPage->SetEditor(this);

  // Typing marks the bound column dirty; leaving an edit commits it; Enter moves on.
  for (const TextControl& c : kTextControls) {
    auto* e = qobject_cast<QLineEdit*>(FindControl(c.id));
    // Only the dirty mark is set here; the text itself reaches the column in the exchange or when
    // the edit loses the focus. The table entry is captured by value.
    connect(e, &QLineEdit::textEdited, this, [this, c] {
      if (m_set) MarkDirty(&(m_set.get()->*c.member));
    });
    connect(e, &QLineEdit::returnPressed, this, [this] { FocusNextControl(); });
    e->installEventFilter(this);
  }
  for (const FloatControl& c : kFloatControls) {
    auto* e = qobject_cast<QLineEdit*>(FindControl(c.id));
    connect(e, &QLineEdit::textEdited, this, [this, c] {
      if (!HasCurrentRow()) return;
      const int type = m_set->m_Type;
      // For the other types the factor is computed from the device's geometry, so text in this
      // edit must not mark the column.
      if (c.id == 1026 && !(type == 1 || type == 2 || type == 4 || type == 7)) return;
      if (c.id == 1593 && type != SHADETYPE_KALDE_FILE) return;
      MarkDirty(&(m_set.get()->*c.member));
    });
    connect(e, &QLineEdit::returnPressed, this, [this] { FocusNextControl(); });
    e->installEventFilter(this);
  }
  // textChanged also fires when the program fills the box, so the focus tells a user's typing from
  // a loaded record.
  connect(comment, &QPlainTextEdit::textChanged, this, [this, comment] {
    if (comment->hasFocus() && m_set) MarkDirty(&m_set->m_Comment);
  });
  connect(m_typeList, qOverload<int>(&QComboBox::activated), this, [this] { OnTypeChosen(); });
  connect(m_materialList, qOverload<int>(&QComboBox::activated), this, [this] { OnMaterialChosen(); });
  connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
  connect(update, &QPushButton::clicked, this, [this] { OnUpdateFromFile(); });
  connect(matrix, &QPushButton::clicked, this, [this] { OnMatrixCalc(); });
  connect(prot, &QCheckBox::clicked, this, [this] { OnProtected(); });

  // Save is enabled while the layer or its device row holds unsaved changes.
  m_saveState = new QTimer(this);
  m_saveState->setInterval(250);
  connect(m_saveState, &QTimer::timeout, this, [this] { UpdateSaveButton(); });
  m_saveState->start();
  // An edit enables Save at once, not only at the next tick: a Save pressed right after typing
  // saves. These connections come after the pages' own, so they run once the edit is marked.
  for (auto* e : findChildren<QLineEdit*>())
    connect(e, &QLineEdit::textEdited, this, [this] { UpdateSaveButton(); });
  for (auto* c : findChildren<QComboBox*>())
    connect(c, qOverload<int>(&QComboBox::activated), this, [this] { UpdateSaveButton(); });
  for (auto* b : findChildren<QAbstractButton*>())
    if (b != FindControl(1162)) connect(b, &QAbstractButton::clicked, this, [this] { UpdateSaveButton(); });
  for (auto* t : findChildren<QPlainTextEdit*>())
    connect(t, &QPlainTextEdit::textChanged, this, [this] { UpdateSaveButton(); });
}

// Runs for the text and number edits that installed it. The base class still sees the event, so
// the focus moves as usual.
bool CShadingLayerEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    const QVariant id = watched->property("fenrikControlId");
    if (id.isValid()) CommitField(id.toInt());
  }
  return CF5DaoRecordView::eventFilter(watched, event);
}

// Callers that change a column call this first and assign afterwards, so the edit is open before
// the value changes. The argument is the address of a member of m_set; null or a missing row does
// nothing.
void CShadingLayerEdit::MarkDirty(void* field) {
  if (!field || !HasCurrentRow()) return;
  if (m_set->GetEditMode() == dbEditNone) m_set->Edit();
  m_set->MarkFieldDirty(field, true);
}

// IsFieldDirty with a null pointer asks about any column. An open edit without a dirty column does
// not count, and the device set is the one for the present type.
void CShadingLayerEdit::UpdateSaveButton() {
  bool dirty = HasCurrentRow() && m_set->GetEditMode() != dbEditNone && m_set->IsFieldDirty(nullptr);
  if (fenrik::dao::DaoRecordset* device = DeviceSet())
    dirty = dirty || (device->IsOpen() && device->GetEditMode() != dbEditNone && device->IsFieldDirty(nullptr));
  FindControl(1162)->setEnabled(dirty);
}

// ---- Recordsets -------------------------------------------------------------------------------

namespace {

// A layer whose material the library does not hold takes the library's first material.
void TakeFirstMaterialIfMissing(std::int32_t id) {
  try {
    CF5Database& db = GetMainDatabase();
    fenrik::dao::DaoRecordset first(&db);
    // MIN over no rows still returns one row, holding NULL, so an empty material library is caught
    // by the IsNull test and leaves the layer unchanged.
    first.Open(fenrik::dao::dbOpenSnapshot, "SELECT MIN(ID) FROM ShadeMaterial WHERE ID > 0");
    const fenrik::dao::DaoVariant v = first.IsEOF() ? fenrik::dao::DaoVariant() : first.GetFieldValue(0);
    first.Close();
    // The NOT IN condition makes the update hit nothing when the layer's material exists. A
    // failure is logged and not raised, so the new layer stays with the material it has.
    if (!v.IsNull())
      db.Execute("UPDATE ShadingLayer SET ShadeMaterialID = " + std::to_string(v.AsInt64()) + " WHERE ID = " +
                     std::to_string(id) + " AND ShadeMaterialID NOT IN (SELECT ID FROM ShadeMaterial WHERE ID > 0)",
                 fenrik::dao::dbFailOnError);
  } catch (const std::exception& e) {
    AddInfoToDefaultLog(std::string("A new shading layer's material could not be set: ") + e.what());
  }
}

}  // namespace

// Returns the open layer set, making it again when m_bRecreateRecordset asks for it, so that rows
// changed elsewhere are seen. The ID shown before is carried over, taken from m_lCurrentID or, if
// that is negative, from the current row.
CF5DaoRecordset* CShadingLayerEdit::OnGetRecordset() {
  std::int32_t remembered = -1;
  if (m_bRecreateRecordset && m_set) {
    remembered = m_set->m_lCurrentID;
    if (remembered < 0 && HasCurrentRow()) remembered = m_set->GetID();
    m_pSet = nullptr;
    if (m_set->IsOpen()) m_set->Close();
    m_set.reset();
  }
  m_bRecreateRecordset = false;
  if (!m_set) {
    m_set = std::make_unique<CShadingLayerRS>();
    m_set->m_lCurrentID = remembered;
    m_set->Open();
    if (m_set->IsEOF()) {
      // An empty library starts with a copy of its template record.
      m_set->Close();
      CShadingLayerRS dest, src;
      dest.CopyRecord(&src, -1, 1, false);
      TakeFirstMaterialIfMissing(1);
      // With the values its geometry gives, as a New in the list stores them.
      if (dest.m_pDatabase) fenrik::shading::StoreDerivedValues(*dest.m_pDatabase, 1);
      // Given before Open, as for the remembered ID above, so that the set can open on the row
      // just made.
      m_set->m_lCurrentID = 1;
      m_set->Open();
    }
  }
  m_pSet = m_set.get();
  return m_pSet;
}

// Picks the set by the layer's type; both venetian types share one. Null means that the type has
// no device row or that LoadDevicePage has not opened it yet, so callers test the result.
fenrik::dao::DaoRecordset* CShadingLayerEdit::DeviceSet() const {
  if (!HasCurrentRow()) return nullptr;
  switch (m_set->m_Type) {
    case SHADETYPE_VENETIAN_HORIZONTAL:
    case SHADETYPE_VENETIAN_VERTICAL: return m_venetianSet.get();
    case SHADETYPE_WOVEN: return m_wovenSet.get();
    case SHADETYPE_FRITTED: return m_frittedSet.get();
    case SHADETYPE_PERFORATED: return m_perforatedSet.get();
    default: return nullptr;
  }
}

// The recordset is opened and the grid given its columns before the base class's first update,
// since loading a record writes into the grid.
void CShadingLayerEdit::OnInitialUpdate() {
  WaitCursor wait;
  OnGetRecordset();
  m_resultsGrid->SetNumberCols(7);
  m_resultsGrid->SetNumberRows(1);
  const double scale = GetScreenScale();
  for (int c = 0; c < 7; ++c) {
    m_resultsGrid->SetColumnCode(c, kCodePlain);
    m_resultsGrid->SetColumnFormat(c, kAlignCentre, 0, 0, 0);
    m_resultsGrid->SetColWidth(c, static_cast<int>((c < 2 ? 100 : 90) * scale));
  }
  CF5DaoRecordView::OnInitialUpdate();
  OnUpdate();
}

// Sets formats, limits and units again from the present preferences. The record is read anew only
// with no edit open; otherwise the reload would throw away what the user has typed.
void CShadingLayerEdit::OnUpdate() {
  for (const FloatControl& c : kFloatControls) SetDialogFormat(this, c.id, thePreferences.DisplayPrecision, 0, 3);
  // The layer's numbers the calculation reads are accepted within the calculation's limits.
  SetCalcInputLimit(FindControl(1026), "ShadingLayer", "PermeabilityFactor");
  SetCalcInputLimit(FindControl(1593), "ShadingLayer", "OpticalOpenness");
  m_horizontalPage->RefreshUnits();
  m_verticalPage->RefreshUnits();
  m_wovenPage->RefreshUnits();
  if (HasCurrentRow() && m_set->GetEditMode() == dbEditNone) {
    m_set->SetBookmark(m_set->GetBookmark());
    UpdateData(false);
  }
}

// Coming from another view, the set is made again, since that view may have changed the table.
// Otherwise the current ID is just passed on through SetCurrentID.
void CShadingLayerEdit::OnActivateView(bool activate, bool fromOtherView) {
  if (GetApplicationServices().IsDatabaseOpening() || !activate) return;
  if (fromOtherView) {
    m_bRecreateRecordset = true;
    RestoreCurrentRecord();
  } else if (HasCurrentRow()) {
    SetCurrentID(m_set->GetID());
  }
}

void CShadingLayerEdit::showEvent(QShowEvent* event) {
  CF5DaoRecordView::showEvent(event);
  if (m_bShownBefore) OnActivateView(true, true);
  m_bShownBefore = true;
}

void CShadingLayerEdit::hideEvent(QHideEvent* event) {
  CF5DaoRecordView::hideEvent(event);
  if (HasCurrentRow()) SetCurrentID(m_set->GetID());
}

// ---- Data exchange ----------------------------------------------------------------------------

void CShadingLayerEdit::ExchangeComment(CDataExchange* pDX) {
  auto* comment = qobject_cast<QPlainTextEdit*>(FindControl(1013));
  if (!pDX->m_bSaveAndValidate) {
    const QSignalBlocker block(comment);
    comment->setPlainText(HasCurrentRow() ? QString::fromStdString(m_set->m_Comment) : QString());
    return;
  }
  if (!HasCurrentRow()) return;
  const std::string text = comment->toPlainText().toStdString();
  // Unchanged text must not open an edit, or saving would find a change that nobody made.
  if (text == m_set->m_Comment) return;
  MarkDirty(&m_set->m_Comment);
  m_set->m_Comment = text;
}

// Sends the exchange to the page of the layer's type. True is also returned when there is no row
// or no page, so that the layer's own exchange goes on.
bool CShadingLayerEdit::PageUpdateData(bool saveAndValidate) {
  if (!HasCurrentRow()) return true;
  if (m_set->IsCellularShade() && m_cellularPage) return m_cellularPage->UpdateData(saveAndValidate);
  switch (m_set->m_Type) {
    case SHADETYPE_VENETIAN_HORIZONTAL: return m_horizontalPage->UpdateData(saveAndValidate);
    case SHADETYPE_VENETIAN_VERTICAL: return m_verticalPage->UpdateData(saveAndValidate);
    case SHADETYPE_WOVEN: return m_wovenPage->UpdateData(saveAndValidate);
    case SHADETYPE_FRITTED: return m_frittedPage->UpdateData(saveAndValidate);
    case SHADETYPE_PERFORATED: return m_perforatedPage->UpdateData(saveAndValidate);
    default: return true;
  }
}

void CShadingLayerEdit::DoDataExchange(CDataExchange* pDX) {
  const bool saving = pDX->m_bSaveAndValidate;
  CShadingLayerRS* rs = m_set.get();
  if (!saving) {
    // The order below matters: RefreshFields fills the material list from which LoadDevicePage
    // takes the perforated sheet's thickness. While the flag is set, ShowPermeability tolerates
    // small differences, so merely showing a record does not change it.
    m_bLoading = true;
    m_bProtected = HasCurrentRow() && rs->IsProtected() ? 1 : 0;
    RefreshFields();
    LoadDevicePage(true);
    UpdateControls();
    ApplyProtection();
    m_bLoading = false;
  }
  if (!rs) return;
  if (!saving) DDX_FieldTextLong(pDX, 1002, rs->m_ID, rs);
  for (const TextControl& c : kTextControls) DDX_FieldTextString(pDX, c.id, rs->*c.member, rs);
  // A refused number goes back to the stored value and takes the focus; the exchange fails.
  int refused = 0;
  for (const FloatControl& c : kFloatControls) {
    if (saving && c.id == 1026 && HasCurrentRow() && !(rs->m_Type == 1 || rs->m_Type == 2 || rs->m_Type == 4 || rs->m_Type == 7))
      continue;  // shown from the device's geometry, not typed
    if (saving && c.id == 1593 && HasCurrentRow() && rs->m_Type != SHADETYPE_KALDE_FILE) continue;
    float& field = rs->*c.member;
    try {
      DDX_FieldUnitFloat(pDX, c.id, field, rs);
    } catch (const CUserException&) {
      QLineEdit* edit = pDX->PrepareEditCtrl(c.id);
      const QSignalBlocker block(edit);
      CDataExchange load(this, false);
      float stored = field;
      DDX_UnitFloat(&load, c.id, stored);
      // The first refused field is kept while the loop goes on, so one pass restores several bad
      // numbers.
      if (!refused) refused = c.id;
    }
  }
  if (!saving && HasCurrentRow()) {
    // The permeability as the file or the device gives it.
    auto* e = qobject_cast<QLineEdit*>(FindControl(1026));
    const QSignalBlocker block(e);
    // Replaces the text the loop above has just written, with six decimals fixed. For file types
    // the value comes from the file and may differ from the stored column.
    e->setText(QString::asprintf("%.6f", IsFileType(rs->m_Type) ? rs->GetBSDFPermeability() : rs->m_PermeabilityFactor));
  }
  ExchangeComment(pDX);
  if (!saving) {
    qobject_cast<QCheckBox*>(FindControl(1236))->setChecked(m_bProtected != 0);
    UpdateSaveButton();
  }
  // Raised after the texts and the comment have been taken over, so one refused number does not
  // cost the user the other entries.
  if (refused) {
    if (auto* edit = qobject_cast<QLineEdit*>(FindControl(refused))) {
      edit->setFocus();
      edit->selectAll();
    }
    throw CUserException();
  }
  // The page comes last, so when it refuses a value the layer's own columns have already been
  // taken over; the exchange still fails as a whole.
  if (saving && !PageUpdateData(true)) {
    if (QWidget* page = CurrentPage()) page->setFocus();
    throw CUserException();
  }
}

// Each entry carries its material ID as item data, which is what the record stores. If the table
// cannot be read, the list holds whatever was read until then.
void CShadingLayerEdit::FillMaterialList() {
  const QSignalBlocker block(m_materialList);
  m_materialList->clear();
  try {
    CShadingMaterialRS material;
    material.Open();
    for (; !material.IsEOF(); material.MoveNext())
      m_materialList->addItem(QString::fromStdString(material.m_Name), material.m_ID);
    material.Close();
  } catch (const DaoException&) {
  }
  // findData gives -1 for a material the library lacks, so the list then shows no choice instead
  // of a wrong one.
  m_materialList->setCurrentIndex(HasCurrentRow() ? m_materialList->findData(m_set->m_ShadeMaterialID) : -1);
}

// Without a read file the row stays blank under its headings. Otherwise the figures come from the
// values the layer set has read from the file, formatted with the preferred precision and units.
void CShadingLayerEdit::ShowResultsGrid(bool fileRead, const std::string& deviceType, const std::string& basisName) {
  static const char* const kHeadings[7] = {"DeviceType",       "Angle Basis",     "Thickness", "Conductivity",
                                           "Emissivity Front", "Emissivity Back", "TIR"};
  for (int c = 0; c < 7; ++c) {
    std::string heading = kHeadings[c];
    if (c == 2) heading += " (" + std::string(GetUnitLabel(6)) + ")";
    if (c == 3) heading += " (" + std::string(GetUnitLabel(12)) + ")";
    m_resultsGrid->SetColumnHeading(c, heading);
    m_resultsGrid->QuickSetText(c, 0, "");
  }
  if (fileRead) {
    const int precision = thePreferences.DisplayPrecision;
    m_resultsGrid->QuickSetText(0, 0, deviceType);
    m_resultsGrid->QuickSetText(1, 0, basisName);
    m_resultsGrid->QuickSetText(2, 0, FormatValue(m_set->GetXmlThickness(), precision, 6, 0));
    m_resultsGrid->QuickSetText(3, 0, FormatValue(m_set->GetXmlConductivity(), precision, 12, 0));
    m_resultsGrid->QuickSetText(4, 0, FormatValue(m_set->GetXmlEmissivityFront(), precision, 0, 0));
    m_resultsGrid->QuickSetText(5, 0, FormatValue(m_set->GetXmlEmissivityBack(), precision, 0, 0));
    m_resultsGrid->QuickSetText(6, 0, FormatValue(m_set->GetXmlTir(), precision, 0, 0));
  }
  // At least the width the heading and the value need.
  for (int c = 0; c < 7; ++c) {
    // The nominal width is a minimum: a heading 120 pixels wide needs 136 with the 16 added, which
    // wins over 100 at a scale of 1.
    const QFontMetrics metrics = m_resultsGrid->fontMetrics();
    const int needed = std::max(metrics.horizontalAdvance(QString::fromStdString(m_resultsGrid->GetColumnHeading(c))),
                                metrics.horizontalAdvance(QString::fromStdString(m_resultsGrid->QuickGetText(c, 0)))) +
                       16;
    m_resultsGrid->SetColWidth(c, std::max(needed, static_cast<int>((c < 2 ? 100 : 90) * GetScreenScale())));
  }
  m_resultsGrid->Model()->RefreshAll();
  // The headings and the one row, whole.
  m_resultsGrid->setFixedHeight(m_resultsGrid->horizontalHeader()->sizeHint().height() + m_resultsGrid->rowHeight(0) +
                                2 * m_resultsGrid->frameWidth() + 2);
}

// Fills the type and material lists and, for file types, either the results grid or the cellular
// page, depending on what HasGeneratedBSDF says of the file.
void CShadingLayerEdit::RefreshFields() {
  const bool row = HasCurrentRow();
  {
    const QSignalBlocker block(m_typeList);
    m_typeList->setCurrentIndex(row ? ListPositionOfType(m_set->m_Type) : -1);
  }
  FillMaterialList();
  if (!row) return;
  SetDlgItemString(1328, m_set->m_BSDFPath);
  if (!IsFileType(m_set->m_Type)) {
    ShowResultsGrid(false, "", "");
    return;
  }
  std::string deviceType, basisName, detail;
  const bool read = m_set->ReadBSDFDeviceInfo(deviceType, basisName, detail) == 0;
  // A KALDE model has no description of its own: its one material carries the record's
  // permeability, which the generation uses.
  fenrik::shading::CellularShadeDescription description;
  const auto kaldeMaterial = [&] {
    if (m_set->m_Type != SHADETYPE_KALDE_FILE || !description.Materials.empty()) return;
    auto material = std::make_shared<fenrik::shading::CellularShadeMaterial>();
    material->Permeability = m_set->m_PermeabilityFactor;
    description.Materials.push_back(std::move(material));
  };
  // Both file types show a blank grid when the file cannot be read, but a KALDE layer also gets
  // its page loaded, with the one material that kaldeMaterial supplies.
  if (!read) {
    ShowResultsGrid(false, "", "");
    kaldeMaterial();
    if (m_set->m_Type == SHADETYPE_KALDE_FILE && m_cellularPage)
      m_cellularPage->Load(m_set->m_Type, description, m_set->m_BSDFPath);
  } else if (!m_set->HasGeneratedBSDF()) {
    ShowResultsGrid(true, deviceType, basisName);
  } else if (m_cellularPage) {
    m_set->ReadCellularShadeDescription(description);
    kaldeMaterial();
    m_cellularPage->Load(m_set->m_Type, description, m_set->m_BSDFPath);
  }
}

// A material that is missing or cannot be read gives thickness 0, white and TIR 0, and no message;
// callers cannot tell that from a stored 0.
void CShadingLayerEdit::MaterialOf(std::int32_t id, float& thickness, std::int32_t& color, float& tir) const {
  thickness = 0;
  color = 0xFFFFFF;
  tir = 0;
  try {
    CShadingMaterialRS material;
    material.Open(fenrik::dao::dbOpenDynaset, material.GetDefaultSQL(false) + " WHERE ID = " + std::to_string(id));
    if (!material.IsEOF() && material.FindID(id)) {
      thickness = material.m_Thickness;
      color = material.m_Color;
      tir = material.m_Tir;
    }
    material.Close();
  } catch (const DaoException&) {
  }
}

// Opens the device row for the layer's type and gives it to the page. With reopen the recordset is
// made anew and the page loads its values from it; without it an open row is kept and the page is
// merely refreshed.
void CShadingLayerEdit::LoadDevicePage(bool reopen) {
  if (!HasCurrentRow()) return;
  const std::int32_t id = m_set->m_ID;
  float thickness = 0, tir = 0;
  std::int32_t color = 0;
  try {
    switch (m_set->m_Type) {
      case SHADETYPE_VENETIAN_HORIZONTAL:
      case SHADETYPE_VENETIAN_VERTICAL: {
        const bool fresh = OpenDeviceRow(m_venetianSet, reopen, id, [](CVenetianBlindRS& to, const CVenetianBlindRS& from) {
          CopyColumn(to, from, &CVenetianBlindRS::m_SlatWidth);
          CopyColumn(to, from, &CVenetianBlindRS::m_SlatSpacing);
          CopyColumn(to, from, &CVenetianBlindRS::m_SlatTilt);
          CopyColumn(to, from, &CVenetianBlindRS::m_SlatCurvature);
          CopyBaseColumn(to, from, &CShadeDeviceRS::m_Tir);
          CopyBaseColumn(to, from, &CShadeDeviceRS::m_E1);
          CopyBaseColumn(to, from, &CShadeDeviceRS::m_E2);
        });
        CVenetianDlg* page = m_set->m_Type == SHADETYPE_VENETIAN_VERTICAL ? m_verticalPage : m_horizontalPage;
        // OpenDeviceRow may have replaced the recordset object, so the page gets the pointer again
        // before it is used; the old one would dangle.
        page->m_pSet = m_venetianSet.get();
        MaterialOf(m_set->m_ShadeMaterialID, thickness, color, tir);
        page->m_fMaterialThickness = thickness;
        page->m_slatColor = FromColorRef(color);
        if (fresh) page->LoadFromRecord();
        else page->RefreshUnits();
        break;
      }
      case SHADETYPE_WOVEN: {
        const bool fresh = OpenDeviceRow(m_wovenSet, reopen, id, [](CWovenShadeRS& to, const CWovenShadeRS& from) {
          CopyColumn(to, from, &CWovenShadeRS::m_ThreadDiameter);
          CopyColumn(to, from, &CWovenShadeRS::m_ThreadSpacing);
          CopyColumn(to, from, &CWovenShadeRS::m_ShadeThickness);
          CopyBaseColumn(to, from, &CShadeDeviceRS::m_Tir);
          CopyBaseColumn(to, from, &CShadeDeviceRS::m_E1);
          CopyBaseColumn(to, from, &CShadeDeviceRS::m_E2);
        });
        m_wovenPage->m_pSet = m_wovenSet.get();
        if (fresh) m_wovenPage->LoadFromRecord();
        else m_wovenPage->RefreshUnits();
        break;
      }
      case SHADETYPE_FRITTED: {
        const bool fresh = OpenDeviceRow(m_frittedSet, reopen, id, [](CFrittedGlassRS& to, const CFrittedGlassRS& from) {
          CopyColumn(to, from, &CFrittedGlassRS::m_SubstrateID);
          CopyColumn(to, from, &CFrittedGlassRS::m_FritDiffuseID);
          CopyColumn(to, from, &CFrittedGlassRS::m_FritSpecularID);
          CopyColumn(to, from, &CFrittedGlassRS::m_FritCoverage);
        });
        m_frittedPage->m_pFritSet = m_frittedSet.get();
        if (fresh) m_frittedPage->LoadFromRecord();
        else m_frittedPage->RefreshControls();
        break;
      }
      case SHADETYPE_PERFORATED: {
        const bool fresh =
            OpenDeviceRow(m_perforatedSet, reopen, id, [](CPerforatedScreenRS& to, const CPerforatedScreenRS& from) {
              CopyColumn(to, from, &CPerforatedScreenRS::m_Type);
              CopyColumn(to, from, &CPerforatedScreenRS::m_DimX);
              CopyColumn(to, from, &CPerforatedScreenRS::m_DimY);
              CopyColumn(to, from, &CPerforatedScreenRS::m_SpacingX);
              CopyColumn(to, from, &CPerforatedScreenRS::m_SpacingY);
            });
        m_perforatedPage->m_pSet = m_perforatedSet.get();
        // The choice in the list goes before the stored ID, so the thickness matches the material
        // the user sees; the stored ID serves when nothing is selected.
        const int selected = m_materialList->currentIndex();
        MaterialOf(selected >= 0 ? m_materialList->itemData(selected).toInt() : m_set->m_ShadeMaterialID, thickness,
                   color, tir);
        m_perforatedPage->SetThickness(thickness);
        if (fresh) m_perforatedPage->LoadFromRecord();
        else m_perforatedPage->UpdateData(false);
        break;
      }
      default: break;
    }
  } catch (const DaoException& e) {
    ShowMessageText(std::string("The device row of the shading layer cannot be read: ") + e.what());
  }
}

QWidget* CShadingLayerEdit::CurrentPage() const { return m_sheet->count() ? m_sheet->widget(0) : nullptr; }

// Decides from the type, the preferences and the kind of file which controls are shown. Without a
// row the type is -1, which matches no page, so the sheet is hidden.
void CShadingLayerEdit::UpdateControls() {
  const bool row = HasCurrentRow();
  const int type = row ? m_set->m_Type : -1;
  const bool generated = row && IsFileType(type) && m_set->HasGeneratedBSDF();
  const bool venetian = IsVenetian(type), woven = type == SHADETYPE_WOVEN;
  // A venetian or woven layer shows the scalar when one of its three model preferences is 2,
  // fritted glass never does, and the other types always do.
  const bool scalar = type != SHADETYPE_FRITTED && (venetian ? VenetianModel(2) : woven ? WovenModel(2) : true);
  for (int id : {1334, 1027}) FindControl(id)->setVisible(scalar);
  // Perforated and file types show the factor whatever the preferences say. Blinds and woven
  // shades show it when one of their model preferences is 0, and a diffusing shade when the
  // standard is 1.
  const bool permeability = type == SHADETYPE_PERFORATED || IsFileType(type) || (venetian && VenetianModel(0)) ||
                            (woven && WovenModel(0)) || (type == SHADETYPE_DIFFUSING && thePreferences.KELVORStandard == 1);
  for (int id : {1353, 1026}) FindControl(id)->setVisible(permeability && type != SHADETYPE_FRITTED);
  for (int id : {1594, 1593}) FindControl(id)->setVisible(type == SHADETYPE_KALDE_FILE);
  m_typeList->setVisible(type != SHADETYPE_FRITTED);
  FindControl(1506)->setVisible(type == SHADETYPE_FRITTED);
  const bool material = !(type == SHADETYPE_BSDF_XML || type == SHADETYPE_FRITTED || type == SHADETYPE_KALDE_FILE);
  m_materialList->setVisible(material);
  FindControl(1354)->setVisible(material);

  // The page of the type, alone in the sheet.
  QWidget* page = nullptr;
  QString caption;
  if (generated && m_cellularPage) {
    page = m_cellularPage->Widget();
    caption = page->windowTitle();
  } else if (type == SHADETYPE_VENETIAN_HORIZONTAL) page = m_horizontalPage;
  else if (type == SHADETYPE_VENETIAN_VERTICAL) page = m_verticalPage;
  else if (woven) page = m_wovenPage;
  else if (type == SHADETYPE_FRITTED) page = m_frittedPage;
  else if (type == SHADETYPE_PERFORATED) page = m_perforatedPage;
  if (auto* p = qobject_cast<CPropertyPage*>(page); p && caption.isEmpty()) caption = p->Caption();
  else if (page && caption.isEmpty()) caption = page->windowTitle();
  // The sheet is left alone when the page is already in it, which keeps its focus. removeTab only
  // detaches a page and does not delete it, so the page can be shown again for another layer.
  if (CurrentPage() != page) {
    while (m_sheet->count()) {
      QWidget* old = m_sheet->widget(0);
      m_sheet->removeTab(0);
      old->hide();
    }
    if (page) m_sheet->addTab(page, caption);
  }
  m_sheet->setVisible(page != nullptr);
  m_outer->setStretch(m_spacerIndex, page ? 0 : 1);

  const bool file = IsFileType(type);
  // Update is offered for a file layer that has a path and no generated data; a generated layer
  // has its cellular page instead.
  FindControl(1589)->setVisible(file && !generated && row && !m_set->m_BSDFPath.empty());
  for (int id : {1326, 1328, 1329}) FindControl(id)->setVisible(file);
  SetDlgItemString(1329, file ? "BSDF File:" : "");
  m_resultsGrid->setVisible(file && !generated);
  // Matrix Calc: developer mode, for the devices that have a matrix export.
  QWidget* matrix = FindControl(1158);
  matrix->setVisible(thePreferences.IsDeveloperMode());
  matrix->setEnabled(venetian || woven || type == SHADETYPE_FRITTED);
}

// Locks the editing controls and passes the lock on to the pages. It must run again after a change
// of type, since the permeability edit accepts typing for some types only.
void CShadingLayerEdit::ApplyProtection() {
  const bool locked = m_bProtected != 0;
  for (int id : {1001, 1016, 1015, 1027, 1593})
    if (auto* e = qobject_cast<QLineEdit*>(FindControl(id))) e->setReadOnly(locked);
  qobject_cast<QPlainTextEdit*>(FindControl(1013))->setReadOnly(locked);
  const int type = HasCurrentRow() ? m_set->m_Type : -1;
  qobject_cast<QLineEdit*>(FindControl(1026))->setReadOnly(locked || !(type == 1 || type == 4 || type == 7));
  m_typeList->setEnabled(!locked);
  m_materialList->setEnabled(!locked);
  FindControl(1326)->setEnabled(!locked);
  FindControl(1589)->setEnabled(!locked);
  // The box stays usable on a locked layer in developer mode, as otherwise the lock could not be
  // lifted here.
  FindControl(1236)->setEnabled(thePreferences.IsDeveloperMode());
  m_horizontalPage->SetReadOnly(locked);
  m_verticalPage->SetReadOnly(locked);
  m_wovenPage->SetReadOnly(locked);
  m_perforatedPage->SetReadOnly(locked);
  m_frittedPage->DisableComponentSelection(locked);
  if (m_cellularPage) m_cellularPage->SetReadOnly(locked);
}

// Called by the pages with the openness of their geometry. For example, with 0.1230 stored and
// 0.1234 computed, loading leaves the column alone because the difference is 0.0004, while a
// change by the user stores 0.1234. The value shown is the computed one in both cases.
void CShadingLayerEdit::ShowPermeability(double openness) {
  if (!HasCurrentRow()) return;
  // A protected layer keeps what is stored; it only shows the value. Showing a record keeps a
  // stored factor within 0.001 of its geometry's; a geometry the user changes takes its own
  // openness to the column's last digit, or the calculation would go on with the old one.
  const bool differs = m_bLoading ? std::fabs(openness - m_set->m_PermeabilityFactor) > 0.001
                                  : static_cast<float>(openness) != m_set->m_PermeabilityFactor;
  if (!m_set->IsProtected() && differs) {
    MarkDirty(&m_set->m_PermeabilityFactor);
    m_set->m_PermeabilityFactor = static_cast<float>(openness);
  }
  m_dPermeabilityShown = openness;
  auto* e = qobject_cast<QLineEdit*>(FindControl(1026));
  const QSignalBlocker block(e);
  e->setText(QString::asprintf("%.6f", openness));
}

// ---- Commands ---------------------------------------------------------------------------------

void CShadingLayerEdit::OnTypeChosen() {
  if (!HasCurrentRow()) return;
  const int type = TypeOfListPosition(m_typeList->currentIndex());
  // UpdateData first stores the fields under the old type. If it refuses a value the type stays as
  // it is, and the list is set back below to the stored type.
  if (type != m_set->m_Type && UpdateData(true)) {
    MarkDirty(&m_set->m_Type);
    m_set->m_Type = type;
    // Opens the row of the new type's own table, making it from the template if this layer never
    // had one.
    LoadDevicePage(true);
    UpdateControls();
    ApplyProtection();
  }
  const QSignalBlocker block(m_typeList);
  m_typeList->setCurrentIndex(ListPositionOfType(m_set->m_Type));
}

// Stores the chosen material in the record and hands its thickness, and for a blind its colour
// too, to the page, whose device row does not hold them.
void CShadingLayerEdit::OnMaterialChosen() {
  if (!HasCurrentRow() || m_materialList->currentIndex() < 0) return;
  const std::int32_t id = m_materialList->currentData().toInt();
  MarkDirty(&m_set->m_ShadeMaterialID);
  m_set->m_ShadeMaterialID = id;
  float thickness = 0, tir = 0;
  std::int32_t color = 0;
  MaterialOf(id, thickness, color, tir);
  if (IsVenetian(m_set->m_Type)) {
    (m_set->m_Type == SHADETYPE_VENETIAN_VERTICAL ? m_verticalPage : m_horizontalPage)->SetMaterial(thickness, FromColorRef(color));
  } else if (m_set->m_Type == SHADETYPE_PERFORATED) {
    m_perforatedPage->SetThickness(thickness);
  }
  UpdateControls();
}

// Returns the path to store for a chosen file, copying the file into the BSDF folder if needed, or
// an empty string after a message when that is not possible.
std::string CShadingLayerEdit::FileInBSDFFolder(const std::string& chosen) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // weakly_canonical resolves links and dots, so that two spellings of one folder compare as
  // equal.
  const fs::path file = fs::weakly_canonical(chosen, ec);
  const fs::path folder = fs::weakly_canonical(RunningProgram().GetBSDFFolder(), ec);
  if (folder.empty()) return chosen;
  // With the folder /data/bsdf, the file /data/bsdf/a/x.xml gives a/x.xml and counts as inside,
  // while /data/x.xml gives ../x.xml and is copied. An empty result, as for another drive, counts
  // as outside too.
  const fs::path relative = file.lexically_relative(folder);
  if (!relative.empty() && relative.native().rfind("..", 0) != 0) return file.string();
  // A file elsewhere is copied into the BSDF folder, so that the library refers to it by a
  // path inside its own folder; a different file of the same name there is not replaced.
  const fs::path target = folder / file.filename();
  // Only a regular file is compared or copied: a pipe of the name would keep the read waiting.
  if (const std::string problem = OutputFileProblem(target.string()); !problem.empty()) {
    ShowMessageText("The file " + file.string() + " cannot be copied into the BSDF folder: " + problem);
    return "";
  }
  if (fs::exists(target, ec)) {
    // Neither file is waited on: a pipe chosen as the file reads as different, and its copy is
    // refused by name below.
    std::string left, right;
    // A file with the same content is already there, so it is used and nothing is copied. The name
    // match alone is not enough.
    if (ReadInputFile(file.string(), left).empty() && ReadInputFile(target.string(), right).empty() && left == right)
      return target.string();
    ShowMessageText("A different file named " + file.filename().string() + " is already in the BSDF folder (" +
                    folder.string() + "). Rename the file or remove the other one, then choose it again.");
    return "";
  }
  // The result is not tested here: copy_file sets ec anew, and fails itself if the folder could
  // not be made.
  fs::create_directories(folder, ec);
  fs::copy_file(file, target, ec);
  if (ec) {
    ShowMessageText("The file " + file.string() + " cannot be copied into the BSDF folder (" + folder.string() +
                    "): " + ec.message());
    return "";
  }
  return target.string();
}

// Replaces the layer's data file. The record changes only after the file is found, an XML file has
// passed the wavelength check and a path to store is known, so cancelling or failing earlier
// leaves the old file in place.
void CShadingLayerEdit::OnBrowse() {
  if (!HasCurrentRow() || m_set->IsProtected()) return;
  const bool kalde = m_set->m_Type == SHADETYPE_KALDE_FILE;
  FileDialogOptions options;
  options.defaultExtension = kalde ? ".kldx" : ".xml";
  options.filter = kalde ? "KALDE files (*.kldx)|*.kldx||" : "BSDF files (*.xml)|*.xml||";
  options.initialFolder = RunningProgram().GetBSDFFolder();
  const std::optional<std::string> chosen = GetUserInterface().ChooseOpenFile(options);
  if (!chosen || chosen->empty()) return;
  std::error_code ec;
  if (!std::filesystem::exists(*chosen, ec)) {
    ShowMessageText(*chosen + " doesn't exist.");
    return;
  }
  // A file the calculation would refuse is not stored.
  if (!kalde && !fenrik::shading::CheckBSDFWavelengthData(*chosen)) {
    RefreshFields();
    return;
  }
  const std::string stored = FileInBSDFFolder(*chosen);
  if (stored.empty()) return;
  m_set->SetBSDFPathRelative(stored);
  // These values belong to the former file and are reset together with the cached XML, before
  // RefreshFields reads the new one.
  m_set->m_nDeviceType = -1;
  m_set->m_nCellKind = -1;
  m_set->InvalidateXMLCache();
  m_bLoading = true;
  RefreshFields();
  LoadDevicePage(false);
  UpdateControls();
  ApplyProtection();
  m_bLoading = false;
  // The path edit is read-only and has no event filter, so leaving it commits nothing and the
  // change is committed here.
  CommitField(1328);
}

// Takes the name, the manufacturer and the permeability from the file into the record; the product
// name stays. If the wavelength check fails nothing changes, and if the reading fails the form is
// just shown again.
void CShadingLayerEdit::OnUpdateFromFile() {
  if (!HasCurrentRow() || m_set->IsProtected() || m_set->m_BSDFPath.empty()) return;
  if (!m_set->CheckBSDFWavelengthData()) return;
  std::string name, manufacturer;
  float permeability = 0;
  if (m_set->ReadXMLMaterialInfo(name, manufacturer, &permeability) == 0) {
    m_set->SetTextField(&m_set->m_Name, name, true);
    m_set->SetTextField(&m_set->m_Manufacturer, manufacturer, true);
    MarkDirty(&m_set->m_PermeabilityFactor);
    m_set->m_PermeabilityFactor = permeability;
    m_set->InvalidateXMLCache();
  }
  // The fields from the record, not from the edits.
  CDataExchange show(this, false);
  // The edits still hold the old texts, and a later exchange would write these back over what the
  // file gave.
  for (const TextControl& c : kTextControls) DDX_FieldTextString(&show, c.id, m_set.get()->*c.member, m_set.get());
  m_bLoading = true;
  RefreshFields();
  LoadDevicePage(false);
  UpdateControls();
  ApplyProtection();
  m_bLoading = false;
  auto* e = qobject_cast<QLineEdit*>(FindControl(1026));
  e->setText(QString::asprintf("%.6f", m_set->m_PermeabilityFactor));
}

// Keeps a custom slat tilt within what the slat geometry allows, just before a save. Blinds with a
// preset tilt are left alone.
void CShadingLayerEdit::PreSaveCheck() {
  if (!HasCurrentRow() || !IsVenetian(m_set->m_Type) || !HasRow(m_venetianSet.get())) return;
  CVenetianBlindRS& blind = *m_venetianSet;
  // A choice not among the presets is shown, and so checked, as the custom angle.
  if (CVenetianDlg::PresetOfChoice(blind.m_TiltChoice) != CVenetianDlg::kCustomPreset) return;
  CVenetianDlg* page = m_set->m_Type == SHADETYPE_VENETIAN_VERTICAL ? m_verticalPage : m_horizontalPage;
  // The page's values as typed, so that the check sees what is about to be stored.
  page->UpdateData(true);
  const float max = calcMaxSlatTilt(blind.m_SlatWidth, blind.m_SlatSpacing, blind.m_SlatCurvature);
  // The limit is symmetric: with a maximum of 60 an entry of 75 becomes 60 and one of -75 becomes
  // -60, with a message; values in between pass silently.
  float tilt = blind.m_SlatTilt;
  if (tilt < -max) tilt = -max;
  if (tilt > max) tilt = max;
  if (tilt == blind.m_SlatTilt) return;
  char text[160];
  std::snprintf(text, sizeof text,
                "Custom slat tilt selected but entered value is outside the physical range.  Setting tilt to %f",
                static_cast<double>(tilt));
  ShowMessageText(text);
  if (blind.GetEditMode() == dbEditNone) blind.Edit();
  blind.m_SlatTilt = tilt;
  blind.MarkFieldDirty(&blind.m_SlatTilt, true);
  // The page shows the corrected angle, so the exchange that follows does not read the refused one
  // back.
  page->LoadFromRecord();
}

// Saves the layer and its device row as one step; false means that the user or a refused value
// stopped it, and the caller must stay on the record. With ask the user is asked before changes
// are stored.
bool CShadingLayerEdit::SaveChangesWithDevice(unsigned nIDMove, bool ask) {
  fenrik::dao::DaoRecordset* device = DeviceSet();
  // The array has one place even without a device; the count passed with it, 0 or 1, tells whether
  // it may be read.
  fenrik::dao::DaoRecordset* children[1] = {device};
  const auto dirty = [this, device] {
    const bool layer = HasCurrentRow() && m_set->GetEditMode() != dbEditNone && m_set->IsFieldDirty(nullptr);
    return layer || (device && device->IsOpen() && device->GetEditMode() != dbEditNone && device->IsFieldDirty(nullptr));
  };
  const auto discard = [this] {
    if (HasCurrentRow() && m_set->GetEditMode() == dbEditNone) {
      m_set->SetBookmark(m_set->GetBookmark());
      UpdateData(false);
    }
  };
  // Only typed changes are checked: a form that still shows a deleted row stores nothing.
  if (!m_bSaving && dirty()) {
    // Without a question the correction comes before the validation; with one it is left to the
    // callback handed to SaveChanges below.
    if (!ask) PreSaveCheck();
    if (!UpdateData(true)) {
      m_bValidationFailed = true;
      // Leaving the record, the user may drop the refused changes instead of mending them.
      if (!DiscardRefusedChanges(ask, device ? 1 : 0, children, discard)) return false;
    }
  }
  return CF5DaoRecordView::SaveChanges(nIDMove, ask, device ? 1 : 0, children, [this] { PreSaveCheck(); }, discard);
}

// An empty result means that the layer may be saved: its type needs no material, the material
// exists, or the table could not be read, which is not held against the user. The ID must be above
// 0, so the template row does not count.
std::string CShadingLayerEdit::MissingReference() {
  if (!HasCurrentRow()) return "";
  const int type = m_set->m_Type;
  // The layer types that take their sheet from the shade-material library.
  if (type == SHADETYPE_BSDF_XML || type == SHADETYPE_FRITTED || type == SHADETYPE_KALDE_FILE) return "";
  try {
    CShadingMaterialRS material;
    material.Open(fenrik::dao::dbOpenSnapshot,
                  "SELECT * FROM ShadeMaterial WHERE ID > 0 AND ID = " + std::to_string(m_set->m_ShadeMaterialID));
    const bool found = !material.IsEOF();
    material.Close();
    if (found) return "";
  } catch (const DaoException&) {
    return "";
  }
  return "Material: the shade material with ID " + std::to_string(m_set->m_ShadeMaterialID) +
         " is not in the library. Please choose a material.";
}

bool CShadingLayerEdit::OnMove(unsigned nIDMove) { return SaveChangesWithDevice(nIDMove, true); }

void CShadingLayerEdit::OnList() {
  if (!SaveChangesWithDevice(0, true)) return;
  if (MainFrameServices* frame = GetMainFrameServices()) frame->ShowListView(HasCurrentRow() ? m_set->GetID() : -1, false);
}

void CShadingLayerEdit::OnSaveButton() {
  if (SaveRefusedOnReadOnly()) return;
  if (!SaveChangesWithDevice(0, false)) return;
  SayStored();
  if (HasCurrentRow() && m_set->GetEditMode() == dbEditNone) {
    // The form shows the rows as they were stored.
    m_set->SetBookmark(m_set->GetBookmark());
    UpdateData(false);
  }
  // A warning after the save, which is not undone: a woven layer with a material whose TIR is not
  // 0 stays stored.
  if (HasCurrentRow() && m_set->m_Type == SHADETYPE_WOVEN) {
    float thickness = 0, tir = 0;
    std::int32_t color = 0;
    MaterialOf(m_set->m_ShadeMaterialID, thickness, color, tir);
    if (tir != 0) ShowMessageText("If the material is to be used for Woven Shade, TIR must be 0");
  }
}

void CShadingLayerEdit::OnNewButton() {
  // CopyRecord writes the new ID here. If it stays -1, nothing was made and the view does not
  // move.
  m_copiedID = -1;
  OnNewRecord();
  if (m_copiedID > 0 && HasCurrentRow() && m_set->GetID() != m_copiedID) GoToRecord(m_copiedID);
  if (HasCurrentRow()) m_set->m_nCellKind = -1;
}

void CShadingLayerEdit::OnCopyButton() {
  m_copiedID = -1;
  OnCopyRecord();
  if (m_copiedID > 0 && HasCurrentRow() && m_set->GetID() != m_copiedID) GoToRecord(m_copiedID);
}

void CShadingLayerEdit::OnDeleteButton() {
  // What to ask about once the row is gone.
  m_deletedType = HasCurrentRow() ? m_set->m_Type : -1;
  m_deletedMaterial = HasCurrentRow() ? m_set->m_ShadeMaterialID : -1;
  // The device sets must not hold an edit of the row being deleted.
  for (fenrik::dao::DaoRecordset* set : {static_cast<fenrik::dao::DaoRecordset*>(m_venetianSet.get()),
                                         static_cast<fenrik::dao::DaoRecordset*>(m_wovenSet.get()),
                                         static_cast<fenrik::dao::DaoRecordset*>(m_frittedSet.get()),
                                         static_cast<fenrik::dao::DaoRecordset*>(m_perforatedSet.get())})
    if (set && set->IsOpen() && set->GetEditMode() != dbEditNone) set->CancelUpdate();
  OnDeleteRecord();
  // Negative again, so that a later call of DeleteDependentRows from elsewhere takes the base
  // class path.
  m_deletedType = m_deletedMaterial = -1;
}

// Works with the type and material that OnDeleteButton noted, since the layer row can no longer be
// asked. Database errors are ignored here, because the layer itself is already deleted.
void CShadingLayerEdit::DeleteDependentRows(std::int32_t id) {
  if (m_deletedType < 0) {
    CF5DaoRecordView::DeleteDependentRows(id);
    return;
  }
  fenrik::dao::DaoDatabase& db = GetMainDatabase();
  try {
    if (m_deletedType == SHADETYPE_FRITTED) {
      std::int32_t parts[3] = {-1, -1, -1};
      {
        // The part IDs are read before the frit row goes. The inner scope ends the set before the
        // parts are offered for deletion.
        CFrittedGlassRS frit;
        frit.Open();
        if (frit.FindID(id)) {
          parts[0] = frit.m_SubstrateID;
          parts[1] = frit.m_FritSpecularID;
          parts[2] = frit.m_FritDiffuseID;
          frit.Delete();
        }
        frit.Close();
      }
      // The page's own set may still stand on the deleted row.
      if (m_frittedSet && m_frittedSet->IsOpen()) m_frittedSet->Close();
      for (std::int32_t g : parts) OfferDeleteUnusedFritComponent(&db, g);
    } else if (m_deletedMaterial > 0) {
      CShadingLayerRS(&db).DeleteAssociatedShadeMaterial(m_deletedMaterial);
    }
  } catch (const DaoException&) {
  }
}

void CShadingLayerEdit::OnProtected() {
  if (!HasCurrentRow()) return;
  // The mark is set while the status still has its old value, and then a single bit is changed,
  // which leaves the other status bits as they are.
  MarkDirty(&m_set->m_Status);
  if (qobject_cast<QCheckBox*>(FindControl(1236))->isChecked()) m_set->m_Status |= kStatusProtected;
  else m_set->m_Status &= ~kStatusProtected;
  m_bProtected = m_set->IsProtected() ? 1 : 0;
  UpdateControls();
  ApplyProtection();
}

// Copies the layer and then the device row of its type, and returns the new ID or -1. The ID is
// returned even if the copy cannot be found again, and then without a device row.
std::int32_t CShadingLayerEdit::CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite) {
  CShadingLayerRS dest, src;
  const std::int32_t id = dest.CopyRecord(&src, srcID, newID, overwrite);
  if (id < 0) return -1;
  m_copiedID = id;
  std::int32_t type = 0;
  std::string sourcePath;
  {
    CShadingLayerRS source;
    // The source can be the template row with a negative ID, so it is looked up with the same kind
    // of query that OpenDeviceRow uses for its template.
    source.Open(fenrik::dao::dbOpenDynaset, source.GetDefaultSQL(false));
    if (source.FindID(srcID)) {
      type = source.m_Type;
      if (!source.m_BSDFPath.empty()) sourcePath = source.GetBSDFPath();
    }
    source.Close();
  }
  dest.Open();
  if (!dest.FindID(id)) return id;
  dest.DeleteVenetianBlind(id);
  const auto copyDevice = [&](auto& from, auto& to) { to.CopyRecord(&from, srcID, id, true); };
  switch (type) {
    case SHADETYPE_VENETIAN_HORIZONTAL:
    case SHADETYPE_VENETIAN_VERTICAL: {
      CVenetianBlindRS from, to;
      copyDevice(from, to);
      break;
    }
    case SHADETYPE_WOVEN: {
      CWovenShadeRS from, to;
      copyDevice(from, to);
      break;
    }
    case SHADETYPE_FRITTED: {
      CFrittedGlassRS from, to;
      copyDevice(from, to);
      break;
    }
    case SHADETYPE_PERFORATED: {
      CPerforatedScreenRS from, to;
      copyDevice(from, to);
      break;
    }
    default: break;
  }
  // A copy is the user's own: unprotected, uncertified, version 0.
  dest.Edit();
  dest.m_Status &= ~kStatusProtected;
  dest.MarkFieldDirty(&dest.m_Status, true);
  dest.m_Certification.clear();
  dest.MarkFieldDirty(&dest.m_Certification, true);
  dest.m_Version = 0;
  dest.MarkFieldDirty(&dest.m_Version, true);
  dest.m_Source = "User";
  dest.MarkFieldDirty(&dest.m_Source, true);
  dest.Update();
  // GetBSDFPath gave the source's path, which is stored for the copy in relative form; both layers
  // then use the same file.
  if (IsFileType(type) && !sourcePath.empty()) dest.SetBSDFPathRelative(sourcePath);
  dest.Close();
  // A new layer from the template whose material the library does not hold takes the
  // library's first material: shown, stored and calculated alike.
  if (srcID < 0) TakeFirstMaterialIfMissing(id);
  return id;
}

// Exports the optical matrices of a venetian, woven or fritted layer to a CSV file. The record is
// saved first, so that the figures belong to stored values.
void CShadingLayerEdit::OnMatrixCalc() {
  if (!HasCurrentRow()) return;
  if (!SaveChangesWithDevice(0, true)) return;
  const int type = m_set->m_Type;
  if (!(IsVenetian(type) || type == SHADETYPE_WOVEN || type == SHADETYPE_FRITTED)) return;
  FileDialogOptions options;
  options.defaultExtension = ".csv";
  options.initialName = m_set->m_Name + " Optical Calc.csv";
  options.filter = "CSV files (*.csv)|*.csv||";
  options.overwritePrompt = true;
  const std::optional<std::string> path = GetUserInterface().ChooseSaveFile(options);
  if (!path || path->empty()) return;
  AngleBasis basis;
  if (!basis.LoadStandard(thePreferences.MatrixBasis)) {
    ShowMessageText("The angle basis of the preferences cannot be read.");
    return;
  }
  WaitCursor wait;
  // Makes sure that the set used below is open and on this layer's row.
  LoadDevicePage(false);
  double t = 0, rf = 0, rb = 0;
  float tilt = 0;
  int result = 0;
  if (IsVenetian(type)) {
    result = m_venetianSet->ExportOpticalCalc(basis, *m_set, type == SHADETYPE_VENETIAN_VERTICAL ? 90.0 : 0.0, &t, &rf,
                                              &rb, *path, &tilt);
  } else if (type == SHADETYPE_WOVEN) {
    result = m_wovenSet->CalcOpticalMatrices(basis, *m_set, &t, &rf, &rb, *path);
  } else {
    result = m_frittedSet->CalcBsdf(basis, *m_set, &t, &rf, &rb, *path);
  }
  // The calculation writes the infrared results into the device row.
  if (fenrik::dao::DaoRecordset* device = DeviceSet())
    if (device->IsOpen() && device->GetEditMode() != dbEditNone) device->CancelUpdate();
  char text[200];
  // T is t times the first lambda of the basis: with t = 2.5 and a lambda of 0.04 the message
  // shows 0.100000. A basis without lambdas gives 0.
  std::snprintf(text, sizeof text, "Normal direct solar results:\nT=%f\n(return value is %d)",
                t * (basis.lambdas.empty() ? 0.0 : basis.lambdas.front()), result);
  std::string message = text;
  if (type == SHADETYPE_VENETIAN_HORIZONTAL) {
    std::snprintf(text, sizeof text, "\nTilt: %f degrees", static_cast<double>(tilt));
    message += text;
  }
  ShowMessageText(message);
  LoadDevicePage(true);
}

// Makes the view known under the shading layer library; each request gets a new view that belongs
// to the parent it is given.
void RegisterShadingEditors() {
  RegisterDetailedView(kLibShadingLayer, [](QWidget* parent) -> CF5DaoRecordView* { return new CShadingLayerEdit(parent); });
}
