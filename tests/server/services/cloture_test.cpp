// The closing of a month and of a year by the server: requested as the program requests it,
// in process and through the stand-in, what it refuses, what a closed period then refuses to any
// writer, and a closing killed at any moment.
#include "accounting/generation/parametre_generation.h"
#include "data/errors/qd_exceptions.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/orm/sql_batch.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "server/directory/directory_services.h"
#include "server/registration.h"
#include "server/services/genere_compta.h"
#include "server/services/genere_ecritures.h"
#include "standin_server.h"
#include "testing/data/base_users.h"
#include "testing/data/process_state.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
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
using foundation::TStatusSaisie;
using foundation::TTypeGeneration;
using foundation::TTypeOperation;
using foundation::Value;

// Serves as the name of the base file, asso.s3db, and as the root of the model, so the fixture's
// own base and its clients are opened on the same file with the same root.
constexpr const char* kRacine = "asso";
constexpr const char* kMotDePasse = "mot de passe assez long";
constexpr const char* kTresorier = "tresorier@asso.fr";
constexpr const char* kComptable = "comptable@asso.fr";

enum class Sorte { EnProcessus, Standin };

// A member base with the years 2023 (closed) and 2024, a small chart, and entries of February,
// March and April 2024 with their lines; the treasurer holds every right, the bookkeeper the
// accounting rights only.
class ClotureTest : public ::testing::Test {
protected:
    ClotureTest()
    {
        RegisterServerLayer();
        // The password salt and the signature key are static settings, in place before the users
        // and the entries are written; the destructor resets them.
        data::TSQLUtilisateurBase::SetPasswordSalt(std::string(33, 's'));
        data::SetSignatureSettings({std::string(48, 'k')});
        base_ = ardela::testing::CreateMemberBase(Fichier(), kRacine);
        data::TSQLSecteur::InitializeTable(*base_);
        tresorier_ = data::testing::AjouteUtilisateurBase(*base_, kTresorier, "SUID-T", 1).ID;
        comptable_ = data::testing::AjouteUtilisateurBase(*base_, kComptable, "SUID-C", 1, true).ID;
        // The bookkeeper gets the accounting rights on sector 1 and nothing on the chart of
        // accounts, which is why a closing she asks for is refused.
        data::TSQLDroitsSecteur droits;
        droits.SUIDUtilisateurBase = "SUID-C";
        droits.Secteur.value = 1;
        droits.DroitsCompta =
            data::TDroitsCompta{data::TDroitCompta::dcLecture, data::TDroitCompta::dcEdition,
                                data::TDroitCompta::dcAjout, data::TDroitCompta::dcSuppression};
        base_->Add(droits);
        for (const char* logon : {kTresorier, kComptable}) {
            EnregistreMotDePasse(folder_.path(), logon, kMotDePasse);
        }
        for (const int annee : {2023, 2024}) {
            ardela::testing::AddDefaultFiscalYear(*base_, annee);
            Compte(annee, "706000", true);
            Compte(annee, "512000", false);
        }
        // A year can be closed only when the one before it is, so 2023 is marked closed directly;
        // one of the refusal cases takes this mark away.
        base_->DB().Execute("UPDATE Exercices SET Cloturee=1 WHERE ID=2023");
        // The first three entries of a new base take the identifiers 1 to 3. The refusal test
        // depends on it: it expects a faulty entry to be number 4 and cleans up with "ID>3".
        fevrier_ = Saisie(EncodeDate(2024, 2, 10), 100);
        mars_ = Saisie(EncodeDate(2024, 3, 15), 200);
        avril_ = Saisie(EncodeDate(2024, 4, 10), 300);
        // Each entry gives two lines, numbered after it: entry 1 yields "1-1" and "1-2".
        GenereLignes(*base_, *data::SignatureServiceLocale(), "Saisie", {fevrier_, mars_, avril_});
        // Ignores the delay it is given and sleeps two milliseconds, so that waiting for a
        // generation does not slow the tests down.
        attente_.Pause = [](std::chrono::milliseconds) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
    }

    ~ClotureTest() override
    {
        // The wait comes first: a generation still running would lose the settings it uses, and
        // then the folder its base lives in.
        AttendGenerationsEnCours();
        data::testing::ResetProcessState();
    }

    std::string Fichier() const { return (folder_.path() / (std::string(kRacine) + ".s3db")).string(); }

