// The same scenarios through the in-process store (kind 7) and through the stand-in server
// (kind 8): the two kinds must behave alike for everything above the connection.
#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_batch.h"
#include "data/stores/sql_rest_local.h"
#include "testing/data/orm_test_records.h"
#include "testing/data/standin_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::data {
namespace {

using namespace ardela::data::testing;
using foundation::Money;
using foundation::Value;

// Chooses the store that SetUp builds; the test bodies themselves stay the same for both.
enum class Kind { Local, Http };

class OrmKindsTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (GetParam() == Kind::Local) {
            connection_ = TQDConnection::CreateLocal((folder_.path() / "ledger.s3db").string());
            connection_->Model = LedgerModelWithUsers();
        } else {
            standin_ = std::make_unique<StandinFixture>();
            connection_ = standin_->Connection();
        }
        connection_->Connect();
    }

    // Dereferences the client without a check, so it may be used only once SetUp has connected.
    TSQLRest& Rest() { return *connection_->RestClient(); }

    // Counts by reading the records themselves, so the clause and its values take the same path as
    // in a normal read. An empty clause counts every row, and an error in the clause reaches the
    // caller.
    std::size_t CountOf(const std::string& where, const std::vector<Value>& values)
    {
        return Rest().RetrieveList(TSQLLigne::StaticClass(), where, values).size();
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<StandinFixture> standin_;
    std::unique_ptr<TQDConnection> connection_;
};

TEST_P(OrmKindsTest, EveryColumnConventionComesBackAsWritten)
{
    TSQLExercice exercice;
    exercice.Intitule = "2024";
    const TID year = Rest().Add(exercice);
    // The label mixes an apostrophe, accents, a colon, a percent sign, double quotes and a
    // question mark, which have a meaning of their own in SQL, in JSON or in the placeholders.
    TSQLLigne ligne = Ligne(year, "Don de l'été : 100% \"net\" ?", 0);
    // Raw units are ten-thousandths, so this is -12345.6789: all four decimals are in use and a
    // rounding on the way would show.
    ligne.Montant = Money::FromRaw(-123456789);
    ligne.Taux = 0.055;
    ligne.DateEcriture = foundation::EncodeDateTime(2024, 3, 15, 10, 30, 0, 0);
    ligne.Pointee = true;
    ligne.Nature = TNature::naVente;
    ligne.Natures = {TNature::naDon, TNature::naVente};
    ligne.Piece = 42;
    // a blob that starts like the wire's blob mark, with a zero byte
    ligne.Scan = {0xEF, 0xBF, 0xB0, 0, 255};
    ligne.Data = nlohmann::json{{"a", {1, "deux"}}};
    // Add completes the record it is given as well as answering the ID: the version and the
    // creation date checked below were set by the call.
    const TID id = Rest().Add(ligne);
    EXPECT_GT(id, 0);
    EXPECT_GT(ligne.version.value, 0) << "the store's version comes back into the record";
    EXPECT_FALSE(ligne.Created.IsNoDate());

    TSQLLigne read;
    ASSERT_TRUE(Rest().Retrieve(id, read));
    EXPECT_EQ(read.Exercice.value, year);
    EXPECT_EQ(read.Libelle, ligne.Libelle);
    EXPECT_EQ(read.Montant, Money::FromRaw(-123456789));
    EXPECT_DOUBLE_EQ(read.Taux, 0.055);
    EXPECT_EQ(read.DateEcriture, ligne.DateEcriture);
    EXPECT_TRUE(read.Pointee);
    EXPECT_EQ(read.Nature, TNature::naVente);
    EXPECT_TRUE(read.Natures.Contains(TNature::naVente));
    EXPECT_FALSE(read.Natures.Contains(TNature::naCotisation));
    EXPECT_EQ(read.Piece, 42);
    // Never assigned, so it must come back as no value and not as zero or an empty text.
    EXPECT_FALSE(read.Note.has_value());
    EXPECT_EQ(read.Data, ligne.Data);
    EXPECT_EQ(read.version.value, ligne.version.value);
    EXPECT_EQ(read.Created, ligne.Created);
    EXPECT_TRUE(read.Scan.empty()) << "blobs are read on demand";
    Rest().RetrieveBlobFields(read);
    EXPECT_EQ(read.Scan, ligne.Scan);
    // A row that does not exist is answered by false, not by an error.
    EXPECT_FALSE(Rest().Retrieve(id + 100, read));
}

