// Piece numbers over a fixture of entries and multi-line documents, their kinds and texts, the
// file names of scanned pieces, the filing of a purchase piece, and numbering from two
// connections at once.
#include "foundation/platform/process_util.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/base/base_comptable_fixture.h"
#include "session/base/base_parts.h"
#include "testing/foundation/scripted_interaction.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace ardela::session {
namespace {

using foundation::EncodeDate;
using foundation::TTypePiece;
using foundation::Value;

class BasePieces : public testing::BaseComptable {
protected:
    // The flag chooses the kind of connection, local or through the server. The prefixes are
    // written here, before a test opens its base.
    explicit BasePieces(bool http = false) : BaseComptable(http)
    {
        server::RegisterServerLayer();
        // The prefixes belong to one user, fiscal year and sector. The one for DDR is left out,
        // which makes those pieces fall back on "DDR"; the quote's is in lower case, to show that
        // it is written as configured.
        data::TSQLLienCloud lien;
        lien.IDExercice.value = 2024;
        lien.IDSecteur.value = 1;
        lien.SUIDUtilisateur = testing::kSuid;
        lien.PiecePrefix = "A";
        lien.FacturePrefix = "FA";
        lien.DevisPrefix = "dev";
        seed_->Add(lien);
    }
    // Writes the row straight into the store, past the numbering of the base. The tests call it
    // before opening the base.
    void Saisie(const std::string& numeroPiece, int exercice)
    {
        data::TSQLSaisie saisie;
        saisie.NumeroPiece = numeroPiece;
        saisie.Exercice.value = exercice;
        seed_->Add(saisie);
    }
    // Without an invoice number the document still counts by its piece number, as the purchases
    // do.
    void Multiligne(const std::string& numeroPiece, int exercice, std::optional<std::int64_t> facture = {})
    {
        data::TSQLMultiligne piece;
        piece.Numero = ++multilignes_;
        // The document's own number only has to differ from row to row; it plays no part in the
        // numbers under test.
        piece.NumeroPiece = numeroPiece;
        piece.Exercice.value = exercice;
        if (facture) {
            piece.NumeroFacture = *facture;
        }
        seed_->Add(piece);
    }
    std::int32_t multilignes_ = 0;
};

TEST_F(BasePieces, NextNumbersOverTheEntriesAndDocumentsOfTheFiscalYear)
{
    // In March 2024 the entries reach 07 and the documents 05, so 08 is the next purchase. Each of
    // the other rows would give a wrong result if it were counted.
    Saisie("A03-01", 2024);
    Saisie("A03-07", 2024);
    Saisie("A03-X1", 2024);  // another shape: ignored
    Saisie("A03-1-2", 2024); // a separator among the digits: ignored
    Multiligne("A03-05", 2024);
    Multiligne("A03-30", 2025); // another fiscal year
    Saisie("A04-11", 2024);     // another month
    Saisie("dev0012", 2024);
    TBase& base = Ouvre();
    const auto mars = EncodeDate(2024, 3, 14);
    struct Cas {
        TTypePiece kind;
        foundation::TDateTime date;
        std::string attendu;
    };
    // The order of the rows matters, because a number handed out is remembered. April goes on from
    // 11 to 12, while May has no piece and starts at 01. The invoice takes 1, so the DDR that
    // shares its sequence gets 2.
    const std::vector<Cas> cas = {
        {TTypePiece::tpAchat, mars, "A03-08"},
        {TTypePiece::tpAchat, mars, "A03-09"}, // the number handed out is not given again
        {TTypePiece::tpAchat, EncodeDate(2024, 4, 2), "A04-12"},
        {TTypePiece::tpAchat, EncodeDate(2024, 5, 2), "A05-01"},
        {TTypePiece::tpFacture, mars, "FA0001"},
        {TTypePiece::tpDDR, mars, "DDR0002"}, // one sequence with the invoices
        {TTypePiece::tpDevis, mars, "dev0013"},
        {TTypePiece::tpInconnu, mars, ""},
    };
    for (const auto& c : cas) {
        // The value -1 asks for the next number of the sequence; a given number is only put into
        // its written form and uses nothing up.
        EXPECT_EQ(base.NumeroPieceNormalise(c.kind, c.date, -1), c.attendu) << static_cast<int>(c.kind);
    }
    // Numbers are filled with zeros to four digits, as in FA0001, and a longer one is not cut.
    EXPECT_EQ(base.NumeroPieceNormalise(TTypePiece::tpFacture, mars, 123456), "FA123456")
        << "all digits kept";
    EXPECT_EQ(base.NumeroPieceNormalise(TTypePiece::tpImmobilisation, mars, 3), "Immo0003");
    // Fixed assets have a written form but no sequence of their own, so asking for a new number is
    // an error. An unknown kind quietly gives 0.
    EXPECT_THROW(base.NumeroPieceCreer(TTypePiece::tpImmobilisation, mars), EBase);
    EXPECT_EQ(base.NumeroPieceCreer(TTypePiece::tpInconnu, mars), 0);
}

TEST_F(BasePieces, InvoicesFollowTheLargestInvoiceNumberOfTheYear)
{
    Multiligne("FA0041", 2024, 41);
    // The larger number, 90, belongs to 2025 and must not be taken, so 2024 goes on from 41 to 42.
    Multiligne("FA0090", 2025, 90);
    TBase& base = Ouvre();
    EXPECT_EQ(base.NumeroPieceCreer(TTypePiece::tpFacture, EncodeDate(2024, 6, 1)), 42);
}

TEST_F(BasePieces, AQuoteNeverGoesBelowTheStoredMaximum)
{
    // The entries alone would lead to 13. The stored maximum of 40 is larger, so the quote gets
    // 41, and that becomes the new stored maximum.
    Saisie("dev0012", 2024);
    data::TSQLConfig maximum;
    maximum.Name = "Devis.NumeroMax";
    maximum.ValueData.Document() = 40;
    seed_->Add(maximum);
    TBase& base = Ouvre();
    EXPECT_EQ(base.NumeroPieceCreer(TTypePiece::tpDevis, EncodeDate(2024, 6, 1)), 41);
    EXPECT_EQ(data::TSQLConfig::GetValue(*seed_, "Devis.NumeroMax").ToInt64(), 41);
}

TEST_F(BasePieces, TheKindOfANumberComesFromThePrefixes)
{
    data::TSQLLienCloud lien;
    // Row 1 is the one the fixture added; it is changed before the base is opened.
    seed_->Retrieve(1, lien);
    lien.DDRPrefix = "DD";
    seed_->Update(lien);
    TBase& base = Ouvre();
    // With DD set as prefix, DDR0004 would also match it, so the fixed DDR is tried first. Leading
    // spaces and case are ignored. A number that fits no prefix, or an empty one, is of unknown
    // kind.
    const std::vector<std::pair<std::string, TTypePiece>> cas = {
        {"DDR0004", TTypePiece::tpDDR}, // before any prefix, even DD
        {"DD0004", TTypePiece::tpDDR},
        {"DEV0001", TTypePiece::tpDevis}, // case ignored
        {"  A03-08", TTypePiece::tpAchat},
        {"FA0001", TTypePiece::tpFacture},
        {"IMMO0001", TTypePiece::tpImmobilisation},
        {"Z12", TTypePiece::tpInconnu},
        {"", TTypePiece::tpInconnu},
    };
    for (const auto& [numero, kind] : cas) {
        EXPECT_EQ(base.TypePiece(numero), kind) << numero;
    }
    EXPECT_EQ(base.GetPrefixePiece(TTypePiece::tpInconnu), "");
}

TEST_F(BasePieces, FileNamesOfScannedPiecesStayInsideTheirRoot)
{
    TBase& base = Ouvre();
    const auto date = EncodeDate(2024, 3, 5);
    const std::string racine = moteur_->racine;
    // Purchases get a folder for each month, then the number, the date and the label. The slash
    // and the colon of the label each become a hyphen; left in place, the slash would make one
    // more folder.
    EXPECT_EQ(base.DonneNomPiece(date, "A03-08", "Repas 12/03: traiteur"),
              racine + "Achats/mars 2024/A03-08 05-03-2024 Repas 12-03- traiteur");
    // Invoices and quotes go straight into their folder, without a month.
    EXPECT_EQ(base.DonneNomPiece(date, "FA0001", "Cotisation"),
              racine + "Factures/FA0001 05-03-2024 Cotisation");
    EXPECT_EQ(base.DonneNomPiece(date, "dev0002", "Travaux"), racine + "Devis/dev0002 05-03-2024 Travaux");
    // An unknown kind has no folder, so the name is empty; callers must be ready for that.
    EXPECT_EQ(base.DonneNomPiece(date, "Z1", "Autre"), "");
    // The number is treated like the label. The dots stay, but without separators they are only
    // part of a file name and cannot lead out of the folder.
    EXPECT_EQ(base.DonneNomPiece(date, "A03-08/../../x", "../../etc/passwd"),
              racine + "Achats/mars 2024/A03-08-..-..-x 05-03-2024 ..-..-etc-passwd");
    // the other separator and control characters make no folder nor a broken name either
    EXPECT_EQ(base.DonneNomPiece(date, "A03-08", "..\\..\\x\tfin\r\n"),
              racine + "Achats/mars 2024/A03-08 05-03-2024 ..-..-x-fin--");
    // The customer's copy begins with the year, so that file names sort by date.
    EXPECT_EQ(TBase::NomFichierFactureNormaliseCLient(date, "Cotisation", "FA0001"),
              "2024-03-05 FA0001 Cotisation");
}

TEST_F(BasePieces, APurchasePieceIsCopiedIntoItsMonthFolder)
{
    const auto scans = folder_.path() / "Scans";
    std::filesystem::create_directories(scans);
    const auto scan = scans / "ticket.pdf";
    // The unnamed stream closes at once, so the scan is complete before it is copied.
    std::ofstream(scan) << "pdf";
    TBase& base = Ouvre();
    ardela::testing::ScriptedInteraction interaction;
    // The queued path is the answer to the question for a file.
    interaction.QueueFile(scan.string());
    base.EnregistrePiece(EncodeDate(2024, 3, 5), "Repas ../../../x", "A03-08");
    // The target takes its extension from the chosen file and the rest from the piece, with each
    // slash of the label turned into a hyphen.
    const auto cible = std::filesystem::path(moteur_->racine) / "Achats" / "mars 2024" /
                       "A03-08 05-03-2024 Repas ..-..-..-x.pdf";
    EXPECT_TRUE(std::filesystem::exists(cible)) << cible;
    EXPECT_TRUE(std::filesystem::exists(scan)) << "kept unless the configuration asks otherwise";
    // The folder of the chosen scan is remembered, with a slash at its end.
    EXPECT_EQ(moteur_->source, scans.string() + "/");

    // The user closes the question without choosing, and nothing is filed.
    interaction.QueueFile(std::nullopt);
    base.EnregistrePiece(EncodeDate(2024, 3, 5), "Rien", "A03-09");
    EXPECT_FALSE(std::filesystem::exists(cible.parent_path() / "A03-09 05-03-2024 Rien.pdf"));
    base.EnregistrePiece(EncodeDate(2024, 3, 5), "Facture", "FA0001");
    // The two questions are those of the two purchases; the invoice returned before asking.
    EXPECT_TRUE(interaction.asked().size() == 2u) << "an invoice is not filed here";
}

TEST_F(BasePieces, WithoutPurchaseFolderTheUserIsSentToThePortal)
{
    data::TSQLExercices exercice;
    seed_->Retrieve(2024, exercice);
    // An empty purchase root is what leads to the message; it must be saved before the base reads
    // the fiscal year.
    exercice.AchatRacine.clear();
    seed_->Update(exercice);
    TBase::SetAdressePortail("https://portail.example");
    TBase& base = Ouvre();
    ardela::testing::ScriptedInteraction interaction;
    base.EnregistrePiece(EncodeDate(2024, 3, 5), "Repas", "A03-08");
    ASSERT_EQ(interaction.asked().size(), 1u);
    EXPECT_NE(interaction.asked()[0].text.find("https://portail.example"), std::string::npos);
    EXPECT_NE(interaction.asked()[0].text.find("\"Paramétrage des pièces comptables\""), std::string::npos);
    // The address is static and would stay set for the tests that follow.
    TBase::SetAdressePortail({});
}

TEST_F(BasePieces, CustomersFoldersNamesAndAddresses)
{
    CompteOfficiel("4110000012", 2024);
    data::TSQLPlanComptableOfficiel client;
    seed_->Retrieve("Numero=?", {Value("4110000012")}, client);
    // The slash in the name shows the difference between the name as displayed and the folder made
    // from it.
    client.Intitule = "Dupont/Durand";
    seed_->Update(client);
    const auto famille = [&](const std::string& compte, const std::string& sousDossier,
                             const std::string& email, const std::string& facturation) {
        data::TSQLFamille ligne;
        ligne.CompteTiers = compte;
        ligne.sousdossiercompta = sousDossier;
        ligne.Email = email;
        ligne.CourrielFacturation = facturation;
        seed_->Add(ligne);
    };
    // The first family has no folder of its own, the second has one in two levels and a billing
    // address, and the third tries to climb out of the customers' folder.
    famille("4110000012", "", "d@asso.org", "");
    famille("4110000013", "Ecole/Martin", "m@asso.org", "compta@martin.fr");
    famille("4110000014", "../../hors", "", "");
    TBase& base = Ouvre();
    const std::string clients = moteur_->racine + "Clients/";
    EXPECT_EQ(base.NomClient("4110000012"), "Dupont/Durand");
    EXPECT_EQ(base.NomClient("4110009999"), "");
    // Without a billing address the family's ordinary one is used; the next line shows that the
    // billing address wins when there is one.
    EXPECT_EQ(base.CourrielClient("4110000012"), "d@asso.org");
    EXPECT_EQ(base.CourrielClient("4110000013"), "compta@martin.fr");
    // The folder comes from the customer's name, where the slash becomes a hyphen. In a configured
    // subfolder, as on the next line, slashes stay and make levels.
    EXPECT_EQ(base.CheminDossierClient("4110000012", ""), clients + "Dupont-Durand/");
    EXPECT_EQ(base.CheminDossierClient("4110000013", "Factures"), clients + "Ecole/Martin/Factures/");
    // Asking for the path also creates the folder.
    EXPECT_TRUE(std::filesystem::is_directory(clients + "Ecole/Martin/Factures/"));
    // Clients/../../hors would lie beside the root, so the call throws, and the last check makes
    // sure that no folder was made there first.
    EXPECT_THROW(base.CheminDossierClient("4110000014", ""), EBase);
    EXPECT_FALSE(std::filesystem::exists(moteur_->racine + "../hors"));
}

// The server kind runs the same scans.
class BasePiecesHttp : public BasePieces {
protected:
    BasePiecesHttp() : BasePieces(true) {}
};

TEST_F(BasePiecesHttp, NextNumbersThroughTheServer)
{
    Saisie("A03-01", 2024);
    Saisie("A03-07", 2024);
    Saisie("A03-X1", 2024);
    Multiligne("FA0041", 2024, 41);
    TBase& base = Ouvre();
    const auto mars = EncodeDate(2024, 3, 14);
    EXPECT_EQ(base.NumeroPieceNormalise(TTypePiece::tpAchat, mars, -1), "A03-08");
    EXPECT_EQ(base.NumeroPieceNormalise(TTypePiece::tpFacture, mars, -1), "FA0042");
    // Nothing has been saved under FA0042, so the second call gets FA0043 only because the server
    // remembers the number it gave.
    EXPECT_EQ(base.NumeroPieceNormalise(TTypePiece::tpFacture, mars, -1), "FA0043");
}

// Two users on two connections to one base ask for numbers at the same time, on the local kind
// and through the stand-in: every number of a sequence is given once, and they follow on.
class BasePiecesConcurrents : public BasePieces, public ::testing::WithParamInterface<bool> {
protected:
    // GetParam is static, so it can be called here although the base class that provides it is
    // built after BasePieces.
    BasePiecesConcurrents() : BasePieces(GetParam()) {}
};

TEST_P(BasePiecesConcurrents, TwoConnectionsNeverGetTheSameNumber)
{
    Saisie("A03-01", 2024);
    // Each call opens a base of its own, so the two threads share the stored data but no base
    // object.
    TBase& premiere = Ouvre();
    TBase& seconde = Ouvre();
    constexpr int kParUtilisateur = 50;
    // an error stays with its thread: the test reads it after the join
    const auto demande = [](TBase* base, TTypePiece kind, std::vector<std::int64_t>* numeros,
                            std::string* erreur) {
        // An exception that leaves a thread's function ends the whole process, so it is turned
        // into text here.
        try {
            for (int i = 0; i < kParUtilisateur; ++i) {
                numeros->push_back(base->NumeroPieceCreer(kind, EncodeDate(2024, 3, 1)));
            }
        } catch (const std::exception& e) {
            *erreur = e.what();
        }
    };
    // twenty runs of invoices, one of each other sequence
    for (int essai = 0; essai < 22; ++essai) {
        {
            // Runs 0 to 19 are invoices, run 20 purchases and run 21 quotes. The same two bases
            // serve them all, so each invoice run goes on from the last.
            const auto kind = essai == 20   ? TTypePiece::tpAchat
                              : essai == 21 ? TTypePiece::tpDevis
                                            : TTypePiece::tpFacture;
            SCOPED_TRACE(std::to_string(essai) + " " + std::to_string(static_cast<int>(kind)));
            std::vector<std::int64_t> a;
            std::vector<std::int64_t> b;
            std::string erreurA;
            std::string erreurB;
            // Each thread has its own list and error text, so no lock is needed; they are read
            // only after both joins.
            std::thread t1(demande, &premiere, kind, &a, &erreurA);
            std::thread t2(demande, &seconde, kind, &b, &erreurB);
            t1.join();
            t2.join();
            EXPECT_EQ(erreurA + erreurB, "") << "a user refused a number";
            std::set<std::int64_t> tous(a.begin(), a.end());
            tous.insert(b.begin(), b.end());
            // The set drops duplicates, so fewer than 100 numbers means that one was given twice.
            ASSERT_EQ(tous.size(), 2u * kParUtilisateur) << "a number given twice";
            // With 100 different numbers, a span of exactly 100 leaves no room for a gap, wherever
            // the run starts.
            EXPECT_EQ(*tous.rbegin() - *tous.begin() + 1, 2 * kParUtilisateur) << "a gap in the sequence";
        }
    }
}

// Two processes number 50 invoices each at once, and write each under its number: every number
// is given once and they follow on. The runs are ARDELA_REPETITIONS (2 by default; the long
// test of the numbering runs 20).
TEST_P(BasePiecesConcurrents, TwoProcessesNumberingInvoicesAtOnceNeverGetTheSameNumber)
{
    const char* repetitions = std::getenv("ARDELA_REPETITIONS");
    const int essais = repetitions != nullptr ? std::atoi(repetitions) : 2;
    constexpr int kParProcessus = 50;
    // the user writes the invoices of its numbers
    ardela::testing::AddRights(*seed_, 1, {.Compta = data::TDroitsCompta{data::TDroitCompta::dcAjout}},
                               testing::kSuid);
    const std::string cible =
        GetParam() ? std::to_string(standin_->port) : session_.RealBaseName(testing::kBase);
    std::int64_t precedent = 0;
    for (int essai = 0; essai < essais; ++essai) {
        SCOPED_TRACE("essai " + std::to_string(essai));
        // Each run has a start file of its own, as one left by an earlier run would let the
        // programs go at once.
        const auto depart = folder_.path() / ("depart" + std::to_string(essai));
        std::string sorties[2];
        // Starting at -1 keeps a program that never ran from passing for one that ended with 0.
        int codes[2] = {-1, -1};
        // Each thread writes only to its own slot of the two arrays.
        const auto processus = [&](int n) {
            codes[n] = foundation::ExecuteProgrammeSortie(
                ARDELA_NUMEROTE_FACTURES,
                {GetParam() ? "http" : "local", cible, testing::kBase, session_.User, session_.Password,
                 "clé de test", depart.string(), std::to_string(kParProcessus)},
                sorties[n]);
        };
        std::thread premier(processus, 0);
        std::thread second(processus, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // both connected, then both go
        // Creating the file is the signal to start. It comes after the pause so that both programs
        // number at the same time, not one after the other.
        std::ofstream(depart).put('1');
        premier.join();
        second.join();
        std::set<std::int64_t> tous;
        for (int n = 0; n < 2; ++n) {
            EXPECT_EQ(codes[n], 0) << sorties[n];
            std::istringstream lignes(sorties[n]);
            // The programs print their numbers separated by white space; reading stops at the
            // first text that is not a number.
            for (std::int64_t numero = 0; lignes >> numero;) {
                tous.insert(numero);
            }
        }
        ASSERT_EQ(tous.size(), 2u * kParProcessus) << "a number given twice";
        // The first run must give 1 to 100 and the second 101 to 200, so nothing is lost between
        // two runs either.
        EXPECT_EQ(*tous.begin(), precedent + 1) << "the run follows the last one";
        EXPECT_EQ(*tous.rbegin() - *tous.begin() + 1, 2 * kParProcessus) << "a gap in the sequence";
        precedent = *tous.rbegin();
    }
    // Counts the saved rows, not the printed numbers: two runs of two programs with 50 invoices
    // each make 200.
    EXPECT_EQ(seed_->RetrieveList(data::TSQLMultiligne::StaticClass(), "", {}).size(),
              static_cast<std::size_t>(2 * kParProcessus * essais))
        << "every invoice written under its number";
}

INSTANTIATE_TEST_SUITE_P(DeuxSortes, BasePiecesConcurrents, ::testing::Values(false, true),
                         [](const auto& http) {
                             // The suffix makes test names that tell the kind of connection;
                             // without it they would end in 0 and 1.
                             return http.param ? std::string("Http") : std::string("Local");
                         });

} // namespace
} // namespace ardela::session
