// The table transfer tools through both kinds of connection: files in, files out, copies, and
// what a failed import leaves behind.
#include "session/reference/table_transfer.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_synopse_statement_http.h"
#include "data/model/sql_piste_audit.h"
#include "data/model/sql_table_with_perso.h"
#include "data/orm/sql_batch.h"
#include "data/signatures/signature_service.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ardela::session::testing {

// A reference table with a column of every kind that transfer files carry.
class TSQLDeviseEssai : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLDeviseEssai, data::TSQLRecord)

public:
    std::string Pays;
    std::string AlphabeticCode;
    std::int64_t NumericCode = 0;
    double Taux = 0;
    bool Active = false;
    foundation::TDateTime Depuis;
    foundation::TSQLRawBlob Symbole;
};

// A single-column table without user-defined fields, which lets the tests see an fp_ column
// refused. It sits second in MakeModel, and one test relies on that index.
class TSQLMotEssai : public data::TSQLRecord {
    ARDELA_PERSISTENT(TSQLMotEssai, data::TSQLRecord)

public:
    std::string Mot;
};

// A table with user-defined fields.
class TSQLPersonneEssai : public data::TSQLTableWithPerso {
    ARDELA_PERSISTENT(TSQLPersonneEssai, data::TSQLTableWithPerso)

public:
    std::string Nom;
};

// The names given here are the keys of the JSON lines and the headers of the CSV files. The export
// is compared byte for byte with kDevises, which lists ID and then the columns in this order, so
// renaming or moving one means changing kDevises too.
ARDELA_DEFINE_PERSISTENT(TSQLDeviseEssai)
{
    c.Add("Pays", &TSQLDeviseEssai::Pays).Size(60);
    c.Add("AlphabeticCode", &TSQLDeviseEssai::AlphabeticCode).Size(3);
    c.Add("NumericCode", &TSQLDeviseEssai::NumericCode);
    c.Add("Taux", &TSQLDeviseEssai::Taux);
    c.Add("Active", &TSQLDeviseEssai::Active);
    c.Add("Depuis", &TSQLDeviseEssai::Depuis);
    c.Add("Symbole", &TSQLDeviseEssai::Symbole);
}

ARDELA_DEFINE_PERSISTENT(TSQLMotEssai)
{
    c.Add("Mot", &TSQLMotEssai::Mot).Size(200);
}

ARDELA_DEFINE_PERSISTENT(TSQLPersonneEssai)
{
    c.Add("Nom", &TSQLPersonneEssai::Nom);
}

namespace {

using ardela::testing::ScriptedInteraction;
using ardela::testing::TempFolder;
using data::TID;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The order of the classes is part of the contract: SetNoCreateMissingTable(1, true) means
// TSQLMotEssai because it comes second. Each call builds a new model, so a test can alter its own
// before connecting without touching the one held by connection_.
std::shared_ptr<data::TSQLModel> MakeModel()
{
    return std::make_shared<data::TSQLModel>(
        std::vector<const foundation::ClassDescriptor*>{
            &TSQLDeviseEssai::StaticClass(), &TSQLMotEssai::StaticClass(), &TSQLPersonneEssai::StaticClass()},
        "BP");
}

// Two rows as the export writes them: Windows-1252 ("é" is one byte), a character Windows-1252
// lacks as a JSON escape, the blob mark escaped the same way, CR LF.
const std::string kDevises =
    "{\"ID\":5,\"Pays\":\"La R\xE9"
    "union\",\"AlphabeticCode\":\"EUR\",\"NumericCode\":978,\"Taux\":1.0,"
    "\"Active\":1,\"Depuis\":\"1999-01-01T10:30:00\",\"Symbole\":\"\\ufff0AQID\"}\r\n"
    "{\"ID\":9,\"Pays\":\"Pologne \\u0142\",\"AlphabeticCode\":\"PLN\",\"NumericCode\":985,\"Taux\":4.25,"
    "\"Active\":0,\"Depuis\":\"\",\"Symbole\":\"\\ufff0\"}\r\n";
const std::string kMots = "{\"ID\":1,\"Mot\":\"Don\"}\r\n";

// Binary mode keeps the CR LF and the Windows-1252 bytes as they are on disk, which the
// comparisons with kDevises need. A file that cannot be opened gives an empty string, as an empty
// file does.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The parameter of the suite: Local opens a base file in base_, Http goes through a
// StandinFixture. Connect is where the two differ; the test bodies are the same for both.
enum class Kind { Local, Http };

class TableTransferTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override { connection_ = Connect(MakeModel(), "bp.s3db"); }

