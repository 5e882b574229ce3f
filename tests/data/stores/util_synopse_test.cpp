/*
 * Exercises text helpers, the identifier generator, e-mail filtering and validation of records,
 * and the upkeep of tables: stamping, rebuilding, purging and reindexing. The first tests call the
 * functions directly on strings, a record or a row of values. The later ones share a fixture that
 * opens a new ledger base in a temporary folder; they bring the table into a chosen state with
 * plain SQL, run one operation, then read the outcome back from the rows and SQLite's own
 * catalogue. Row numbers such as 1 and 2 in the SQL rely on that base starting empty.
 */
#include "data/stores/util_synopse.h"

#include "data/errors/qd_exceptions.h"
#include "data/model/records_member_base.h"
#include "data/orm/syn_filtre_validation.h"
#include "foundation/messages/email.h"
#include "testing/data/orm_test_records.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <set>

namespace ardela::data {
namespace {

using namespace ardela::data::testing;
using foundation::Value;

TEST(TUtilSynopseTest, ChecksTexts)
{
    EXPECT_TRUE(TUtilSynopse::IsInt("00123"));
    EXPECT_FALSE(TUtilSynopse::IsInt("12a"));
    EXPECT_FALSE(TUtilSynopse::IsInt(""));
    EXPECT_TRUE(TUtilSynopse::IsValideEmail("jean.dupont@exemple.fr"));
    EXPECT_FALSE(TUtilSynopse::IsValideEmail("écrire à jean.dupont@exemple.fr demain")) << "anchored";
    EXPECT_FALSE(TUtilSynopse::IsValideEmail("jean@localhost"));
    // The match has to cover the whole string: a valid address followed by a line break and more
    // text is refused like one with words around it.
    EXPECT_FALSE(TUtilSynopse::IsValideEmail("a@b.fr\nBcc: x@y.fr"));
}

// The ORM's checks and the foundation's rule once disagreed on exactly these addresses.
TEST(TUtilSynopseTest, EmailChecksFollowTheOneRule)
{
    const TSynValidateEmail validate;
    const TSynValidateIsValidOrVideEmail validateOrEmpty;
    for (const char* address :
         {"jean+promo@exemple.fr", "jean%exemple.fr@relais.fr", "x@y.z", "a_b-c~d@x.org", "a@b_c.fr"}) {
        // The expected answer is taken from the foundation's rule and not written out, so this
        // test holds the agreement of the checks, not which addresses are valid. Changing the rule
        // alone does not break it.
        const bool valid = foundation::IsEmailAddress(address);
        std::string message;
        EXPECT_EQ(TUtilSynopse::IsValideEmail(address), valid) << address;
        EXPECT_EQ(validate.Process(0, address, message), valid) << address;
        EXPECT_EQ(validateOrEmpty.Process(0, address, message), valid) << address;
    }
}

TEST(TUtilSynopseTest, EditsTexts)
{
    std::string full = ";A;b;C;";
    // The item is found whatever its case and together with its separators: ";b;" becomes ";X;",
    // which is why the replacement brings its own. Without separators around it, as in "AB", the
    // item is not found and the text stays as it was.
    TUtilSynopse::InsertIntoStr(full, "B", ";X;", ";");
    EXPECT_EQ(full, ";A;X;C;");
    std::string untouched = "AB";
    TUtilSynopse::InsertIntoStr(untouched, "B", "X", ";");
    EXPECT_EQ(untouched, "AB");
    // An empty caption falls back on the address itself. In the next case both parts are escaped,
    // so a quote in the address cannot close the href attribute and the caption cannot open a tag.
    EXPECT_EQ(TUtilSynopse::InsertHREF("https://a.fr", ""), "<a href=\"https://a.fr\">https://a.fr</a>");
    EXPECT_EQ(TUtilSynopse::InsertHREF("x\" onclick=\"y", "<b>"),
              "<a href=\"x&quot; onclick=&quot;y\">&lt;b&gt;</a>");
}

TEST(TUtilSynopseTest, DrawsIdentifiersThatDoNotRepeat)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const auto suid = NouveauSUID();
        ASSERT_EQ(suid.size(), 16u);
        ASSERT_EQ(suid.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        seen.insert(suid);
    }
    // A set drops duplicates, so a size of 1000 means that the 1000 draws all differed.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(TUtilSynopseTest, FiltersAndValidatesEmailColumns)
{
    TSQLFamille famille;
    famille.Intitule = "Famille"; // required
    // The blanks at both ends and the one after the dot are removed by the filter, which changes
    // the record in place before the address is judged.
    famille.Email = " jean. dupont@exemple.fr ";
    std::string message;
    EXPECT_TRUE(FiltreValideRecord(famille, true, message));
    EXPECT_EQ(famille.Email, "jean.dupont@exemple.fr");
    famille.CourrielFacturation = "pas une adresse";
    // The second argument chooses how a failure is told: false returns false and fills the
    // message, true throws.
    EXPECT_FALSE(FiltreValideRecord(famille, false, message));
    EXPECT_FALSE(message.empty());
    EXPECT_THROW(FiltreValideRecord(famille, true, message), EUtil_DB_SQL_Exception);
    famille.CourrielFacturation.clear();
    EXPECT_TRUE(FiltreValideRecord(famille, true, message)) << "an empty address is allowed";
}

TEST(TUtilSynopseTest, FillsARecordFromARow)
{
    // One column for each conversion: the text "NULL" ends up empty, a decimal comma is accepted,
    // a null leaves the optional without a value, and the column unknown to the record is passed
    // over without an error.
    const TDataRow row = {{"ID", Value(12)},        {"Libelle", Value("NULL")}, {"Montant", Value("1,5")},
                          {"Piece", Value::Null()}, {"Inconnu", Value(1)},      {"Scan", Value("\x01\x02")}};
    const auto record = TUtilSynopse::RowToSQLRecord(row, TSQLLigne::StaticClass());
    const auto& ligne = static_cast<const TSQLLigne&>(*record);
    EXPECT_EQ(ligne.ID, 12);
    EXPECT_EQ(ligne.Libelle, "");
    // The raw value of Money counts ten-thousandths: 1.5 gives 15000.
    EXPECT_EQ(ligne.Montant, foundation::Money::FromRaw(15000));
    EXPECT_FALSE(ligne.Piece.has_value());
    EXPECT_EQ(ligne.Scan, (foundation::Bytes{1, 2}));
}

class TUtilSynopseBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rest_ = std::make_unique<TSQLRestLocal>((folder_.path() / "b.s3db").string(), LedgerModel());
        rest_->CreateMissingTables();
    }
    int Count(const std::string& sql) { return static_cast<int>(rest_->OneFieldValue(sql)->ToInt64()); }

