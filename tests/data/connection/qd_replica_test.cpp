#include "data/connection/qd_replica.h"

#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_connection_tables.h"
#include "data/connection/qd_memory_table.h"
#include "testing/data/orm_test_records.h"
#include "testing/data/standin_fixture.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

using namespace ardela::data::testing;
using foundation::Value;

class QDReplicaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        master_ = standin_.Connection();
        master_->Connect();
    }

    TID AddLigne(const std::string& libelle, const std::string& scan = {})
    {
        TSQLLigne ligne;
        ligne.Libelle = libelle;
        ligne.Scan = ToBytes(scan);
        return master_->RestClient()->Add(ligne);
    }
    static std::string Rows(TQDConnection& connection, const std::string& table)
    {
        return connection.RestClient()->ExecuteJson("SELECT * FROM " + table + " ORDER BY ID", false);
    }
    std::string SlavePath() const { return (folder_.path() / "replica.s3db").string(); }

    StandinFixture standin_;
    ardela::testing::TempFolder folder_;
    std::unique_ptr<TQDConnection> master_;
};

TEST_F(QDReplicaTest, TheReplicaFollowsTheChangedAddedAndDeletedRowsOfTheServer)
{
    const TID first = AddLigne("un", std::string("\x01\xff", 2));
    const TID second = AddLigne("deux");
    TQDReplica replica(*master_);
    ASSERT_TRUE(replica.SynchronizeStart(SlavePath(), {&TSQLLigne::StaticClass()}));
    ASSERT_NE(replica.Slave(), nullptr);
    EXPECT_EQ(Rows(*replica.Slave(), "Ligne"), Rows(*master_, "Ligne"));
    EXPECT_FALSE(replica.SynchronizeStart(SlavePath(), {}));

    TSQLLigne changed;
    ASSERT_TRUE(master_->RestClient()->Retrieve(first, changed));
    changed.Libelle = "un, changé";
    master_->RestClient()->Update(changed);
    master_->RestClient()->Delete(TSQLLigne::StaticClass(), second);
    AddLigne("trois");
    replica.Synchronize();
    EXPECT_EQ(Rows(*replica.Slave(), "Ligne"), Rows(*master_, "Ligne"));
    EXPECT_EQ(replica.Slave()->RestClient()->RetrieveBlob(TSQLLigne::StaticClass(), first, "Scan"),
              ToBytes(std::string("\x01\xff", 2)));
}

TEST_F(QDReplicaTest, OnlyTheChosenTablesAreSynchronised)
{
    TQDReplica replica(*master_);
    EXPECT_FALSE(replica.IsSynchronizedTables({&TSQLLigne::StaticClass()}));
    replica.SynchronizeStart(SlavePath(), {&TSQLLigne::StaticClass()});
    EXPECT_TRUE(replica.IsSynchronizedTables({&TSQLLigne::StaticClass()}));
    EXPECT_FALSE(replica.IsSynchronizedTables({&TSQLLigne::StaticClass(), &TSQLExercice::StaticClass()}));
    EXPECT_FALSE(replica.IsSynchronizedTables({}));
    replica.SynchronizeStop();
    EXPECT_EQ(replica.Slave(), nullptr);
    EXPECT_FALSE(replica.IsSynchronizedTables({&TSQLLigne::StaticClass()}));
}

TEST_F(QDReplicaTest, ALocalMasterHasNoReplica)
{
    auto local = TQDConnection::CreateLocal((folder_.path() / "local.s3db").string());
    local->Model = LedgerModelWithUsers();
    local->Connect();
    TQDReplica replica(*local);
    EXPECT_FALSE(replica.SynchronizeStart(SlavePath(), {&TSQLLigne::StaticClass()}));
    EXPECT_EQ(replica.Slave(), nullptr);
}

