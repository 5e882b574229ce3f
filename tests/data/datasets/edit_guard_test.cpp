// A change held by an EditGuard: whichever step of it raises, the dataset is browsing again and
// the base holds what it held before.
#include "data/datasets/edit_guard.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "testing/data/dataset_rows.h"
#include "testing/data/orm_test_records.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
namespace {

using foundation::Money;
using foundation::Value;
using testing::Column;

// Each test works on its own SQLite file with one exercice and two lignes, Loyer and Don, both of
// 1000 cents. The tests compare two views: the dataset under test, with its state and buffered
// rows, and the base as a new dataset reads it.
class EditGuardTest : public ::testing::Test {
protected:
    EditGuardTest()
    {
        connection_ = TQDConnection::CreateLocal((folder_.path() / "base.s3db").string());
        connection_->Model = testing::LedgerModel();
        connection_->Connect();
        testing::TSQLExercice exercice;
        exercice.Intitule = "2024";
        connection_->RestClient()->Add(exercice);
        for (const char* libelle : {"Loyer", "Don"}) {
            testing::TSQLLigne ligne;
            // Refers to the exercice added just above, counting on the first row of an empty base
            // to get the number 1.
            ligne.Exercice.value = 1;
            ligne.Libelle = libelle;
            ligne.Montant = Money::FromCents(1000);
            connection_->RestClient()->Add(ligne);
        }
    }

    std::unique_ptr<TQDTable> Lignes()
    {
        auto table = std::make_unique<TQDTable>();
        table->SetConnection(connection_.get());
        table->SetTableName("Ligne");
        // A fixed order puts Loyer first. The tests rely on it when they edit the row on which the
        // table opens and compare lists by position.
        table->SetOrderClause("ID");
        table->Open();
        return table;
    }

    // The rows as the base holds them, read by a fresh dataset.
    std::vector<std::string> Base()
    {
        // Opening another dataset matters here: the one under test could show a change that was
        // never written, or hide one that was.
        auto lignes = Lignes();
        std::vector<std::string> rows;
        for (lignes->First(); !lignes->Eof(); lignes->Next()) {
            rows.push_back(lignes->FieldValue("Libelle").ToText() + " " +
                           lignes->FieldValue("Montant").ToText());
        }
        return rows;
    }

