// The query base on a local member base: what each table holds once loaded in the user's context
// (sector, fiscal years, archives, secrets), that it is loaded once until the context changes,
// and what the gate refuses to a report or a typed query.
#include "data/connection/qd_memory_table.h"
#include "data/model/records_accounting.h"
#include "data/model/records_immobilisations.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/files/disk_file_provider.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/base/base_comptable_fixture.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reports/report_base.h"
#include "session/reports/virtuel_base_memoire.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/member_base_session.h"
#include "testing/session/session_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace ardela::session {
namespace {

using data::TDroitAdmin;
using data::TDroitCompta;
using data::TDroitFichier;
using foundation::EncodeDate;
using foundation::Money;

// One key is used both for the signature settings of the process and for preparing the session.
// The two must agree, so change it here and not at one of the uses.
constexpr const char* kCle = "clé de test";
// The session, the base file created by the fixture and the TBase opened by Ouvre are all tied
// together by this name.
constexpr const char* kBase = "membres";

// A member base with three sectors, the fiscal years 2021 to 2025 (numbered by their year), a
// few persons and families, ledger lines over the years and sectors, and the user whose rights
// each test gives.
class BaseRequetes : public ::testing::Test {
protected:
    // Registration and signature settings come before the base is created. PrepareSessionMembre
    // fills folder_, standin_ and session_ and returns the path at which seed_ then creates the
    // base; the user added is the one named in that session.
    BaseRequetes()
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({kCle});
        const std::string chemin =
            testing::PrepareSessionMembre(false, kBase, kCle, folder_, standin_, session_);
        seed_ = ardela::testing::CreateMemberBase(chemin, kBase);
        ardela::testing::AddUser(*seed_, session_.User);
        // IDs follow the order of creation: Tous is 1, Chorale 2 and Théâtre 3. The tests use
        // these numbers directly, and count on sector 1 meaning all of them.
        for (const char* nom : {"Tous", "Chorale", "Théâtre"}) {
            ardela::testing::AddSector(*seed_, nom);
        }
        for (int annee = 2021; annee <= 2025; ++annee) {
            data::TSQLExercices exercice;
            // The ID is forced to the year, so a column Exercice can be compared with a year as it
            // stands.
            exercice.ID = annee;
            exercice.DebutExercice = EncodeDate(annee, 1, 1);
            exercice.FinExercice = EncodeDate(annee, 12, 31);
            seed_->Add(exercice, true, true);
        }
        // Persons take the IDs 1, 2 and 3 in this order. None belongs to sector 1, so whatever is
        // seen from there comes from the sectors it covers.
        Personne("Martin", 2, false);
        Personne("Durand", 3, false);
        Personne("Archivé", 2, true);
        // Five years times three sectors make 15 lines. The amount tells the sector: 10, 20 or 30
        // units.
        for (int annee = 2021; annee <= 2025; ++annee) {
            for (data::TID secteur : {1, 2, 3}) {
                Ligne(annee, secteur, "706000", Money::FromUnits(10 * secteur));
            }
        }
    }
    // The query base is global and outlives the test. Its tables are dropped first, then it is
    // told to forget the base while that object still exists; destroying base_ earlier would leave
    // nothing to pass to Oublie. The state of the process is reset last.
    ~BaseRequetes() override
    {
        TVirtuelBaseMemoire::Globale().Reset();
        if (base_) {
            TVirtuelBaseMemoire::Globale().Oublie(*base_);
        }
        base_.reset();
        data::testing::ResetProcessState();
    }

    // Writes through seed_, behind the back of the query base. A row added after a table was
    // loaded is therefore not seen until that table is read again.
    data::TID Personne(const std::string& nom, data::TID secteur, bool archive)
    {
        data::TSQLPersonne p;
        p.Nom = nom;
        p.Secteur.value = secteur;
        p.Archive = archive;
        return seed_->Add(p);
    }
    // Each line is dated 15 March of its year and carries the amount both as Montant and as
    // credit. Tests rely on that month when they read 3 from the date functions and from the
    // column Mois.
    data::TID Ligne(int annee, data::TID secteur, const std::string& compte, Money montant)
    {
        data::TSQLEcriture e;
        e.Exercice.value = annee;
        e.Secteur.value = secteur;
        e.Compte = compte;
        e.Montant = montant;
        e.MontantCredit = montant;
        e.DateOperation = EncodeDate(annee, 3, 15);
        e.Libelle = "Vente";
        e.Numero = std::to_string(++lignes_);
        return seed_->Add(e);
    }

    // The base opened on that fiscal year and sector, the user holding these rights everywhere.
    TBase& Ouvre(const ardela::testing::Rights& droits, data::TID exercice = 2024, data::TID secteur = 1)
    {
        // Rights left by an earlier call are removed first, so a test may open the base several
        // times with different rights and none adds to the next.
        seed_->Execute("DELETE FROM DroitsSecteur");
        for (data::TID s : {1, 2, 3}) {
            ardela::testing::AddRights(*seed_, s, droits);
        }
        base_ = std::make_unique<TBase>(kBase, "Paroisse du Lys", session_);
        base_->ContexteUtilisateur().SetMembreAssistance({});
        // Fiscal year and sector are set before the base is opened. Tests that change context
        // later call this same method on the base already open.
        base_->MetAJourContexteAndCo(exercice, secteur, false, nullptr);
        base_->OuvreBase();
        return *base_;
    }

