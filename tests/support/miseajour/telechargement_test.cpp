/*
 * Runs a program update from end to end against a local HTTPS server, with small shell scripts as
 * the old and new programs. A download goes to a .part file, takes its final name once its
 * signature is checked, is then installed under a waiting name, and takes the program's place in
 * EchangeProgramme, which checks it again. The download settings are shared by the whole process,
 * so the fixture sets them before each test and puts defaults back afterwards. The refusal tests
 * start the installed script to prove that the old program still runs.
 */
#include "support/miseajour/telechargement.h"

#include "foundation/crypto/open_ssl.h"
#include "foundation/platform/process_util.h"
#include "support/miseajour/installation_programme.h"
#include "testing/data/serveur_telechargement.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/foundation/test_certificates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ardela::support {
namespace {

namespace fs = std::filesystem;
using ardela::data::testing::Envoi;
using ardela::data::testing::ServeurMiseAJour;
using ardela::testing::ForeignCertificate;
using ardela::testing::SignerCertificate;
using ardela::testing::TempFolder;
using ::testing::HasSubstr;

std::string Lit(const fs::path& fichier)
{
    std::ifstream in(fichier, std::ios::binary);
    std::ostringstream texte;
    texte << in.rdbuf();
    return texte.str();
}

void Ecrit(const fs::path& fichier, const std::string& contenu)
{
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the next step reads or starts it.
    std::ofstream(fichier, std::ios::binary) << contenu;
}

// A program that says which version it is, padded so that a transfer comes in several pieces.
std::string Programme(const std::string& version)
{
    // The padding stands in a shell comment after the exit, so it weighs on the transfer without
    // changing what the script does.
    return "#!/bin/sh\necho " + version + "\nexit 0\n#" + std::string(256 * 1024, 'x') + "\n";
}

// A scratch installation: the old program in a folder the user writes, served by the server.
class TelechargementTest : public ::testing::Test {
protected:
    TelechargementTest() : serveur_(certificats_.path())
    {
        fs::create_directories(installation_);
        Ecrit(installation_ / kNomProgramme, Programme("ancien"));
        // Demarre really starts the file, which needs the right to execute.
        fs::permissions(installation_ / kNomProgramme, fs::perms::owner_all);
        TReglagesTelechargement reglages;
        reglages.AdresseServeur = serveur_.Racine();
        // Only what SignerCertificate has signed is accepted; ForeignCertificate stands for any
        // other key.
        reglages.ClePublique = SignerCertificate().Set.PublicKey;
        reglages.CAFile = serveur_.Certificat().string();
        reglages.DelaiConnexion = std::chrono::milliseconds(5000);
        // Kept short because the case of the stalled server has to wait for this delay to run out.
        reglages.DelaiSilence = std::chrono::milliseconds(1000);
        SetReglagesTelechargement(reglages);
    }
    ~TelechargementTest() override { SetReglagesTelechargement({}); }

    TResultatTelechargement Telecharge(const std::string& nom = kNom)
    {
        return TelechargeFichier(AdresseTelechargements(), nom, installation_);
    }
    // What the program of the installation says when it is started.
    std::string Demarre()
    {
        std::string sortie;
        EXPECT_EQ(foundation::ExecuteProgrammeSortie((installation_ / kNomProgramme).string(), {}, sortie),
                  0);
        return sortie;
    }
    // Nothing of a refused download stands under a name that could be started.
    void ExpectRienAuNomDuFichier()
    {
        // A .part file is left out of this check: it may remain after a broken transfer, to be
        // resumed.
        EXPECT_FALSE(fs::exists(installation_ / kNom));
        EXPECT_FALSE(fs::exists(installation_ / kNomNouveauProgramme));
        EXPECT_EQ(Demarre(), "ancien\n");
    }

