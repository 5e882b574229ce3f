/*
 * Checks an edit for amounts that also evaluates expressions starting with "=". The first tests
 * call its static functions directly, without a widget. The others use a fixture that binds an
 * edit to an in-memory table with one row: synthetic focus and key events go in, and the text of
 * the edit, the value of the row and the state of the table are compared afterwards. Errors shown
 * to the person are recorded by a scripted interaction. Expression variables outlive an edit, so
 * the fixture releases them after each test.
 */
#include "ui/widgets/db_currency_calc_edit.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/money.h"
#include "foundation/format/evalue_expression.h"
#include "testing/foundation/scripted_interaction.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

namespace ardela::ui {
namespace {

using data::TFieldType;
using foundation::FrenchFormatSettings;
using foundation::Money;

// One text and the text the field should receive. With saisieVirgule false, a plain number is read
// as hundredths; the expected text uses the French decimal comma.
struct ValidationCase {
    const char* texte;
    TFieldType type;
    bool saisieVirgule;
    const char* attendu;
};

// The worked examples of the amount edit, in French.
TEST(DBCurrencyCalcEdit, ValidationGivesTheFieldItsText)
{
    // Powers group from the right: 2^3^2 is 2^9, or 512. The remainder takes the sign of the
    // dividend, so -7%3 is -1. For whole-number fields a half goes to the even neighbour: 2,5
    // gives 2 and 3,5 gives 4. Without "=", 1234 becomes 12,34 in hundredths mode but passes
    // unchanged in comma mode, and an empty text stays empty.
    const ValidationCase cases[] = {
        {"=12,5*3+4", TFieldType::ftCurrency, true, "41,50"},
        {"=2^3^2", TFieldType::ftCurrency, true, "512,00"},
        {"=(-2)^2", TFieldType::ftCurrency, true, "-4,00"},
        {"=0^0", TFieldType::ftCurrency, true, "1,00"},
        {"=7%3", TFieldType::ftCurrency, true, "1,00"},
        {"=-7%3", TFieldType::ftCurrency, true, "-1,00"},
        {"=SIN (1)", TFieldType::ftCurrency, true, "0,00"},
        {"=PI", TFieldType::ftCurrency, true, "3,14"},
        {"=PI", TFieldType::ftInteger, true, "3"},
        {"= 2,5 ", TFieldType::ftSmallint, true, "2"},
        {"=3,5", TFieldType::ftWord, true, "4"},
        {"=2/3", TFieldType::ftFloat, true, "0,67"},
        {"=1,005", TFieldType::ftCurrency, true, "1,01"},
        {"1234", TFieldType::ftCurrency, false, "12,34"},
        {"5", TFieldType::ftCurrency, false, "0,05"},
        {"-5", TFieldType::ftCurrency, false, "-0,05"},
        {"1234", TFieldType::ftCurrency, true, "1234"},
        {"12,5", TFieldType::ftCurrency, true, "12,5"},
        {"", TFieldType::ftCurrency, false, ""},
    };
    for (const ValidationCase& c : cases) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(TDBCurrencyCalcEdit::TexteValide(c.texte, c.type, c.saisieVirgule, FrenchFormatSettings()),
                  c.attendu);
    }
}

TEST(DBCurrencyCalcEdit, AWrongExpressionNamesItselfAndWhereItFails)
{
    struct ErrorCase {
        const char* texte;
        int position;
    };
    // Positions count from 1 and include the "=". In "=3+" the failing + is character 3, and in
    // "=7%0" the zero is character 4. For a lone "=" the position is 2, one past the end of the
    // text.
    const ErrorCase cases[] = {{"=", 2}, {"=   ", 2}, {"=3+", 3}, {"=7%0", 4}, {"=(1", 3}};
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.texte);
        try {
            TDBCurrencyCalcEdit::TexteValide(c.texte, TFieldType::ftCurrency, true, FrenchFormatSettings());

        } catch (const EDBCurrencyCalcEdit& e) {
            EXPECT_EQ(e.Position(), c.position);
            // The message quotes the text as typed, with its "=", so the person can recognise it.
            EXPECT_EQ(std::string(e.what()),
                      std::string("L'expression mathèmatique\"") + c.texte + "\" est incorrecte.");
        }
    }
    // A zero divisor written as 0 is reported above as a wrong expression with a position, whereas
    // 0,5 after % surfaces as a division by zero. A caller therefore has more than one exception
    // type to expect.
    EXPECT_THROW(
        TDBCurrencyCalcEdit::TexteValide("=7%0,5", TFieldType::ftCurrency, true, FrenchFormatSettings()),
        foundation::EZeroDivide);
    // e^1000 is about 10^434, beyond the largest double of about 10^308.
    EXPECT_THROW(
        TDBCurrencyCalcEdit::TexteValide("=EXP(1000)", TFieldType::ftCurrency, true, FrenchFormatSettings()),
        foundation::EOverflow);
    // Beyond the range of amounts: an overflow, not a wrapped amount.
    EXPECT_THROW(
        TDBCurrencyCalcEdit::TexteValide("=10^18", TFieldType::ftCurrency, true, FrenchFormatSettings()),
        foundation::EOverflow);
}

