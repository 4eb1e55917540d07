#include "database/ui/F5DaoRecordView.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <vector>

#include "base/DialogFormat.h"
#include "base/MessageRoutines.h"
#include "base/Units.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"
#include "base/ui/DataExchange.h"
#include "database/F5DaoRecordset.h"
#include "database/ui/FieldExchange.h"
#include "database/ui/GetNewRecordID.h"
#include "platform/dao/DaoEngine.h"

bool theCommitGuard = false;

namespace {

std::function<void(std::uint32_t, std::int32_t)>& DeletionHook() {
  static std::function<void(std::uint32_t, std::int32_t)> hook;
  return hook;
}

std::function<std::string(std::uint32_t, std::int32_t)>& DeletionQuestionHook() {
  static std::function<std::string(std::uint32_t, std::int32_t)> hook;
  return hook;
}

bool AnyDirty(fenrik::dao::DaoRecordset* rs) {
  return rs && rs->IsOpen() && rs->GetEditMode() != fenrik::dao::dbEditNone && rs->IsFieldDirty(nullptr);
}

// A record of a library that cannot be written is only shown: nothing of it is edited.
void EnsureEdit(fenrik::dao::DaoRecordset* rs) {
  if (rs && rs->IsOpen() && rs->CanUpdate() && rs->GetEditMode() == fenrik::dao::dbEditNone && !rs->IsEOF() &&
      !rs->IsBOF())
    rs->Edit();
}

void Discard(fenrik::dao::DaoRecordset* rs) {
  if (!rs || !rs->IsOpen()) return;
  if (rs->GetEditMode() != fenrik::dao::dbEditNone) rs->CancelUpdate();
  rs->SetFieldDirty(nullptr, false);
}

}  // namespace

void SetRecordDeletionHook(std::function<void(std::uint32_t, std::int32_t)> hook) { DeletionHook() = std::move(hook); }
void SetRecordDeletionQuestionHook(std::function<std::string(std::uint32_t, std::int32_t)> hook) {
  DeletionQuestionHook() = std::move(hook);
}

CF5DaoRecordView::CF5DaoRecordView(QWidget* parent) : QWidget(parent) {}
CF5DaoRecordView::~CF5DaoRecordView() = default;

void CF5DaoRecordView::DoDataExchange(CDataExchange*) {}

bool CF5DaoRecordView::OnMove(unsigned nIDMove) {
  return SaveChanges(nIDMove, true, 0, nullptr, [] {}, [] {});
}

void CF5DaoRecordView::OnInitialUpdate() {
  OnGetRecordset();
  const bool chosen = m_pSet && m_pSet->m_lCurrentID >= 0;
  RestoreCurrentRecord();
  // Without a record chosen the view shows the row its recordset stands on: a form showing
  // nothing would save its empty fields over that row.
  if (!chosen) UpdateData(false);
}

void CF5DaoRecordView::OnList() {}

QWidget* CF5DaoRecordView::FindControl(int ctrlID) const {
  for (QWidget* w : findChildren<QWidget*>()) {
    const QVariant id = w->property("fenrikControlId");
    if (id.isValid() && id.toInt() == ctrlID) return w;
  }
  return nullptr;
}

bool CF5DaoRecordView::UpdateData(bool saveAndValidate) {
  // A saving exchange reads every field itself: the field it gives the focus to (a refused
  // value's) makes the field that had it no commit of its own meanwhile, which would run the
  // exchange again inside this one and say the same refusal twice.
  const bool guarded = theCommitGuard;
  if (saveAndValidate) theCommitGuard = true;
  bool done = false;
  try {
    done = ExchangeDialogData(this, saveAndValidate, [this](CDataExchange* dx) { DoDataExchange(dx); });
  } catch (...) {
    theCommitGuard = guarded;
    throw;
  }
  theCommitGuard = guarded;
  if (!saveAndValidate) ApplyLibraryReadOnly();
  return done;
}

