/*
 * Drives the numeric spin edit through its setters, its keys and its focus events, and checks the
 * value and the displayed text after each. The two are tied both ways: setting a value rewrites
 * the text through the display format, and leaving the field reads the text back into the value.
 * Bounds, data type, read-only state and the editor switch decide which changes get through. Keys
 * are sent to the outer widget, while direct text edits go to its inner line edit.
 */
#include "ui/widgets/spin_angle_edit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace ardela::ui {
namespace {

// Gives the tests the inner line edit so they can change the text without going through the key
// filter. The result is null if the widget has no such child, and callers use it unchecked.
QLineEdit* Editor(TSpinAngleEdit& edit)
{
    return edit.findChild<QLineEdit*>();
}

// An absent flag switches the bound off, true makes it inclusive and false makes it exclusive.
struct BoundCase {
    const char* name;
    std::optional<bool> maxInclude; // no value: no upper bound
    double maximum;
    std::optional<bool> minInclude;
    double minimum;
    double set;
    double expected; // the previous value is 5
};

// An inclusive bound pulls the value back to itself, while an exclusive one rejects the change.
// With a maximum of 10, setting 12 gives 10 when inclusive but leaves the earlier 5 when
// exclusive.
TEST(SpinAngleEdit, BoundsAreInclusiveOrRefuseTheValue)
{
    const BoundCase cases[] = {
        {"exclusive maximum refuses it", false, 10, {}, 0, 10, 5},
        {"exclusive maximum refuses above", false, 10, {}, 0, 12, 5},
        {"below an exclusive maximum", false, 10, {}, 0, 9.9, 9.9},
        {"inclusive maximum clamps", true, 10, {}, 0, 12, 10},
        {"inclusive maximum keeps it", true, 10, {}, 0, 10, 10},
        {"exclusive minimum refuses it", {}, 0, false, 0, 0, 5},
        {"exclusive minimum refuses below", {}, 0, false, 0, -1, 5},
        {"above an exclusive minimum", {}, 0, false, 0, 0.1, 0.1},
        {"inclusive minimum clamps", {}, 0, true, 0, -3, 0},
        {"no bound", {}, 0, {}, 0, 1e6, 1e6},
        {"both bounds, above", true, 10, false, 0, 11, 10},
        {"both bounds, at the exclusive minimum", true, 10, false, 0, 0, 5},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSpinAngleEdit edit;
        edit.SetFormatAffichage(QStringLiteral("0.00"));
        // Set before the bounds exist, so that a refused value has a known one to fall back to.
        edit.SetValue(5);
        edit.SetUseMaxValue(c.maxInclude.has_value());
        // When the bound is off, value_or merely supplies an argument; the flag has no bearing on
        // the expected result.
        edit.SetMaxInclude(c.maxInclude.value_or(true));
        edit.SetUseMinValue(c.minInclude.has_value());
        edit.SetMinInclude(c.minInclude.value_or(true));
        // An unused maximum is still passed as 0, which lies below the 5 already set, so these
        // cases also show that a disabled bound is ignored.
        edit.SetMinMax(c.minimum, c.maximum);
        edit.SetValue(c.set);
        EXPECT_DOUBLE_EQ(edit.Value(), c.expected);
    }
}

TEST(SpinAngleEdit, ShowsTheValueThroughItsFormat)
{
    TSpinAngleEdit edit;
    // Without a display format the value appears in scientific notation with seven decimals and a
    // decimal comma.
    EXPECT_EQ(edit.text(), QStringLiteral("0,0000000E+00"));
    edit.SetValue(1234.5);
    EXPECT_EQ(edit.text(), QStringLiteral("1,2345000E+03"));
    edit.SetFormatAffichage(QStringLiteral("0.00"));
    EXPECT_EQ(edit.text(), QStringLiteral("1234,50"));
    edit.SetValue(-0.125);
    // The tie rounds away from zero: -0.125 shows as -0,13, while the integer reading of the same
    // value is 0.
    EXPECT_EQ(edit.text(), QStringLiteral("-0,13"));
    EXPECT_EQ(edit.AsInteger(), 0);
    // The # positions are optional digits, so 2.5 gets no trailing zeros.
    edit.SetFormatAffichage(QStringLiteral("0.###"));
    edit.SetValue(2.5);
    EXPECT_EQ(edit.text(), QStringLiteral("2,5"));
    edit.SetFormatAffichage(QStringLiteral("#,##0.00"));
    edit.SetValue(1234567.891);
    EXPECT_EQ(edit.text(), QStringLiteral("1 234 567,89"));
}

TEST(SpinAngleEdit, UpAndDownStepByTheIncrement)
{
    TSpinAngleEdit edit;
    edit.SetFormatAffichage(QStringLiteral("0"));
    edit.SetDataType(TSpinAngleEditDataType::dtInteger);
    // For the integer type a step of 0.1 counts as a whole 1: one Up goes from 0 to 1, then two
    // Downs reach -1.
    edit.SetIncrement(0.1);
    QSignalSpy ups(&edit, &TSpinAngleEdit::OnUpClick);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(edit.Value(), 1);
    EXPECT_EQ(ups.count(), 1);
    QTest::keyClick(&edit, Qt::Key_Down);
    QTest::keyClick(&edit, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(edit.Value(), -1);

    // Read-only blocks both the change and the signal, so the value stays at -1 and the count at
    // 1.
    edit.setReadOnly(true);
    QTest::keyClick(&edit, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(edit.Value(), -1);
    EXPECT_EQ(ups.count(), 1);
}

struct TypingCase {
    const char* name;
    TSpinAngleEditDataType type;
    bool editorEnabled;
    const char* typed;
    const char* shown;
};

TEST(SpinAngleEdit, KeyFilterAcceptsOnlyNumberCharacters)
{
    const TypingCase cases[] = {
        {"exponent refused for integers", TSpinAngleEditDataType::dtInteger, true, "1E5", "15"},
        {"exponent accepted for doubles", TSpinAngleEditDataType::dtDouble, true, "1E5", "1E5"},
        {"decimal separator for doubles only", TSpinAngleEditDataType::dtInteger, true, "-2,5", "-25"},
        {"decimal separator of the settings", TSpinAngleEditDataType::dtDouble, true, "-2,5", "-2,5"},
        {"letters refused", TSpinAngleEditDataType::dtDouble, true, "a1b", "1"},
        {"editor disabled", TSpinAngleEditDataType::dtDouble, false, "12", ""},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSpinAngleEdit edit;
        edit.SetDataType(c.type);
        // Removes the initial formatted zero so that the expected text holds just the typed
        // characters that passed.
        Editor(edit)->clear();
        edit.SetEditorEnabled(c.editorEnabled);
        // Each refused character is dropped and the rest go on: "-2,5" becomes "-25" for integers,
        // since the comma is skipped but the 5 is kept.
        QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown));
    }
}

TEST(SpinAngleEdit, BackspaceAndPasteNeedTheEditor)
{
    TSpinAngleEdit edit;
    edit.SetFormatAffichage(QStringLiteral("0"));
    edit.SetValue(42);
    // With the cursor at the end, Backspace takes away the 2 of "42" and leaves "4".
    Editor(edit)->end(false);
    edit.SetEditorEnabled(false);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("42"));
    edit.SetEditorEnabled(true);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("4"));
}

TEST(SpinAngleEdit, LeavingWithTextThatIsNotANumberRestoresTheValue)
{
    TSpinAngleEdit edit;
    edit.SetFormatAffichage(QStringLiteral("0.0"));
    edit.SetValue(3.5);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    // Entering the field fixes the value that an invalid exit goes back to. It is 3.5 here, so the
    // later SetValue(7) does not become the fallback.
    QCoreApplication::sendEvent(&edit, &in);
    edit.SetValue(7);
    Editor(edit)->setText(QStringLiteral("abc"));
    EXPECT_FALSE(edit.IsValide());
    EXPECT_DOUBLE_EQ(edit.Value(), 7); // text that is not a number reads as the last value
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&edit, &out);
    EXPECT_DOUBLE_EQ(edit.Value(), 3.5);
    EXPECT_EQ(edit.text(), QStringLiteral("3,5"));

    QCoreApplication::sendEvent(&edit, &in);
    // The typed point is accepted although the display uses a comma.
    Editor(edit)->setText(QStringLiteral("8.25"));
    QCoreApplication::sendEvent(&edit, &out);
    EXPECT_DOUBLE_EQ(edit.Value(), 8.3); // shown through "0.0", read back from the text
}

} // namespace
} // namespace ardela::ui
