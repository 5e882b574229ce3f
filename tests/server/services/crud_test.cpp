// The generic record service of a member base, called as the web client calls it: a table, a
// letter, a record and the caller's information, answered with the rows or refused; every write
// is in the audit trail under the session's user, whoever the request names.
#include "data/model/model_ardela.h"
#include "data/model/records_directory.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "server/registration.h"
#include "session/reference/model_base_parametrage.h"
#include "session/services/service_local.h"
#include "testing/data/base_users.h"
#include "testing/data/process_state.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::server {
namespace {

using foundation::Value;
using nlohmann::json;

constexpr const char* kRacine = "asso";
constexpr const char* kGestionnaire = "gestion@asso.fr";
constexpr const char* kLecteur = "lecteur@asso.fr";
constexpr const char* kAjout = "ajout@asso.fr"; // may add persons, not change them

// Each test works on one file through two routes: base_ prepares rows and reads results directly,
// while Appel opens its own connection, sets the session user and goes through the service. A
// check made with base_ after a call therefore sees what the service left in the file.
class CRUDTest : public ::testing::Test {
protected:
    // The tables must exist before the sector, users and rights rows go in. The signature settings
    // come first of all, as a created record is later expected to carry a signature.
    CRUDTest()
    {
        RegisterServerLayer();
        data::SetSignatureSettings({std::string(48, 'k')});
        base_ = std::make_unique<data::TSQLRestLocal>(Fichier(), Model());
        base_->CreateMissingTables();
        data::TSQLSecteur::InitializeTable(*base_);
        data::testing::AjouteUtilisateurBase(*base_, kGestionnaire, "SUID-G", 1);
        data::testing::AjouteUtilisateurBase(*base_, kLecteur, "SUID-L", 1, true);
        data::TSQLDroitsSecteur lecture;
        // The SUID is the link between a rights row and its user, so it has to repeat the one
        // given to AjouteUtilisateurBase just above.
        lecture.SUIDUtilisateurBase = "SUID-L";
        lecture.Secteur.value = 1;
        lecture.DroitsFichier = {data::TDroitFichier::dfLecture};
        base_->Add(lecture);
        data::testing::AjouteUtilisateurBase(*base_, kAjout, "SUID-A", 1, true);
        data::TSQLDroitsSecteur ajout;
        ajout.SUIDUtilisateurBase = "SUID-A";
        ajout.Secteur.value = 1;
        // Reading and adding without changing is what separates the two outcomes tested for this
        // user: a create without an ID gives 200, one that names an existing ID gives 403.
        ajout.DroitsFichier = {data::TDroitFichier::dfLecture, data::TDroitFichier::dfAjout};
        base_->Add(ajout);
    }
    // The signature settings and the registration outlive a single fixture, so they are reset
    // here. The body runs before the members are destroyed, so base_ is still open at that moment.
    ~CRUDTest() override { data::testing::ResetProcessState(); }

