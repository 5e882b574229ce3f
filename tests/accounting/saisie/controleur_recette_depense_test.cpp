// The receipt, expense and transfer screen without its display, on a fresh local server as the
// program's first start makes it: the enabling of its actions, its lock and edit modes and the
// question of its closing, the sector of a new entry, its posted moves, and entries recorded
// through it with their ledger lines, balances and audit rows.
#include "accounting/saisie/controleur_recette_depense.h"

#include "accounting/generation/parametre_generation.h"
#include "accounting/moteur_comptable_ardela.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "foundation/core/error_ardela.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "server/services/genere_compta.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/login/local_server.h"
#include "testing/data/process_state.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ardela::accounting {
namespace {

using foundation::Answer;
using foundation::DecodeDate;
using foundation::EncodeDate;
using foundation::Money;
using foundation::TStatusSaisie;
using foundation::TTypeOperation;
using foundation::Value;

// CalculeActions is called on the class with plain facts, so these cases need no server, base or
// screen. Each row gives one set of facts and the eight flags it must produce.
TEST(ControleurRecetteDepense, TheActionsFollowTheRightsTheRowAndTheMode)
{
    using S = TStatusSaisie;
    struct Cas {
        const char* what;
        FaitsRecetteDepense faits;
        ActionsRecetteDepense attendu;
    };
    // rights: add, edit, delete; then closed year, empty, editing, locked, status
    const auto F = [](bool a, bool e, bool d, bool clos, bool vide, bool saisie, bool verrou, S s) {
        return FaitsRecetteDepense{a, e, d, clos, vide, saisie, verrou, s};
    };
    // The same positional rule holds here with eight bools. Keep this order in step with the
    // members of ActionsRecetteDepense when one is added.
    const auto A = [](bool n, bool ef, bool r, bool dv, bool v, bool p, bool vc, bool av) {
        return ActionsRecetteDepense{n, ef, r, dv, v, p, vc, av};
    };
    // Read the rows in pairs, since neighbours often differ by one fact. While editing, the lock
    // takes away Valider alone. A closed year takes away Nouveau alone. On a deleted row, losing
    // the add right removes both Nouveau and Restaurer. Approved and closed rows leave Nouveau
    // only, and the delete right without the edit right leaves Effacer only.
    const Cas cas[] = {
        {"browsing a draft with every right",
         F(true, true, true, false, false, false, true, S::statusBrouillard),
         A(true, true, false, true, false, false, true, true)},
        {"editing a draft", F(true, true, true, false, false, true, false, S::statusBrouillard),
         A(false, false, false, false, true, true, false, true)},
        {"editing but still locked", F(true, true, true, false, false, true, true, S::statusBrouillard),
         A(false, false, false, false, false, true, false, true)},
        {"an empty list", F(true, true, true, false, true, false, true, S::statusBrouillard),
         A(true, false, false, false, false, false, false, false)},
        {"a closed year", F(true, true, true, true, false, false, true, S::statusBrouillard),
         A(false, true, false, true, false, false, true, true)},
        {"a deleted row", F(true, true, true, false, false, false, true, S::statusSupprimee),
         A(true, false, true, false, false, false, false, true)},
        {"a deleted row without the add right",
         F(false, true, true, false, false, false, true, S::statusSupprimee),
         A(false, false, false, false, false, false, false, true)},
        {"an approved row", F(true, true, true, false, false, false, true, S::statusApprouvee),
         A(true, false, false, false, false, false, false, false)},
        {"a closed row", F(true, true, true, false, false, false, true, S::statusCloturee),
         A(true, false, false, false, false, false, false, false)},
        {"reading only", F(false, false, false, false, false, false, true, S::statusBrouillard),
         A(false, false, false, false, false, false, false, false)},
        {"deleting without editing", F(false, false, true, false, false, false, true, S::statusBrouillard),
         A(false, true, false, false, false, false, false, false)},
    };
    for (const Cas& c : cas) {
        const auto a = ControleurRecetteDepense::CalculeActions(c.faits);
        // Each flag has its own check with the case's label, so a failure names both the action
        // and the situation instead of stopping at the first difference.
        EXPECT_EQ(a.Nouveau, c.attendu.Nouveau) << c.what;
        EXPECT_EQ(a.Effacer, c.attendu.Effacer) << c.what;
        EXPECT_EQ(a.Restaurer, c.attendu.Restaurer) << c.what;
        EXPECT_EQ(a.Deverouiller, c.attendu.Deverouiller) << c.what;
        EXPECT_EQ(a.Valider, c.attendu.Valider) << c.what;
        EXPECT_EQ(a.AjoutePersonne, c.attendu.AjoutePersonne) << c.what;
        EXPECT_EQ(a.ValidationComptable, c.attendu.ValidationComptable) << c.what;
        EXPECT_EQ(a.AVerifier, c.attendu.AVerifier) << c.what;
    }
}

// The grid suffix and the screen name are separate settings: the OD kind has a file prefix and a
// grid suffix but an empty screen name.
TEST(ControleurRecetteDepense, EachKindHasItsFilesAndScreenSettings)
{
    struct Cas {
        TTypeOperation kind;
        const char* prefixe;
        const char* grille;
        const char* ecran;
    };
    const Cas cas[] = {{TTypeOperation::C_OPERATION_RECETTE, "Recette", "recette", "recette"},
                       {TTypeOperation::C_OPERATION_DEPENSE, "Depense", "depense", "depense"},
                       {TTypeOperation::C_OPERATION_OD, "OD", "OD", ""},
                       {TTypeOperation::C_OPERATION_VIREMENT, "Virement", "Virement", "virement"}};
    for (const Cas& c : cas) {
        const auto& donnees = ControleurRecetteDepense::Donnees(c.kind);
        // EXPECT_STREQ compares the characters. EXPECT_EQ on two C strings would compare their
        // addresses.
        EXPECT_STREQ(donnees.PrefixeFichier, c.prefixe);
        EXPECT_STREQ(donnees.SuffixeGrille, c.grille);
        EXPECT_EQ(ControleurRecetteDepense::NomEcranParametrage(c.kind), c.ecran);
    }
}

// The demonstration base of a fresh local server, opened on its fiscal year and all sectors.
class EcranSaisie : public ::testing::Test {
protected:
    // The server is created and installed before a session is opened on it, and the session must
    // use the same login and password that Create was given. No base is opened here: Ouvre or
    // Ecran does that, so a test can prepare data first.
    EcranSaisie()
    {
        server::RegisterServerLayer();
        serveur_.Create("rose@exemple.fr", "mot de passe",
                        std::string(ARDELA_REFERENCE_DATA) + "/PlanOfficielComplet.json");
        serveur_.Install();
        connexion_ = serveur_.Session("Serveur local", "rose@exemple.fr", "mot de passe");
        // The engine is set on the TBase class, not on one base, so every base opened later in the
        // test shares it. Its documents go under the temporary folder.
        session::TBase::SetMoteurComptable(
            std::make_shared<MoteurComptableArdela>((folder_.path() / "Documents").string() + "/"));
    }
    ~EcranSaisie() override
    {
        // The screen is released while the base it was built on still exists, and the base is
        // closed before it is destroyed. The null check covers a test that ends with no base open.
        ecran_.reset();
        if (base_) {
            base_->FermeBase();
        }
        base_.reset();
        // The engine belongs to the process, not to the fixture, so it must be taken away here or
        // the next test would start with one that points into a deleted folder.
        session::TBase::SetMoteurComptable(nullptr);
        data::testing::ResetProcessState();
    }