namespace {
const char* const kViewControlProperty = "fenrikViewControl";
const char* const kLockedProperty = "fenrikLockedReadOnly";
}  // namespace

void CF5DaoRecordView::MarkViewControl(QWidget* control) {
  if (control) control->setProperty(kViewControlProperty, true);
}

bool CF5DaoRecordView::LibraryReadOnly() const {
  const fenrik::dao::DaoDatabase* db = m_pSet && m_pSet->IsOpen() ? m_pSet->m_pDatabase : nullptr;
  return db && db->IsOpen() && !db->CanUpdate();
}

void CF5DaoRecordView::LockFields(bool locked) {
  for (QWidget* w : findChildren<QWidget*>()) {
    if (w->property(kViewControlProperty).toBool()) continue;
    // Locking marks what it changed; unlocking gives back only that.
    const bool mine = w->property(kLockedProperty).toBool();
    if (!locked && !mine) continue;
    bool changed = false;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      if (locked && !e->isReadOnly()) e->setReadOnly(changed = true);
      else if (!locked) e->setReadOnly(false);
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
      if (locked && !t->isReadOnly()) t->setReadOnly(changed = true);
      else if (!locked) t->setReadOnly(false);
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
      if (locked && !t->isReadOnly()) t->setReadOnly(changed = true);
      else if (!locked) t->setReadOnly(false);
    } else if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
               (qobject_cast<QAbstractButton*>(w) && static_cast<QAbstractButton*>(w)->isCheckable()) ||
               w->inherits("CVRSpinButtonCtrl")) {
      if (locked && w->isEnabled()) {
        w->setEnabled(false);
        changed = true;
      } else if (!locked) {
        w->setEnabled(true);
      }
    }
    if (locked && changed) w->setProperty(kLockedProperty, true);
    if (!locked) w->setProperty(kLockedProperty, QVariant());
  }
}

void CF5DaoRecordView::ApplyLibraryReadOnly() {
  const bool readOnly = LibraryReadOnly();
  // The editor's own states (a protected record, a modelled frame) are set by its exchange:
  // the lock goes over them each time.
  if (readOnly || m_fieldsLocked) LockFields(readOnly);
  m_fieldsLocked = readOnly;
  if (!readOnly) {
    m_readOnlySaidFor.clear();
    return;
  }
  const std::string library = m_pSet->m_pDatabase->GetName();
  if (m_readOnlySaidFor == library) return;
  m_readOnlySaidFor = library;
  // Said once, when the view first shows the library, instead of refusing every key typed.
  ShowMessageText("The library " + library + " is read-only: the " + TypeName() +
                  " editor shows its records, and its fields cannot be changed.");
}

bool CF5DaoRecordView::CommitField(int ctrlID, CF5DaoRecordset* rs) {
  if (m_bSaving) return true;
  if (!rs) rs = m_pSet;
  if (theCommitGuard) return false;
  if (!rs) return true;
  QWidget* w = FindControl(ctrlID);
  if (ctrlID == 1001 && !m_bCommitForSave) {
    // A name emptied by the user is refused when its field is left, as other values are.
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (edit && edit->isModified() && edit->text().trimmed().isEmpty() && m_pSet && m_pSet->IsOpen() &&
        m_pSet->GetFieldIndex("Name") >= 0) {
      RefuseLeftField(w, FieldMessage(edit, "Please enter a name: the lists show the record by it."));
      return false;
    }
  }
  EnsureEdit(rs);
  if (!AnyDirty(rs)) return true;
  {
    // The field left, given its stored value back, is no change any more.
    const int committed = theCommittedControl;
    theCommittedControl = m_bCommitForSave ? 0 : ctrlID;
    const bool accepted = UpdateData(true);
    theCommittedControl = committed;
    if (accepted) return true;
  }
  m_refusal = RefusalShownFor(w);
  if (!m_bCommitForSave && w) {
    RefuseLeftField(w, "");
    return false;
  }
  theCommitGuard = true;
  if (w) {
    w->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  }
  m_bValidationFailed = true;
  theCommitGuard = false;
  return false;
}

