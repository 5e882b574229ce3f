// The fiscal archive of a year: what a standard zip tool lists in it, the dump readable only
// with its password, and every failing part failing the archive.
#include "exchange/fec/archive_fiscale.h"

#include "data/connection/qd_connection.h"
#include "foundation/files/zip_archive.h"
#include "testing/session/annee_ecritures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace ardela::exchange {
namespace {

using ArchiveFiscale = ardela::testing::AnneeEcritures;
using ardela::testing::kAnnee2024;

// The same constant enciphers and deciphers, and its accented letter checks that both sides turn
// the password into the same bytes.
constexpr const char* kMotDePasse = "trésorier du Lys";

// What `unzip -Z1` lists: the names of the entries, one a line.
std::vector<std::string> ListeUnzip(const std::string& zip)
{
    std::vector<std::string> noms;
    // The single quotes keep a path with blanks, such as one holding "Paroisse du Lys", as one
    // argument of the shell.
    const std::string commande = "unzip -Z1 '" + zip + "'";
    // pclose is the deleter, so the pipe is closed on every way out. If popen fails the pointer is
    // null, the loop does not run and the list comes back empty.
    std::unique_ptr<FILE, int (*)(FILE*)> sortie(popen(commande.c_str(), "r"), pclose);
    char ligne[1024];
    while (sortie && std::fgets(ligne, sizeof ligne, sortie.get()) != nullptr) {
        std::string nom(ligne);
        // On a line made only of line ends the search gives npos, and npos + 1 wraps to 0, so the
        // whole text is erased.
        nom.erase(nom.find_last_not_of("\r\n") + 1);
        noms.push_back(nom);
    }
    return noms;
}

// Counts the whole audit table, so a caller has to compare two counts rather than rely on one.
std::int64_t EvenementsArchive(session::TBase& base)
{
    return base.Connection().ValueFromSQL("SELECT COUNT(*) FROM PisteAudit").ToInt64();
}

TEST_F(ArchiveFiscale, TheZipHoldsTheEncipheredDumpAndTheLegalFile)
{
    Ecritures(kAnnee2024);
    const auto dossier = folder_.path() / "archives";
    std::filesystem::create_directories(dossier);
    TArchiveFiscale archive(Base());
    ASSERT_TRUE(archive.BuildArchiveUnsigned(dossier.string(), kMotDePasse)) << archive.Erreur();
    const std::string zip = archive.ArchiveFilePath();
    EXPECT_EQ(std::filesystem::path(zip).parent_path(), dossier);
    EXPECT_TRUE(
        std::filesystem::path(zip).filename().string().starts_with("ArchiveFiscale_Paroisse du Lys_"));

    const auto noms = ListeUnzip(zip);
    ASSERT_FALSE(noms.empty()) << "unzip lists the archive";
    EXPECT_NE(std::find(noms.begin(), noms.end(), "FichierEcritureComptable/inconnuFEC20241231"), noms.end());
    EXPECT_NE(std::find(noms.begin(), noms.end(), "FichierEcritureComptable/Commentaire.txt"), noms.end());
    EXPECT_NE(std::find(noms.begin(), noms.end(), "BaseBrut/Ecriture.sql"), noms.end());
    // Zip entries separate folders with a forward slash; with a backslash some tools would show
    // one oddly named file instead of a folder.
    for (const auto& nom : noms) {
        EXPECT_EQ(nom.find('\\'), std::string::npos) << nom;
    }

    foundation::TZipReader lecteur(zip);
    EXPECT_TRUE(
        lecteur.Read("FichierEcritureComptable/inconnuFEC20241231").starts_with("JournalCode|JournalLib|"))
        << "the FEC is the legal \"|\" file, readable without the password";
    // This read has to come before SetMotDePasse on the same reader, or it would prove nothing
    // about the encipherment.
    EXPECT_ANY_THROW(lecteur.Read("BaseBrut/Ecriture.sql")) << "the dump is enciphered";
    lecteur.SetMotDePasse(kMotDePasse);
    // The searched text stops just before the accented letter of "gâteaux", so it does not depend
    // on the encoding of the dump.
    EXPECT_NE(lecteur.Read("BaseBrut/Ecriture.sql").find("Vente de g"), std::string::npos);

    // a second build of the day replaces the first
    TArchiveFiscale encore(Base());
    ASSERT_TRUE(encore.BuildArchiveUnsigned(dossier.string(), kMotDePasse));
    EXPECT_EQ(encore.ArchiveFilePath(), zip);
    // A default directory iterator is the end, so the distance is the number of entries in the
    // folder: one zip after two builds.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dossier), std::filesystem::directory_iterator()),
        1);
}

TEST_F(ArchiveFiscale, AFailingPartFailsTheArchiveAndIsAudited)
{
    std::vector<ardela::testing::LigneEcriture> annee = kAnnee2024;
    // Debit 10 against credit 9.99: one cent is enough to put the entry, and with it the FEC, in
    // error.
    annee.push_back({"OD", 20, 0, 4, 2, "606000", "10", "0", nullptr, "Erreur"});
    annee.push_back({"OD", 20, 0, 4, 2, "512000", "0", "9.99", nullptr, "Erreur"});
    Ecritures(annee);
    const auto dossier = folder_.path() / "archives";
    std::filesystem::create_directories(dossier);
    struct Cas {
        const char* Quoi;
        std::string MotDePasse;
    };
    for (const auto& [quoi, motDePasse] :
         {Cas{"a FEC in error", kMotDePasse}, Cas{"a short password", "court"}}) {
        // Taken again for each case, since the failure of the previous one has already added its
        // event.
        const auto avant = EvenementsArchive(Base());
        TArchiveFiscale archive(Base());
        EXPECT_FALSE(archive.BuildArchiveUnsigned(dossier.string(), motDePasse)) << quoi;
        EXPECT_TRUE(archive.ArchiveFilePath().empty()) << quoi;
        EXPECT_TRUE(std::filesystem::is_empty(dossier)) << quoi << ": no zip is left";
        EXPECT_EQ(EvenementsArchive(Base()), avant + 1) << quoi << ": the failure is in the audit trail";
    }
}

} // namespace
} // namespace ardela::exchange
