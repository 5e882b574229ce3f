// The inactivity time-out on a hand-driven tick source: the count-down in the caption, the reset
// by every kind of input, and the end of the session at the limit.
#include "ui/shell/inactivite.h"

#include "ui/shell/manual_tick_source.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A fresh count is driven for each row, so no row depends on the one before. The return value of
// Tick is the signal that the session ends, and the caption is built on demand from the number of
// ticks alone.
TEST(InactivityCountTest, CaptionCountsDownDuringTheSecondQuarterHourAndTheTickAfterTheLimitEnds)
{
    struct Cas {
        int ticks;
        std::string caption;
    };
    // The seconds shown are 1770 minus the ticks taken: 1770 - 886 = 884 and 1770 - 1000 = 770.
    // The rows 885 and 886 pin the switch from the plain caption to the count-down.
    const std::vector<Cas> cas = {
        {0, "Base"},
        {885, "Base"},
        {886, "Base      Timeout dans 884s"},
        {1000, "Base      Timeout dans 770s"},
        {1770, "Base      Timeout dans 0s"},
    };
    for (const auto& c : cas) {
        InactivityCount count;
        for (int n = 0; n < c.ticks; ++n) {
            // The tick that reaches the limit must still answer false, as the last row takes 1770
            // of them here.
            ASSERT_FALSE(count.Tick()) << "tick " << n + 1;
        }
        EXPECT_EQ(count.Caption("Base"), c.caption) << c.ticks << " ticks";
        // One more tick, the 1771st, is the first to answer true.
        if (c.ticks == InactivityCount::kLimite) {
            EXPECT_TRUE(count.Tick());
        }
    }
}

class InactiviteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* disposition = new QVBoxLayout(&fenetre_);
        edit_ = new QLineEdit(&fenetre_);
        disposition->addWidget(edit_);
        fenetre_.resize(300, 200);
        fenetre_.show();
        // The raw pointer has to be read before the move below empties the unique_ptr. The
        // time-out then owns the source, so source_ is valid as long as inactivite_ lives.
        auto source = std::make_unique<ManualTickSource>();
        source_ = source.get();
        // The closing step records the window title at the moment it runs, which lets a test see
        // what the caption was when the base closed, and not just the order of the steps.
        inactivite_ = std::make_unique<Inactivite>(
            fenetre_, [this] { return QString::fromStdString(caption_); },
            [this] { etapes_.push_back("base fermée sous le titre " + Titre()); }, std::move(source),
            [this](QWidget* fenetre) {
                EXPECT_EQ(fenetre, &fenetre_);
                etapes_.push_back("averti");
            });
        inactivite_->Start();
    }

    std::string Titre() const { return fenetre_.windowTitle().toStdString(); }

    // Declared before inactivite_ and therefore destroyed after it, because the time-out was given
    // this window by reference. The line edit and the layout are children of the window, which
    // deletes them.
    QWidget fenetre_;
    QLineEdit* edit_ = nullptr;
    ManualTickSource* source_ = nullptr;
    std::unique_ptr<Inactivite> inactivite_;
    std::string caption_ = "ArDeLa - Démo";
    std::vector<std::string> etapes_;
};

TEST_F(InactiviteTest, EveryKindOfInputRestartsTheCountAndThePlainCaptionComesBackAtTheNextTick)
{
    const std::vector<std::pair<const char*, std::function<void(QWidget*)>>> saisies = {
        {"typing", [](QWidget* w) { QTest::keyClicks(w, "abc"); }},
        {"mouse click", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }},
        {"mouse move", [](QWidget* w) { QTest::mouseMove(w, QPoint(5, 5)); }},
        {"wheel",
         [](QWidget* w) {
             QWheelEvent roue(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(w, &roue);
         }},
    };
    // 1000 ticks put the count-down into the title first; without it the return of the plain
    // caption could not be told from a title that never changed.
    for (const auto& [nom, saisie] : saisies) {
        inactivite_->Start();
        source_->Tick(1000);
        ASSERT_EQ(Titre(), caption_ + "      Timeout dans 770s") << nom;
        // The input goes to the line edit and not to the window, so the count must also notice
        // what reaches a child widget.
        saisie(edit_);
        EXPECT_EQ(inactivite_->Count(), 0) << nom;
        // The count is back at 0 as soon as the input arrives, while the title is checked after
        // this tick, which also brings the count to 1.
        source_->Tick();
        EXPECT_EQ(Titre(), caption_) << nom;
        EXPECT_EQ(inactivite_->Count(), 1) << nom;
    }
    EXPECT_THAT(etapes_, IsEmpty());
}

