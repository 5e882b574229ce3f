// The history balances form on the demonstration base: reached from the main window's utilities,
// an amount typed and computed up the tree, "Quitter" asking while changes are not saved, and
// the rows saved read back.
#include "ui/accounting/change_balance_faux_exercice.h"

#include "data/model/records_accounting.h"
#include "session/base/base.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/support/menu_aide.h"
#include "ui/test_scope.h"
#include "ui/window/ecran_ardela.h"
#include "ui/window/menus_ecran.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using namespace login_steps;
using foundation::Value;

// The window is opened on a local server by the base fixture's means; the form is then tried
// twice, first through the menu and then built directly, so that its fields can be driven without
// a modal loop.
class ChangeBalanceFauxExerciceTest : public LocalServerStartupTest {
protected:
    // A derived destructor runs before its base's, so the window goes while the fixture it was
    // opened on still stands.
    ~ChangeBalanceFauxExerciceTest() override { window_.reset(); }

    session::TBase& Ouvre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        RegisterChangeBalanceFauxExercice(fabrique);
        window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
        return *BaseDe(*window_);
    }

    // The separator is part of the search: "51 : " finds account 51 and not 512, which a bare "51"
    // would also match. The search goes down through all levels, and a missing account gives null.
    static QTreeWidgetItem* Item(TChangeBalanceFauxExercice& forme, const QString& numero)
    {
        const auto trouves = forme.Tree->findItems(numero + " : ", Qt::MatchStartsWith | Qt::MatchRecursive);
        return trouves.isEmpty() ? nullptr : trouves.front();
    }

    std::unique_ptr<TEcranArDeLa> window_;
};

TEST_F(ChangeBalanceFauxExerciceTest, AnAmountIsComputedUpTheTreeAskedBeforeItIsDroppedAndSaved)
{
    auto& base = Ouvre();
    ASSERT_TRUE(window_->Menus().Action("actEditePlanAnterieur")->isVisible());
    bool ouverte = false;
    // Set before the trigger, because the modal form blocks there. The timer fires inside the
    // form's own event loop, notes its name and closes it, which lets trigger() return.
    QTimer::singleShot(0, &ardela::testing::TestScope(), [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ouverte = d->objectName() == "ChangeBalanceFauxExercice";
            d->done(QDialog::Rejected);
        }
    });
    window_->Menus().Action("actEditePlanAnterieur")->trigger();
    EXPECT_TRUE(ouverte) << "the main window's utility opens the form";

    TChangeBalanceFauxExercice forme(base, 0, window_.get());
    EXPECT_EQ(forme.Tree->topLevelItemCount(), 0) << "nothing before a chart is chosen";
    // its help: the menu of its own help topic, and the button that opens its page
    EXPECT_EQ(forme.Aide().Gestion().EcranCourant(), session::TypeEcranAide::ea_balancehistoriqueinitial);
    EXPECT_FALSE(forme.Aide().Items().empty());
    EXPECT_NE(forme.btnAideEnLigne, nullptr);
    // Choosing a chart is what loads the balance and fills the tree; the checks below need both.
    forme.cbbPlan->setCurrentIndex(0);
    ASSERT_NE(forme.Balance(), nullptr);
    const data::TID annee = forme.Balance()->ExerciceEtudie();
    // The amounts belong to the year just before the reference one.
    EXPECT_EQ(annee, forme.Balance()->ExerciceReference() - 1);
    auto* banque = Item(forme, "512");
    ASSERT_NE(banque, nullptr);
    forme.Tree->setCurrentItem(Item(forme, "51"));
    EXPECT_FALSE(forme.edtTotalDebit->isEnabled()) << "a parent's totals come from its children";
    forme.Tree->setCurrentItem(banque);
    ASSERT_TRUE(forme.edtTotalDebit->isEnabled());
    forme.edtTotalDebit->setText(QStringLiteral("1 000,50"));
    // The typed text counts only once computed: the button stores it on 512 and adds it to the
    // parents 51 and 5. With no credit, the balance equals the debit.
    forme.btnCalcul->click();
    EXPECT_EQ(forme.edtSoldeSourant->text().toStdString(), "1 000,50");
    // Red marks an amount changed and not yet saved; saving turns it blue.
    EXPECT_EQ(banque->foreground(0).color(), QColor(Qt::red));
    forme.Tree->setCurrentItem(Item(forme, "5"));
    EXPECT_EQ(forme.edtTotalDebit->text().toStdString(), "1 000,50") << "climbed to the top";

    // Queued before the click, since the question comes during it. No keeps the changes, which the
    // save below then needs.
    interaction_.QueueAnswer(foundation::Answer::No);
    const auto questions = interaction_.asked().size();
    forme.btnQuitter->click();
    EXPECT_EQ(interaction_.asked().size(), questions + 1) << "unsaved changes: the person is asked";
    EXPECT_TRUE(forme.Balance()->AModifications()) << "answered No: nothing dropped";

    forme.btnEnregistrer->click();
    EXPECT_FALSE(forme.Balance()->AModifications());
    EXPECT_EQ(banque->foreground(0).color(), QColor(Qt::blue));
    const auto avant = interaction_.asked().size();
    forme.btnQuitter->click();
    EXPECT_EQ(interaction_.asked().size(), avant) << "nothing left to lose: no question";

    const auto lignes = base.RestClient().RetrieveRows<data::TSQLPlanComptableOfficielHistorique>(
        "(Exercice=?) AND (Numero IN ('512','51','5'))", {Value(annee)});
    // The computed parents are saved as well as the typed account, one row each, all with the same
    // 1 000,50.
    ASSERT_EQ(lignes.size(), 3u);
    for (const auto& ligne : lignes) {
        EXPECT_EQ(ligne.SoldeDebit, foundation::Money::FromCents(100050)) << ligne.Numero;
    }
}

} // namespace
} // namespace ardela::ui