    // Each call makes a new TBase on the same session, so what earlier bases stored on the server
    // is still there. The year and the sector, 1 for all sectors, are put in the context before
    // the base is opened. It also sets annee_, which Jour and the filters depend on.
    session::TBase& Ouvre()
    {
        base_ = std::make_unique<session::TBase>("demo", "Demo", *connexion_);
        base_->ContexteUtilisateur().SetMembreAssistance({});
        annee_ = data::TSQLExercices::FindLastExercice(base_->RestClient());
        base_->MetAJourContexteAndCo(annee_, 1, false, nullptr);
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // a reference. A failed opening is therefore recorded, and the test goes on.
        EXPECT_TRUE(base_->OuvreBase());
        return *base_;
    }
    // Opens the base when there is none and replaces the previous screen, so a reference from an
    // earlier call is dead after this one. The moves posted while connecting are run here because
    // the test has no event loop to run them.
    ControleurRecetteDepense& Ecran(TTypeOperation kind)
    {
        if (!base_) {
            Ouvre();
        }
        ecran_ = std::make_unique<ControleurRecetteDepense>(*base_, kind);
        ecran_->Connect();
        ecran_->TraiteMouvements();
        return *ecran_;
    }
    // The year's ID is used directly as the calendar year. It is 0 until Ouvre has run, so the
    // base or the screen must be opened before a day is asked for.
    foundation::TDateTime Jour(int mois, int jour) const
    {
        return EncodeDate(static_cast<int>(annee_), mois, jour);
    }
    // A new entry typed in: its label, account, treasury account, day and amount.
    void Saisit(ControleurRecetteDepense& ecran, const char* libelle, const char* compte,
                const char* tresorerie, foundation::TDateTime jour, const char* montant)
    {
        // A failed ASSERT leaves only this helper, not the calling test. No sector callback is
        // given, since the tests that type through here add no second sector; the sector test
        // passes its own.
        ASSERT_TRUE(ecran.Nouveau({}));
        auto& table = ecran.Table();
        table.SetFieldValue("Libelle", Value(libelle));
        // An empty account is written as null, not as an empty text. The case without an account
        // relies on this.
        table.SetFieldValue("CodeArticle", compte[0] != '\0' ? Value(compte) : Value::Null());
        table.SetFieldValue("ModePaiement", Value(tresorerie));
        table.SetFieldValue("DateOperation", Value(jour));
        table.SetFieldValue("Montant", Value(Money::Parse(montant)));
    }
    // Reads a single number from the first value of the query. The fallback of -1 can equal
    // neither a count nor a flag, so a query that yields no number fails the comparison instead of
    // passing for 0.
    std::int64_t Nombre(const std::string& sql, std::vector<Value> params = {}) const
    {
        Value valeur;
        base_->Connection().TryValueFromSQL(sql, params, valeur);
        return valeur.ToInt64Or(-1);
    }

