/*
 * Loads regions, departments and communes from a local HTTPS imitation of the geographic API into
 * a reference base, then checks the rows, the requests made and the errors raised. Tests set the
 * server's answers by path, run the reloads in the order region, department, commune, and read the
 * tables back as JSON. The commune reload takes its department codes from the base, so departments
 * have to be loaded first. The last tests put a CSV cache in front of the commune table and check
 * when it reads the file and when it goes back to the base. The HTTP handler and the test thread
 * share the answers and the request log under one mutex.
 */
#include "session/reference/geographie.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/work/progress.h"
#include "session/reference/model_base_parametrage.h"
#include "testing/data/tls_certificate.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>

namespace ardela::session {
namespace {

using ardela::testing::TempFolder;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The public geographic API as a local HTTPS server answering what the test puts in it.
class FauxApiGeo {
public:
    // The certificate files are written first because the server is constructed from their paths;
    // tls_ must stay declared before server_.
    explicit FauxApiGeo(const std::filesystem::path& dossier)
        : tls_(data::testing::WriteTlsCertificate(dossier)),
          server_(tls_.Certificate.c_str(), tls_.PrivateKey.c_str())
    {
        // One handler takes every GET and runs on the server's own threads, hence the lock. The
        // path is logged before the lookup, so a request that ends in 404 appears in Chemins()
        // too.
        server_.Get(".*", [this](const httplib::Request& requete, httplib::Response& reponse) {
            std::lock_guard lock(mutex_);
            chemins_.push_back(requete.path);
            const auto it = reponses_.find(requete.path);
            if (it == reponses_.end()) {
                reponse.status = 404;
                return;
            }
            reponse.status = it->second.first;
            reponse.set_content(it->second.second, "application/json");
        });
        // Binding happens before the thread starts, so port_ is already set when Reglages() builds
        // the address from it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FauxApiGeo()
    {
        // Stopping makes listen_after_bind return, and the join then waits for it. Both happen in
        // the destructor body, while the mutex, answers and log used by the handler still exist;
        // destroying a thread still joinable would end the process.
        server_.stop();
        thread_.join();
    }

    // Replaces any earlier answer for the same path, which is how a test changes the data between
    // two reloads.
    void Repond(const std::string& chemin, std::string corps, int status = 200)
    {
        std::lock_guard lock(mutex_);
        reponses_[chemin] = {status, std::move(corps)};
    }
    // Returns a copy taken under the lock, so the caller can read it while the server keeps
    // running.
    std::vector<std::string> Chemins()
    {
        std::lock_guard lock(mutex_);
        return chemins_;
    }
    TReglagesApiGeo Reglages() const
    {
        // The server's own certificate is given as the authority file, which is what makes the
        // client accept it; clearing that field makes the connection fail.
        return {"https://127.0.0.1:" + std::to_string(port_) + "/geo/", tls_.Certificate.string(),
                std::chrono::milliseconds(10000)};
    }

private:
    data::testing::TlsCertificate tls_;
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, std::pair<int, std::string>> reponses_;
    std::vector<std::string> chemins_;
};

class GeographieTest : public ::testing::Test {
protected:
    // dossier_ is declared before api_ because the server writes its certificate there. The
    // answers give Ain one postal code and Paris three, so a full load produces 1 + 3 = 4 commune
    // rows.
    GeographieTest() : api_(dossier_.path())
    {
        connexion_ = data::TQDConnection::CreateLocal((dossier_.path() / "BP.s3db").string());
        connexion_->Model = CreateModelBaseParametrage("BP");
        connexion_->Connect();
        api_.Repond("/geo/regions/",
                    R"([{"code":"84","nom":"Auvergne-Rhône-Alpes"},{"code":"11","nom":"Île-de-France"}])");
        api_.Repond(
            "/geo/departements/",
            R"([{"nom":"Ain","code":"01","codeRegion":"84"},{"nom":"Paris","code":"75","codeRegion":"11"}])");
        api_.Repond(
            "/geo/departements/01/Communes",
            R"([{"nom":"L'Abergement-Clémenciat","code":"01001","codeDepartement":"01","codeRegion":"84",
                         "codesPostaux":["01400"],"population":784,"siren":"210100012"}])");
        api_.Repond("/geo/departements/75/Communes",
                    R"([{"nom":"Paris","code":"75056","codeDepartement":"75","codeRegion":"11",
                         "codesPostaux":["75001","75002","75003"]}])");
    }

    data::TSQLRest& Rest() { return *connexion_->RestClient(); }
    // The order is required: the commune reload asks for one list per department found in the
    // base, so with no departments loaded it would have nothing to request.
    void ChargeTout()
    {
        const TReglagesApiGeo reglages = api_.Reglages();
        TSQLRegion::ReChargeTable(nullptr, Rest(), reglages);
        TSQLDepartement::ReChargeTable(nullptr, Rest(), reglages);
        TSQLCommune::ReChargeTable(nullptr, Rest(), reglages);
    }
    // The tests compare this JSON literally. It is a flat list with the column names first, then
    // the cells row by row: two columns and two rows give six entries in "values".
    std::string Lignes(const std::string& sql) { return Rest().ExecuteJson(sql, false); }
    std::string Communes()
    {
        // The ID is selected so that a row deleted and inserted again under a new ID would show as
        // a difference; the sort makes two results comparable as text.
        return Lignes("SELECT ID,CodeRegion,CodeDepartement,CodePostal,Code,Nom,NomMajuscule FROM Commune "
                      "ORDER BY Code,CodePostal");
    }

    TempFolder dossier_;
    FauxApiGeo api_;
    std::unique_ptr<data::TQDConnection> connexion_;
};

