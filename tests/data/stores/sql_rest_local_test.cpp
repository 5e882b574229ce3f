/*
 * Runs the local store against real SQLite files and compares what its typed calls return with
 * what plain SQL finds in the file. Most tests take their store from the fixture's Open, which
 * creates or completes the tables before a record is written; those that need separate bases build
 * stores in folders of their own. Adding a record fills in its ID, and the tests use that ID to
 * retrieve, update or link rows afterwards. The batch tests queue operations first and send them
 * later, then check the rows, the IDs and the state of the transaction.
 */
#include "data/stores/sql_rest_local.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_batch.h"
#include "testing/data/orm_test_records.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::data {
namespace {

using namespace ardela::data::testing;
using foundation::Money;
using foundation::Value;

// Each test gets a fresh folder, so a base starts empty. Stores opened twice within one test share
// the same file, which is how the tests of older bases work.
class SqlRestLocalTest : public ::testing::Test {
protected:
    std::string Path() const { return (folder_.path() / "base.s3db").string(); }

    // CreateMissingTables runs on every opening, so a second call with another model brings the
    // existing file up to that model.
    std::unique_ptr<TSQLRestLocal> Open(std::shared_ptr<const TSQLModel> model = LedgerModel())
    {
        auto rest = std::make_unique<TSQLRestLocal>(Path(), std::move(model));
        rest->CreateMissingTables();
        return rest;
    }

