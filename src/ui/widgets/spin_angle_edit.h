/*
 * Declares a spin box whose current value is read from its text, with FValue as the last committed
 * number behind it. The setters for bounds, increment and data type only store their field:
 * neither the text nor FValue is checked again until the value is next read or set.
 */
#pragma once

#include <QAbstractSpinBox>

#include <cstdint>
#include <optional>

namespace ardela::ui {

enum class TSpinAngleEditDataType { dtInteger, dtDouble };

// A numeric edit box with up and down buttons: an integer or a floating-point value within
// optional bounds (each inclusive or exclusive), shown through a display format. Numbers are
// read and shown with the process's decimal separator.
class TSpinAngleEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TSpinAngleEdit(QWidget* parent = nullptr);

    double Value() const;
    void SetValue(double value);
    std::int64_t AsInteger() const;
    void SetAsInteger(std::int64_t value) { SetValue(static_cast<double>(value)); }

    double Increment() const;
    // Stored as given; Increment() cuts it to a whole number for an integer box, so switching back
    // to dtDouble finds the fraction again.
    void SetIncrement(double value) { FIncrement = value; }
    TSpinAngleEditDataType DataType() const { return FDataType; }
    void SetDataType(TSpinAngleEditDataType value) { FDataType = value; }
    const QString& FormatAffichage() const { return FFormatAffichage; }
    void SetFormatAffichage(const QString& value);

    double MinValue() const { return FMinValue; }
    void SetMinValue(double value) { FMinValue = value; }
    double MaxValue() const { return FMaxValue; }
    void SetMaxValue(double value) { FMaxValue = value; }
    // Stores both limits without putting them in force: each one counts only once its own use flag
    // is set.
    void SetMinMax(double vmin, double vmax);
    bool UseMinValue() const { return FUseMinValue; }
    void SetUseMinValue(bool value) { FUseMinValue = value; }
    bool UseMaxValue() const { return FUseMaxValue; }
    void SetUseMaxValue(bool value) { FUseMaxValue = value; }
    bool MinInclude() const { return FMinInclude; }
    void SetMinInclude(bool value) { FMinInclude = value; }
    bool MaxInclude() const { return FMaxInclude; }
    void SetMaxInclude(bool value) { FMaxInclude = value; }

    bool EditorEnabled() const { return FEditorEnabled; }
    void SetEditorEnabled(bool value) { FEditorEnabled = value; }
    bool ShowButtons() const { return buttonSymbols() != QAbstractSpinBox::NoButtons; }
    void SetShowButtons(bool value);
    bool AutoSelect() const { return autoSelect_; }
    void SetAutoSelect(bool value) { autoSelect_ = value; }

    // Whether the text is a number.
    bool IsValide() const;

    // Override this to accept other characters; keyPressEvent asks it about each single character
    // except Enter.
    virtual bool IsValidChar(QChar character) const;
    virtual void UpClick();
    virtual void DownClick();

    void stepBy(int steps) override;

signals:
    void OnUpClick();
    void OnDownClick();
    // Follows each SetValue, even one that leaves the number unchanged.
    void OnChange();

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    double Bounded(double x) const;
    std::optional<double> ParsedText() const;
    void ShowValue();

    // Passed to FormatFloat at each display; since Value() parses the displayed text, it also sets
    // the precision read back.
    QString FFormatAffichage = QStringLiteral("0.0000000E+00");
    double FMinValue = 0;
    double FMaxValue = 0;
    bool FUseMaxValue = false;
    bool FUseMinValue = false;
    bool FMaxInclude = true;
    bool FMinInclude = true;
    // Also the fallback for unreadable text and for a number refused by an exclusive bound.
    double FValue = 0;
    // Copied from FValue as focus comes in, for focusOutEvent to restore.
    double FOldValue = 0;
    double FIncrement = 0.1;
    bool FEditorEnabled = true;
    TSpinAngleEditDataType FDataType = TSpinAngleEditDataType::dtDouble;
    bool autoSelect_ = true;
};

} // namespace ardela::ui