    // The values of one column of a query run as a report runs it.
    std::multiset<std::string> Colonne(const std::string& sql, const std::string& champ)
    {
        // Required by CreerTableSQL, which writes the final query text in it; it is not looked at
        // here. The values go into a multiset, so the order of rows does not matter but duplicates
        // do.
        std::string final;
        auto table = TVirtuelBaseMemoire::Globale().CreerTableSQL(*base_, sql, final, "", "");
        std::multiset<std::string> valeurs;
        for (int ligne = 0; ligne < table->RecordCount(); ++ligne) {
            valeurs.insert(table->CellAt(ligne, table->FieldIndex(champ)).ToText());
        }
        return valeurs;
    }
    // The message of the refusal of a query, empty when it runs.
    std::string Refus(const std::string& sql, const data::TQDParams& params = {})
    {
        std::string final;
        // Any standard exception counts as a refusal, whether it comes from the checks on the text
        // or from running the query. Callers tell them apart by the message.
        try {
            TVirtuelBaseMemoire::Globale().CreerTableSQL(*base_, sql, final, "", "", params);
        } catch (const std::exception& e) {
            return e.what();
        }
        return {};
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::testing::StandinFixture> standin_;
    data::TQDSession session_;
    std::unique_ptr<data::TSQLRestLocal> seed_;
    std::unique_ptr<TBase> base_;
    // One counter feeds the Numero of ledger lines and of multi-line headers, so numbers stay
    // distinct within a test whichever helper writes the row.
    int lignes_ = 0;
};

// Reading persons and the ledger, and nothing else: no administrator right and no right to see
// archives. Several refusals below depend on what is missing here.
const ardela::testing::Rights kLecteur{
    .Fichier = data::TDroitsFichier{TDroitFichier::dfLecture},
    .Compta = data::TDroitsCompta{TDroitCompta::dcLecture},
};

TEST_F(BaseRequetes, TheLedgerLinesAreThoseOfFourYearsOfEverySectorOrEveryYearOfTheSectorChosen)
{
    struct Cas {
        data::TID secteur;
        std::multiset<std::string> exercices;
    };
    // From sector 1 in 2024 the years run from 2022 to 2025, two before and one after, with three
    // sectors each: 12 lines, without 2021. Sector 3 gives one line for each of the five years.
    for (const auto& [secteur, exercices] : {
             Cas{1,
                 {"2022", "2022", "2022", "2023", "2023", "2023", "2024", "2024", "2024", "2025", "2025",
                  "2025"}},
             Cas{3, {"2021", "2022", "2023", "2024", "2025"}},
         }) {
        SCOPED_TRACE(secteur);
        Ouvre(kLecteur, 2024, secteur);
        EXPECT_EQ(Colonne("SELECT Exercice FROM Ecriture", "Exercice"), exercices);
        // Ouvre builds the new base before the assignment destroys the old one. Closing it here
        // keeps two bases of the same name from existing together.
        base_.reset();
    }
}

TEST_F(BaseRequetes, PersonsAreThoseOfTheSectorAndArchivedOnesOnlyForTheUsersWhoMaySeeThem)
{
    struct Cas {
        data::TDroitsFichier droits;
        data::TID secteur;
        std::multiset<std::string> noms;
    };
    // Two independent limits are crossed. The sector removes Durand, who is in 3, when 2 is
    // chosen; the right dfVoirArchive adds Archivé, who is in 2, in both sectors tried.
    for (const auto& [droits, secteur, noms] : {
             Cas{{TDroitFichier::dfLecture}, 1, {"Martin", "Durand"}},
             Cas{{TDroitFichier::dfLecture, TDroitFichier::dfVoirArchive},
                 1,
                 {"Martin", "Durand", "Archivé"}},
             Cas{{TDroitFichier::dfLecture}, 2, {"Martin"}},
             Cas{{TDroitFichier::dfLecture, TDroitFichier::dfVoirArchive}, 2, {"Martin", "Archivé"}},
         }) {
        SCOPED_TRACE(secteur);
        Ouvre({.Fichier = droits}, 2024, secteur);
        EXPECT_EQ(Colonne("SELECT Nom FROM personne", "Nom"), noms);
        base_.reset();
    }
}

TEST_F(BaseRequetes, ATableIsLoadedOnceWhateverItsLetterCaseUntilTheContextChanges)
{
    TBase& base = Ouvre(kLecteur);
    auto& requetes = TVirtuelBaseMemoire::Globale();
    EXPECT_EQ(Colonne("SELECT Nom FROM Personne", "Nom").size(), 2u);
    // Added through seed_ once the table has been loaded, so it shows whether a later query reads
    // the base again. It must not appear until the context changes.
    const data::TID nouvelle = Personne("Nouvelle", 2, false);
    EXPECT_EQ(Colonne("SELECT p.Nom FROM PERSONNE p, personne q WHERE p.ID = q.ID", "Nom").size(), 2u)
        << "the rows loaded first stay";
    // Three spellings and a self-join have produced one entry, recorded in capitals.
    EXPECT_EQ(requetes.TablesChargees(), std::vector<std::string>{"PERSONNE"});
    // The persons written here have no family, so the join gives no row, but naming Famille is
    // enough to load it. The new table is added after the one already held.
    EXPECT_EQ(Colonne("SELECT Nom FROM Personne p JOIN Famille f ON f.ID = p.Famille", "Nom").size(), 0u);
    EXPECT_EQ(requetes.TablesChargees(), (std::vector<std::string>{"PERSONNE", "FAMILLE"}));

    // With sector 2, Durand goes and the person added above appears, beside Martin whose ID is 1.
    base.MetAJourContexteAndCo(2024, 2, false, nullptr);
    EXPECT_EQ(Colonne("SELECT ID FROM Personne", "ID"),
              (std::multiset<std::string>{"1", std::to_string(nouvelle)}))
        << "another sector reads the table again";
    // A change of fiscal year alone also renews the context: the table limited to one year now
    // holds 2023.
    base.MetAJourContexteAndCo(2023, 2, false, nullptr);
    EXPECT_EQ(Colonne("SELECT DISTINCT Exercice FROM ECRITURE_exercice", "Exercice"),
              std::multiset<std::string>{"2023"});
    requetes.Reset();
    EXPECT_TRUE(requetes.TablesChargees().empty());
}

TEST_F(BaseRequetes, TheQueryTakesItsContextItsClausesAndItsBoundParameters)
{
    TBase& base = Ouvre(kLecteur, 2024, 3);
    std::string final;
    // The names between %% are replaced whatever their letter case: the previous year gives 2023
    // and the sector 3. Autre is bound without appearing in the query, and must be ignored and not
    // cause an error.
    auto table = TVirtuelBaseMemoire::Globale().CreerTableSQL(
        base,
        "SELECT Exercice, Montant FROM Ecriture WHERE Exercice >= %%exerciceanterieur%% AND "
        "Secteur=%%Secteur%%",
        final, "Exercice DESC", "Montant > :Seuil",
        {{"Seuil", foundation::Value(5)}, {"Autre", foundation::Value(1)}});
    // The filter and the sort are applied around the query as a sub-select, so they can use its
    // output columns. Values of the context are written into the text, while :Seuil stays a
    // parameter.
    EXPECT_EQ(final, "SELECT * FROM ( SELECT Exercice, Montant FROM Ecriture WHERE Exercice >= 2023 AND "
                     "Secteur=3 ) WHERE Montant > :Seuil ORDER BY Exercice DESC");
    // Sector 3 has one line per year; 2023, 2024 and 2025 pass the year test, and their 30 units
    // pass the threshold of 5.
    ASSERT_EQ(table->RecordCount(), 3);
    EXPECT_EQ(table->CellAt(0, table->FieldIndex("Exercice")).ToText(), "2025");
    EXPECT_EQ(table->CellAt(0, table->FieldIndex("Montant")).ToMoney(), Money::FromUnits(30));
    // The money type must survive the sub-select, or a report would receive the amount as a plain
    // number.
    EXPECT_EQ(table->FieldDefs()[table->FieldIndex("Montant")].DataType, data::TFieldType::ftCurrency);

    // If the value were pasted between quotes, the condition would become true for all persons.
    // Bound as a parameter, it is just a name that nobody has.
    table =
        TVirtuelBaseMemoire::Globale().CreerTableSQL(base, "SELECT Nom FROM Personne WHERE Nom = :Nom", final,
                                                     "", "", {{"Nom", foundation::Value("x' OR '1'='1")}});
    EXPECT_EQ(table->RecordCount(), 0) << "a value is bound, never pasted";
    EXPECT_EQ(Colonne("SELECT Nom\nFROM Personne\nWHERE Nom\r\n= 'Durand'", "Nom"),
              std::multiset<std::string>{"Durand"})
        << "a line break alone separates words too";
    table =
        TVirtuelBaseMemoire::Globale().CreerTableSQL(base,
                                                     "SELECT Year(DateOperation) AS A, Month(DateOperation) "
                                                     "AS M, StrMonth(DateOperation) AS S FROM Ecriture",
                                                     final, "", "");
    // Row 0 is the line written first for the sector, dated 15 March 2021. Month names are indexed
    // from 0, so March is at 2.
    ASSERT_GT(table->RecordCount(), 0);
    EXPECT_EQ(table->CellAt(0, 0).ToText() + "/" + table->CellAt(0, 1).ToText() + "/" +
                  table->CellAt(0, 2).ToText(),
              "2021/3/" + foundation::CurrentFormatSettings().ShortMonthNames[2]);
}

TEST_F(BaseRequetes, TheGateRefusesWritesUnlistedTablesSecretsAndMissingRights)
{
    Ouvre(kLecteur);
    const std::string inaccessible = " n'est pas accessible dans ce type de requette";
    struct Cas {
        std::string sql;
        std::string message; // the start of the message
    };
    // The start of the message tells which check answered: a forbidden word, found even after a
    // semicolon; a listed table the user has no right to; a name that is not listed. The last two
    // cases name listed tables only and fail when the query is run, the second because Ecriture is
    // not in its FROM.
    for (const auto& [sql, message] : {
             Cas{"DELETE FROM Personne", "Le mot clef \"DELETE\" est interdit"},
             Cas{"SELECT * FROM Personne; DROP TABLE Personne", "Le mot clef \"DROP\" est interdit"},
             Cas{"SELECT * FROM UtilisateurBase", "Droit insuffisant"},
             Cas{"SELECT * FROM TableFormat", "Droit insuffisant"},
             Cas{"SELECT * FROM Mailing", "Droit insuffisant"},
             Cas{"SELECT * FROM Inconnue", "La table \"INCONNUE\"" + inaccessible},
             Cas{"SELECT * FROM sqlite_master", "La table \"SQLITE_MASTER\"" + inaccessible},
             Cas{"SELECT * FROM main.Personne", "La table \"MAIN.PERSONNE\"" + inaccessible},
             Cas{"SELECT * FROM pragma_table_info('Personne')",
                 "La table \"PRAGMA_TABLE_INFO\"" + inaccessible},
             // names the FROM reader does not see still reach only the loaded tables
             Cas{"SELECT (SELECT count(*) FROM sqlite_master) FROM Personne", "La table \"SQLITE_MASTER\""},
             Cas{"SELECT * FROM Personne WHERE ID IN (SELECT ID FROM\"UtilisateurBase\")",
                 "Droit insuffisant"},
             Cas{"SELECT load_extension('x') FROM Personne", "Requette \""},
             Cas{"SELECT * FROM Personne, Famille WHERE Famille.ID = Ecriture.ID", "Requette \""},
         }) {
        SCOPED_TRACE(sql);
        EXPECT_THAT(Refus(sql), ::testing::StartsWith(message));
    }
    // Read through seed_, which does not pass the gate: Martin, Durand and the archived person are
    // still there.
    EXPECT_EQ(seed_->RetrieveRows<data::TSQLPersonne>("", {}).size(), 3u) << "nothing was written";
}

TEST_F(BaseRequetes, TheAdministratorReadsTheUsersWithoutTheirPasswordsAndTheSettingsWhole)
{
    auto utilisateurs = seed_->RetrieveRows<data::TSQLUtilisateurBase>("", {});
    ASSERT_EQ(utilisateurs.size(), 1u);
    // A value is stored so that the column really has something to hide when the administrator
    // reads the table.
    utilisateurs[0].PasswordHashHexa = "ABCDEF";
    seed_->Update(utilisateurs[0]);
    Ouvre({.Admin = data::TDroitsAdmin{TDroitAdmin::daPisteAudit}});
    EXPECT_EQ(Colonne("SELECT LogonName FROM UtilisateurBase", "LogonName"),
              std::multiset<std::string>{session_.User});
    // Naming the column is an error that quotes it, whereas SELECT * below succeeds and leaves it
    // out; FindField answers a negative index for a column that is absent.
    EXPECT_THAT(Refus("SELECT PasswordHashHexa FROM UtilisateurBase"),
                ::testing::HasSubstr("PasswordHashHexa"));
    std::string final;
    const auto table =
        TVirtuelBaseMemoire::Globale().CreerTableSQL(*base_, "SELECT * FROM UtilisateurBase", final, "", "");
    EXPECT_LT(table->FindField("PasswordHashHexa"), 0);
}

TEST_F(BaseRequetes, AReportWhoseQueryIsRefusedFailsWithTheMessageInsteadOfPrintingEmpty)
{
    TBase& base = Ouvre(kLecteur);
    const auto dossier = folder_.path() / "Etats";
    std::filesystem::create_directories(dossier);
    foundation::TDiskFileProvider disque(dossier.string());
    // The smallest report that uses a query: one data set and one band bound to it. The SQL is put
    // into the XML as it is, so a query containing < or & would have to be escaped first.
    const auto etat = [](const std::string& sql) {
        return "<Report Name=\"Essai\"><DataSets><Query Name=\"Q\"><SQL>" + sql +
               "</SQL></Query></DataSets><Bands><MasterData Height=\"6\" DataSet=\"Q\"/></Bands></Report>";
    };
    struct Cas {
        std::string sql;
        std::string message;
    };
    for (const auto& [sql, message] : {
             Cas{"SELECT LogonName FROM UtilisateurBase", "Droit insuffisant"},
             Cas{"SELECT * FROM Inconnue", "La table \"INCONNUE\""},
             Cas{"UPDATE Personne SET Nom = 'x'", "Le mot clef \"UPDATE\""},
             Cas{"SELECT NomInconnu FROM Personne", "Requette \""},
         }) {
        SCOPED_TRACE(sql);
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before the report loads it. Each case overwrites the previous file.
        std::ofstream(dossier / "Essai.fr3") << etat(sql);
        auto report = base.Etats().CreateReport(false);
        // Loading must succeed even with a forbidden query. The refusal is expected later, when
        // Prepare runs the data sets.
        ASSERT_TRUE(report->LoadFromFileProvider(&disque, &disque, true, "Essai.fr3"));
        try {
            report->Prepare(true);
            ADD_FAILURE() << "the report was built";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(message));
        }
    }
    // The same layout with a permitted query must print. This shows that the failures above come
    // from the queries and not from the report itself.
    std::ofstream(dossier / "Essai.fr3") << etat("SELECT Nom FROM Personne ORDER BY Nom");
    auto report = base.Etats().CreateReport(false);
    ASSERT_TRUE(report->LoadFromFileProvider(&disque, &disque, true, "Essai.fr3"));
    EXPECT_TRUE(report->Prepare(true).has_value());
}

