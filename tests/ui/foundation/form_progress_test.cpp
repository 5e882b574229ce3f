/*
 * Drives TFormProgress both as a shared window, opened through AutoProgressEvent or AutoProgress,
 * and as a local one. Reports move the bar and the text, and reaching the maximum ends the running
 * work. The shared window then closes itself by deferred deletion, so tests read its bar first,
 * run RunDeferredDeletes, and only then look at the QPointer. The shared window and WorkRunning
 * outlive a test, hence the clean-up in TearDown.
 */
#include "ui/foundation/form_progress.h"

#include "foundation/work/work_running.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::WorkRunning;

void RunDeferredDeletes()
{
    QCoreApplication::processEvents();
    // Qt keeps DeferredDelete events back from a plain processEvents outside an event loop, so
    // they are asked for by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class FormProgressTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        TFormProgress::FreeAutoProgress();
        RunDeferredDeletes();
    }
};

struct ReportCase {
    const char* name;
    int position;
    int maximum;
    int expectedPercent;
    bool closes;
};

// The shared window under reports of a caller's handler: its bar, and its closing.
TEST_F(FormProgressTest, SharedWindowShowsThePercentAndClosesAtTheMaximum)
{
    // Percents are cut, not rounded: 999 of 1000 is 99.9 and shows 99, so the bar reaches 100 only
    // at the maximum. A maximum of 0 shows 1, without a division.
    const ReportCase cases[] = {
        {"full", 100, 100, 100, true},    {"full of another maximum", 150, 150, 100, true},
        {"half", 75, 150, 50, false},     {"no maximum", 5, 0, 1, false},
        {"almost", 999, 1000, 99, false}, {"negative keeps the bar", -10, 100, 30, false},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        foundation::TProgressEvent report = TFormProgress::AutoProgressEvent(QStringLiteral("Calcul"));
        // Puts the bar at 30 first, the value that the report of position -10 must leave in place.
        report(30, 100, {});
        QPointer<TFormProgress> window = TFormProgress::SharedWindow();
        ASSERT_TRUE(window);
        report(c.position, c.maximum, "étape");
        EXPECT_EQ(window->BarPercent(), c.expectedPercent);
        EXPECT_EQ(window->Texte(), QStringLiteral("étape"));
        RunDeferredDeletes();
        EXPECT_EQ(window.isNull(), c.closes);
        EXPECT_EQ(WorkRunning::IsRunning(), !c.closes);
        // Cases below the maximum leave the window open and the work running; freeing it gives the
        // next case a new window.
        TFormProgress::FreeAutoProgress();
        EXPECT_FALSE(WorkRunning::IsRunning());
    }
}

TEST_F(FormProgressTest, WindowRefusesToCloseWhileWorkRuns)
{
    TFormProgress window;
    window.Progress().SetMaximum(4);
    // Next moves from position 0 to 1, and 1 of 4 is 25 percent.
    window.Progress().Next("première");
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(WorkRunning::IsRunning());
    EXPECT_EQ(window.BarPercent(), 25);
    EXPECT_EQ(window.Texte(), QStringLiteral("première"));

    EXPECT_FALSE(window.close());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());

    window.Progress().SetPosition(4);
    EXPECT_FALSE(WorkRunning::IsRunning());
    EXPECT_TRUE(window.close());
}

TEST_F(FormProgressTest, SizeFollowsTheCancelButton)
{
    TFormProgress window;
    EXPECT_EQ(window.Texte(), QStringLiteral("Patience..."));
    EXPECT_EQ(window.Titre(), QStringLiteral("Patience..."));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Patience..."));
    EXPECT_EQ(window.height(), TFormProgress::kHeightWithoutButton);
    window.ProgressEvent(0, 10, {});
    EXPECT_EQ(window.size(), QSize(TFormProgress::kWidth, TFormProgress::kShownHeight));

    window.SetVisibleButton(true);
    auto* cancel = window.findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Annuler"));
    EXPECT_EQ(window.height(), cancel->sizeHint().height() + TFormProgress::kHeightAroundButton);

    QSignalSpy cancelled(&window, &TFormProgress::AnnulationDemandee);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(cancelled.count(), 1);
    window.ProgressEvent(10, 10, {});
}

// A whole operation under the shared window: weighted steps, a sub-progress, and the
// progress still usable once the window has closed itself.
TEST_F(FormProgressTest, OperationTreeDrivesTheSharedWindow)
{
    std::shared_ptr<foundation::TProgress> top = TFormProgress::AutoProgress(QStringLiteral("Import"));
    QPointer<TFormProgress> window = TFormProgress::SharedWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Titre(), QStringLiteral("Import"));
    top->SetValues(0, 2, "Lecture");
    // Weights 1 and 3 make 4 in all, so the first step covers 0 to 25 percent and the second 25 to
    // 100. Half of the first step is 12.5, shown as 12.
    top->SetWeight({1, 3});
    {
        auto reading = foundation::TProgress::CreateSubProgress(top.get(), 10, "Lecture des lignes");
        reading->Inc(5);
        EXPECT_EQ(window->BarPercent(), 12);
        EXPECT_EQ(window->Texte(), QStringLiteral("Lecture des lignes"));
    }
    // The sub-progress fills its whole step on destruction, although only 5 of its 10 units were
    // counted.
    EXPECT_EQ(window->BarPercent(), 25);
    top->Next("Écriture");
    EXPECT_EQ(window->BarPercent(), 25);
    EXPECT_EQ(window->Texte(), QStringLiteral("Écriture"));
    top->Next();
    EXPECT_EQ(window->BarPercent(), 100);
    RunDeferredDeletes();
    EXPECT_TRUE(window.isNull());
    EXPECT_NO_THROW(top->SetPosition(1)); // reports go nowhere now
}

} // namespace
} // namespace ardela::ui