TEST(DBCurrencyCalcEdit, TheDefaultDisplayFormatFollowsTheCurrencyLayout)
{
    foundation::TFormatSettings settings = FrenchFormatSettings();
    // The part after the semicolon is the format for negative amounts. The comma asks for digit
    // groups and the point marks the decimals, whatever characters the settings use for display.
    EXPECT_EQ(TDBCurrencyCalcEdit::DefaultDisplayFormat(settings), ",0.00 €;-,0.00 €");
    settings.CurrencyString = "F.CFA";
    settings.CurrencyDecimals = 0;
    settings.CurrencyFormat = 2;
    // The point of the currency string is quoted, or it would be read as the decimal point of the
    // format. CurrencyFormat 2 puts the symbol in front with a blank, and 0 decimals leave nothing
    // after the point.
    EXPECT_EQ(TDBCurrencyCalcEdit::DefaultDisplayFormat(settings), "F'.'CFA ,0.;-F'.'CFA ,0.");
    settings.CurrencyString = "$";
    settings.CurrencyDecimals = 3;
    settings.CurrencyFormat = 0;
    // CurrencyFormat 0 puts the symbol in front without a blank; the negative part places the
    // minus before the symbol.
    EXPECT_EQ(TDBCurrencyCalcEdit::DefaultDisplayFormat(settings), "$,0.000;-$,0.000");
}

// A parent that sees the keys the edit lets through.
class Parent : public QWidget {
public:
    // These stay at 0 as long as the edit consumes the key itself, because Qt passes an ignored
    // key event on to the parent widget.
    int escapes = 0;
    int enters = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        escapes += event->key() == Qt::Key_Escape ? 1 : 0;
        enters += event->key() == Qt::Key_Return ? 1 : 0;
    }
};

// One posted row with an amount of 10,00, and an edit bound to its field Montant.
class AmountEditTest : public ::testing::Test {
protected:
    AmountEditTest()
    {
        table_.AddFieldDef("Libelle", TFieldType::ftString, 20);
        table_.AddFieldDef("Montant", TFieldType::ftCurrency);
        table_.Open();
        // The row is posted before the edit is bound, so a test starts with the table in browse
        // mode and can see whether typing switches it to edit mode.
        table_.Append();
        table_.SetFieldValue("Montant", Money::FromCents(1000));
        table_.Post();
        edit_ = new TDBCurrencyCalcEdit(&parent_);
        edit_->SetDataSource(&table_);
        edit_->SetDataField("Montant");
    }
    ~AmountEditTest() override
    {
        // Deleting the child removes it from parent_, so the parent does not delete it again. The
        // variables are released next; otherwise a name set in one test, such as A, could still be
        // known in the next.
        delete edit_;
        foundation::ReleaseExpressionVariables();
    }

    void Focus(QEvent::Type type)
    {
        // The event is sent straight to the edit and handled before this returns. The tests thus
        // do not depend on an active window, but Qt's own idea of which widget has the focus does
        // not change.
        QFocusEvent event(type, Qt::TabFocusReason);
        QApplication::sendEvent(edit_, &event);
    }
    // Reads the row and not the edit, so a test can tell a typed text from a stored amount.
    Money Montant() const { return table_.FieldValue("Montant").ToMoney(); }
    std::string Texte() const { return edit_->text().toStdString(); }