void CF5DaoRecordView::RefuseLeftField(QWidget* w, const std::string& message) {
  // The refused text gives way to the value stored (the message has named the field and its
  // range), so that what the field shows is what the record holds; the field keeps the focus.
  theCommitGuard = true;
  const bool saving = m_bSaving;
  m_bSaving = true;
  UpdateData(false);
  // The field now shows what is stored: it is no change of the record.
  const int committed = theCommittedControl;
  theCommittedControl = w->property("fenrikControlId").toInt();
  UpdateData(true);
  theCommittedControl = committed;
  m_bSaving = saving;
  ForgetRefusal(w);
  m_refusal.clear();
  if (!message.empty()) GetUserInterface().MessageBox(message, nullptr, false);
  w->setFocus();
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
  // The focus may be on its way to another control (a click, Tab, the message box closing):
  // the refused field takes it back once that has settled.
  QPointer<QWidget> field(w);
  QTimer::singleShot(0, w, [field] {
    if (!field || !field->isVisible()) return;
    field->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(field.data())) e->selectAll();
  });
  theCommitGuard = false;
}

bool CF5DaoRecordView::SaveChanges(unsigned nIDMove, bool ask, int nChildren, fenrik::dao::DaoRecordset** children,
                                   const std::function<void()>& onSave, const std::function<void()>& onDiscard) {
  m_bSaving = true;
  m_bValidationFailed = false;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{m_bSaving};

  // The control being edited commits now.
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) {
    const QVariant id = focus->property("fenrikControlId");
    m_bSaving = false;
    m_bCommitForSave = true;
    if (id.isValid()) CommitField(id.toInt());
    m_bCommitForSave = false;
    m_bSaving = true;
  }
  if (m_bValidationFailed && !DiscardRefusedChanges(ask, nChildren, children, onDiscard)) return false;

  EnsureEdit(m_pSet);
  for (int i = 0; i < nChildren; ++i) EnsureEdit(children[i]);
  bool changed = AnyDirty(m_pSet);
  for (int i = 0; !changed && i < nChildren; ++i) changed = AnyDirty(children[i]);

  if (changed && ask && m_pSet) {
    const std::string question = LoadResString(168) + LoadResString(m_pSet->GetTypeNameID()) + "?";
    const int answer = AskYesNo(question, true, false);
    if (answer < 0) return false;
    if (answer == 0) {
      Discard(m_pSet);
      for (int i = 0; i < nChildren; ++i) Discard(children[i]);
      DropPendingRows();
      onDiscard();
      changed = false;
    } else {
      onSave();
    }
  }
  // A refused value stops the save here: nothing exchanged before it reaches the database.
  // Leaving the record, the user may drop the changes instead of staying to mend them.
  if (changed && !UpdateData(true)) {
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) m_refusal = RefusalShownFor(focus);
    m_bValidationFailed = true;
    if (!DiscardRefusedChanges(ask, nChildren, children, onDiscard)) return false;
  } else if (changed && !NameGiven()) {
    m_refusal = FieldMessage(FindControl(1001), "Please enter a name: the lists show the record by it.");
    m_bValidationFailed = true;
    if (!DiscardRefusedChanges(ask, nChildren, children, onDiscard)) return false;
  } else if (const std::string missing = changed ? MissingReference() : std::string(); !missing.empty()) {
    GetUserInterface().MessageBox(missing, nullptr, false);
    m_refusal = missing;
    m_bValidationFailed = true;
    if (!DiscardRefusedChanges(ask, nChildren, children, onDiscard)) return false;
  }
  // The rows go to the database in one transaction; one it refuses (a value longer than its
  // field, a full disk) stops the save as a refused value does, with the database's reason, and
  // takes back the rows written before it.
  fenrik::dao::DaoDatabase* db = m_pSet && m_pSet->IsOpen() ? m_pSet->m_pDatabase : nullptr;
  bool inTransaction = false;
  // A record saved with its child rows (a glass with its spectral data), however many.
  const fenrik::dao::LockLimitForRun wholeRecord(db);
  std::vector<fenrik::dao::DaoRecordset*> written;
  const auto store = [&] {
    if ((changed || WritesDerivedRows()) && db && db->IsOpen()) {
      db->BeginTrans();
      inTransaction = true;
    }
    if (changed) StorePendingRows();
    bool childUpdated = false;
    for (int i = 0; i < nChildren; ++i) {
      fenrik::dao::DaoRecordset* c = children[i];
      if (!c || !c->IsOpen() || !c->CanUpdate()) continue;
      EnsureEdit(c);
      if (AnyDirty(c)) {
        c->Update();
        written.push_back(c);
        childUpdated = true;
      } else if (c->GetEditMode() != fenrik::dao::dbEditNone) {
        c->CancelUpdate();
      }
    }
    if (childUpdated && !theTimestampsSuspended && m_pSet) {
      EnsureEdit(m_pSet);
      m_pSet->SetTimestamp(static_cast<std::int32_t>(std::time(nullptr)));
    }
    if (m_pSet && m_pSet->IsOpen()) {
      const bool write = nIDMove != 0 ? UpdateData(true) && m_pSet->CanUpdate() && AnyDirty(m_pSet)
                                      : m_pSet->CanUpdate() && AnyDirty(m_pSet);
      if (write) {
        m_pSet->Update();
        written.push_back(m_pSet);
      } else if (m_pSet->GetEditMode() != fenrik::dao::dbEditNone) {
        m_pSet->CancelUpdate();
      }
    }
    if (changed || !written.empty()) WriteDerivedRows();
    if (inTransaction) {
      inTransaction = false;
      db->CommitTrans();
    }
    if (changed) PendingRowsStored();
  };
  try {
    store();
  } catch (const std::exception& e) {
    if (inTransaction && db->InTransaction()) {
      try {
        db->Rollback();
      } catch (const std::exception&) {
      }
    }
    // The rows taken back keep their changes, for the next save to write again.
    for (fenrik::dao::DaoRecordset* c : written) {
      EnsureEdit(c);
      c->SetFieldDirty(nullptr, true);
    }
    ShowMessageText("The changes to the current " + (m_pSet ? LoadResString(m_pSet->GetTypeNameID()) : std::string("record")) +
                    " could not be saved: " + e.what());
    m_bValidationFailed = true;
    if (!DiscardRefusedChanges(ask, nChildren, children, onDiscard)) return false;
  }
  if (nIDMove != 0 && m_pSet && m_pSet->IsOpen()) {
    switch (nIDMove) {
      case 59648: m_pSet->MoveFirst(); break;
      case 59651: m_pSet->MovePrev(); if (m_pSet->IsBOF()) m_pSet->MoveFirst(); break;
      case 59650: m_pSet->MoveNext(); if (m_pSet->IsEOF()) m_pSet->MoveLast(); break;
      case 59649: m_pSet->MoveLast(); break;
      default: break;
    }
    UpdateData(false);
    OnAfterMove();
  }
  return true;
}