    // Members are destroyed in reverse order, so the session goes before the server and the folder
    // goes last. The folder must also stay ahead of the server, whose initializer reads its path.
    ardela::testing::TempFolder folder_;
    session::LocalServer serveur_{(folder_.path() / "Bases").string() + "/"};
    std::unique_ptr<data::TQDSession> connexion_;
    std::unique_ptr<session::TBase> base_;
    std::unique_ptr<ControleurRecetteDepense> ecran_;
    data::TID annee_ = 0;
    ardela::testing::ScriptedInteraction interaction_;
};

// Amounts are kept as text and parsed at the comparison, so they are matched as Money and not as
// floating point.
struct LigneAttendue {
    std::string compte;
    std::string debit;
    std::string credit;
    std::string journal;
};

TEST_F(EcranSaisie, AReceiptAnExpenseAndATransferMakeTheirLedgerLinesBalancesAndAuditRows)
{
    struct Cas {
        TTypeOperation kind;
        const char* libelle;
        const char* compte;
        const char* tresorerie;
        const char* montant;
        std::vector<LigneAttendue> lignes;
    };
    // The debit line comes first in each pair. A receipt debits the treasury account and credits
    // the typed account; an expense does the reverse. In a transfer the typed account, 512, is the
    // one that gives and the treasury account, 531, the one that receives, and the lines go to
    // journal OD instead of BQ.
    const std::vector<Cas> cas = {
        {TTypeOperation::C_OPERATION_RECETTE,
         "Kermesse",
         "706",
         "512",
         "150,00",
         {{"512", "150", "0", "BQ"}, {"706", "0", "150", "BQ"}}},
        {TTypeOperation::C_OPERATION_DEPENSE,
         "Enveloppes",
         "6064",
         "512",
         "42,50",
         {{"6064", "42.5", "0", "BQ"}, {"512", "0", "42.5", "BQ"}}},
        {TTypeOperation::C_OPERATION_VIREMENT,
         "Retrait pour la caisse",
         "512",
         "531",
         "100,00",
         {{"531", "100", "0", "OD"}, {"512", "0", "100", "OD"}}},
    };
    int numero = 0;
    for (const Cas& c : cas) {
        auto& ecran = Ecran(c.kind);
        EXPECT_TRUE(ecran.Verrouille()) << c.libelle;
        Saisit(ecran, c.libelle, c.compte, c.tresorerie, Jour(3, 14), c.montant);
        EXPECT_FALSE(ecran.Verrouille()) << "a new entry unlocks";
        const data::TID id = ecran.Valider();
        ASSERT_GT(id, 0) << c.libelle;
        EXPECT_TRUE(ecran.Verrouille()) << "a save locks";
        // The save posts a move to the stored row. Until it is run the list need not stand on that
        // row, and the texts read below would not be about it.
        ecran.TraiteMouvements();
        EXPECT_EQ(ecran.Table().FieldValue("ID").ToInt64(), id) << "the list shows the saved row";
        EXPECT_EQ(ecran.TexteStatus(), "Brouillard");
        EXPECT_EQ(ecran.TexteSecteur(), "Tous les secteurs (1)");
        EXPECT_THAT(ecran.FiltreEcritures(), "(NumeroSaisie=" + std::to_string(id) +
                                                 ") and (Exercice=" + std::to_string(annee_) + ")");
        EXPECT_FALSE(ecran.MessagesVisibles()) << c.libelle;
        // the lines of this entry only, in their order
        const auto lignes = base_->RestClient().RetrieveRows<data::TSQLEcriture>(
            "NumeroSaisie=? ORDER BY Numero", {Value(id)});
        // This must stop the test on a mismatch, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(lignes.size(), c.lignes.size()) << c.libelle;
        for (std::size_t i = 0; i < lignes.size(); ++i) {
            SCOPED_TRACE(std::string(c.libelle) + " line " + std::to_string(i + 1));
            EXPECT_EQ(lignes[i].Numero, std::to_string(id) + "-" + std::to_string(i + 1));
            EXPECT_EQ(lignes[i].Compte, c.lignes[i].compte);
            // Typed amounts use a comma and expected ones a point, and Money::Parse must read both
            // to the same value: 42,50 typed equals 42.5 here.
            EXPECT_EQ(lignes[i].MontantDebit, Money::Parse(c.lignes[i].debit));
            EXPECT_EQ(lignes[i].MontantCredit, Money::Parse(c.lignes[i].credit));
            EXPECT_EQ(lignes[i].Journal, c.lignes[i].journal);
            EXPECT_EQ(lignes[i].Libelle, c.libelle);
            EXPECT_EQ(lignes[i].DateOperation, Jour(3, 14));
        }
        // one audit row for the new entry, naming it
        EXPECT_EQ(
            Nombre("SELECT count(*) FROM PisteAudit WHERE Identifiant=:id AND Description=:d",
                   {Value("saisie." + std::to_string(id)),
                    Value("L'enregistrement " + std::to_string(id) + " a été ajouté à la table saisie")}),
            1)
            << c.libelle;
        ++numero;
    }
    // Three entries of two lines each. The base starts without lines, so any other number means
    // that a save wrote too many or too few.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Ecriture"), 6);
    // 512 got 150 and gave 42,50 and 100: each save moved the balances, and the year's
    // generation finds them as they are
    const auto soldes = [&](const char* quand) {
        // For 512 the credit is 42.5 + 100 = 142.5. Over the four accounts the debits are 150 + 0
        // + 42.5 + 100 = 292.5 and the credits 142.5 + 150 + 0 + 0 = 292.5, so the table balances;
        // keep it so when adding an entry.
        const std::map<std::string, std::pair<const char*, const char*>> attendus = {
            {"512", {"150", "142.5"}}, {"706", {"0", "150"}}, {"6064", {"42.5", "0"}}, {"531", {"100", "0"}}};
        for (const auto& [compte, totaux] : attendus) {
            EXPECT_EQ(base_->GetValuePO("TotalDebit", compte), Money::Parse(totaux.first)) << compte << quand;
            EXPECT_EQ(base_->GetValuePO("TotalCredit", compte), Money::Parse(totaux.second))
                << compte << quand;
        }
    };
    soldes(" after the saves");
    // Runs the generation over the whole year and all sectors after the saves have already counted
    // their lines. If it added to the balances instead of rebuilding them, the debit of 512 would
    // read 300.
    base_->LanceGeneration(foundation::TTypeGeneration::tgTout,
                           foundation::TPeriodeGeneration::pgToutExercice, static_cast<int>(annee_),
                           base_->DebutExercice(), base_->FinExercice(), base_->Utilisateur()->ID,
                           ListeTousSecteur(base_->RestClient()), false, foundation::TGEOption::geoDateOp);
    // The generation may still be running when LanceGeneration returns. Without this wait the
    // totals could be read too early and the second check would prove nothing.
    server::AttendGenerationsEnCours();
    soldes(" after the year's generation");
    EXPECT_EQ(numero, 3);
}

TEST_F(EcranSaisie, ABadEntryIsStoppedWithItsMessageAndNothingIsStored)
{
    struct Cas {
        const char* what;
        const char* compte;
        int mois;
        const char* montant;
        Answer reponse;
        const char* message;
    };
    // Only the zero amount is a question, so it alone carries an answer. Month 0 is a marker for a
    // date outside the year, not a real month.
    const Cas cas[] = {
        {"a zero amount, answered No", "706", 3, "0", Answer::No,
         "Le montant de l'opération est égal à zéro."},
        {"a date outside the year", "706", 0, "12", Answer::None,
         "La date d'opération ne fait pas partie de l'exercice."},
        {"no account", "", 3, "12", Answer::None, "est obligatoire"},
    };
    for (const Cas& c : cas) {
        auto& ecran = Ecran(TTypeOperation::C_OPERATION_RECETTE);
        // With a year of 2024, month 3 gives 2 March 2024 and month 0 gives 2 January 2025.
        const auto jour = c.mois > 0 ? Jour(c.mois, 2) : EncodeDate(static_cast<int>(annee_) + 1, 1, 2);
        Saisit(ecran, "Don", c.compte, "512", jour, c.montant);
        if (c.reponse != Answer::None) {
            // The answer has to be queued before Valider, which asks its question during the call.
            interaction_.QueueAnswer(c.reponse);
        }
        EXPECT_EQ(ecran.Valider(), 0) << c.what;
        ASSERT_FALSE(interaction_.Dialogs().empty()) << c.what;
        // The dialogs pile up over the cases, so only the last one belongs to this case.
        EXPECT_THAT(interaction_.Dialogs().back().text, ::testing::HasSubstr(c.message)) << c.what;
        EXPECT_TRUE(ecran.EnSaisie()) << c.what << ": the input is kept";
        EXPECT_FALSE(ecran.Verrouille()) << c.what;
        // A refused save leaves the screen in edit. Cancelling drops the input and locks again, so
        // the next case does not replace a screen with a pending edit.
        ecran.Annule();
        EXPECT_TRUE(ecran.Verrouille()) << c.what;
    }
    EXPECT_TRUE(interaction_.AllAnswersUsed());
    // The base is kept through the three cases, so one count at the end catches a row left by any
    // of them. The audit trail is checked too, as it must not tell of an entry that was refused.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie"), 0);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Ecriture"), 0);
    EXPECT_EQ(Nombre("SELECT count(*) FROM PisteAudit WHERE Identifiant LIKE 'saisie.%'"), 0);
}

TEST_F(EcranSaisie, ClosingOverAPendingEditAsksQuestion103UnlessForced)
{
    struct Cas {
        const char* what;
        bool existante; // an unlocked stored row, else a new one
        bool tape;
        bool forcee;
        Answer reponse;
        const char* question; // empty: none asked
        bool ferme;
        std::int64_t stockees;
    };
    // Yes saves and closes, No drops the input and closes, Cancel stays open with the edit.
    // Forcing closes like No but asks nothing. The stored row still counts 1 when forced, because
    // only its pending change is lost.
    const Cas cas[] = {
        {"new, typed, Yes", false, true, false, Answer::Yes,
         "Vous n'avez pas validé les modifications du nouvel enregistrement.", true, 1},
        {"new, typed, No", false, true, false, Answer::No,
         "Vous n'avez pas validé les modifications du nouvel enregistrement.", true, 0},
        {"new, typed, Cancel", false, true, false, Answer::Cancel,
         "Vous n'avez pas validé les modifications du nouvel enregistrement.", false, 0},
        {"new, untouched, No", false, false, false, Answer::No,
         "Vous avez inséré un nouvel enregistrement sans le modifier.", true, 0},
        {"new, forced", false, true, true, Answer::None, "", true, 0},
        {"stored, changed, Yes", true, true, false, Answer::Yes,
         "Vous n'avez pas validé les modifications de l'enregistrement.", true, 1},
        {"stored, forced", true, true, true, Answer::None, "", true, 1},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.what);
        base_.reset();
        ecran_.reset();
        Ouvre();
        // A reopened base finds the rows of the previous case on the server. They are deleted
        // before the screen loads so that each expected count starts from zero.
        base_->RestClient().Execute("DELETE FROM Saisie");
        base_->RestClient().Execute("DELETE FROM Ecriture");
        auto& ecran = Ecran(TTypeOperation::C_OPERATION_RECETTE);
        if (c.existante) {
            Saisit(ecran, "Quête", "706", "512", Jour(4, 1), "20");
            ASSERT_GT(ecran.Valider(), 0);
            // The screen must stand on the saved row before it is unlocked, so the posted move is
            // run first.
            ecran.TraiteMouvements();
            ASSERT_TRUE(ecran.Deverouiller());
            EXPECT_FALSE(ecran.Verrouille()) << "unlocking edits";
        } else if (c.tape) {
            Saisit(ecran, "Quête", "706", "512", Jour(4, 1), "20");
        } else {
            ASSERT_TRUE(ecran.Nouveau({}));
        }
        if (c.tape) {
            // The label now differs from the one typed or stored before, which lets the last count
            // tell a saved change from a row that merely exists.
            ecran.Table().SetFieldValue("Libelle", Value("Quête de Pâques"));
        }
        // Taken after the setup, so dialogs from earlier cases are not counted as the closing
        // question.
        const auto avant = interaction_.Dialogs().size();
        if (c.reponse != Answer::None) {
            interaction_.QueueAnswer(c.reponse);
        }
        EXPECT_EQ(ecran.DeConnect(c.forcee), c.ferme);
        const auto dialogues = interaction_.Dialogs();
        if (c.question[0] == '\0') {
            EXPECT_EQ(dialogues.size(), avant) << "nothing asked";
        } else {
            ASSERT_EQ(dialogues.size(), avant + 1);
            EXPECT_THAT(dialogues.back().text, ::testing::HasSubstr(c.question));
        }
        EXPECT_EQ(ecran.EnSaisie(), !c.ferme) << "a kept screen keeps its edit";
        EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie"), c.stockees);
        // Separates saving from existing: for the stored row that is forced closed, one row
        // remains in the table but none has the new label.
        EXPECT_EQ(Nombre("SELECT count(*) FROM Saisie WHERE Libelle='Quête de Pâques'"),
                  c.ferme && c.reponse == Answer::Yes ? 1 : 0);
        EXPECT_TRUE(interaction_.AllAnswersUsed());
    }
}

