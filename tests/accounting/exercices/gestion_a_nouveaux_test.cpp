/*
 * Generates a year's opening entry from the previous year's account totals in a test database, and
 * checks the header, the rows and the audit trail it leaves. The fixture stores the 2023 totals
 * and the 2024 chart; a test alters them if need be, runs the generation and reads the rows back.
 * A first run creates the entry, and later runs compare it with the history and write the
 * differences. Other tests cover a result per sector, a missing account, a write refused midway, a
 * closed period and the purge, which needs an entry generated beforehand.
 */
#include "accounting/exercices/gestion_a_nouveaux.h"

#include "data/model/records_directory.h"
#include "data/model/sql_piste_audit.h"
#include "foundation/work/progress.h"
#include "testing/data/audit_test_base.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace ardela::accounting {
namespace {

using data::TID;
using foundation::EncodeDate;
using foundation::Money;
using foundation::TTypeOperation;
using foundation::Value;

constexpr auto kDebit = TTypeOperation::C_OPERATION_MULTILIGNE_DEBIT;
constexpr auto kCredit = TTypeOperation::C_OPERATION_MULTILIGNE_CREDIT;

// A line as the entry holds it: account, side, amount in cents.
using Ligne = std::tuple<std::string, TTypeOperation, std::int64_t>;

// One sector, the years 2023 and 2024, the 2024 chart and a small 2023 history: a bank account
// with both totals, a credit balance on 181, accounts 4711 and 474 (not carried), 4700 and
// 475 (carried), an expense account, and the class totals giving a surplus of 1 234,56.
class GestionANouveaux : public data::testing::AuditBase<> {
protected:
    GestionANouveaux()
    {
        ardela::testing::AddSector(rest);
        for (const int annee : {2023, 2024}) {
            ardela::testing::AddDefaultFiscalYear(rest, annee);
        }
        // 512100 is missing from this chart, and 129000 is there for the deficits. 4711, 474 and
        // 601000 can be absent because the carry leaves them out.
        for (const char* numero : {"120000", "129000", "181000", "4700", "475000", "512000"}) {
            data::TSQLPlanComptableOfficiel compte;
            compte.Numero = numero;
            compte.Exercice.value = 2024;
            compte.CompteTerminal = true;
            rest.Add(compte);
        }
        // Amounts are in cents, debit then credit: 10000.00 and 8000.00 here, carried later as two
        // lines rather than one net balance of 2000.00.
        Historique("512000", 1000000, 800000);
        Historique("181000", 0, 50000);
        Historique("4711", 30000, 0);
        Historique("474", 0, 20000);
        Historique("4700", 5000, 0);
        Historique("475000", 0, 7000);
        // A detail account beside the class 6 total. The result is 2234.56 - 1000.00 from the
        // class rows; counting this row as well would give 234.56.
        Historique("601000", 100000, 0);
        Historique("6", 100000, 0, false);
        Historique("7", 0, 223456, false);
        contexte_.SetUserName("Rose");
    }