    // Members are destroyed in reverse order, so the store is released before the folder that
    // holds its file. Swapping the two would reverse that.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<TSQLRestLocal> rest_;
};

TEST_F(TUtilSynopseBaseTest, StampsTheRowsThatLackATime)
{
    TSQLLigne a, b;
    rest_->Add(a);
    rest_->Add(b);
    // Row 1 loses one stamp and row 2 both. Row 1 then shows that a Created already present
    // survives the stamping.
    rest_->Execute("UPDATE Ligne SET Modified=NULL WHERE ID=1");
    rest_->Execute("UPDATE Ligne SET Created=NULL, Modified=NULL WHERE ID=2");
    TSQLLigne before;
    rest_->Retrieve(1, before);
    TUtilSynopse::InitRecordTimed(*rest_, TSQLLigne::StaticClass());
    EXPECT_EQ(Count("SELECT count(*) FROM Ligne WHERE Created IS NULL OR Modified IS NULL"), 0);
    TSQLLigne after;
    rest_->Retrieve(1, after);
    EXPECT_EQ(after.Created, before.Created);
    // Outside a transaction the batch size asked for comes back; inside an open one the answer is
    // 0.
    EXPECT_EQ(BatchTransactionParLigne(*rest_, 5000), 5000u);
    rest_->TransactionBegin();
    EXPECT_EQ(BatchTransactionParLigne(*rest_, 5000), 0u);
    rest_->RollBack();
}