TEST_P(OrmKindsTest, UpdatesChosenColumnsAndDeletesInCascade)
{
    TSQLExercice exercice;
    Rest().Add(exercice);
    TSQLLigne ligne = Ligne(exercice.ID, "avant", 100);
    Rest().Add(ligne);
    const auto firstVersion = ligne.version.value;
    ligne.Libelle = "après";
    // Changed in memory only: Update below names Libelle alone, so the stored amount must stay at
    // 100 cents.
    ligne.Montant = Money::FromCents(999);
    Rest().Update(ligne, {"Libelle"});
    // The new version is written back into the record, even when only some columns are saved.
    EXPECT_GT(ligne.version.value, firstVersion);
    TSQLLigne read;
    ASSERT_TRUE(Rest().Retrieve("Libelle=?", {Value("après")}, read));
    EXPECT_EQ(read.Montant, Money::FromCents(100)) << "a column not named is not written";
    EXPECT_THROW(Rest().Update(ligne, {"Inconnue"}), EQDConnection);
    TSQLLigne ghost = Ligne(exercice.ID, "fantôme", 1);
    ghost.ID = 4242;
    // Updating a row that does not exist raises an error, whereas deleting one, at the end of this
    // test, only answers false.
    EXPECT_THROW(Rest().Update(ghost), EQDConnection);

    EXPECT_TRUE(Rest().Delete(TSQLExercice::StaticClass(), exercice.ID));
    EXPECT_FALSE(Rest().Retrieve(ligne.ID, read)) << "the line goes with its fiscal year";
    EXPECT_FALSE(Rest().Delete(TSQLExercice::StaticClass(), exercice.ID));
}

TEST_P(OrmKindsTest, ASaveFromACopyReadBeforeAnotherSaveIsRefused)
{
    TSQLExercice exercice;
    Rest().Add(exercice);
    TSQLLigne ligne = Ligne(exercice.ID, "lue par deux", 100);
    Rest().Add(ligne);
    TSQLLigne premiere;
    TSQLLigne seconde;
    ASSERT_TRUE(Rest().Retrieve(ligne.ID, premiere));
    ASSERT_TRUE(Rest().Retrieve(ligne.ID, seconde));
    premiere.Libelle = "première";
    Rest().Update(premiere);
    seconde.Montant = Money::FromCents(1);
    try {
        // Both copies were read at the same version. The save of premiere raised the one in the
        // store, so seconde now holds an older one and its full write is refused; otherwise it
        // would put back the old label.
        Rest().Update(seconde);
        ADD_FAILURE() << "the stale copy undid the first save";
    } catch (const EQDConnection& e) {
        EXPECT_NE(std::string(e.what()).find("modifié par un autre utilisateur"), std::string::npos)
            << e.what();
        // The code lets a caller recognise a stale copy without reading the message, whichever
        // store raised it.
        EXPECT_EQ(e.code(), kCodeCopiePerimee) << "on both kinds";
    }
    TSQLLigne lu;
    ASSERT_TRUE(Rest().Retrieve(ligne.ID, lu));
    EXPECT_EQ(lu.Libelle, "première");
    EXPECT_EQ(lu.Montant, Money::FromCents(100));
    // the copy that saved goes on saving: it holds the row's version
    premiere.Libelle = "encore";
    EXPECT_NO_THROW(Rest().Update(premiere));
    // seconde still holds its old version here, so a write of named columns is not held to the
    // version check.
    EXPECT_NO_THROW(Rest().Update(seconde, {"Montant"})) << "a write of chosen columns writes only them";
}

