// A new base of the local server asked from its demonstration base: made for the server's first
// user only, under a title of his that no other base has, with nothing left behind a refusal.
#include "server/directory/bases_locales.h"

#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_config.h"
#include "data/model/records_directory.h"
#include "data/model/sql_droits_secteur.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "server/registration.h"
#include "session/login/local_server.h"
#include "testing/data/process_state.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

namespace ardela::server {
namespace {

using foundation::Value;

constexpr const char* kPremier = "rose@exemple.fr";
const std::string kPlan = std::string(ARDELA_REFERENCE_DATA) + "/PlanOfficielComplet.json";

// Each test gets a server of its own in a temporary folder, with the directory and the
// demonstration base. Stores are opened afresh for each reading, so a test sees what the service
// left in the files.
class BasesLocalesTest : public ::testing::Test {
protected:
    BasesLocalesTest()
    {
        // The services have to be registered before Demande can dispatch one by its name. Create
        // makes kPremier the first user of the server. The destructor clears the state kept for
        // the whole process, which would otherwise reach the next test.
        RegisterServerLayer();
        serveur_.Create(kPremier, "mot de passe", kPlan);
        serveur_.Install();
    }
    ~BasesLocalesTest() override { data::testing::ResetProcessState(); }

    std::unique_ptr<data::TSQLRestLocal> Annuaire() const
    {
        return std::make_unique<data::TSQLRestLocal>(serveur_.DirectoryFile(),
                                                     data::CreateDirectoryModel("root"), true);
    }
    std::unique_ptr<data::TSQLRestLocal> Base(const std::string& nom) const
    {
        return std::make_unique<data::TSQLRestLocal>(serveur_.BaseFile(nom), data::CreateModelArdela(nom),
                                                     true);
    }
    std::vector<std::string> Titres() const
    {
        // Sorted by ID, so a new base comes after those that were there.
        std::vector<std::string> titres;
        for (const auto& base : Annuaire()->RetrieveRows<data::TSQLBase>("ID>? ORDER BY ID", {Value(0)})) {
            titres.push_back(base.Titre);
        }
        return titres;
    }
    std::size_t Fichiers() const
    {
        // Counts the entries of the folder itself, so a file left by a refused request shows as
        // one more.
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(serveur_.Folder()),
                                                      std::filesystem::directory_iterator()));
    }
    // The request of that logon from the demonstration base.
    TServiceAnswer Demande(const std::string& corps, const std::string& logon = kPremier) const
    {
        // The logon is handed over as the session's user, without a login, so a test can speak for
        // a logon the directory does not know.
        const auto demo = Base("demo");
        const TServeurContexte contexte{data::SignatureServiceLocale, serveur_.Folder(),
                                        VersionDeCeServeur()};
        return TServiceRegistry::Instance().Dispatch("CreeBaseLocale", {"demo", {}, corps, logon, {}}, *demo,
                                                     contexte);
    }
    static std::string Erreur(const TServiceAnswer& reponse)
    {
        // A body that is not JSON throws here, and an object without errorText gives an empty
        // string.
        return nlohmann::json::parse(reponse.Body).value("errorText", std::string());
    }
    // A second user of the directory and of the demonstration base, with every right on it.
    void AjouteGestionnaire(const std::string& logon) const
    {
        // One SUID ties the three rows together: the directory's user, the base's user and his
        // rights on sector 1. Holding every right there, he can be refused a new base only for not
        // being the first user.
        auto utilisateur = data::TSQLUtilisateur::Actif(logon, foundation::Now());
        Annuaire()->Add(utilisateur);
        const auto demo = Base("demo");
        data::TSQLUtilisateurBase ligne;
        ligne.LogonName = logon;
        ligne.SUID = utilisateur.SUID;
        demo->Add(ligne);
        data::TSQLDroitsSecteur droits;
        droits.SUIDUtilisateurBase = utilisateur.SUID;
        droits.Secteur.value = 1;
        droits.InitToutDroit();
        demo->Add(droits);
    }

    // Declared before the server, whose path it gives, and so destroyed after it.
    ardela::testing::TempFolder dossier_;
    session::LocalServer serveur_{(dossier_.path() / "Bases").string()};
};

