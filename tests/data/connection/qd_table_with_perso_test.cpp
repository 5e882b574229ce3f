#include "data/connection/qd_table_with_perso.h"

#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/date_time.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::data {
namespace {

using foundation::EncodeDate;
using foundation::EncodeDateTime;
using foundation::Value;
using testing::StandinFixture;

enum class Kind { Local, Http };

// A member base of either kind with user fields of every type on the persons table.
class TableWithPersoKinds : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (GetParam() == Kind::Http) {
            standin_ = std::make_unique<StandinFixture>(CreateModelArdela("test"));
        }
        first_ = Connect();
        for (const auto& [name, type, defaut] : kFields) {
            TSQLTableFormat format;
            format.NomTable = "Personne";
            format.FieldName = name;
            format.DataType = static_cast<int>(type);
            format.DefaultExpression = defaut;
            Rest().Add(format);
        }
    }

    std::unique_ptr<TQDConnection> Connect()
    {
        std::unique_ptr<TQDConnection> connection;
        if (GetParam() == Kind::Local) {
            connection = TQDConnection::CreateLocal((folder_.path() / "base.s3db").string());
            connection->Model = CreateModelArdela("test");
        } else {
            connection = standin_->Connection();
        }
        connection->Connect();
        return connection;
    }

    // Belongs to first_, so direct reads and writes made here go through the first connection even
    // when a test also opens a second one.
    TSQLRest& Rest() { return *first_->RestClient(); }

    // The where clause is set before Open so that it is part of the first query; an empty one
    // leaves the table unfiltered. The REST client is taken from the connection passed in, so a
    // table of the second user does not work through the first.
    std::unique_ptr<TQDTableWithPerso> Personnes(TQDConnection& connection, const std::string& where = {})
    {
        auto table = std::make_unique<TQDTableWithPerso>(connection, *connection.RestClient());
        table->SetTableName("Personne");
        table->SetWhereClause(where);
        table->Open();
        return table;
    }

    // Writes the document directly, bypassing the dataset, so a test can start from members that
    // no field describes or from a null document.
    TID AddPersonne(const std::string& nom, const nlohmann::json& data)
    {
        TSQLPersonne personne;
        personne.Nom = nom;
        personne.Data.Document() = data;
        return Rest().Add(personne);
    }

    // Retrieves the row afresh, so the comparison sees what was stored and not what an open
    // dataset still holds. A fatal assertion cannot be used here because the function returns a
    // value.
    nlohmann::json StoredData(TID id)
    {
        TSQLPersonne personne;
        EXPECT_TRUE(Rest().Retrieve(id, personne));
        return personne.Data.Document();
    }

    struct Field {
        const char* name;
        TFieldType type;
        const char* defaut;
    };
    // Only fp_coche has a default value. The last entry, numero, has the name of a real column of
    // the table and must therefore not become a user field.
    static constexpr Field kFields[] = {
        {"fp_texte", TFieldType::ftString, ""},     {"fp_zone", TFieldType::ftMemo, ""},
        {"fp_liste", TFieldType::ftFixedChar, ""},  {"fp_rang", TFieldType::ftInteger, ""},
        {"fp_coche", TFieldType::ftBoolean, "1"},   {"fp_reel", TFieldType::ftFloat, ""},
        {"fp_montant", TFieldType::ftCurrency, ""}, {"fp_jour", TFieldType::ftDate, ""},
        {"fp_moment", TFieldType::ftDateTime, ""},  {"numero", TFieldType::ftInteger, ""},
    };

    ardela::testing::TempFolder folder_;
    std::unique_ptr<StandinFixture> standin_;
    std::unique_ptr<TQDConnection> first_;
};

// The lambda supplies the suffix of the test names, so a failure shows which kind of base it
// happened on.
INSTANTIATE_TEST_SUITE_P(Kinds, TableWithPersoKinds, ::testing::Values(Kind::Local, Kind::Http),
                         [](const auto& caseInfo) {
                             return caseInfo.param == Kind::Local ? "Local" : "Http";
                         });