TEST_F(TUtilSynopseBaseTest, RebuildsATableKeepingRowsAndIndexes)
{
    for (const char* libelle : {"a", "b", "c"}) {
        TSQLLigne ligne;
        ligne.Libelle = libelle;
        rest_->Add(ligne);
    }
    // The gap is deliberate: a copy that renumbered the rows would give "c" the ID 2 instead of 3.
    rest_->Execute("DELETE FROM Ligne WHERE ID=2");
    TUtilSynopse::RebuildTable(*rest_, TSQLLigne::StaticClass());
    EXPECT_EQ(rest_->ExecuteJson("SELECT ID, Libelle FROM Ligne ORDER BY ID"),
              "[{\"ID\":1,\"Libelle\":\"a\"},{\"ID\":3,\"Libelle\":\"c\"}]");
    EXPECT_EQ(Count("SELECT count(*) FROM pragma_index_list('Ligne')"), 3);
    EXPECT_EQ(Count("SELECT count(*) FROM sqlite_master WHERE name='tmpLigne'"), 0);
}

TEST_F(TUtilSynopseBaseTest, AFailedRebuildLeavesTheTableAsItWas)
{
    TSQLLigne ligne;
    rest_->Add(ligne);
    rest_->Execute("CREATE TABLE tmpLigne (x)"); // the rename cannot happen
    EXPECT_THROW(TUtilSynopse::RebuildTable(*rest_, TSQLLigne::StaticClass()), EQDConnection);
    // The error must also close the transaction of the rebuild; the row and the three indexes are
    // then still those from before.
    EXPECT_FALSE(rest_->InTransaction());
    EXPECT_EQ(Count("SELECT count(*) FROM Ligne"), 1);
    EXPECT_EQ(Count("SELECT count(*) FROM pragma_index_list('Ligne')"), 3);
}

TEST_F(TUtilSynopseBaseTest, DropsTemporaryTablesByTheirExactPrefix)
{
    rest_->Execute("CREATE TABLE tmp_a (x)");
    rest_->Execute("CREATE TABLE tmpXb (x)");
    rest_->Execute("CREATE TABLE \"tmp_\"\"c\" (x)");
    // In LIKE an underscore stands for any character, so a plain pattern would take tmpXb too. The
    // table with a quote in its name checks that the name is quoted again when it is dropped.
    TUtilSynopse::DropTmpTable(*rest_, "tmp_");
    EXPECT_EQ(rest_->DB().FirstColumnTexts("SELECT name FROM sqlite_master WHERE name LIKE 'tmp%'"),
              std::vector<std::string>{"tmpXb"});
}

TEST_F(TUtilSynopseBaseTest, UpdatesTheIndexesOfATable)
{
    rest_->Execute("CREATE INDEX Extra ON Ligne(Libelle)");
    rest_->Execute("DROP INDEX NDXLigneOrigine");
    // The table starts with one index too many and one missing; the update has to drop Extra and
    // create NDXLigneOrigine again.
    TUtilSynopse::UpdateTableIndex(*rest_, 2);
    EXPECT_EQ(rest_->DB().FirstColumnTexts("SELECT name FROM pragma_index_list('Ligne') ORDER BY name"),
              (std::vector<std::string>{"NDXLigneExercice", "NDXLigneOrigine", "NDXLigneversion"}));
}

TEST_F(TUtilSynopseBaseTest, ReadsTheValuesOfOneColumn)
{
    TSQLExercice a, b;
    rest_->Add(a);
    rest_->Add(b);
    std::vector<std::int64_t> ids = {99};
    // A query with two columns is refused and leaves the caller's list alone, hence the 99 still
    // there. A query that succeeds replaces the old content instead of adding to it.
    EXPECT_FALSE(TUtilSynopse::OneFieldValues(*rest_, "SELECT ID, Intitule FROM Exercice", ids));
    EXPECT_EQ(ids, std::vector<std::int64_t>{99});
    EXPECT_TRUE(TUtilSynopse::OneFieldValues(*rest_, "SELECT ID FROM Exercice ORDER BY ID", ids));
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2}));
}

} // namespace
} // namespace ardela::data