    // Declared before the parent so that it is destroyed after it; the widgets bound to the table
    // go first.
    data::TQDMemoryTable table_;
    Parent parent_;
    TDBCurrencyCalcEdit* edit_ = nullptr;
    testing::ScriptedInteraction interaction_;
};

TEST_F(AmountEditTest, EnterEvaluatesTheExpressionAndEscapeUndoesTheTyping)
{
    EXPECT_EQ(Texte(), "10,00 €");
    // While the row is only browsed the line edit is read-only. The first accepted key puts the
    // table into edit mode, which is checked further down.
    EXPECT_TRUE(edit_->isReadOnly());
    Focus(QEvent::FocusIn);
    EXPECT_EQ(Texte(), "10,00");

    edit_->selectAll();
    // The typed point arrives as the French decimal comma. 12,5*3+4 is 41,5, stored as 4150 cents.
    QTest::keyClicks(edit_, "=12.5*3+4");
    EXPECT_EQ(table_.State(), data::TDataSetState::dsEdit);
    EXPECT_TRUE(edit_->SaisieExpression());
    EXPECT_EQ(Texte(), "=12,5*3+4");
    QTest::keyClick(edit_, Qt::Key_Return);
    EXPECT_EQ(Montant(), Money::FromCents(4150));
    EXPECT_EQ(Texte(), "41,50");
    // The whole result is selected so that the next key replaces it.
    EXPECT_EQ(edit_->selectedText(), edit_->text());
    EXPECT_FALSE(edit_->SaisieExpression());

    // A wrong expression: the error is shown, its wrong part selected, the row unchanged.
    edit_->selectAll();
    QTest::keyClicks(edit_, "=4*(1+");
    QTest::keyClick(edit_, Qt::Key_Return);
    ASSERT_EQ(interaction_.asked().size(), 1u);
    EXPECT_NE(interaction_.asked()[0].text.find("L'expression mathèmatique\"=4*(1+\" est incorrecte."),
              std::string::npos);
    // In "=4*(1+" the failure is at character 6, and the selection runs from there to the end:
    // just the "+".
    EXPECT_EQ(edit_->selectedText(), QStringLiteral("+"));
    EXPECT_EQ(Montant(), Money::FromCents(4150));

    // Escape puts back the field's value and goes no further.
    QTest::keyClick(edit_, Qt::Key_Escape);
    EXPECT_EQ(Texte(), "41,50");
    EXPECT_EQ(edit_->selectedText(), edit_->text());
    EXPECT_EQ(parent_.escapes, 0);
    // Return was pressed twice, once with a valid and once with a wrong expression, and neither
    // reached the parent.
    EXPECT_EQ(parent_.enters, 0);

    // Leaving the control shows the formatted amount.
    Focus(QEvent::FocusOut);
    EXPECT_EQ(Texte(), "41,50 €");
}

TEST_F(AmountEditTest, VariablesAreSharedByEveryAmountEdit)
{
    // Lives on the stack and is destroyed before the fixture's parent, from which it detaches
    // itself.
    TDBCurrencyCalcEdit autre(&parent_);
    autre.SetDataSource(&table_);
    autre.SetDataField("Montant");
    Focus(QEvent::FocusIn);
    edit_->selectAll();
    // The first "=" starts the expression, the second assigns: A becomes 10, and that is also the
    // result.
    QTest::keyClicks(edit_, "=A=10");
    QTest::keyClick(edit_, Qt::Key_Return);
    EXPECT_EQ(Montant(), Money::FromUnits(10));
    // The other edit follows the row.
    EXPECT_EQ(autre.text(), QStringLiteral("10,00 €"));

    // Focus() addresses edit_ alone, so the second edit needs an event of its own.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&autre, &in);
    autre.selectAll();
    QTest::keyClicks(&autre, "=A*2");
    // The Enter key of the keypad is a different key code from Return and must evaluate as well:
    // A*2 gives 20.
    QTest::keyClick(&autre, Qt::Key_Enter);
    EXPECT_EQ(Montant(), Money::FromUnits(20));
}