TEST_P(OrmKindsTest, WhereClauseValuesStayValues)
{
    // Each text is stored through a bound value, so the quote in O'Brien and the lone question
    // mark arrive unchanged. In the empty table the rows take the IDs 1 to 4.
    for (const char* libelle : {"Dupont", "Durand", "O'Brien", "?"}) {
        TSQLLigne ligne = Ligne(1, libelle, 10);
        Rest().Add(ligne);
    }
    EXPECT_EQ(CountOf("Libelle like ?", {Value("Du%")}), 2u);
    EXPECT_EQ(CountOf("Libelle=?", {Value("O'Brien")}), 1u);
    EXPECT_EQ(CountOf("Libelle=:('O''Brien'):", {}), 1u);
    // Finds Durand through the value and the row labelled "?" through the literal. Counting the
    // quoted mark as a parameter would ask for a second value and fail.
    EXPECT_EQ(CountOf("Libelle=? OR Libelle='?'", {Value("Durand")}), 2u) << "a '?' literal is no parameter";
    // Pasted into the text, this value would make the clause true for every row; bound, it is just
    // a label that no row has.
    EXPECT_EQ(CountOf("Libelle=?", {Value("x' OR '1'='1")}), 0u);
    // Value() is null, and only IS matches null in SQL: with "=" the clause would find nothing.
    // All four rows have this amount and no Piece.
    EXPECT_EQ(CountOf("Montant=? AND Piece IS ?", {Value(Money::FromCents(10)), Value()}), 4u);
    const auto partial = Rest().RetrieveList(TSQLLigne::StaticClass(), "ID=?", {Value(1)}, "ID,Libelle");
    ASSERT_EQ(partial.size(), 1u);
    EXPECT_EQ(static_cast<TSQLLigne&>(*partial[0]).Libelle, "Dupont");
    // A column that was not asked for keeps the default of a new record, which looks the same as a
    // stored zero, so such a partial record is no basis for a full update.
    EXPECT_EQ(static_cast<TSQLLigne&>(*partial[0]).Montant, Money()) << "only the asked columns are read";
    EXPECT_THROW(CountOf("Libelle=?", {}), EQDConnection);
    EXPECT_THROW(Rest().RetrieveList(TSQLLigne::StaticClass(), "", {}, "Inconnue"), EQDConnection);
}

TEST_P(OrmKindsTest, BatchesAnswerTheirIdsAndRollBackWhenOneFails)
{
    TSQLLigne kept = Ligne(1, "déjà là", 1);
    Rest().Add(kept);
    TSQLBatch batch(Rest(), TSQLLigne::StaticClass());
    for (int i = 0; i < 3; ++i) {
        batch.Add(Ligne(1, "ligne " + std::to_string(i), i));
    }
    // A record with no field filled in is still added and takes an ID, 5 here.
    batch.Add(TSQLLigne(), false);
    kept.Libelle = "changée";
    batch.Update(kept, {"Libelle"});
    // The row with ID 2 is the first one this batch adds, so the deletion works only if the
    // operations run in the order they were given.
    batch.Delete(kept.ID + 1);
    // Only the additions answer an ID: six operations, four IDs. The 2 is listed although its row
    // is deleted later in the batch.
    EXPECT_EQ(Rest().BatchSend(batch), (std::vector<TID>{2, 3, 4, 5}));
    // One row before the batch, four added and one deleted leave four.
    EXPECT_EQ(CountOf("", {}), 4u);
    TSQLLigne read;
    ASSERT_TRUE(Rest().Retrieve(kept.ID, read));
    EXPECT_EQ(read.Libelle, "changée");
    ASSERT_TRUE(Rest().Retrieve(3, read));
    EXPECT_FALSE(read.Created.IsNoDate()) << "the store stamps the rows of a batch";

    batch.Add(Ligne(1, "a", 1));
    TSQLLigne ghost = Ligne(1, "fantôme", 1);
    ghost.ID = 4242;
    // The missing row makes the batch fail after "a" was added, so the count of 4 below shows that
    // the addition was undone, on both kinds.
    batch.Update(ghost);
    EXPECT_THROW(Rest().BatchSend(batch), EQDConnection);
    EXPECT_EQ(CountOf("", {}), 4u) << "the failing batch left nothing";
}