// The computed tables on small bases whose figures are worked out by hand.
class TablesCalculees : public BaseRequetes {
protected:
    // Runs after the base constructor, so these two years are added to 2021 to 2025. Each is
    // numbered by the calendar year in which it ends.
    TablesCalculees()
    {
        // a fiscal year from September to August, then one of six months
        Exercice(2026, EncodeDate(2025, 9, 1), EncodeDate(2026, 8, 31));
        Exercice(2027, EncodeDate(2026, 9, 1), EncodeDate(2027, 2, 28));
    }
    void Exercice(data::TID id, foundation::TDateTime debut, foundation::TDateTime fin)
    {
        data::TSQLExercices exercice;
        exercice.ID = id;
        exercice.DebutExercice = debut;
        exercice.FinExercice = fin;
        seed_->Add(exercice, true, true);
    }
    // A multi-line entry over that period with one line on each account, dated `date`.
    void Periode(foundation::TDateTime debut, foundation::TDateTime fin, foundation::TDateTime date,
                 const std::vector<std::pair<std::string, Money>>& lignes, const std::string& piece)
    {
        data::TSQLMultiligne entete;
        entete.DebutPeriode = debut;
        entete.FinPeriode = fin;
        entete.DateOperation = date;
        entete.NumeroPiece = piece;
        entete.Libelle = "Abonnement " + piece;
        entete.Numero = ++lignes_;
        // The header is saved first because its ID is what ties the lines to it, through
        // Ventilation.
        const data::TID id = seed_->Add(entete);
        // Accounts starting with 7 receive the amount as credit and the others as debit: 706000 is
        // credited, 512000 and 615000 are debited.
        for (const auto& [compte, montant] : lignes) {
            data::TSQLEcriture e;
            e.Ventilation = id;
            e.Compte = compte;
            e.DateOperation = date;
            (compte[0] == '7' ? e.MontantCredit : e.MontantDebit) = montant;
            // The fiscal year is taken from the calendar year of the date, so choose dates for
            // which the two agree, such as 1 February 2027 in the year 2027.
            e.Exercice.value = foundation::YearOf(date);
            e.Numero = std::to_string(++lignes_);
            seed_->Add(e);
        }
    }
    std::unique_ptr<data::TQDMemoryTable> Table(const std::string& nom)
    {
        std::string final;
        return TVirtuelBaseMemoire::Globale().CreerTableSQL(*base_, "SELECT * FROM " + nom, final, "", "");
    }
    // An empty cell reads as an empty string and a computed zero as "0". The tests below depend on
    // that difference.
    static std::string Texte(const data::TQDMemoryTable& table, int ligne, const std::string& champ)
    {
        return table.CellAt(ligne, table.FieldIndex(champ)).ToTextOr("");
    }
};