    // Opens a connection ready for writing, on a base of its own at each call, so a test can hold
    // a source and a target together. The file name serves the Local kind; with Http it is not
    // used.
    std::unique_ptr<data::TQDConnection> Connect(std::shared_ptr<const data::TSQLModel> model,
                                                 const std::string& file)
    {
        std::unique_ptr<data::TQDConnection> connection;
        if (GetParam() == Kind::Local) {
            connection = data::TQDConnection::CreateLocal((base_.path() / file).string());
            // The model has to be in place before Connect() runs below; a model altered by the
            // test must therefore be altered before it is passed in.
            connection->Model = std::move(model);
        } else {
            // The fixture goes into a member and not a local, because the connection is obtained
            // from it and is used long after this function returns.
            standins_.push_back(std::make_unique<data::testing::StandinFixture>(std::move(model)));
            connection = standins_.back()->Connection();
        }
        connection->Connect();
        // a base without users is written by the server's operator only, as the tools log in
        data::IdentifieOperateur(*connection);
        return connection;
    }

    data::TSQLRest& Rest() { return *connection_->RestClient(); }

    // An empty filter reads the whole table. Callers compare the result with ElementsAre, so the
    // order in which rows come back counts as well as the IDs.
    std::vector<TID> Ids(const foundation::ClassDescriptor& table)
    {
        std::vector<TID> ids;
        for (const auto& row : Rest().RetrieveList(table, {}, {})) {
            ids.push_back(row->ID);
        }
        return ids;
    }

    // An id of 0 lets the base choose the next free one, and the ID really used is returned; any
    // other value passed by the tests is kept as given.
    TID AddDevise(const std::string& code, TID id)
    {
        TSQLDeviseEssai devise;
        devise.ID = id;
        devise.AlphabeticCode = code;
        return Rest().Add(devise, true, true);
    }

    TempFolder base_;
    TempFolder files_;
    std::vector<std::unique_ptr<data::testing::StandinFixture>> standins_;
    std::unique_ptr<data::TQDConnection> connection_;
    // Messages shown by the tools are collected here and accumulate over a whole test. Tests look
    // at the first or last one, or compare the count before and after a call.
    ScriptedInteraction interaction_;
};

TEST_P(TableTransferTest, ImportThenExportOfAFolderGivesTheSameFiles)
{
    // The odd names are deliberate input. The lower-case motessai.JSON must still find its table
    // and come back as MotEssai.json, while a .txt file and a JSON file naming no table of the
    // model must be passed over without stopping the rest.
    files_.Write("in/DeviseEssai.json", kDevises);
    files_.Write("in/motessai.JSON", kMots);
    files_.Write("in/notes.txt", "rien");
    files_.Write("in/Inconnue.json", "{\"ID\":1}\r\n");
    // The second turn imports over the rows of the first, in batch mode. Finding 5 and 9 again
    // shows that the old rows made way, since the same IDs could not be added beside them.
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched);
        ImportTablesDepuisRepertoire(*connection_, (files_.path() / "in").string(), batched);
        EXPECT_THAT(Ids(TSQLDeviseEssai::StaticClass()), ElementsAre(5, 9));

        const auto out = files_.path() / (batched ? "out-batch" : "out");
        ExportTablesVersJSON(Rest(), out.string());
        EXPECT_EQ(ReadFile(out / "DeviseEssai.json"), kDevises);
        EXPECT_EQ(ReadFile(out / "MotEssai.json"), kMots);
        EXPECT_EQ(ReadFile(out / "PersonneEssai.json"), "");
        EXPECT_FALSE(std::filesystem::exists(out / "Inconnue.json"));
    }
    TSQLDeviseEssai euro;
    ASSERT_TRUE(Rest().Retrieve(5, euro));
    // Blob fields are fetched by a separate call before Symbole is compared. The AQID that follows
    // the mark in the file is Base64 for the bytes 1, 2, 3.
    Rest().RetrieveBlobFields(euro);
    EXPECT_EQ(euro.Pays, "La R\xC3\xA9union");
    EXPECT_EQ(euro.Symbole, (foundation::Bytes{1, 2, 3}));
    EXPECT_TRUE(euro.Active);
    TSQLDeviseEssai zloty;
    ASSERT_TRUE(Rest().Retrieve(9, zloty));
    EXPECT_EQ(zloty.Pays, "Pologne \xC5\x82");
    EXPECT_EQ(interaction_.asked().back().text, "Fait");
}