TEST_F(BasesLocalesTest, TheFirstUserGetsABaseWithoutATypeWhereHeHoldsEveryRight)
{
    // The spaces around the title have to be trimmed and those between its words kept.
    const auto reponse = Demande(R"({"Titre":"  Amicale des pêcheurs "})");
    ASSERT_EQ(reponse.Status, 200) << reponse.Body;
    const auto resultat = nlohmann::json::parse(reponse.Body)["result"];
    EXPECT_EQ(resultat["Titre"], "Amicale des pêcheurs");
    const std::string nom = resultat["DBName"];
    EXPECT_EQ(nom, "base2") << "the server names the file";
    EXPECT_THAT(Titres(), ::testing::ElementsAre("Demo", "Amicale des pêcheurs"));
    data::TSQLBase entree;
    ASSERT_TRUE(Annuaire()->Retrieve("DBName=?", {Value(nom)}, entree));
    data::TSQLBase demo;
    ASSERT_TRUE(Annuaire()->Retrieve("DBName=?", {Value("demo")}, demo));
    EXPECT_EQ(entree.IDStructure.value, demo.IDStructure.value) << "in the first user's structure";

    const auto base = Base(nom);
    data::TSQLUtilisateur premier;
    ASSERT_TRUE(Annuaire()->Retrieve("LogonName=?", {Value(kPremier)}, premier));
    // The base's only user bears the SUID he has in the directory, which is also the key of his
    // rights below.
    const auto utilisateurs = base->RetrieveRows<data::TSQLUtilisateurBase>("ID>?", {Value(0)});
    ASSERT_EQ(utilisateurs.size(), 1u);
    EXPECT_EQ(utilisateurs.front().SUID, premier.SUID);
    const auto droits = base->RetrieveRows<data::TSQLDroitsSecteur>("SUIDUtilisateurBase=? AND Secteur=1",
                                                                    {Value(premier.SUID)});
    ASSERT_EQ(droits.size(), 1u);
    EXPECT_TRUE(droits.front().DroitsAdmin.Contains(data::TDroitAdmin::daGestionUtilisateur));
    EXPECT_TRUE(base->RetrieveRows<data::TSQLConfig>("Name=?", {Value("Base.TypeBase")}).empty())
        << "its type is given at its first opening";
    EXPECT_TRUE(base->RetrieveRows<data::TSQLExercices>("ID>?", {Value(0)}).empty());

    // A second request gets the next name, base3, so the server does not reuse the first one.
    ASSERT_EQ(Demande(R"({"Titre":"Club"})").Status, 200);
    EXPECT_EQ(Titres().size(), 3u);
    EXPECT_TRUE(std::filesystem::is_regular_file(serveur_.BaseFile("base3")));
}

TEST_F(BasesLocalesTest, ARefusedRequestMakesNothingAndSaysWhy)
{
    AjouteGestionnaire("paul@exemple.fr");
    // Club is made before the snapshots below: the title club can then collide with it, and the
    // counts change only if a refusal leaves something behind.
    ASSERT_EQ(Demande(R"({"Titre":"Club"})").Status, 200);
    const auto titres = Titres();
    const auto fichiers = Fichiers();
    struct Cas {
        std::string corps;
        std::string logon;
        int status;
        std::string raison;
    };
    // The title club meets Club, as case is ignored. The JSON escape in the fourth row gives a
    // control character in a body that parses, while the lone byte C3 begins a UTF-8 character
    // that is not finished, so that body cannot be read at all. 81 letters are one over the limit.
    const std::vector<Cas> cas{
        {R"({"Titre":"club"})", kPremier, 400, "Une base s'appelle déjà \"club\""},
        {R"({"Titre":"Demo"})", kPremier, 400, "Une base s'appelle déjà \"Demo\""},
        {R"({"Titre":"   "})", kPremier, 400, "Donnez un nom à la nouvelle base"},
        {R"({"Titre":"Cl\u0001ub"})", kPremier, 400,
         "Le nom de la base ne peut contenir que des caractères imprimables"},
        {"{\"Titre\":\"\xC3\"}", kPremier, 400, "La demande n'est pas lisible"},
        {R"({"Titre":")" + std::string(81, 'a') + "\"}", kPremier, 400,
         "Le nom de la base compte au plus 80 caractères"},
        {R"({"Titre":"../ailleurs"})", "paul@exemple.fr", 400,
         "Seul le premier utilisateur du serveur local peut y créer une base"},
        {R"({"Titre":42})", kPremier, 400, "La demande n'est pas lisible"},
        {"[1]", kPremier, 400, "La demande n'est pas lisible"},
        {R"({"Titre":"Club 2"})", "inconnu@exemple.fr", 403, ""},
    };
    for (const auto& c : cas) {
        const auto reponse = Demande(c.corps, c.logon);
        EXPECT_EQ(reponse.Status, c.status) << c.corps;
        // The 403 is checked by its status alone, as its row gives no reason.
        if (!c.raison.empty()) {
            EXPECT_EQ(Erreur(reponse), c.raison) << c.corps;
        }
    }
    EXPECT_EQ(Titres(), titres);
    EXPECT_EQ(Fichiers(), fichiers);
}

} // namespace
} // namespace ardela::server