bool CF5DaoRecordView::DiscardRefusedChanges(bool ask, int nChildren, fenrik::dao::DaoRecordset** children,
                                             const std::function<void()>& onDiscard) {
  if (!ask || !m_pSet) return false;
  // The question names what stands in the way, as the refusal did.
  std::string reason = m_refusal;
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  const std::string question = "The changes to the current " + LoadResString(m_pSet->GetTypeNameID()) +
                               " cannot be saved" + (reason.empty() ? std::string() : " (" + reason + ")") +
                               ". Do you want to discard them?";
  if (AskYesNo(question, false, false) != 1) return false;
  Discard(m_pSet);
  for (int i = 0; i < nChildren; ++i) Discard(children[i]);
  DropPendingRows();
  onDiscard();
  m_bValidationFailed = false;
  m_refusal.clear();
  // The controls show the record as stored again.
  const bool saving = m_bSaving;
  m_bSaving = true;
  UpdateData(false);
  m_bSaving = saving;
  return true;
}

bool CF5DaoRecordView::NameGiven() {
  // The lists show each record by its name: a record of a table with names keeps one.
  auto* edit = qobject_cast<QLineEdit*>(FindControl(1001));
  if (!edit || !edit->isEnabled() || !m_pSet || !m_pSet->IsOpen() || m_pSet->GetFieldIndex("Name") < 0) return true;
  if (!edit->text().trimmed().isEmpty()) return true;
  GetUserInterface().MessageBox(FieldMessage(edit, "Please enter a name: the lists show the record by it."), nullptr,
                                false);
  edit->setFocus();
  return false;
}