TEST_F(TablesCalculees, ThePeriodsThatCrossTheEndOfTheFiscalYearAreSplitByTheirDays)
{
    using foundation::EncodeDate;
    // The period has 365 days, of which 92 (31 + 30 + 31) fall before the end of 2022 and 273
    // after. That gives 25,21 and 74,79 per cent. The credit carried over is 1200 × 273 / 365 =
    // 897,53, worked out from the days: the rounded percentage would give 897,48. The line on
    // 512000 is not expected in the result.
    Periode(EncodeDate(2022, 10, 1), EncodeDate(2023, 9, 30), EncodeDate(2022, 10, 1),
            {{"706000", Money::FromUnits(1200)}, {"512000", Money::FromUnits(1200)}}, "A");
    Periode(EncodeDate(2022, 10, 1), EncodeDate(2023, 9, 30), EncodeDate(2023, 1, 15),
            {{"615000", Money::FromCents(10000)}}, "B");
    // February to November lies wholly within 2022, so there is nothing to split and no row is
    // expected.
    Periode(EncodeDate(2022, 2, 1), EncodeDate(2022, 11, 30), EncodeDate(2022, 2, 1),
            {{"706000", Money::FromUnits(500)}}, "dans l'exercice");
    // It does cross the end of 2022, but starts in 2019 and must be left out all the same.
    Periode(EncodeDate(2019, 10, 1), EncodeDate(2023, 9, 30), EncodeDate(2022, 2, 1),
            {{"706000", Money::FromUnits(500)}}, "avant 2020");
    // The fiscal year 2027 ends on 28 February: 28 of the 59 days fall before and 31 after, and
    // 590 × 31 / 59 = 310.
    Periode(EncodeDate(2027, 2, 1), EncodeDate(2027, 3, 31), EncodeDate(2027, 2, 1),
            {{"615000", Money::FromUnits(590)}}, "exercice court");
    struct Cas {
        data::TID exercice;
        std::string piece, compte;
        std::string nbAvant, nbApres, pourAvant, pourApres;
        std::string colonne, montant;
    };
    for (const auto& [exercice, lignes] : {
             std::pair<data::TID, std::vector<Cas>>{
                 2022,
                 {{2022, "A", "706000", "92", "273", "25,21", "74,79", "MontantCreditPCA", "897,53"},
                  {2022, "B", "615000", "92", "273", "25,21", "74,79", "MontantDebitFNP", "74,79"}}},
             // the next fiscal year starts the day after a short one ends
             {2027,
              {{2027, "exercice court", "615000", "28", "31", "47,46", "52,54", "MontantDebitCCA", "310"}}},
         }) {
        SCOPED_TRACE(exercice);
        Ouvre(kLecteur, exercice);
        const auto table = Table("Regul_Generique");
        // Rows are matched with the expected cases by position, so the count is settled first; a
        // longer table would otherwise read past the end of lignes.
        ASSERT_EQ(table->RecordCount(), static_cast<int>(lignes.size()));
        for (int i = 0; i < table->RecordCount(); ++i) {
            const Cas& c = lignes[i];
            EXPECT_EQ(Texte(*table, i, "NumeroPiece"), c.piece);
            EXPECT_EQ(Texte(*table, i, "Compte"), c.compte);
            EXPECT_EQ(Texte(*table, i, "JourAvant"), c.nbAvant);
            EXPECT_EQ(Texte(*table, i, "JourApres"), c.nbApres);
            EXPECT_EQ(Texte(*table, i, "PourAvant"), c.pourAvant);
            EXPECT_EQ(Texte(*table, i, "PourApres"), c.pourApres);
            EXPECT_EQ(Texte(*table, i, c.colonne), c.montant);
            // the six amounts of the three other kinds stay empty
            for (const char* autre : {"PCA", "FAE", "CCA", "FNP"}) {
                if (!c.colonne.ends_with(autre)) {
                    EXPECT_EQ(Texte(*table, i, std::string("MontantCredit") + autre), "") << autre;
                    EXPECT_EQ(Texte(*table, i, std::string("MontantDebit") + autre), "") << autre;
                }
            }
        }
        base_.reset();
    }
}

