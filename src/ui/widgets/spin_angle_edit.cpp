/*
 * Holds a number twice: as the text being edited and as the last committed value. Reading parses
 * the text and falls back on the committed value; SetValue bounds the number, stores it, rewrites
 * the text and signals the change. Keys are filtered before the base class sees them, and steps
 * and loss of focus both end in SetValue.
 */
#include "ui/widgets/spin_angle_edit.h"

#include "foundation/core/decimal_text.h"
#include "foundation/core/format_settings.h"
#include "foundation/format/format.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <charconv>
#include <cmath>
#include <string>

namespace ardela::ui {

TSpinAngleEdit::TSpinAngleEdit(QWidget* parent) : QAbstractSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    ShowValue();
}

double TSpinAngleEdit::Value() const
{
    return Bounded(ParsedText().value_or(FValue));
}

void TSpinAngleEdit::SetValue(double value)
{
    FValue = Bounded(value);
    ShowValue();
    emit OnChange();
}

std::int64_t TSpinAngleEdit::AsInteger() const
{
    // Cuts toward zero: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<std::int64_t>(std::trunc(Value()));
}

double TSpinAngleEdit::Increment() const
{
    if (FDataType == TSpinAngleEditDataType::dtDouble) {
        return FIncrement;
    }
    const double whole = std::trunc(FIncrement);
    // An integer box has to move by at least one: the default increment 0.1 is cut to 0 and
    // becomes 1, while 2.5 becomes 2.
    return whole == 0 ? 1 : whole;
}

void TSpinAngleEdit::SetFormatAffichage(const QString& value)
{
    FFormatAffichage = value;
    ShowValue();
}

void TSpinAngleEdit::SetMinMax(double vmin, double vmax)
{
    FMinValue = vmin;
    FMaxValue = vmax;
}

void TSpinAngleEdit::SetShowButtons(bool value)
{
    setButtonSymbols(value ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
}

bool TSpinAngleEdit::IsValide() const
{
    return ParsedText().has_value();
}

bool TSpinAngleEdit::IsValidChar(QChar character) const
{
    const bool control = character.category() == QChar::Other_Control;
    if (!FEditorEnabled) {
        // With the editor off, control characters still pass, except backspace, which would change
        // the text.
        return control && character != u'\b';
    }
    if (control) {
        return character != u'\r';
    }
    if (character.isDigit() || character == u'+' || character == u'-') {
        return true;
    }
    return FDataType == TSpinAngleEditDataType::dtDouble &&
           (character == QChar::fromLatin1(foundation::CurrentFormatSettings().DecimalSeparator) ||
            character == u'E' || character == u'e');
}

void TSpinAngleEdit::UpClick()
{
    if (isReadOnly()) {
        QApplication::beep();
        return;
    }
    emit OnUpClick();
    // Starts from the text as typed, committed or not, so typing 12 and stepping by 1 gives 13.
    // OnUpClick has gone out before the value moves.
    SetValue(Value() + Increment());
}

void TSpinAngleEdit::DownClick()
{
    if (isReadOnly()) {
        QApplication::beep();
        return;
    }
    emit OnDownClick();
    SetValue(Value() - Increment());
}

void TSpinAngleEdit::stepBy(int steps)
{
    // One call a step, so each one is bounded, signalled and open to an override of UpClick or
    // DownClick.
    for (; steps > 0; --steps) {
        UpClick();
    }
    for (; steps < 0; ++steps) {
        DownClick();
    }
}

QAbstractSpinBox::StepEnabled TSpinAngleEdit::stepEnabled() const
{
    // Always on: a click on a read-only box beeps instead of doing nothing.
    return StepUpEnabled | StepDownEnabled;
}

void TSpinAngleEdit::keyPressEvent(QKeyEvent* event)
{
    const bool editing = FEditorEnabled && !isReadOnly();
    if ((event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) && !editing) {
        event->accept();
        return;
    }
    // Enter goes on to the base, which lets a dialog's default button take it.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QString text = event->text();
    // Only single characters are filtered; keys without text, such as the arrows, go on to the
    // base.
    if (!enter && text.size() == 1 && !IsValidChar(text.at(0))) {
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinAngleEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusInEvent(event);
    // A click with the left button is left out, so that it can place the cursor instead of
    // selecting everything.
    if (autoSelect_ && !(QApplication::mouseButtons() & Qt::LeftButton)) {
        selectAll();
    }
    FOldValue = FValue;
}

void TSpinAngleEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusOutEvent(event);
    // Text that is no number brings back the value held when focus came in. OnChange goes out even
    // if nothing was edited.
    SetValue(ParsedText().value_or(FOldValue));
}

double TSpinAngleEdit::Bounded(double x) const
{
    if (FUseMaxValue) {
        if (FMaxInclude && x > FMaxValue) {
            return FMaxValue;
        }
        if (!FMaxInclude && x >= FMaxValue) {
            // An exclusive bound has no nearest allowed value, so the committed one stays: with
            // 360 excluded and 359 held, a step of 1 leaves 359.
            return FValue;
        }
    }
    if (FUseMinValue) {
        if (FMinInclude && x < FMinValue) {
            return FMinValue;
        }
        if (!FMinInclude && x <= FMinValue) {
            return FValue;
        }
    }
    return x;
}

std::optional<double> TSpinAngleEdit::ParsedText() const
{
    const auto scanned = foundation::ScanDecimalText(lineEdit()->text().toStdString());
    if (!scanned) {
        return std::nullopt;
    }
    // Rebuilt with a plain exponent because from_chars ignores the locale: digits 125 and exponent
    // -2 give "125e-2", read as 1.25. No digits stand for zero.
    const std::string exact = (scanned->negative ? "-" : "") +
                              (scanned->digits.empty() ? "0" : scanned->digits) + "e" +
                              std::to_string(scanned->exponent);
    double value = 0;
    const auto read = std::from_chars(exact.data(), exact.data() + exact.size(), value);
    // A number too large for a double ends here and counts as no number.
    if (read.ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

void TSpinAngleEdit::ShowValue()
{
    lineEdit()->setText(QString::fromStdString(foundation::FormatFloat(FFormatAffichage.toStdString(), FValue,
                                                                       foundation::CurrentFormatSettings())));
}

} // namespace ardela::ui
