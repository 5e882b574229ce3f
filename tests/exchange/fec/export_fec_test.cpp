// The legal file of entries of a year of a small association: its lines written by hand, the
// numbering by entry, the balance of every entry, the re-read and the refusal of bad files.
#include "exchange/fec/export_fec.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/money.h"
#include "foundation/files/zip_archive.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/donnees_reference.h"
#include "testing/data/process_state.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/annee_ecritures.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ardela::exchange {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::Value;

using Ligne = ardela::testing::LigneEcriture;
using ExportFec = ardela::testing::AnneeEcritures;
const auto& kAnnee = ardela::testing::kAnnee2024;

// Binary mode keeps the "\r\n" of the file as written on platforms that translate line ends. A
// file that cannot be opened reads as an empty text, so a comparison with the expected content
// then fails.
std::string Lit(const std::filesystem::path& chemin)
{
    std::ifstream fichier(chemin, std::ios::binary);
    std::stringstream texte;
    texte << fichier.rdbuf();
    return texte.str();
}

TEST_F(ExportFec, TheYearsFileHoldsEveryClosedLineNumberedByEntryAndBalanced)
{
    Ecritures(kAnnee);
    TExportFec fec(Base());
    // With true only closed lines are taken: 12 of the 14 of the year, the last two being drafts.
    // The last memo line is printed on failure because it holds the latest finding.
    ASSERT_TRUE(fec.InitialiseTableFec(true, nullptr)) << fec.MemoDonnees().back();
    const std::string chemin = (folder_.path() / "FEC").string();
    // The count includes the header: 12 entry lines and 1 line of column names make 13.
    EXPECT_EQ(fec.EcritFichierFec(chemin), 13u);
    // The text is spelled in Latin-9 bytes, for instance \xE9 for é. A literal is cut after such
    // an escape when the next letter is a hexadecimal digit, as in "cr\xE9" "diteur", because the
    // escape would otherwise swallow the d. Entries are numbered journal by journal and not by
    // date: the sale of 3 February is number 4, after the purchases of 5 February and 1 March.
    const std::string attendu =
        "JournalCode|JournalLib|EcritureNum|EcritureDate|CompteNum|CompteLib|CompAuxNum|CompAuxLib|PieceRef|"
        "PieceDate|EcritureLib|Debit|Credit|EcritureLet|DateLet|ValidDate|Montantdevise|Idevise\r\n"
        "AN|\xC0 nouveaux|1|20240101|512000|Banque|||1-1|20240101|Report banque|1000,00|0,00|||20240430||\r\n"
        "AN|\xC0 nouveaux|1|20240101|530000|Caisse|||2-1|20240101|Report caisse|200,00|0,00|||20240430||\r\n"
        "AN|\xC0 nouveaux|1|20240101|110000|Report \xE0 nouveau (solde cr\xE9"
        "diteur)|||3-1|20240101|"
        "Report \xE0 nouveau|0,00|1200,00|||20240430||\r\n"
        "HA|Achats|2|20240205|606000|Achats non "
        "stock\xE9s|||11-1|20240205|Fournitures|80,50|0,00|||20240430||\r\n"
        "HA|Achats|2|20240205|512000|Banque|||11-2|20240205|Fournitures|0,00|80,50|||20240430||\r\n"
        "HA|Achats|3|20240301|606000|Achats non stock\xE9s|||T-7|20240301|Sortie|30,00|0,00|||20240430||\r\n"
        "HA|Achats|3|20240301|625000|D\xE9placements, missions et r\xE9"
        "ceptions|||T-7|20240301|Sortie|20,00|"
        "0,00|||20240430||\r\n"
        "HA|Achats|3|20240301|512000|Banque|||T-7|20240301|Sortie|0,00|50,00|||20240430||\r\n"
        "VT|Ventes|4|20240203|512000|Banque|||F-001|20240203|Vente de g\xE2teaux kermesse  "
        "stand|150,00|0,00|||"
        "20240430||\r\n"
        "VT|Ventes|4|20240203|706000|Prestations de services|||F-001|20240203|Vente de g\xE2teaux kermesse  "
        "stand|"
        "0,00|150,00|||20240430||\r\n"
        "BQ|Banque|5|20240310|512000|Banque|||15-1|20240310|Don|25,00|0,00|||20240430||\r\n"
        "BQ|Banque|5|20240310|754000|Dons manuels|||15-2|20240310|Don|0,00|25,00|||20240430||\r\n";
    EXPECT_EQ(Lit(chemin), attendu);

    // the numbers are kept on the ledger lines, the draft left without one
    const std::vector<Value> numeros = NumerosFec();
    ASSERT_EQ(numeros.size(), kAnnee.size());
    const std::vector<std::int64_t> attendus{1, 1, 1, 4, 4, 2, 2, 3, 3, 3, 5, 5};
    for (std::size_t i = 0; i < attendus.size(); ++i) {
        EXPECT_EQ(numeros[i].ToInt64Or(-1), attendus[i]) << "ledger line " << i;
    }
    EXPECT_TRUE(numeros[12].IsNull());
    EXPECT_TRUE(numeros[13].IsNull());

    // the file's totals are the year's closed lines'
    auto& table = *fec.TableFec();
    Money debit;
    Money credit;
    for (int i = 0; i < table.RecordCount(); ++i) {
        debit += table.CellAt(i, table.FieldIndex("Debit")).ToMoney();
        credit += table.CellAt(i, table.FieldIndex("Credit")).ToMoney();
    }
    EXPECT_EQ(debit, credit);
    // The same sum taken straight from the ledger, where Status 3 picks out the closed lines, so a
    // line lost or doubled on the way to the table would show.
    EXPECT_EQ(debit,
              Base().Connection().SUM("MontantDebit", "ecriture", "Exercice=:Exercice AND Status=:Status",
                                      {Value(2024), Value(3)}));
    // 1000 + 200 + 80.50 + 30 + 20 + 150 + 25 = 1505.50, the debits of the lines above.
    EXPECT_EQ(debit, Money::Parse("1505.5"));
}