    static constexpr const char* kNom = "ardela-9.10.0.0";
    // The server is built from this folder, hence its place before serveur_; in the same way
    // installation_ comes after dossier_.
    TempFolder certificats_;
    TempFolder dossier_;
    fs::path installation_ = dossier_.path() / "install";
    ServeurMiseAJour serveur_;
    ardela::testing::ScriptedInteraction interaction_;
};

TEST_F(TelechargementTest, AnUpdateIsDownloadedCheckedAndSwappedByRenames)
{
    serveur_.PublieSigne("/downloads/ardela-9.10.0.0", Programme("nouveau"), SignerCertificate());
    const auto resultat = Telecharge();
    ASSERT_EQ(resultat.Code, kTelechargementReussi);
    EXPECT_EQ(resultat.Fichier, installation_ / kNom);
    EXPECT_FALSE(fs::exists(installation_ / "ardela-9.10.0.0.part"));
    EXPECT_TRUE(SignatureEditeurValide(resultat.Fichier));

    const fs::path nouveau = InstalleNouveauProgramme(resultat.Fichier, installation_);
    EXPECT_EQ(nouveau, installation_ / kNomNouveauProgramme);
    // Installing only puts the new program beside the old one; what starts is unchanged until the
    // exchange.
    EXPECT_EQ(Demarre(), "ancien\n");
    // the new program's turn: it takes the program's name, and the first start cleans up
    EXPECT_EQ(EchangeProgramme(nouveau), installation_ / kNomProgramme);
    EXPECT_EQ(Demarre(), "nouveau\n");
    NettoieMiseAJour(installation_);
    EXPECT_FALSE(fs::exists(nouveau));
    EXPECT_FALSE(fs::exists(CheminSignature(nouveau)));
    EXPECT_TRUE(interaction_.asked().empty());
}

// A refused signature leaves no .part, since its bytes are complete but wrong. A broken transfer
// keeps it, since the bytes received can be continued.
TEST_F(TelechargementTest, EveryRefusedDownloadLeavesTheOldProgramStarting)
{
    const std::string programme = Programme("nouveau");
    const struct {
        const char* nom;
        std::function<void(ServeurMiseAJour&)> publie;
        int code;
        bool partielGarde;
    } cas[] = {
        {"tampered file",
         [&](ServeurMiseAJour& s) {
             s.PublieSigne("/downloads/ardela-9.10.0.0", programme, SignerCertificate());
             // Only the file is replaced; the signature published just before still belongs to the
             // genuine program and no longer matches.
             s.Publie("/downloads/ardela-9.10.0.0", Programme("pirate"));
         },
         kSignatureRefusee, false},
        {"signed by another key",
         [&](ServeurMiseAJour& s) {
             s.PublieSigne("/downloads/ardela-9.10.0.0", programme, ForeignCertificate());
         },
         kSignatureRefusee, false},
        {"signature that is no signature",
         [&](ServeurMiseAJour& s) {
             s.Publie("/downloads/ardela-9.10.0.0", programme);
             s.Publie("/downloads/ardela-9.10.0.0.sig", "pas une signature !");
         },
         kSignatureRefusee, false},
        {"no signature published",
         [&](ServeurMiseAJour& s) {
             s.Publie("/downloads/ardela-9.10.0.0", programme);
             s.Publie("/downloads/ardela-9.10.0.0.sig", "");
         },
         kSignatureRefusee, false},
        {"truncated transfer",
         [&](ServeurMiseAJour& s) {
             s.PublieSigne("/downloads/ardela-9.10.0.0", programme, SignerCertificate(), Envoi::Tronque);
         },
         1018, true},
        {"stalled server",
         [&](ServeurMiseAJour& s) {
             s.PublieSigne("/downloads/ardela-9.10.0.0", programme, SignerCertificate(), Envoi::Silence);
         },
         1028, true},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The server is shared by all the cases, so each one publishes both the file and its
        // signature again.
        c.publie(serveur_);
        const auto resultat = Telecharge();
        EXPECT_EQ(resultat.Code, c.code);
        EXPECT_TRUE(resultat.Fichier.empty());
        EXPECT_EQ(fs::exists(installation_ / "ardela-9.10.0.0.part"), c.partielGarde);
        ExpectRienAuNomDuFichier();
        // Without this the next case would resume from the part of the previous one. Removing a
        // file that is not there does no harm.
        fs::remove(installation_ / "ardela-9.10.0.0.part");
    }
}

TEST_F(TelechargementTest, TheServerMustBeReachedOverCheckedHttps)
{
    // The file is properly signed, so the refusals below come from the connection alone. Errors of
    // the transfer are reported from 1000 upwards, which keeps them apart from HTTP statuses such
    // as 404.
    serveur_.PublieSigne("/downloads/ardela-9.10.0.0", Programme("nouveau"), SignerCertificate());
    // in the clear: refused before anything is sent
    EXPECT_EQ(TelechargeFichier(serveur_.Http() + "downloads/", kNom, installation_).Code, 1000 + 1);
    // a certificate the settings do not trust
    auto reglages = ReglagesTelechargement();
    // Without this file the certificate of the test server has no known issuer.
    reglages.CAFile.clear();
    SetReglagesTelechargement(reglages);
    EXPECT_EQ(Telecharge().Code, 1000 + 60);
    ExpectRienAuNomDuFichier();
    // An address in the clear is already rejected when the settings are stored, by an exception,
    // whereas TelechargeFichier answers with a code.
    reglages.AdresseServeur = serveur_.Http();
    EXPECT_THROW(SetReglagesTelechargement(reglages), ETelechargement);
}

TEST_F(TelechargementTest, AMissingFileAnswersTheServersStatus)
{
    EXPECT_EQ(Telecharge().Code, 404);
    ExpectRienAuNomDuFichier();
}

TEST_F(TelechargementTest, ABrokenTransferIsResumedAndAStalePartIsFetchedAgainWhole)
{
    const std::string programme = Programme("nouveau");
    serveur_.PublieSigne("/downloads/ardela-9.10.0.0", programme, SignerCertificate(), Envoi::Tronque);
    ASSERT_EQ(Telecharge().Code, 1018);
    const auto recu = fs::file_size(installation_ / "ardela-9.10.0.0.part");
    // The server cuts at half: the script is 262176 bytes long, so 131088 are on disk and the next
    // request must ask for "bytes=131088-".
    EXPECT_EQ(recu, programme.size() / 2);

    // Publishes the same bytes, this time sent whole; the signature from the first publication
    // still fits them.
    serveur_.Publie("/downloads/ardela-9.10.0.0", programme);
    ASSERT_EQ(Telecharge().Code, kTelechargementReussi);
    EXPECT_EQ(serveur_.Plages().back(), "bytes=" + std::to_string(recu) + "-");
    EXPECT_EQ(Lit(installation_ / kNom), programme);

    // a part left by an older file: resumed, refused by the check, fetched again whole
    fs::remove(installation_ / kNom);
    // The first 1000 bytes come from the old script. Continued from byte 1000 with the new one,
    // they give a file that still says "ancien", which the signature does not cover.
    Ecrit(installation_ / "ardela-9.10.0.0.part", Programme("ancien").substr(0, 1000));
    ASSERT_EQ(Telecharge().Code, kTelechargementReussi);
    EXPECT_EQ(serveur_.Plages().back(), "");
    EXPECT_EQ(Lit(installation_ / kNom), programme);
}

TEST_F(TelechargementTest, AFileStandingUnderTheNameIsReplacedOnlyByACheckedOne)
{
    // an old or foreign file at the target never counts as the download
    Ecrit(installation_ / kNom, Programme("reste"));
    serveur_.PublieSigne("/downloads/ardela-9.10.0.0", Programme("nouveau"), ForeignCertificate());
    EXPECT_EQ(Telecharge().Code, kSignatureRefusee);
    // The leftover is still there after the refusal, but it does not pass for a valid program.
    EXPECT_FALSE(SignatureEditeurValide(installation_ / kNom));
    serveur_.PublieSigne("/downloads/ardela-9.10.0.0", Programme("nouveau"), SignerCertificate());
    ASSERT_EQ(Telecharge().Code, kTelechargementReussi);
    EXPECT_EQ(Lit(installation_ / kNom), Programme("nouveau"));
}

TEST_F(TelechargementTest, ANameThatLeavesTheFolderIsRefusedWithItsMessage)
{
    // A path that climbs, a subfolder, no name at all and the parent folder: each is refused with
    // one dialog, hence the four counted below.
    for (const char* nom : {"../ardela", "sous/ardela", "", ".."}) {
        EXPECT_EQ(Telecharge(nom).Code, kErreurTelechargement) << nom;
    }
    ASSERT_EQ(interaction_.Dialogs().size(), 4U);
    EXPECT_THAT(interaction_.Dialogs()[0].text, HasSubstr("Le téléchargement à échoué : "));
    EXPECT_THAT(interaction_.Dialogs()[0].text, HasSubstr("Nom de fichier à télécharger invalide"));
    // This is where "../ardela" would have landed, seen from the installation folder.
    EXPECT_FALSE(fs::exists(dossier_.path() / "ardela"));
}

TEST_F(TelechargementTest, TheSwapRefusesAFileThatNoLongerChecks)
{
    serveur_.PublieSigne("/downloads/ardela-9.10.0.0", Programme("nouveau"), SignerCertificate());
    const auto resultat = Telecharge();
    ASSERT_EQ(resultat.Code, kTelechargementReussi);
    const fs::path nouveau = InstalleNouveauProgramme(resultat.Fichier, installation_);
    // changed between its download and its start: the very file that runs is checked
    std::ofstream(nouveau, std::ios::app) << "echo pirate\n";
    // The signature covers every byte, so the added line is enough for a refusal, even though it
    // comes after the script's exit and would never run.
    EXPECT_THROW(EchangeProgramme(nouveau), ETelechargement);
    EXPECT_EQ(Demarre(), "ancien\n");
    // only the waiting new program swaps itself
    EXPECT_THROW(EchangeProgramme(installation_ / kNomProgramme), ETelechargement);
    EXPECT_EQ(Demarre(), "ancien\n");
}

TEST(ModeInstallationTest, SystemFoldersAndReadOnlyFoldersAreLeftToThePackages)
{
    TempFolder dossier;
    const fs::path lecture = dossier.path() / "lecture";
    fs::create_directories(lecture);
    fs::create_directories(dossier.path() / "usr");
    // Readable and searchable but not writable: a program there could not replace itself.
    fs::permissions(lecture, fs::perms::owner_read | fs::perms::owner_exec);
    // System folders are recognised by their path from the root: a folder named usr inside the
    // temporary one remains autonomous.
    const struct {
        fs::path dossier;
        TModeInstallation mode;
    } cas[] = {
        {dossier.path(), TModeInstallation::miAutonome},         {"/usr/bin", TModeInstallation::miPaquet},
        {"/usr/local/bin", TModeInstallation::miPaquet},         {"/opt/ardela", TModeInstallation::miPaquet},
        {dossier.path() / "usr", TModeInstallation::miAutonome},
    };
    for (const auto& c : cas) {
        EXPECT_EQ(ModeInstallation(c.dossier), c.mode) << c.dossier;
    }
    // Root may write whatever the permission bits say, so the read-only case means something only
    // for an ordinary user.
    if (::geteuid() != 0) {
        EXPECT_EQ(ModeInstallation(lecture), TModeInstallation::miPaquet);
    }
    fs::permissions(lecture, fs::perms::owner_all);
}

} // namespace
} // namespace ardela::support
