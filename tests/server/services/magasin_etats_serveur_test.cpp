// The server's report store written over HTTP: the program's writes log in as the server's
// operator, and the server itself refuses them to anybody else, whatever the client shows.
#include "data/connection/qd_connection.h"
#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_batch.h"
#include "data/stores/sql_rest_local.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "testing/data/standin_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace ardela::server {
namespace {

class MagasinEtatsHttp : public ::testing::Test {
protected:
    std::unique_ptr<data::TQDConnection> Connexion(const std::string& logon)
    {
        auto c = data::TQDConnection::CreateDirect(data::TProtocol::SynopseHTTP, standin_.port, "BP",
                                                   "secret", logon, "127.0.0.1");
        c->Model = std::shared_ptr<const data::TSQLModel>(session::CreateModelBaseParametrage("BP"));
        c->Connect();
        return c;
    }
    // Sorting by ID lets two snapshots be compared as plain strings. The content of a report is
    // not selected, so a change there is caught by the FileToBytes checks instead.
    std::string Lignes()
    {
        return standin_.server.Base("BP")->ExecuteJson("SELECT ID, Nom FROM Etats ORDER BY ID");
    }

    data::testing::StandinFixture standin_;
};

TEST_F(MagasinEtatsHttp, TheOperatorWritesTheStoreAndAnybodyElseIsRefusedByTheServer)
{
    auto operateur = Connexion("alice");
    session::TDiskServeurEtatProvider magasin;
    magasin.SetConnection(*operateur);
    EXPECT_THROW(magasin.CreateDir("Essais"), foundation::EQDFileProvider)
        << "a store not opened for the developer mode writes nothing";
    // This has to come before the first permitted write. It also shows that Connect in the helper
    // has not logged in yet, since that would have left an Auth call.
    EXPECT_TRUE(standin_.CallsTo("Auth").empty()) << "and asks nothing of the server";
    magasin.SetEcriture(true);
    ASSERT_TRUE(magasin.CreateDir("Essais"));
    std::istringstream contenu(R"(<Report Name="Essai"/>)");
    magasin.FileFromStream("Essais\\Essai.fr3", contenu);
    EXPECT_GT(magasin.GetID("Essais\\Essai.fr3"), 0);
    // A folder's path ends with a backslash when it is looked up, although CreateDir takes the
    // bare name.
    EXPECT_EQ(magasin.GetIDPere("Essais\\Essai.fr3"), magasin.GetID("Essais\\"));
    EXPECT_EQ(magasin.FileToBytes("Essais\\Essai.fr3"), R"(<Report Name="Essai"/>)");

    // someone who is no operator reads the store, and every write is refused before a row changes
    const std::string avant = Lignes();
    auto autre = Connexion("inconnu");
    session::TDiskServeurEtatProvider lu;
    lu.SetConnection(*autre);
    // The client's own gate is opened on purpose: left closed, the store would stop the write
    // itself, as above, and the server's refusal would not be tested.
    lu.SetEcriture(true);
    EXPECT_GT(lu.GetID("Essais\\Essai.fr3"), 0);
    const std::function<void()> ecritures[] = {
        [&] { lu.CreateDir("Autres"); },
        [&] {
            std::istringstream texte("x");
            lu.FileFromStream("Essais\\Essai.fr3", texte);
        },
        [&] { lu.DeleteFile("Essais\\Essai.fr3"); },
        [&] { lu.RemoveDir("Essais\\", true); },
        [&] { lu.RenameFolder("Essais\\", "Tests\\"); },
        [&] { lu.RenameFile("Essais\\Essai.fr3", "Essais\\Autre.fr3"); },
    };
    for (const auto& ecriture : ecritures) {
        EXPECT_THROW(ecriture(), data::EQDConnection);
    }
    EXPECT_EQ(Lignes(), avant);
    EXPECT_EQ(lu.FileToBytes("Essais\\Essai.fr3"), R"(<Report Name="Essai"/>)");

    // nor does a request that skips the program's login: the server decides, not the client
    data::TSQLRest& direct = *autre->RestClient();
    const auto& table = session::TSQLEtats::StaticClass();
    // The ID of an existing row, so that a refusal below cannot come from a missing one.
    const data::TID id = lu.GetID("Essais\\Essai.fr3");
    const std::function<void()> requetes[] = {
        [&] {
            session::TSQLEtats ligne;
            ligne.Nom = "Direct.fr3";
            ligne.IsFichier = true;
            direct.Add(ligne);
        },
        [&] {
            session::TSQLEtats ligne;
            // A failed ASSERT only leaves this lambda. No exception follows, so the EXPECT_THROW
            // around it fails as well.
            ASSERT_TRUE(direct.Retrieve(id, ligne));
            ligne.Nom = "Ailleurs\\Essai.fr3";
            direct.Update(ligne, {"Nom"});
        },
        [&] { direct.Delete(table, id); },
        [&] { direct.UpdateBlob(table, id, "Fichier", foundation::Bytes{'x'}); },
        [&] {
            data::TSQLBatch lot(direct, table);
            lot.Delete(id);
            direct.BatchSend(lot);
        },
        [&] { direct.Execute("DELETE FROM Etats"); },
    };
    for (std::size_t rang = 0; rang < std::size(requetes); ++rang) {
        const auto appels = standin_.server.Calls().size();
        EXPECT_THROW(requetes[rang](), data::EQDConnection) << "request " << rang;
        // The server's call count must grow, which rules out an exception raised by the client
        // before sending. The rows are compared at each turn, so a write that got through is
        // pinned to its request, such as 3 for UpdateBlob.
        EXPECT_GT(standin_.server.Calls().size(), appels) << "request " << rang << " reached the server";
        EXPECT_EQ(Lignes(), avant) << "request " << rang;
    }
    EXPECT_EQ(magasin.FileToBytes("Essais\\Essai.fr3"), R"(<Report Name="Essai"/>)");
}

} // namespace
} // namespace ardela::server