TEST_F(ExportFec, AllEntriesAddTheDraftsAndThePieceOptionsChoosePieceRef)
{
    Ecritures(kAnnee);
    struct Cas {
        TSourcePiece Piece;
        bool VideCloture;
        const char* PieceAN; // the first opening line, which has no piece number
        const char* PieceVT; // the receipt, whose piece is F-001
    };
    // PieceRef by option: the piece field when it is filled, otherwise the entry and line number
    // ("1-1") or, with the second option, the closing number ("501"). The other two sources ignore
    // the piece field, so the receipt gives "10-1" or "510" instead of F-001.
    for (const Cas& cas : {Cas{TSourcePiece::ChampPiece, false, "1-1", "F-001"},
                           Cas{TSourcePiece::ChampPiece, true, "501", "F-001"},
                           Cas{TSourcePiece::NumeroEcriture, false, "1-1", "10-1"},
                           Cas{TSourcePiece::NumeroCloture, false, "501", "510"}}) {
        TExportFec fec(Base());
        fec.Options.Piece = cas.Piece;
        fec.Options.PieceVideNumeroCloture = cas.VideCloture;
        ASSERT_TRUE(fec.InitialiseTableFec(false, nullptr));
        auto& table = *fec.TableFec();
        EXPECT_EQ(table.RecordCount(), 14) << "the drafts are there";
        EXPECT_EQ(table.CellAt(0, table.FieldIndex("PieceRef")).ToText(), cas.PieceAN);
        // Row 8 is the first line of the receipt: three opening lines and five purchase lines come
        // before it. The drafts do not move it, as they sort after the sale.
        EXPECT_EQ(table.CellAt(8, table.FieldIndex("PieceRef")).ToText(), cas.PieceVT);
    }
    TExportFec fec(Base());
    ASSERT_TRUE(fec.InitialiseTableFec(false, nullptr));
    const std::string chemin = (folder_.path() / "FEC").string();
    fec.EcritFichierFec(chemin);
    const auto rapport = TExportFec::TesteFichierFec(fec.Structure(), chemin);
    const std::vector<std::string> attendu{
        "",
        "EcritureNum = 5",
        "      A partir de la ligne dans le fichier = 12",
        "      Numéro piéce de la 1ère ligne = 16-1",
        "      Intitulé = Brouillon",
        "         L'ensemble des valeurs de la colonne 'ValidDate' est rempli.",
        "         L'ensemble des valeurs de la colonne 'ValidDate' est rempli."};
    EXPECT_EQ(rapport, attendu) << "a line that is not closed has no validation date";
}