    void Compte(int annee, const std::string& numero, bool credit)
    {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.Exercice.value = annee;
        compte.CompteTerminal = true;
        compte.Credit = credit;
        base_->Add(compte);
    }

    // Writes straight through the fixture's base and not through a client. The year is 2024
    // whatever the date, and the amount is given in whole euros: 100 is stored as 10000 cents. No
    // lines are generated here, and an account missing from the chart, such as 706999, gives an
    // entry that a closing reports as an error.
    TID Saisie(foundation::TDateTime date, std::int64_t euros, const std::string& compte = "706000")
    {
        data::TSQLSaisie saisie;
        saisie.Origine = TTypeOperation::C_OPERATION_RECETTE;
        saisie.CodeArticle = compte;
        saisie.ModePaiement = "512000";
        saisie.Montant = Money::FromCents(euros * 100);
        saisie.Libelle = "Don";
        saisie.DateOperation = date;
        saisie.Exercice.value = 2024;
        saisie.Secteur.value = 1;
        saisie.CodeAnalytique1 = "9999";
        return base_->Add(saisie);
    }

    // A client logged in as that user: the local kind in process, or over the stand-in.
    std::unique_ptr<data::TSQLRest> Client(Sorte sorte, const std::string& logon)
    {
        if (sorte == Sorte::EnProcessus) {
            // A second connection on the same file, so what the client writes is read back through
            // base_.
            auto local = std::make_unique<data::TSQLRestLocal>(
                Fichier(), std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine)), true);
            local->SetSessionUser(logon);
            return local;
        }
        // Started at the first HTTP client and kept until the end of the test; later clients reuse
        // its port.
        if (!standin_) {
            standin_ = std::make_unique<standin::StandinServer>(folder_.path());
            port_ = standin_->Start();
        }
        auto http = std::make_unique<data::TSQLRestHttp>(
            std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine)), "127.0.0.1", port_,
            false);
        EXPECT_TRUE(http->SynchronizeServerTime());
        const auto hash = http->GetHassPassword(logon, kMotDePasse);
        // The hash is tested before it is used, so a failed request for it is reported as a failed
        // login and not dereferenced.
        EXPECT_TRUE(hash && http->SetUser(logon, *hash));
        return http;
    }

    // The closing as the wizard asks for it: every sector, up to `fin` or the whole year.
    TNiveauErreur Clos(data::TSQLRest& client, TID utilisateur, foundation::TDateTime fin,
                       bool annuelle = false, int annee = 2024)
    {
        // A closing takes two steps: the request is stored as a row, then its execution is asked
        // for by identifier. For a whole year the period type decides, and callers pass an empty
        // `fin`.
        const TID id = accounting::EnregistreParam(client, TTypeGeneration::tgCloture,
                                                   annuelle ? foundation::TPeriodeGeneration::pgToutExercice
                                                            : foundation::TPeriodeGeneration::pgDates,
                                                   annee, EncodeDate(annee, 1, 1), fin, utilisateur,
                                                   accounting::ListeTousSecteur(client), false,
                                                   foundation::TGEOption::geoDateOp);
        // Kept so that Demande() can read back the status and the message of the latest request.
        demande_ = id;
        const auto niveau = accounting::Execute(client, id, attente_);
        // The base is read only after background work has ended, otherwise the checks could see a
        // closing half way.
        AttendGenerationsEnCours();
        return niveau;
    }

    // A year's row has the year itself as identifier, so 2024 is fetched directly.
    data::TSQLExercices Annee(int annee = 2024)
    {
        data::TSQLExercices exercice;
        EXPECT_TRUE(base_->Retrieve(annee, exercice));
        return exercice;
    }

    TStatusSaisie Statut(TID saisie)
    {
        data::TSQLSaisie ligne;
        EXPECT_TRUE(base_->Retrieve(saisie, ligne));
        return ligne.Status;
    }

    // The closing numbers of the lines of the year in number order, 0 for none.
    std::vector<std::string> Numeros()
    {
        std::vector<std::string> numeros;
        for (const auto& ligne :
             base_->RetrieveRows<data::TSQLEcriture>("Exercice=2024 ORDER BY DateOperation, ID", {})) {
            // Gives for example "1-1:1 close" for a closed first line with closing number 1, and
            // "3-1:0" for an open one. Rows come in date order and not by closing number, so
            // comparing the list also checks that numbers follow the dates.
            numeros.push_back(ligne.Numero + ":" + std::to_string(ligne.NumeroCloture.value_or(0)) +
                              (ligne.Status == TStatusSaisie::statusCloturee ? " close" : ""));
        }
        return numeros;
    }

    // The findings of 2024 as "<test> <table>(<row>) <message>", for example "1 Saisie(4) Le
    // compte 706999 ...". They are sorted by test and then by identifier, so that a whole list can
    // be compared.
    std::vector<std::string> Constats()
    {
        std::vector<std::string> constats;
        for (const auto& ligne : base_->RetrieveRows<data::TSQLLogGeneration>(
                 "(Exercice=2024) ORDER BY IdTestGeneration, ID", {})) {
            constats.push_back(std::to_string(ligne.IdTestGeneration) + " " + ligne.TableReference + "(" +
                               ligne.IDReference + ") " + ligne.Message);
        }
        return constats;
    }

    // The closings the audit trail holds, as "<code> <year> <user> <action>".
    std::vector<std::string> Clotures()
    {
        std::vector<std::string> clotures;
        // Code 50 is the closing of a period and 60 the closing of a year; other records of the
        // trail are left out.
        for (const auto& ligne :
             base_->RetrieveRows<data::TSQLPisteAudit>("(Code IN (50, 60)) ORDER BY ID", {})) {
            clotures.push_back(std::to_string(ligne.Code) + " " + std::to_string(ligne.Exercice.value) + " " +
                               ligne.CreatedUser + " " + ligne.Action);
        }
        return clotures;
    }

    data::TSQLParametreGeneration Demande()
    {
        data::TSQLParametreGeneration demande;
        EXPECT_TRUE(base_->Retrieve(demande_, demande));
        return demande;
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TSQLRestLocal> base_;
    std::unique_ptr<standin::StandinServer> standin_;
    int port_ = 0;
    TID tresorier_ = 0;
    TID comptable_ = 0;
    TID fevrier_ = 0;
    TID mars_ = 0;
    TID avril_ = 0;
    // The request of the last call to Clos(), 0 until there is one.
    TID demande_ = 0;
    accounting::TAttenteGeneration attente_;
};

