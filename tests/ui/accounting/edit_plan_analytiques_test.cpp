// The analytic chart editors on the demonstration base: opened from the menu, accounts added,
// renamed, renumbered and deleted under the rules of the default account, and the users'
// copies brought up to date when the screen is left.
#include "ui/accounting/edit_plan_analytiques.h"

#include "data/model/records_accounting.h"
#include "session/contexts/contexte_comptable.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/roles/role_comptable.h"
#include "testing/foundation/temp_folder.h"
#include "ui/accounting/demo_compta_fixture.h"
#include "ui/data/export_csv_form.h"
#include "ui/test_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace ardela::ui {
namespace {

using foundation::Answer;
using foundation::TPlanAnalytiques;
using foundation::Value;
using testing::ScriptedInteraction;

// Drives the two analytic chart editors through the menu, the edit fields and the buttons, with
// the replies to their questions queued in advance. Accounts are added under whatever code is
// free, so the tests do not depend on the codes the demonstration base already has. Results are
// read from the displayed list, from the questions asked and, for entries and users' copies, from
// the base.
class EditPlanAnalytiquesTest : public DemoComptaTest {
protected:
    // The window is built by the first call only, with the editor registered before the factory is
    // moved into it. A later call in the same test reuses the window and just triggers another
    // menu, which is how one test visits both charts.
    TCadreEditPlanAnalytiques& Ouvre(const char* action)
    {
        if (!window_) {
            FabriqueCadres fabrique;
            RegisterShellFrames(fabrique);
            RegisterEditPlanAnalytiques(fabrique);
            window_ = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
            window_->resize(1280, 800);
        }
        QAction* menu = window_->Menus().Action(action);
        EXPECT_TRUE(menu->isVisible());
        menu->trigger();
        QApplication::processEvents();
        auto* ecran = dynamic_cast<TCadreEditPlanAnalytiques*>(window_->CadreEnCours());
        EXPECT_NE(ecran, nullptr);
        return *ecran;
    }
    // QLineEdit emits textEdited for typing but not for setText. The signal is sent by hand so
    // that the screen enters edit mode as it does for a user.
    static void Tape(QLineEdit* champ, const std::string& texte)
    {
        champ->setText(QString::fromStdString(texte));
        emit champ->textEdited(champ->text());
    }
    bool Affiche(TCadreEditPlanAnalytiques& ecran, const std::string& numero)
    {
        const auto numeros = ecran.NumerosAffiches();
        return std::find(numeros.begin(), numeros.end(), numero) != numeros.end();
    }
    // The first code 1, 2 … the screen does not list.
    static std::string PremierLibre(TCadreEditPlanAnalytiques& ecran)
    {
        const auto numeros = ecran.NumerosAffiches();
        int n = 1;
        // With 1, 2 and 4 displayed this stops at 3. The displayed list is finite, so a free code
        // is found.
        while (std::find(numeros.begin(), numeros.end(), std::to_string(n)) != numeros.end()) {
            ++n;
        }
        return std::to_string(n);
    }
    // New asks for the label first and the number second, and the two inputs are queued in that
    // order. The code is worked out before the click, while it is still free, and returned so that
    // the test can find the account again.
    std::string Ajoute(TCadreEditPlanAnalytiques& ecran, const std::string& intitule)
    {
        const std::string numero = PremierLibre(ecran);
        interaction_.QueueInput(intitule);
        interaction_.QueueInput(numero);
        ecran.BNouveau->click();
        return numero;
    }
    // Looks through the questions and messages recorded so far and compares only their beginning.
    // It tells that a message appeared, not when or how often.
    bool MessageMontre(const std::string& debut) const
    {
        const auto& demandes = interaction_.asked();
        return std::any_of(demandes.begin(), demandes.end(),
                           [&](const ScriptedInteraction::Asked& a) { return a.text.rfind(debut, 0) == 0; });
    }
};

TEST_F(EditPlanAnalytiquesTest, EachMenuOpensItsChartAndNewProposesTheFirstFreeCode)
{
    const std::pair<const char*, TPlanAnalytiques> cas[] = {
        {"PlanEditAnalytiqueLieux", TPlanAnalytiques::PLAN_ANALYTIQUE_LIEU},
        {"PlanEditAnalytiqueAnim", TPlanAnalytiques::PLAN_ANALYTIQUE_ANIM},
    };
    for (const auto& [action, plan] : cas) {
        SCOPED_TRACE(action);
        auto& ecran = Ouvre(action);
        EXPECT_EQ(ecran.NuneroPlanAnalytique(), plan);
        const std::string premier = Ajoute(ecran, "Salle des fêtes");
        ASSERT_TRUE(Affiche(ecran, premier));
        // the questions propose the first gap
        const auto& demandes = interaction_.asked();
        // Guards the back() below. On the second chart the list still holds the questions of the
        // first, so a lower bound is checked and not an exact count.
        ASSERT_GE(demandes.size(), 2U);
        EXPECT_EQ(demandes.back().text, "Indiquez le numéro de compte souhaité");
        EXPECT_TRUE(ecran.Selectionne(premier));
        EXPECT_EQ(ecran.DBEdit1->text(), QStringLiteral("Salle des fêtes"));
        EXPECT_TRUE(ecran.BEffacer->isEnabled());
    }
}

TEST_F(EditPlanAnalytiquesTest, TheDefaultAccountCanBeNeitherRenumberedNorTakenNorDeleted)
{
    auto& ecran = Ouvre("PlanEditAnalytiqueLieux");
    const std::string numero = Ajoute(ecran, "Gymnase");
    ASSERT_TRUE(ecran.Selectionne(numero));
    // Typing the default code opens an edit. While it lasts the delete button reads "Annuler", so
    // the second click on BEffacer in this test cancels the edit and deletes nothing.
    Tape(ecran.DBEdit3, "9999");
    EXPECT_TRUE(ecran.EnEdition());
    EXPECT_EQ(ecran.BEffacer->text(), QStringLiteral("Annuler"));
    EXPECT_FALSE(ecran.Grille->isEnabled()) << "the list waits for the edit";
    ecran.BValider->click();
    EXPECT_TRUE(MessageMontre("Il n'est pas possible de modifier le compte analytique par défaut"));
    EXPECT_TRUE(ecran.EnEdition()) << "the edit waits to be cancelled";
    ecran.BEffacer->click();
    EXPECT_FALSE(ecran.EnEdition());
    EXPECT_TRUE(Affiche(ecran, numero));
    // The delete button is checked only where the chart lists 9999, since the state of the button
    // follows the selected account.
    if (ecran.Selectionne("9999")) {
        EXPECT_FALSE(ecran.BEffacer->isEnabled());
    }
}

TEST_F(EditPlanAnalytiquesTest, RenamingRenumberingAndDeletingGoThroughTheChartAndItsUses)
{
    auto& ecran = Ouvre("PlanEditAnalytiqueLieux");
    const std::string a = Ajoute(ecran, "Gymnase");
    // Added once the first account is listed, so it gets a different code. It later serves as the
    // number already taken, then as the account expected in the users' copies.
    const std::string b = Ajoute(ecran, "Piscine");
    auto& rest = Base().RestClient();
    auto& contexte = Base().ContexteComptable();

    // the same number: only the label
    ASSERT_TRUE(ecran.Selectionne(a));
    Tape(ecran.DBEdit1, "Gymnase municipal");
    ecran.BValider->click();
    EXPECT_FALSE(ecran.EnEdition());
    ASSERT_TRUE(ecran.Selectionne(a));
    EXPECT_EQ(ecran.DBEdit1->text(), QStringLiteral("Gymnase municipal"));

    // a number taken: both messages, the account keeps its number
    Tape(ecran.DBEdit3, b);
    ecran.BValider->click();
    EXPECT_TRUE(MessageMontre("Ce numéro de compte (" + b + ") existe déjà dans votre plan analytique."));
    EXPECT_TRUE(MessageMontre("Le compte a bien été mis à jour mais son numéro n'a pas pu être modifié."));
    EXPECT_TRUE(Affiche(ecran, a));

    // an entry of the sector uses the account: renumbering carries it, deleting is refused
    data::TSQLSaisie saisie;
    // The entry is placed in the working sector and year, and CodeAnalytique1 ties it to the
    // account. That field goes with the chart opened here, whose users' copies are
    // TSQLPlanAnalytique1User.
    saisie.Initialise(contexte.GetSecteurID(), contexte.GetExerciceID());
    saisie.CodeArticle = "606";
    saisie.Libelle = "Location";
    saisie.DateOperation = Base().FinExercice();
    saisie.CodeAnalytique1 = a;
    const data::TID id = rest.Add(saisie, true);
    ASSERT_GT(id, 0);
    // A letter in front keeps the new number apart from the plain numbers given by PremierLibre.
    // If the free code was 3, the account becomes "G3".
    const std::string c = "G" + a;
    ASSERT_TRUE(ecran.Selectionne(a));
    Tape(ecran.DBEdit3, c);
    ecran.BValider->click();
    EXPECT_TRUE(Affiche(ecran, c));
    EXPECT_FALSE(Affiche(ecran, a));
    // The entry is read into a new record because the renumbering changes the stored one, while
    // the local saisie still holds the old code.
    data::TSQLSaisie relue;
    ASSERT_TRUE(rest.Retrieve(id, relue));
    EXPECT_EQ(relue.CodeAnalytique1, c);

    ASSERT_TRUE(ecran.Selectionne(c));
    // A Yes is ready, so if the account stays it is because of the entry that uses it and not
    // because of the reply.
    interaction_.QueueAnswer(Answer::Yes);
    ecran.BEffacer->click();
    EXPECT_TRUE(MessageMontre("Des saisies existent sur ce compte"));
    EXPECT_TRUE(Affiche(ecran, c));
    // a deleted entry does not count
    relue.Status = foundation::TStatusSaisie::statusSupprimee;
    rest.Update(relue, {"Status"});
    ASSERT_TRUE(ecran.Selectionne(c));
    interaction_.QueueAnswer(Answer::Yes);
    ecran.BEffacer->click();
    EXPECT_FALSE(Affiche(ecran, c));
    if (const char* capture = std::getenv("ARDELA_CAPTURE"); capture != nullptr) {
        ASSERT_TRUE(ecran.Selectionne(b));
        QApplication::processEvents();
        EXPECT_TRUE(window_->grab().toImage().save(QString::fromLocal8Bit(capture), "PNG"));
    }
    // Leaving the screen is the step that updates the users' copies. The second account was added
    // in this session and not touched since, so finding its number there shows that new accounts
    // are carried over.
    ecran.DeConnect(false);
    EXPECT_FALSE(ecran.Connecter());
    EXPECT_FALSE(rest.RetrieveRows<data::TSQLPlanAnalytique1User>("(Numero = ?) AND (Exercice = ?)",
                                                                  {Value(b), Value(Base().AnneeExercice())})
                     .empty())
        << "the copies hold the new account";
}

// A closed year shows the chart and refuses every change.
TEST_F(EditPlanAnalytiquesTest, AClosedYearDisablesEveryAction)
{
    auto& ecran = Ouvre("PlanEditAnalytiqueLieux");
    const std::string numero = Ajoute(ecran, "Gymnase");
    // The account is added while the year is still open. The closing is set on the year held by
    // the user context, without writing it to the base, and the screen is connected again to take
    // it into account.
    Base().ContexteUtilisateur().Exercice()->Cloturee = true;
    ecran.Connect(&Base(), {});
    ASSERT_TRUE(ecran.Selectionne(numero));
    for (QWidget* controle : {static_cast<QWidget*>(ecran.BNouveau), static_cast<QWidget*>(ecran.BValider),
                              static_cast<QWidget*>(ecran.BEffacer), static_cast<QWidget*>(ecran.DBEdit3),
                              static_cast<QWidget*>(ecran.DBEdit1)}) {
        EXPECT_FALSE(controle->isEnabled()) << controle->metaObject()->className();
    }
    // A disabled button ignores click(), so the two actions are called directly to check that they
    // refuse by themselves. No reply is queued for them.
    ecran.Nouveau();
    ecran.Effacer();
    EXPECT_TRUE(Affiche(ecran, numero)) << "nothing asked, nothing deleted";
}

TEST_F(EditPlanAnalytiquesTest, TheChartIsExportedToCsvWithTheEscapesChosen)
{
    auto& ecran = Ouvre("PlanEditAnalytiqueLieux");
    // The label contains the separator of the file, a semicolon. The export must either replace it
    // with %SP% or leave it as it is between the quotes.
    Ajoute(ecran, "Salle; des fetes");
    ASSERT_TRUE(ecran.BExporter->isEnabled());
    ardela::testing::TempFolder dossier;
    const std::string fichier = (dossier.path() / "plan.csv").string();
    struct Case {
        bool remplaceSeparateur;
        const char* attendu;
    };
    for (const Case c : {Case{true, "\"Salle%SP% des fetes\""}, Case{false, "\"Salle; des fetes\""}}) {
        bool resteOuvert = false;
        // The click on BExporter returns only when the modal dialog closes, so the work inside the
        // dialog is scheduled first and runs from the dialog's own event loop. Capturing local
        // variables by reference is possible because they are still alive during that click.
        QTimer::singleShot(0, &ardela::testing::TestScope(), [&] {
            auto* dialogue = dynamic_cast<TExportCsvForm*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogue, nullptr);
            EXPECT_FALSE(dialogue->CBOnlyColumn->isEnabled()) << "a dataset has every column shown";
            EXPECT_FALSE(dialogue->CBOnlyColumn->isChecked());
            dialogue->CBEncodeSP->setChecked(c.remplaceSeparateur);
            // without a file the options stay open
            interaction_.QueueFile(std::nullopt);
            dialogue->Valide();
            // Noted between the two validations, since the second one, with a file, closes the
            // dialog. The value is checked after the click has returned.
            resteOuvert = dialogue->isVisible();
            interaction_.QueueFile(fichier);
            dialogue->Valide();
        });
        ecran.BExporter->click();
        EXPECT_TRUE(resteOuvert);
        const std::string ecrit = ardela::testing::TempFolder::Read(fichier);
        EXPECT_NE(ecrit.find(c.attendu), std::string::npos) << ecrit;
        EXPECT_EQ(ecrit.rfind("\"", 0), 0U) << "a header of the field names first";
    }

    // cancelled: nothing is written
    std::filesystem::remove(fichier);
    QTimer::singleShot(0, &ardela::testing::TestScope(), [] {
        auto* dialogue = dynamic_cast<TExportCsvForm*>(QApplication::activeModalWidget());
        ASSERT_NE(dialogue, nullptr);
        dialogue->reject();
    });
    ecran.BExporter->click();
    EXPECT_FALSE(std::filesystem::exists(fichier));
}

} // namespace
} // namespace ardela::ui
