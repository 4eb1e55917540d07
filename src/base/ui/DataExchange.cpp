#include "base/ui/DataExchange.h"
#include "base/SettingRanges.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QFocusEvent>
#include <QLineEdit>
#include <QVariant>
#include <charconv>
#include <functional>
#include <cmath>
#include <stdexcept>

#include "base/CalcInputLimits.h"
#include "base/Units.h"
#include "base/UserInterface.h"
#include "base/Utilities.h"

namespace {

const char* const kControlIdProperty = "fenrikControlId";
const char* const kFormatsHookProperty = "fenrikDialogFormatsHooked";

std::string EditText(QLineEdit* edit) { return edit->text().left(31).toStdString(); }

const char* const kFieldNameProperty = "fenrikFieldName";
const char* const kCalcTableProperty = "fenrikCalcTable";
const char* const kCalcColumnProperty = "fenrikCalcColumn";

// The label to the left of widget in the grid-layout row that holds it, or null.
QLabel* RowLabel(QWidget* widget) {
  for (QWidget* p = widget->parentWidget(); p != nullptr; p = p->parentWidget()) {
    QList<QGridLayout*> grids = p->findChildren<QGridLayout*>();
    if (auto* own = qobject_cast<QGridLayout*>(p->layout())) grids.prepend(own);
    for (QGridLayout* grid : grids) {
      const int index = grid->indexOf(widget);
      if (index < 0) continue;
      int row = 0, col = 0, rowSpan = 0, colSpan = 0;
      grid->getItemPosition(index, &row, &col, &rowSpan, &colSpan);
      // The nearest label to the left in the same row.
      for (int c = col - 1; c >= 0; --c) {
        QLayoutItem* item = grid->itemAtPosition(row, c);
        if (auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr) return label;
      }
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

std::string FieldNameOf(QWidget* control) {
  if (control == nullptr) return "";
  const QVariant given = control->property(kFieldNameProperty);
  if (given.isValid()) return given.toString().toStdString();
  QString name;
  if (QWidget* top = control->window()) {
    for (QLabel* label : top->findChildren<QLabel*>())
      if (label->buddy() == control) name = label->text();
  }
  if (name.isEmpty())
    if (QLabel* label = RowLabel(control)) name = label->text();
  name.remove('&');
  name = name.trimmed();
  while (name.endsWith(':')) name.chop(1);
  return name.trimmed().toStdString();
}

void SetFieldName(QWidget* control, const std::string& name) {
  control->setProperty(kFieldNameProperty, QString::fromStdString(name));
}

std::string FieldMessage(QWidget* control, const std::string& message) {
  const std::string name = FieldNameOf(control);
  return name.empty() ? message : name + ": " + message;
}

namespace {

const char* const kRefusedTextProperty = "fenrikRefusedText";
const char* const kRefusalMessageProperty = "fenrikRefusalMessage";

}  // namespace

void ShowRefusal(QLineEdit* edit, const std::string& message) {
  const QVariant last = edit->property(kRefusedTextProperty);
  if (last.isValid() && last.toString() == edit->text()) return;
  edit->setProperty(kRefusedTextProperty, edit->text());
  edit->setProperty(kRefusalMessageProperty, QString::fromStdString(FieldMessage(edit, message)));
  GetUserInterface().MessageBox(FieldMessage(edit, message), nullptr, false);
  KeepFocusIn(edit);
}

void KeepFocusIn(QWidget* field) {
  if (!field) return;
  // The user mends the refused value where it is: the field takes the focus back once the move
  // that left it and the message box closing have settled.
  const auto take = [field = QPointer<QWidget>(field)] {
    if (!field || !field->isVisible() || !field->isEnabled()) return;
    field->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(field.data())) e->selectAll();
  };
  // Not at once: the move under way would leave another field, whose own checks then run.
  QTimer::singleShot(0, field, take);
}

void NoteRefusal(QLineEdit* edit) {
  edit->setProperty(kRefusedTextProperty, edit->text());
  edit->setProperty(kRefusalMessageProperty, QVariant());
}

std::string RefusalShownFor(QWidget* edit) {
  auto* e = qobject_cast<QLineEdit*>(edit);
  if (!e) return "";
  const QVariant last = e->property(kRefusedTextProperty);
  if (!last.isValid() || last.toString() != e->text()) return "";
  return e->property(kRefusalMessageProperty).toString().toStdString();
}

void ForgetRefusal(QWidget* edit) {
  if (!edit) return;
  edit->setProperty(kRefusedTextProperty, QVariant());
  edit->setProperty(kRefusalMessageProperty, QVariant());
}

namespace {

void Accepted(QLineEdit* edit) { edit->setProperty(kRefusedTextProperty, QVariant()); }

template <class T>
void ExchangeWholeNumber(CDataExchange* pDX, int controlId, T& value) {
  QLineEdit* edit = pDX->PrepareEditCtrl(controlId);
  if (!pDX->m_bSaveAndValidate) {
    edit->setText(QString::number(value));
    return;
  }
  const std::string text = edit->text().trimmed().toStdString();
  T parsed{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    ShowRefusal(edit, "Please enter an integer.");
    pDX->Fail();
  }
  Accepted(edit);
  value = parsed;
}

}  // namespace

CDataExchange::CDataExchange(QWidget* dialog, bool saveAndValidate)
    : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

QLineEdit* CDataExchange::PrepareEditCtrl(int controlId) {
  if (m_pDlgWnd != nullptr) {
    for (QLineEdit* edit : m_pDlgWnd->findChildren<QLineEdit*>()) {
      const QVariant id = edit->property(kControlIdProperty);
      if (id.isValid() && id.toInt() == controlId) {
        last_ = edit;
        return edit;
      }
    }
  }
  throw std::invalid_argument("dialog has no edit control " + std::to_string(controlId));
}

void CDataExchange::Fail() {
  if (last_ != nullptr) {
    last_->setFocus();
    last_->selectAll();
  }
  throw CUserException();
}

void SetCalcInputLimit(QWidget* control, const std::string& table, const std::string& column) {
  control->setProperty(kCalcTableProperty, QString::fromStdString(table));
  control->setProperty(kCalcColumnProperty, QString::fromStdString(column));
}

std::string CalcInputLimitRefusal(QWidget* control, double stored, int quantity) {
  if (!std::isfinite(stored)) return "This number is too large to be stored.";
  const QVariant table = control ? control->property(kCalcTableProperty) : QVariant();
  if (!table.isValid()) return "";
  if (WithinCalcInputLimit(table.toString().toStdString(), control->property(kCalcColumnProperty).toString().toStdString(),
                           stored))
    return "";
  return CalcInputLimitPrompt(control, quantity);
}

std::string CalcInputLimitPrompt(QWidget* control, int quantity) {
  const QVariant table = control ? control->property(kCalcTableProperty) : QVariant();
  const CalcInputLimit* limit =
      table.isValid()
          ? FindCalcInputLimit(table.toString().toStdString(), control->property(kCalcColumnProperty).toString().toStdString())
          : nullptr;
  if (!limit) return "Please enter a number.";
  if (std::isinf(limit->min) && std::isinf(limit->max)) return "Please enter a finite number.";
  std::string text = "Please enter a number " +
                     CalcInputRangeText(*limit, CalcInputShownLimit(limit->min, quantity, true), CalcInputShownLimit(limit->max, quantity, false));
  std::string unit = GetUnitLabel(quantity);
  while (!unit.empty() && unit.back() == ' ') unit.pop_back();
  if (!unit.empty()) text += (quantity == kQuantityDegrees ? "" : " ") + unit;  // "180°", "25 mm"
  return text + ".";
}

void SetControlId(QWidget* control, int controlId) { control->setProperty(kControlIdProperty, controlId); }

DialogHandle DialogHandleOf(const QWidget* dialog) { return reinterpret_cast<DialogHandle>(dialog); }

namespace {
void CheckWhenLeft(QWidget* dialog, int controlId);
}  // namespace

void SetDialogFormat(QWidget* dialog, int controlId, int decimals, int quantity, int check) {
  const DialogHandle handle = DialogHandleOf(dialog);
  theDialogFormats.SetFormat(handle, controlId, decimals, quantity, check);
  if (!dialog->property(kFormatsHookProperty).toBool()) {
    dialog->setProperty(kFormatsHookProperty, true);
    QObject::connect(dialog, &QObject::destroyed, [handle] { theDialogFormats.RemoveDialog(handle); });
  }
  CheckWhenLeft(dialog, controlId);
}

namespace {
const char* const kShownTextProperty = "fenrikShownText";
const char* const kShownValueProperty = "fenrikShownValue";
const char* const kShownSystemProperty = "fenrikShownSystem";
}  // namespace

void NoteUnitEditShown(QLineEdit* edit, double stored) {
  edit->setProperty(kShownTextProperty, edit->text());
  edit->setProperty(kShownValueProperty, stored);
  edit->setProperty(kShownSystemProperty, theUnitSystem);
}

bool UnitEditUntouched(const QLineEdit* edit, double* stored) {
  const QVariant text = edit->property(kShownTextProperty);
  if (!text.isValid() || text.toString() != edit->text()) return false;
  *stored = edit->property(kShownValueProperty).toDouble();
  return true;
}

QString UnitEditTextFor(QWidget* dialog, int controlId, double stored) {
  CDataExchange find(dialog, false);
  const QLineEdit* edit = find.PrepareEditCtrl(controlId);
  const QVariant system = edit->property(kShownSystemProperty);
  const CDialogFormat* format = theDialogFormats.Find(DialogHandleOf(dialog), controlId);
  return QString::fromUtf8(FormatValueForSystem(system.isValid() ? system.toInt() : theUnitSystem, stored,
                                                format->decimals, format->quantity, 0));
}

bool ParseUnitEditDouble(QLineEdit* edit, double* value, int quantity) {
  // The text the edit was filled with stands for the value it was filled with.
  if (UnitEditUntouched(edit, value)) return true;
  double v = 0;
  if (!ParseNumber(EditText(edit).c_str(), &v)) {
    *value = v;
    return false;
  }
  // Shown to stored without a range check: check kind 0.
  *value = FromDisplayUnits(v, quantity, 0);
  return true;
}

bool ParseUnitEdit(QLineEdit* edit, float* value, int quantity) {
  double v = 0;
  const bool ok = ParseUnitEditDouble(edit, &v, quantity);
  *value = static_cast<float>(v);
  return ok;
}

void SetUnitEditText(QLineEdit* edit, double stored, int quantity, int decimals) {
  edit->setText(QString::fromUtf8(FormatValueForSystem(theUnitSystem, stored, decimals, quantity, 0)));
  NoteUnitEditShown(edit, stored);
}

namespace {

// "" when the edit's text is a number its format and limits accept (kept: the value to store),
// else the refusal. What is kept is what the calculation reads: a float field is checked as a float.
std::string UnitEditRefusal(QLineEdit* edit, const CDialogFormat& format, bool isDouble, double* kept) {
  double stored = 0;
  // A text the user left as it was filled stands for the value it was filled with, not for its
  // rounded digits read in the unit system of the moment.
  if (!UnitEditUntouched(edit, &stored)) {
    double shown = 0;
    if (!ParseNumber(EditText(edit).c_str(), &shown)) return LoadResString(161);
    stored = FromDisplayUnits(shown, format.quantity, 0);
  }
  if (const unsigned id = RangeCheckMessageId(stored, format.check); id != 0) return LoadResString(id);
  if (const unsigned id = QuantityRangeMessageId(stored, format.quantity); id != 0) return LoadResString(id);
  *kept = isDouble ? stored : static_cast<double>(static_cast<float>(stored));
  return CalcInputLimitRefusal(edit, *kept, format.quantity);
}

const char* const kLeaveCheckProperty = "fenrikLeaveCheck";

// Checks a numeric edit when the user leaves it: a number outside its range is refused there,
// naming the field and the range, before anything else is done with it. The exchange that saves
// the field refuses the same text again without a second message.
class LeaveCheck : public QObject {
 public:
  explicit LeaveCheck(QWidget* dialog) : QObject(dialog), dialog_(dialog) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // A window or menu that takes the focus for a moment is not the user leaving the field.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || edit->isReadOnly() || !edit->isEnabled() || edit->text().trimmed().isEmpty()) return false;
    const QVariant id = edit->property(kControlIdProperty);
    if (!id.isValid()) return false;
    const CDialogFormat* format = theDialogFormats.Find(DialogHandleOf(dialog_), id.toInt());
    if (format->controlId != id.toInt()) return false;  // no longer registered
    double kept = 0;
    const std::string refusal = UnitEditRefusal(edit, *format, true, &kept);
    if (refusal.empty()) Accepted(edit);
    else ShowRefusal(edit, refusal);
    return false;
  }

 private:
  QWidget* dialog_;
};

void CheckWhenLeft(QWidget* dialog, int controlId) {
  for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
    const QVariant id = edit->property(kControlIdProperty);
    if (!id.isValid() || id.toInt() != controlId || edit->property(kLeaveCheckProperty).toBool()) continue;
    edit->setProperty(kLeaveCheckProperty, true);
    edit->installEventFilter(new LeaveCheck(dialog));
  }
}

}  // namespace

void DDX_UnitValue(CDataExchange* pDX, int controlId, void* value, double current, bool isDouble) {
  QLineEdit* edit = pDX->PrepareEditCtrl(controlId);
  const CDialogFormat* format = theDialogFormats.Find(DialogHandleOf(pDX->m_pDlgWnd), controlId);
  if (!pDX->m_bSaveAndValidate) {
    edit->setText(QString::fromUtf8(FormatValueForSystem(theUnitSystem, current, format->decimals, format->quantity, 0)));
    NoteUnitEditShown(edit, current);
    return;
  }
  // The refusal names the field it is about.
  double kept = 0;
  if (const std::string refusal = UnitEditRefusal(edit, *format, isDouble, &kept); !refusal.empty()) {
    ShowRefusal(edit, refusal);
    pDX->Fail();
  }
  Accepted(edit);
  if (isDouble) *static_cast<double*>(value) = kept;
  else *static_cast<float*>(value) = static_cast<float>(kept);
}

void DDX_UnitFloat(CDataExchange* pDX, int controlId, float& value) {
  DDX_UnitValue(pDX, controlId, &value, value, false);
}

void DDX_UnitDouble(CDataExchange* pDX, int controlId, double& value) {
  DDX_UnitValue(pDX, controlId, &value, value, true);
}

void DDX_TextShort(CDataExchange* pDX, int controlId, std::int16_t& value) { ExchangeWholeNumber(pDX, controlId, value); }
void DDX_TextInt(CDataExchange* pDX, int controlId, std::int32_t& value) { ExchangeWholeNumber(pDX, controlId, value); }
void DDX_TextLong(CDataExchange* pDX, int controlId, std::int32_t& value) { ExchangeWholeNumber(pDX, controlId, value); }

namespace {

// A whole number the field does not take: "" when it takes text, else the message.
using WholeNumberCheck = std::function<std::string(const std::string& text)>;

// Checks a whole-number field when the user leaves it, as its exchange will: the refusal is
// said there, once, and the field keeps the focus.
class WholeNumberLeaveCheck : public QObject {
 public:
  WholeNumberLeaveCheck(QLineEdit* edit, WholeNumberCheck check, bool named)
      : QObject(edit), check_(std::move(check)), named_(named) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit || edit->isReadOnly() || !edit->isEnabled()) return false;
    const std::string refusal = check_(edit->text().trimmed().toStdString());
    if (refusal.empty()) {
      Accepted(edit);
    } else if (named_) {
      ShowRefusal(edit, refusal);
    } else if (RefusalShownFor(edit).empty() && edit->property(kRefusedTextProperty).toString() != edit->text()) {
      GetUserInterface().MessageBox(refusal, nullptr, false);
      NoteRefusal(edit);
      KeepFocusIn(edit);
    }
    return false;
  }