TEST_F(EcranSaisie, ANewEntryOnAllSectorsAsksItsSector)
{
    // The sector is added through a first base, which is then dropped so that Ecran opens another
    // one with the sector already stored.
    Ouvre();
    const data::TID idNord = ardela::testing::AddSector(base_->RestClient(), "Nord");
    base_.reset();
    auto& ecran = Ecran(TTypeOperation::C_OPERATION_RECETTE);
    std::vector<std::string> questions;
    // The sector is captured by value because the parameter is gone when the returned callback
    // runs. The list of questions is captured by reference so that all the callbacks fill the same
    // one.
    const auto repond = [&](data::TID secteur) {
        return [&questions, secteur](const std::string& question) {
            questions.push_back(question);
            return secteur;
        };
    };
    // Sector 1 stands for all sectors and cannot hold an entry; 0 is refused in the same way. Both
    // refusals must leave the screen locked with no row begun, so the accepted attempt starts
    // clean.
    for (const data::TID refus : {data::TID{1}, data::TID{0}}) {
        EXPECT_FALSE(ecran.Nouveau(repond(refus)));
        ASSERT_FALSE(interaction_.Dialogs().empty());
        EXPECT_EQ(interaction_.Dialogs().back().text,
                  "Action impossible sur ce secteur. Annulation en cours.");
        EXPECT_FALSE(ecran.EnSaisie()) << "nothing appended";
        EXPECT_TRUE(ecran.Verrouille());
    }
    ASSERT_TRUE(ecran.Nouveau(repond(idNord)));
    EXPECT_EQ(ecran.Table().FieldValue("Secteur").ToInt64(), idNord);
    EXPECT_EQ(ecran.TexteSecteur(), "Nord (" + std::to_string(idNord) + ")");
    // Two refusals and one accepted sector make three calls, each asking exactly once. A refusal
    // does not ask again by itself.
    EXPECT_EQ(questions,
              std::vector<std::string>(3, "Sur quel secteur voulez-vous enregistrer cette saisie ?"));
}

