// The result allocation form on the demonstration base: reached from the main window's
// utilities, the lines it shows for a proposal, and the refusal once allocations exist.
#include "ui/accounting/ecran_affectation_resultat.h"

#include "session/base/base.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/support/menu_aide.h"
#include "ui/window/ecran_ardela.h"
#include "ui/window/menus_ecran.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using namespace login_steps;
using foundation::Money;

// Opens the main window on the demonstration base for tests that build the form directly. The
// window is released in the destructor, before the base class that runs the local server is taken
// down.
class EcranAffectationResultatTest : public LocalServerStartupTest {
protected:
    ~EcranAffectationResultatTest() override { window_.reset(); }

    // To be called first in a test: window_ is null until then. The allocation form is registered
    // beside the shell frames before the window is built, because the factory is moved into it.
    session::TBase& Ouvre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterAffectationResultat(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        return *BaseDe(*window_);
    }

    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(EcranAffectationResultatTest, TheFormShowsTheProposalOnTheReserveAccounts)
{
    auto& base = Ouvre();
    EXPECT_TRUE(window_->Menus().Action("ActionAffectionResultat")->isVisible());
    // Read from the base for its accounts. With both amounts still zero there is nothing to show,
    // so the proposal below is worked out from made-up amounts.
    auto lue = accounting::LitAffectation(base);
    EXPECT_EQ(lue.Existantes, 0);
    EXPECT_TRUE(lue.OD1.IsZero() && lue.OD2.IsZero()) << "nothing generated yet";
    ASSERT_FALSE(lue.Reserves().empty());
    for (const auto* reserve : lue.Reserves()) {
        EXPECT_TRUE(reserve->Numero.starts_with("10")) << reserve->Numero;
    }

    // No existing allocation, 1000.00 and 400.00: the form must show 400.00 for the first
    // operation and the remaining 600.00 for the second.
    auto proposition = accounting::ProposeAffectation(0, Money::FromCents(100000), Money::FromCents(40000));
    // The proposal is computed from amounts alone, so the accounts to choose from and the default
    // reserve are taken from what was read in the base. The reserve list is checked against that
    // default.
    proposition.Candidats = lue.Candidats;
    proposition.ReserveParDefaut = lue.ReserveParDefaut;
    TEcranAffectationResultat forme(base, proposition, window_.get());
    EXPECT_EQ(forme.TOD1->text().toStdString(), "OD1 : Affectation de résultat antérieur");
    EXPECT_EQ(forme.Montant1->text().toStdString(), "400,00 €");
    EXPECT_EQ(forme.Compte2->text().toStdString(), "120 Résultat exécédent");
    EXPECT_EQ(forme.Montant2->text().toStdString(), "600,00 €");
    EXPECT_EQ(forme.CompteReserve->currentData().toString().toStdString(), lue.ReserveParDefaut);
    EXPECT_TRUE(forme.Button2->isEnabled());
    EXPECT_EQ(forme.Aide().Gestion().EcranCourant(), session::TypeEcranAide::ea_EcranAffectationResultat);
    EXPECT_FALSE(forme.Aide().Items().empty());

    // One existing allocation is enough to refuse, even with an amount left to allocate.
    const auto refusee = accounting::ProposeAffectation(1, Money::FromCents(100000), {});
    TEcranAffectationResultat impossible(base, refusee, window_.get());
    EXPECT_EQ(impossible.TOD1->text().toStdString(),
              "Assistant impossible il existe des écritures d'affectation");
    EXPECT_FALSE(impossible.Button2->isEnabled());
    // isHidden is used because the form is never shown: isVisible would be false for every widget
    // here and prove nothing.
    EXPECT_TRUE(impossible.Compte1Debit->isHidden());
    EXPECT_TRUE(impossible.CompteReserve->isHidden());
}

} // namespace
} // namespace ardela::ui