TEST_F(TablesCalculees, MonthlyMovementsGoToTheMonthOfTheFiscalYearWithTheSignOfTheAccount)
{
    using foundation::EncodeDate;
    // the balance of the previous fiscal year comes from the accounting engine
    TBase::SetMoteurComptable(std::make_shared<testing::MoteurEnregistreur>());
    // Used as a scope guard: the deleter ignores its pointer and removes the engine when the test
    // ends, even if an ASSERT returns early. The engine is static in TBase and would otherwise
    // stay for the following tests. The pointer must not be null, or the deleter would not run.
    const std::unique_ptr<void, void (*)(void*)> sansMoteur(
        this, [](void*) { TBase::SetMoteurComptable(nullptr); });
    // The base is opened before the accounts are written because they need the ID of its user. The
    // table is loaded further down, once all rows are in place.
    Ouvre(kLecteur, 2026);
    const auto* utilisateur = base_->Utilisateur();
    ASSERT_NE(utilisateur, nullptr);
    // Both accounts get identical movements and differ in the flag Credit, so the opposite results
    // come from that flag alone.
    for (const auto& [numero, credit] : {std::pair<std::string, bool>{"706000", true}, {"606000", false}}) {
        data::TSQLPlanComptableOfficielUser compte;
        compte.Numero = numero;
        compte.Intitule = "Compte " + numero;
        compte.Credit = credit;
        compte.Exercice.value = 2026;
        compte.Utilisateur.value = utilisateur->ID;
        compte.Secteur.value = 1;
        seed_->Add(compte);
        for (const auto& [date, debit, creditMontant] :
             {std::tuple{EncodeDate(2025, 9, 10), 0, 40}, std::tuple{EncodeDate(2026, 3, 5), 30, 100},
              std::tuple{EncodeDate(2026, 8, 20), 5, 0}}) {
            data::TSQLEcriture e;
            e.Compte = numero;
            e.Exercice.value = 2026;
            e.Secteur.value = 1;
            e.DateOperation = date;
            e.MontantDebit = Money::FromUnits(debit);
            e.MontantCredit = Money::FromUnits(creditMontant);
            e.Numero = std::to_string(++lignes_);
            seed_->Add(e);
        }
    }
    const auto table = Table("MoisPlanOffDateOp");
    ASSERT_EQ(table->RecordCount(), 2);
    // Rows come in order of account, although 706000 was written first. On the credit account a
    // month is credit minus debit: 40, then 100 - 30 = 70, then 0 - 5 = -5, in total 105. The
    // debit account shows the same figures with the sign reversed.
    struct Cas {
        std::string compte, septembre, mars, aout, total;
    };
    // September is the first month, March the seventh, August the twelfth
    for (int i = 0;
         const Cas& c : {Cas{"606000", "-40", "-70", "5", "-105"}, Cas{"706000", "40", "70", "-5", "105"}}) {
        SCOPED_TRACE(c.compte);
        EXPECT_EQ(Texte(*table, i, "Compte"), c.compte);
        EXPECT_EQ(Texte(*table, i, "Mois1Exercice"), c.septembre);
        EXPECT_EQ(Texte(*table, i, "Mois7Exercice"), c.mars);
        EXPECT_EQ(Texte(*table, i, "Mois12Exercice"), c.aout);
        EXPECT_EQ(Texte(*table, i, "Mois2Exercice"), "0");
        EXPECT_EQ(Texte(*table, i, "Total"), c.total);
        EXPECT_EQ(Texte(*table, i, "Exercice"), "2026");
        ++i;
    }
}

