/*
 * Edits one dataset field as text, with values moving both ways. Reset carries the field to the
 * text, in a form chosen by FFocused, and UpdateRecord carries the text back through TexteValide,
 * which evaluates expressions. keyPressEvent opens the dataset for editing before the line edit
 * changes its text. The modified_ flag joins these paths: user edits set it, Reset and a
 * successful write clear it, and UpdateRecord does nothing without it. The link callbacks and most
 * setters end in Reset, which drops text not yet written.
 */
#include "ui/widgets/db_currency_calc_edit.h"

#include "data/datasets/qd_field.h"
#include "foundation/core/money.h"
#include "foundation/core/number_text.h"
#include "foundation/core/value.h"
#include "foundation/format/evalue_expression.h"
#include "foundation/format/format.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/text/trim.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <exception>

namespace ardela::ui {

using data::TFieldFamily;
using data::TFieldType;
using foundation::Money;
using foundation::Value;

namespace {

// QLineEdit's maximum length until one is set.
constexpr int kLongueurParDefaut = 32767;

// Halves to the even neighbour, as the platform's rounding to an integer.
std::string EntierArrondi(double valeur)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double arrondi = std::nearbyint(valeur);
    // Written as a negated range so that NaN fails it too; converting such a value to a 64-bit
    // integer would be undefined.
    if (!(arrondi > -9223372036854775808.0 && arrondi < 9223372036854775808.0)) {
        throw foundation::EOverflow("Dépassement de capacité d'un entier");
    }
    return foundation::IntToStr(static_cast<std::int64_t>(arrondi));
}

// Amounts typed in cents: the separator goes before the last two digits.
std::string EnCentimes(const std::string& texte, char separateur)
{
    // An empty text stays empty instead of becoming a zero amount, so UpdateRecord can store null
    // for it.
    if (texte.empty()) {
        return texte;
    }
    const std::size_t signe = (texte.front() == '-' || texte.front() == '+') ? 1 : 0;
    std::string chiffres = texte.substr(signe);
    // Three digits are the least that leave one before the separator: with a comma, "5" becomes
    // "0,05", "-7" becomes "-0,07" and "1234" becomes "12,34".
    if (chiffres.size() < 3) {
        chiffres.insert(0, 3 - chiffres.size(), '0');
    }
    chiffres.insert(chiffres.size() - 2, 1, separateur);
    return texte.substr(0, signe) + chiffres;
}

} // namespace

TDBCurrencyCalcEdit::TDBCurrencyCalcEdit(QWidget* AOwner)
    : QLineEdit(AOwner), FDisplayFormat(DefaultDisplayFormat(foundation::CurrentFormatSettings()))
{
    // QLineEdit does not emit textEdited for setText, so the refreshes made by Reset do not mark
    // the text as modified.
    connect(this, &QLineEdit::textEdited, this, [this] { modified_ = true; });
    Reset();
}

TDBCurrencyCalcEdit::~TDBCurrencyCalcEdit()
{
    // Without this the dataset would keep a link to a dead control. If the dataset went first,
    // DataSetDestroyed has already cleared the pointer.
    if (dataSet_ != nullptr) {
        dataSet_->RemoveDataLink(*this);
    }
}

std::string TDBCurrencyCalcEdit::DefaultDisplayFormat(const foundation::TFormatSettings& settings)
{
    const std::string nombre = ",0." + std::string(settings.CurrencyDecimals, '0');
    std::string symbole;
    for (const char c : settings.CurrencyString) {
        // Quoting keeps a comma or point of the symbol from being read as part of the number
        // format: "Fr." becomes "Fr'.'".
        if (c == ',' || c == '.') {
            symbole += std::string("'") + c + "'";
        } else {
            symbole += c;
        }
    }
    std::string format;
    switch (settings.CurrencyFormat) {
    case 0:
        format = symbole + nombre;
        break;
    case 1:
        format = nombre + symbole;
        break;
    case 2:
        format = symbole + " " + nombre;
        break;
    default:
        format = nombre + " " + symbole;
        break;
    }
    return format + ";-" + format;
}