    void Historique(const std::string& numero, std::int64_t debit, std::int64_t credit, bool terminal = true)
    {
        data::TSQLPlanComptableOfficielHistorique ligne;
        ligne.Numero = numero;
        ligne.Exercice.value = 2023;
        ligne.Secteur.value = 1;
        ligne.CompteTerminal = terminal;
        // The credit comes first in this call, the reverse of the helper's own order, and both are
        // Money, so a swap would still compile.
        ligne.InitChampComptable(Money::FromCents(credit), Money::FromCents(debit));
        rest.Add(ligne);
    }
    void ChangeHistorique(const std::string& numero, std::int64_t debit, std::int64_t credit)
    {
        data::TSQLPlanComptableOfficielHistorique ligne;
        // A failed ASSERT returns from this helper alone; the calling test carries on. The lookup
        // ignores the sector, so it suits numbers stored once for 2023.
        ASSERT_TRUE(rest.Retrieve("Numero=? AND Exercice=?", {Value(numero), Value(2023)}, ligne));
        ligne.InitChampComptable(Money::FromCents(credit), Money::FromCents(debit));
        rest.Update(ligne);
    }
    // Builds the entry of 2024, noting the headers whose ledger lines are asked.
    bool Genere(bool force = false)
    {
        // A new object for each run, so a second run has to find the earlier entry in the database
        // and not in memory.
        TGestionANouveaux gestion(rest, rest, contexte_, signer);
        gestion.OnGenere = [&](TID id) { generes_.push_back(id); };
        return gestion.GenereMultiligne(force);
    }
    std::vector<data::TSQLSaisie> Lignes()
    {
        // Ordering by ID keeps a row at the same index from one run to the next, which the
        // comparisons by position depend on.
        return rest.RetrieveRows<data::TSQLSaisie>("Exercice=? ORDER BY ID", {Value(2024)});
    }
    // The live lines of the entry.
    std::set<Ligne> Vivantes()
    {
        std::set<Ligne> lignes;
        for (const auto& l : Lignes()) {
            // An account no longer carried keeps its row under another status, so stored rows and
            // live lines can differ in number.
            if (l.Status == foundation::TStatusSaisie::statusBrouillard) {
                // Raw counts ten-thousandths; dividing by 100 gives the cents used in Ligne. A set
                // merges identical lines, so a duplicate would show in the row count and not here.
                lignes.emplace(l.CodeArticle, l.Origine, l.Montant.Raw() / 100);
            }
        }
        return lignes;
    }
    std::vector<std::string> Audites()
    {
        std::vector<std::string> ids;
        for (const auto& row : rest.RetrieveRows<data::TSQLPisteAudit>("ID>? ORDER BY ID", {Value(0)})) {
            ids.push_back(row.Identifiant);
        }
        return ids;
    }
    data::TSQLMultiligne Entete()
    {
        data::TSQLMultiligne entete;
        // EXPECT lets the helper go on and return an empty header when none is found, so the
        // caller's own checks then fail too.
        EXPECT_TRUE(rest.Retrieve("(TypeMultiligne=?) AND (Exercice=?)", {Value(7), Value(2024)}, entete));
        return entete;
    }

