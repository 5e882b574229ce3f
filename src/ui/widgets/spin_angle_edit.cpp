#include "ui/widgets/spin_angle_edit.h"

#include "foundation/decimal_text.h"
#include "foundation/format_settings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <charconv>
#include <cmath>
#include <string>

namespace ardela::ui {

namespace {

struct DisplayPattern {
    int integerDigits = 0; // "0" placeholders before the decimal point
    int minDecimals = 0;   // "0" placeholders after it
    int maxDecimals = 0;   // "0" and "#" placeholders after it
    bool grouping = false;
    bool scientific = false;
    bool exponentSign = false; // "E+": the sign is always shown
    int exponentDigits = 0;
};

DisplayPattern ParsePattern(const QString& pattern)
{
    DisplayPattern parsed;
    bool afterPoint = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'E' || c == u'e') {
            parsed.scientific = true;
            parsed.exponentSign = i + 1 < pattern.size() && pattern.at(i + 1) == u'+';
            parsed.exponentDigits = static_cast<int>(pattern.mid(i + 1).count(u'0'));
            break;
        }
        if (c == u'.')
            afterPoint = true;
        else if (c == u',' && !afterPoint)
            parsed.grouping = true;
        else if (c == u'0' && afterPoint)
            ++parsed.minDecimals, ++parsed.maxDecimals;
        else if (c == u'#' && afterPoint)
            ++parsed.maxDecimals;
        else if (c == u'0')
            ++parsed.integerDigits;
    }
    return parsed;
}

// Plain decimal digits "iii.fff" rounded to `decimals` places, half away from zero.
std::string RoundHalfAway(const std::string& number, int decimals)
{
    const auto point = number.find('.');
    std::string fraction = point == std::string::npos ? std::string() : number.substr(point + 1);
    const auto places = static_cast<std::size_t>(decimals);
    const bool up = fraction.size() > places && fraction[places] >= '5';
    fraction.resize(places, '0');
    std::string all = number.substr(0, point) + fraction;
    if (up) {
        auto i = all.size();
        while (i > 0 && all[i - 1] == '9')
            all[--i] = '0';
        if (i == 0)
            all.insert(0, 1, '1');
        else
            ++all[i - 1];
    }
    const std::string integer = all.substr(0, all.size() - places);
    return places == 0 ? integer : integer + "." + all.substr(all.size() - places);
}

// "d.ddd" digits, cut to the pattern's decimals.
std::string FitDecimals(std::string number, const DisplayPattern& pattern, char decimalSeparator,
                        char thousandSeparator)
{
    const auto point = number.find('.');
    std::string integer = number.substr(0, point);
    std::string decimals = point == std::string::npos ? std::string() : number.substr(point + 1);
    while (static_cast<int>(decimals.size()) > pattern.minDecimals && decimals.back() == '0')
        decimals.pop_back();
    if (integer == "0" && pattern.integerDigits == 0 && !pattern.scientific)
        integer.clear();
    if (static_cast<int>(integer.size()) < pattern.integerDigits)
        integer.insert(0, static_cast<std::size_t>(pattern.integerDigits) - integer.size(), '0');
    if (pattern.grouping)
        integer = foundation::GroupThousands(integer, thousandSeparator);
    return decimals.empty() ? integer : integer + decimalSeparator + decimals;
}

} // namespace

QString FormatFloatPattern(double value, const QString& pattern, char decimalSeparator,
                           char thousandSeparator)
{
    const DisplayPattern parsed = ParsePattern(pattern);
    char buffer[400];
    const auto format = parsed.scientific ? std::chars_format::scientific : std::chars_format::fixed;
    // The shortest text that reads back as the value, then rounded as decimal digits.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), format);
    std::string digits(buffer, written.ptr);
    std::string exponent;
    if (parsed.scientific) {
        const auto e = digits.find('e');
        int power = std::stoi(digits.substr(e + 1));
        digits = RoundHalfAway(digits.substr(0, e), parsed.maxDecimals);
        if (digits.starts_with("10")) { // 9.99… rounded up to 10.00…, that is 1.00… a power up
            digits.erase(1, 1);
            ++power;
        }
        std::string powerDigits = std::to_string(std::abs(power));
        if (static_cast<int>(powerDigits.size()) < parsed.exponentDigits)
            powerDigits.insert(0, static_cast<std::size_t>(parsed.exponentDigits) - powerDigits.size(), '0');
        exponent = std::string("E") + (power < 0 ? "-" : parsed.exponentSign ? "+" : "") + powerDigits;
    } else {
        digits = RoundHalfAway(digits, parsed.maxDecimals);
    }
    std::string text = FitDecimals(digits, parsed, decimalSeparator, thousandSeparator);
    const bool shownAsZero = text.find_first_of("123456789") == std::string::npos;
    if (std::signbit(value) && !shownAsZero)
        text.insert(0, 1, '-');
    return QString::fromStdString(text + exponent);
}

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
    return static_cast<std::int64_t>(std::trunc(Value()));
}

double TSpinAngleEdit::Increment() const
{
    if (FDataType == TSpinAngleEditDataType::dtDouble)
        return FIncrement;
    const double whole = std::trunc(FIncrement);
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
    if (!FEditorEnabled)
        return control && character != u'\b';
    if (control)
        return character != u'\r';
    if (character.isDigit() || character == u'+' || character == u'-')
        return true;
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
    for (; steps > 0; --steps)
        UpClick();
    for (; steps < 0; ++steps)
        DownClick();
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
    if (!enter && text.size() == 1 && !IsValidChar(text.at(0))) {
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinAngleEdit::focusInEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusInEvent(event);
    if (autoSelect_ && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
    FOldValue = FValue;
}

void TSpinAngleEdit::focusOutEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusOutEvent(event);
    SetValue(ParsedText().value_or(FOldValue));
}

double TSpinAngleEdit::Bounded(double x) const
{
    if (FUseMaxValue) {
        if (FMaxInclude && x > FMaxValue)
            return FMaxValue;
        if (!FMaxInclude && x >= FMaxValue)
            return FValue;
    }
    if (FUseMinValue) {
        if (FMinInclude && x < FMinValue)
            return FMinValue;
        if (!FMinInclude && x <= FMinValue)
            return FValue;
    }
    return x;
}

std::optional<double> TSpinAngleEdit::ParsedText() const
{
    const auto scanned = foundation::ScanDecimalText(lineEdit()->text().toStdString());
    if (!scanned)
        return std::nullopt;
    const std::string exact = (scanned->negative ? "-" : "") +
                              (scanned->digits.empty() ? "0" : scanned->digits) + "e" +
                              std::to_string(scanned->exponent);
    double value = 0;
    const auto read = std::from_chars(exact.data(), exact.data() + exact.size(), value);
    if (read.ec != std::errc())
        return std::nullopt;
    return value;
}

void TSpinAngleEdit::ShowValue()
{
    const foundation::TFormatSettings& settings = foundation::CurrentFormatSettings();
    lineEdit()->setText(
        FormatFloatPattern(FValue, FFormatAffichage, settings.DecimalSeparator, settings.ThousandSeparator));
}

} // namespace ardela::ui
