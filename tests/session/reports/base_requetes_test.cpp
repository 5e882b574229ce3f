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
#include <set>

namespace ardela::session {
namespace {

using data::TDroitAdmin;
using data::TDroitCompta;
using data::TDroitFichier;
using foundation::EncodeDate;
using foundation::Money;

constexpr const char* kCle = "clé de test";
constexpr const char* kBase = "membres";

// A member base with three sectors, the fiscal years 2021 to 2025 (numbered by their year), a
// few persons and families, ledger lines over the years and sectors, and the user whose rights
// each test gives.
class BaseRequetes : public ::testing::Test {
protected:
    BaseRequetes()
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({kCle});
        const std::string chemin =
            testing::PrepareSessionMembre(false, kBase, kCle, folder_, standin_, session_);
        seed_ = ardela::testing::CreateMemberBase(chemin, kBase);
        ardela::testing::AddUser(*seed_, session_.User);
        for (const char* nom : {"Tous", "Chorale", "Théâtre"}) {
            ardela::testing::AddSector(*seed_, nom);
        }
        for (int annee = 2021; annee <= 2025; ++annee) {
            data::TSQLExercices exercice;
            exercice.ID = annee;
            exercice.DebutExercice = EncodeDate(annee, 1, 1);
            exercice.FinExercice = EncodeDate(annee, 12, 31);
            seed_->Add(exercice, true, true);
        }
        Personne("Martin", 2, false);
        Personne("Durand", 3, false);
        Personne("Archivé", 2, true);
        for (int annee = 2021; annee <= 2025; ++annee) {
            for (data::TID secteur : {1, 2, 3}) {
                Ligne(annee, secteur, "706000", Money::FromUnits(10 * secteur));
            }
        }
    }
    ~BaseRequetes() override
    {
        TVirtuelBaseMemoire::Globale().Reset();
        if (base_) {
            TVirtuelBaseMemoire::Globale().Oublie(*base_);
        }
        base_.reset();
        data::testing::ResetProcessState();
    }

    data::TID Personne(const std::string& nom, data::TID secteur, bool archive)
    {
        data::TSQLPersonne p;
        p.Nom = nom;
        p.Secteur.value = secteur;
        p.Archive = archive;
        return seed_->Add(p);
    }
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
        seed_->Execute("DELETE FROM DroitsSecteur");
        for (data::TID s : {1, 2, 3}) {
            ardela::testing::AddRights(*seed_, s, droits);
        }
        base_ = std::make_unique<TBase>(kBase, "Paroisse du Lys", session_);
        base_->ContexteUtilisateur().SetMembreAssistance({});
        base_->MetAJourContexteAndCo(exercice, secteur, false, nullptr);
        base_->OuvreBase();
        return *base_;
    }