TEST_P(TableWithPersoKinds, UserFieldsAreFieldsOfTheDatasetButNotOfItsSQL)
{
    const auto table = Personnes(*first_);
    // The document column is left out of the dataset's own query; its members are reached through
    // the user fields instead.
    EXPECT_EQ(table->SQL().find("Data"), std::string::npos) << table->SQL();
    for (const auto& field : kFields) {
        // True is expected for the nine names that start with fp_ and false for numero, yet all
        // ten must be found as fields of the dataset.
        EXPECT_EQ(table->PersoTable().IsPersoField(field.name), std::string(field.name) != "numero")
            << field.name;
        EXPECT_GE(table->FindField(field.name), 0) << field.name;
    }
    // The definition says ftInteger while the column is ftLargeint, so this type shows that the
    // column wins over a definition of the same name.
    EXPECT_EQ(table->FieldDefs()[static_cast<std::size_t>(table->FieldIndex("numero"))].DataType,
              TFieldType::ftLargeint)
        << "the column keeps its own field";
    EXPECT_EQ(table->FieldDefs()[static_cast<std::size_t>(table->FieldIndex("fp_zone"))].Size, 65000);
    EXPECT_EQ(table->FieldDefs()[static_cast<std::size_t>(table->FieldIndex("fp_jour"))].DataType,
              TFieldType::ftDate);

    // a table without user-field support opens as a plain table
    TQDTableWithPerso plain(*first_, Rest());
    plain.SetTableName("Exercices");
    plain.Open();
    EXPECT_FALSE(plain.PersoTable().Bound());
    EXPECT_LT(plain.FindField("fp_texte"), 0);
}

TEST_P(TableWithPersoKinds, EveryTypeRoundTripsThroughTheDocument)
{
    // Mixes accents, Greek, Japanese and an emoji of four UTF-8 bytes, to catch any step that
    // narrows or splits the text.
    const std::string texte = "Zoë, Œuvre — Ελληνικά 日本語 🎉";
    const auto jour = EncodeDate(2024, 3, 15);
    // The milliseconds are zero because the stored text ends at whole seconds; a fraction would
    // not compare equal after the round trip.
    const auto moment = EncodeDateTime(2024, 3, 15, 10, 30, 5, 0);
    TID id = 0;
    {
        // This table is destroyed at the end of the block, so the values compared further down
        // come from a newly opened one and not from its buffers.
        const auto table = Personnes(*first_);
        table->Insert();
        // The default is held as the text "1" and arrives as a boolean. The test later sets false,
        // so reading false back also shows that an explicit value beats the default.
        EXPECT_EQ(table->FieldValue("fp_coche"), Value(true)) << "a new row takes the default value";
        table->SetFieldValue("Nom", Value("Durand"));
        table->SetFieldValue("fp_texte", Value(texte));
        table->SetFieldValue("fp_zone", Value(std::string(300, 'z')));
        table->SetFieldValue("fp_liste", Value("Oui"));
        table->SetFieldValue("fp_rang", Value(std::int64_t{42}));
        table->SetFieldValue("fp_coche", Value(false));
        table->SetFieldValue("fp_reel", Value(2.5));
        table->SetFieldValue("fp_montant", Value(12.25));
        table->SetFieldValue("fp_jour", Value(jour));
        table->SetFieldValue("fp_moment", Value(moment));
        table->Post();
        // The ID is read after Post because the row only gets it when it is inserted.
        id = table->FieldValue("ID").ToInt64();
        ASSERT_GT(id, 0);
    }
    const nlohmann::json stored = StoredData(id);
    // Numbers and booleans keep their JSON type and dates become ISO text. A missing member makes
    // at() throw, so it cannot pass unnoticed.
    EXPECT_EQ(stored.at("fp_texte"), texte);
    EXPECT_EQ(stored.at("fp_rang"), 42);
    EXPECT_EQ(stored.at("fp_coche"), false);
    EXPECT_EQ(stored.at("fp_reel"), 2.5);
    EXPECT_EQ(stored.at("fp_jour"), "2024-03-15");
    EXPECT_EQ(stored.at("fp_moment"), "2024-03-15T10:30:05");

    const auto table = Personnes(*first_);
    ASSERT_TRUE(table->Locate("ID", {Value(id)}));
    EXPECT_EQ(table->FieldValue("fp_texte"), Value(texte));
    EXPECT_EQ(table->FieldValue("fp_zone"), Value(std::string(300, 'z')));
    EXPECT_EQ(table->FieldValue("fp_liste"), Value("Oui"));
    EXPECT_EQ(table->FieldValue("fp_rang"), Value(std::int64_t{42}));
    EXPECT_EQ(table->FieldValue("fp_coche"), Value(false));
    // 2.5 and 12.25 are exact in binary, so a difference here would come from the conversion and
    // not from rounding.
    EXPECT_DOUBLE_EQ(table->FieldValue("fp_reel").ToDouble(), 2.5);
    EXPECT_DOUBLE_EQ(table->FieldValue("fp_montant").ToDouble(), 12.25);
    EXPECT_EQ(table->FieldValue("fp_jour").ToDateTime(), jour);
    EXPECT_EQ(table->FieldValue("fp_moment").ToDateTime(), moment);
}

