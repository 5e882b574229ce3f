// The window that exports the tables of the catalogue: which entries a user sees and may
// export, the rows an export writes, and what the audit trail keeps of it for the GDPR register.
#include "ui/lists/fiche_exporter_table.h"

#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "foundation/text/text_codec.h"
#include "session/reference/donnees_reference.h"
#include "session/reference/reference_tables.h"
#include "session/reference/requette_sql.h"
#include "ui/lists/liste_sur_base.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace ardela::ui {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Loads a small catalogue into the base, adds receipts and gifts of two fiscal years, then runs
// exports through the window and compares the file, the questions asked and the audit records.
// Answers are queued before the click and used in the order of the questions: the file, the
// purpose, then a second purpose or a year, depending on the entry. The sections below differ in
// type, right and base, so that each shows why an entry is listed, hidden, disabled or refused at
// export.
const char* const kCatalogue = "[HistoriqueDonSynthese]\n"
                               "nom=Recus fiscaux\n"
                               "type=table\n"
                               "comment=Un recu par donateur et par annee\n"
                               "relation=Personne, Famille\n"
                               "droit=1\n"
                               "[END]\n"
                               "[VuePersonne]\n"
                               "nom=Vue des personnes\n"
                               "type=VUE\n"
                               "[END]\n"
                               "[Ecriture]\n"
                               "nom=Ecritures\n"
                               "type=compta\n"
                               "[END]\n"
                               "[Administrateurs]\n"
                               "type=table\n"
                               "droit=8\n"
                               "[END]\n"
                               "[Developpeurs]\n"
                               "type=table\n"
                               "droit=16\n"
                               "[END]\n"
                               "[AutreBase]\n"
                               "type=table\n"
                               "BaseSpecifique=99\n"
                               "[END]\n"
                               "[VentilationMensuel]\n"
                               "nom=Ventilation mensuelle\n"
                               "type=cerfa\n"
                               "[END]\n"
                               "[VentilationMensuelTot]\n"
                               "nom=Total mensuel\n"
                               "type=cerfa\n"
                               "[END]\n"
                               "[StatEvolutionCerfa]\n"
                               "nom=Evolution\n"
                               "type=cerfa\n"
                               "[END]\n"
                               "[ExportCerfaPersonne]\n"
                               "nom=Recus par personne\n"
                               "type=TableMemoire\n"
                               "[END]\n"
                               "[Inexistante]\n"
                               "nom=Table inconnue\n"
                               "type=table\n"
                               "[END]\n"
                               "[ENDFILE]\n";

// The window is connected last in the constructor, once the catalogue and the receipts are stored.
// A test that changes the user's rights has to call Connect again before it reads the list.
class FicheExporterTableTest : public testing::ListeSurBase {
protected:
    FicheExporterTableTest()
    {
        session::TSQLFichierTexteBP::LoadFromString(base_->RestBaseParametrage(), kCatalogue,
                                                    data::TVFormat::tvBloqueFile, "InfoTable.ini", 0);
        // AddFiscalYear returns the ID of the new year. Receipts and gifts refer to a year by this
        // ID, not by the number 2023.
        ancien_ = ardela::testing::AddFiscalYear(*seed_, 2023);
        const data::TID courant = base_->AnneeExercice();
        // The receipt of the other year is added between the two of the current one, so an export
        // has to skip a row in the middle and go on to Martin.
        for (const auto& [exercice, intitule] :
             {std::pair{courant, "Dupont"}, std::pair{ancien_, "Ancien"}, std::pair{courant, "Martin"}}) {
            data::TSQLHistoriqueDonSynthese recu;
            recu.Exercice.value = exercice;
            recu.Intitule = intitule;
            seed_->Add(recu);
        }
        fiche_.Connect(*base_);
    }

    // Gives the titles in the order of the list, so a comparison with ElementsAre checks the
    // sorting as well as the content.
    std::vector<std::string> Noms() const
    {
        std::vector<std::string> noms;
        for (int i = 0; i < fiche_.ListTables->count(); ++i) {
            noms.push_back(fiche_.ListTables->item(i)->text().toStdString());
        }
        return noms;
    }