    // Destroyed after the body of the test has ended, hence after the stores that the body holds
    // on files in this folder.
    ardela::testing::TempFolder folder_;
};

TEST_F(SqlRestLocalTest, CreatesTheTablesAndIndexesOfTheModel)
{
    auto rest = Open();
    const auto tables = rest->TableNames();
    // The store's own TableDeleted comes first, ahead of the tables of the model.
    EXPECT_EQ(tables, (std::vector<std::string>{"TableDeleted", "Exercice", "Ligne"}));
    EXPECT_EQ(rest->DB().ColumnNames("Ligne").front(), "ID");
    // SQLite compares names by byte here, so the capitals E and O sort before the small v and
    // NDXLigneversion comes last.
    const auto indexes =
        rest->DB().FirstColumnTexts("SELECT name FROM pragma_index_list('Ligne') ORDER BY name");
    EXPECT_EQ(indexes, (std::vector<std::string>{"NDXLigneExercice", "NDXLigneOrigine", "NDXLigneversion"}));
}

TEST_F(SqlRestLocalTest, ReopeningAddsTheColumnsAClassGained)
{
    const auto modelOf = [](const ClassDescriptor& personne) {
        return std::make_shared<const TSQLModel>(std::vector<const ClassDescriptor*>{&personne}, "root");
    };
    {
        // The inner block ends this store before the same file is opened with the wider class.
        auto rest = Open(modelOf(v1::TSQLPersonne::StaticClass()));
        v1::TSQLPersonne dupont;
        dupont.Nom = "Dupont";
        rest->Add(dupont);
    }
    auto rest = Open(modelOf(v2::TSQLPersonne::StaticClass()));
    EXPECT_EQ(rest->DB().ColumnNames("Personne"),
              (std::vector<std::string>{"ID", "Created", "Modified", "Nom", "Ville", "Age"}));
    v2::TSQLPersonne dupont;
    // The table was new when Dupont was added, so the row has ID 1.
    ASSERT_TRUE(rest->Retrieve(1, dupont));
    EXPECT_EQ(dupont.Nom, "Dupont");
    // The row was written before this column was added: it reads back as empty text, and Age as
    // zero, instead of failing.
    EXPECT_EQ(dupont.Ville, "");
    EXPECT_EQ(dupont.Age, 0);
}

// Each index of the table: its name, whether it is unique, its columns in order.
std::vector<std::string> IndexesOf(TSQLRestLocal& rest, const std::string& table)
{
    // One text per index, such as "NDXPersonneVilleNom 0 Ville,Nom": the name, 1 or 0 for unique,
    // then the columns. The inner query is sorted by seqno before group_concat joins the names,
    // because Ville,Nom and Nom,Ville are different indexes. The word unique is quoted since it is
    // an SQL keyword.
    return rest.DB().FirstColumnTexts(
        "SELECT l.name || ' ' || l.\"unique\" || ' ' || (SELECT group_concat(name) FROM "
        "(SELECT i.name FROM pragma_index_info(l.name) i ORDER BY i.seqno)) "
        "FROM pragma_index_list(?) l ORDER BY l.name",
        {table});
}

// Three openings of one file: v2 creates the table with its indexes, v1 creates it again without
// any, then v2 finds that older table and must add the indexes to it.
TEST_F(SqlRestLocalTest, CreatesTheIndexesAClassDeclaresOnANewOrAnOlderBase)
{
    const std::vector<std::string> expected{"NDXPersonneNom 1 Nom", "NDXPersonneVilleNom 0 Ville,Nom"};
    const auto modelOf = [](const ClassDescriptor& personne) {
        return std::make_shared<const TSQLModel>(std::vector<const ClassDescriptor*>{&personne}, "root");
    };
    {
        auto rest = Open(modelOf(v2::TSQLPersonne::StaticClass()));
        EXPECT_EQ(IndexesOf(*rest, "Personne"), expected);
        v2::TSQLPersonne dupont;
        dupont.Nom = "Dupont";
        rest->Add(dupont);
        v2::TSQLPersonne other;
        other.Nom = "Dupont";
        EXPECT_ANY_THROW(rest->Add(other)) << "the unique index refuses a second Dupont";
        // Dropping the table drops its indexes and the Dupont row too, so the next opening creates
        // Personne from the v1 class alone.
        rest->Execute("DROP TABLE Personne");
    }
    {
        auto rest = Open(modelOf(v1::TSQLPersonne::StaticClass()));
        EXPECT_TRUE(IndexesOf(*rest, "Personne").empty());
    }
    auto rest = Open(modelOf(v2::TSQLPersonne::StaticClass()));
    EXPECT_EQ(IndexesOf(*rest, "Personne"), expected);
}

// Checks the stored form of the columns with plain SQL first, then the same row through the typed
// record. A conversion that is wrong in the same way on writing and reading would pass the second
// half but not the first.
TEST_F(SqlRestLocalTest, WritesAndReadsBackEveryColumnConvention)
{
    auto rest = Open();
    TSQLExercice exercice;
    exercice.Intitule = "2024";
    const TID year = rest->Add(exercice);
    TSQLLigne ligne = Ligne(year, "Don de l'été", 1234);
    ligne.Montant = Money::FromRaw(123456789); // 12 345,6789
    ligne.Taux = 0.055;
    ligne.DateEcriture = foundation::EncodeDateTime(2024, 3, 15, 10, 30, 0, 0);
    ligne.Pointee = true;
    ligne.Nature = TNature::naVente;
    ligne.Natures = {TNature::naDon, TNature::naVente};
    ligne.Piece = 42;
    ligne.Scan = {0, 1, 255};
    ligne.Data = nlohmann::json{{"a", 1}};
    rest->Add(ligne);

    auto& raw = rest->DB().Prepared("SELECT Exercice, Montant, DateEcriture, Pointee, Nature, Natures, "
                                    "Piece, Note, Data, version FROM Ligne");
    ASSERT_TRUE(raw.Step());
    EXPECT_EQ(std::get<std::int64_t>(raw.Column(0)), year);
    EXPECT_EQ(std::get<double>(raw.Column(1)), 12345.6789);
    EXPECT_EQ(std::get<std::string>(raw.Column(2)), "2024-03-15T10:30:00");
    EXPECT_EQ(std::get<std::int64_t>(raw.Column(3)), 1);
    EXPECT_EQ(std::get<std::int64_t>(raw.Column(4)), 2);
    // A set is stored as a sum of bits, one for each ordinal: naVente has ordinal 2, as the Nature
    // column shows, and gives 4; naDon gives 1; together 5.
    EXPECT_EQ(std::get<std::int64_t>(raw.Column(5)), 5);
    EXPECT_EQ(std::get<std::int64_t>(raw.Column(6)), 42);
    // Note was never assigned, and an optional without a value is stored as NULL rather than as
    // empty text.
    EXPECT_TRUE(IsNull(raw.Column(7)));
    EXPECT_EQ(std::get<std::string>(raw.Column(8)), "{\"a\":1}");
    EXPECT_GT(std::get<std::int64_t>(raw.Column(9)), 0);
    // Ends the SELECT, which has been stepped but not run to its end; until then SQLite counts it
    // as a read in progress.
    raw.Reset();

    TSQLLigne read;
    ASSERT_TRUE(rest->Retrieve(ligne.ID, read));
    EXPECT_EQ(read.Montant, Money::FromRaw(123456789));
    EXPECT_EQ(read.DateEcriture, ligne.DateEcriture);
    EXPECT_TRUE(read.Natures.Contains(TNature::naVente));
    EXPECT_EQ(read.Piece, 42);
    EXPECT_FALSE(read.Note.has_value());
    EXPECT_EQ(read.Data["a"], 1);
    EXPECT_TRUE(read.Scan.empty()) << "blobs are read on demand";
    rest->RetrieveBlobFields(read);
    EXPECT_EQ(read.Scan, (foundation::Bytes{0, 1, 255}));
    EXPECT_FALSE(read.Created.IsNoDate());
    // An insertion writes the same stamp in both columns.
    EXPECT_EQ(read.Created, read.Modified);
}

TEST_F(SqlRestLocalTest, UpdatesAllOrChosenColumnsAndRaisesTheVersion)
{
    auto rest = Open();
    TSQLLigne ligne = Ligne(1, "avant", 100);
    rest->Add(ligne);
    const auto firstVersion = ligne.version.value;
    ligne.Libelle = "après";
    ligne.Montant = Money::FromCents(999);
    // Montant is already 9.99 in memory, but only Libelle is named, so the row keeps 1.00. The
    // version is raised even though it is not in the list.
    rest->Update(ligne, {"Libelle"});
    EXPECT_GT(ligne.version.value, firstVersion);

    TSQLLigne read;
    ASSERT_TRUE(rest->Retrieve("Libelle=?", {Value("après")}, read));
    EXPECT_EQ(read.Montant, Money::FromCents(100)) << "a column not named is not written";
    // Without a list of columns the whole record is written, and the amount held in memory since
    // the partial update now reaches the row.
    rest->Update(ligne);
    ASSERT_TRUE(rest->Retrieve(ligne.ID, read));
    EXPECT_EQ(read.Montant, Money::FromCents(999));

    TSQLLigne missing;
    // No row has this ID. An update that finds nothing to change is an error, not a silent
    // success.
    missing.ID = 77;
    EXPECT_THROW(rest->Update(missing), EQDConnection);
    EXPECT_THROW(rest->Update(ligne, {"NoSuchColumn"}), EQDConnection);
}

TEST_F(SqlRestLocalTest, DeletesInCascadeAndKeepsTheDeletionsForReplicas)
{
    auto rest = Open();
    TSQLExercice e2023, e2024;
    rest->Add(e2023);
    rest->Add(e2024);
    // Two lines belong to 2023 and one to 2024, but all three carry the ID of 2023 in Origine.
    // Only Exercice decides the cascade: the 2024 line survives although its Origine names the
    // deleted ID.
    for (const TID year : {e2023.ID, e2023.ID, e2024.ID}) {
        TSQLLigne ligne = Ligne(year, "x", 1);
        ligne.Origine.value = e2023.ID;
        rest->Add(ligne);
    }
    EXPECT_TRUE(rest->Delete(TSQLExercice::StaticClass(), e2023.ID));
    const auto left = rest->RetrieveList(TSQLLigne::StaticClass(), "", {});
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(static_cast<TSQLLigne&>(*left[0]).Exercice.value, e2024.ID);
    // Three rows go, the year and its two lines, while the record of deletions counts two.
    EXPECT_EQ(rest->OneFieldValue("SELECT count(*) FROM TableDeleted")->ToInt64(), 2);
    // Deleting an ID that does not exist answers false; an update in the same case throws.
    EXPECT_FALSE(rest->Delete(TSQLExercice::StaticClass(), 999));
}

TEST_F(SqlRestLocalTest, RetrievesWithBoundWhereClauses)
{
    auto rest = Open();
    for (const char* libelle : {"Dupont", "Durand", "O'Brien"}) {
        TSQLLigne ligne = Ligne(1, libelle, 10);
        rest->Add(ligne);
    }
    EXPECT_EQ(rest->RetrieveList(TSQLLigne::StaticClass(), "Libelle like ?", {Value("Du%")}).size(), 2u);
    EXPECT_EQ(rest->RetrieveList(TSQLLigne::StaticClass(), "Libelle=?", {Value("O'Brien")}).size(), 1u);
    // The value stands inside the clause between :( and ): as an SQL literal, so its quote is
    // doubled. The bound form above takes the text as it is.
    EXPECT_EQ(rest->RetrieveList(TSQLLigne::StaticClass(), "Libelle=:('O''Brien'):", {}).size(), 1u);
    // A bound value is compared as one whole text. Its quotes are never parsed as SQL, so the OR
    // has no effect and no Libelle matches.
    EXPECT_EQ(rest->RetrieveList(TSQLLigne::StaticClass(), "Libelle=?", {Value("x' OR '1'='1")}).size(), 0u);
    const auto partial = rest->RetrieveList(TSQLLigne::StaticClass(), "ID=?", {Value(1)}, "ID,Libelle");
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_EQ(static_cast<TSQLLigne&>(*partial[0]).Montant, Money()) << "only the asked columns are read";
    // The clause has one placeholder and no value is given for it.
    EXPECT_THROW(rest->RetrieveList(TSQLLigne::StaticClass(), "Libelle=?", {}), EQDConnection);
}

TEST_F(SqlRestLocalTest, SendsABatchInOneTransaction)
{
    auto rest = Open();
    TSQLBatch batch(*rest, TSQLLigne::StaticClass());
    for (int i = 0; i < 10; ++i) {
        batch.Add(Ligne(1, "ligne " + std::to_string(i), i));
    }
    const auto ids = rest->BatchSend(batch);
    ASSERT_EQ(ids.size(), 10u);
    EXPECT_EQ(ids.front(), 1);
    // Sending empties the batch, so it holds nothing that a second send would write again.
    EXPECT_EQ(batch.Count(), 0u);
    TSQLLigne first;
    ASSERT_TRUE(rest->Retrieve(1, first));
    EXPECT_FALSE(first.Created.IsNoDate()) << "the store stamps the rows of a batch";
}

TEST_F(SqlRestLocalTest, AFailingBatchRollsBackWhatItsTransactionHeld)
{
    // Both cases queue an addition, an update of the kept row and an update that fails. With
    // perRow 0 all three are undone: one row, still "déjà là". With perRow 2 the first two are
    // committed before the third fails: two rows, and the kept one is "changée".
    struct Case {
        std::size_t perRow;
        std::size_t rowsLeft;
        const char* keptLibelle;
    };
    // one transaction: nothing is left; a transaction every two rows: the first pair stays
    for (const Case& c : {Case{0, 1, "déjà là"}, Case{2, 2, "changée"}}) {
        ardela::testing::TempFolder own;
        TSQLRestLocal rest((own.path() / "b.s3db").string(), LedgerModel());
        rest.CreateMissingTables();
        TSQLLigne kept = Ligne(1, "déjà là", 1);
        rest.Add(kept);
        TSQLBatch batch(rest, TSQLLigne::StaticClass(), c.perRow);
        batch.Add(Ligne(1, "a", 1));
        kept.Libelle = "changée";
        batch.Update(kept);
        TSQLLigne ghost = Ligne(1, "fantôme", 1);
        // No row has this ID, so the failure comes from the third operation, after two that
        // succeed.
        ghost.ID = 4242;
        batch.Update(ghost);
        EXPECT_THROW(rest.BatchSend(batch), EQDConnection);
        EXPECT_FALSE(rest.InTransaction());
        EXPECT_EQ(rest.RetrieveList(TSQLLigne::StaticClass(), "", {}).size(), c.rowsLeft);
        TSQLLigne read;
        ASSERT_TRUE(rest.Retrieve(kept.ID, read));
        EXPECT_EQ(read.Libelle, c.keptLibelle);
    }
}

// The rows of the table with their IDs and versions, stamps left out.
std::string RowsOf(TSQLRestLocal& rest)
{
    // The version is compared as well, so a batch has to number its writes exactly as single calls
    // do. The order by ID makes the two texts comparable.
    return rest.ExecuteJson(
        "SELECT ID, Exercice, Libelle, Montant, Piece, Note, version FROM Ligne ORDER BY ID");
}

// Plays the same operations on two stores, queued in a batch on one and written at once on the
// other, and expects equal rows and IDs. For "aaudaaa" the base holds rows 1 and 2: the additions
// get 3 and 4, u changes 3, d deletes 4, and the last three get 4, 5 and 6. The expected IDs are
// therefore 3, 4, 4, 5, 6.
TEST_F(SqlRestLocalTest, ABatchWritesTheRowsAndIDsThatOneWriteAtATimeWould)
{
    // a letter an operation: a add, f add with its own ID, u update of the row added first,
    // d delete of the row with the largest ID
    struct Case {
        const char* operations;
        std::size_t perRow;
    };
    const Case cases[] = {
        {"a", 0},
        {"aa", 0},
        {"aaa", 0},
        {"aaaafaaa", 0},
        {"aaudaaa", 0},
        {"aadaaa", 3},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaafaaa",
         0},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operations) + " every " + std::to_string(c.perRow));
        ardela::testing::TempFolder own;
        TSQLRestLocal batched((own.path() / "batch.s3db").string(), LedgerModel());
        TSQLRestLocal single((own.path() / "single.s3db").string(), LedgerModel());
        std::vector<TID> singleIDs;
        TSQLBatch batch(batched, TSQLLigne::StaticClass(), c.perRow);
        for (TSQLRestLocal* rest : {&batched, &single}) {
            rest->CreateMissingTables();
            // rows already there, the last one deleted: its ID is given again
            for (int i = 0; i < 3; ++i) {
                TSQLLigne before = Ligne(1, "avant " + std::to_string(i), i);
                rest->Add(before);
            }
            rest->Delete(TSQLLigne::StaticClass(), 3);
        }
        // Zero means that nothing has been added yet. The largest ID starts at 2 because row 3 has
        // just been deleted in both stores.
        TID firstAdded = 0;
        TID largest = 2;
        single.TransactionBegin(); // for speed only: the rows and IDs are those of autocommit
        for (std::size_t i = 0; c.operations[i] != '\0'; ++i) {
            TSQLLigne ligne = Ligne(1, "ligne " + std::to_string(i), static_cast<std::int64_t>(i) * 100);
            // Odd rows have a note and even rows leave it NULL, so neighbouring additions differ
            // in which values are set.
            if (i % 2 == 1) {
                ligne.Note = std::string("note");
            }
            switch (c.operations[i]) {
            case 'a':
            case 'f':
                if (c.operations[i] == 'f') {
                    // Leaves a gap that later additions must continue from: in "aaaafaaa" the
                    // first four get 3 to 6, f takes 46, and the rest get 47 to 49.
                    ligne.ID = largest + 40;
                }
                // Queued before the single store writes the same record, because that Add fills in
                // ligne.ID.
                batch.Add(ligne, true, c.operations[i] == 'f');
                singleIDs.push_back(single.Add(ligne, true, c.operations[i] == 'f'));
                largest = std::max(largest, singleIDs.back());
                firstAdded = firstAdded == 0 ? singleIDs.back() : firstAdded;
                break;
            case 'u':
                ligne.ID = firstAdded;
                ligne.Libelle = "changée";
                batch.Update(ligne);
                single.Update(ligne);
                break;
            case 'd':
                batch.Delete(largest);
                single.Delete(TSQLLigne::StaticClass(), largest);
                // IDs may have gaps, so the new largest one is asked from the store rather than
                // taken as one less.
                largest = single.OneFieldValue("SELECT max(ID) FROM Ligne")->ToInt64();
                break;
            }
        }
        single.Commit();
        // The batch answers one ID for each addition and none for updates or deletions, as
        // singleIDs was filled.
        EXPECT_EQ(batched.BatchSend(batch), singleIDs);
        EXPECT_EQ(RowsOf(batched), RowsOf(single));
        EXPECT_EQ(batched.ExecuteJson("SELECT count(*) FROM Ligne WHERE Modified = ''"), "[{\"count(*)\":0}]")
            << "every written row is stamped";
    }
}