TEST_F(QDReplicaTest, CopyTableToSlaveCopiesTheChosenRowsWithTheirIDs)
{
    for (const char* intitule : {"2023", "2024", "2025"}) {
        TSQLExercice exercice;
        exercice.Intitule = intitule;
        master_->RestClient()->Add(exercice);
    }
    TQDReplica replica(*master_);
    EXPECT_FALSE(replica.CopyTableToSlave("Exercice", "", "", {}));
    replica.SynchronizeStart(SlavePath(), {});
    EXPECT_FALSE(replica.CopyTableToSlave("Absente", "", "", {}));
    ASSERT_TRUE(
        replica.CopyTableToSlave("Exercice", "Intitule>=?", "Intitule", {Value(std::string("2024"))}));
    EXPECT_EQ(
        replica.Slave()->RestClient()->ExecuteJson("SELECT ID, Intitule FROM Exercice ORDER BY ID", false),
        R"({"fieldCount":2,"values":["ID","Intitule",2,"2024",3,"2025"],"rowCount":2})");
}

TEST_F(QDReplicaTest, AnHttpLoadSendsTheRowsAsOneBatch)
{
    TQDMemoryTable source;
    source.AddFieldDef("Libelle", TFieldType::ftString, 50);
    source.Open();
    for (const char* libelle : {"a", "b", "c"}) {
        source.Append();
        source.SetFieldValue("Libelle", Value(std::string(libelle)));
        source.Post();
    }
    standin_.server.Reset();
    TQDConnectionTables::LoadTableFromDataSet(*master_, source, "Ligne");
    EXPECT_EQ(standin_.CallsTo("Batch").size(), 1u);
    EXPECT_EQ(master_->RestClient()->ExecuteJson("SELECT Libelle FROM Ligne ORDER BY ID", false),
              R"({"fieldCount":1,"values":["Libelle","a","b","c"],"rowCount":3})");
}

TEST_F(QDReplicaTest, ViewsOfKeptTablesOnlyReadTheReplica)
{
    const TID id = AddLigne("serveur");
    TSQLExercice exercice;
    exercice.Intitule = "2024";
    master_->RestClient()->Add(exercice);
    TQDReplica replica(*master_);
    ASSERT_TRUE(replica.SynchronizeStart(SlavePath(), {&TSQLLigne::StaticClass()}));
    EXPECT_EQ(master_->Replica(), &replica);
    // The replica's copy differs, so that each answer tells where it was read.
    TSQLLigne copie;
    ASSERT_TRUE(replica.Slave()->RestClient()->Retrieve(id, copie));
    copie.Libelle = "replica";
    replica.Slave()->RestClient()->Update(copie);

    const auto libelle = [&](const std::string& sql) {
        return CreateView(*master_, sql)->FieldValue("Libelle").ToText();
    };
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT Libelle FROM Ligne", "replica"},
        {"select Libelle from Ligne where ID in (select ID from Ligne)", "replica"},
        {"SELECT Libelle FROM Ligne JOIN Exercice ON Exercice.ID > 0", "serveur"},
        {"SELECT Libelle FROM Ligne L, Exercice E", "serveur"},
        {"SELECT Libelle FROM (SELECT Libelle, ID FROM Ligne) WHERE ID > 0", "replica"},
    };
    for (const auto& [sql, expected] : cases) {
        EXPECT_EQ(libelle(sql), expected) << sql;
    }

    auto query = CreateQuery(*master_, "SELECT ID, Libelle, Piece FROM Ligne");
    EXPECT_EQ(query->FieldValue("Libelle"), Value("replica")); // queries read the replica too
    // an edit writes only the column it changed, never the replica's copy of the others
    query->Edit();
    query->SetFieldValue("Piece", Value(7));
    query->Post();
    TSQLLigne server;
    ASSERT_TRUE(master_->RestClient()->Retrieve(id, server));
    EXPECT_EQ(server.Libelle, "serveur");
    EXPECT_EQ(server.Piece, 7);
    replica.SynchronizeStop();
    EXPECT_EQ(master_->Replica(), nullptr);
    EXPECT_EQ(libelle("SELECT Libelle FROM Ligne"), "serveur");
}

} // namespace
} // namespace ardela::data