TEST_P(TableWithPersoKinds, DatesAreStoredInTheirThreeTextFormsAndAClearedValueAsNull)
{
    const TID id = AddPersonne("Martin", nlohmann::json{{"fp_moment", "2020-01-01"}, {"fp_texte", "x"}});
    struct Case {
        Value value;
        nlohmann::json stored;
    };
    // The form follows the value and not the field, which is ftDateTime throughout: midnight drops
    // the time, a time without a day starts with T, and a value with both joins them with T.
    const Case cases[] = {
        {Value(EncodeDate(2025, 12, 31)), "2025-12-31"},
        {Value(EncodeDateTime(2025, 12, 31, 23, 59, 58, 0)), "2025-12-31T23:59:58"},
        {Value(foundation::EncodeTime(8, 15, 0, 0)), "T08:15:00"},
        {Value::Null(), nullptr},
    };
    const auto table = Personnes(*first_);
    ASSERT_TRUE(table->Locate("ID", {Value(id)}));
    for (const auto& c : cases) {
        // Post ends the edit, so each pass has to open its own; the table stays on the same row.
        table->Edit();
        table->SetFieldValue("fp_moment", c.value);
        table->Post();
        // Because at() throws on an absent member, the null case requires the member to remain
        // with a JSON null and not to be removed.
        EXPECT_EQ(StoredData(id).at("fp_moment"), c.stored) << c.stored.dump();
    }
    table->Edit();
    table->SetFieldValue("fp_texte", Value::Null());
    table->Post();
    EXPECT_TRUE(StoredData(id).at("fp_texte").is_null());
}