TEST_F(EcranSaisie, MovesWaitForTheEventLoopAndForTheConnection)
{
    auto& ecran = Ecran(TTypeOperation::C_OPERATION_RECETTE);
    std::vector<data::TID> ids;
    for (const char* libelle : {"Premier", "Deuxième", "Troisième"}) {
        Saisit(ecran, libelle, "706", "512", Jour(5, 1), "10");
        ids.push_back(ecran.Valider());
        ecran.TraiteMouvements();
    }
    int postes = 0;
    // Set after the three entries are made, so only the moves asked for from here on are counted.
    ecran.OnMouvement = [&] { ++postes; };
    ecran.Charge(ids[0]);
    EXPECT_EQ(postes, 1);
    // Charge only posts the move. The table stays on the third entry, where the last save left it,
    // until TraiteMouvements runs.
    EXPECT_EQ(ecran.Table().FieldValue("ID").ToInt64(), ids[2]) << "not before its turn";
    ecran.TraiteMouvements();
    EXPECT_EQ(ecran.Table().FieldValue("ID").ToInt64(), ids[0]);
    // Two moves are waiting together. Ending on the second entry shows that Charge ran after Last;
    // in the other order the list would end on its last row.
    ecran.Last();
    ecran.Charge(ids[1]);
    ecran.TraiteMouvements();
    EXPECT_EQ(ecran.Table().FieldValue("ID").ToInt64(), ids[1]) << "in the order asked";
    // Nothing is being edited, so the screen closes without a question. The move posted next must
    // stay in the queue even though TraiteMouvements is called.
    ASSERT_TRUE(ecran.DeConnect(false));
    ecran.Charge(ids[0]);
    ecran.TraiteMouvements();
    EXPECT_TRUE(ecran.MouvementEnAttente()) << "none while not connected";
}