TEST_F(ExportFec, AnEntryThatDoesNotBalanceStopsThePreparationAndUndoesTheNumbers)
{
    std::vector<Ligne> annee = kAnnee;
    // Two separate faults: entry 20 is one cent short, and group 300 spreads 5 of debit and 4 of
    // credit over entries 21 and 22, so it can be judged only as a group.
    annee.push_back({"OD", 20, 0, 4, 2, "606000", "10", "0", nullptr, "Erreur"});
    annee.push_back({"OD", 20, 0, 4, 2, "512000", "0", "9.99", nullptr, "Erreur"});
    annee.push_back({"CA", 21, 300, 4, 3, "606000", "5", "0", nullptr, "Multi"});
    annee.push_back({"CA", 22, 300, 4, 3, "530000", "0", "4", nullptr, "Multi"});
    Ecritures(annee);
    TExportFec fec(Base());
    const auto equilibre = fec.VerifieEquilibre();
    EXPECT_FALSE(fec.Equilibre());
    // In this data the closing number is the entry number plus 500. Entry 20 is named by 520, and
    // group 300 is named once, by the number of its last entry, 522.
    EXPECT_EQ(equilibre,
              (std::vector<std::string>{"********** TEST DE L'EQUILIBRE DES ECRITURES **********",
                                        "L'écriture portant le numéro de clôture 520 n'est pas équilibrée",
                                        "L'écriture portant le numéro de clôture 522 n'est pas équilibrée"}));
    EXPECT_FALSE(fec.InitialiseTableFec(true, nullptr));
    // Journal CA is prepared before OD, so the memo names group 300 and says nothing of entry 20,
    // although the balance check above found both.
    const std::vector<std::string> memo{"********** Test des données incomplètes ou manquantes **********",
                                        "", "Ecriture 21-1", "     Multiligne 300 non équilibrée"};
    EXPECT_EQ(fec.MemoDonnees(), memo) << "the first journal in error stops the others";
    for (const auto& numero : NumerosFec()) {
        EXPECT_TRUE(numero.IsNull()) << "the numbers written are rolled back";
    }
    const auto dossier = folder_.path() / "archive" / "FichierEcritureComptable";
    EXPECT_FALSE(TExportFec::AutoSave(Base(), dossier.string() + "/", nullptr));
    // is_empty throws on a path that does not exist, so this line also requires AutoSave to have
    // created the folder before it gave up.
    EXPECT_TRUE(std::filesystem::is_empty(dossier)) << "nothing is written for a FEC in error";
}

TEST_F(ExportFec, AutoSaveWritesTheFileNamedAfterTheSirenAndItsComment)
{
    Ecritures(kAnnee);
    const auto dossier = folder_.path() / "archive";
    // The folder is passed with its closing slash, as in the failing case above, and does not
    // exist beforehand.
    ASSERT_TRUE(TExportFec::AutoSave(Base(), dossier.string() + "/", nullptr));
    EXPECT_TRUE(std::filesystem::exists(dossier / "inconnuFEC20241231"))
        << "the SIREN's default value names it";
    // The comment file is written on success too, with its heading and "Pas d'erreur trouvée",
    // each line ending in "\r\n".
    EXPECT_EQ(Lit(dossier / "Commentaire.txt"),
              "********** Test des données incomplètes ou manquantes **********\r\nPas d'erreur trouvée\r\n");
    // The blanks of the SIREN are dropped, and the date is the end of the year written without
    // separators.
    EXPECT_EQ(GetNomFec("123 456 789", EncodeDate(2023, 12, 31)), "123456789FEC20231231");
}