 private:
  WholeNumberCheck check_;
  bool named_;
};

void CheckWholeNumberWhenLeft(CDataExchange* pDX, int id, WholeNumberCheck check, bool named) {
  if (pDX->m_bSaveAndValidate) return;
  QLineEdit* edit = pDX->PrepareEditCtrl(id);
  if (edit->property(kLeaveCheckProperty).toBool()) return;
  edit->setProperty(kLeaveCheckProperty, true);
  edit->installEventFilter(new WholeNumberLeaveCheck(edit, std::move(check), named));
}

// DDX_TextInt, leaving the record of a range refusal the field's text met when it was left: the
// exchange's own range check says nothing more for that text.
void DDX_TextIntKeepingRefusal(CDataExchange* pDX, int id, std::int32_t& v) {
  QLineEdit* edit = pDX->PrepareEditCtrl(id);
  const QVariant refused = edit->property(kRefusedTextProperty);
  DDX_TextInt(pDX, id, v);
  if (pDX->m_bSaveAndValidate && refused.isValid() && refused.toString() == edit->text())
    edit->setProperty(kRefusedTextProperty, refused);
}

std::string WholeNumberText(const std::string& text, int* value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return text.empty() || ec != std::errc() || end != text.data() + text.size() ? "Please enter an integer." : "";
}

}  // namespace