TEST_F(EcranSaisie, TheToVerifyFlagGoesThroughTheEngineAndNotOnApprovedRows)
{
    auto& ecran = Ecran(TTypeOperation::C_OPERATION_DEPENSE);
    Saisit(ecran, "Timbres", "6064", "512", Jour(6, 3), "8,40");
    const data::TID id = ecran.Valider();
    ecran.TraiteMouvements();
    // The caption names what the action will do next, not the present state, so it changes once
    // the flag is set.
    EXPECT_EQ(ecran.CaptionAVerifier(), "Marquer la saisie comme devant être vérifiée");
    // On a locked row the flag is stored by the call itself, without entering edit or needing
    // Valider.
    ASSERT_TRUE(ecran.AVerifier());
    EXPECT_FALSE(ecran.EnSaisie()) << "saved at once";
    EXPECT_TRUE(ecran.Verrouille());
    EXPECT_EQ(Nombre("SELECT Averifier FROM Saisie WHERE ID=:id", {Value(id)}), 1);
    EXPECT_TRUE(ecran.AVerifierAffiche());
    EXPECT_EQ(ecran.CaptionAVerifier(), "Marquer la saisie comme vérifiée");
    // while the row is edited the flag waits for its save
    ASSERT_TRUE(ecran.Deverouiller());
    // The same action now toggles the flag back, but only in the edited row: the database still
    // reads 1 until Valider writes 0.
    ASSERT_TRUE(ecran.AVerifier());
    EXPECT_TRUE(ecran.EnSaisie());
    EXPECT_EQ(Nombre("SELECT Averifier FROM Saisie WHERE ID=:id", {Value(id)}), 1);
    ASSERT_GT(ecran.Valider(), 0);
    EXPECT_EQ(Nombre("SELECT Averifier FROM Saisie WHERE ID=:id", {Value(id)}), 0);
    // the accounting lock approves the row; its flag stays as it is
    interaction_.QueueAnswer(Answer::Yes);
    // The approval asks for confirmation, so the answer is queued before the call.
    ASSERT_TRUE(ecran.ValidationComptable());
    // The stored status 2 is the one that the screen shows as approved.
    EXPECT_EQ(Nombre("SELECT Status FROM Saisie WHERE ID=:id", {Value(id)}), 2);
    EXPECT_EQ(ecran.TexteStatus(), "Approuvée");
    EXPECT_FALSE(ecran.Actions().AVerifier);
    EXPECT_FALSE(ecran.Actions().Deverouiller);
    // The call itself refuses with false, so the rule holds even if a caller does not look at the
    // enabled actions first.
    EXPECT_FALSE(ecran.AVerifier());
    EXPECT_EQ(Nombre("SELECT Averifier FROM Saisie WHERE ID=:id", {Value(id)}), 0);
    EXPECT_EQ(Nombre("SELECT count(*) FROM Ecriture WHERE NumeroSaisie=:id", {Value(id)}), 2)
        << "an approved entry keeps its lines";
}