    session::TContexteComptableSimple contexte_{1, 1, 2024};
    std::vector<TID> generes_;
};

const std::set<Ligne> kAttendues{
    {"120000", kCredit, 123456}, {"181000", kCredit, 50000},  {"4700", kDebit, 5000},
    {"475000", kCredit, 7000},   {"512000", kCredit, 800000}, {"512000", kDebit, 1000000},
};

TEST_F(GestionANouveaux, CarriesTheBalanceSheetAndTheResultThenRewritesOnlyTheDifference)
{
    ASSERT_TRUE(Genere());
    EXPECT_EQ(Vivantes(), kAttendues);
    const auto entete = Entete();
    EXPECT_EQ(entete.Libelle, "Balance d'ouverture");
    EXPECT_EQ(entete.Numero, entete.ID);
    EXPECT_EQ(entete.Proprietaire, foundation::TSaisieProprietaire::spANouveau);
    EXPECT_EQ(entete.DateOperation, EncodeDate(2024, 1, 1));
    EXPECT_EQ(entete.NbLigneDebit, 2);
    EXPECT_EQ(entete.NbLigneCredit, 4);
    // 10000.00 on the bank and 50.00 on 4700. The credits below are 1234.56 + 500.00 + 70.00 +
    // 8000.00 = 9804.56.
    EXPECT_EQ(entete.TotalDebit, Money::FromCents(1005000));
    EXPECT_EQ(entete.TotalCredit, Money::FromCents(980456));
    EXPECT_EQ(generes_, std::vector<TID>{entete.ID});
    const auto avant = Lignes();
    ASSERT_EQ(avant.size(), 6u);
    for (const auto& l : avant) {
        EXPECT_EQ(l.Ventilation, entete.ID);
        EXPECT_LE(l.Numero, -10000);
        EXPECT_EQ(l.Proprietaire, std::optional<std::int64_t>(12));
        EXPECT_EQ(l.Exercice.value, entete.Exercice.value);
        EXPECT_EQ(l.DateValeur, entete.DateValeur);
        for (const auto* code : {&l.CodeAnalytique1, &l.CodeAnalytique2, &l.CodeAnalytique3}) {
            EXPECT_EQ(*code, "9999") << "a new row assigns no analytic account";
        }
    }
    EXPECT_EQ(Audites().size(), 7u) << "the header and each row added";

    // unchanged history: nothing written, nothing audited
    ASSERT_TRUE(Genere());
    EXPECT_EQ(Audites().size(), 7u);

    // One amount changes and one account falls to zero, so a rewrite and a withdrawal are both
    // exercised in a single run.
    ChangeHistorique("512000", 1000000, 810000);
    ChangeHistorique("4700", 0, 0);
    // Counted after the history changes, so that the slice taken below holds just what the run
    // itself adds to the trail.
    const auto audites = Audites().size();
    ASSERT_TRUE(Genere());
    auto attendues = kAttendues;
    attendues.erase({"4700", kDebit, 5000});
    attendues.erase({"512000", kCredit, 800000});
    attendues.insert({"512000", kCredit, 810000});
    EXPECT_EQ(Vivantes(), attendues);
    const auto apres = Lignes();
    ASSERT_EQ(apres.size(), avant.size()) << "rows keep their identity";
    std::set<std::string> changes;
    for (std::size_t i = 0; i < apres.size(); ++i) {
        EXPECT_EQ(apres[i].ID, avant[i].ID);
        // The version moves when a row is written again, which would reveal a needless rewrite
        // that leaves the values equal.
        if (apres[i].version.value != avant[i].version.value) {
            changes.insert("Saisie." + std::to_string(apres[i].ID));
        }
    }
    EXPECT_EQ(changes.size(), 2u) << "the changed amount and the account no longer carried";
    const auto toutes = Audites();
    const std::set<std::string> nouvelles(toutes.begin() + static_cast<std::ptrdiff_t>(audites),
                                          toutes.end());
    std::set<std::string> attendu = changes;
    attendu.insert("Multiligne." + std::to_string(Entete().ID));
    EXPECT_EQ(nouvelles, attendu);
    // 9804.56 plus the 100.00 added to the bank's credit.
    EXPECT_EQ(Entete().TotalCredit, Money::FromCents(990456));
}

TEST_F(GestionANouveaux, PreviousResultGoesTo120Or129)
{
    struct Cas {
        std::int64_t produits;
        std::optional<Ligne> resultat;
    };
    // Expenses stay at 1000.00: products of 400.00 give a deficit of 600.00, debited to 129000,
    // and products of 1000.00 give no line. The cases run on the same entry, so the result line
    // also has to move and then disappear.
    const Cas cas[] = {
        {223456, Ligne{"120000", kCredit, 123456}},
        {40000, Ligne{"129000", kDebit, 60000}},
        {100000, std::nullopt},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.produits);
        ChangeHistorique("7", 0, c.produits);
        ASSERT_TRUE(Genere());
        auto attendues = kAttendues;
        attendues.erase({"120000", kCredit, 123456});
        if (c.resultat) {
            attendues.insert(*c.resultat);
        }
        EXPECT_EQ(Vivantes(), attendues);
    }
}