TEST_F(SqlRestLocalTest, ABatchThatFailsInTheMiddleOfItsAdditionsLeavesNone)
{
    auto rest = Open();
    TSQLLigne taken = Ligne(1, "déjà là", 1);
    rest->Add(taken);
    TSQLBatch batch(*rest, TSQLLigne::StaticClass());
    for (int i = 0; i < 40; ++i) {
        batch.Add(Ligne(1, "ligne", i));
    }
    TSQLLigne twice = Ligne(1, "même ID", 1);
    // The row already there has ID 1 and the forty additions take 2 to 41, so an addition that
    // insists on 20 meets a row of its own batch.
    twice.ID = 20;
    batch.Add(twice, true, true);
    for (int i = 0; i < 40; ++i) {
        batch.Add(Ligne(1, "après", i));
    }
    EXPECT_THROW(rest->BatchSend(batch), EQDConnection);
    EXPECT_FALSE(rest->InTransaction());
    EXPECT_EQ(rest->RetrieveList(TSQLLigne::StaticClass(), "", {}).size(), 1u);
}

TEST_F(SqlRestLocalTest, ABatchInsideTheCallersTransactionOpensNone)
{
    auto rest = Open();
    rest->TransactionBegin();
    // One row per transaction would normally commit after each addition. Inside the caller's
    // transaction the batch must not commit, or the rollback below could not remove both rows.
    TSQLBatch batch(*rest, TSQLLigne::StaticClass(), 1);
    batch.Add(Ligne(1, "a", 1));
    batch.Add(Ligne(1, "b", 1));
    rest->BatchSend(batch);
    EXPECT_TRUE(rest->InTransaction());
    rest->RollBack();
    EXPECT_TRUE(rest->RetrieveList(TSQLLigne::StaticClass(), "", {}).empty());
}