    // Builds a new model at each call, so base_ and the connections of Appel share the file but no
    // model object.
    static std::shared_ptr<const data::TSQLModel> Model()
    {
        return std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRacine));
    }
    std::string Fichier() const { return (folder_.path() / (std::string(kRacine) + ".s3db")).string(); }

    // The call as the session of `logon` makes it; the information names another user, whom
    // the service never believes.
    data::THttpAnswer Appel(const std::string& fonction, const json& record,
                            const std::string& table = "Personne", const std::string& logon = kGestionnaire,
                            json extra = json::object())
    {
        // Record and Info travel as JSON text inside the JSON body, hence their own dump():
        // {"Nom":"A"} is sent as a quoted string, not as a nested object.
        json corps{{"Fonction", fonction},
                   {"Record", record.dump()},
                   {"SQLTableName", table},
                   {"Info", json{{"LogonName", kLecteur}, {"Secteur", 1}}.dump()}};
        // Merged last, so a key in extra is added beside the four above or replaces the one with
        // the same name; the paging test adds Limite and Lot this way.
        corps.update(extra);
        data::TSQLRestLocal base(Fichier(), Model(), true);
        // Must precede the call: the service takes the caller from the connection, and an empty
        // user is answered with 401.
        base.SetSessionUser(logon);
        return session::ServiceLocal()(base, "CRUD", {{"SQLTableName", table}}, corps.dump());
    }

    // Gives an empty text when the answer has no errorText. The body must be a JSON object:
    // value() throws on an array, so this does not suit the rows of a successful search.
    static std::string Erreur(const data::THttpAnswer& answer)
    {
        return json::parse(answer.Body).value("errorText", "");
    }

    std::vector<data::TSQLPisteAudit> Audit() { return base_->RetrieveRows<data::TSQLPisteAudit>("", {}); }

    // A format of the reference base beside the base: the column shown, and so searched on.
    void Format(const std::string& champ, const std::string& libelle, std::int32_t type)
    {
        // The reference base is created at the first format, not in the constructor, because one
        // test needs the folder without BP.s3db.
        if (!reference_) {
            reference_ = std::make_unique<data::TSQLRestLocal>(
                (folder_.path() / "BP.s3db").string(),
                std::shared_ptr<const data::TSQLModel>(session::CreateModelBaseParametrage("BP")));
            reference_->CreateMissingTables();
        }
        data::TSQLTableFormat ligne;
        // Written in lower case although the calls name the table "Personne"; the tests rely on
        // the two being matched.
        ligne.NomTable = "personne";
        ligne.FieldName = champ;
        ligne.DisplayLabel = libelle;
        ligne.DataType = type;
        reference_->Add(ligne);
    }

    // Inserts through base_, past the service and its rights, and returns the new ID. Prenom is
    // the same for all these rows, so a search on another first name would find none if it
    // filtered.
    data::TID Personne(const std::string& nom, bool archive = false)
    {
        data::TSQLPersonne personne;
        personne.Nom = nom;
        personne.Prenom = "Paul";
        personne.Archive = archive;
        return base_->Add(personne);
    }

    // Declared first so that it is destroyed last: both bases close their files before the folder
    // goes.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TSQLRestLocal> base_;
    std::unique_ptr<data::TSQLRestLocal> reference_;
};

TEST_F(CRUDTest, RefusesWhatItCannotServe)
{
    struct Cas {
        std::string Fonction;
        std::string Table;
        int Status;
        std::string Message;
    };
    const Cas cas[] = {
        {"R", "Inconnue", 400, "ERREUR: Classe \"Inconnue\" inconnue dans le modele"},
        {"X", "Personne", 400, "Erreur : Fonction X vide"},
        {"", "Personne", 400, "Erreur : Fonction  vide"},
        {"P", "Secteur", 400, "Cette table n'est pas de type TSQLTableWithPersoAndAdresse"},
    };
    // The function and the table fail separately: "X" and "" meet a known table, "R" an unknown
    // one, and "P" a known table of the wrong kind. The empty function leaves two spaces in its
    // message.
    for (const auto& c : cas) {
        const auto answer = Appel(c.Fonction, json::object(), c.Table);
        EXPECT_EQ(answer.Status, c.Status) << c.Fonction << c.Table;
        EXPECT_EQ(Erreur(answer), c.Message) << c.Fonction << c.Table;
    }
    // Called by hand because Appel sends the table both in the parameters and in the body. Here
    // the body alone names it, which is not enough.
    data::TSQLRestLocal base(Fichier(), Model(), true);
    base.SetSessionUser(kGestionnaire);
    EXPECT_EQ(
        session::ServiceLocal()(base, "CRUD", {}, R"({"Fonction":"R","SQLTableName":"Personne"})").Status,
        400);
    // The table is back in the parameters, so the 401 can come from the missing user and not from
    // the 400 case above.
    base.SetSessionUser("");
    EXPECT_EQ(session::ServiceLocal()(base, "CRUD", {{"SQLTableName", "Personne"}}, "{}").Status, 401);
}