TEST_F(GestionANouveaux, SectorisedBaseCarriesEachSectorsResultOnItsOwnAccount)
{
    const TID secteur = ardela::testing::AddSector(rest, "Nord");
    data::TSQLPlanComptableOfficiel compte;
    compte.Numero = "120200";
    compte.Exercice.value = 2024;
    compte.CompteTerminal = true;
    compte.Secteur.value = secteur;
    rest.Add(compte);
    data::TSQLPlanComptableOfficielHistorique produits;
    produits.Numero = "7";
    produits.Exercice.value = 2023;
    produits.Secteur.value = secteur;
    // 300.00 of products and no expenses: a surplus of 300.00 for this sector.
    produits.InitChampComptable(Money::FromCents(30000), Money());
    rest.Add(produits);

    ASSERT_TRUE(Genere());
    std::set<std::tuple<std::string, std::int64_t, std::string>> resultats;
    for (const auto& l : Lignes()) {
        EXPECT_EQ(l.Secteur.value, l.CodeArticle == "120200" ? secteur : 2) << l.CodeArticle;
        if (std::string(l.CodeArticle).starts_with("12")) {
            resultats.emplace(l.CodeArticle, l.Montant.Raw() / 100, l.Libelle);
        }
    }
    // The surplus of 1234.56 in sector 1 gives no line here, though it goes to 120000 when the
    // base has one sector.
    const std::set<std::tuple<std::string, std::int64_t, std::string>> attendus{
        {"120200", 30000, "Balance d'ouverture - Résultat secteur \"Nord\""}};
    EXPECT_EQ(resultats, attendus) << "only the sectors above 1, each on the account of its sector";
}

TEST_F(GestionANouveaux, MissingAccountIsReplacedByTheOneTheUserPicks)
{
    Historique("512100", 20000, 0);
    std::vector<std::string> demandes;
    TGestionANouveaux gestion(rest, rest, contexte_, signer);
    // The handler answers through NewKey. The 200.00 debit of 512100 then lands on 475000 as a
    // line of its own, beside that account's 70.00 credit.
    gestion.OnInvalideCompte = [&](TGestionANouveaux&, const std::string& Key, std::string& NewKey) {
        demandes.push_back(Key);
        NewKey = "475000";
    };
    std::vector<std::string> messages; // outlives the progress, which reports its end
    foundation::TProgress progress(1);
    progress.SetPropageSubMsg(true);
    progress.SetOnProgress([&](int, int, const std::string& Msg) {
        if (messages.empty() || messages.back() != Msg) {
            messages.push_back(Msg);
        }
    });
    ASSERT_TRUE(gestion.GenereMultiligne(false, &progress));
    EXPECT_EQ(demandes, std::vector<std::string>{"512100"}) << "asked once, then cached";
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Traitement en cours");
    auto attendues = kAttendues;
    attendues.insert({"475000", kDebit, 20000});
    EXPECT_EQ(Vivantes(), attendues);
}

TEST_F(GestionANouveaux, RefusedRowWriteLeavesThePreviousEntryWhole)
{
    struct Cas {
        const char* nom;
        const char* declencheur;
    };
    // Each trigger makes SQLite abort one kind of write. The 475000 row exists and goes from 70.00
    // to 90.00, hence the update; 129000 has no row yet, hence the insert.
    const Cas cas[] = {
        {"update", "CREATE TRIGGER refus BEFORE UPDATE ON Saisie WHEN NEW.CodeArticle='475000' "
                   "BEGIN SELECT RAISE(ABORT, 'refus'); END"},
        {"add", "CREATE TRIGGER refus BEFORE INSERT ON Saisie WHEN NEW.CodeArticle='129000' "
                "BEGIN SELECT RAISE(ABORT, 'refus'); END"},
    };
    ASSERT_TRUE(Genere());
    // Changed as well so that the run has other rows to write besides the refused one; a partial
    // save would show in the amounts.
    ChangeHistorique("512000", 1000000, 900000);
    ChangeHistorique("475000", 0, 9000);
    // a deficit moves the result from 120 to 129
    ChangeHistorique("7", 0, 1000);
    const auto avant = Lignes();
    const auto audites = Audites();
    const auto entete = Entete();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        rest.Execute(c.declencheur);
        // The successful run above has already filled the list.
        generes_.clear();
        EXPECT_THROW(Genere(), std::exception);
        // Both triggers bear the same name, so the first has to go before the second can be
        // created.
        rest.Execute("DROP TRIGGER refus");
        EXPECT_EQ(Vivantes(), kAttendues);
        EXPECT_EQ(Lignes().size(), avant.size());
        // The trail is undone with the rows, so it holds no record of writes that did not last.
        EXPECT_EQ(Audites(), audites);
        EXPECT_EQ(Entete().TotalCredit, entete.TotalCredit);
        EXPECT_EQ(Entete().version.value, entete.version.value);
        EXPECT_TRUE(generes_.empty()) << "no ledger lines asked for a run that failed";
    }
}