TEST_P(TableWithPersoKinds, APostWritesOnlyTheChangedMembers)
{
    // fp_inconnu has no definition, so the dataset does not show it and could lose it if it
    // rebuilt the document from its own fields.
    const TID id = AddPersonne("Petit", nlohmann::json{{"fp_texte", "a"}, {"fp_inconnu", "garde"}});
    const TID neuf = AddPersonne("Neuf", nullptr);
    const auto table = Personnes(*first_);
    ASSERT_TRUE(table->Locate("ID", {Value(neuf)}));
    EXPECT_TRUE(table->FieldValue("fp_texte").IsNull()) << "a missing member reads as an empty field";

    ASSERT_TRUE(table->Locate("ID", {Value(id)}));
    const std::size_t executes = standin_ ? standin_->CallsTo("Execute").size() : 0;
    table->Edit();
    table->SetFieldValue("Nom", Value("Grand"));
    table->Post();
    EXPECT_EQ(StoredData(id), (nlohmann::json{{"fp_texte", "a"}, {"fp_inconnu", "garde"}}));
    if (standin_) {
        EXPECT_EQ(standin_->CallsTo("Execute").size(), executes) << "no user field changed: no write";
    }

    table->Edit();
    // fp_rang is not yet in the document, so the write has to add a member and leave the two
    // others as they are.
    table->SetFieldValue("fp_rang", Value(std::int64_t{7}));
    table->Post();
    EXPECT_EQ(StoredData(id), (nlohmann::json{{"fp_texte", "a"}, {"fp_inconnu", "garde"}, {"fp_rang", 7}}))
        << "a member of no field survives";

    // a new row with only empty user fields writes no document
    table->Insert();
    // Insert has already put the default true into fp_coche. Without clearing it the row would
    // have a user value to write.
    table->SetFieldValue("fp_coche", Value::Null());
    table->SetFieldValue("Nom", Value("Vide"));
    table->Post();
    const nlohmann::json vide = StoredData(table->FieldValue("ID").ToInt64());
    // Either a null or an empty document is accepted as nothing written.
    EXPECT_TRUE(vide.is_null() || vide.empty()) << vide.dump();
}

TEST_P(TableWithPersoKinds, TwoUsersEditingDifferentFieldsOfOneRowBothKeepTheirChange)
{
    const TID id = AddPersonne("Commun", nlohmann::json{{"fp_texte", "avant"}, {"fp_rang", 1}});
    const auto second = Connect();
    const auto a = Personnes(*first_);
    const auto b = Personnes(*second);
    ASSERT_TRUE(a->Locate("ID", {Value(id)}));
    ASSERT_TRUE(b->Locate("ID", {Value(id)}));
    // Both edits start before either is posted, so b still holds "avant" when it writes. If b
    // wrote its whole document, it would undo the change of a; writing just fp_rang gives "de A"
    // and 2.
    a->Edit();
    b->Edit();
    a->SetFieldValue("fp_texte", Value("de A"));
    b->SetFieldValue("fp_rang", Value(std::int64_t{2}));
    a->Post();
    b->Post();
    EXPECT_EQ(StoredData(id), (nlohmann::json{{"fp_texte", "de A"}, {"fp_rang", 2}}));

    const auto c = Personnes(*second);
    ASSERT_TRUE(c->Locate("ID", {Value(id)}));
    EXPECT_EQ(c->FieldValue("fp_texte"), Value("de A"));
    // b was opened before a posted, so it can only show this text if its own Post read the
    // documents again.
    EXPECT_EQ(b->FieldValue("fp_texte"), Value("de A")) << "the documents are read again after a write";
}

