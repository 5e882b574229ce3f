// The registry of connected users over a back-office store of its own, with the clock and the
// journals replaced: expiry by kind, keep-alives, exact matches of sessions and logons, listings.
#include "server/registry/connectee.h"

#include "data/orm/sql_model.h"
#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::server {
namespace {

using foundation::TDateTime;

// TDateTime counts days, so a second is 1/86400 of its unit; 60 * kSeconde moves the clock by a
// minute.
constexpr double kSeconde = 1.0 / 86400;

// Records what the registry asks of the directory and the journals.
class EvenementsEnregistres : public IConnecteeEvenements {
public:
    std::string UtilisateurSUID(data::TSQLRest&, const std::string& LogonName) override
    {
        // The SUID is built from the logon, so a test can foretell it: alice gives SUID-alice. The
        // logon "inconnu" stands for a user the directory does not know.
        return LogonName == "inconnu" ? std::string() : "SUID-" + LogonName;
    }
    void MarqueUtilisateur(data::TSQLRest&, const std::string& LogonName, bool IsConnecte, TDateTime) override
    {
        marques.push_back(LogonName + (IsConnecte ? " connecté" : " déconnecté"));
    }
    data::TID JournalConnexion(data::TSQLRest&, const TSQLConnectee& Connexion, const std::string& ForceCode,
                               const std::string& Client, const std::string& VersionClient) override
    {
        connexions.push_back(Connexion.LogonName + "|" + ForceCode + "|" + Client + "|" + VersionClient);
        // The size is read after the push, so the first event gets 101, the second 102. Clearing
        // connexions starts the numbers again at 101.
        return 100 + static_cast<data::TID>(connexions.size());
    }
    data::TID JournalConnexionBase(data::TSQLRest&, const TSQLConnectee& Connexion) override
    {
        connexionsBase.push_back(Connexion.BaseSUID);
        // A fixed ID outside the range of JournalConnexion, so that a test sees at once if the IDs
        // of the two journals are swapped.
        return 7;
    }
    void CompleteJournalConnexion(data::TSQLRest&, data::TID IdJet, const std::string& Client,
                                  const std::string& VersionClient) override
    {
        completes.push_back(std::to_string(IdJet) + "|" + Client + "|" + VersionClient);
    }
    void JournalDeconnexion(data::TSQLRest&, const std::string& UserSUID, bool IsTimeOut,
                            data::TID IdJetConnexion, const std::string& BaseSUID) override
    {
        // The fields are joined into one string, so a single comparison checks them all:
        // "SUID-bob|fin|102|B1" is bob's ordinary end of the connection journaled as 102 on base
        // B1.
        deconnexions.push_back(UserSUID + "|" + (IsTimeOut ? "timeout" : "fin") + "|" +
                               std::to_string(IdJetConnexion) + "|" + BaseSUID);
    }

    std::vector<std::string> marques, connexions, connexionsBase, completes, deconnexions;
};

class ConnecteeTest : public ::testing::Test {
protected:
    ConnecteeTest()
    {
        // The clock reads now_ through this, so a test moves time by assigning now_. The last
        // value is what portal rows carry as their BaseSUID.
        TSQLConnectee::SetEnvironnement({[this] { return now_; }, evenements_, "portail.example"});
    }
    // The environment is static and its clock points into this fixture, so it must be emptied
    // before the fixture is gone.
    ~ConnecteeTest() override { TSQLConnectee::SetEnvironnement({}); }

    std::vector<TSQLConnectee> Lignes()
    {
        std::vector<TSQLConnectee> rows;
        // The condition is true for every row and is there to carry the ORDER BY: the tests index
        // the result in the order in which the rows were added.
        for (const auto& record : vkr_.RetrieveList(TSQLConnectee::StaticClass(), "1=1 ORDER BY ID", {})) {
            rows.push_back(dynamic_cast<TSQLConnectee&>(*record));
        }
        return rows;
    }

    // A desktop session on the base, with its first keep-alive.
    void SessionBureau(const std::string& base, const std::string& session, const std::string& logon)
    {
        // Both calls are needed for a complete row: the first adds it with its type still unknown,
        // the second fills in the type and the client "ArDeLa 9.12".
        TSQLConnectee::AjouteConnectionBase(base, vkr_, nullptr, session, logon, TTypeConnection::tc_Ardela);
        TSQLConnectee::MetAJourConnectionPourEviterFermetureDeLaBase(vkr_, nullptr, session, "ArDeLa", "9.12",
                                                                     TTypeConnection::tc_Ardela);
    }