    // Members are destroyed in reverse order, so the connection goes before the folder that holds
    // its file.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<TQDConnection> connection_;
};

TEST_F(EditGuardTest, AChangeThatRaisesAtAnyStepLeavesTheDatasetBrowsingAndTheBaseAsItWas)
{
    const auto avant = Base();
    struct Cas {
        const char* etape;
        EditGuard::Mode mode;
        std::function<void(TQDTable&)> prepare; // before the change
        std::function<void(TQDTable&)> change;  // the fields it sets
    };
    const auto rien = [](TQDTable&) {};
    // A valid change. The failing cases make it before the faulty one, so there is already
    // something in the row to undo when the exception comes.
    const auto libelle = [](TQDTable& t) { t.SetFieldValue("Libelle", Value("Quête")); };
    const auto refusePost = [](TQDTable& t) {
        // Raises before any SQL is sent, unlike the triggers below, which let the statement reach
        // the base and fail there.
        t.BeforePost = [](TQDCustomDataSet&) { throw foundation::Error("refusé avant écriture"); };
    };
    // One trigger covers UPDATE and the other INSERT, so the same preparation serves the edit case
    // and the insert case. RAISE(ABORT) makes the statement fail and undoes what it had changed.
    const auto baseRefuse = [this](TQDTable&) {
        connection_->ExecSQL(
            "CREATE TRIGGER refus BEFORE UPDATE ON Ligne BEGIN SELECT RAISE(ABORT, 'refus'); "
            "END",
            {});
        connection_->ExecSQL("CREATE TRIGGER refusAjout BEFORE INSERT ON Ligne BEGIN SELECT RAISE(ABORT, "
                             "'refus'); END",
                             {});
    };
    const Cas cas[] = {
        {"unknown field", EditGuard::Mode::Edit, rien,
         [&](TQDTable& t) {
             libelle(t);
             t.SetFieldValue("Inconnu", Value(1));
         }},
        {"bad conversion", EditGuard::Mode::Edit, rien,
         [&](TQDTable& t) {
             libelle(t);
             t.SetFieldValue("Montant", Value("douze euros"));
         }},
        {"post refused before the base", EditGuard::Mode::Edit, refusePost, libelle},
        {"post refused by the base", EditGuard::Mode::Edit, baseRefuse, libelle},
        {"insert, unknown field", EditGuard::Mode::Insert, rien,
         [&](TQDTable& t) {
             libelle(t);
             t.SetFieldValue("Inconnu", Value(1));
         }},
        {"insert refused by the base", EditGuard::Mode::Insert, baseRefuse, libelle},
        {"append, bad conversion", EditGuard::Mode::Append, rien,
         [&](TQDTable& t) {
             libelle(t);
             t.SetFieldValue("Montant", Value("douze euros"));
         }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.etape);
        auto table = Lignes();
        c.prepare(*table);
        // The guard is created inside the braces, so it is already destroyed when the checks below
        // look at the state. For a faulty field the exception comes from the change and Post is
        // not reached; in the refused cases Post itself raises.
        EXPECT_ANY_THROW({
            EditGuard edition(*table, c.mode);
            c.change(*table);
            edition.Post();
        });
        EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
        // Two rows still, so an insert or append that failed has not left its new row in the
        // dataset.
        EXPECT_EQ(table->RecordCount(), 2);
        EXPECT_EQ(Column(*table, "Libelle"), (std::vector<std::string>{"Loyer", "Don"}));
        EXPECT_EQ(Base(), avant);
        // The triggers belong to the base, which the cases share, and would make later ones fail
        // for the wrong reason. IF EXISTS is needed because not every case creates them. The
        // BeforePost hook needs no such care, since it goes away with its table.
        connection_->ExecSQL("DROP TRIGGER IF EXISTS refus", {});
        connection_->ExecSQL("DROP TRIGGER IF EXISTS refusAjout", {});
    }
}

TEST_F(EditGuardTest, APostedChangeIsWrittenAndAnEditAlreadyBegunIsTakenOver)
{
    auto table = Lignes();
    {
        // Without a mode the guard edits the current row, here the first one.
        EditGuard edition(*table);
        table->SetFieldValue("Libelle", Value("Quête"));
        edition.Post();
    }
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    // Base joins the label and the amount with a space, hence the prefix: only the label is of
    // interest here.
    EXPECT_TRUE(Base()[0].starts_with("Quête ")) << Base()[0];

    // begun by the caller: the guard's post saves it, its failure cancels it
    table->Edit();
    table->SetFieldValue("Libelle", Value("Loyer"));
    {
        EditGuard edition(*table);
        // Nothing is changed under the guard itself. The label set by the caller beforehand is
        // what this Post has to write.
        edition.Post();
    }
    EXPECT_TRUE(Base()[0].starts_with("Loyer ")) << Base()[0];
    table->Edit();
    table->SetFieldValue("Libelle", Value("Quête"));
    // The failure must also drop the "Quête" that the caller had set before the guard existed.
    // Taking over an edit means taking all of it, so the row goes back to Loyer.
    EXPECT_ANY_THROW({
        EditGuard edition(*table);
        table->SetFieldValue("Inconnu", Value(1));
        edition.Post();
    });
    EXPECT_EQ(table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(table->FieldValue("Libelle"), Value("Loyer"));
    EXPECT_TRUE(Base()[0].starts_with("Loyer ")) << Base()[0];

    {
        // The table was used for a cancelled edit just before, so this also shows that it can
        // still take a new row.
        EditGuard ajout(*table, EditGuard::Mode::Append);
        table->SetFieldValue("Libelle", Value("Vente"));
        ajout.Post();
    }
    EXPECT_EQ(Column(*table, "Libelle"), (std::vector<std::string>{"Loyer", "Don", "Vente"}));
    EXPECT_EQ(Base().size(), 3U);
}

} // namespace
} // namespace ardela::data
