#pragma once
// CF5DaoRecordView: the base of every detailed library editor. It commits an edited control
// when it loses the focus, saves or discards pending changes (asking Yes/No/Cancel when told
// to), offers New, Copy, Save and Delete, and shows its record again after its recordset was
// rebuilt.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

class CF5DaoRecordset;
class CDataExchange;
namespace fenrik::dao {
class DaoRecordset;
}

// Set while CommitField gives the focus back to a refused control.
extern bool theCommitGuard;

class CF5DaoRecordView : public QWidget {
  Q_OBJECT
 public:
  explicit CF5DaoRecordView(QWidget* parent = nullptr);
  ~CF5DaoRecordView() override;

  CF5DaoRecordset* m_pSet = nullptr;
  bool m_bValidationFailed = false;
  bool m_bRecreateRecordset = false;
  bool m_bSaving = false;
  // Set while a save commits the control being edited: a refused value stays to be mended.
  bool m_bCommitForSave = false;
  // The refusal that keeps the changes from being saved, for the question on leaving.
  std::string m_refusal;

  // ---- What every editor provides ----------------------------------------------------------
  // Creates the recordset on first use (or when m_bRecreateRecordset is set) and opens it.
  virtual CF5DaoRecordset* OnGetRecordset() = 0;
  virtual void DoDataExchange(CDataExchange* pDX);
  // The move handler; 0 commits or discards pending edits (asking) and returns false when the
  // user cancels.
  virtual bool OnMove(unsigned nIDMove);
  virtual void OnInitialUpdate();
  // The editor's List button: save or ask, then the list of the library.
  virtual void OnList();

  // ---- Operations of the base ----------------------------------------------------------------
  virtual bool SaveChanges(unsigned nIDMove, bool ask, int nChildren, fenrik::dao::DaoRecordset** children,
                           const std::function<void()>& onSave, const std::function<void()>& onDiscard);
  virtual void SetInitialFocus();
  // False, with the field named, when the record's name (control 1001) is left blank.
  bool NameGiven();
  // "" when every record the shown record names is in its library, else the refusal naming the
  // field and the missing record (the record is then not stored).
  virtual std::string MissingReference() { return ""; }
  virtual void DeleteRecordsets();
  virtual void OnAfterMove();
  // Copies the record srcID (-1: the table's default record) to newID; returns the ID the copy
  // got (the next free one when newID is taken and overwrite is off), -1 when nothing was copied.
  virtual std::int32_t CopyRecord(std::int32_t srcID, std::int32_t newID, bool overwrite);

  // The ID the new-record question proposes, from the last ID + 1 of the view's table.
  virtual std::int32_t ProposeNewID(std::int32_t proposed) { return proposed; }

  // Commits the control the focus leaves. A refused value (or an emptied name) is named in a
  // message, gives way to the stored value, and the control keeps the focus; false then.
  bool CommitField(int ctrlID, CF5DaoRecordset* rs = nullptr);
  std::int32_t AskNewRecordID(bool* overwrite);
  void RestoreCurrentRecord();
  void SetCurrentID(std::int32_t id);
  void GoToRecord(std::int32_t id);
  void FocusNextControl();
  void SetDlgItemValue(int ctrlID, float value);
  void SetDlgItemString(int ctrlID, const std::string& text);
  // Runs the data exchange; false when a control's value was refused.
  bool UpdateData(bool saveAndValidate);

  void OnNewRecord();
  void OnCopyRecord();
  void OnSaveRecord();
  void OnDeleteRecord();
  void OnEditCopy();
  void OnEditCut();
  void OnEditPaste();
  void OnEditUndo();

  // The control with the id (SetControlId), or null.
  QWidget* FindControl(int ctrlID) const;

  // Whether the view's library cannot be written (a file opened read-only).
  bool LibraryReadOnly() const;
  // A control that only chooses what is shown (a record list, a display choice): it stays in use
  // on a library that cannot be written.
  static void MarkViewControl(QWidget* control);

 protected:
  // Puts the stored values back in the controls, shows message (when given) and gives field the focus.
  void RefuseLeftField(QWidget* field, const std::string& message);
  // New (the template record) or Copy (the shown record) to an ID the user chooses.
  void CopyToNewRecord(bool fromShown);
  // The record type's name ("Frame"), for messages.
  std::string TypeName() const;
  // "" when the view's library can be written, else what cannot be done and why.
  std::string ReadOnlyRefusal(const std::string& what) const;
  // Runs a command that writes the library in one transaction. What the database refuses (a
  // read-only file, a table rule) is taken back whole, said with its reason after what, and the
  // view shows the record it showed; false then.
  bool RunRefusable(const std::string& what, const std::function<void()>& command);
  // Leaving a record whose changes were refused (ask set): asks whether to discard them; Yes
  // cancels the pending edits, shows the stored record and returns true.
  bool DiscardRefusedChanges(bool ask, int nChildren, fenrik::dao::DaoRecordset** children,
                             const std::function<void()>& onDiscard);
  // On a library that cannot be written every field of the view is read-only (LockFields), and
  // the view says so once, when it first shows a record of that library; run by every exchange
  // that shows a record. A writable library gives the fields locked so back.
  void ApplyLibraryReadOnly();
  // Makes the view's fields read-only (locked) or gives back those it made so: the base handles
  // edits, text boxes, check boxes, lists and spin controls; an editor adds its grids.
  virtual void LockFields(bool locked);
  // The Save button on a library that cannot be written: says so and returns true.
  bool SaveRefusedOnReadOnly();
  // "Glass 901 saved." on the main window's status line, after a Save that stored the record.
  void SayStored();
  // Deletes the rows that belong to record id of the view's table (after the row itself).
  virtual void DeleteDependentRows(std::int32_t id);
  // Rows an editor holds until Save (a mixture's components): written by the save after every
  // check has passed, in the save's transaction (PendingRowsStored follows its commit; a save
  // the database refuses keeps them pending); dropped with the other pending changes.
  virtual void StorePendingRows() {}
  virtual void PendingRowsStored() {}
  virtual void DropPendingRows() {}
  // Rows derived from the view's records (the gas properties listed beside the gaps): written
  // by every command of the view that writes a record (Save, New, Copy, Delete), in its
  // transaction, after the record's own rows. WritesDerivedRows: whether the view has any.
  virtual bool WritesDerivedRows() const { return false; }
  virtual void WriteDerivedRows() {}

 private:
  // The library the view said was read-only, so that it says so once.
  std::string m_readOnlySaidFor;
  bool m_fieldsLocked = false;
};

// The rows that belong to a deleted record are removed by the library code above this layer:
// it registers this hook at start-up (type name id of the record class, record ID).
void SetRecordDeletionHook(std::function<void(std::uint32_t typeNameId, std::int32_t id)> hook);
// The question before record id is deleted when other records use it; an empty text asks the
// plain question. Registered by the same code.
void SetRecordDeletionQuestionHook(std::function<std::string(std::uint32_t typeNameId, std::int32_t id)> hook);