void CF5DaoRecordView::SetInitialFocus() {
  if (QWidget* w = FindControl(1001)) w->setFocus();
}

void CF5DaoRecordView::DeleteRecordsets() {}
void CF5DaoRecordView::OnAfterMove() {}
std::int32_t CF5DaoRecordView::CopyRecord(std::int32_t, std::int32_t, bool) { return -1; }

std::int32_t CF5DaoRecordView::AskNewRecordID(bool* overwrite) {
  ResetYesToAll();
  std::int32_t proposed = 1;
  std::int32_t shown = -1;
  if (m_pSet && m_pSet->IsOpen()) {
    if (!m_pSet->IsEOF() && !m_pSet->IsBOF()) shown = m_pSet->GetID();
    if (m_pSet->GetRecordCount() > 0) {
      m_pSet->MoveLast();
      proposed = m_pSet->GetID() + 1;
    }
  }
  CGetNewRecordID dlg(false, this);
  dlg.m_ID = ProposeNewID(proposed);
  if (m_pSet) dlg.m_message = LoadResString(m_pSet->GetTypeNameID());
  if (m_pSet && shown >= 0) m_pSet->FindID(shown);
  if (dlg.exec() != QDialog::Accepted) return -1;
  if (overwrite) *overwrite = dlg.m_overwrite;
  return dlg.m_ID;
}

void CF5DaoRecordView::RestoreCurrentRecord() {
  OnGetRecordset();
  if (m_pSet && m_pSet->m_lCurrentID >= 0) {
    const std::int32_t wanted = m_pSet->m_lCurrentID;
    if (!m_pSet->FindID(wanted)) {
      // A record made since the view's rows were read (the list's New or Copy, an import): the
      // rows are read again, so that the view shows the record chosen and not the one before.
      m_bRecreateRecordset = true;
      OnGetRecordset();
      if (m_pSet) {
        m_pSet->m_lCurrentID = wanted;
        m_pSet->FindID(wanted);
      }
    }
    UpdateData(false);
  }
  if (m_pSet) m_pSet->m_lCurrentID = -1;
}

void CF5DaoRecordView::SetCurrentID(std::int32_t id) {
  if (m_pSet) m_pSet->m_lCurrentID = id;
}

void CF5DaoRecordView::GoToRecord(std::int32_t id) {
  if (!m_pSet) return;
  m_pSet->FindID(id);
  UpdateData(false);
}

void CF5DaoRecordView::FocusNextControl() {
  focusNextChild();
  if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) e->selectAll();
}

void CF5DaoRecordView::SetDlgItemValue(int ctrlID, float value) {
  auto* edit = qobject_cast<QLineEdit*>(FindControl(ctrlID));
  if (!edit) return;
  const CDialogFormat* f = theDialogFormats.Find(DialogHandleOf(this), ctrlID);
  edit->setText(QString::fromUtf8(FormatValue(value, f->decimals, f->quantity, 0)));
}