TEST_P(TableTransferTest, ReimportLeavesTheFileRowsOnlyWithTheirIds)
{
    // Neither 1 nor 12 is in the file, so both rows must be gone after an import whose third
    // argument asks for the table to be emptied first. The file is then loaded twice to show that
    // its own IDs do not clash with themselves.
    AddDevise("USD", 1);
    AddDevise("GBP", 12);
    const auto file = files_.Write("DeviseEssai.json", kDevises).string();
    ImportTableFichier(*connection_, file, true, true, nullptr);
    ImportTableFichier(*connection_, file, true, true, nullptr);
    EXPECT_THAT(Ids(TSQLDeviseEssai::StaticClass()), ElementsAre(5, 9));
    // ID 12 was in use before the import, yet the next one is 10: numbering restarts from 9, the
    // highest ID still in the table.
    EXPECT_EQ(AddDevise("CHF", 0), 10) << "new IDs follow the file's";

    // Without ForceID the rows take new IDs.
    ImportTableFichier(*connection_, file, true, false, nullptr);
    // The count alone is checked, since the base picks the IDs. The table held 5, 9 and 10
    // beforehand; without the emptying there would be five rows.
    EXPECT_EQ(Ids(TSQLDeviseEssai::StaticClass()).size(), 2U);
}

TEST_P(TableTransferTest, AFailedImportLeavesTheTableAsItWas)
{
    struct Case {
        const char* what;
        std::string content;
    };
    // The cases fail at different moments: while reading the second line, while the base adds the
    // second row, and while converting a field. In the first two a good row with ID 3 comes first,
    // so a partly kept import would show up as an extra ID.
    const std::vector<Case> cases = {
        {"a line that is no JSON", "{\"ID\":3,\"AlphabeticCode\":\"AAA\"}\r\n{\"ID\":4,\r\n"},
        {"an ID given twice, refused by the base", "{\"ID\":3,\"AlphabeticCode\":\"AAA\"}\r\n"
                                                   "{\"ID\":3,\"AlphabeticCode\":\"BBB\"}\r\n"},
        {"a blob that is neither Base64 nor hexadecimal", "{\"ID\":3,\"Symbole\":\"abc\"}\r\n"},
    };
    AddDevise("USD", 1);
    AddDevise("GBP", 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        files_.Write("in/DeviseEssai.json", c.content);
        const auto file = (files_.path() / "in" / "DeviseEssai.json").string();
        // Called for one file, the import lets the exception reach the caller. The folder import
        // below turns the same failure into a single message and returns normally.
        EXPECT_THROW(ImportTableFichier(*connection_, file, true, true, nullptr), foundation::Error);
        EXPECT_THAT(Ids(TSQLDeviseEssai::StaticClass()), ElementsAre(1, 2));

        for (const bool batched : {false, true}) {
            // The count is taken anew each time because messages from earlier cases remain in the
            // list. Exactly one more is allowed, so a failure followed by a closing message would
            // not pass.
            const auto before = interaction_.asked().size();
            ImportTablesDepuisRepertoire(*connection_, (files_.path() / "in").string(), batched);
            ASSERT_EQ(interaction_.asked().size(), before + 1);
            EXPECT_THAT(interaction_.asked().back().text, HasSubstr("c'est mal passé"));
            EXPECT_THAT(Ids(TSQLDeviseEssai::StaticClass()), ElementsAre(1, 2));
        }
    }
    // Matching IDs would not reveal rows whose contents were lost on the way, so one value is read
    // back too.
    TSQLDeviseEssai kept;
    ASSERT_TRUE(Rest().Retrieve(2, kept));
    EXPECT_EQ(kept.AlphabeticCode, "GBP");
}