void DDX_IntInRange(CDataExchange* pDX, int id, int& value, int low, int high) {
  const std::string range = "Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".";
  CheckWholeNumberWhenLeft(
      pDX, id,
      [low, high, range](const std::string& text) {
        int v = 0;
        if (std::string refusal = WholeNumberText(text, &v); !refusal.empty()) return refusal;
        return v < low || v > high ? range : std::string();
      },
      false);
  int v = value;
  DDX_TextIntKeepingRefusal(pDX, id, v);
  if (pDX->m_bSaveAndValidate) {
    if (v < low || v > high) {
      // Said once for the text: leaving the field may have said it already.
      QLineEdit* edit = pDX->PrepareEditCtrl(id);
      if (edit->property(kRefusedTextProperty).toString() != edit->text() || !edit->property(kRefusedTextProperty).isValid())
        GetUserInterface().MessageBox(range, nullptr, false);
      NoteRefusal(edit);
      pDX->Fail();
    }
    value = v;
  }
}

void DDX_SettingInt(CDataExchange* pDX, int id, int& value, const char* key) {
  const SettingRange* range = FindSettingRange("FENRIK7", key);
  if (range)
    CheckWholeNumberWhenLeft(
        pDX, id,
        [range](const std::string& text) {
          int v = 0;
          if (std::string refusal = WholeNumberText(text, &v); !refusal.empty()) return refusal;
          return SettingValueInRange(*range, std::to_string(v)) ? std::string()
                                                                 : "Please enter " + DescribeSettingRange(*range) + ".";
        },
        true);
  int v = value;
  DDX_TextIntKeepingRefusal(pDX, id, v);
  if (!pDX->m_bSaveAndValidate) return;
  if (range && !SettingValueInRange(*range, std::to_string(v))) {
    QLineEdit* edit = pDX->PrepareEditCtrl(id);
    ShowRefusal(edit, "Please enter " + DescribeSettingRange(*range) + ".");
    pDX->Fail();
  }
  value = v;
}

