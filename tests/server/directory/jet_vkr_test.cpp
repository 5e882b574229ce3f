// The back-office journal over a local directory base: what each event records, the filter
// texts and the portal rule, one event a second, the histories, and the signature that catches a
// changed row.
#include "server/directory/jet_vkr.h"

#include "data/model/model_ardela.h"
#include "data/model/records_directory.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::server {
namespace {

// Gives each test an empty database of its own in a temporary folder, filled with one structure,
// two bases and two users, and a journal that writes to that same database. Time comes from a
// counter instead of the system clock, so a test decides which events share a second and can
// expect exact dates.
class JetVKRTest : public ::testing::Test {
protected:
    JetVKRTest()
        : rest_((folder_.path() / "root.s3db").string(),
                std::shared_ptr<const data::TSQLModel>(data::CreateDirectoryModel("root"))),
          signer_("clé"), journal_(rest_, signer_)
    {
        rest_.CreateMissingTables();
        // Reads the counter at the time of each call, so raising seconds_ moves the journal's
        // clock. The hour is fixed at 9 and the minutes are seconds_ / 60, so the counter must
        // stay below 3600 to give a valid time.
        journal_.Horloge = [this] {
            return foundation::EncodeDateTime(2026, 3, 14, 9, seconds_ / 60, seconds_ % 60, 0);
        };
        journal_.Environnement = {"ArDeLa", "9.1.0", "/opt/ardela", "poste", "", ""};
        journal_.PortailSUID = "PORTAIL";
        data::TSQLStructure structure;
        structure.SUID = "S1";
        // The structure has to be added before the base, because its ID is filled in by Add and B1
        // links to it through that ID.
        rest_.Add(structure);
        data::TSQLBase base;
        base.SUID = "B1";
        base.Titre = "Paroisse";
        base.IDStructure.value = structure.ID;
        rest_.Add(base);
        // B2 gets no link to a structure, which lets the tests check filters that end after the
        // base.
        data::TSQLBase orpheline;
        orpheline.SUID = "B2";
        orpheline.Titre = "Sans structure";
        rest_.Add(orpheline);
        AddUser("U1", "marie@asso.fr", "Marie");
        // The empty display name is deliberate: labels about U2 must fall back to the logon, while
        // those about U1 use "Marie".
        AddUser("U2", "paul@asso.fr", "");
    }

    void AddUser(const std::string& suid, const std::string& logon, const std::string& display)
    {
        data::TSQLUtilisateur user;
        user.SUID = suid;
        user.LogonName = logon;
        user.DisplayName = display;
        rest_.Add(user);
    }

    data::TSQLJET Row(TID id)
    {
        data::TSQLJET jet;
        // A missing ID marks the test as failed but doesn't stop it; the caller then goes on with
        // a blank row, so further mismatches may follow from this one.
        EXPECT_TRUE(rest_.Retrieve(id, jet));
        return jet;
    }

    // Each event in a second of its own.
    TID Next(const std::function<TID()>& event)
    {
        // The counter moves before the event runs, so the event never shares a second with one
        // recorded earlier. Without this, a second event of the same number and detail would be
        // dropped and return 0.
        ++seconds_;
        return event();
    }