    // Exactly one entry must bear the title; a missing or doubled one fails here. ASSERT_EQ leaves
    // through a plain return, so this helper has to stay void.
    void Selectionne(const std::string& nom)
    {
        const auto items = fiche_.ListTables->findItems(QString::fromStdString(nom), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << nom;
        fiche_.ListTables->setCurrentItem(items[0]);
    }

    // The data-export records of the audit trail: (origin, what was exported).
    std::vector<std::pair<std::string, std::string>> Exports()
    {
        std::vector<std::pair<std::string, std::string>> exports;
        // The condition 1=1 holds for every row and is there to carry the ORDER BY. Sorting by ID
        // puts the first record of an export before the second, which the tests rely on when they
        // index the result. Rows with another code are passed over.
        for (const auto& ligne : seed_->RetrieveRows<data::TSQLPisteAudit>("1=1 ORDER BY ID", {})) {
            if (ligne.Code == 110) {
                exports.emplace_back(ligne.Data, ligne.Description);
            }
        }
        return exports;
    }

    std::string Fichier() const { return (folder_.path() / "export.csv").string(); }

    data::TID ancien_ = 0;
    TFicheExporterTable fiche_;
};

TEST_F(FicheExporterTableTest, TheUserSeesTheEntriesOfTheirRightsAndBaseNeverAView)
{
    // Seven of the eleven sections are listed. The view, the entries with droit 8 and 16 and the
    // one for base 99 are hidden. Inexistante is listed under its title although the base has no
    // such table, since that comes out only at export.
    EXPECT_THAT(Noms(), ElementsAre("Ecritures", "Evolution", "Recus fiscaux", "Recus par personne",
                                    "Table inconnue", "Total mensuel", "Ventilation mensuelle"));
    Selectionne("Recus fiscaux");
    EXPECT_EQ(fiche_.Description->toPlainText().toStdString(), "Un recu par donateur et par annee");
    EXPECT_EQ(fiche_.Relation->text().toStdString(), "Personne, Famille");
    EXPECT_TRUE(fiche_.BPExporter->isEnabled());
    Selectionne("Ecritures");
    EXPECT_FALSE(fiche_.BPExporter->isEnabled()) << "an entry whose rows the program does not write";

    // This grant opens the entry with droit=8 but not the one with droit=16. Having no nom, the
    // entry appears under its section name, Administrateurs.
    Accorde({data::TDroitFichier::dfLecture}, {}, {data::TDroitAdmin::daExportData});
    fiche_.Connect(*base_);
    EXPECT_THAT(Noms(), ::testing::Contains("Administrateurs"));
    EXPECT_THAT(Noms(), ::testing::Not(::testing::Contains("Developpeurs")));
    EXPECT_THAT(Noms(), ::testing::Not(::testing::Contains("AutreBase")));
}

TEST_F(FicheExporterTableTest, ATableExportWritesTheRowsOfTheYearAndRecordsItsPurposeTwice)
{
    Selectionne("Recus fiscaux");
    interaction_.QueueFile(Fichier());
    // This export asks for a purpose twice. The answers differ by the final 2024, which must turn
    // up in the second audit record.
    interaction_.QueueInput(std::string("Relance des donateurs"));
    interaction_.QueueInput(std::string("Relance des donateurs 2024"));
    fiche_.BPExporterClick();

    const std::string ecrit = ardela::testing::TempFolder::Read(Fichier());
    EXPECT_THAT(ecrit, HasSubstr("\"Dupont\""));
    EXPECT_THAT(ecrit, HasSubstr("\"Martin\""));
    EXPECT_THAT(ecrit, ::testing::Not(HasSubstr("Ancien"))) << "another fiscal year";
    // One heading line and the two receipts of the current year, each ended by a newline, make 3.
    EXPECT_EQ(std::count(ecrit.begin(), ecrit.end(), '\n'), 3) << ecrit;

    ASSERT_EQ(interaction_.asked().size(), 3U);
    EXPECT_EQ(interaction_.asked()[1].text, "Indiquez la finalité de cet export.");
    const auto exports = Exports();
    ASSERT_EQ(exports.size(), 2U);
    EXPECT_THAT(exports[0].first, HasSubstr("Relance des donateurs"));
    // The title may be in either field of the first record, so the two are searched as one text.
    EXPECT_THAT(exports[0].first + exports[0].second, HasSubstr("Recus fiscaux"));
    EXPECT_THAT(exports[1].first, HasSubstr("Adminsitration"));
    EXPECT_THAT(exports[1].first, HasSubstr("PistageExportDonnee"));
    EXPECT_THAT(exports[1].first, HasSubstr("Relance des donateurs 2024"));
    // The second record names the table by its section, HistoriqueDonSynthese, where the first
    // uses the title Recus fiscaux.
    EXPECT_THAT(exports[1].first, HasSubstr("HistoriqueDonSynthese"));
}

TEST_F(FicheExporterTableTest, AnExportThatWritesNothingRecordsNothing)
{
    struct Case {
        const char* nom;
        // std::nullopt is a question left without an answer, which ends the export. It differs
        // from an empty string, which is accepted as a purpose.
        std::vector<std::optional<std::string>> saisies;
        const char* message; // shown to the user, or empty
    };
    // The first case gives a year that is not a number, the second gives no year and ends without
    // a message, and the third fails on the table itself, after the purpose.
    const Case cases[] = {
        {"Ventilation mensuelle",
         {std::string("But"), std::string("deux mille")},
         "Vous n'avez pas saisie une année correcte."},
        {"Ventilation mensuelle", {std::string("But"), std::nullopt}, ""},
        {"Table inconnue", {std::string("But")}, "La table Inexistante n'existe pas dans la base."},
    };
    for (const auto& c : cases) {
        Selectionne(c.nom);
        interaction_.QueueFile(Fichier());
        for (const auto& saisie : c.saisies) {
            interaction_.QueueInput(saisie);
        }
        // A refusal may be shown in a dialog or thrown as a foundation::Error, and either way its
        // text must be the expected one. For the case without a message, an exception with any
        // text fails the test.
        try {
            fiche_.BPExporterClick();
            if (*c.message != '\0') {
                EXPECT_EQ(interaction_.asked().back().text, c.message);
            }
        } catch (const foundation::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(std::filesystem::exists(Fichier())) << c.nom;
        // The purpose But has been typed in every case by now, so this shows that it is not
        // recorded before an export succeeds. The cases share one base and one file name, and a
        // trace left by one would also fail the next.
        EXPECT_TRUE(Exports().empty()) << c.nom;
    }
}

TEST_F(FicheExporterTableTest, TheMonthlyBreakdownWritesTheReceiptsOfTheYearAsked)
{
    Selectionne("Ventilation mensuelle");
    interaction_.QueueFile(Fichier());
    interaction_.QueueInput(std::string(""));
    // The year is answered with the ID of the fiscal year, not with 2023. As it is not the current
    // year, finding Ancien without Dupont proves that the answer is used.
    interaction_.QueueInput(std::to_string(ancien_));
    fiche_.BPExporterClick();
    const std::string ecrit = ardela::testing::TempFolder::Read(Fichier());
    EXPECT_THAT(ecrit, HasSubstr("\"Ancien\""));
    EXPECT_THAT(ecrit, ::testing::Not(HasSubstr("Dupont")));
    EXPECT_EQ(interaction_.asked()[2].text, "Sur quelle année d'exercice voulez-vous travailler ?");
    EXPECT_EQ(Exports().size(), 2U) << "the purpose, even empty, and the tracking record";
}

// The computed tables of the donations, written through the same export as the base's tables.
class FicheExporterTableDons : public FicheExporterTableTest {
protected:
    FicheExporterTableDons()
    {
        // the monthly totals read the query that the program ships in its reference data
        std::ifstream livrees(session::DossierDonneesReference() + "RequetteSQL.json", std::ios::binary);
        // The file holds one JSON object per line in Windows-1252. Each line is converted first
        // because the parser accepts only UTF-8. Only the query named Vue_VentilationMensuelTotal
        // is copied into the base.
        std::string ligne;
        while (std::getline(livrees, ligne)) {
            const auto requete = nlohmann::json::parse(foundation::Windows1252ToUtf8(ligne));
            if (requete.at("Nom") == "Vue_VentilationMensuelTotal") {
                session::TSQLRequetteSQL row;
                row.Nom = requete.at("Nom");
                row.Requette = requete.at("Requette");
                base_->RestBaseParametrage().Add(row);
            }
        }
        // Martin has a birth date and Durand none, so the evolution export must deal with both a
        // known and an empty birth year.
        martin_ = Personne("Martin", foundation::EncodeDate(1960, 5, 1));
        durand_ = Personne("Durand", std::nullopt);
        const data::TID courant = base_->AnneeExercice();
        // The gifts of the current year fall in January and March, which leaves February to come
        // out as zero. One gift belongs to the other year and one is cancelled, and each would
        // change a total if it were counted.
        Don(martin_, courant, foundation::EncodeDate(2024, 1, 15), "100.40");
        Don(martin_, courant, foundation::EncodeDate(2024, 3, 2), "20.20");
        Don(martin_, ancien_, foundation::EncodeDate(2023, 6, 1), "50");
        Don(durand_, courant, foundation::EncodeDate(2024, 3, 9), "10.50");
        Don(durand_, courant, foundation::EncodeDate(2024, 3, 10), "30", true);
    }

    data::TID Personne(const std::string& nom, std::optional<foundation::TDateTime> naissance)
    {
        data::TSQLPersonne personne;
        personne.Nom = nom;
        personne.Datenaissance = naissance;
        return seed_->Add(personne);
    }

    // The fiscal year and the date are stored separately and nothing here checks that they agree,
    // so the caller chooses both. The amount is text with a decimal point, whereas the export
    // writes a comma. Every gift goes to sector 1, the one expected in the monthly totals.
    void Don(data::TID qui, data::TID exercice, foundation::TDateTime date, const char* montant,
             bool annule = false)
    {
        data::TSQLHistoriqueDon don;
        don.Adherent.value = qui;
        don.Exercice.value = exercice;
        don.DateOperation = date;
        don.Montant = foundation::Money::Parse(montant);
        don.Annule = annule;
        don.Secteur.value = 1;
        seed_->Add(don);
    }

    // Queues a file and one purpose but no year, so it does not suit Ventilation mensuelle, which
    // asks for one. Returns the lines of the file, headings first.
    std::vector<std::string> Exporte(const std::string& nom)
    {
        Selectionne(nom);
        EXPECT_TRUE(fiche_.BPExporter->isEnabled()) << nom;
        interaction_.QueueFile(Fichier());
        interaction_.QueueInput(std::string("Bilan des dons"));
        fiche_.BPExporterClick();
        std::vector<std::string> lignes;
        std::istringstream ecrit(ardela::testing::TempFolder::Read(Fichier()));
        for (std::string ligne; std::getline(ecrit, ligne);) {
            // Lines end with \r\n and getline removes only the \n. If a line holds nothing but \r,
            // find_last_not_of returns npos, and npos + 1 wraps round to 0, which gives an empty
            // string.
            lignes.push_back(ligne.substr(0, ligne.find_last_not_of('\r') + 1));
        }
        // Removing the file lets a later call start without the lines of this one.
        std::filesystem::remove(Fichier());
        return lignes;
    }

    data::TID martin_ = 0;
    data::TID durand_ = 0;
};

TEST_F(FicheExporterTableDons, TheMonthlyTotalsLeaveOutCancelledLines)
{
    const auto lignes = Exporte("Total mensuel");
    ASSERT_EQ(lignes.size(), 2U);
    EXPECT_THAT(lignes[0], ::testing::StartsWith("\"Secteur\";\"Solde\";\"Mois1\";\"Mois2\";\"Mois3\""));
    // January has 100,40 and March 20,20 + 10,50 = 30,70, which makes 131,10 in all, written
    // without the final zero. The cancelled 30 would have raised March to 60,7, and Martin's 50 is
    // left out because it belongs to the other fiscal year.
    EXPECT_THAT(lignes[1], ::testing::StartsWith("\"1\";\"131,1\";\"100,4\";\"0\";\"30,7\";\"0\""));
    EXPECT_EQ(Exports().size(), 2U);
}

TEST_F(FicheExporterTableDons,
       TheEvolutionGivesEachDonorsBirthYearAndRoundedYearlyTotalsWithoutCancelledLines)
{
    const auto lignes = Exporte("Evolution");
    // One heading line, then one line for 1960 and one for the empty birth year. With the current
    // year numbered 1, the six yearly columns run from 1 - 5 = -4 up to 1.
    ASSERT_EQ(lignes.size(), 3U);
    // the columns follow the numbers of the fiscal years (the fixture's is 1), the current one last
    EXPECT_EQ(lignes[0], "\"Annee naissance\";\"Total annee -4\";\"Total annee -3\";\"Total annee -2\";"
                         "\"Total annee -1\";\"Total annee 0\";\"Total annee 1\"");
    // 100,40 + 20,20 gives 121; the later year's 50 has no column; 10,50 rounds away from zero,
    // and the cancelled 30 does not count
    EXPECT_EQ(lignes[1], "\"1960\";\"\";\"\";\"\";\"\";\"\";\"121\"");
    // A donor without a birth date keeps a line, with the year left empty. Had the cancelled gift
    // counted, 40,50 would have been rounded to 41.
    EXPECT_EQ(lignes[2], "\"\";\"\";\"\";\"\";\"\";\"\";\"11\"");
}

} // namespace
} // namespace ardela::ui