std::string TDBCurrencyCalcEdit::TexteValide(const std::string& texte, TFieldType type, bool saisieVirgule,
                                             const foundation::TFormatSettings& settings)
{
    if (texte.empty() || texte.front() != '=') {
        return saisieVirgule ? texte : EnCentimes(texte, settings.DecimalSeparator);
    }
    std::string expression = texte.substr(1);
    // The evaluator is given points as decimal marks: "=12,5*3+4" is evaluated as "12.5*3+4",
    // which makes 41.5 and returns "41,50" with two decimals and a comma separator.
    std::replace(expression.begin(), expression.end(), ',', '.');
    expression = foundation::TrimBlancs(expression);
    const std::string message = "L'expression mathèmatique\"" + texte + "\" est incorrecte.";
    if (expression.empty()) {
        throw EDBCurrencyCalcEdit(message, 2);
    }
    bool ok = false;
    const double valeur = foundation::EvalueExpression(expression, ok);
    if (!ok) {
        // On failure the evaluator's result is taken as the position of the error, not as a value.
        throw EDBCurrencyCalcEdit(message, static_cast<int>(valeur));
    }
    // These cases keep no decimals: "=7/2" gives "4" and "=5/2" gives "2".
    if (type == TFieldType::ftSmallint || type == TFieldType::ftInteger || type == TFieldType::ftWord ||
        settings.CurrencyDecimals == 0) {
        return EntierArrondi(valeur);
    }
    return foundation::FormatCurr("0." + std::string(settings.CurrencyDecimals, '0'),
                                  Money::FromDouble(valeur), settings);
}

void TDBCurrencyCalcEdit::SetDataSource(data::TQDCustomDataSet* value)
{
    if (value == dataSet_) {
        return;
    }
    // The old dataset is left before the new one is joined, so at most one dataset notifies the
    // control.
    if (dataSet_ != nullptr) {
        dataSet_->RemoveDataLink(*this);
    }
    dataSet_ = value;
    if (dataSet_ != nullptr) {
        dataSet_->AddDataLink(*this);
    }
    Reset();
}

void TDBCurrencyCalcEdit::SetDataField(const std::string& value)
{
    dataField_ = value;
    Reset();
}

// Looked up by name at each call, so the index follows the dataset's present fields. A result of 0
// or more also means that dataSet_ is not null, which the callers rely on before using it.
int TDBCurrencyCalcEdit::Field() const
{
    if (dataSet_ == nullptr || dataField_.empty()) {
        return -1;
    }
    return dataSet_->FindField(dataField_);
}

void TDBCurrencyCalcEdit::SetReadOnly(bool value)
{
    readOnly_ = value;
    Reset();
}

void TDBCurrencyCalcEdit::SetDisplayFormat(const std::string& value)
{
    FDisplayFormat = value;
    Reset();
}

QSize TDBCurrencyCalcEdit::sizeHint() const
{
    QSize taille = QLineEdit::sizeHint();
    taille.setWidth(std::max(taille.width(), minimumSizeHint().width()));
    return taille;
}

QSize TDBCurrencyCalcEdit::minimumSizeHint() const
{
    QSize taille = QLineEdit::minimumSizeHint();
    // The sample is minus 9,999,999.99, negative so that the sign is measured too. The current
    // text plays no part, so the width does not move while typing.
    const QString large = QString::fromStdString(foundation::FormatCurr(
        FDisplayFormat, Money::FromCents(-999'999'999), foundation::CurrentFormatSettings()));
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QMargins marges = textMargins();
    // the two pixels a line edit keeps on each side of its text, and the cursor
    const int texte = fontMetrics().horizontalAdvance(large) + marges.left() + marges.right() + 2 * 2 + 1;
    const QSize contenu =
        style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(texte, taille.height()), this);
    taille.setWidth(std::max(taille.width(), contenu.width()));
    return taille;
}

bool TDBCurrencyCalcEdit::SaisieExpression() const
{
    return text().startsWith(QLatin1Char('='));
}

bool TDBCurrencyCalcEdit::CanModify() const
{
    return !readOnly_ && Field() >= 0 && dataSet_->Active() && dataSet_->GetCanModify();
}

bool TDBCurrencyCalcEdit::Editing() const
{
    return dataSet_ != nullptr && (dataSet_->State() == data::TDataSetState::dsEdit ||
                                   dataSet_->State() == data::TDataSetState::dsInsert);
}

void TDBCurrencyCalcEdit::RefreshReadOnly()
{
    // readOnly_ holds only what the screen asked for; the widget's own flag also follows the
    // dataset's state and must be refreshed when that changes.
    QLineEdit::setReadOnly(!(CanModify() && Editing()));
}