    // Declaration order matters: the database needs the folder's path, and the journal needs the
    // database and the signer. Destruction runs in reverse, so the database goes before its
    // folder.
    ardela::testing::TempFolder folder_;
    data::TSQLRestLocal rest_;
    data::THmacSignatureService signer_;
    JetJournalVKR journal_;
    // 1613 seconds, which the clock turns into 1613 / 60 = 26 minutes and 1613 % 60 = 53 seconds,
    // hence 09:26:53.
    int seconds_ = 26 * 60 + 53;
};

TEST_F(JetVKRTest, ConnectionsNameTheUserTheBaseAndItsStructure)
{
    // Called without Next, so it is stamped with the counter's starting value. The ID is kept
    // because the disconnection and the later completion both refer back to it.
    const TID connexion = journal_.Connexion("U1", "B1", "ArDeLa WEB", "9.1.0", 'a');
    const auto jet = Row(connexion);
    EXPECT_EQ(jet.EVT_NUM, 80);
    EXPECT_EQ(jet.EVT_NUMdetail, "a");
    EXPECT_EQ(jet.EVT_LIB, "Connexion de Marie sur \"Paroisse\"");
    EXPECT_EQ(jet.OPE_NID, "U1");
    EXPECT_EQ(jet.GDH, "20260314092653");
    // One quoted kind and SUID pair per line, each ended by a carriage return, the last included.
    // The closing quote marks where the SUID stops, so U1 can't be taken for the start of U10. The
    // structure is not passed in: it is found through the base.
    EXPECT_EQ(jet.Filtrage, "\"Utilisateur.U1\"\r\"Base.B1\"\r\"Structure.S1\"\r");
    const auto info = nlohmann::ordered_json::parse(jet.INF);
    EXPECT_EQ(info["LogonName"], "Marie");
    EXPECT_EQ(info["BaseName"], "Paroisse");
    EXPECT_EQ(info["Environnement"]["LogicielNom"], "ArDeLa");

    // a base of no structure: two lines; the portal: recorded as "VKR"
    EXPECT_EQ(Row(Next([&] { return journal_.Connexion("U2", "B2", "c", "v", 'a'); })).Filtrage,
              "\"Utilisateur.U2\"\r\"Base.B2\"\r");
    // This SUID equals PortailSUID and has no base row, so the label shows the SUID itself in
    // place of a title, while INF and the filter carry "VKR".
    const auto portail = Row(Next([&] { return journal_.Connexion("U2", "PORTAIL", "c", "v", 'a'); }));
    EXPECT_EQ(portail.EVT_LIB, "Connexion de paul@asso.fr sur \"PORTAIL\"");
    EXPECT_EQ(nlohmann::json::parse(portail.INF)["BaseSUID"], "VKR");
    EXPECT_EQ(portail.Filtrage, "\"Utilisateur.U2\"\r\"Base.VKR\"\r");

    const auto deconnexion = Row(Next([&] { return journal_.Deconnexion("U1", "B1", connexion, true); }));
    EXPECT_EQ(deconnexion.EVT_LIB, "Déconnexion de Marie de \"Paroisse\" ");
    EXPECT_EQ(nlohmann::json::parse(deconnexion.INF)["IdJetConnexion"], connexion);
    EXPECT_EQ(nlohmann::json::parse(deconnexion.INF)["TimeOut"], true);

    // No account matches this logon, so there is no SUID to record: both the filter and the
    // operator stay empty.
    const auto inconnu = Row(Next([&] { return journal_.TentativeConnexionInconnu("x@y.fr", "c", "v"); }));
    EXPECT_EQ(inconnu.EVT_NUMdetail, "e");
    EXPECT_EQ(inconnu.EVT_LIB, "Tentative de connexion de x@y.fr - Compte inconnu");
    EXPECT_EQ(inconnu.Filtrage, "");
    EXPECT_EQ(inconnu.OPE_NID, "");

    journal_.CompleteConnexion(connexion, "Client 2", "9.2");
    const auto completed = nlohmann::json::parse(Row(connexion).INF);
    EXPECT_EQ(completed["Client"], "Client 2");
    EXPECT_EQ(completed["ClientVersion"], "9.2");
    // Completing a connection whose ID has no row must be harmless.
    EXPECT_NO_THROW(journal_.CompleteConnexion(999, "c", "v"));
}

TEST_F(JetVKRTest, UserEventsSayWhoChangedWhomAndWhere)
{
    struct Case {
        std::function<TID()> event;
        std::string detail;
        std::string libelle;
        std::string filtrage;
    };
    // Common end of the labels: software name and version from Environnement, then the user who
    // acted. The two spaces before "par" are part of the expected text.
    const std::string depuis = " depuis \"ArDeLa\" (9.1.0)  par Marie";
    // In each case U1 acts on U2. The filter names the user concerned, U2, and the actor goes to
    // OPE_NID. ChangementInfoUtilisateur appears in both overloads: with a base it gives detail
    // "a", without one "b".
    const std::vector<Case> cases = {
        {[&] { return journal_.AjoutUtilisateur("U1", "U2", "B1", "{}", "c", "v"); }, "c",
         "Création de paul@asso.fr sur \"Paroisse\"" + depuis, "\"Utilisateur.U2\"\r\"Base.B1\"\r"},
        {[&] { return journal_.ChangementInfoUtilisateur("U1", "U2", "B1", "{}", "{}", "c", "v"); }, "a",
         "Changement des informations/droits de paul@asso.fr sur \"Paroisse\"" + depuis,
         "\"Utilisateur.U2\"\r\"Base.B1\"\r"},
        {[&] { return journal_.ChangementInfoUtilisateur("U1", "U2", "{}", "{}", "c", "v"); }, "b",
         "Changement des informations de paul@asso.fr" + depuis, "\"Utilisateur.U2\"\r"},
        {[&] { return journal_.SupressionUtilisateur("U1", "U2", "B1", "c", "v"); }, "d",
         "Supression de paul@asso.fr sur \"Paroisse\"" + depuis, "\"Utilisateur.U2\"\r\"Base.B1\"\r"},
        {[&] { return journal_.ChangementMotPasse("U1", "U2", "c", "v"); }, "b",
         "Changement de mot de passe de paul@asso.fr" + depuis, "\"Utilisateur.U2\"\r"},
    };
    for (const auto& c : cases) {
        // Two of the cases share number 130 and detail "b", so they would collide if they fell in
        // the same second.
        const auto jet = Row(Next(c.event));
        EXPECT_EQ(jet.EVT_NUM, 130);
        EXPECT_EQ(jet.EVT_NUMdetail, c.detail);
        EXPECT_EQ(jet.EVT_LIB, c.libelle);
        EXPECT_EQ(jet.Filtrage, c.filtrage);
        EXPECT_EQ(jet.OPE_NID, "U1");
        EXPECT_EQ(nlohmann::json::parse(jet.INF)["UserName"], "paul@asso.fr");
    }
}

TEST_F(JetVKRTest, BackupsNameTheirStepAndTheBaseFile)
{
    // The label holds only the file name of the database, without its folder, and the state passed
    // last selects the detail: tes_echec gives "c", tes_demande gives "a".
    const auto echec = Row(journal_.SauvegardeBase(rest_, "U1", "tresorier@asso.fr", "B1", "refusé",
                                                   session::TEtatSauvegarde::tes_echec));
    EXPECT_EQ(echec.EVT_NUM, 230);
    EXPECT_EQ(echec.EVT_NUMdetail, "c");
    EXPECT_EQ(echec.EVT_LIB,
              "Echec de la demande de sauvegarde de la base root.s3db depuis \"ArDeLa\" (9.1.0) vers "
              "tresorier@asso.fr");
    EXPECT_EQ(echec.Filtrage, "\"Utilisateur.U1\"\r\"Base.B1\"\r\"Structure.S1\"\r");
    // An empty base SUID leaves just the user's line in the filter.
    const auto sansBase = Row(Next([&] {
        return journal_.SauvegardeBase(rest_, "U1", "t@asso.fr", "", "",
                                       session::TEtatSauvegarde::tes_demande);
    }));
    EXPECT_EQ(sansBase.EVT_NUMdetail, "a");
    EXPECT_EQ(sansBase.Filtrage, "\"Utilisateur.U1\"\r");
}

TEST_F(JetVKRTest, TheSameEventIsRecordedOnceASecond)
{
    EXPECT_GT(journal_.TentativeConnexion("U1", "c", "v"), 0);
    // Refused although the user differs: within one second the number and detail decide, not the
    // operator. Of the four attempts here three are stored, which the final count confirms.
    EXPECT_EQ(journal_.TentativeConnexion("U2", "c", "v"), 0);
    EXPECT_GT(journal_.TentativeConnexionInconnu("x", "c", "v"), 0) << "another detail";
    EXPECT_GT(Next([&] { return journal_.TentativeConnexion("U2", "c", "v"); }), 0);
    EXPECT_EQ(rest_.RetrieveList(data::TSQLJET::StaticClass(), "", {}).size(), 3u);
}

TEST_F(JetVKRTest, TheSignatureCatchesAChangedLabelOrOperatorAsTheMakersServerSignsIt)
{
    std::vector<TID> ids;
    for (int n = 0; n < 3; ++n) {
        // Three rows, so that ids[1], the one altered below, has a neighbour on each side.
        ids.push_back(Next([&] { return journal_.Connexion("U1", "B1", "c", "v", 'a'); }));
    }
    for (TID id : ids) {
        EXPECT_TRUE(Row(id).SignatureCorrecte(rest_, signer_));
    }
    EXPECT_EQ(journal_.GetSignature(1), "");
    EXPECT_EQ(journal_.GetSignature(ids[1]), Row(ids[1]).Signature);

    // the template shared with the maker's server covers neither the detail nor the information
    auto detail = Row(ids[1]);
    detail.EVT_NUMdetail = "d";
    // Only the named column is written, so the stored signature stays as it was and the check
    // compares it with the changed row.
    rest_.Update(detail, {"EVT_NUMdetail"});
    EXPECT_TRUE(Row(ids[1]).SignatureCorrecte(rest_, signer_));
    EXPECT_EQ(data::TSQLJET().GetChaineDeSignature(3), data::TSQLJET().GetChaineDeSignature(2));
    EXPECT_EQ(data::TSQLJET().GetChaineDeSignature(3),
              "ID;EVT_NUM;EVT_LIB;GDH;OPE_NID;%%vide%%;%%PremSignature%%;%%LastSignature%%");

    const std::vector<std::pair<std::string, std::function<void(data::TSQLJET&)>>> changes = {
        {"EVT_LIB", [](data::TSQLJET& jet) { jet.EVT_LIB += "!"; }},
        {"OPE_NID", [](data::TSQLJET& jet) { jet.OPE_NID = "U2"; }},
    };
    // Each column is altered alone, then restored from the kept copy. The final check shows the
    // row is valid again, so the next failure can come only from the next column.
    for (const auto& [column, change] : changes) {
        auto jet = Row(ids[1]);
        const auto kept = jet;
        change(jet);
        rest_.Update(jet, {column});
        EXPECT_FALSE(Row(ids[1]).SignatureCorrecte(rest_, signer_)) << column;
        auto back = kept;
        rest_.Update(back, {column});
        EXPECT_TRUE(Row(ids[1]).SignatureCorrecte(rest_, signer_)) << column;
    }
}

TEST_F(JetVKRTest, HistoriesFindThePairsOfTheirFilter)
{
    // U1 is the operator of the first event and the user concerned by the second, whose operator
    // is U2. B1 appears only in the first, B2 in the other two.
    Next([&] { return journal_.Connexion("U1", "B1", "c", "v", 'a'); });
    Next([&] { return journal_.AjoutUtilisateur("U2", "U1", "B2", "{}", "c", "v"); });
    Next([&] { return journal_.Connexion("U2", "B2", "c", "v", 'a'); });

    const auto marie = journal_.GetJETUtilisateur("U1")["Historique"];
    ASSERT_EQ(marie.size(), 2u) << "connected, then concerned";
    // Newest first: the user creation, number 130, comes ahead of the earlier connection.
    EXPECT_EQ(marie[0]["EVT_NUM"], 130);
    EXPECT_FALSE(marie[0].contains("OPE_NID"));
    // Only the connection to B1 counts, since B2 belongs to no structure.
    EXPECT_EQ(journal_.GetJETStructure("S1")["Historique"].size(), 1u);
    EXPECT_EQ(journal_.GetJETBase("B2")["Historique"][0]["OPE_NID"], "U2");
    // Taken as a wildcard, the percent sign would match the events of both bases.
    EXPECT_TRUE(journal_.GetJETBase("B%")["Historique"].empty()) << "a SUID is no pattern";
    const auto all = journal_.GetJET()["Jet"];
    ASSERT_EQ(all.size(), 3u);
    EXPECT_GT(all[0]["ID"].get<TID>(), all[2]["ID"].get<TID>());
}

} // namespace
} // namespace ardela::server
