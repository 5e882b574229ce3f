// The main window's command actions on the demonstration base of a fresh local server: the
// closing of the fiscal year refused before its time, and an action refused by its own rights
// check when it is triggered while hidden.
#include "data/model/sql_droits_secteur.h"
#include "foundation/core/date_time.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/shell/ecran_ardela.h"

#include <QAction>
#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::IncMonth;
using foundation::TDateTime;
using foundation::Value;
using namespace login_steps;

// The same pair is typed in the login form and, for the password, queued as the answer to a later
// input.
constexpr const char* kLogon = "marie@exemple.fr";
constexpr const char* kMotDePasse = "mot de passe";

class ActionsEcranTest : public LocalServerStartupTest {
protected:
    // The window goes first, while the counter and the flag captured by its closing function still
    // exist, and before the base class releases the login managers and the accounting engine.
    ~ActionsEcranTest() override { window_.reset(); }

    // Opens the demonstration base and returns the window, which the fixture keeps. The password
    // and the login steps have to be queued before show(), because showing the window starts the
    // login and its dialogs.
    TEcranArDeLa& Ouvre()
    {
        interaction_.QueueInput(kMotDePasse);
        LogIn("Demo", "Tous les secteurs", Type(kLogon, kMotDePasse));
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        window_ = std::make_unique<TEcranArDeLa>(std::move(fabrique), Servers());
        // Stands in for the closing assistant: it counts its runs and reports annuelle_, so a test
        // can tell whether the action got past its checks.
        window_->SetCloturation([this](session::TBase&, QWidget*) {
            ++clotures_;
            return annuelle_;
        });
        window_->show();
        // The base opens while events are processed; the loop stops as soon as it is there, and
        // after ten passes at the latest.
        for (int passe = 0; passe < 10 && window_->Base() == nullptr; ++passe) {
            QApplication::processEvents();
        }
        EXPECT_NE(window_->Base(), nullptr);
        return *window_;
    }

    std::string DernierMessage() const
    {
        return interaction_.asked().empty() ? std::string() : interaction_.asked().back().text;
    }

    std::unique_ptr<TEcranArDeLa> window_;
    int clotures_ = 0;
    bool annuelle_ = true;
};

TEST_F(ActionsEcranTest, TheClosingWaitsTwoMonthsAfterTheEndOfTheFiscalYear)
{
    auto& window = Ouvre();
    QAction* cloture = window.Menus().Action("ActionCloturerBase");
    EXPECT_TRUE(cloture->isVisible()) << "offered once its assistant is there";
    auto* base = window.Base();
    const TDateTime fin = base->FinExercice();
    struct Cas {
        const char* Nom;
        TDateTime Maintenant;
    };
    // With a year ending on 30 June, the clock reads 30 June, 30 July and 29 August, all refused;
    // 30 August is the first day accepted.
    for (const Cas& cas : {Cas{"the day of the end", fin}, Cas{"one month after", IncMonth(fin, 1)},
                           Cas{"the day before two months", TDateTime(IncMonth(fin, 2).Value() - 1)}}) {
        SCOPED_TRACE(cas.Nom);
        // The clock refers to the loop's current case, so it must be replaced before it is read
        // once the loop has ended.
        base->SetClock([&cas] { return cas.Maintenant; });
        cloture->trigger();
        EXPECT_EQ(clotures_, 0);
        EXPECT_THAT(DernierMessage(), ::testing::HasSubstr("notre certification NF203"));
        EXPECT_THAT(
            DernierMessage(),
            ::testing::EndsWith("Si vous avez néanmoins cette nécessité : Merci de contacter l'assistance"));
        // An assertion that stops the test, since the next case uses this pointer again.
        ASSERT_EQ(window.Base(), base) << "the base stays open";
    }

    // two months after: the assistant runs, the archive is offered, then the base is closed
    base->SetClock([fin] { return IncMonth(fin, 2); });
    // Queued before the trigger, because the question is asked while trigger() runs.
    interaction_.QueueAnswer(foundation::Answer::Ok);
    cloture->trigger();
    EXPECT_EQ(clotures_, 1);
    EXPECT_EQ(window.Base(), nullptr);
    // The archive question is not the last text shown, so all of them are gathered before looking
    // for it.
    std::vector<std::string> textes;
    for (const auto& asked : interaction_.asked()) {
        textes.push_back(asked.text);
    }
    EXPECT_THAT(textes, ::testing::Contains("Voulez-vous réalisez une archive fiscale ?"));
    EXPECT_THAT(textes.back(),
                ::testing::StartsWith("Cette fonction n'est plus disponible sur le client lourd"));
}

TEST_F(ActionsEcranTest, AHandlerChecksItsRightsEvenWhenItsActionIsTriggeredDirectly)
{
    auto& window = Ouvre();
    auto* base = window.Base();
    // Three months after the end the date no longer forbids the closing, which leaves the rights
    // as the only reason to refuse.
    base->SetClock([base] { return IncMonth(base->FinExercice(), 3); });
    auto& rest = base->RestClient();
    for (auto droits : rest.RetrieveRows<data::TSQLDroitsSecteur>("ID>?", {Value(std::int64_t{0})})) {
        droits.DroitsAdmin = {};
        rest.Update(droits);
    }
    // The rows were changed in the base; the user's context has to be refreshed to take up the
    // lost rights.
    base->ContexteUtilisateur().UpdateContexte();
    // Opening the base may already have asked something, so only the difference counts.
    const auto avant = interaction_.asked().size();
    QAction* cloture = window.Menus().Action("ActionCloturerBase");
    cloture->setVisible(false);
    cloture->trigger();
    EXPECT_EQ(clotures_, 0);
    EXPECT_EQ(interaction_.asked().size(), avant + 1) << "the rights dialog, nothing else";
    EXPECT_EQ(window.Base(), base);
}

} // namespace
} // namespace ardela::ui