void CF5DaoRecordView::SetDlgItemString(int ctrlID, const std::string& text) {
  QWidget* w = FindControl(ctrlID);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setText(QString::fromStdString(text));
  else if (w) w->setProperty("text", QString::fromStdString(text));
}

void CF5DaoRecordView::CopyToNewRecord(bool fromShown) {
  if (!SaveChanges(0, true, 0, nullptr, [] {}, [] {})) return;
  const std::string what = std::string(fromShown ? "The copy of the " : "The new ") + TypeName();
  if (const std::string refusal = ReadOnlyRefusal(what + " cannot be made"); !refusal.empty()) {
    ShowMessageText(refusal);
    return;
  }
  bool overwrite = false;
  const std::int32_t src = fromShown && m_pSet ? m_pSet->GetID() : -1;
  const std::int32_t id = AskNewRecordID(&overwrite);
  if (id < 1) return;
  if (overwrite && id == src) {
    // Overwriting a record with itself would lose its child rows.
    ShowMessageText("A record cannot be copied onto itself.");
    return;
  }
  // The view opens the record it created, which is not the typed ID when that was taken.
  // Showing the new record may complete it (a glazing system's certification mark, say): what
  // that writes is part of the command, which goes back whole when any of it is refused.
  std::int32_t used = -1;
  if (!RunRefusable(what + " (ID " + std::to_string(id) + ") could not be made", [&] {
        used = CopyRecord(src, id, overwrite);
        if (m_pSet) {
          m_pSet->Requery();
          m_pSet->FindID(used > 0 ? used : id);
        }
        UpdateData(false);
        if (!SaveChanges(0, false, 0, nullptr, [] {}, [] {}))
          throw std::runtime_error("The " + TypeName() + " shown could not be stored.");
      }))
    return;
  SetInitialFocus();
}

std::string CF5DaoRecordView::TypeName() const {
  return m_pSet ? LoadResString(m_pSet->GetTypeNameID()) : std::string("record");
}

std::string CF5DaoRecordView::ReadOnlyRefusal(const std::string& what) const {
  const fenrik::dao::DaoDatabase* db = m_pSet && m_pSet->IsOpen() ? m_pSet->m_pDatabase : nullptr;
  if (!db || !db->IsOpen() || db->CanUpdate()) return "";
  return what + ": the library " + db->GetName() + " is read-only.";
}

bool CF5DaoRecordView::RunRefusable(const std::string& what, const std::function<void()>& command) {
  fenrik::dao::DaoDatabase* db = m_pSet && m_pSet->IsOpen() ? m_pSet->m_pDatabase : nullptr;
  const std::int32_t shown = m_pSet && m_pSet->IsOpen() && !m_pSet->IsEOF() && !m_pSet->IsBOF() ? m_pSet->GetID() : -1;
  const int depth = db && db->IsOpen() ? db->TransactionDepth() : 0;
  try {
    if (db && db->IsOpen()) db->BeginTrans();
    command();
    WriteDerivedRows();
    if (db && db->IsOpen()) db->CommitTrans();
    return true;
  } catch (const std::exception& e) {
    // Everything the command wrote goes back; the view shows the record it showed.
    try {
      while (db && db->IsOpen() && db->TransactionDepth() > depth) db->Rollback();
    } catch (const std::exception&) {
    }
    try {
      if (m_pSet && m_pSet->IsOpen()) {
        if (m_pSet->GetEditMode() != fenrik::dao::dbEditNone) m_pSet->CancelUpdate();
        m_pSet->SetFieldDirty(nullptr, false);
        m_pSet->Requery();
        if (shown != -1) m_pSet->FindID(shown);
      }
      DropPendingRows();
      const bool saving = m_bSaving;
      m_bSaving = true;
      UpdateData(false);
      m_bSaving = saving;
    } catch (const std::exception&) {
    }
    ShowMessageText(what + ": " + e.what() + " Nothing was changed.");
    return false;
  }
}