// Runs each of its tests once for each kind of client, on the same data.
class ClotureSortesTest : public ClotureTest, public ::testing::WithParamInterface<Sorte> {};

// March closed: its entries and lines are closed and numbered in date order, April stays open;
// then no writer changes March, whatever route and values it sends, and April is written.
TEST_P(ClotureSortesTest, AClosedMonthRefusesEveryChangeAndTheNextMonthIsWritten)
{
    auto tresorier = Client(GetParam(), kTresorier);
    ASSERT_EQ(Clos(*tresorier, tresorier_, EncodeDate(2024, 3, 31)), TNiveauErreur::neNone)
        << Demande().ErrorMessage;
    EXPECT_EQ(Demande().Status, TStatusGeneration::sgValide);
    // A closed month only moves the closing date forward; the year itself stays open, which leaves
    // April writable.
    EXPECT_EQ(Annee().DateFinPeriodeCloture, EncodeDate(2024, 3, 31));
    EXPECT_FALSE(Annee().Cloturee);
    EXPECT_EQ(Statut(fevrier_), TStatusSaisie::statusCloturee);
    EXPECT_EQ(Statut(mars_), TStatusSaisie::statusCloturee);
    EXPECT_EQ(Statut(avril_), TStatusSaisie::statusBrouillard);
    const auto f = std::to_string(fevrier_);
    const auto m = std::to_string(mars_);
    const auto a = std::to_string(avril_);
    // The two lines of February take 1 and 2, those of March 3 and 4; April is beyond the closing
    // date and keeps no number.
    EXPECT_THAT(Numeros(), ::testing::ElementsAre(f + "-1:1 close", f + "-2:2 close", m + "-1:3 close",
                                                  m + "-2:4 close", a + "-1:0", a + "-2:0"));

    if (GetParam() == Sorte::EnProcessus) {
        return; // the local store writes as the server does; the routes are the stand-in's
    }
    // Sends the date alone, so a refusal has to come from the new date: the April entry it is used
    // on is itself still open.
    const auto enMars = [&](data::TSQLRest& rest, TID id) {
        data::TSQLSaisie saisie;
        ASSERT_TRUE(rest.Retrieve(id, saisie));
        saisie.DateOperation = EncodeDate(2024, 3, 20);
        rest.Update(saisie, {"DateOperation"});
    };
    const auto nouvelle = [](data::TSQLRest& rest, foundation::TDateTime date) {
        data::TSQLSaisie saisie;
        saisie.Exercice.value = 2024;
        saisie.Secteur.value = 1;
        saisie.DateOperation = date;
        saisie.Libelle = "nouvelle";
        rest.Add(saisie);
    };
    // Each case is one write by one route: record, batch or SQL. `servi` says whether it must go
    // through (200) or be refused (403). The cases run in order on the same base, so an accepted
    // write is still there for the next ones.
    const struct {
        const char* quoi;
        bool servi;
        std::function<void(data::TSQLRest&)> fait;
    } cas[] = {
        {"an entry added in March", false,
         [&](data::TSQLRest& rest) { nouvelle(rest, EncodeDate(2024, 3, 20)); }},
        {"an entry of March changed", false,
         [&](data::TSQLRest& rest) {
             data::TSQLSaisie saisie;
             // A fatal assertion inside a lambda leaves only the lambda; the loop then goes on and
             // judges the case by its status.
             ASSERT_TRUE(rest.Retrieve(mars_, saisie));
             saisie.Libelle = "réécrite";
             rest.Update(saisie, {"Libelle"});
         }},
        {"an entry of March reopened and moved to April", false,
         [&](data::TSQLRest& rest) {
             data::TSQLSaisie saisie;
             ASSERT_TRUE(rest.Retrieve(mars_, saisie));
             // Sends an open status and an April date together: the refusal must rest on the
             // stored row, not on the values received, which taken alone describe a writable
             // entry.
             saisie.Status = TStatusSaisie::statusBrouillard;
             saisie.DateOperation = EncodeDate(2024, 4, 2);
             rest.Update(saisie, {"Status", "DateOperation"});
         }},
        {"an entry of April moved into March", false, [&](data::TSQLRest& rest) { enMars(rest, avril_); }},
        {"an entry of March deleted", false,
         [&](data::TSQLRest& rest) {
             data::TSQLBatch lot(rest, data::TSQLSaisie::StaticClass());
             lot.Delete(mars_);
             rest.BatchSend(lot);
         }},
        {"a line of March changed", false,
         [&](data::TSQLRest& rest) {
             rest.Execute("UPDATE Ecriture SET MontantCredit=1 WHERE NumeroSaisie=" + m);
         }},
        {"the entries of the year by SQL", false,
         [](data::TSQLRest& rest) { rest.Execute("UPDATE Saisie SET Libelle='SQL' WHERE Exercice=2024"); }},
        {"an entry of April moved into March by SQL", false,
         [&](data::TSQLRest& rest) {
             rest.Execute("UPDATE Saisie SET DateOperation='2024-03-20T00:00:00' WHERE ID=" + a);
         }},
        {"the lines of March deleted by SQL", false,
         [](data::TSQLRest& rest) { rest.Execute("DELETE FROM Ecriture WHERE NumeroCloture IS NOT NULL"); }},
        {"a receipt number changed once written", false,
         [&](data::TSQLRest& rest) {
             data::TSQLSaisie saisie;
             ASSERT_TRUE(rest.Retrieve(fevrier_, saisie));
             // February is given number 7 just before the loop, so 8 would replace a number
             // already written.
             saisie.NumCerfa = 8;
             rest.Update(saisie, {"NumCerfa"});
         }},
        {"a receipt's first number on an entry of March, its status kept", true,
         [&](data::TSQLRest& rest) {
             data::TSQLSaisie saisie;
             ASSERT_TRUE(rest.Retrieve(mars_, saisie));
             // The March entry has no receipt number yet, so this is a first one. It is the one
             // change in the table that a closed entry accepts, with its status sent back as it
             // was read.
             saisie.NumCerfa = 12;
             rest.Update(saisie, {"NumCerfa", "Status", "Signature"});
         }},
        {"an entry added in April", true,
         [&](data::TSQLRest& rest) { nouvelle(rest, EncodeDate(2024, 4, 20)); }},
        {"an entry of April changed by SQL", true,
         [&](data::TSQLRest& rest) { rest.Execute("UPDATE Saisie SET Libelle='avril' WHERE ID=" + a); }},
    };
    // February's donation already has its receipt
    base_->DB().Execute("UPDATE Saisie SET NumCerfa=7 WHERE ID=?", {fevrier_});
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        // Both tables are taken whole before each case, so a refused write that changed some rows
        // before failing would show. The SQL statement over the whole year is such a case, as it
        // touches closed and open entries alike.
        const std::string avant =
            base_->ExecuteJson("SELECT * FROM Saisie") + base_->ExecuteJson("SELECT * FROM Ecriture");
        // Stays at 200 unless the client raises a connection error, whose code replaces it.
        int statut = 200;
        try {
            c.fait(*tresorier);
        } catch (const data::EQDConnection& e) {
            statut = e.code();
        }
        EXPECT_EQ(statut, c.servi ? 200 : 403);
        if (!c.servi) {
            EXPECT_EQ(base_->ExecuteJson("SELECT * FROM Saisie") +
                          base_->ExecuteJson("SELECT * FROM Ecriture"),
                      avant)
                << "nothing written";
        }
    }
    // the server's own generation keeps the closed lines and refuses a new entry of March
    const TID tardive = Saisie(EncodeDate(2024, 3, 28), 50);
    GenereLignes(*base_, *data::SignatureServiceLocale(), "Saisie", {mars_, tardive});
    EXPECT_THAT(Numeros(), ::testing::Contains(m + "-1:3 close"));
    EXPECT_THAT(Constats(), ::testing::Contains(::testing::HasSubstr("période cloturée")));
}

