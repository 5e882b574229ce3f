// The two-date dialog: it starts on the dates given and answers the dates the person set.
#include "ui/widgets/dialog2_dates.h"

#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::EncodeDate;

TEST(Dialog2DatesTest, StartsOnTheGivenDatesAndAnswersTheDatesSet)
{
    TDialog2Dates dialogue("Du", "Au", EncodeDate(2026, 1, 1), EncodeDate(2026, 12, 31));
    EXPECT_EQ(dialogue.Label1->text(), "Du");
    EXPECT_EQ(dialogue.Label2->text(), "Au");
    EXPECT_EQ(dialogue.JvDateEdit1->text(), "01/01/2026");
    // The day comes first; 31 December cannot be mistaken for another order, as 1 January could.
    EXPECT_EQ(dialogue.JvDateEdit2->text(), "31/12/2026");
    EXPECT_EQ(dialogue.Date1(), EncodeDate(2026, 1, 1));
    EXPECT_EQ(dialogue.Date2(), EncodeDate(2026, 12, 31));

    // The answer is read from the date edit after the dialog is accepted, so the new date replaces
    // the one given at construction. The dialog is clicked without running a modal loop.
    dialogue.JvDateEdit2->setDate(QDate(2027, 3, 15));
    QTest::mouseClick(dialogue.OKBtn, Qt::LeftButton);
    EXPECT_EQ(dialogue.result(), QDialog::Accepted);
    EXPECT_EQ(dialogue.Date2(), EncodeDate(2027, 3, 15));
}

TEST(Dialog2DatesTest, DropsTheTimeOfADateAndCancelsWithAnnuler)
{
    // A TDateTime counts days and its fraction is the time, so 0.75 means 18:00 on 8 May. Date1()
    // must answer the bare day, or the comparison with EncodeDate would fail.
    TDialog2Dates dialogue("Du", "Au", foundation::TDateTime(EncodeDate(2026, 5, 8).Value() + 0.75),
                           EncodeDate(2026, 5, 9));
    EXPECT_EQ(dialogue.Date1(), EncodeDate(2026, 5, 8));
    EXPECT_EQ(dialogue.CancelBtn->text(), "Annuler");
    QTest::mouseClick(dialogue.CancelBtn, Qt::LeftButton);
    EXPECT_EQ(dialogue.result(), QDialog::Rejected);
}

} // namespace
} // namespace ardela::ui