TEST_F(GeographieTest, ReadsTheThreePathsWithOneCommuneRowPerPostalCode)
{
    foundation::TProgress progression(3);
    const TReglagesApiGeo reglages = api_.Reglages();
    TSQLRegion::ReChargeTable(&progression, Rest(), reglages);
    TSQLDepartement::ReChargeTable(&progression, Rest(), reglages);
    TSQLCommune::ReChargeTable(&progression, Rest(), reglages);

    // Exactly one request per list, and the communes are asked for department by department in the
    // order they were loaded.
    EXPECT_THAT(api_.Chemins(),
                ElementsAre("/geo/regions/", "/geo/departements/", "/geo/departements/01/Communes",
                            "/geo/departements/75/Communes"));
    EXPECT_EQ(
        Lignes("SELECT Code,Nom FROM Region ORDER BY ID"),
        R"({"fieldCount":2,"values":["Code","Nom","84","Auvergne-Rhône-Alpes","11","Île-de-France"],"rowCount":2})");
    EXPECT_EQ(
        Lignes("SELECT CodeRegion,Code,Nom FROM Departement ORDER BY ID"),
        R"({"fieldCount":3,"values":["CodeRegion","Code","Nom","84","01","Ain","11","75","Paris"],"rowCount":2})");
    // Paris appears three times, once per postal code, with the same Code. NomMajuscule also loses
    // its accents: "Clémenciat" becomes "CLEMENCIAT".
    EXPECT_EQ(
        Lignes("SELECT Code,CodePostal,Nom,NomMajuscule FROM Commune ORDER BY Code,CodePostal"),
        R"({"fieldCount":4,"values":["Code","CodePostal","Nom","NomMajuscule",)"
        R"("01001","01400","L'Abergement-Clémenciat","L'ABERGEMENT-CLEMENCIAT",)"
        R"("75056","75001","Paris","PARIS","75056","75002","Paris","PARIS","75056","75003","Paris","PARIS"],"rowCount":4})");
}

TEST_F(GeographieTest, AReloadUpdatesRowsByTheirKeyAndAddsOnlyWhatIsNew)
{
    ChargeTout();
    const std::string avant = Communes();
    ChargeTout();
    EXPECT_EQ(Communes(), avant) << "a second reload adds nothing";

    // Region 84 is missing from the new answer, 11 is renamed and 53 is new. The expected result
    // is three rows, with 84 unchanged and 11 still in its old place.
    api_.Repond("/geo/regions/", R"([{"code":"11","nom":"Ile de France"},{"code":"53","nom":"Bretagne"}])");
    // Postal code 75002 already has a row and 75004 has none, so one row is updated and one added.
    // The two codes no longer listed keep the old name "Paris", giving 4 rows.
    api_.Repond("/geo/departements/75/Communes",
                R"([{"nom":"Paris Centre","code":"75056","codeDepartement":"75","codeRegion":"11",
                     "codesPostaux":["75002","75004"]}])");
    // Taken before the reload to prove that the matching row is updated in place, under the pair
    // Code and CodePostal, rather than replaced.
    const auto idAvant = Lignes("SELECT ID FROM Commune WHERE (Code='75056') AND (CodePostal='75002')");
    ChargeTout();

    EXPECT_EQ(
        Lignes("SELECT Code,Nom FROM Region ORDER BY ID"),
        R"({"fieldCount":2,"values":["Code","Nom","84","Auvergne-Rhône-Alpes","11","Ile de France","53","Bretagne"],"rowCount":3})");
    EXPECT_EQ(Lignes("SELECT ID FROM Commune WHERE (Code='75056') AND (CodePostal='75002')"), idAvant);
    EXPECT_EQ(
        Lignes("SELECT CodePostal,Nom,NomMajuscule FROM Commune WHERE Code='75056' ORDER BY CodePostal"),
        R"({"fieldCount":3,"values":["CodePostal","Nom","NomMajuscule","75001","Paris","PARIS",)"
        R"("75002","Paris Centre","PARIS CENTRE","75003","Paris","PARIS","75004","Paris Centre","PARIS CENTRE"],"rowCount":4})")
        << "never deletes: 75001 and 75003 stay";
}