TEST_F(AmountEditTest, TypingFollowsTheFieldAndTheDecimalRule)
{
    Focus(QEvent::FocusIn);
    edit_->selectAll();
    // A letter that the amount refuses is dropped; "." becomes the decimal comma.
    QTest::keyClicks(edit_, "12x.5");
    EXPECT_EQ(Texte(), "12,5");
    QTest::keyClick(edit_, Qt::Key_Return);
    EXPECT_EQ(Montant(), Money::FromCents(1250));

    // Amounts typed in cents: separators are dropped outside an expression.
    edit_->SetSaisieVirgule(false);
    edit_->selectAll();
    // The digits 1234 are read as hundredths and give 12,34.
    QTest::keyClicks(edit_, "12.34");
    EXPECT_EQ(Texte(), "1234");
    QTest::keyClick(edit_, Qt::Key_Return);
    EXPECT_EQ(Montant(), Money::FromCents(1234));
    edit_->selectAll();
    // An expression keeps its decimal comma even in hundredths mode, and its result is not divided
    // by 100: 1,5*2 is 3,00, not 0,03.
    QTest::keyClicks(edit_, "=1.5*2");
    EXPECT_EQ(Texte(), "=1,5*2");
    QTest::keyClick(edit_, Qt::Key_Return);
    EXPECT_EQ(Montant(), Money::FromUnits(3));
}

TEST_F(AmountEditTest, PostingTheRowTakesThePendingExpression)
{
    Focus(QEvent::FocusIn);
    edit_->selectAll();
    QTest::keyClicks(edit_, "=2*3");
    // Neither Enter nor a loss of focus came before, so posting itself must make the edit hand
    // over its text: 2*3 arrives as 6,00.
    table_.Post();
    EXPECT_EQ(table_.State(), data::TDataSetState::dsBrowse);
    EXPECT_EQ(Montant(), Money::FromUnits(6));
    EXPECT_TRUE(edit_->isReadOnly());

    // A wrong one stops the post and keeps the row in edit mode.
    edit_->selectAll();
    QTest::keyClicks(edit_, "=2*");
    // The exception passes through Post, which leaves the table in edit mode with the amount of
    // the previous post, so the typing can be corrected.
    EXPECT_THROW(table_.Post(), EDBCurrencyCalcEdit);
    EXPECT_EQ(table_.State(), data::TDataSetState::dsEdit);
    EXPECT_EQ(Montant(), Money::FromUnits(6));
}

TEST_F(AmountEditTest, LeavingWithAWrongExpressionKeepsTheFocus)
{
    parent_.show();
    edit_->setFocus();
    Focus(QEvent::FocusIn);
    edit_->selectAll();
    QTest::keyClicks(edit_, "=1/0");
    Focus(QEvent::FocusOut);
    EXPECT_EQ(Texte(), "=1/0");
    EXPECT_EQ(edit_->selectedText(), edit_->text());
    // Runs what is still queued after the focus loss before the dialogs are counted; exactly one
    // must have been shown.
    QCoreApplication::processEvents();
    ASSERT_EQ(interaction_.asked().size(), 1u);
    EXPECT_NE(interaction_.asked()[0].text.find("est incorrecte."), std::string::npos);
    EXPECT_EQ(Montant(), Money::FromUnits(10));
}

TEST_F(AmountEditTest, AReadOnlyEditOrDatasetTakesNoTyping)
{
    edit_->SetReadOnly(true);
    Focus(QEvent::FocusIn);
    QTest::keyClicks(edit_, "5");
    // The refused key must not even open the row for editing, and the text keeps its currency sign
    // despite the focus.
    EXPECT_EQ(table_.State(), data::TDataSetState::dsBrowse);
    EXPECT_EQ(Texte(), "10,00 €");

    edit_->SetReadOnly(false);
    // With the dataset closed there is no value to show or change, so the edit is empty and stays
    // so when a key is typed.
    table_.Close();
    EXPECT_EQ(Texte(), "");
    QTest::keyClicks(edit_, "5");
    EXPECT_EQ(Texte(), "");
}

} // namespace
} // namespace ardela::ui

