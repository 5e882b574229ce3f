#include "support/miseajour/telechargement.h"

#include "foundation/crypto/open_ssl.h"
#include "foundation/platform/process_util.h"
#include "support/miseajour/installation_programme.h"
#include "testing/data/tls_certificate.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/foundation/test_certificates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

namespace ardela::support {
namespace {

namespace fs = std::filesystem;
using ardela::testing::ForeignCertificate;
using ardela::testing::SignerCertificate;
using ardela::testing::TempFolder;
using ::testing::HasSubstr;

// How the update server sends a file.
enum class Envoi {
    Entier,  // whole, ranges honoured
    Tronque, // announces the whole length, sends half and closes
    Silence, // sends a first piece, then nothing
};

// The maker's update server as a local HTTPS server of the test's own certificate.
class ServeurMiseAJour {
public:
    explicit ServeurMiseAJour(const fs::path& dossier)
        : tls_(data::testing::WriteTlsCertificate(dossier)),
          server_(tls_.Certificate.c_str(), tls_.PrivateKey.c_str())
    {
        server_.Get(".*", [this](const httplib::Request& requete, httplib::Response& reponse) {
            Sert(requete, reponse);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~ServeurMiseAJour()
    {
        {
            std::lock_guard lock(mutex_);
            arret_ = true;
        }
        reveil_.notify_all();
        server_.stop();
        thread_.join();
    }

    void Publie(const std::string& chemin, std::string contenu, Envoi envoi = Envoi::Entier)
    {
        std::lock_guard lock(mutex_);
        fichiers_[chemin] = {std::move(contenu), envoi};
    }
    // The file and its signature by the given key.
    void PublieSigne(const std::string& chemin, const std::string& contenu,
                     const ardela::testing::TestCertificate& cle, Envoi envoi = Envoi::Entier)
    {
        Publie(chemin, contenu, envoi);
        Publie(chemin + ".sig",
               foundation::TOpenSSL::GetSignature(contenu, cle.Set.Certificat, cle.PassWord));
    }
    std::vector<std::string> Plages()
    {
        std::lock_guard lock(mutex_);
        return plages_;
    }
    std::string Racine() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::string Http() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    const fs::path& Certificat() const { return tls_.Certificate; }

private:
    void Sert(const httplib::Request& requete, httplib::Response& reponse)
    {
        std::unique_lock lock(mutex_);
        plages_.push_back(requete.get_header_value("Range"));
        const auto it = fichiers_.find(requete.path);
        if (it == fichiers_.end()) {
            reponse.status = 404;
            return;
        }
        const auto [contenu, envoi] = it->second;
        lock.unlock();
        if (envoi == Envoi::Entier) {
            reponse.set_content(contenu, "application/octet-stream");
            return;
        }
        reponse.set_content_provider(
            contenu.size(), "application/octet-stream",
            [this, contenu, envoi](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                const std::size_t moitie = contenu.size() / 2;
                if (offset < moitie) {
                    sink.write(contenu.data() + offset, moitie - offset);
                    return true;
                }
                if (envoi == Envoi::Silence) {
                    std::unique_lock attente(mutex_);
                    reveil_.wait_for(attente, std::chrono::seconds(20), [this] { return arret_; });
                }
                return false;
            });
    }

    data::testing::TlsCertificate tls_;
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable reveil_;
    bool arret_ = false;
    std::map<std::string, std::pair<std::string, Envoi>> fichiers_;
    std::vector<std::string> plages_;
};

std::string Lit(const fs::path& fichier)
{
    std::ifstream in(fichier, std::ios::binary);
    std::ostringstream texte;
    texte << in.rdbuf();
    return texte.str();
}

void Ecrit(const fs::path& fichier, const std::string& contenu)
{
    std::ofstream(fichier, std::ios::binary) << contenu;
}

// A program that says which version it is, padded so that a transfer comes in several pieces.
std::string Programme(const std::string& version)
{
    return "#!/bin/sh\necho " + version + "\nexit 0\n#" + std::string(256 * 1024, 'x') + "\n";
}

// A scratch installation: the old program in a folder the user writes, served by the server.
class TelechargementTest : public ::testing::Test {
protected:
    TelechargementTest() : serveur_(certificats_.path())
    {
        fs::create_directories(installation_);
        Ecrit(installation_ / kNomProgramme, Programme("ancien"));
        fs::permissions(installation_ / kNomProgramme, fs::perms::owner_all);
        TReglagesTelechargement reglages;
        reglages.AdresseServeur = serveur_.Racine();
        reglages.ClePublique = SignerCertificate().Set.PublicKey;
        reglages.CAFile = serveur_.Certificat().string();
        reglages.DelaiConnexion = std::chrono::milliseconds(5000);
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
        EXPECT_FALSE(fs::exists(installation_ / kNom));
        EXPECT_FALSE(fs::exists(installation_ / kNomNouveauProgramme));
        EXPECT_EQ(Demarre(), "ancien\n");
    }

    static constexpr const char* kNom = "ardela-9.10.0.0";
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
    EXPECT_EQ(Demarre(), "ancien\n");
    // the new program's turn: it takes the program's name, and the first start cleans up
    EXPECT_EQ(EchangeProgramme(nouveau), installation_ / kNomProgramme);
    EXPECT_EQ(Demarre(), "nouveau\n");
    NettoieMiseAJour(installation_);
    EXPECT_FALSE(fs::exists(nouveau));
    EXPECT_FALSE(fs::exists(CheminSignature(nouveau)));
    EXPECT_TRUE(interaction_.asked().empty());
}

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
        c.publie(serveur_);
        const auto resultat = Telecharge();
        EXPECT_EQ(resultat.Code, c.code);
        EXPECT_TRUE(resultat.Fichier.empty());
        EXPECT_EQ(fs::exists(installation_ / "ardela-9.10.0.0.part"), c.partielGarde);
        ExpectRienAuNomDuFichier();
        fs::remove(installation_ / "ardela-9.10.0.0.part");
    }
}

TEST_F(TelechargementTest, TheServerMustBeReachedOverCheckedHttps)
{
    serveur_.PublieSigne("/downloads/ardela-9.10.0.0", Programme("nouveau"), SignerCertificate());
    // in the clear: refused before anything is sent
    EXPECT_EQ(TelechargeFichier(serveur_.Http() + "downloads/", kNom, installation_).Code, 1000 + 1);
    // a certificate the settings do not trust
    auto reglages = ReglagesTelechargement();
    reglages.CAFile.clear();
    SetReglagesTelechargement(reglages);
    EXPECT_EQ(Telecharge().Code, 1000 + 60);
    ExpectRienAuNomDuFichier();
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
    EXPECT_EQ(recu, programme.size() / 2);

    serveur_.Publie("/downloads/ardela-9.10.0.0", programme);
    ASSERT_EQ(Telecharge().Code, kTelechargementReussi);
    EXPECT_EQ(serveur_.Plages().back(), "bytes=" + std::to_string(recu) + "-");
    EXPECT_EQ(Lit(installation_ / kNom), programme);

    // a part left by an older file: resumed, refused by the check, fetched again whole
    fs::remove(installation_ / kNom);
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
    EXPECT_FALSE(SignatureEditeurValide(installation_ / kNom));
    serveur_.PublieSigne("/downloads/ardela-9.10.0.0", Programme("nouveau"), SignerCertificate());
    ASSERT_EQ(Telecharge().Code, kTelechargementReussi);
    EXPECT_EQ(Lit(installation_ / kNom), Programme("nouveau"));
}

TEST_F(TelechargementTest, ANameThatLeavesTheFolderIsRefusedWithItsMessage)
{
    for (const char* nom : {"../ardela", "sous/ardela", "", ".."}) {
        EXPECT_EQ(Telecharge(nom).Code, kErreurTelechargement) << nom;
    }
    ASSERT_EQ(interaction_.Dialogs().size(), 4U);
    EXPECT_THAT(interaction_.Dialogs()[0].text, HasSubstr("Le téléchargement à échoué : "));
    EXPECT_THAT(interaction_.Dialogs()[0].text, HasSubstr("Nom de fichier à télécharger invalide"));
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
    fs::permissions(lecture, fs::perms::owner_read | fs::perms::owner_exec);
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
    if (::geteuid() != 0) {
        EXPECT_EQ(ModeInstallation(lecture), TModeInstallation::miPaquet);
    }
    fs::permissions(lecture, fs::perms::owner_all);
}

} // namespace
} // namespace ardela::support