TEST_P(TableWithPersoKinds, ANewRowWhoseUserFieldsAreRefusedIsNotKeptAndCanBePostedAgain)
{
    const auto table = Personnes(*first_);
    table->Insert();
    table->SetFieldValue("Nom", Value("Refus"));
    table->SetFieldValue("fp_texte", Value("valeur"));
    // Both branches make the document write fail and let the insert of the row through: the server
    // answers 500 to Execute, or a trigger aborts an update of Data. The first Post therefore
    // fails half-way.
    if (GetParam() == Kind::Http) {
        standin_->server.InjectFault("/test/Execute", {.Status = 500});
    } else {
        Rest().Execute(
            "CREATE TRIGGER refus BEFORE UPDATE OF Data ON Personne BEGIN SELECT RAISE(ABORT, 'refus'); END");
    }
    // After the failure the row must be gone from the base while the dataset stays in insert state
    // with its values, so the user can try again.
    EXPECT_THROW(table->Post(), foundation::Error);
    EXPECT_EQ(table->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(Rest().RetrieveList(TSQLPersonne::StaticClass(), "Nom=?", {Value("Refus")}).empty());

    if (GetParam() == Kind::Local) {
        Rest().Execute("DROP TRIGGER refus");
    }
    // No field is set again before this Post, so it relies on the values kept from the refused
    // one. Nothing lifts the Http fault either; the test counts on it applying once.
    table->Post();
    const auto rows = Rest().RetrieveList(TSQLPersonne::StaticClass(), "Nom=?", {Value("Refus")});
    // Exactly one row shows that the first attempt left no copy behind.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(static_cast<const TSQLPersonne&>(*rows.front()).Data.Document().at("fp_texte"), "valeur");
}

TEST_P(TableWithPersoKinds, AnUnreadableDocumentShowsEmptyAndIsNeverOverwritten)
{
    const TID id = AddPersonne("Abime", nullptr);
    // The first text is not JSON at all; the second parses but is an array, which has no members
    // to read or change. Both must be treated alike.
    for (const std::string& bad : {std::string("{pas du json"), std::string("[1,2]")}) {
        Rest().Execute("UPDATE Personne SET Data=:('" + bad + "'): WHERE ID=:(" + std::to_string(id) + "):");
        const auto table = Personnes(*first_);
        ASSERT_TRUE(table->Locate("ID", {Value(id)}));
        EXPECT_TRUE(table->FieldValue("fp_texte").IsNull());
        table->Edit();
        table->SetFieldValue("fp_texte", Value("neuf"));
        EXPECT_THROW(table->Post(), foundation::Error) << bad;
        // The refused Post leaves the table in edit state, so the change is dropped before the
        // base is looked at.
        table->Cancel();
        // Reads the column as text, without passing through the record's document, to compare it
        // character by character with what was put in.
        const auto raw =
            Rest().OneFieldValue("SELECT Data FROM Personne WHERE ID=:(" + std::to_string(id) + "):");
        ASSERT_TRUE(raw.has_value());
        EXPECT_EQ(raw->ToText(), bad);
    }
    // a member that does not read as its field's type shows empty
    Rest().Execute("UPDATE Personne SET Data=:('{\"fp_jour\":\"hier\",\"fp_rang\":\"deux\"}'): WHERE ID=:(" +
                   std::to_string(id) + "):");
    // Here the document itself is readable. Only the members fail, since "hier" is no date and
    // "deux" no number, and each field shows empty on its own.
    const auto table = Personnes(*first_);
    ASSERT_TRUE(table->Locate("ID", {Value(id)}));
    EXPECT_TRUE(table->FieldValue("fp_jour").IsNull());
    EXPECT_TRUE(table->FieldValue("fp_rang").IsNull());
}

TEST_P(TableWithPersoKinds, OnAllowFieldChoosesUserFieldsAndColumnsButKeepsID)
{
    // Gives the column Nom a definition of its own, so that the handler can be asked about a real
    // column as well as about user fields. Prenom gets none.
    TSQLTableFormat nom;
    nom.NomTable = "Personne";
    nom.FieldName = "Nom";
    Rest().Add(nom);
    TQDTableWithPerso table(*first_, Rest());
    // The handler has to be set before Open, because that is when the fields are chosen. Its
    // answer goes back through the allow reference.
    table.OnAllowField() = [](TTableWithPerso&, const TSQLTableFormat& field, bool& allow) {
        allow = field.FieldName != "fp_zone" && field.FieldName != "Prenom";
        if (field.FieldName == "Nom") {
            allow = true;
        }
    };
    table.SetTableName("Personne");
    table.Open();
    EXPECT_LT(table.FindField("fp_zone"), 0);
    EXPECT_GE(table.FindField("fp_texte"), 0);
    EXPECT_GE(table.FindField("ID"), 0);
    EXPECT_GE(table.FindField("Nom"), 0);
    EXPECT_LT(table.FindField("Prenom"), 0) << "a column without definition is left out";
}

TEST_P(TableWithPersoKinds, AViewShowsTheUserFieldsAndKeepsItsSQLForTheSameClause)
{
    const TID id = AddPersonne("Vue", nlohmann::json{{"fp_texte", "vu"}, {"fp_jour", "2023-05-06"}});
    TQDVueWithPerso vue(*first_, Rest());
    vue.SetTableName("Personne");
    vue.SetWhereClause("ID=" + std::to_string(id));
    vue.Open();
    EXPECT_EQ(vue.GetFilterSQLType(), TFilterSQLType::ftChampPerso);
    ASSERT_EQ(vue.RecordCount(), 1);
    EXPECT_EQ(vue.FieldValue("fp_texte"), Value("vu"));
    EXPECT_EQ(vue.FieldValue("fp_jour").ToDateTime(), EncodeDate(2023, 5, 6));
    // Reads a user field by name and row ID, without moving to the row. An ID of 0 gives an
    // unassigned value, which is not the same as null.
    EXPECT_EQ(vue.PersoTable().GetFieldValue("fp_texte", id), Value("vu"));
    EXPECT_TRUE(vue.PersoTable().GetFieldValue("fp_texte", 0).IsUnassigned());
    // The clause is built anew, so it is the text that counts as equal. A different clause, here
    // the empty one, closes the view.
    vue.SetWhereClause("ID=" + std::to_string(id));
    EXPECT_TRUE(vue.Active()) << "the same clause again does not rebuild the SQL";
    vue.SetWhereClause({});
    EXPECT_FALSE(vue.Active());
}

} // namespace
} // namespace ardela::data