void CF5DaoRecordView::OnNewRecord() { CopyToNewRecord(false); }
void CF5DaoRecordView::OnCopyRecord() { CopyToNewRecord(true); }

void CF5DaoRecordView::OnSaveRecord() {
  if (SaveRefusedOnReadOnly()) return;
  if (!SaveChanges(0, false, 0, nullptr, [] {}, [] {})) return;
  if (!m_pSet) return;
  const std::string errors = m_pSet->GetReferenceErrors();
  if (!errors.empty())
    ShowMessageText(errors + " Changes made on this screen will be saved but results cannot be calculated.");
  m_pSet->SetFieldDirty(nullptr, false);
  SayStored();
}

void CF5DaoRecordView::SayStored() {
  if (!m_pSet || !m_pSet->IsOpen() || m_pSet->IsEOF() || m_pSet->IsBOF()) return;
  auto* frame = qobject_cast<QMainWindow*>(window());
  if (!frame || !frame->statusBar()) return;
  frame->statusBar()->showMessage(QString::fromStdString(TypeName() + " " + std::to_string(m_pSet->GetID()) + " saved."));
}

bool CF5DaoRecordView::SaveRefusedOnReadOnly() {
  if (!LibraryReadOnly()) return false;
  // Nothing can be changed here, so nothing is saved: said, not done in silence.
  ShowMessageText(ReadOnlyRefusal("The " + TypeName() + " cannot be saved"));
  return true;
}

void CF5DaoRecordView::DeleteDependentRows(std::int32_t id) {
  if (m_pSet && DeletionHook()) DeletionHook()(m_pSet->GetTypeNameID(), id);
}

void CF5DaoRecordView::OnDeleteRecord() {
  if (!m_pSet || !m_pSet->IsOpen() || m_pSet->IsEOF()) return;
  if (m_pSet->GetStatus() & kStatusProtected) {
    ShowMessageId(32816);
    return;
  }
  const std::int32_t id = m_pSet->GetID();
  if (const std::string refusal = ReadOnlyRefusal(TypeName() + " ID " + std::to_string(id) + " cannot be deleted");
      !refusal.empty()) {
    ShowMessageText(refusal);
    return;
  }
  // A record that others use is deleted only when the user agrees to it by their names.
  std::string question = DeletionQuestionHook() ? DeletionQuestionHook()(m_pSet->GetTypeNameID(), id) : std::string();
  if (question.empty()) question = LoadResString(249) + " " + std::to_string(id) + "?";
  if (AskYesNo(question, false, false) != 1) return;
  std::int32_t next = -1;
  m_pSet->MoveNext();
  if (!m_pSet->IsEOF()) {
    next = m_pSet->GetID();
  } else {
    m_pSet->FindID(id);
    m_pSet->MovePrev();
    if (!m_pSet->IsBOF()) next = m_pSet->GetID();
  }
  m_pSet->FindID(id);
  // What showing the next record writes (its missing layer rows, say) goes with the deletion.
  RunRefusable(TypeName() + " ID " + std::to_string(id) + " could not be deleted", [&] {
    m_pSet->Delete();
    DeleteDependentRows(id);
    DropPendingRows();
    if (next == -1) {
      m_bRecreateRecordset = true;
      RestoreCurrentRecord();
    }
    m_pSet->Requery();
    if (!SaveChanges(0, false, 0, nullptr, [] {}, [] {}))
      throw std::runtime_error("The " + TypeName() + " shown could not be stored.");
    if (next != -1) GoToRecord(next);
  });
}

void CF5DaoRecordView::OnEditCopy() {
  if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) e->copy();
}
void CF5DaoRecordView::OnEditCut() {
  if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) e->cut();
}
void CF5DaoRecordView::OnEditPaste() {
  if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) e->paste();
}
void CF5DaoRecordView::OnEditUndo() {
  if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget())) e->undo();
}