// The year closed once its end is past: every entry closed, the year locked, its history written.
TEST_P(ClotureSortesTest, AClosedYearIsLockedWithItsHistory)
{
    auto tresorier = Client(GetParam(), kTresorier);
    // March is closed first so that the year's closing has to carry on from an existing one: its
    // numbers start at 5, after the four given to February and March.
    ASSERT_EQ(Clos(*tresorier, tresorier_, EncodeDate(2024, 3, 31)), TNiveauErreur::neNone);
    // No end date is given; the closing date checked below, 31 December, comes from the year.
    ASSERT_EQ(Clos(*tresorier, tresorier_, {}, true), TNiveauErreur::neNone) << Demande().ErrorMessage;
    EXPECT_TRUE(Annee().Cloturee);
    EXPECT_EQ(Annee().DateFinPeriodeCloture, EncodeDate(2024, 12, 31));
    EXPECT_EQ(Statut(avril_), TStatusSaisie::statusCloturee);
    const auto a = std::to_string(avril_);
    EXPECT_THAT(Numeros(), ::testing::ElementsAre(::testing::_, ::testing::_, ::testing::_, ::testing::_,
                                                  a + "-1:5 close", a + "-2:6 close"));
    data::TSQLPlanComptableOfficielHistorique produits;
    ASSERT_TRUE(base_->Retrieve("(Exercice=2024) AND (Secteur=1) AND (Numero='706000')", {}, produits));
    // The three entries credit the same account: 100 + 200 + 300 euros, or 60000 cents. The
    // balance of this credit account is expected positive.
    EXPECT_EQ(produits.TotalCredit, Money::FromCents(60000));
    EXPECT_EQ(produits.SoldeCourant, Money::FromCents(60000));
    // each closing is in the trail under the user who asked for it
    const std::string t = kTresorier;
    // Exactly two records, in the order the closings were made, under the user's logon for both
    // kinds of client.
    EXPECT_THAT(Clotures(), ::testing::ElementsAre("50 2024 " + t + " TPACloturePeriode",
                                                   "60 2024 " + t + " TPAClotureExercice"));
}

