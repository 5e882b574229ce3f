// The local task store: its start (purge by age, unfinished tasks ended in error) and the
// operations on one task.
#include "session/services/suivi_tache.h"

#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::session {
namespace {

using Kind = TSQLSuiviTache::TTypeTraitement;

// The store is reached through static methods, so one open store is shared by the whole process.
// Each test therefore opens its own file and closes it at the end.
class SuiviTacheTest : public ::testing::Test {
protected:
    SuiviTacheTest() { TSuiviTache::Ouvre(Path()); }
    ~SuiviTacheTest() override { TSuiviTache::Ferme(); }

    std::string Path() const { return (folder_.path() / "SuiviTaches.s3db").string(); }

    // Changes rows behind the store's back, as a former run left them.
    void Ecrit(const std::string& sql, const std::vector<data::SqlValue>& values)
    {
        // The store is closed so that the file can be changed through a separate connection, which
        // the inner block closes in turn. Opening it again also runs the start-up work that the
        // tests look at.
        TSuiviTache::Ferme();
        {
            data::SqliteDatabase db(Path(), true);
            db.Execute(sql, values);
        }
        TSuiviTache::Ouvre(Path());
    }

    // Works only for a task that exists: an unknown one gives an empty string, which the parser
    // rejects with an exception. Tests for a missing task call getSuiviObjet directly.
    static nlohmann::json Objet(TID id) { return nlohmann::json::parse(TSuiviTache::getSuiviObjet(id)); }

    ardela::testing::TempFolder folder_;
};

TEST_F(SuiviTacheTest, StartForgetsTasksOlderThanEightDays)
{
    const TID old = TSuiviTache::init("vieille", "U", "B", false, "", Kind::FEC);
    const TID recent = TSuiviTache::init("récente", "U", "B", false, "", Kind::FEC);
    // Both tasks are finished first, because a start puts unfinished ones in error and the last
    // check expects Done.
    TSuiviTache::setStatus(old, TypeSuiviTacheStatus::Done);
    TSuiviTache::setStatus(recent, TypeSuiviTacheStatus::Done);
    // Dates count in days, so subtracting 9.0 goes past the limit of eight while 7.0 stays within
    // it. Each call to Ecrit restarts the store, and with it the purge.
    Ecrit("UPDATE SuiviTache SET CreatedAt=? WHERE ID=?",
          {foundation::DateTimeToISO8601(foundation::Now() - 9.0), old});
    Ecrit("UPDATE SuiviTache SET CreatedAt=? WHERE ID=?",
          {foundation::DateTimeToISO8601(foundation::Now() - 7.0), recent});
    EXPECT_EQ(TSuiviTache::getSuiviObjet(old), "") << "9 days old";
    EXPECT_EQ(Objet(recent)["Intitule"], "récente");
    EXPECT_EQ(TSuiviTache::getStatus(recent), TypeSuiviTacheStatus::Done);
}

TEST_F(SuiviTacheTest, UnfinishedTasksEndInErrorAtStart)
{
    const TID pending = TSuiviTache::init("a", "U", "B", false, "", Kind::PDF);
    const TID running = TSuiviTache::init("b", "U", "B", true, "cat", Kind::SAUArdela);
    const TID done = TSuiviTache::init("c", "U", "B", false, "", Kind::PDF);
    TSuiviTache::setStatus(running, TypeSuiviTacheStatus::Runnig);
    TSuiviTache::setStatus(done, TypeSuiviTacheStatus::Done);
    // Closing and opening again stands for a server restart. The waiting task and the running one
    // both end in error, while the finished one keeps its status and gets no message.
    TSuiviTache::Ferme();
    TSuiviTache::Ouvre(Path());
    for (const TID id : {pending, running}) {
        EXPECT_EQ(TSuiviTache::getStatus(id), TypeSuiviTacheStatus::Error) << id;
        EXPECT_EQ(Objet(id)["ErrorMessage"], "Redemarage du serveur avant finalisation de la tache") << id;
    }
    EXPECT_EQ(TSuiviTache::getStatus(done), TypeSuiviTacheStatus::Done);
    EXPECT_FALSE(Objet(done).contains("ErrorMessage"));
}

TEST_F(SuiviTacheTest, TheOperationsOfOneTask)
{
    const TID id = TSuiviTache::init("Export", "U", "B", false, "", Kind::DUMPArdelaSQL);
    EXPECT_EQ(TSuiviTache::getTitre(id), "Export");
    TSuiviTache::setAvancement(id, 40);
    EXPECT_EQ(Objet(id)["Progress"], 40);
    // Finishing a task overwrites the progress of 40 set before.
    TSuiviTache::setStatus(id, TypeSuiviTacheStatus::Done);
    EXPECT_EQ(Objet(id)["Progress"], 100) << "done is 100 %";
    TSuiviTache::addLog(id, "un");
    TSuiviTache::addLog(id, "deux");
    // Entries are appended in order, each followed by a line break tag, unlike the log of
    // TSQLATraiter, where the newest comes first.
    EXPECT_EQ(Objet(id)["Log"], "un<br>deux<br>");
    TSuiviTache::setData(id, foundation::Bytes{1, 2, 3}, "sous/dump.sql", "application/sql");
    EXPECT_EQ(Objet(id)["NomFichier"], "sous/dump.sql");
    EXPECT_EQ(TSuiviTache::getStatus(id), TypeSuiviTacheStatus::Done);
    const auto out = folder_.path() / "out";
    std::filesystem::create_directories(out);
    // The folder is passed with its final slash and has to exist already. The stored name
    // "sous/dump.sql" yields "dump.sql" directly in it.
    EXPECT_TRUE(TSuiviTache::DataToFile(id, out.string() + "/"));
    EXPECT_EQ(ardela::testing::TempFolder::Read(out / "dump.sql"), std::string("\x01\x02\x03"))
        << "the name part only, inside the caller's folder";

    try {
        // An empty content both raises and marks the task, so even a task already Done moves to
        // Error with the same message.
        TSuiviTache::setData(id, foundation::Bytes{}, "vide", "text/plain");
        ADD_FAILURE() << "an empty file is refused";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Blob vide après lecture du stream.");
    }
    EXPECT_EQ(TSuiviTache::getStatus(id), TypeSuiviTacheStatus::Error);
    EXPECT_EQ(Objet(id)["ErrorMessage"], "Blob vide après lecture du stream.");

    const TID sans = TSuiviTache::init("sans fichier", "U", "B", false, "", Kind::PDF);
    // A task without content does not raise here: the method answers false and leaves the reason
    // in the task.
    EXPECT_FALSE(TSuiviTache::DataToFile(sans, out.string() + "/"));
    EXPECT_EQ(Objet(sans)["ErrorMessage"], "Blob invalide (taille nul ou autre)");

    TSuiviTache::setStatus(0, TypeSuiviTacheStatus::Done);
    EXPECT_EQ(TSuiviTache::getSuiviObjet(0), "") << "ID 0 does nothing";
}

} // namespace
} // namespace ardela::session