TEST_F(TablesCalculees, DonorsCountInTheDecadeOfTheirAgeInTheFiscalYear)
{
    using foundation::EncodeDate;
    const auto donateur = [&](std::optional<int> naissance, int montant) {
        data::TSQLPersonne p;
        p.Nom = "Donateur";
        p.Secteur.value = 1;
        // A donor without a birth date has no age to classify and is counted under Autres.
        if (naissance) {
            p.Datenaissance = EncodeDate(*naissance, 6, 15);
        }
        const data::TID id = seed_->Add(p);
        // Each donor gives twice, so a count of gifts would differ from a count of donors.
        // Subtracting the first half keeps the total exact for odd amounts too: 25 would give 12
        // and 13.
        for (const int part : {montant / 2, montant - montant / 2}) {
            data::TSQLHistoriqueDon don;
            don.Adherent.value = id;
            don.Exercice.value = 2024;
            don.Montant = Money::FromUnits(part);
            don.DateOperation = EncodeDate(2024, 5, 1);
            seed_->Add(don);
        }
    };
    donateur(2017, 10);  // 7 years old
    donateur(1979, 30);  // 45
    donateur(1981, 50);  // 43
    donateur(1920, 100); // 104
    donateur(std::nullopt, 10);
    Ouvre(kLecteur);
    const auto table = Table("StatistiqueAgeDonateur");
    ASSERT_EQ(table->RecordCount(), 4);
    // The gifts total 200. The donors of 43 and 45 share one decade: sum 80, number 2, average 40,
    // and 80 / 200 = 40 per cent. The donor of 104 falls in the last column with 100, or 50 per
    // cent.
    struct Cas {
        std::string info, autres, zero, quarante, cent;
    };
    for (int i = 0;
         const Cas& c : {Cas{"Somme", "10", "10", "80", "100"}, Cas{"Nombre", "1", "1", "2", "1"},
                         Cas{"Moyenne", "10", "10", "40", "100"}, Cas{"Pourcentage", "5", "5", "40", "50"}}) {
        SCOPED_TRACE(c.info);
        EXPECT_EQ(Texte(*table, i, "Exercice"), "2024");
        EXPECT_EQ(Texte(*table, i, "Info"), c.info);
        EXPECT_EQ(Texte(*table, i, "Autres"), c.autres);
        EXPECT_EQ(Texte(*table, i, "0-9"), c.zero);
        EXPECT_EQ(Texte(*table, i, "40-49"), c.quarante);
        EXPECT_EQ(Texte(*table, i, "100Etplus"), c.cent);
        // A decade without donors shows 0 on all four rows, including the average, where the
        // number of donors is zero.
        EXPECT_EQ(Texte(*table, i, "10-19"), "0");
        ++i;
    }
}