TEST_P(OrmKindsTest, RunsSqlAndAnswersResultTables)
{
    // The values go to the names in the order these appear in the text: :l, :m, then :p.
    ASSERT_TRUE(connection_->ExecSQL("INSERT INTO Ligne (Libelle, Montant, Piece) VALUES (:l, :m, :p)",
                                     {Value("Don \"anonyme\""), Value(Money::FromCents(1050)), Value(7)}));
    // The amount of 1050 cents comes back as the number 10.5, without a trailing zero, and a null
    // stays a JSON null.
    EXPECT_EQ(
        Rest().ExecuteJson("SELECT ID, Libelle, Montant, Piece, Note FROM Ligne WHERE Montant > :(10):"),
        "[{\"ID\":1,\"Libelle\":\"Don \\\"anonyme\\\"\",\"Montant\":10.5,\"Piece\":7,\"Note\":null}]");
    // Even with no rows the compact form still lists its columns.
    EXPECT_EQ(Rest().ExecuteJson("SELECT ID FROM Ligne WHERE Montant > :(100):", false),
              "{\"fieldCount\":1,\"values\":[\"ID\"],\"rowCount\":0}");
    EXPECT_EQ(connection_->ValueFromSQL("SELECT Libelle FROM Ligne WHERE Piece = :p", {Value(7)}, Value(""))
                  .ToText(),
              "Don \"anonyme\"");
    // No row gives an empty optional, so a caller can tell "nothing found" from a value that was
    // found.
    EXPECT_FALSE(Rest().OneFieldValue("SELECT ID FROM Ligne WHERE ID > 5").has_value());
    const auto ids = Rest().OneFieldValues("SELECT ID FROM Ligne");
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(ids->size(), 1u);
    // Two columns are refused with an empty optional; taking the first one silently would hide a
    // mistake in the query.
    EXPECT_FALSE(Rest().OneFieldValues("SELECT ID, Libelle FROM Ligne").has_value());
    EXPECT_THROW(connection_->ExecSQL("INSERT INTO Inconnue VALUES (1)", {}), EQDConnection);
    EXPECT_THROW(Rest().ExecuteJson("SELECT FROM"), EQDConnection);
}