TEST_F(ExportFec, TheAccountCheckFlagsRootsOutsideTheChart)
{
    // Both accounts have a root outside the chart and differ only in use: 999100 gets a line
    // below, 999200 none.
    Compte("999100", "Compte inventé utilisé");
    Compte("999200", "Compte inventé inutilisé");
    std::vector<Ligne> annee = kAnnee;
    // The entry balances at 1 on each side, so the account is its only anomaly.
    annee.push_back({"OD", 30, 0, 5, 2, "999100", "1", "0", nullptr, "Essai"});
    annee.push_back({"OD", 30, 0, 5, 2, "512000", "0", "1", nullptr, "Essai"});
    Ecritures(annee);
    TExportFec fec(Base());
    const auto verification = fec.VerifieComptes();
    EXPECT_EQ(verification.NbErr, 1);
    EXPECT_EQ(verification.NbAtt, 0) << "an unused account without totals is not listed";
    ASSERT_EQ(verification.Comptes.size(), 1u);
    EXPECT_EQ(verification.Comptes[0].Numero, "999100");
    EXPECT_EQ(verification.Comptes[0].Message, "ERREUR : Racine inexistante");
    EXPECT_EQ(verification.ReferencePlan, "Plan comptable des associations (règlement ANC 2018-06)");
    // The last line of the report counts faulty accounts without use; it stays at 0 because 999200
    // has no totals.
    EXPECT_EQ(verification.Rapport().back(), "0 Erreurs sur des comptes non utilisés");
}

TEST_F(ExportFec, TheReaderGivesBackTheWrittenEntries)
{
    Ecritures(kAnnee);
    TExportFec fec(Base());
    ASSERT_TRUE(fec.InitialiseTableFec(true, nullptr));
    const std::string chemin = (folder_.path() / "FEC").string();
    fec.EcritFichierFec(chemin);
    EXPECT_EQ(TExportFec::TesteFichierFec(fec.Structure(), chemin),
              std::vector<std::string>{"Pas d'erreur trouvée"});
    // The table read back is built from the same structure and type as the written one, so cells
    // can be compared by field name.
    auto relu = CreerTableFec(fec.Structure(), "Type4");
    ChargeFichierFec(chemin, *relu);
    auto& ecrit = *fec.TableFec();
    ASSERT_EQ(relu->RecordCount(), ecrit.RecordCount());
    for (int ligne = 0; ligne < ecrit.RecordCount(); ++ligne) {
        for (const auto& champ : ecrit.FieldDefs()) {
            const Value avant = ecrit.CellAt(ligne, ecrit.FieldIndex(champ.Name));
            const Value apres = relu->CellAt(ligne, relu->FieldIndex(champ.Name));
            // Rows 8 and 9 are the sale, whose wording holds the separator itself and a blank at
            // the end. The table in memory keeps both. In the file the bar is taken out, leaving
            // the two blanks that surrounded it, and the final blank is trimmed.
            if (champ.Name == "EcritureLib" && (ligne == 8 || ligne == 9)) {
                EXPECT_EQ(avant.ToText(), "Vente de gâteaux kermesse | stand ");
                EXPECT_EQ(apres.ToText(), "Vente de gâteaux kermesse  stand") << "no separator in a field";
                continue;
            }
            // A text file cannot tell a null from an empty text, so both are compared as "".
            EXPECT_EQ(avant.ToTextOr(""), apres.ToTextOr("")) << champ.Name << " line " << ligne;
        }
    }
}