TEST_F(CRUDTest, CreatesUpdatesAndDeletesWithTheirAuditUnderTheSessionUser)
{
    // The lower-case function is accepted like "C". The Created value is sent on purpose, to show
    // below that the client's date is not kept.
    const auto cree = Appel("c", {{"Nom", "Dupont"}, {"Prenom", "Jean"}, {"Created", "2001-01-01T00:00:00"}});
    ASSERT_EQ(cree.Status, 200) << cree.Body;
    const auto ligne = json::parse(cree.Body);
    const data::TID id = ligne["ID"].get<data::TID>();
    // No Numero was sent: a new person takes its ID as number, both in the answer and in the
    // stored row.
    EXPECT_EQ(ligne["Numero"], id);
    data::TSQLPersonne personne;
    ASSERT_TRUE(base_->Retrieve(id, personne));
    EXPECT_EQ(personne.Numero, id);
    EXPECT_NE(foundation::DateTimeToISO8601(personne.Created).substr(0, 4), "2001");
    EXPECT_TRUE(data::TSQLSignedRecord::GetSignature(*base_, data::TSQLPersonne::StaticClass(), id) != "");

    // An update touches just the fields sent. Nom changes, while Prenom and Created must come
    // through unchanged, and the answer returns Prenom too although the request left it out.
    const auto modifie = Appel("U", {{"ID", id}, {"Nom", "A"}});
    ASSERT_EQ(modifie.Status, 200) << modifie.Body;
    data::TSQLPersonne apres;
    ASSERT_TRUE(base_->Retrieve(id, apres));
    EXPECT_EQ(apres.Nom, "A");
    EXPECT_EQ(apres.Prenom, "Jean");
    EXPECT_EQ(apres.Created, personne.Created);
    EXPECT_EQ(json::parse(modifie.Body)["Prenom"], "Jean");

    ASSERT_EQ(Appel("D", {{"ID", id}}).Status, 200);
    EXPECT_FALSE(base_->Retrieve(id, apres));
    // the row that is gone: no deletion, but the trail's error
    EXPECT_EQ(Appel("D", {{"ID", id}}).Status, 500);

    std::vector<std::string> descriptions;
    // Checks the whole trail, not just the rows of these calls, so a setup write that left an
    // audit row under another user would fail here. An empty trail passes this loop and is caught
    // by the searches below.
    for (const auto& row : Audit()) {
        EXPECT_EQ(row.CreatedUser, kGestionnaire) << row.Description;
        descriptions.push_back(row.Description);
    }
    // Looks for a part of the description, since the rest of the text may vary from row to row.
    const auto contient = [&](const std::string& texte) {
        return std::any_of(descriptions.begin(), descriptions.end(),
                           [&](const std::string& d) { return d.find(texte) != std::string::npos; });
    };
    EXPECT_TRUE(contient("TSQLArDeLaRecord.EnregistreDansPisteAudit Create"));
    EXPECT_TRUE(contient("TSQLArDeLaRecord.EnregistreDansPisteAudit Update"));
    EXPECT_TRUE(contient("TSQLArDeLaRecord.EnregistreDansPisteAudit Delete"));
    EXPECT_TRUE(contient("Effacement d'un enregistrement sur la table Personne"));
}

TEST_F(CRUDTest, ACreateWithAnIDIsAWholeUpdateAndPlanTablesKeepTheirNumber)
{
    // The existing row has Prenom "Paul" from the helper, which makes the clearing visible; the
    // final count of one shows that the row was replaced and not doubled.
    const data::TID id = Personne("Avant");
    const auto answer = Appel("C", {{"ID", id}, {"Nom", "Apres"}});
    ASSERT_EQ(answer.Status, 200) << answer.Body;
    data::TSQLPersonne personne;
    ASSERT_TRUE(base_->Retrieve(id, personne));
    EXPECT_EQ(personne.Nom, "Apres");
    EXPECT_EQ(personne.Prenom, ""); // a whole update: what is not sent is cleared
    EXPECT_EQ(base_->RetrieveRows<data::TSQLPersonne>("", {}).size(), 1U);

    // Here Numero is an account number in text form. It must stay "606" and not be overwritten
    // with the ID, as happens for a person.
    const auto plan = Appel("C", {{"Numero", "606"}, {"Intitule", "Achats"}}, "PlanComptableOfficiel");
    ASSERT_EQ(plan.Status, 200) << plan.Body;
    EXPECT_EQ(json::parse(plan.Body)["Numero"], "606");
}