void DDX_TextString(CDataExchange* pDX, int controlId, std::string& value) {
  QLineEdit* edit = pDX->PrepareEditCtrl(controlId);
  if (pDX->m_bSaveAndValidate) value = edit->text().toStdString();
  else edit->setText(QString::fromStdString(value));
}

namespace {
constexpr const char* kUnitQuantity = "fenrikUnitQuantity";
constexpr const char* kUnitPrefix = "fenrikUnitPrefix";
constexpr const char* kUnitSuffix = "fenrikUnitSuffix";

void ShowUnitLabel(QWidget* label) {
  const QString text = label->property(kUnitPrefix).toString() +
                       QString::fromStdString(GetGridUnitLabel(label->property(kUnitQuantity).toInt())) +
                       label->property(kUnitSuffix).toString();
  if (auto* l = qobject_cast<QLabel*>(label)) l->setText(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(label)) b->setText(text);
}
}  // namespace

void SetUnitLabel(QWidget* label, int quantity, const QString& prefix, const QString& suffix) {
  if (!label) return;
  if (quantity < 0) {  // no unit: an empty label, left alone by the refresh
    label->setProperty(kUnitQuantity, QVariant());
    if (auto* l = qobject_cast<QLabel*>(label)) l->clear();
    return;
  }
  label->setProperty(kUnitQuantity, quantity);
  label->setProperty(kUnitPrefix, prefix);
  label->setProperty(kUnitSuffix, suffix);
  ShowUnitLabel(label);
}

void RefreshUnitLabels(QWidget* root) {
  if (!root) return;
  if (root->property(kUnitQuantity).isValid()) ShowUnitLabel(root);
  for (QWidget* w : root->findChildren<QWidget*>())
    if (w->property(kUnitQuantity).isValid()) ShowUnitLabel(w);
}