TEST_F(TablesCalculees, TheDonorStatementCountsTheValidIncomeOfTheSectorAndTheAgeInDaysOfYears)
{
    using foundation::EncodeDate;
    data::TSQLPersonne p;
    p.Nom = "Donatrice";
    p.Secteur.value = 2;
    // 60 years of 365.25 days from that day are 21 915 days: 16 June 2024
    p.Datenaissance = EncodeDate(1964, 6, 16);
    const data::TID id = seed_->Add(p);
    // Writes one ledger line for the donor on the 3rd of the month. The amount is repeated in
    // InfoCompte, which lets the test recognise the line later chosen as the last gift.
    const auto don = [&](int annee, int mois, data::TID secteur, int montant,
                         foundation::TStatusSaisie status) {
        data::TSQLEcriture e;
        e.Adherent.value = id;
        e.Compte = "754000";
        e.Exercice.value = annee;
        e.Secteur.value = secteur;
        e.DateOperation = EncodeDate(annee, mois, 3);
        e.Montant = Money::FromUnits(montant);
        e.Status = status;
        e.InfoCompte = "Don " + std::to_string(montant);
        e.Numero = std::to_string(++lignes_);
        seed_->Add(e);
    };
    using foundation::TStatusSaisie;
    // The amounts are chosen so that a total reveals what was counted. For 2024 it must be 100 +
    // 40 = 140: the draft counts, while the deleted 999 and the 700 of sector 3 do not.
    don(2024, 3, 2, 100, TStatusSaisie::statusApprouvee);
    don(2024, 12, 2, 40, TStatusSaisie::statusBrouillard);
    don(2024, 12, 2, 999, TStatusSaisie::statusSupprimee);
    don(2024, 4, 3, 700, TStatusSaisie::statusApprouvee);
    don(2022, 11, 2, 25, TStatusSaisie::statusApprouvee);
    Ouvre(kLecteur, 2024, 2);
    const auto table = Table("InfoRecuFiscaux");
    // Rows are found by name, since the order of the table is not part of what is tested.
    std::map<std::string, int> ligne;
    for (int i = 0; i < table->RecordCount(); ++i) {
        ligne[Texte(*table, i, "Nom")] = i;
    }
    ASSERT_THAT(ligne, ::testing::UnorderedElementsAre(::testing::Key("Martin"), ::testing::Key("Donatrice")))
        << "the persons of the sector, without the archived one";
    const int i = ligne["Donatrice"];
    // Martin has no birth date, so the age stays empty and is not shown as 0.
    EXPECT_EQ(Texte(*table, ligne["Martin"], "Age"), "");
    EXPECT_EQ(Texte(*table, i, "TotalN"), "140");
    // December counts in this column and March does not; two years earlier, a gift of November
    // counts as well.
    EXPECT_EQ(Texte(*table, i, "TotalN_dermois"), "40");
    EXPECT_EQ(Texte(*table, i, "TotalNMoins2"), "25");
    EXPECT_EQ(Texte(*table, i, "TotalNMoins2_dermois"), "25");
    EXPECT_EQ(Texte(*table, i, "TotalNMoins1"), "0");
    // Last means entered last: the 25 dated 2022 was written after the lines of 2024, and wins
    // over the 40 of December.
    EXPECT_EQ(Texte(*table, i, "MontantDerDon"), "25") << "the last valid line of the sector";
    EXPECT_EQ(Texte(*table, i, "InfoBordereauDerDon"), "Don 25");
    for (const auto& [jour, age] :
         {std::pair{EncodeDate(2024, 6, 15), "59"}, std::pair{EncodeDate(2024, 6, 16), "60"}}) {
        // Copied because the base keeps the clock function after this turn of the loop; a
        // reference to the loop's variable would no longer be valid.
        const foundation::TDateTime le = jour;
        base_->SetClock([le] { return le; });
        // The table computed above is still held, with the age of the earlier clock. Without this
        // it would not be computed again.
        TVirtuelBaseMemoire::Globale().Reset();
        const auto relue = Table("InfoRecuFiscaux");
        // Locating moves the current row, and Cell then reads from that row, unlike CellAt which
        // takes an index.
        ASSERT_TRUE(relue->LocateIgnoringCase("Nom", foundation::Value("Donatrice")));
        EXPECT_EQ(relue->Cell(relue->FieldIndex("Age")).ToTextOr(""), age);
    }
}

