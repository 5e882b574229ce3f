// The generation requests run by the server: followed by the client's wait on a local base
// in-process and through the stand-in, their lines and balances, and the requests that fail.
#include "server/services/genere_compta.h"

#include "accounting/balances/balance_v9.h"
#include "accounting/generation/parametre_generation.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "server/registration.h"
#include "server/services/genere_ecritures.h"
#include "testing/data/base_users.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ardela::server {
namespace {

using data::TID;
using foundation::EncodeDate;
using foundation::Money;
using foundation::TNiveauErreur;
using foundation::TStatusGeneration;
using foundation::TTypeGeneration;
using foundation::TTypeOperation;
using foundation::Value;

// Serves as the model's root, as the stem of the base's file name (membres.s3db) and as the root
// named in the requests that two tests build by hand.
constexpr const char* kRoot = "membres";
constexpr const char* kCle = "clé des écritures";
// The ID given to alice when the base is filled, written in each request as its user, and used by
// Copie to find the balances. The three must agree: a copy stored under another user would make
// the comparisons read an empty list.
constexpr TID kUtilisateur = 7;

enum class Sorte { EnProcessus, Standin };

// A member base with the fiscal years 2023 and 2024, a small chart in each with its class
// accounts, served in-process (the local signer) or by the stand-in.
class GenereComptaTest : public ::testing::TestWithParam<Sorte> {
protected:
    GenereComptaTest()
    {
        // The services have to be registered before a request is made, as the tests reach them by
        // name through the registry.
        RegisterServerLayer();
        std::string chemin;
        if (GetParam() == Sorte::Standin) {
            standin_ = std::make_unique<data::testing::StandinFixture>(data::CreateModelArdela(kRoot));
            // The stream is a temporary, so the file is closed and complete at the end of this
            // statement, well before the connection is opened at the end of the constructor.
            std::ofstream(standin_->folder.path() / "standin.json")
                << nlohmann::json{{"SignatureKey", kCle}}.dump();
            chemin = (standin_->folder.path() / (std::string(kRoot) + ".s3db")).string();
        } else {
            // In-process the key is a setting outside the fixture's objects, so it is set again
            // for each test of this kind; the last test of the file clears it to make the signer
            // fail.
            data::SetSignatureSettings({kCle});
            chemin = (folder_.path() / (std::string(kRoot) + ".s3db")).string();
        }
        base_ = ardela::testing::CreateMemberBase(chemin, kRoot);
        // the user of the requests, who holds the rights; in process, the session's user
        data::testing::AjouteUtilisateurBase(*base_, "alice", "SUID-alice", 1, false, kUtilisateur);
        base_->SetSessionUser("alice");
        // Both years get the same chart, because a request for 2024 also writes the user's
        // balances of 2023. The parents make the totals climb: an amount on 706000 is counted in
        // 70 and in 7, one on 512000 or 530000 in 5. The accounts of class 7 are on the credit
        // side, so C10000 gives them a balance of 10000, while the others count debit less credit.
        for (const int annee : {2023, 2024}) {
            ardela::testing::AddDefaultFiscalYear(*base_, annee);
            Compte(annee, "7", "", false, true);
            Compte(annee, "70", "7", false, true);
            Compte(annee, "706000", "70", true, true);
            Compte(annee, "6", "", false, false);
            Compte(annee, "601000", "6", true, false);
            Compte(annee, "5", "", false, false);
            Compte(annee, "512000", "5", true, false);
            Compte(annee, "530000", "5", true, false);
            data::TSQLPlanComptableInterne interne;
            interne.Numero = "I706";
            interne.Exercice.value = annee;
            interne.CompteTerminal = true;
            interne.Credit = true;
            base_->Add(interne);
            data::TSQLPlanAnalytique1 analytique;
            analytique.Numero = "A1";
            analytique.Exercice.value = annee;
            base_->Add(analytique);
        }
        // The client connects last, once the user, the years and the charts are in the base.
        if (standin_) {
            connexion_ = standin_->Connection();
            connexion_->Connect();
        }
        // Replaces the client's polling interval, whatever it asks for, by two milliseconds. It is
        // still a real sleep, so the worker gets time to move on between two readings of the
        // request.
        attente_.Pause = [](std::chrono::milliseconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        // Keeps each progress value the client reports. The first test has its worker block on cv_
        // until a given value is in the list, so the push is made under the mutex and followed by
        // a notification; without the latter the worker would sleep on.
        attente_.OnAvancement = [this](int valeur) {
            const std::lock_guard lock(mutex_);
            vus_.push_back(valeur);
            cv_.notify_all();
        };
    }

    ~GenereComptaTest() override
    {
        // The order matters. Workers still running use the base and may call the observer, so they
        // are waited for first; then the observer is dropped, and the process-wide state is reset
        // last, before the members are destroyed.
        AttendGenerationsEnCours();
        SetObservateurGenereCompta({});
        data::testing::ResetProcessState();
    }

    // An empty pere makes a top account. Accounts with terminal at false are the ones that sum
    // others; the entries of these tests are posted on terminal accounts.
    void Compte(int annee, const std::string& numero, const std::string& pere, bool terminal, bool credit)
    {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.ComptePere = pere;
        compte.Exercice.value = annee;
        compte.CompteTerminal = terminal;
        compte.Credit = credit;
        compte.Intitule = "Compte " + numero;
        base_->Add(compte);
    }

    TID Saisie(int annee, TTypeOperation origine, const std::string& compte, const std::string& tresorerie,
               Money montant, const std::string& interne = {}, const std::string& analytique = "9999")
    {
        // Added straight to the base, an entry gets no ledger line until a request or GenereLignes
        // asks for it. The date, 6 May, lies within the whole-year period of Demande, and sector 1
        // is the one Demande selects by default, so a later request takes the entry unless a test
        // changes one of these.
        data::TSQLSaisie saisie;
        saisie.Origine = origine;
        saisie.CodeArticle = compte;
        saisie.ModePaiement = tresorerie;
        saisie.Montant = montant;
        saisie.CompteInterne = interne;
        saisie.Libelle = "Saisie " + compte;
        saisie.DateOperation = EncodeDate(annee, 5, 6);
        saisie.Exercice.value = annee;
        saisie.Secteur.value = 1;
        saisie.CodeAnalytique1 = analytique;
        return base_->Add(saisie);
    }

    // The client's side: the base itself in-process, the HTTP client through the stand-in.
    data::TSQLRest& Client() { return standin_ ? *connexion_->RestClient() : *base_; }

    TID Demande(int annee, const std::string& secteurs = "(Secteur = 1)")
    {
        // Stores the request through the client and returns its ID without starting it: the row
        // stays at sgObsolete until Execute has the server take it. The period covers 1 January to
        // 31 December of the year, by date of operation.
        return accounting::EnregistreParam(Client(), TTypeGeneration::tgTout,
                                           foundation::TPeriodeGeneration::pgToutExercice, annee,
                                           EncodeDate(annee, 1, 1), EncodeDate(annee, 12, 31), kUtilisateur,
                                           secteurs, false, foundation::TGEOption::geoDateOp);
    }

    // An amount in cents, as the lines and the copies hold only cents here.
    static std::string Cents(Money m) { return std::to_string(m.Raw() / 100); }

    data::TSQLParametreGeneration Ligne(TID id)
    {
        // Reads through base_ and not through the client, so a test sees what the server stored. A
        // missing row fails the test but still returns a default record.
        data::TSQLParametreGeneration param;
        EXPECT_TRUE(base_->Retrieve(id, param));
        return param;
    }

    // A whole-year request run to its end without a finding.
    void Genere(int annee)
    {
        const TID id = Demande(annee);
        // Two waits follow one another: Execute returns once the client has seen the request end,
        // and AttendGenerationsEnCours then waits for the workers themselves before the row is
        // read. The ASSERTs leave this helper alone, so a caller goes on after a failure here.
        const auto niveau = accounting::Execute(Client(), id, attente_);
        AttendGenerationsEnCours();
        ASSERT_EQ(niveau, TNiveauErreur::neNone) << Ligne(id).ErrorMessage;
        ASSERT_EQ(Ligne(id).Status, TStatusGeneration::sgValide);
    }

    // The lines of the year without their IDs and signatures, in number order.
    std::vector<std::string> Lignes(int annee)
    {
        // The number is kept in the text although IDs are left out: two lists compare equal only
        // if a regenerated line has the number its predecessor had, besides the same accounts,
        // amounts, journal and internal account.
        std::vector<std::string> lignes;
        for (const auto& ligne :
             base_->RetrieveRows<data::TSQLEcriture>("Exercice=? ORDER BY Numero", {Value(annee)})) {
            lignes.push_back(ligne.Numero + " " + ligne.Compte + "/" + ligne.ContrePartie + " D" +
                             Cents(ligne.MontantDebit) + " C" + Cents(ligne.MontantCredit) + " " +
                             ligne.Journal + " " + ligne.CompteInterne);
        }
        return lignes;
    }

    // The user's copy of a chart for the year as "<account> D<debit> C<credit> S<balance>".
    template <typename Plan>
    std::vector<std::string> Copie(int annee)
    {
        // The order is that of text, not of size: 5, 512000, 530000, 6, 601000, 7, 70, 706000. The
        // tests rely on it when they take a figure by position, 512000 at index 1 and 706000 at
        // index 7.
        return Figures<Plan>("(Exercice=?) AND (Utilisateur=?) ORDER BY Numero",
                             {Value(annee), Value(kUtilisateur)});
    }

    // The history of a chart for the year in sector 1, in the same form.
    template <typename Plan>
    std::vector<std::string> Historique(int annee)
    {
        // Histories are kept by sector and not by user, so there is no filter on the user. A
        // second row for the same account would show here as a longer list.
        return Figures<Plan>("(Exercice=?) AND (Secteur=1) ORDER BY Numero", {Value(annee)});
    }

    template <typename Plan>
    std::vector<std::string> Figures(const std::string& where, const std::vector<Value>& values)
    {
        // Works for any record with Numero, TotalDebit, TotalCredit and SoldeCourant. A negative
        // balance keeps its sign in the text: 30.50 credited to the cash gives "530000 D0 C3050
        // S-3050".
        std::vector<std::string> comptes;
        for (const auto& compte : base_->RetrieveRows<Plan>(where, values)) {
            comptes.push_back(compte.Numero + " D" + Cents(compte.TotalDebit) + " C" +
                              Cents(compte.TotalCredit) + " S" + Cents(compte.SoldeCourant));
        }
        return comptes;
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::testing::StandinFixture> standin_;
    std::unique_ptr<data::TSQLRestLocal> base_;
    std::unique_ptr<data::TQDConnection> connexion_;
    accounting::TAttenteGeneration attente_;
    // Guards vus_ while a generation runs, since the client's callback writes it and the observer
    // of the first test reads it from the worker. After AttendGenerationsEnCours the tests read
    // vus_ without the lock.
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<int> vus_;
};

TEST_P(GenereComptaTest, TheClientFollowsTheRequestThroughItsStatusesToItsLinesAndBalances)
{
    // The single entry of 2023 stays without lines until that year is generated near the end of
    // the test. The three of 2024 give 100.00 received on the bank, 30.50 paid in cash under
    // analytic code A1, and 12.25 paid by the bank.
    Saisie(2023, TTypeOperation::C_OPERATION_RECETTE, "706000", "512000", Money::FromCents(4000), "I706");
    Saisie(2024, TTypeOperation::C_OPERATION_RECETTE, "706000", "512000", Money::FromCents(10000), "I706");
    Saisie(2024, TTypeOperation::C_OPERATION_DEPENSE, "601000", "530000", Money::FromCents(3050), {}, "A1");
    Saisie(2024, TTypeOperation::C_OPERATION_DEPENSE, "601000", "512000", Money::FromCents(1225));
    const TID id = Demande(2024);
    // the worker waits once its lines are written, until the client has seen it running there;
    // it reads the row on a connection of its own, the client's being busy with its wait
    data::TSQLRestLocal lecteur(base_->DB().Path(), data::CreateModelArdela(kRoot));
    std::vector<std::pair<TStatusGeneration, int>> ecrits;
    // The observer captures locals of this test by reference, so it must be removed before they go
    // out of scope, and only after the workers have ended. It records what another connection can
    // read of the request at each step, hence what is really committed at that moment.
    SetObservateurGenereCompta([&](TID demande, int progression) {
        EXPECT_EQ(demande, id);
        data::TSQLParametreGeneration lu;
        EXPECT_TRUE(lecteur.Retrieve(id, lu));
        ecrits.emplace_back(lu.Status, progression);
        if (progression == 80) {
            std::unique_lock lock(mutex_);
            // Holds the worker at 80 until the client has reported 80; otherwise a fast generation
            // could be over before the client's next reading. The predicate is tested before
            // sleeping, so a value reported earlier is not missed. If the progress steps change,
            // this value has to change with them.
            cv_.wait(lock, [&] { return std::find(vus_.begin(), vus_.end(), 80) != vus_.end(); });
        }
    });
    EXPECT_EQ(accounting::Execute(Client(), id, attente_), TNiveauErreur::neNone);
    AttendGenerationsEnCours();
    SetObservateurGenereCompta({});
    EXPECT_EQ(Ligne(id).ErrorMessage, "");

    EXPECT_EQ(ecrits, (std::vector<std::pair<TStatusGeneration, int>>{{TStatusGeneration::sgEnCours, 80},
                                                                      {TStatusGeneration::sgEnCours, 90},
                                                                      {TStatusGeneration::sgEnCours, 99}}));
    // The client may report the same value several times, which is_sorted accepts; what it must
    // not do is go back. The final 100 comes with the end of the request, as the worker's own
    // steps stop at 99.
    EXPECT_EQ(vus_.back(), 100);
    EXPECT_TRUE(std::is_sorted(vus_.begin(), vus_.end()));
    const auto fin = Ligne(id);
    EXPECT_EQ(fin.Status, TStatusGeneration::sgValide);
    EXPECT_EQ(fin.Progression, 100);
    EXPECT_FALSE(fin.ShowMessage);
    EXPECT_TRUE(fin.MessageComplet.starts_with(
        "Données générées du 01/01/2024 au 31/12/2024 (Date d'opération)\rpour toutes les lignes"))
        << fin.MessageComplet;

    // Two lines for each of the three entries of 2024.
    EXPECT_EQ(Lignes(2024).size(), 6u);
    // The bank has 10000 in and 1225 out, so 8775; the cash has 3050 out, so -3050; their parent 5
    // adds both up to D10000 C4275, a balance of 5725. The two expenses, 3050 and 1225, make the
    // 4275 of 601000 and of 6.
    const std::vector<std::string> officiel2024 = {"5 D10000 C4275 S5725",   "512000 D10000 C1225 S8775",
                                                   "530000 D0 C3050 S-3050", "6 D4275 C0 S4275",
                                                   "601000 D4275 C0 S4275",  "7 D0 C10000 S10000",
                                                   "70 D0 C10000 S10000",    "706000 D0 C10000 S10000"};
    EXPECT_EQ(Copie<data::TSQLPlanComptableOfficielUser>(2024), officiel2024);
    EXPECT_EQ(Historique<data::TSQLPlanComptableOfficielHistorique>(2024), officiel2024);
    EXPECT_EQ(Copie<data::TSQLPlanComptableInterneUser>(2024),
              std::vector<std::string>{"I706 D0 C10000 S10000"});
    EXPECT_EQ(Copie<data::TSQLPlanAnalytique1User>(2024), std::vector<std::string>{"A1 D3050 C0 S-3050"})
        << "an analytic balance is the credit less the debit";
    // the year before from its own lines, which the request did not write again
    EXPECT_TRUE(Lignes(2023).empty());
    // The request for 2024 also writes the user's copy of 2023, but from that year's existing
    // lines. There are none yet, so 706000 is present with zeros in spite of the 40.00 entry.
    EXPECT_EQ(Copie<data::TSQLPlanComptableOfficielUser>(2023)[7], "706000 D0 C0 S0");
    EXPECT_TRUE(Historique<data::TSQLPlanComptableOfficielHistorique>(2023).empty())
        << "the year before's own";

    // the balance table shows the year and the year before as the copies hold them
    Genere(2023);
    auto connection = data::TQDConnection::CreateLocal(base_->DB().Path());
    connection->Model = std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRoot));
    connection->Connect();
    // Now that 2023 has its lines, this second request for 2024 writes the copy of the year before
    // with 4000 on 706000, where the first one had left zeros.
    Genere(2024);
    const auto balance = accounting::BalanceV9Bis(*connection, accounting::kPlanComptableOfficiel, 2024,
                                                  kUtilisateur, 1, nullptr, true);
    bool trouve = false;
    for (balance->First(); !balance->Eof(); balance->Next()) {
        if (balance->Cell(balance->FieldIndex("Numero")).ToTextOr("") == "706000") {
            trouve = true;
            EXPECT_EQ(balance->Cell(balance->FieldIndex("SoldeCourant")).ToMoney(), Money::FromCents(10000));
            EXPECT_EQ(balance->Cell(balance->FieldIndex("SoldeAnterieurnMoins1")).ToMoney(),
                      Money::FromCents(4000));
        }
    }
    // The amounts are checked inside the loop, so without this flag a table lacking 706000 would
    // pass with nothing compared.
    EXPECT_TRUE(trouve);
}

TEST_P(GenereComptaTest, AYearGeneratedTwiceHasTheSameLinesAndBalances)
{
    // 25.00 received and 9.90 paid, both on the bank: 512000 ends at D2500 C990, a balance of
    // 1510, and the two entries make four lines.
    Saisie(2024, TTypeOperation::C_OPERATION_RECETTE, "706000", "512000", Money::FromCents(2500), "I706");
    const TID depense =
        Saisie(2024, TTypeOperation::C_OPERATION_DEPENSE, "601000", "512000", Money::FromCents(990));
    Genere(2024);
    const auto lignes = Lignes(2024);
    const auto officiel = Copie<data::TSQLPlanComptableOfficielUser>(2024);
    const auto interne = Copie<data::TSQLPlanComptableInterneUser>(2024);
    ASSERT_EQ(lignes.size(), 4u);
    ASSERT_EQ(officiel[1], "512000 D2500 C990 S1510");

    Genere(2024);
    EXPECT_EQ(Lignes(2024), lignes);
    EXPECT_EQ(Copie<data::TSQLPlanComptableOfficielUser>(2024), officiel);
    EXPECT_EQ(Copie<data::TSQLPlanComptableInterneUser>(2024), interne);
    // The history has to be replaced and not added to: rows appended by the second run would
    // double the list and break the equality.
    EXPECT_EQ(Historique<data::TSQLPlanComptableOfficielHistorique>(2024), officiel) << "one row per account";
    EXPECT_EQ(Historique<data::TSQLPlanComptableInterneHistorique>(2024), interne);
    EXPECT_EQ(base_->RetrieveRows<data::TSQLEcriture>({}, {}).size(), 4u) << "no line twice";

    // a deleted entry leaves the balance with its lines at the next generation
    data::TSQLSaisie supprimee;
    // The entry is marked deleted but its row stays. The next generation must drop its two lines,
    // and the bank loses the 990 of credit, going from a balance of 1510 to 2500.
    base_->Retrieve(depense, supprimee);
    supprimee.Status = foundation::TStatusSaisie::statusSupprimee;
    base_->Update(supprimee, {"Status"});
    Genere(2024);
    EXPECT_EQ(Lignes(2024).size(), 2u);
    EXPECT_EQ(Copie<data::TSQLPlanComptableOfficielUser>(2024)[1], "512000 D2500 C0 S2500");
}

TEST_P(GenereComptaTest, ARequestThatCannotRunEndsInErrorWithItsMessage)
{
    // A valid entry of the year, so that the empty list of lines checked below shows a refusal and
    // not a lack of anything to write.
    Saisie(2024, TTypeOperation::C_OPERATION_RECETTE, "706000", "512000", Money::FromCents(2500));
    // Both cases run on the same base, one after the other. They end in sgErreur, the status of a
    // request that is refused for what it asks; a failure of the work itself gives sgException, as
    // the last test of the file shows. The second sector list begins with a readable one, so it
    // takes a check of the whole text to refuse it.
    const struct {
        const char* what;
        std::function<void()> prepare;
        std::string secteurs;
        TStatusGeneration status;
        std::string message;
    } cases[] = {
        {"a closed year",
         [this] {
             data::TSQLExercices annee;
             base_->Retrieve(2024, annee);
             annee.Cloturee = true;
             base_->Update(annee, {"Cloturee"});
         },
         "(Secteur = 1)", TStatusGeneration::sgErreur,
         "L'exercice 2024 est clôturé : ses écritures ne sont plus générées"},
        {"a sector list that is not one", [] {}, "(Secteur = 1) or (1=1)", TStatusGeneration::sgErreur,
         "Liste des secteurs illisible : (Secteur = 1) or (1=1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        const TID id = Demande(2024, c.secteurs);
        EXPECT_EQ(accounting::Execute(Client(), id, attente_), TNiveauErreur::neError);
        AttendGenerationsEnCours();
        const auto fin = Ligne(id);
        EXPECT_EQ(fin.Status, c.status);
        EXPECT_EQ(fin.ErrorMessage, c.message);
        EXPECT_EQ(fin.NiveauErreurGeneration, TNiveauErreur::neError);
        EXPECT_TRUE(fin.ShowMessage);
        EXPECT_EQ(fin.MessageComplet, "Une erreur s'est produite : " + c.message);
        EXPECT_TRUE(Lignes(2024).empty()) << "nothing written";
        // Opens the year again after each case; left closed by the first one, it would make the
        // second fail for the wrong reason. The row of a fiscal year has the year as its ID.
        data::TSQLExercices annee;
        base_->Retrieve(2024, annee);
        annee.Cloturee = false;
        base_->Update(annee, {"Cloturee"});
    }
}

TEST_P(GenereComptaTest, AnUnknownOrUnreadableRequestIsRefusedBeforeAnyWork)
{
    // No request has this ID, so the client's own call throws instead of returning an error level.
    EXPECT_THROW(accounting::Execute(Client(), 999, attente_), accounting::EParametreGeneration);
    // a kind no program writes, as a hostile client could store it
    const TID illisible = Demande(2024);
    // Written with plain SQL because 9 is outside the range of TTypeGeneration, as the message
    // expected below says.
    base_->DB().Execute("UPDATE ParametreGeneration SET TypeGeneration=? WHERE ID=?",
                        {std::int64_t{9}, illisible});
    const TServeurContexte contexte{data::SignatureServiceLocale, folder_.path(), VersionDeCeServeur()};
    const struct {
        std::string id;
        std::string message;
    } cases[] = {
        {"999", "Demande de génération 999 introuvable"},
        {std::to_string(illisible), "Demande de génération " + std::to_string(illisible) +
                                        " illisible : Valeur hors limites : TTypeGeneration 9"},
        {"1 OR 1=1", "Paramètre IDParametreGeneration entier attendu"},
    };
    for (const auto& c : cases) {
        // The service is called directly, without Execute, to see the server's own answer: status
        // 400 and the text of the error. The last case starts with a valid number, so the whole
        // parameter has to be an integer, not just its beginning.
        const auto answer = TServiceRegistry::Instance().Dispatch(
            "GenereCompta", {kRoot, {{"IDParametreGeneration", c.id}}, {}, "alice", {}}, *base_, contexte);
        EXPECT_EQ(answer.Status, 400) << c.id;
        EXPECT_EQ(nlohmann::json::parse(answer.Body)["errorText"], c.message);
    }
    // The column is read with SQL, since a row of type 9 is refused as unreadable when it is taken
    // as a request. sgObsolete is the status it was stored with.
    EXPECT_EQ(base_->DB().ValueOf("SELECT Status FROM ParametreGeneration WHERE ID=?", {illisible}),
              data::SqlValue(static_cast<std::int64_t>(TStatusGeneration::sgObsolete)))
        << "a refused request is left as it was";
}

// A process killed at any moment of a whole-year generation leaves the old lines or the new
// ones, whole, with balances that agree with them, and its request ends in error at the next
// start of a server on the base.
TEST_P(GenereComptaTest, AGenerationKilledAtAnyMomentLeavesWholeLinesThatAgreeWithTheBalances)
{
    if (GetParam() != Sorte::EnProcessus) {
        GTEST_SKIP() << "the worker killed is a process of its own on the local kind";
    }
    constexpr int kSaisies = 5000;
    {
        // One transaction for the 5000 inserts: committing each one separately would make SQLite
        // sync the file 5000 times. Receipts and expenses alternate, with amounts from 1.00 to
        // 50.99, all against the bank.
        data::SqliteTransaction transaction(base_->DB());
        for (int i = 0; i < kSaisies; ++i) {
            Saisie(2024,
                   i % 2 == 0 ? TTypeOperation::C_OPERATION_RECETTE : TTypeOperation::C_OPERATION_DEPENSE,
                   i % 2 == 0 ? "706000" : "601000", "512000", Money::FromCents(100 + i));
        }
        transaction.Commit();
    }
    const auto debut = std::chrono::steady_clock::now();
    // This full run writes a first whole set of lines and measures how long the work takes, which
    // bounds the delay drawn before the first kill.
    Genere(2024);
    const auto duree = std::chrono::steady_clock::now() - debut;
    const std::string chemin = base_->DB().Path();
    const TServeurContexte contexte{data::SignatureServiceLocale, folder_.path(), VersionDeCeServeur()};
    const std::string saisies = data::TSQLRecord::SQLTableNameOf(data::TSQLSaisie::StaticClass());
    const std::string ecritures = data::TSQLRecord::SQLTableNameOf(data::TSQLEcriture::StaticClass());
    // The entries whose two lines carry their amount: none or all of them, never a part.
    const auto aJour = [&] {
        // Counts the entries that have exactly two lines of their current amount. One side of a
        // line is zero, so debit plus credit is its amount; rounding to two decimals keeps the
        // cent added or removed by the loop from failing the comparison on floating-point noise.
        return base_->DB()
            .ValueOf("SELECT COUNT(*) FROM " + saisies + " s WHERE (SELECT COUNT(*) FROM " + ecritures +
                     " e WHERE e.NumeroSaisie = s.ID AND ROUND(e.MontantDebit + e.MontantCredit, 2) = "
                     "ROUND(s.Montant, 2)) = 2")
            .value_or(data::SqlValue(std::int64_t{0}));
    };
    // The child tells on a pipe when its base is open and the work starts, and its end closes the
    // pipe: each kill falls at a random moment of the work itself, drawn over the length of the
    // last run that went to its end, so that a loaded machine moves the moments with the work.
    auto travail = std::chrono::duration_cast<std::chrono::microseconds>(duree);
    // The seed is fixed, but the delays are drawn over a measured duration, so the moments of the
    // kills still vary from one execution to another.
    std::mt19937 hasard(46);
    constexpr int kTues = 12;
    int tues = 0;
    int essai = 0;
    // Twelve runs must really be killed. A run that ends before its kill does not count and
    // another is tried, up to 36 in all, which keeps the loop finite on a machine where the work
    // often wins.
    for (; tues < kTues && essai < 3 * kTues; ++essai) {
        SCOPED_TRACE("essai " + std::to_string(essai));
        // every entry changes, so that each run has all of its lines to write again
        base_->DB().Execute("UPDATE " + saisies + " SET Montant = Montant + ?",
                            {essai % 2 == 0 ? 0.01 : -0.01});
        const TID id = Demande(2024);
        const auto attente = std::chrono::microseconds(
            std::uniform_int_distribution<std::int64_t>(0, travail.count())(hasard));
        // The pipe carries two signals from the child: one byte when it is ready, then the closing
        // of its end when the process is gone, whatever the way it ended.
        int tube[2];
        ASSERT_EQ(::pipe(tube), 0);
        const pid_t enfant = ::fork();
        ASSERT_GE(enfant, 0);
        if (enfant == 0) {
            ::close(tube[0]);
            // The child opens a connection of its own: an SQLite connection must not be carried
            // across a fork. It leaves through _exit, so that neither the fixture's destructors
            // nor the rest of the test run run a second time in it.
            data::TSQLRestLocal base(chemin, data::CreateModelArdela(kRoot));
            const char pret = 1;
            if (::write(tube[1], &pret, 1) != 1) {
                ::_exit(1);
            }
            GenereCompta({kRoot,
                          {{"IDParametreGeneration", std::to_string(id)}},
                          {},
                          "alice",
                          {kUtilisateur, "SUID-alice", "alice"}},
                         base, contexte);
            // GenereCompta hands the work to a worker, so the child has to wait for it; leaving at
            // once would end the process, and the worker with it.
            AttendGenerationsEnCours();
            ::_exit(0);
        }
        ::close(tube[1]);
        char pret = 0;
        // Returns 1 on the ready byte and 0 if the child died before writing it. The 0 is possible
        // only because the parent has closed its own writing end just above; with that end open,
        // this read would block.
        const bool demarre = ::read(tube[0], &pret, 1) == 1;
        const auto depart = std::chrono::steady_clock::now();
        // The one byte has been read already, so what can still wake the poll is the hang-up when
        // the child's end closes. A result of 1 thus means that the run finished, 0 that the delay
        // ran out first.
        pollfd fermeture{tube[0], POLLIN, 0};
        // Splits microseconds into seconds and nanoseconds: 1,250,000 becomes 1 second and 250,000
        // × 1000 = 250,000,000 nanoseconds.
        const timespec delai{static_cast<time_t>(attente.count() / 1000000),
                             static_cast<long>(attente.count() % 1000000) * 1000};
        const bool finie = demarre && ::ppoll(&fermeture, 1, &delai, nullptr) == 1;
        if (finie) {
            travail = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                            depart);
        }
        ::kill(enfant, SIGKILL);
        ::close(tube[0]);
        // The kill is sent even to a child that has ended: until waitpid collects it, its process
        // ID cannot be given to another process. Collecting it comes before the ASSERT below, so a
        // failure leaves no child behind.
        int etat = 0;
        ::waitpid(enfant, &etat, 0);
        ASSERT_TRUE(demarre) << "the child ended before its work";
        // WIFSIGNALED rules out a child that ended by itself between the end of the delay and the
        // signal; such a run was not interrupted and is not counted.
        tues += !finie && WIFSIGNALED(etat) ? 1 : 0;

        // Does what a server does when it starts on the base: a request left at sgEnCours by a
        // dead worker is closed as an exception, while one that no worker had taken keeps its
        // status.
        TermineGenerationsInterrompues(*base_, contexte);
        const auto fin = Ligne(id);
        EXPECT_NE(fin.Status, TStatusGeneration::sgEnCours);
        const auto lignes = std::get<std::int64_t>(aJour());
        EXPECT_TRUE(lignes == 0 || lignes == kSaisies)
            << lignes << " entries of " << kSaisies << " regenerated";
        if (fin.Status == TStatusGeneration::sgValide) {
            EXPECT_EQ(lignes, kSaisies);
        } else if (fin.Status == TStatusGeneration::sgObsolete) {
            // killed before its worker took the request: it waits, as asked, over the old lines
            EXPECT_EQ(lignes, 0);
        } else {
            // The worker had taken the request and was cut before marking its end. The lines can
            // be the old or the new ones here, so only their wholeness, checked above, is
            // required.
            EXPECT_EQ(fin.Status, TStatusGeneration::sgException);
            EXPECT_THAT(fin.ErrorMessage, ::testing::HasSubstr("interrompue"));
        }
        // the balances agree with the lines, whatever the lines are
        const auto totaux = TotauxParCompte(base_->DB(), "Compte", "(Exercice=2024)", {});
        // Limited to terminal accounts, as these are the accounts that the lines name; parents
        // have no total of their own in totaux. An account without lines, 530000 in this test, is
        // compared with empty totals.
        for (const auto& compte : base_->RetrieveRows<data::TSQLPlanComptableOfficielUser>(
                 "(Exercice=2024) AND (Utilisateur=?) AND (CompteTerminal=1)", {Value(kUtilisateur)})) {
            const auto total = totaux.count(compte.Numero) ? totaux.at(compte.Numero) : TotauxCompte{};
            EXPECT_EQ(compte.TotalDebit, total.Debit) << compte.Numero;
            EXPECT_EQ(compte.TotalCredit, total.Credit) << compte.Numero;
        }
    }
    EXPECT_EQ(tues, kTues) << "runs killed before their end, in " << essai << " runs";
}

TEST_P(GenereComptaTest, EachSaveMovesTheBalancesAsARebuildOfTheYearWould)
{
    if (GetParam() != Sorte::EnProcessus) {
        GTEST_SKIP() << "a save's handler is the same on both kinds";
    }
    const TID ancienne =
        Saisie(2023, TTypeOperation::C_OPERATION_RECETTE, "706000", "512000", Money::FromCents(4000), "I706");
    const TID loyer = Saisie(2024, TTypeOperation::C_OPERATION_DEPENSE, "601000", "512000",
                             Money::FromCents(1200), {}, "A1");
    // The copies and histories must exist before the first save, as each case moves them and is
    // then compared with them.
    Genere(2024);
    data::THmacSignatureService signataire(kCle);
    // the figures of every copy and history that the year's request wrote
    const auto soldes = [&] {
        std::vector<std::string> figures;
        // The order of the parts is fixed so that two calls can be compared as a whole. The texts
        // hold neither the year nor the chart, so a figure looked for with Contains may come from
        // any part; the equality after the rebuild is the strict check.
        for (auto partie :
             {Copie<data::TSQLPlanComptableOfficielUser>(2024),
              Copie<data::TSQLPlanComptableInterneUser>(2024), Copie<data::TSQLPlanAnalytique1User>(2024),
              Copie<data::TSQLPlanComptableOfficielUser>(2023),
              Historique<data::TSQLPlanComptableOfficielHistorique>(2024),
              Historique<data::TSQLPlanComptableInterneHistorique>(2024)}) {
            figures.insert(figures.end(), partie.begin(), partie.end());
        }
        return figures;
    };
    // Reads the entry, changes it and writes it back, without touching its lines: the call to
    // GenereLignes in the loop below is what brings the ledger and the balances up to date.
    const auto change = [&](TID id, const std::function<void(data::TSQLSaisie&)>& modifie) {
        data::TSQLSaisie saisie;
        EXPECT_TRUE(base_->Retrieve(id, saisie));
        modifie(saisie);
        base_->Update(saisie);
        return id;
    };
    // Set by the first case and used by the next two, so the cases cannot be reordered or run
    // alone.
    TID recette = 0;
    struct Cas {
        const char* what;
        std::function<TID()> sauve;
        const char* compte; // a figure the save must show
    };
    // Each case starts from the state the one before left. The receipt of 5000 becomes 7500 and
    // moves from the bank to the cash; dropping its code leaves A1 with the 1200 of the rent; that
    // expense goes to zero and comes back; the entry of 2023 goes from 4000 to 4100.
    const std::vector<Cas> cas = {
        {"a new receipt",
         [&] {
             recette = Saisie(2024, TTypeOperation::C_OPERATION_RECETTE, "706000", "512000",
                              Money::FromCents(5000), "I706", "A1");
             return recette;
         },
         "706000 D0 C5000 S5000"},
        {"its amount and account changed",
         [&] {
             return change(recette, [](auto& s) {
                 s.Montant = Money::FromCents(7500);
                 s.ModePaiement = "530000";
             });
         },
         "530000 D7500 C0 S7500"},
        {"its analytic code dropped",
         [&] { return change(recette, [](auto& s) { s.CodeAnalytique1 = "9999"; }); }, "A1 D1200 C0 S-1200"},
        {"an expense deleted",
         [&] {
             return change(loyer, [](auto& s) { s.Status = foundation::TStatusSaisie::statusSupprimee; });
         },
         "601000 D0 C0 S0"},
        {"the expense restored",
         [&] {
             return change(loyer, [](auto& s) { s.Status = foundation::TStatusSaisie::statusBrouillard; });
         },
         "601000 D1200 C0 S1200"},
        {"an entry of the year before changed",
         [&] { return change(ancienne, [](auto& s) { s.Montant = Money::FromCents(4100); }); },
         "706000 D0 C4100 S4100"},
        {"an entry of a sector the request leaves out",
         [&] {
             const TID id =
                 Saisie(2024, TTypeOperation::C_OPERATION_RECETTE, "706000", "512000", Money::FromCents(999));
             // The entry is moved to sector 2 before any line is generated for it, so its 999 must
             // not reach the balances: 706000 stays at 7500.
             return change(id, [](auto& s) { s.Secteur.value = 2; });
         },
         "706000 D0 C7500 S7500"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.what);
        const auto avant = soldes();
        const TID id = c.sauve();
        // The lines and the balances they move are committed together by the caller.
        data::SqliteTransaction transaction(base_->DB());
        ASSERT_EQ(GenereLignes(*base_, signataire, "Saisie", {id}), 0);
        transaction.Commit();
        const auto apres = soldes();
        EXPECT_THAT(apres, ::testing::Contains(c.compte));
        // the rebuild of the whole year finds nothing to change
        Genere(2024);
        // The balances moved by one save must equal those of a full generation that follows. Since
        // this rebuild also becomes the start of the next case, a gap is reported under the save
        // that caused it.
        EXPECT_EQ(soldes(), apres) << "before the save:\n" << ::testing::PrintToString(avant);
    }
}

INSTANTIATE_TEST_SUITE_P(DeuxSortes, GenereComptaTest, ::testing::Values(Sorte::EnProcessus, Sorte::Standin),
                         [](const auto& sorte) {
                             return sorte.param == Sorte::EnProcessus ? std::string("EnProcessus")
                                                                      : std::string("Standin");
                         });

// A failure of the work itself, here the server's signer, ends the request as an exception.
TEST(GenereCompta, AFailureOfTheWorkEndsInExceptionNeverInSuccess)
{
    RegisterServerLayer();
    ardela::testing::TempFolder folder;
    const auto membres = ardela::testing::CreateMemberBase((folder.path() / "membres.s3db").string(), kRoot);
    auto& base = *membres;
    data::testing::AjouteUtilisateurBase(base, "alice", "SUID-alice", 1, false, kUtilisateur);
    base.SetSessionUser("alice");
    ardela::testing::AddDefaultFiscalYear(base, 2024);
    for (const char* numero : {"706000", "512000"}) {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.Exercice.value = 2024;
        compte.CompteTerminal = true;
        base.Add(compte);
    }
    data::TSQLSaisie saisie;
    saisie.Origine = TTypeOperation::C_OPERATION_RECETTE;
    saisie.CodeArticle = "706000";
    saisie.ModePaiement = "512000";
    saisie.Montant = Money::FromCents(100);
    saisie.DateOperation = EncodeDate(2024, 2, 3);
    saisie.Exercice.value = 2024;
    base.Add(saisie);
    // Clears the key once the base is filled. Storing the request needs no signature, so the
    // failure comes later, in the worker, when it has a line to sign.
    data::SetSignatureSettings({});
    const TID id = accounting::EnregistreParam(base, TTypeGeneration::tgTout,
                                               foundation::TPeriodeGeneration::pgToutExercice, 2024,
                                               EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), kUtilisateur,
                                               "", false, foundation::TGEOption::geoDateOp);
    accounting::TAttenteGeneration attente;
    attente.Pause = [](std::chrono::milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    // The client gets the same error level as for a refused request; the stored status is what
    // tells the two apart, sgException here. No line may remain, since it would be unsigned.
    EXPECT_EQ(accounting::Execute(base, id, attente), TNiveauErreur::neError);
    AttendGenerationsEnCours();
    data::TSQLParametreGeneration fin;
    ASSERT_TRUE(base.Retrieve(id, fin));
    EXPECT_EQ(fin.Status, TStatusGeneration::sgException);
    EXPECT_EQ(fin.ErrorMessage, "Aucune clé de signature n'est configurée pour les bases locales");
    EXPECT_TRUE(base.RetrieveRows<data::TSQLEcriture>({}, {}).empty());
    data::testing::ResetProcessState();
}

} // namespace
} // namespace ardela::server