TEST_F(EcranSaisie, AGenerationThatRefusesTheLinesIsToldAtOnce)
{
    auto& ecran = Ecran(TTypeOperation::C_OPERATION_RECETTE);
    // an account that the year's chart does not hold
    Saisit(ecran, "Vente", "709999", "512", Jour(7, 1), "30");
    // Storing the entry and making its ledger lines succeed or fail separately: Valider still
    // returns the new ID when the lines are refused.
    const data::TID id = ecran.Valider();
    ASSERT_GT(id, 0) << "the entry is stored";
    ASSERT_FALSE(interaction_.Dialogs().empty());
    EXPECT_THAT(
        interaction_.Dialogs().back().text,
        ::testing::HasSubstr("Les écritures de la saisie " + std::to_string(id) + " n'ont pas été générées"));
    // The dialog must also name the account at fault, so the user knows what to correct.
    EXPECT_THAT(interaction_.Dialogs().back().text, ::testing::HasSubstr("709999"));
    ecran.TraiteMouvements();
    ecran.Gere().Refresh(id);
    EXPECT_TRUE(ecran.MessagesVisibles());
    // The condition 1=2 is never true and would empty the list of lines. The filter must not fall
    // back to it here, although this entry has no lines.
    EXPECT_EQ(ecran.FiltreEcritures().find("1=2"), std::string::npos);
    // The refusal covers the whole entry: the line for 512 is not written alone, which would leave
    // the ledger unbalanced by 30.
    EXPECT_EQ(Nombre("SELECT count(*) FROM Ecriture WHERE NumeroSaisie=:id", {Value(id)}), 0);
}

} // namespace
} // namespace ardela::accounting