    // Declared before the two stores, because their files lie in it: it exists when they open and
    // is removed after they close.
    testing::TempFolder folder_;
    data::TSQLRestLocal vkr_{
        (folder_.path() / "vkr.s3db").string(),
        std::make_shared<data::TSQLModel>(
            std::vector<const data::ClassDescriptor*>{&TSQLConnectee::StaticClass()}, "root")};
    data::TSQLRestLocal ardela_{
        (folder_.path() / "base.s3db").string(),
        std::make_shared<data::TSQLModel>(
            std::vector<const data::ClassDescriptor*>{&TSQLConnectee::StaticClass()}, "B1")};
    // A fixed start, so that no result depends on the machine's clock.
    TDateTime now_{46000.5};
    std::shared_ptr<EvenementsEnregistres> evenements_ = std::make_shared<EvenementsEnregistres>();

    void SetUp() override
    {
        vkr_.CreateMissingTables();
        ardela_.CreateMissingTables();
    }
};

TEST_F(ConnecteeTest, RowsExpireAfterTheSilenceOfTheirKind)
{
    struct Case {
        const char* what;
        TTypeConnection type;
        double silenceSeconds;
        bool stays;
    };
    // The cases stand on both sides of the limits: between 29 and 31 seconds for a script, between
    // 31 and 33 minutes for the desktop. In the last one the last contact lies 33 minutes in the
    // future, and the row must go as well instead of staying until the clock catches up.
    for (const Case& c : {Case{"script silent 29 s", TTypeConnection::tc_script, 29, true},
                          Case{"script silent 31 s", TTypeConnection::tc_script, 31, false},
                          Case{"desktop silent 31 min", TTypeConnection::tc_Ardela, 31 * 60, true},
                          Case{"desktop silent 33 min", TTypeConnection::tc_Ardela, 33 * 60, false},
                          Case{"portal silent 33 min", TTypeConnection::tc_VKR, 33 * 60, false},
                          Case{"a clock set back 33 min", TTypeConnection::tc_Ardela, -33 * 60, false}}) {
        // The cases share one fixture, so each starts without rows and without earlier
        // disconnections.
        vkr_.Execute("DELETE FROM Connectee");
        evenements_->deconnexions.clear();
        const TDateTime start = now_;
        TSQLConnectee::AjouteConnectionBase("B1", vkr_, nullptr, "42", "alice", c.type);
        TSQLConnectee::MetAJourConnectionPourEviterFermetureDeLaBase(vkr_, nullptr, "42", "client", "1",
                                                                     c.type);
        now_ = start + c.silenceSeconds * kSeconde;
        // The result tells whether a connection is left on the base. With one row per case it
        // equals stays, as does the count of rows below.
        EXPECT_EQ(TSQLConnectee::GereTimeOut("B1", vkr_, nullptr, false), c.stays) << c.what;
        EXPECT_EQ(Lignes().size(), c.stays ? 1u : 0u) << c.what;
        if (!c.stays) {
            EXPECT_EQ(evenements_->deconnexions, std::vector<std::string>{"SUID-alice|timeout|101|B1"})
                << c.what;
        }
        now_ = start;
        // Emptied so that the next case's connection is journaled as 101 again, the ID expected in
        // the disconnection above.
        evenements_->connexions.clear();
    }
}

TEST_F(ConnecteeTest, TheForceFlagRemovesEveryRowOfTheBaseOnly)
{
    SessionBureau("B1", "1", "alice");
    SessionBureau("B1", "2", "bob");
    SessionBureau("B2", "3", "carol");
    TSQLConnectee::AjouteConnectionSystemBase("B1", "SUIVI-XYZ", vkr_, nullptr, TTypeConnection::tc_script);
    // Nobody has been silent here: the flag alone removes the rows, and false says that B1 has no
    // connection left.
    EXPECT_FALSE(TSQLConnectee::GereTimeOut("B1", vkr_, nullptr, true));
    const auto rows = Lignes();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].BaseSUID, "B2");
    EXPECT_EQ(evenements_->deconnexions.size(), 3u) << "the system row, whose session is no number, goes too";
    EXPECT_TRUE(TSQLConnectee::GereTimeOut("", vkr_, nullptr, false)) << "every base: carol stays";
}