TEST_P(TableTransferTest, ACsvLineWithABadFieldIsShownAndTheOthersLoad)
{
    AddDevise("USD", 1);
    const auto file = files_.Write("DeviseEssai.csv", "ID;Pays;AlphabeticCode;NumericCode;Taux;Depuis\r\n"
                                                      "3;France;EUR;978;1;01/01/1999\r\n"
                                                      "4;Japon;JPY;abc;2;\r\n"
                                                      "6;Inde;INR;356;0,5;32/13/2000\r\n"
                                                      "5;Suisse;CHF;756;1,5;\r\n"
                                                      ";Sans ID;XXX;;;\r\n");
    ImportTableFichier(*connection_, file.string(), true, true, nullptr);
    // A line without ID takes a new one.
    EXPECT_THAT(Ids(TSQLDeviseEssai::StaticClass()), ElementsAre(1, 3, 5, 6))
        << "a CSV never empties the table";
    const auto& asked = interaction_.asked();
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_THAT(asked[0].text, HasSubstr("Import de la ligne 3 en erreur"));
    EXPECT_THAT(asked[1].text, HasSubstr("Import de la ligne 4 en erreur"));
    TSQLDeviseEssai chf;
    ASSERT_TRUE(Rest().Retrieve(5, chf));
    // Decimals in a CSV use a comma: 1,5 is read as 1.5.
    EXPECT_DOUBLE_EQ(chf.Taux, 1.5);
    TSQLDeviseEssai euro;
    ASSERT_TRUE(Rest().Retrieve(3, euro));
    EXPECT_EQ(foundation::YearOf(euro.Depuis), 1999);

    // Without ForceID the ID column is not used.
    ImportTableFichier(*connection_, file.string(), false, false, nullptr);
    // Seven is the four rows already there plus the three good lines, loaded again under new IDs.
    // The two bad lines are refused once more.
    EXPECT_EQ(Ids(TSQLDeviseEssai::StaticClass()).size(), 7U);
}

TEST_P(TableTransferTest, CsvColumnsNamedFpGoToTheUserFields)
{
    const auto file = files_.Write("PersonneEssai.csv", "Nom;fp_couleur\r\nMartin;bleu\r\n");
    ImportTableFichier(*connection_, file.string(), false, false, nullptr);
    const auto rows = Rest().RetrieveList(TSQLPersonneEssai::StaticClass(), {}, {});
    ASSERT_EQ(rows.size(), 1U);
    // RetrieveList hands back rows through their base class. A cast to a reference throws if the
    // row is of another class, which fails the test.
    const auto& personne = dynamic_cast<const TSQLPersonneEssai&>(*rows[0]);
    EXPECT_EQ(personne.Nom, "Martin");
    EXPECT_EQ(personne.PersoGetAsString("fp_couleur", ""), "bleu");

    // A table without user fields refuses the line, not the file.
    const auto mots = files_.Write("MotEssai.csv", "Mot;fp_couleur\r\nDon;bleu\r\n");
    ImportTableFichier(*connection_, mots.string(), false, false, nullptr);
    EXPECT_TRUE(Ids(TSQLMotEssai::StaticClass()).empty());
    EXPECT_THAT(interaction_.asked().back().text, HasSubstr("Import de la ligne 2 en erreur"));
}

TEST_P(TableTransferTest, ATableTheServerCannotReadLeavesAnErrFile)
{
    auto model = MakeModel();
    // Index 1 is MotEssai in the order of MakeModel. The flag is set before Connect so that the
    // base is opened without that table, and reading it then fails during the export.
    model->SetNoCreateMissingTable(1, true);
    auto partial = Connect(model, "partielle.s3db");
    ExportTablesVersJSON(*partial->RestClient(), files_.str());
    EXPECT_TRUE(std::filesystem::exists(files_.path() / "DeviseEssai.json"));
    EXPECT_FALSE(std::filesystem::exists(files_.path() / "MotEssai.json"));
    EXPECT_EQ(ReadFile(files_.path() / "MotEssai.jsonERR"), "");
    EXPECT_THAT(interaction_.asked().front().text, HasSubstr("La table MotEssai est en erreur"));
}