namespace ardela::ui {
namespace {

// What typing gives the row, in both entry modes: signs, zero, digit groups (the blanks are not
// taken), a second decimal comma and an amount longer than any the field can hold, both refused
// with the row left as it was.
TEST_F(AmountEditTest, TypedAmountsAsATable)
{
    // The expected amount is written for Money::Parse, with a decimal point, unlike the typed and
    // shown texts.
    struct Cas {
        bool virgule;
        const char* tape;
        const char* affiche; // the text once typed
        const char* montant; // empty: refused
    };
    // In "1.234,5" the point becomes a comma, giving "1,234,5" with two of them, which is refused.
    // In hundredths mode -1250 gives -12.50, and "1 234 56" loses its blanks and gives 1234.56.
    const Cas cas[] = {
        {true, "-12,50", "-12,50", "-12.50"},
        {true, "0", "0", "0"},
        {true, "1 234,56", "1234,56", "1234.56"},
        {true, "1.234,5", "1,234,5", ""},
        {true, "123456789012345678901234", "123456789012345678901234", ""},
        {false, "-1250", "-1250", "-12.50"},
        {false, "0", "0", "0"},
        {false, "1 234 56", "123456", "1234.56"},
        {false, "123456789012345678901234", "123456789012345678901234", ""},
    };
    Focus(QEvent::FocusIn);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.tape);
        edit_->SetSaisieVirgule(c.virgule);
        const Money avant = Montant();
        edit_->selectAll();
        QTest::keyClicks(edit_, c.tape);
        EXPECT_EQ(Texte(), c.affiche);
        if (c.montant[0] == '\0') {
            EXPECT_ANY_THROW(edit_->UpdateRecord());
            EXPECT_EQ(Montant(), avant) << "the row keeps its amount";
        } else {
            // Hands the text to the row without posting it, so the amount can be read while the
            // row is still in edit mode.
            edit_->UpdateRecord();
            EXPECT_EQ(Montant(), Money::Parse(c.montant));
        }
        // Discards the change, so the next case starts again from the posted 10,00 in browse mode.
        table_.Cancel();
    }
}

// Beside a field that takes all the room of a row too narrow, as on the receipt screen, an amount of
// hundreds or of millions is shown whole, not cut on its left.
TEST_F(AmountEditTest, AnAmountIsShownWholeBesideAFieldThatTakesTheRow)
{
    QWidget fenetre;
    auto* grille = new QGridLayout(&fenetre);
    auto* large = new QLineEdit(&fenetre);
    // With 500 of the 540 pixels claimed here and the stretch given to this column, the amount
    // gets no spare room and depends on its own minimum width.
    large->setMinimumWidth(500);
    grille->addWidget(large, 0, 0);
    edit_->setParent(&fenetre);
    grille->addWidget(edit_, 0, 1);
    grille->setColumnStretch(0, 1);
    fenetre.resize(540, 40); // narrower than the row wants: the amount gets its minimum
    fenetre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenetre));
    // These are 100,00, -1 234 567,89 and 9 999 999,99; the minus sign, the digit groups and the
    // currency sign take room too.
    for (const std::int64_t centimes : {10'000LL, -123'456'789LL, 999'999'999LL}) {
        SCOPED_TRACE(centimes);
        table_.Edit();
        table_.SetFieldValue("Montant", Money::FromCents(centimes));
        table_.Post();
        QStyleOptionFrame option;
        option.initFrom(edit_);
        // initFrom does not fill the frame width, and the style needs it to work out the area left
        // for the text. Without it the area would come out too wide.
        option.lineWidth = edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit_);
        const QRect contenu = edit_->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit_);
        EXPECT_LE(edit_->fontMetrics().horizontalAdvance(edit_->text()) + 4, contenu.width()) << Texte();
    }
    // Must happen before fenetre goes out of scope: the window would otherwise delete the edit as
    // its child, and the fixture would delete it a second time.
    edit_->setParent(&parent_);
}

} // namespace
} // namespace ardela::ui