TEST_F(ConnecteeTest, TheFirstKeepAliveCompletesTheRowAndTheNextOnlyMovesTheLastContact)
{
    // Here the member base is passed too, so the connection is journaled twice: as 101 in the back
    // office and as 7 in the base.
    TSQLConnectee::AjouteConnectionBase("B1", vkr_, &ardela_, TSessionServeur{"alice", "42"},
                                        TTypeConnection::tc_Ardela);
    auto rows = Lignes();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].TypeConnection, TTypeConnection::tc_Inconnu)
        << "the type waits for the first keep-alive";
    EXPECT_EQ(rows[0].UserSUID, "SUID-alice");
    EXPECT_EQ(rows[0].IdJetConnexionVKR, 101);
    EXPECT_EQ(rows[0].IdJetConnexionArdela, 7);
    // The client and its version are still empty at this point. The first keep-alive brings them,
    // and completes gets them with the same ID 101.
    EXPECT_EQ(evenements_->connexions, std::vector<std::string>{"alice|b||"});
    EXPECT_EQ(evenements_->connexionsBase, std::vector<std::string>{"B1"});
    EXPECT_EQ(evenements_->marques, std::vector<std::string>{"alice connecté"});

    const TDateTime premier = now_;
    now_ = premier + 60 * kSeconde;
    TSQLConnectee::MetAJourConnectionPourEviterFermetureDeLaBase(vkr_, nullptr, "42", "ArDeLa", "9.12",
                                                                 TTypeConnection::tc_Ardela);
    now_ = premier + 120 * kSeconde;
    // Another client and another type on the same session: neither may replace what the first
    // keep-alive wrote.
    TSQLConnectee::MetAJourConnectionPourEviterFermetureDeLaBase(vkr_, nullptr, "42", "Autre", "1.0",
                                                                 TTypeConnection::tc_Web);
    rows = Lignes();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].TypeConnection, TTypeConnection::tc_Ardela);
    EXPECT_EQ(rows[0].Client, "ArDeLa 9.12");
    EXPECT_EQ(evenements_->completes, std::vector<std::string>{"101|ArDeLa|9.12"});
    // Of the two contacts, the last is at 120 s and the first stays at 0. The half second of
    // tolerance leaves room for rounding in the stored times.
    EXPECT_NEAR(rows[0].DernierContact - premier, 120 * kSeconde, 0.5 * kSeconde);
    EXPECT_NEAR(rows[0].PremierContact - premier, 0, 0.5 * kSeconde);
}

TEST_F(ConnecteeTest, SessionsAndLogonsMatchExactly)
{
    // Four calls make three rows: the repeated "abc" adds neither a row nor a journal event.
    SessionBureau("B1", "abc", "alice");
    SessionBureau("B1", "abc", "alice");
    SessionBureau("B1", "ABC", "alice");
    SessionBureau("B1", "a%", "alice");
    EXPECT_EQ(Lignes().size(), 3u) << "the same session once; sessions differing in case are two";
    EXPECT_EQ(evenements_->connexions.size(), 3u);

    // A keep-alive or a removal of a session without its row does nothing.
    const TDateTime before = now_;
    now_ = before + 600 * kSeconde;
    // As LIKE patterns, "ab%", "_bc" and "%" would match the session "abc"; "Abc " differs from it
    // by case and a trailing space. None may move a last contact.
    for (const char* other : {"ab%", "_bc", "Abc ", "%"}) {
        TSQLConnectee::MetAJourConnectionPourEviterFermetureDeLaBase(vkr_, nullptr, other, "x", "y",
                                                                     TTypeConnection::tc_Web);
        TSQLConnectee::ForceEnVie(vkr_, other);
    }
    for (const auto& row : Lignes()) {
        EXPECT_NEAR(row.DernierContact - before, 0, 0.5 * kSeconde) << row.SessionID;
    }
    // Just the row in capitals moves on by 600 s; "abc" keeps its time.
    TSQLConnectee::ForceEnVie(vkr_, "ABC");
    for (const auto& row : Lignes()) {
        EXPECT_NEAR(row.DernierContact - before, row.SessionID == "ABC" ? 600 * kSeconde : 0, 0.5 * kSeconde);
    }

    // The three sessions above took the journal IDs 101 to 103, so alice gets 104 and Alice 105,
    // the ID expected at the removal below.
    TSQLConnectee::AjouteConnectionVKR(vkr_, "alice", "Portail", "2");
    TSQLConnectee::AjouteConnectionVKR(vkr_, "Alice", "Portail", "2");
    TSQLConnectee::AjouteConnectionVKR(vkr_, "alice", "Portail", "3");
    auto rows = Lignes();
    ASSERT_EQ(rows.size(), 5u) << "alice's portal row replaced, Alice's apart";
    // Fourth by ID is still alice's row: the new connection took over its place, with version 3 in
    // place of 2.
    EXPECT_EQ(rows[3].Client, "Portail 3");
    EXPECT_EQ(rows[3].BaseSUID, "portail.example");
    // "ALICE" matches neither alice nor Alice, so the five rows stay.
    TSQLConnectee::SupprimeConnectionVKR(vkr_, "ALICE", false);
    EXPECT_EQ(Lignes().size(), 5u);
    TSQLConnectee::SupprimeConnectionVKR(vkr_, "Alice", false);
    EXPECT_EQ(evenements_->deconnexions.back(), "SUID-Alice|fin|105|portail.example");
    EXPECT_EQ(Lignes().size(), 4u);
}