TEST_P(OrmKindsTest, ATextOfSeveralStatementsIsRefusedUnlessItIsAScriptFile)
{
    TSQLExercice exercice;
    Rest().Add(exercice);
    TSQLLigne ligne = Ligne(exercice.ID, "a", 100);
    Rest().Add(ligne);
    // Both tables are counted because the statements in the texts below aim at both: either one
    // running alone would change the pair.
    const auto rows = [&] {
        return std::make_pair(Rest().OneFieldValue("SELECT count(*) FROM Exercice")->ToInt64(),
                              Rest().OneFieldValue("SELECT count(*) FROM Ligne")->ToInt64());
    };
    for (const std::string sql :
         {"DELETE FROM Ligne; DELETE FROM Exercice", "DELETE FROM Ligne;DELETE FROM Exercice;",
          "DELETE FROM Ligne; /* fin */ ; DELETE FROM Exercice -- fin"}) {
        EXPECT_THROW(Rest().Execute(sql), EQDConnection) << sql;
        EXPECT_THROW(connection_->ExecSQL(sql, {}), EQDConnection) << sql;
        // The leading SELECT changes no data, so this also checks that a text opening with a read
        // is refused when writes follow it.
        EXPECT_THROW(Rest().ExecuteJson("SELECT 1; " + sql), EQDConnection) << sql;
        EXPECT_EQ(rows(), std::make_pair(std::int64_t{1}, std::int64_t{1})) << "nothing ran: " << sql;
    }
    EXPECT_NO_THROW(Rest().Execute("UPDATE Ligne SET Libelle = 'b'; -- fin ; \n /* ; */ ;"));

    // The two values are shared out over the whole script: :l takes the first in one statement and
    // :i the second in another. In the last line ':l;' is a quoted text, so it takes no value and
    // its semicolon ends nothing.
    const auto script = folder_.Write("script.sql", "UPDATE Ligne SET Libelle = :l;\r\n"
                                                    "-- the second one\r\n"
                                                    "INSERT INTO Exercice (Intitule) VALUES (:i);\r\n"
                                                    "INSERT INTO Exercice (Intitule) VALUES (':l;');\r\n");
    EXPECT_TRUE(connection_->ExecSQLFile(script.string(), {Value("c;d"), Value("2025")}));
    // The semicolon came in with a bound value, after the script had been cut, so it stays part of
    // the text.
    EXPECT_EQ(Rest().OneFieldValue("SELECT Libelle FROM Ligne")->ToText(), "c;d");
    // ID > 1 leaves out the fiscal year added at the start of the test, so only the two rows of
    // the script are joined.
    EXPECT_EQ(Rest().OneFieldValue("SELECT group_concat(Intitule, '|') FROM Exercice WHERE ID > 1")->ToText(),
              "2025|:l;");
    EXPECT_TRUE(connection_->ExecSQLFileDirect(
        folder_.Write("direct.sql", "DELETE FROM Ligne; DELETE FROM Exercice WHERE ID > 1;").string()));
    // The direct form runs both statements of its file: no line is left, and only the first fiscal
    // year remains.
    EXPECT_EQ(rows(), std::make_pair(std::int64_t{1}, std::int64_t{0}));

    const auto failing =
        folder_.Write("failing.sql", "DELETE FROM Exercice; INSERT INTO Inconnue VALUES (1); SELECT 1");
    try {
        connection_->ExecSQLFile(failing.string());
        ADD_FAILURE() << "nothing raised";
    } catch (const EQDConnection& e) {
        // Instructions are counted from 1, so the INSERT into the unknown table is number 2 of 3.
        // The message names the file and the position, as the SQL error alone would not say where
        // in the script it happened.
        EXPECT_THAT(e.what(),
                    ::testing::StartsWith("Instruction 2 sur 3 du fichier \"" + failing.string() + "\" : "));
    }
    // the transactions of the HTTP kind do nothing: what ran before the failure stays
    EXPECT_EQ(rows().first, GetParam() == Kind::Local ? 1 : 0);
}

TEST_P(OrmKindsTest, KnowsTheTablesOfTheBase)
{
    const auto tables = Rest().TableNames();
    for (const char* table : {"Exercice", "Ligne", "UtilisateurBase"}) {
        // Looks for each name without comparing the whole list, since a store may hold other
        // tables besides these.
        EXPECT_NE(std::find(tables.begin(), tables.end(), table), tables.end()) << table;
    }
    // The table is named Ligne: the lookup ignores case, and so does the one for views below.
    EXPECT_TRUE(connection_->QDStatement().TableExist("ligne"));
    EXPECT_FALSE(connection_->QDStatement().TableExist("Inconnue"));
    ASSERT_TRUE(connection_->ExecSQL("CREATE VIEW VueLignes AS SELECT ID, Libelle FROM Ligne", {}));
    EXPECT_TRUE(connection_->QDStatement().ViewExist("vuelignes"));
    // A table is not reported as a view, although the name exists in the base.
    EXPECT_FALSE(connection_->QDStatement().ViewExist("Ligne"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OrmKindsTest, ::testing::Values(Kind::Local, Kind::Http),
                         [](const ::testing::TestParamInfo<Kind>& caseInfo) {
                             // GoogleTest adds this text to the name of each test, where it
                             // accepts only letters, digits and underscores and needs a different
                             // one for each parameter.
                             return caseInfo.param == Kind::Local ? "SynopseLocal" : "SynopseHTTP";
                         });

} // namespace
} // namespace ardela::data