void TDBCurrencyCalcEdit::Reset()
{
    // Cleared ahead of the early returns, so whichever text is shown next counts as unmodified.
    modified_ = false;
    RefreshReadOnly();
    const int field = Field();
    if (field < 0 || !dataSet_->Active()) {
        setText(QString());
        return;
    }
    const data::TQDFieldDef& def = dataSet_->FieldDefs()[static_cast<std::size_t>(field)];
    const TFieldFamily famille = data::FamilyOf(def.DataType);
    const bool numerique = famille == TFieldFamily::Integer || famille == TFieldFamily::Float ||
                           famille == TFieldFamily::Currency;
    setAlignment(numerique ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    // Applies only while the length is still the default, so a maximum set elsewhere is kept.
    if (famille == TFieldFamily::Text && def.Size > 0 && maxLength() == kLongueurParDefaut) {
        setMaxLength(def.Size);
    }
    const Value& valeur = dataSet_->Cell(field);
    if (valeur.HoldsNoValue()) {
        setText(QString());
        return;
    }
    const foundation::TFormatSettings& settings = foundation::CurrentFormatSettings();
    std::string texte;
    try {
        // A currency value of 1234.5 is edited as 1234,50 with French settings and two decimals,
        // without the symbol. A focused control that cannot be modified keeps the display format.
        if (FFocused && CanModify()) {
            texte = famille == TFieldFamily::Currency
                        ? foundation::CurrToStrF(valeur.ToMoney(), foundation::TFloatFormat::ffFixed,
                                                 settings.CurrencyDecimals, settings)
                        : valeur.ToText(settings);
        } else {
            texte = numerique ? foundation::FormatCurr(FDisplayFormat, valeur.ToMoney(), settings)
                              : valeur.ToText(settings);
        }
    } catch (const foundation::Error&) {
        // A number beyond the range of amounts is shown as it is kept.
        texte = valeur.ToText(settings);
    }
    setText(QString::fromStdString(texte));
}

bool TDBCurrencyCalcEdit::EditBeforeChange()
{
    if (!CanModify()) {
        return false;
    }
    if (!Editing()) {
        dataSet_->Edit();
    }
    // The line edit was read-only until the dataset entered edit mode; without this refresh it
    // would ignore the very key that started the change.
    RefreshReadOnly();
    return true;
}

void TDBCurrencyCalcEdit::UpdateRecord()
{
    const int field = Field();
    if (!modified_ || field < 0) {
        return;
    }
    const std::string texte = text().toStdString();
    std::string valeur;
    // Evaluation comes before Edit(), so a wrong expression does not put the dataset in edit mode.
    // modified_ stays true on this path.
    try {
        valeur = TexteValide(texte, dataSet_->FieldDefs()[static_cast<std::size_t>(field)].DataType,
                             FSaisieVirgule, foundation::CurrentFormatSettings());
    } catch (const EDBCurrencyCalcEdit& e) {
        const int longueur = static_cast<int>(text().size());
        // The clamp keeps the selection inside the text whatever position the error carries; a
        // position of 0 starts at the first character.
        const int debut = std::clamp(e.Position() - 1, 0, longueur);
        setSelection(debut, longueur - debut);
        throw;
    }
    if (!Editing()) {
        dataSet_->Edit();
    }
    // The row shows the value back through DataChanged.
    dataSet_->SetCell(field, valeur.empty() ? Value::Null() : Value(valeur));
    // Reached only once SetCell has returned; if it raises, the text still counts as modified.
    modified_ = false;
}

void TDBCurrencyCalcEdit::ValideOuSignale()
{
    try {
        // When the update raises, selectAll() is skipped, so the part selected by UpdateRecord
        // stays marked while the error is shown.
        UpdateRecord();
        selectAll();
    } catch (const std::exception& e) {
        foundation::AfficheException(e);
    }
}

bool TDBCurrencyCalcEdit::IsValidChar(char c) const
{
    const int field = Field();
    if (field < 0) {
        return false;
    }
    const bool chiffre = c >= '0' && c <= '9';
    switch (data::FamilyOf(dataSet_->FieldDefs()[static_cast<std::size_t>(field)].DataType)) {
    case TFieldFamily::Integer:
        return chiffre || c == '+' || c == '-';
    case TFieldFamily::Float:
    case TFieldFamily::Currency:
        // E and e allow an exponent, as in 1E3. The "=" is not accepted here; keyPressEvent lets
        // it through itself at the start of the text.
        return chiffre || c == '+' || c == '-' || c == 'E' || c == 'e' ||
               c == foundation::CurrentFormatSettings().DecimalSeparator;
    default:
        return true;
    }
}

void TDBCurrencyCalcEdit::keyPressEvent(QKeyEvent* event)
{
    // Qt does not support exceptions leaving an event handler, so errors from the dataset or from
    // validation are shown here.
    try {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            ValideOuSignale();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            Reset();
            selectAll();
            event->accept();
            return;
        }
        const QString saisi = event->text();
        const bool imprimable = saisi.size() == 1 && saisi.front().isPrint();
        // Only keys that can change the text go on to open the dataset for editing; arrows or Copy
        // reach the line edit without touching its state.
        const bool modifiante = imprimable || event->key() == Qt::Key_Backspace ||
                                event->key() == Qt::Key_Delete || event->matches(QKeySequence::Paste) ||
                                event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo) ||
                                event->matches(QKeySequence::Redo) ||
                                (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier);
        if (!modifiante) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        if (imprimable) {
            const char c = saisi.front().toLatin1();
            const char separateur = foundation::CurrentFormatSettings().DecimalSeparator;
            // Either key enters the separator of the settings, so the keypad point works in
            // French. When amounts are typed in cents the key is swallowed, except inside an
            // expression.
            if (c == ',' || c == '.') {
                event->accept();
                if ((FSaisieVirgule || SaisieExpression()) && EditBeforeChange()) {
                    insert(QString(QLatin1Char(separateur)));
                    modified_ = true;
                }
                return;
            }
            // A typed character replaces the selection, so its place is the selection's start: "="
            // typed over a fully selected 12,50 begins an expression.
            const bool premier = c == '=' && (hasSelectedText() ? selectionStart() : cursorPosition()) == 0;
            if (!text().isEmpty() && !SaisieExpression() && !premier && !IsValidChar(c)) {
                QApplication::beep();
                event->accept();
                return;
            }
        }
        // The result is not tested: the line edit gets the key either way, and its read-only flag
        // decides whether the text changes.
        EditBeforeChange();
        QLineEdit::keyPressEvent(event);
    } catch (const std::exception& e) {
        foundation::AfficheException(e);
    }
}