TEST_F(ConnecteeTest, RemovalsAndTheRestartMarkTheUsersAndTheJournal)
{
    SessionBureau("B1", "41", "alice");
    SessionBureau("B1", "42", "bob");
    TSQLConnectee::AjouteConnectionSystemBase("B2", "SUIVI-1", vkr_, nullptr, TTypeConnection::tc_script);
    EXPECT_EQ(evenements_->connexions.size(), 2u) << "no journal event for a system connection";
    // The session is given as a number here and finds bob's row, stored as "42". His connection
    // was the second journaled, hence 102.
    TSQLConnectee::SupprimeConnectionBase(vkr_, nullptr, 42, false);
    EXPECT_EQ(evenements_->deconnexions, std::vector<std::string>{"SUID-bob|fin|102|B1"});
    EXPECT_EQ(evenements_->marques.back(), "bob déconnecté");
    // The row is already gone, so a second removal must not journal a second disconnection.
    TSQLConnectee::SupprimeConnectionBase(vkr_, nullptr, 42, false);
    EXPECT_EQ(evenements_->deconnexions.size(), 1u);

    // A restart closes what is left as timeouts. The system row never had a connection event, so
    // its disconnection carries SYSTEM and the ID 0.
    TSQLConnectee::GereRedemarrage(vkr_);
    EXPECT_TRUE(Lignes().empty());
    EXPECT_EQ(evenements_->deconnexions,
              (std::vector<std::string>{"SUID-bob|fin|102|B1", "SUID-alice|timeout|101|B1",
                                        "SYSTEM|timeout|0|B2"}));
}

TEST_F(ConnecteeTest, TheListingsGiveTheBasesOnceAndTheRowsByLastContact)
{
    SessionBureau("B2", "1", "alice");
    // Ten seconds between the sessions give them distinct last contacts. carol and dan share the
    // same one, which also tests how a tie is ordered.
    now_ = now_ + 10 * kSeconde;
    SessionBureau("B1", "2", "bob");
    now_ = now_ + 10 * kSeconde;
    SessionBureau("B2", "3", "carol");
    SessionBureau("", "4", "dan");

    nlohmann::json bases;
    TSQLConnectee::GetListeBaseConnectee(vkr_, bases);
    // B2 has two sessions and appears once, at the place of its first; dan's empty base is left
    // out.
    EXPECT_EQ(bases, nlohmann::json::parse(R"({"ListBaseConnect":[{"BaseSUID":"B2"},{"BaseSUID":"B1"}]})"));

    nlohmann::json users;
    TSQLConnectee::GetLogUtilisateurConnecte(vkr_, users);
    const auto& liste = users.at("ListUserConnectV9");
    ASSERT_EQ(liste.size(), 4u);
    std::vector<std::string> order;
    for (const auto& row : liste) {
        order.push_back(row.at("LogonName"));
    }
    // Newest contact first; at equal times carol comes before dan, as she was added first.
    EXPECT_EQ(order, (std::vector<std::string>{"carol", "dan", "bob", "alice"}));
    EXPECT_EQ(liste[0].at("Client"), "ArDeLa 9.12");
}

TEST_F(ConnecteeTest, WithoutItsJournalsTheRegistryRefusesToAddAUserRow)
{
    // Takes away the environment the constructor set, so there is no journal to write to.
    TSQLConnectee::SetEnvironnement({});
    EXPECT_THROW(
        TSQLConnectee::AjouteConnectionBase("B1", vkr_, nullptr, "1", "alice", TTypeConnection::tc_Web),
        EConnectee);
    // The exception has to come before the insert: no row may be left without its journal event.
    EXPECT_TRUE(Lignes().empty());
}

} // namespace
} // namespace ardela::server