TEST_F(InactiviteTest, AUserWhoKeepsTypingIsNeverCutOff)
{
    // 60 rounds of 60 ticks make 3600, more than twice the limit of 1770, but the key at the end
    // of each round keeps the count from passing 60.
    for (int minute = 0; minute < 60; ++minute) {
        source_->Tick(60);
        QTest::keyClick(edit_, Qt::Key_A);
    }
    EXPECT_TRUE(inactivite_->Active());
    EXPECT_FALSE(inactivite_->FermetureForceeOnTimeOut());
    EXPECT_THAT(etapes_, IsEmpty());
}

TEST_F(InactiviteTest, TheTickAfterTheLimitStopsClosesTheBaseAndThenTellsTheUser)
{
    source_->Tick(InactivityCount::kLimite);
    EXPECT_EQ(Titre(), caption_ + "      Timeout dans 0s");
    EXPECT_THAT(etapes_, IsEmpty());

    source_->Tick();
    // The recorded title is the plain caption although the previous tick showed "0s": the
    // count-down is taken out of the title before the base is closed.
    EXPECT_THAT(etapes_, ElementsAre("base fermée sous le titre " + caption_, "averti"));
    EXPECT_TRUE(inactivite_->FermetureForceeOnTimeOut());
    EXPECT_FALSE(inactivite_->Active());
    // The source is stopped by now, so these ten ticks call nothing and the two steps are not
    // repeated.
    source_->Tick(10);
    EXPECT_EQ(etapes_.size(), 2U);
}

TEST(DialogTimeOutTest, TellsTheUserWhyTheSessionEnded)
{
    std::string titre;
    std::string message;
    // the gesture goes with this scope: a call that shows no window leaves nothing queued
    const QObject portee;
    // Queued before the dialog opens, because Montre blocks in its own event loop and this timer
    // fires inside it. The captured strings stay valid since Montre returns before they go out of
    // scope.
    QTimer::singleShot(0, &portee, [&] {
        auto* dialogue = qobject_cast<TDialogTimeOut*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogue, nullptr);
        titre = dialogue->windowTitle().toStdString();
        message = dialogue->Label1->text().toStdString();
        QTest::mouseClick(dialogue->findChild<QPushButton*>(), Qt::LeftButton);
    });
    // what follows, the end of the program, would end every later event loop of the test program
    TDialogTimeOut::Montre(nullptr);
    EXPECT_EQ(titre, "Déconnexion automatique");
    EXPECT_EQ(message, "Vous avez été deconnecté suite à une inactivité de plus de 30 mn pour des raisons de "
                       "sécurité (NF552)");
}

TEST_F(InactiviteTest, StoppedWithTheBaseItNeitherCountsNorEndsAndAStartCountsAfresh)
{
    source_->Tick(1200);
    inactivite_->Stop();
    // Enough ticks to end a running session from zero; the stopped source drops them.
    source_->Tick(InactivityCount::kLimite + 1);
    EXPECT_THAT(etapes_, IsEmpty());
    inactivite_->Start();
    EXPECT_EQ(inactivite_->Count(), 0);
    // 885 is the last tick with a plain caption. Had the 1200 earlier ticks been kept, the sum of
    // 2085 would be past the limit.
    source_->Tick(885);
    EXPECT_EQ(Titre(), caption_);
}

} // namespace
} // namespace ardela::ui