namespace ardela::data {
namespace {

TEST(PersoFieldValue, AMemberReadsAsItsFieldTypeOrAsEmpty)
{
    // The first key is in capitals and is looked up as fp_rang, so member names match without
    // regard to case.
    const nlohmann::json document = nlohmann::json::parse(
        R"({"FP_Rang":"12","fp_texte":3,"fp_jour":"2024-02-29","fp_heure":"T08:15:00","fp_faux":"hier",
            "fp_liste":[1,{"a":2}],"fp_enorme":1e308,"fp_coche":1,"fp_vide":null,"fp_zero":""})");
    struct Case {
        const char* name;
        TFieldType type;
        foundation::Value expected;
    };
    // Conversion is tried before giving up: the text "12" becomes 12, the number 3 becomes "3" and
    // 1 becomes true. What cannot fit is null: 1e308 exceeds a 64-bit integer, and an array is no
    // integer, though as a string it gives its JSON text. An empty string is no date, and an
    // absent member reads like a null one.
    const Case cases[] = {
        {"fp_rang", TFieldType::ftInteger, foundation::Value(std::int64_t{12})},
        {"fp_texte", TFieldType::ftString, foundation::Value("3")},
        {"fp_jour", TFieldType::ftDate, foundation::Value(foundation::EncodeDate(2024, 2, 29))},
        {"fp_heure", TFieldType::ftDateTime, foundation::Value(foundation::EncodeTime(8, 15, 0, 0))},
        {"fp_faux", TFieldType::ftDate, foundation::Value::Null()},
        {"fp_liste", TFieldType::ftInteger, foundation::Value::Null()},
        {"fp_liste", TFieldType::ftString, foundation::Value(R"([1,{"a":2}])")},
        {"fp_enorme", TFieldType::ftInteger, foundation::Value::Null()},
        {"fp_coche", TFieldType::ftBoolean, foundation::Value(true)},
        {"fp_vide", TFieldType::ftString, foundation::Value::Null()},
        {"fp_zero", TFieldType::ftDateTime, foundation::Value::Null()},
        {"fp_absent", TFieldType::ftString, foundation::Value::Null()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PersoFieldValue(document, c.name, c.type), c.expected) << c.name;
    }
}

} // namespace
} // namespace ardela::data