TEST_F(CRUDTest, SearchesByExampleWithinTheRightsAndThePage)
{
    // The table starts empty, so the IDs run from 1 to 230 and equal i. Even rows are Dupont, odd
    // ones Martin, and row 140 is an archived Dupont; the ranges below depend on this.
    for (int i = 1; i <= 230; ++i) {
        Personne(i % 2 == 0 ? "Dupont" : "Martin", i == 140);
    }
    // a column that the caller does not read is no condition: without its format, the example's
    // name filters nothing
    EXPECT_EQ(json::parse(Appel("R", {{"Nom", "Dup%"}}).Body).size(), 230U);
    // W refuses a column without a format, where R ignores it. This has to run before the format
    // is added, since the same condition is accepted afterwards.
    EXPECT_EQ(Appel("W", {{"Where", {{"Nom", "Martin"}}}}).Status, 400);
    Format("Nom", "Nom", 1);
    const auto ids = [](const data::THttpAnswer& answer) {
        std::vector<data::TID> lus;
        for (const auto& ligne : json::parse(answer.Body)) {
            lus.push_back(ligne["ID"].get<data::TID>());
        }
        return lus;
    };
    // a page counted down from the newest row; the Boolean column of the example filters nothing
    const auto page = Appel("R", {{"Nom", "Dup%"}, {"Archive", true}}, "Personne", kGestionnaire,
                            {{"Limite", 50}, {"Lot", 2}});
    ASSERT_EQ(page.Status, 200) << page.Body;
    const auto lus = ids(page);
    // Lot 1 covers rows 230 to 181 and lot 2 rows 180 to 131, whose even half is 25. The page is
    // cut before the name filters: filtering first would give 50 rows, 130 down to 32. Had Archive
    // filtered, just row 140 would remain.
    EXPECT_EQ(lus.size(), 25U);
    for (const auto id : lus) {
        EXPECT_TRUE(id > 130 && id <= 180 && id % 2 == 0) << id;
    }
    // who may not see archived rows does not get row 140
    const auto lecteur = ids(Appel("R", {{"ID", 140}}, "Personne", kLecteur));
    EXPECT_TRUE(lecteur.empty());
    // Same request and same Info as for the reader; the session user alone makes the difference.
    // ID works as a condition although no format names it.
    EXPECT_EQ(ids(Appel("R", {{"ID", 140}}, "Personne", kGestionnaire)), std::vector<data::TID>{140});
    EXPECT_EQ(Appel("R", {{"Nom", "Personne"}}).Body, "[]");
    // Prenom has no format in this test, so "Jacques" is ignored and all 230 rows return, though
    // each of them is a Paul.
    EXPECT_EQ(json::parse(Appel("R", {{"Prenom", "Jacques"}}).Body).size(), 230U);
    // W: the condition names columns of the table only, its values bound
    EXPECT_EQ(ids(Appel("W", {{"Where", {{"Nom", "Martin' OR '1'='1"}}}})).size(), 0U);
    // The conditions are joined with AND: Martin alone would match 115 rows, and row 3 is one of
    // them because 3 is odd.
    EXPECT_EQ(ids(Appel("W", {{"Where", {{"Nom", "Martin"}, {"ID", 3}}}})), std::vector<data::TID>{3});
    EXPECT_EQ(Appel("W", {{"Where", {{"Nom) OR (1", "1"}}}}).Status, 400);
}