TEST_F(GestionANouveaux, ClosedPeriodKeepsTheEntryUnlessForced)
{
    data::TSQLExercices exercice;
    ASSERT_TRUE(rest.Retrieve(2024, exercice));
    // The opening entry is dated 1 January 2024, which falls inside the period closed up to 31
    // March.
    exercice.DateFinPeriodeCloture = EncodeDate(2024, 3, 31);
    rest.Update(exercice);
    // The refusal is a false return, not an exception, so a caller has to test it to know that
    // nothing was written.
    EXPECT_FALSE(Genere());
    EXPECT_TRUE(Lignes().empty());
    EXPECT_TRUE(generes_.empty());
    EXPECT_TRUE(Genere(true));
    EXPECT_EQ(Vivantes(), kAttendues);
}

TEST_F(GestionANouveaux, PurgeDeletesOnlyTheEntryItsRowsAndTheirLedgerLines)
{
    ASSERT_TRUE(Genere());
    const TID id = Entete().ID;
    const auto lignes = Lignes();
    data::TSQLEcriture ecriture;
    // Added by hand, because OnGenere in these tests notes the request and writes no ledger line.
    // NumeroSaisie ties it to the first row of the entry.
    ecriture.Numero = std::to_string(lignes.front().ID) + "-1";
    ecriture.NumeroSaisie = lignes.front().ID;
    ecriture.Exercice.value = 2024;
    rest.Add(ecriture);
    // a row of another year that happens to point at the same header number
    data::TSQLSaisie autre;
    // Shares the header number but not the year, so a purge filtering on Ventilation alone would
    // delete it too.
    autre.Exercice.value = 2023;
    autre.Ventilation = id;
    const TID autreId = rest.Add(autre);
    data::TSQLEcriture autreEcriture;
    autreEcriture.Numero = std::to_string(autreId) + "-1";
    autreEcriture.NumeroSaisie = autreId;
    autreEcriture.Exercice.value = 2023;
    rest.Add(autreEcriture);
    const auto audites = Audites().size();

    TGestionANouveaux gestion(rest, rest, contexte_, signer);
    gestion.PurgeMultiLigne();
    // The object's own number is reset along with the rows, so it no longer points at a deleted
    // header.
    EXPECT_EQ(gestion.GetMultiligneNumero(), 0);
    EXPECT_TRUE(Lignes().empty());
    EXPECT_EQ(rest.RetrieveRows<data::TSQLEcriture>("Exercice=?", {Value(2024)}).size(), 0u);
    EXPECT_EQ(rest.RetrieveRows<data::TSQLSaisie>("Exercice=?", {Value(2023)}).size(), 1u);
    EXPECT_EQ(rest.RetrieveRows<data::TSQLEcriture>("Exercice=?", {Value(2023)}).size(), 1u);
    // One header, six rows and one ledger line make eight more records.
    EXPECT_EQ(Audites().size(), audites + 1 + lignes.size() + 1) << "each deletion in the trail";
}

} // namespace
} // namespace ardela::accounting