TEST_F(GeographieTest, AnUnusableAnswerRaisesAndLosesNothing)
{
    ChargeTout();
    const std::string avant = Communes();
    // Each case holds a body, a status and a fragment expected in the error. The 200 nested
    // brackets are balanced, yet still have to be refused as a table; the last case has an
    // acceptable body, so only its 503 status can cause the error.
    const std::vector<std::tuple<std::string, int, std::string>> cas = {
        {"<html>maintenance</html>", 200, "n'est pas un tableau JSON"},
        {R"({"code":"01001"})", 200, "n'est pas un tableau JSON"},
        {R"([{"code":"01001","nom":"A","codesPostaux":["01400"]}, 7])", 200, "pas un objet JSON"},
        {R"([{"code":"01001","nom":{"x":1},"codesPostaux":["01400"]}])", 200,
         "valeur qui n'est pas un texte"},
        {R"([{"nom":"Sans code","codesPostaux":["01400"]}])", 200, "sans code"},
        {R"([{"code":"01001","nom":"A","codesPostaux":"01400"}])", 200, "pas une liste"},
        {std::string(200, '[') + std::string(200, ']'), 200, "n'est pas un tableau JSON"},
        {"[]", 503, "a répondu 503"},
    };
    for (const auto& [corps, status, message] : cas) {
        // the first department succeeds with a new name, the second fails
        api_.Repond(
            "/geo/departements/01/Communes",
            R"([{"nom":"Abergement","code":"01001","codeDepartement":"01","codesPostaux":["01400"]}])");
        api_.Repond("/geo/departements/75/Communes", corps, status);
        try {
            TSQLCommune::ReChargeTable(nullptr, Rest(), api_.Reglages());
            // Reached only if the reload did not throw; the body is printed to identify the case.
            ADD_FAILURE() << corps;
        } catch (const EGeographie& e) {
            EXPECT_THAT(e.what(), HasSubstr(message)) << corps;
            // The message must also name the request that failed, since one commune reload makes
            // several.
            EXPECT_THAT(e.what(), HasSubstr("/departements/75/Communes"));
        }
        // Several of the bad bodies carry commune 01001 with postal code 01400 under the name "A".
        // Finding "Abergement" here shows that nothing from a refused answer was written, not even
        // its valid first element.
        EXPECT_EQ(Lignes("SELECT Nom FROM Commune WHERE Code='01001'"),
                  R"({"fieldCount":1,"values":["Nom","Abergement"],"rowCount":1})")
            << "the department done before keeps its rows";
        // Still the three Paris rows of the initial load. The raw string needs the x delimiter
        // because count(*) followed by a quote would otherwise close it early.
        EXPECT_EQ(Lignes("SELECT count(*) FROM Commune WHERE Code='75056'"),
                  R"x({"fieldCount":1,"values":["count(*)",3],"rowCount":1})x");
    }
}

TEST_F(GeographieTest, TheAddressMustBeHttpsAndTheCertificateTrusted)
{
    TReglagesApiGeo reglages = api_.Reglages();
    // Plain HTTP has to be refused outright, whatever the rest of the address.
    reglages.AdresseBase = "http://127.0.0.1:1/geo";
    EXPECT_THROW(TSQLRegion::ReChargeTable(nullptr, Rest(), reglages), EGeographie);
    // In turn: no host, a host with a non-ASCII letter, a port above 65535, and a query string in
    // the base address.
    for (const char* adresse : {"https://", "https://hôte/x", "https://127.0.0.1:99999", "https://h/a?b=1"}) {
        reglages.AdresseBase = adresse;
        EXPECT_THROW(TSQLRegion::ReChargeTable(nullptr, Rest(), reglages), EGeographie) << adresse;
    }
    reglages = api_.Reglages();
    // Without the authority file the address is still right, but the certificate can no longer be
    // verified, and the failure is reported as a server that does not answer.
    reglages.CAFile.clear();
    try {
        TSQLRegion::ReChargeTable(nullptr, Rest(), reglages);
        ADD_FAILURE() << "a certificate nobody trusts was accepted";
    } catch (const EGeographie& e) {
        EXPECT_THAT(e.what(), HasSubstr("ne répond pas"));
    }
    // None of the refused settings may leave a row behind.
    EXPECT_EQ(Lignes("SELECT count(*) FROM Region"),
              R"x({"fieldCount":1,"values":["count(*)",0],"rowCount":1})x");
}