INSTANTIATE_TEST_SUITE_P(DeuxSortes, ClotureSortesTest, ::testing::Values(Sorte::EnProcessus, Sorte::Standin),
                         [](const auto& sorte) {
                             return sorte.param == Sorte::EnProcessus ? std::string("EnProcessus")
                                                                      : std::string("Standin");
                         });

// What stops a closing, each with what the request and the findings say; nothing is closed.
TEST_F(ClotureTest, AClosingThatCannotBeDoneLeavesTheYearAsItWasAndSaysWhy)
{
    const struct {
        const char* quoi;
        // Runs before the base is photographed, so what it changes does not count as an effect of
        // the closing.
        std::function<void()> prepare;
        const char* logon;
        foundation::TDateTime fin;
        bool annuelle;
        int annee;
        // Left empty when the refusal writes no message to check; the request's status is then not
        // looked at either.
        std::string message;
        // The full list of findings expected; an empty one means the closing must add none.
        std::vector<std::string> constats;
    } cas[] = {
        {"a user who does not manage the chart",
         [] {},
         kComptable,
         EncodeDate(2024, 3, 31),
         false,
         2024,
         "",
         {}},
        {"the year before not closed",
         [this] { base_->DB().Execute("UPDATE Exercices SET Cloturee=0 WHERE ID=2023"); },
         kTresorier,
         EncodeDate(2024, 3, 31),
         false,
         2024,
         "La clôture de l'exercice 2024 est refusée : 1 erreur(s) à corriger (messages de génération)",
         {"8 Exercices(2023) L'exercice précédent (2023) n'est pas clôturé."}},
        {"an entry of the period in error",
         [this] { Saisie(EncodeDate(2024, 3, 2), 10, "706999"); },
         kTresorier,
         EncodeDate(2024, 3, 31),
         false,
         2024,
         "La clôture de l'exercice 2024 est refusée : 1 erreur(s) à corriger (messages de génération)",
         {"1 Saisie(4) Le compte 706999 n'existe pas dans le plan comptable officiel de l'exercice 2024."}},
        {"a date outside the year",
         [] {},
         kTresorier,
         EncodeDate(2025, 1, 31),
         false,
         2024,
         "La date de fin de la clôture (31/01/2025) n'est pas dans l'exercice 2024",
         {}},
        {"the whole year before its end",
         [this] { ardela::testing::AddDefaultFiscalYear(*base_, 2099); },
         kTresorier,
         {},
         true,
         2099,
         "Vous ne pouvez pas clôturer une base avant la fin de son exercice",
         {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        c.prepare();
        // Holds what a closing would change: statuses, closing dates and numbers, amounts, and the
        // years. StatusErreur is not part of it, since checking entries may set it on a refused
        // closing; it is put back to 0 at the end of each case.
        const auto etat = [this] {
            return base_->ExecuteJson("SELECT ID, Status, DateCloture FROM Saisie ORDER BY ID") +
                   base_->ExecuteJson(
                       "SELECT Numero, NumeroCloture, Status, MontantDebit, MontantCredit FROM "
                       "Ecriture ORDER BY Numero") +
                   base_->ExecuteJson("SELECT * FROM Exercices ORDER BY ID");
        };
        const std::string avant = etat();
        auto client = Client(Sorte::EnProcessus, c.logon);
        // The comparison goes through std::string so that it looks at the text and not at the
        // pointers.
        const TID utilisateur = c.logon == std::string(kTresorier) ? tresorier_ : comptable_;
        EXPECT_EQ(Clos(*client, utilisateur, c.fin, c.annuelle, c.annee), TNiveauErreur::neError);
        EXPECT_EQ(etat(), avant) << "nothing closed";
        EXPECT_THAT(Clotures(), ::testing::IsEmpty());
        // Reads 2024 in each case, including the one that asks for 2099: a refusal must not put a
        // closing date on another year.
        EXPECT_TRUE(Annee().DateFinPeriodeCloture.IsNoDate());
        if (!c.message.empty()) {
            EXPECT_EQ(Demande().Status, TStatusGeneration::sgErreur);
            EXPECT_EQ(Demande().ErrorMessage, c.message);
        }
        EXPECT_EQ(Constats(), c.constats);
        // put back for the next case
        base_->DB().Execute("UPDATE Exercices SET Cloturee=1 WHERE ID=2023");
        // Keeps the three entries of the constructor and removes those added by a case, so the
        // next one starts from the same data.
        base_->DB().Execute("DELETE FROM Saisie WHERE ID>3");
        base_->DB().Execute("DELETE FROM LogGeneration");
        base_->DB().Execute("UPDATE Saisie SET StatusErreur=0");
    }
}

// A process killed at any moment of a closing leaves the old closing date with nothing closed,
// or the new one with every entry and line of the period closed and numbered.
TEST_F(ClotureTest, AClosingKilledAtAnyMomentIsDoneWholeOrNotAtAll)
{
    // Enough entries for a closing to last long enough to be killed inside it.
    constexpr int kSaisies = 3000;
    {
        // One transaction for all the insertions, so that SQLite commits once and not for each
        // entry.
        data::SqliteTransaction transaction(base_->DB());
        for (int i = 0; i < kSaisies; ++i) {
            // Spreads the entries from January to April on days 1 to 28, which exist in each
            // month: i = 5 gives 6 February and 6 euros. A quarter of them fall in April and must
            // stay open.
            Saisie(EncodeDate(2024, 1 + i % 4, 1 + i % 28), 1 + i);
        }
        transaction.Commit();
    }
    const TServeurContexte contexte{data::SignatureServiceLocale, folder_.path(), VersionDeCeServeur()};
    const std::string chemin = Fichier();
    // Uses base_ through a reference, so the request goes into whichever base is open at the time.
    // It has to be made again after each restoration, which wipes out the previous one.
    const auto demande = [&] {
        return accounting::EnregistreParam(*base_, TTypeGeneration::tgCloture,
                                           foundation::TPeriodeGeneration::pgDates, 2024,
                                           EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 31), tresorier_,
                                           "(Secteur = 1)", false, foundation::TGEOption::geoDateOp);
    };
    // runs the closing on a base of its own; `ouverte` is called once that base is open
    const auto lance = [&](TID id, const std::function<void()>& ouverte) {
        // A connection opened here and not borrowed from the fixture: the child calls this after
        // fork, and SQLite connections must not be carried across one.
        data::TSQLRestLocal base(chemin, data::CreateModelArdela(kRacine));
        ouverte();
        GenereCompta({kRacine,
                      {{"IDParametreGeneration", std::to_string(id)}},
                      {},
                      kTresorier,
                      {tresorier_, "SUID-T", kTresorier}},
                     base, contexte);
        // The base is local to this lambda, so the generation must be over before it is closed.
        AttendGenerationsEnCours();
    };
    // Runs a query giving a single integer; no value counts as 0.
    const auto compte = [&](const std::string& sql) {
        return std::get<std::int64_t>(base_->DB().ValueOf(sql).value_or(data::SqlValue(std::int64_t{0})));
    };
    // date() drops the time of day, so an entry made during 31 March is still inside the period.
    const std::string mars = "date(DateOperation) <= '2024-03-31'";
    // Counted before any closing: 2250 of the new entries fall in January to March, and with the
    // first February and March entries this makes 2252.
    const auto periode = compte("SELECT COUNT(*) FROM Saisie WHERE " + mars);
    const std::string sauvegarde = chemin + ".avant";
    // Copies one base file over another and reopens the working one, whichever way the copy goes.
    // The connection is closed first so that the file is complete. The side files of the target
    // are removed because SQLite would otherwise apply what a killed process left there to the
    // restored base.
    const auto remplace = [&](const std::string& de, const std::string& vers) {
        base_.reset();
        for (const char* suffixe : {"-wal", "-shm", "-journal"}) {
            std::filesystem::remove(vers + suffixe);
        }
        std::filesystem::copy_file(de, vers, std::filesystem::copy_options::overwrite_existing);
        base_ = std::make_unique<data::TSQLRestLocal>(chemin, data::CreateModelArdela(kRacine));
    };
    // Keeps the base with its entries and before any closing; each try starts again from this
    // copy.
    remplace(chemin, sauvegarde);
    // how long a whole closing takes here, to kill the next ones anywhere inside it
    const auto debut = std::chrono::steady_clock::now();
    lance(demande(), [] {});
    const auto duree = std::chrono::steady_clock::now() - debut;
    // Counted over the whole table, so it also fails if an April entry was closed.
    ASSERT_EQ(compte("SELECT COUNT(*) FROM Saisie WHERE Status=3"), periode);
    // the closing generated the lines of the new entries before it numbered them
    const auto lignes = compte("SELECT COUNT(*) FROM Ecriture WHERE " + mars);
    // Two lines for each of the 2252 entries, 4504 in all; this is the number expected after each
    // later closing that succeeds.
    ASSERT_EQ(lignes, 2 * periode);
    // The child tells on a pipe when its base is open and the closing starts, and its end closes
    // the pipe: each kill falls at a random moment of the closing itself, drawn over the length of
    // the last run that went to its end, so that a loaded machine moves the moments with the work.
    auto travail = std::chrono::duration_cast<std::chrono::microseconds>(duree);
    // A fixed seed repeats the same sequence of draws; the delays themselves still follow the
    // measured time.
    std::mt19937 hasard(52);
    constexpr int kTues = 12;
    int tues = 0;
    int essai = 0;
    // A child that ends before its kill does not count, so up to 36 tries are allowed to obtain 12
    // real kills.
    for (; tues < kTues && essai < 3 * kTues; ++essai) {
        SCOPED_TRACE("essai " + std::to_string(essai));
        remplace(sauvegarde, chemin);
        const TID id = demande();
        // Anywhere from no delay at all to the full length of the last complete run.
        const auto attente = std::chrono::microseconds(
            std::uniform_int_distribution<std::int64_t>(0, travail.count())(hasard));
        int tube[2];
        ASSERT_EQ(::pipe(tube), 0);
        const pid_t enfant = ::fork();
        ASSERT_GE(enfant, 0);
        // The child leaves by _exit on each path: returning would run the test's destructors and
        // the rest of the suite on the folder it shares with its parent.
        if (enfant == 0) {
            ::close(tube[0]);
            lance(id, [&] {
                const char pret = 1;
                // Without its byte the parent would take the child for one that did not start, so
                // the child gives up at once.
                if (::write(tube[1], &pret, 1) != 1) {
                    ::_exit(1);
                }
            });
            ::_exit(0);
        }
        ::close(tube[1]);
        // Blocks until the byte comes or the pipe closes. The parent has just closed its own
        // writing end; otherwise a child that died early would leave this read waiting for ever.
        char pret = 0;
        const bool demarre = ::read(tube[0], &pret, 1) == 1;
        // Starts once the child's base is open, so the time taken to fork and open it counts
        // neither in the delay nor in the measure.
        const auto depart = std::chrono::steady_clock::now();
        // The only byte has been read, so the next event on the pipe is its closing by the end of
        // the child.
        pollfd fermeture{tube[0], POLLIN, 0};
        // Splits the microseconds into seconds and nanoseconds: 1500000 gives 1 s and 500000000
        // ns.
        const timespec delai{static_cast<time_t>(attente.count() / 1000000),
                             static_cast<long>(attente.count() % 1000000) * 1000};
        // A result of 1 means that the child ended within the delay, 0 that the delay ran out
        // while it was still working.
        const bool finie = demarre && ::ppoll(&fermeture, 1, &delai, nullptr) == 1;
        if (finie) {
            travail = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                            depart);
        }
        ::kill(enfant, SIGKILL);
        ::close(tube[0]);
        // The kill is sent in both cases. It cannot reach another process, because an ended child
        // keeps its number until it is waited for here.
        int etat = 0;
        ::waitpid(enfant, &etat, 0);
        ASSERT_TRUE(demarre) << "the child ended before its closing";
        // Counts only a child that was still working when the delay ran out and that died from the
        // signal; one that ended by itself in between is left out.
        tues += !finie && WIFSIGNALED(etat) ? 1 : 0;
        // Settles the interrupted request before anything is read; the checks that follow describe
        // the base after this step, not as the kill left it.
        TermineGenerationsInterrompues(*base_, contexte);
        // The closing date decides which of the two outcomes is expected; all the counts below
        // must agree with it.
        const bool close = !Annee().DateFinPeriodeCloture.IsNoDate();
        EXPECT_EQ(compte("SELECT COUNT(*) FROM Saisie WHERE Status=3"), close ? periode : 0);
        // The first count wants lines both closed and numbered, the second any numbered line.
        // Equal results mean that no line took a number without being closed.
        EXPECT_EQ(compte("SELECT COUNT(*) FROM Ecriture WHERE Status=3 AND NumeroCloture IS NOT NULL"),
                  close ? lignes : 0);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM Ecriture WHERE NumeroCloture IS NOT NULL"),
                  close ? lignes : 0);
        EXPECT_EQ(Clotures().size(), close ? 1U : 0U);
        // The request must not stay marked as running, and it is valid exactly when the closing
        // took effect.
        data::TSQLParametreGeneration fin;
        ASSERT_TRUE(base_->Retrieve(id, fin));
        EXPECT_NE(fin.Status, TStatusGeneration::sgEnCours);
        EXPECT_EQ(fin.Status == TStatusGeneration::sgValide, close);
    }
    // Without this the test could pass on complete runs alone, with no closing interrupted.
    EXPECT_EQ(tues, kTues) << "closings killed before their end, in " << essai << " runs";
}

} // namespace
} // namespace ardela::server