void TDBCurrencyCalcEdit::focusInEvent(QFocusEvent* event)
{
    // Set before Reset(), which reads it to choose the editing form. The selection comes last
    // because Reset() replaces the text.
    FFocused = true;
    Reset();
    QLineEdit::focusInEvent(event);
    if (autoSelect_) {
        selectAll();
    }
}

void TDBCurrencyCalcEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A menu or another window takes the focus for a while only.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
        return;
    }
    try {
        UpdateRecord();
    } catch (...) {
        // The focus stays here, the error shown once the focus change is over.
        selectAll();
        // Keeps the exception alive after the catch block ends, for the queued call below. With
        // this control as context, Qt drops that call if the control is destroyed first.
        const std::exception_ptr erreur = std::current_exception();
        QMetaObject::invokeMethod(
            this,
            [this, erreur] {
                setFocus();
                selectAll();
                try {
                    std::rethrow_exception(erreur);
                } catch (const std::exception& e) {
                    foundation::AfficheException(e);
                }
            },
            Qt::QueuedConnection);
        return;
    }
    // Only after a successful write, and before Reset(), so that the value returns to its display
    // format.
    FFocused = false;
    Reset();
}

void TDBCurrencyCalcEdit::ActiveChanged(data::TQDCustomDataSet&)
{
    Reset();
}

void TDBCurrencyCalcEdit::DataChanged(data::TQDCustomDataSet&, int field)
{
    // Changes to other fields are ignored, so they do not wipe what is being typed here; a
    // negative index refreshes whatever the field.
    if (field < 0 || field == Field()) {
        Reset();
    }
}

void TDBCurrencyCalcEdit::DataSetDestroyed(data::TQDCustomDataSet&)
{
    // Cleared first so that Reset() finds no field and does not call the dataset being destroyed.
    dataSet_ = nullptr;
    Reset();
}

void TDBCurrencyCalcEdit::UpdateData(data::TQDCustomDataSet&)
{
    // Errors are not caught here: a wrong expression goes back to the dataset that asked for the
    // value.
    UpdateRecord();
}

} // namespace ardela::ui