TEST_F(TablesCalculees, LoansShowTheCapitalLeftAtTheEndOfTheFiscalYearAndLedgerLinesKeepTheirTitles)
{
    using foundation::EncodeDate;
    // Writes a loan of 10000 with its repayment lines. Lines are tied to the loan by its Numero
    // and not by its ID.
    const auto emprunt = [&](std::int32_t numero, const std::string& preteur,
                             const std::vector<std::pair<foundation::TDateTime, int>>& lignes) {
        data::TSQLEmprunt e;
        e.Numero = numero;
        e.Preteur_nom = preteur;
        e.Montant = Money::FromUnits(10000);
        seed_->Add(e);
        for (const auto& [date, restant] : lignes) {
            data::TSQLLigneEmprunt l;
            // Gives 108, 106 and 104 for the first loan and 209 for the second. Numbers stay
            // distinct as long as the remaining amounts of a loan differ in their thousands.
            l.Numero = numero * 100 + static_cast<std::int32_t>(restant / 1000);
            l.NEmprunt = numero;
            l.DateOperation = date;
            l.CapitalRestant = Money::FromUnits(restant);
            seed_->Add(l);
        }
    };
    // At the end of 2024 the capital left is 6000: a line dated on the closing day itself counts,
    // and the one of 2025 does not yet.
    emprunt(
        1, "Banque",
        {{EncodeDate(2024, 6, 30), 8000}, {EncodeDate(2024, 12, 31), 6000}, {EncodeDate(2025, 6, 30), 4000}});
    // No line has fallen due by the end of 2024, so the full 10000 is still owed. The third loan
    // has no lines at all, and its capital is left empty.
    emprunt(2, "Plus tard", {{EncodeDate(2025, 6, 30), 9000}});
    emprunt(3, "Sans lignes", {});
    Ouvre(kLecteur);
    const auto prets = Table("EmpruntReduit");
    ASSERT_EQ(prets->RecordCount(), 3);
    EXPECT_EQ(Texte(*prets, 0, "Titre") + "=" + Texte(*prets, 0, "CapitalRestant"), "Banque=6000");
    EXPECT_EQ(Texte(*prets, 1, "Titre") + "=" + Texte(*prets, 1, "CapitalRestant"), "Plus tard=10000");
    EXPECT_EQ(Texte(*prets, 2, "Titre") + "=" + Texte(*prets, 2, "CapitalRestant"), "Sans lignes=");

    data::TSQLPlanComptableOfficiel compte;
    compte.Numero = "706000";
    compte.Intitule = "Prestations";
    compte.CompteTerminal = true;
    // The account exists for 2024 alone. The lines of 2022, 2023 and 2025 use the same number but
    // must get no title, since the match takes the year into account.
    compte.Exercice.value = 2024;
    seed_->Add(compte);
    const auto lignes = Table("VueEcriture");
    // Four years times three sectors, as for the plain ledger. Finding no title or analytic code
    // must not make a line disappear.
    EXPECT_EQ(lignes->RecordCount(), 12) << "the lines without analytic codes stay";
    for (int i = 0; i < lignes->RecordCount(); ++i) {
        EXPECT_EQ(Texte(*lignes, i, "IntituleCompte"),
                  Texte(*lignes, i, "Exercice") == "2024" ? "Prestations" : "");
        EXPECT_EQ(Texte(*lignes, i, "Mois"), "3");
        EXPECT_EQ(Texte(*lignes, i, "IntituleCodeAnalytique1"), "");
    }
}

} // namespace
} // namespace ardela::session