TEST_F(ExportFec, TheSavedExportHoldsTheFileItsReportsAndZipsWithSlashes)
{
    Ecritures(kAnnee);
    TExportFec fec(Base());
    ASSERT_TRUE(fec.InitialiseTableFec(true, nullptr));
    const auto fait =
        fec.Enregistre(folder_.str(), "123 456 789", fec.VerifieComptes().Rapport(), fec.VerifieEquilibre(),
                       {}, foundation::EncodeDateTime(2025, 2, 3, 9, 5, 0, 0));
    // The folder is named after the FEC and the moment passed in, to the minute. Hour and minutes
    // are parted by a blank, since Windows refuses a colon in a file name.
    EXPECT_EQ(fait.Dossier, folder_.str() + "/123456789FEC20241231 2025-02-03 09 05/");
    EXPECT_EQ(fait.Lignes, 13u);
    EXPECT_EQ(fait.Test, std::vector<std::string>{"Pas d'erreur trouvée"});
    const std::string preliminaire = Lit(fait.Dossier + "Rapport préliminaire.txt");
    EXPECT_NE(preliminaire.find("Toutes les écritures sont équilibrées\r\n"), std::string::npos);
    EXPECT_NE(preliminaire.find("Pas d'erreur trouvée\r\n"), std::string::npos);
    EXPECT_NE(Lit(fait.Dossier + "Rapport paramétrage.txt").find("    IS-BIC (type1)\r\n"),
              std::string::npos);
    // A subfolder added by hand shows that the zip goes down into folders and names the entry
    // "Annexes/note.txt", relative to the export folder.
    std::filesystem::create_directories(fait.Dossier + "Annexes");
    std::ofstream(fait.Dossier + "Annexes/note.txt") << "note";
    const std::string zip = TExportFec::ZippeDossier(fait.Dossier);
    // The closing slash of the folder is dropped before ".zip" is added, so the zip lies beside
    // the folder and not inside it.
    EXPECT_EQ(zip, folder_.str() + "/123456789FEC20241231 2025-02-03 09 05.zip");
    auto noms = foundation::TZipReader(zip).EntryNames();
    // Sorted so that the comparison does not depend on the order in which the folder was walked.
    std::sort(noms.begin(), noms.end());
    EXPECT_EQ(noms, (std::vector<std::string>{"123456789FEC20241231", "Annexes/note.txt",
                                              "Rapport de test du FEC.txt", "Rapport paramétrage.txt",
                                              "Rapport préliminaire.txt"}));
}

// Files built by hand: the reader refuses each bad one naming its line.
class LectureFec : public ::testing::Test {
protected:
    // Four columns, each marked with x for the four types, so a table of type Type1 gets them all.
    // The unit is small enough for each bad file below to break one rule.
    TStructureFec structure_ =
        LitStructureFec("Numero;FieldName;Format;Taille;Type1;Type2;Type3;Type4;TailleEcran\n"
                        "1;JournalCode;ftString;20;x;x;x;x;40\n2;EcritureDate;ftDateTime;0;x;x;x;x;70\n"
                        "3;Debit;ftCurrency;0;x;x;x;x;70\n4;CompteLib;ftString;10;x;x;x;x;70\n");
};

TEST_F(LectureFec, HostileFilesAreRefusedWithTheirLine)
{
    const std::string entete = "JournalCode|EcritureDate|Debit|CompteLib\r\n";
    struct Cas {
        std::string Texte;
        const char* Message;
    };
    const std::vector<Cas> cas{
        {"", "Ligne 1 du fichier FEC : l'en-tête des colonnes manque"},
        {"JournalCode;EcritureDate\r\n", "Ligne 1 du fichier FEC : aucun séparateur"},
        {"JournalCode|JournalCode\r\n", "Ligne 1 du fichier FEC : la colonne JournalCode est en double"},
        {"JournalCode||Debit\r\n", "Ligne 1 du fichier FEC : une colonne de l'en-tête n'a pas de nom"},
        {entete + "VT|20240101|1,00|Banque\r\nVT|20240101|1,00\r\n",
         "Ligne 3 du fichier FEC : 3 colonnes au lieu de 4"},
        {entete + "VT|20240101|1,00|Banque|x\r\n", "Ligne 2 du fichier FEC : 5 colonnes au lieu de 4"},
        {entete + "VT|2024-01-01|1,00|Banque\r\n",
         "Ligne 2 du fichier FEC : la date EcritureDate \"2024-01-01\""},
        {entete + "VT|20240230|1,00|Banque\r\n",
         "Ligne 2 du fichier FEC : la date EcritureDate \"20240230\""},
        {entete + "VT|20240101|1e9|Banque\r\n",
         "Ligne 2 du fichier FEC : le montant Debit \"1e9\" est invalide"},
        {entete + "VT|20240101|1 000|Banque\r\n", "Ligne 2 du fichier FEC : le montant Debit"},
        {entete + "VT|20240101|1,00|" + std::string(41, 'x') + "\r\n",
         "Ligne 2 du fichier FEC : la valeur de CompteLib est trop longue"},
        {entete + "VT|20240101|1,00|Banque\r\n" + std::string(kLigneFecMax + 1, 'x') + "\r\n",
         "Ligne 3 du fichier FEC : ligne trop longue"},
        {entete + "\r\nVT|20240101|1,00|Banque\r\n", "Ligne 2 du fichier FEC : 1 colonnes au lieu de 4"},
    };
    for (const auto& [texte, message] : cas) {
        auto table = CreerTableFec(structure_, "Type1");
        try {
            ChargeTexteFec(texte, *table);
            // Reached only if the load did not throw. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << "accepted: " << texte.substr(0, 80);
        } catch (const EFichierFec& e) {
            // Only the start of the message is compared, so the text after it may change without
            // breaking the case.
            EXPECT_TRUE(std::string(e.what()).starts_with(message)) << e.what();
        }
        // A refused file leaves nothing behind, not even the good lines read before the bad one.
        EXPECT_EQ(table->RecordCount(), 0) << message;
    }
}