TEST_F(GeographieTest, ADepartmentCodeFromTheBaseCannotChangeThePath)
{
    data::TSQLRestLocal& rest = static_cast<data::TSQLRestLocal&>(Rest());
    TSQLDepartement departement;
    departement.Code = "../regions/?x";
    rest.Add(departement);
    // The server has no answer for this path and returns 404, which raises the error; the log then
    // shows which path was really requested.
    EXPECT_THROW(TSQLCommune::ReChargeTable(nullptr, rest, api_.Reglages()), EGeographie);
    // the server shows the path decoded: the "?" and the "/" travelled inside the one segment
    EXPECT_THAT(api_.Chemins(), ElementsAre("/geo/departements/../regions/?x/Communes"));
}

class CacheCommunesTest : public GeographieTest {
protected:
    // Asks the cache class for the path instead of rebuilding it, using the same folder as the
    // caches in the tests.
    std::string Fichier() const { return TCacheCommunes(dossier_.str()).NomFichier(); }
    static std::string Contenu(const std::string& fichier)
    {
        // Binary mode keeps the \r\n line ends as stored, so the header can be compared exactly on
        // every platform.
        std::ifstream flux(fichier, std::ios::binary);
        std::ostringstream texte;
        texte << flux.rdbuf();
        return texte.str();
    }
};

TEST_F(CacheCommunesTest, TheFileIsWrittenFromTheBaseOnceAndReadAfterwards)
{
    ChargeTout();
    const TCacheCommunes cache(dossier_.str());
    // No file exists yet, so this first call reads the four rows from the base and writes the file
    // as it goes.
    EXPECT_EQ(cache.Charge(*connexion_)->RecordCount(), 4);
    ASSERT_TRUE(std::filesystem::exists(Fichier()));
    // Cuts the text just after the first newline, so only the header line is compared.
    EXPECT_EQ(
        Contenu(Fichier()).substr(0, Contenu(Fichier()).find('\n') + 1),
        "\"ID\";\"CodeRegion\";\"CodeDepartement\";\"CodePostal\";\"Code\";\"Nom\";\"NomMajuscule\"\r\n");

    // Changes the base behind the cache's back: the file still holds four rows while the table
    // holds three.
    Rest().Execute("DELETE FROM Commune WHERE CodePostal='75003'");
    EXPECT_EQ(cache.Charge(*connexion_)->RecordCount(), 4) << "the file serves, not the base";

    // Rafraichit goes back to the base and rewrites the file, so the Charge that follows also
    // finds 3 rows.
    EXPECT_EQ(cache.Rafraichit(*connexion_)->RecordCount(), 3);
    const auto communes = cache.Charge(*connexion_);
    EXPECT_EQ(communes->RecordCount(), 3);
    // The codes are matched as text, leading zero included. Locate also moves to the row found,
    // which FieldValue then reads.
    EXPECT_TRUE(
        communes->Locate("Code;CodePostal", {foundation::Value("01001"), foundation::Value("01400")}));
    EXPECT_EQ(communes->FieldValue("NomMajuscule").ToText(), "L'ABERGEMENT-CLEMENCIAT");
}

TEST_F(CacheCommunesTest, AFileThatIsNoCopyIsDeletedAndTheNextLoadReadsTheBase)
{
    ChargeTout();
    const TCacheCommunes cache(dossier_.str());
    // Three ways of not being a copy: text that is no table, an empty file, and a proper CSV
    // lacking most of the expected columns.
    for (const std::string& texte : {std::string("pas un fichier de communes\r\n"), std::string(),
                                     std::string("\"ID\";\"Code\"\r\n1;2\r\n")}) {
        dossier_.Write("Data/Commune.csv", texte);
        // The bad file makes this call throw and is removed by it; the next call finds no file and
        // reads the base again. That call leaves a good file, which the next round overwrites.
        EXPECT_THROW(cache.Charge(*connexion_), EGeographie) << texte;
        EXPECT_FALSE(std::filesystem::exists(Fichier())) << texte;
        EXPECT_EQ(cache.Charge(*connexion_)->RecordCount(), 4);
    }
}

} // namespace
} // namespace ardela::session