    // The values of one column of a query run as a report runs it.
    std::multiset<std::string> Colonne(const std::string& sql, const std::string& champ)
    {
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
    int lignes_ = 0;
};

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
    for (const auto& [secteur, exercices] : {
             Cas{1,
                 {"2022", "2022", "2022", "2023", "2023", "2023", "2024", "2024", "2024", "2025", "2025",
                  "2025"}},
             Cas{3, {"2021", "2022", "2023", "2024", "2025"}},
         }) {
        SCOPED_TRACE(secteur);
        Ouvre(kLecteur, 2024, secteur);
        EXPECT_EQ(Colonne("SELECT Exercice FROM Ecriture", "Exercice"), exercices);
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
    const data::TID nouvelle = Personne("Nouvelle", 2, false);
    EXPECT_EQ(Colonne("SELECT p.Nom FROM PERSONNE p, personne q WHERE p.ID = q.ID", "Nom").size(), 2u)
        << "the rows loaded first stay";
    EXPECT_EQ(requetes.TablesChargees(), std::vector<std::string>{"PERSONNE"});
    EXPECT_EQ(Colonne("SELECT Nom FROM Personne p JOIN Famille f ON f.ID = p.Famille", "Nom").size(), 0u);
    EXPECT_EQ(requetes.TablesChargees(), (std::vector<std::string>{"PERSONNE", "FAMILLE"}));

    base.MetAJourContexteAndCo(2024, 2, false, nullptr);
    EXPECT_EQ(Colonne("SELECT ID FROM Personne", "ID"),
              (std::multiset<std::string>{"1", std::to_string(nouvelle)}))
        << "another sector reads the table again";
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
    auto table = TVirtuelBaseMemoire::Globale().CreerTableSQL(
        base,
        "SELECT Exercice, Montant FROM Ecriture WHERE Exercice >= %%exerciceanterieur%% AND "
        "Secteur=%%Secteur%%",
        final, "Exercice DESC", "Montant > :Seuil",
        {{"Seuil", foundation::Value(5)}, {"Autre", foundation::Value(1)}});
    EXPECT_EQ(final, "SELECT * FROM ( SELECT Exercice, Montant FROM Ecriture WHERE Exercice >= 2023 AND "
                     "Secteur=3 ) WHERE Montant > :Seuil ORDER BY Exercice DESC");
    ASSERT_EQ(table->RecordCount(), 3);
    EXPECT_EQ(table->CellAt(0, table->FieldIndex("Exercice")).ToText(), "2025");
    EXPECT_EQ(table->CellAt(0, table->FieldIndex("Montant")).ToMoney(), Money::FromUnits(30));
    EXPECT_EQ(table->FieldDefs()[table->FieldIndex("Montant")].DataType, data::TFieldType::ftCurrency);

    table =
        TVirtuelBaseMemoire::Globale().CreerTableSQL(base, "SELECT Nom FROM Personne WHERE Nom = :Nom", final,
                                                     "", "", {{"Nom", foundation::Value("x' OR '1'='1")}});
    EXPECT_EQ(table->RecordCount(), 0) << "a value is bound, never pasted";
    table =
        TVirtuelBaseMemoire::Globale().CreerTableSQL(base,
                                                     "SELECT Year(DateOperation) AS A, Month(DateOperation) "
                                                     "AS M, StrMonth(DateOperation) AS S FROM Ecriture",
                                                     final, "", "");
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
    EXPECT_EQ(seed_->RetrieveRows<data::TSQLPersonne>("", {}).size(), 3u) << "nothing was written";
}

TEST_F(BaseRequetes, TheAdministratorReadsTheUsersWithoutTheirPasswordsAndTheSettingsWhole)
{
    auto utilisateurs = seed_->RetrieveRows<data::TSQLUtilisateurBase>("", {});
    ASSERT_EQ(utilisateurs.size(), 1u);
    utilisateurs[0].PasswordHashHexa = "ABCDEF";
    seed_->Update(utilisateurs[0]);
    Ouvre({.Admin = data::TDroitsAdmin{TDroitAdmin::daPisteAudit}});
    EXPECT_EQ(Colonne("SELECT LogonName FROM UtilisateurBase", "LogonName"),
              std::multiset<std::string>{session_.User});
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
        std::ofstream(dossier / "Essai.fr3") << etat(sql);
        auto report = base.Etats().CreateReport(false);
        ASSERT_TRUE(report->LoadFromFileProvider(&disque, &disque, true, "Essai.fr3"));
        try {
            report->Prepare(true);
            ADD_FAILURE() << "the report was built";
        } catch (const std::exception& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(message));
        }
    }
    std::ofstream(dossier / "Essai.fr3") << etat("SELECT Nom FROM Personne ORDER BY Nom");
    auto report = base.Etats().CreateReport(false);
    ASSERT_TRUE(report->LoadFromFileProvider(&disque, &disque, true, "Essai.fr3"));
    EXPECT_TRUE(report->Prepare(true).has_value());
}

} // namespace
} // namespace ardela::session