TEST_F(LectureFec, TabsTrailingSeparatorsLatin9AndUnknownColumnsAreRead)
{
    struct Cas {
        std::string Texte;
        const char* CompteLib;
    };
    // Three ways to write the same row: tabs, "\n" and Latin-9 bytes, where \xA4 is the euro sign;
    // bars with one more separator at the end of both lines; then a UTF-8 byte order mark, blanks
    // around a value and no line end after the last row. The amount comes once with a point and
    // twice with a comma.
    for (const auto& [texte, compteLib] : std::vector<Cas>{
             {"JournalCode\tEcritureDate\tDebit\tCompteLib\tNatOp\nVT\t20240101\t-1.5\tR\xE9gie \xA4\tx\n",
              "Régie €"},
             {"JournalCode|EcritureDate|Debit|CompteLib|NatOp|\r\nVT|20240101|-1,50|Régie €|x|\r\n",
              "Régie €"},
             {"\xEF\xBB\xBFJournalCode|EcritureDate|Debit|CompteLib|NatOp\r\nVT|20240101|-1,50| Régie € |x",
              "Régie €"}}) {
        auto table = CreerTableFec(structure_, "Type1");
        ChargeTexteFec(texte, *table);
        ASSERT_EQ(table->RecordCount(), 1);
        EXPECT_EQ(table->CellAt(0, table->FieldIndex("CompteLib")).ToText(), compteLib);
        EXPECT_EQ(table->CellAt(0, table->FieldIndex("Debit")).ToMoney(), Money::Parse("-1.5"));
        EXPECT_EQ(table->CellAt(0, table->FieldIndex("EcritureDate")).ToDateTime(), EncodeDate(2024, 1, 1));
        EXPECT_EQ(table->CellAt(0, table->FieldIndex("NatOp")).ToText(), "x") << "an unknown column is kept";
    }
}

TEST(EncodageFec, TheFileIsInLatin9)
{
    // Œ and € have their own bytes in Latin-9. The long dash and the Japanese character have none,
    // and each becomes a single "?", not one for each of its UTF-8 bytes.
    EXPECT_EQ(EncodeLatin9("Œuvre à 5 € — 日"), "\xBCuvre \xE0 5 \xA4 ? ?");
    // Byte A4 is the euro sign in Latin-9, so copying this character's Latin-1 byte would turn it
    // into a euro.
    EXPECT_EQ(EncodeLatin9("\xC2\xA4"), "?") << "the currency sign of Latin-1 has no place in Latin-9";
}

TEST(StructureFec, ABadLayoutIsRefused)
{
    // The row has its nine fields like a sound one, so it is the type ftInteger that is refused;
    // the next row stops after three fields. Type5 is none of the four type columns of a layout.
    EXPECT_THROW(LitStructureFec("entete\n1;X;ftInteger;0;x;;;;1\n"), EExportFec);
    EXPECT_THROW(LitStructureFec("entete\n1;X;ftString\n"), EExportFec);
    EXPECT_THROW(CreerTableFec({}, "Type5"), EExportFec);
}

} // namespace
} // namespace ardela::exchange