TEST_P(TableTransferTest, CopieTablesCopiesRowsWithTheirIdsAndGoesOnAfterAFailure)
{
    files_.Write("DeviseEssai.json", kDevises);
    files_.Write("MotEssai.json", kMots);
    ImportTablesDepuisRepertoire(*connection_, files_.str(), true);
    auto target = Connect(MakeModel(), "cible.s3db");
    // A row already holding ID 9 in the target makes the copy of DeviseEssai fail on the second
    // row of kDevises. MotEssai comes later in the model and must be copied all the same.
    TSQLDeviseEssai taken;
    taken.ID = 9;
    target->RestClient()->Add(taken, true, true);

    CopieTables(Rest(), *target->RestClient());
    EXPECT_THAT(interaction_.asked().back().text, HasSubstr("Erreur dans le transfert de DeviseEssai"));
    const auto mots = target->RestClient()->RetrieveList(TSQLMotEssai::StaticClass(), {}, {});
    ASSERT_EQ(mots.size(), 1U);
    EXPECT_EQ(mots[0]->ID, 1);

    // Both the row planted above and the one copied by the first run are removed, so the second
    // run meets no ID already taken.
    target->RestClient()->Delete(TSQLDeviseEssai::StaticClass(), 9);
    target->RestClient()->Delete(TSQLMotEssai::StaticClass(), 1);
    CopieTables(Rest(), *target->RestClient());
    TSQLDeviseEssai euro;
    ASSERT_TRUE(target->RestClient()->Retrieve(5, euro));
    target->RestClient()->RetrieveBlobFields(euro);
    EXPECT_EQ(euro.Symbole, (foundation::Bytes{1, 2, 3}));
}

// The generator replaces the default numeric suffix of the test names with Local or Http. Such
// names must be unique and contain no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(BothKinds, TableTransferTest, ::testing::Values(Kind::Local, Kind::Http),
                         [](const auto& param) { return param.param == Kind::Local ? "Local" : "Http"; });

// This case stays out of the parameterised fixture because it needs a model that contains the
// audit table, which MakeModel leaves out.
TEST(TableTransferAuditTest, EmptyingAndImportAreRecordedWhereTheModelKeepsAnAuditTrail)
{
    TempFolder folder;
    auto connection = data::TQDConnection::CreateLocal((folder.path() / "base.s3db").string());
    connection->Model = std::make_shared<const data::TSQLModel>(
        std::vector<const foundation::ClassDescriptor*>{&data::TSQLPisteAudit::StaticClass(),
                                                        &TSQLDeviseEssai::StaticClass()},
        "base");
    connection->Connect();
    const auto file = folder.Write("DeviseEssai.json", kDevises).string();

    // No signer: nothing may be imported without its trail.
    EXPECT_THROW(ImportTableFichier(*connection, file, true, true, nullptr), ETableTransfer);
    // The refusal comes before any row is written: the table is still empty after the exception.
    EXPECT_TRUE(connection->RestClient()->RetrieveList(TSQLDeviseEssai::StaticClass(), {}, {}).empty());

    data::THmacSignatureService signer("cle d'essai");
    ImportTableFichier(*connection, file, true, true, nullptr, nullptr, &signer);
    std::vector<std::string> descriptions;
    for (const auto& row :
         connection->RestClient()->RetrieveList(data::TSQLPisteAudit::StaticClass(), {}, {})) {
        descriptions.push_back(dynamic_cast<const data::TSQLPisteAudit&>(*row).Description);
    }
    // Two entries are expected in this order, the emptying first. It is recorded even though the
    // table had no rows at that point.
    EXPECT_THAT(descriptions, ElementsAre(HasSubstr("Effacement de la table \"DeviseEssai\""),
                                          HasSubstr("Import dans la table \"DeviseEssai\"")));
}

TEST(SIDMachineTest, TheMachineIdentifierMustBeThirtyTwoHexadecimalDigits)
{
    TempFolder folder;
    // The line feed at the end of the file is accepted and left out of the result.
    EXPECT_EQ(SIDMachine(folder.Write("ok", "0123456789abcdef0123456789abcdef\n").string()),
              "0123456789abcdef0123456789abcdef");
    // The refused contents are an empty file, a path, capital letters, and a string one digit
    // short: 31 characters in place of 32.
    for (const char* content :
         {"", "../../etc/passwd", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcde"}) {
        SCOPED_TRACE(content);
        EXPECT_THROW(SIDMachine(folder.Write("bad", content).string()), ETableTransfer);
    }
    EXPECT_THROW(SIDMachine((folder.path() / "absent").string()), ETableTransfer);
}

} // namespace
} // namespace ardela::session::testing