TEST_F(SqlRestLocalTest, GivesTheJsonResultTableOfAQuery)
{
    auto rest = Open();
    TSQLLigne ligne = Ligne(1, "Don \"anonyme\"", 1050);
    ligne.Piece = 7;
    rest->Add(ligne);
    // The amount of 1050 cents comes out as the number 10.5, which is above 10; the quotes in the
    // text are escaped and the missing note is null.
    EXPECT_EQ(rest->ExecuteJson("SELECT ID, Libelle, Montant, Piece, Note FROM Ligne WHERE Montant > :(10):"),
              "[{\"ID\":1,\"Libelle\":\"Don \\\"anonyme\\\"\",\"Montant\":10.5,\"Piece\":7,\"Note\":null}]");
    // With false the answer has the other layout, one flat list that starts with the column names.
    // They are given even when no row matches, and rowCount does not count them.
    EXPECT_EQ(rest->ExecuteJson("SELECT ID FROM Ligne WHERE Montant > :(100):", false),
              "{\"fieldCount\":1,\"values\":[\"ID\"],\"rowCount\":0}");
}

TEST_F(SqlRestLocalTest, OneFieldValuesNeedsOneColumn)
{
    auto rest = Open();
    // Add needs a record it can write the ID into, which a plain temporary could not be; the
    // object behind the pointer lives until the end of the statement.
    rest->Add(*std::make_unique<TSQLExercice>());
    rest->Add(*std::make_unique<TSQLExercice>());
    const auto ids = rest->OneFieldValues("SELECT ID FROM Exercice ORDER BY ID");
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(ids->size(), 2u);
    EXPECT_FALSE(rest->OneFieldValues("SELECT ID, Intitule FROM Exercice").has_value());
    // No row gives no value at all, the same answer as for two columns, and not an empty list.
    EXPECT_FALSE(rest->OneFieldValues("SELECT ID FROM Exercice WHERE ID > 5").has_value());
}

} // namespace
} // namespace ardela::data