TEST_F(CRUDTest, AWriteNeedsTheRightOfItsTable)
{
    const data::TID id = Personne("Dupont");
    struct Cas {
        std::string Fonction;
        json Record;
        std::string Table;
        std::string Logon;
        int Status;
    };
    const Cas cas[] = {
        {"C", {{"Nom", "X"}}, "Personne", kLecteur, 403},
        {"U", {{"ID", id}, {"Nom", "X"}}, "Personne", kLecteur, 403},
        {"D", {{"ID", id}}, "Personne", kLecteur, 403},
        // the rights rows: a user without the management of users cannot give himself rights
        {"C",
         {{"SUIDUtilisateurBase", "SUID-L"}, {"Secteur", 1}, {"DroitsAdmin", 1023}},
         "DroitsSecteur",
         kLecteur,
         403},
        // the audit trail is the program's own, for everyone
        {"D", {{"ID", 1}}, "PisteAudit", kGestionnaire, 403},
        // who may only add cannot overwrite a row by creating it with its ID
        {"C", {{"ID", id}, {"Nom", "X"}}, "Personne", kAjout, 403},
        {"C", {{"Nom", "Z"}}, "Personne", kAjout, 200},
        {"C", {{"Nom", "Y"}}, "Personne", kGestionnaire, 200},
    };
    // The cases run in order on the same base, and the refused ones come at the same row id, so a
    // write that slipped through would show in the checks after the loop.
    for (const auto& c : cas) {
        EXPECT_EQ(Appel(c.Fonction, c.Record, c.Table, c.Logon).Status, c.Status) << c.Fonction << c.Table;
    }
    // A 403 alone does not prove that nothing was written, so the row is read back.
    data::TSQLPersonne personne;
    ASSERT_TRUE(base_->Retrieve(id, personne));
    EXPECT_EQ(personne.Nom, "Dupont");
    // The one row left is the reader's own from the constructor; the refused create would have
    // made it two.
    EXPECT_EQ(base_->RetrieveRows<data::TSQLDroitsSecteur>("SUIDUtilisateurBase=?", {Value("SUID-L")}).size(),
              1U);
}

TEST_F(CRUDTest, DescribesTheColumnsOfTheReferenceFormatsForTheGrid)
{
    EXPECT_EQ(Appel("F", json::object()).Body, "[]"); // no reference base beside the base
    Format("Numero", "Numéro", 3);
    Format("Nom", "Nom de famille", 1);
    // No field of the table has this name, so the format is dropped and three columns are expected
    // from four formats.
    Format("CERFAPasUneColonne", "Cerfa", 1);
    Format("Prenom", "Prénom", 8); // a decimal field has no grid type
    // The columns are expected in the order of their names, not of insertion. Format sets neither
    // visibility nor position, so the values expected for those do not come from the rows added
    // here.
    const auto answer = Appel("F", json::object());
    ASSERT_EQ(answer.Status, 200) << answer.Body;
    EXPECT_EQ(json::parse(answer.Body), json::parse(R"([
        {"dataField":"nom","caption":"Nom de famille","ShowInColumnChooser":true,"dataType":"string",
         "visible":true,"visibleIndex":0},
        {"dataField":"numero","caption":"Numéro","ShowInColumnChooser":true,"dataType":"number",
         "visible":false,"visibleIndex":5},
        {"dataField":"prenom","caption":"Prénom","ShowInColumnChooser":true,"visible":true,"visibleIndex":1}
    ])"));
    // the search reads the columns the formats show
    const data::TID id = Personne("Dupont");
    const auto lus = json::parse(Appel("R", {{"ID", id}}).Body);
    ASSERT_EQ(lus.size(), 1U);
    // Compares the whole row, so an extra column would fail too. Keys are in lower case like
    // dataField, except ID, which is returned without having a format.
    const auto attendu = json{{"ID", id}, {"numero", id}, {"nom", "Dupont"}, {"prenom", "Paul"}};
    EXPECT_EQ(lus[0], attendu);
}

} // namespace
} // namespace ardela::server
