/*
 * Tests user-defined fields, which live as members of a record's JSON Data and are described by
 * rows of TSQLTableFormat. The first tests work on records in memory; the fixtures then add a
 * store with three signed members, and a connection with datasets over the same database file.
 * Data is part of what TSQLMembre signs, so a change to a user field must be followed by a new
 * signature. Most store tests therefore read the rows back and verify them with the signer that
 * signed them.
 */
#include "data/model/sql_table_with_perso.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/orm/sql_batch.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/messages/vortan_erreur.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::data {
namespace {

using foundation::Value;

// A member table signed over its name and its user fields.
class TSQLMembre : public TSQLTableWithPerso {
    ARDELA_PERSISTENT(TSQLMembre, TSQLTableWithPerso)

public:
    std::string Nom;
    // Other versions give an empty list, so only version 3 covers the name and the user fields.
    std::string GetChaineDeSignature(int version) const override { return version == 3 ? "Nom;Data" : ""; }
};
ARDELA_DEFINE_PERSISTENT(TSQLMembre)
{
    // Makes Nom a column under that name; the items of the signature list refer to columns, so the
    // list above depends on it.
    c.Add("Nom", &TSQLMembre::Nom);
}

// Only builds the format in memory, always for the table Membre; a test that wants it found
// through the store has to add it. The default is text whatever the type, and is converted when
// applied.
TSQLTableFormat Format(const std::string& field, TFieldType type, const std::string& defaut = {})
{
    TSQLTableFormat format;
    format.NomTable = "Membre";
    format.FieldName = field;
    format.DataType = static_cast<int>(type);
    format.DefaultExpression = defaut;
    return format;
}

TEST(TableWithPerso, FieldsAreMembersOfData)
{
    TSQLMembre membre;
    membre.Data.Document() =
        nlohmann::json{{"fp_Jumelage", "Oui"}, {"fp_Montant", "12,50"}, {"fp_Rang", "deux"}};
    // Field names are matched without regard to case.
    EXPECT_EQ(membre.PersoGetAsString("FP_JUMELAGE", ""), "Oui");
    EXPECT_EQ(membre.PersoGetAsString("fp_Absent", "vide"), "vide");
    // The getter without a default returns an unassigned value for a missing field, which lets a
    // caller tell it from a stored one.
    EXPECT_TRUE(membre.PersoGetValue("fp_Absent").IsUnassigned());
    // A comma is accepted as the decimal separator, so "12,50" reads as 12.5.
    EXPECT_DOUBLE_EQ(membre.PersoGetAsDouble("fp_Montant", 0), 12.5);
    EXPECT_DOUBLE_EQ(membre.PersoGetAsDouble("fp_Absent", -1), -1);
    // Text that is no number raises when read as a double, but gives the caller's default when
    // read as an integer. The default of the double getter covers only a missing field.
    EXPECT_THROW(membre.PersoGetAsDouble("fp_Rang", 0), foundation::EConvertError);
    EXPECT_EQ(membre.PersoGetAsInteger("fp_Rang", 7), 7);

    membre.PersoAddField("fp_Jumelage", Value("Non"));
    // Adding never replaces a value that is already there.
    EXPECT_EQ(membre.PersoGetAsString("fp_Jumelage", ""), "Oui");
    // Null and this marker text both count as no value, so adding fills them. The existing key
    // keeps its spelling even though the call uses lower case, so no second key appears.
    for (const nlohmann::json& vide : {nlohmann::json(nullptr), nlohmann::json("edefaultvaluestandart")}) {
        membre.Data.Document()["fp_Jumelage"] = vide;
        membre.PersoAddField("fp_jumelage", Value("Non"));
        EXPECT_EQ(membre.Data.Document()["fp_Jumelage"], "Non");
    }
    // Updating, unlike adding, replaces the value and may change its JSON type, here from text to
    // a boolean.
    membre.PersoUpdateField("FP_JUMELAGE", Value(true));
    EXPECT_EQ(membre.Data.Document()["fp_Jumelage"], true);
    membre.PersoDelField("fp_jumelage");
    EXPECT_FALSE(membre.Data.Document().contains("fp_Jumelage"));
}

TEST(TableWithPerso, InitFieldsKeepsTheListedFieldsOnly)
{
    const TSQLTableFormat nouveau = Format("fp_Revue", TFieldType::ftInteger, "3");
    const TSQLTableFormat jumelage = Format("fp_Jumelage", TFieldType::ftString);
    TSQLMembre membre;
    membre.Data.Document() = nlohmann::json{{"fp_Jumelage", "Oui"}, {"fp_Ancien", 1}, {"fp_Autre", 2}};
    // The listed formats decide the outcome: fp_Jumelage keeps "Oui", fp_Revue is added with "3"
    // converted to the number 3, and fp_Ancien and fp_Autre are dropped because no format names
    // them.
    membre.PersoInitFields({&nouveau, &jumelage});
    EXPECT_EQ(membre.Data.Document(), (nlohmann::json{{"fp_Jumelage", "Oui"}, {"fp_Revue", 3}}));
}

TEST(TableWithPerso, AnonymisationKeepsTheStampsOnly)
{
    // Sets one field of each kind, namely dates, text, a boolean, an optional date and JSON, so
    // that each way of emptying a column is exercised.
    TSQLPersonne personne;
    personne.ID = 3;
    personne.Created = foundation::EncodeDate(2020, 1, 1);
    personne.Modified = foundation::EncodeDate(2021, 1, 1);
    personne.Datecreation = foundation::EncodeDate(2019, 5, 2);
    personne.Nom = "Lys";
    personne.AutoriseMailing = true;
    personne.Signature = "sig";
    personne.DateFinConservation = foundation::EncodeDate(2030, 1, 1);
    personne.Data.Document() = nlohmann::json{{"fp_Jumelage", "Oui"}};
    // The time is passed in rather than read from the clock, which lets the modification date be
    // compared exactly.
    const foundation::TDateTime maintenant = foundation::EncodeDateTime(2024, 1, 5, 10, 30, 0, 0);
    personne.Anonymise(maintenant);
    EXPECT_EQ(personne.ID, 3);
    EXPECT_EQ(personne.Created, foundation::EncodeDate(2020, 1, 1));
    EXPECT_EQ(personne.Modified, foundation::EncodeDate(2021, 1, 1));
    EXPECT_EQ(personne.Datecreation, foundation::EncodeDate(2019, 5, 2));
    EXPECT_EQ(personne.Nom, "");
    EXPECT_FALSE(personne.AutoriseMailing);
    // The signature is emptied along with the personal values it was made for.
    EXPECT_EQ(personne.Signature, "");
    EXPECT_FALSE(personne.DateFinConservation.has_value());
    EXPECT_TRUE(personne.Data.Document().is_null());
    EXPECT_EQ(personne.Datemodification, maintenant);
}

// Starts each test with Rose, Lys and Iris stored and signed, and one format for fp_Jumelage.
// Tests rely on the identifiers 1, 2 and 3 following this order.
class TableWithPersoBase : public ::testing::Test {
protected:
    // Static, so it can be called while the members are being built, and so that the derived
    // fixture can give its connection a model with the same tables.
    static std::shared_ptr<const TSQLModel> Modele()
    {
        return std::make_shared<TSQLModel>(
            std::vector<const ClassDescriptor*>{&TSQLTableFormat::StaticClass(), &TSQLMembre::StaticClass()},
            "test");
    }
    TableWithPersoBase() : rest_((folder.path() / "base.s3db").string(), Modele())
    {
        rest_.CreateMissingTables();
        for (const char* nom : {"Rose", "Lys", "Iris"}) {
            TSQLMembre membre;
            membre.Nom = nom;
            // Only Iris already has the field. The other two are the rows a bulk initialisation
            // has to change.
            if (std::string(nom) == "Iris") {
                membre.Data.Document() = nlohmann::json{{"fp_Jumelage", "Oui"}};
            }
            membre.SigneEtSauve(rest_, signer_);
        }
        // Added after the members were saved, so Rose and Lys were signed without this field.
        TSQLTableFormat jumelage = Format("fp_Jumelage", TFieldType::ftString, "Oui");
        rest_.Add(jumelage);
    }

    std::vector<std::unique_ptr<TSQLRecord>> Membres()
    {
        // The order is part of the clause text, and ID>0 gives it a condition to follow. The tests
        // depend on this order to find a member by index.
        return rest_.RetrieveList(TSQLMembre::StaticClass(), "ID>0 ORDER BY ID", {});
    }
    // The reference points into rows, which must outlive it. The cast is unchecked, so rows may
    // hold nothing but TSQLMembre; an index out of range throws.
    static TSQLMembre& Membre(const std::vector<std::unique_ptr<TSQLRecord>>& rows, std::size_t i)
    {
        return static_cast<TSQLMembre&>(*rows.at(i));
    }

    ::ardela::testing::TempFolder folder;
    TSQLRestLocal rest_;
    // The same signer must sign and verify: another key would give another signature.
    THmacSignatureService signer_{"clé de test"};
};

TEST_F(TableWithPersoBase, TheTypeOfAFieldComesFromItsTableFormat)
{
    TSQLTableFormat montant = Format("fp_Montant", TFieldType::ftCurrency);
    rest_.Add(montant);
    TSQLMembre membre;
    // A currency format is reported as a float; a field without a format gives ftUnknown instead
    // of raising.
    EXPECT_EQ(membre.PersoGetType(rest_, "fp_Montant"), TFieldType::ftFloat);
    EXPECT_EQ(membre.PersoGetType(rest_, "fp_Jumelage"), TFieldType::ftString);
    EXPECT_EQ(membre.PersoGetType(rest_, "fp_Inconnu"), TFieldType::ftUnknown);
    // Changes the stored type behind the record's back, so that the next call shows whether the
    // record asks the store again.
    rest_.Execute("UPDATE TableFormat SET DataType=3 WHERE FieldName='fp_Montant'");
    EXPECT_EQ(membre.PersoGetType(rest_, "fp_Montant"), TFieldType::ftFloat); // kept for the record's life
}

TEST_F(TableWithPersoBase, ABulkChangeOfDataSignsAgainWhatItChanges)
{
    // Copied before the bulk change, to be compared with the stored signature afterwards.
    const std::string signatureIris = Membre(Membres(), 2).Signature;
    // Two rows are counted: Rose and Lys receive the default "Oui", while Iris already has that
    // value and is left out.
    EXPECT_EQ(TSQLTableWithPerso::PersoInitFieldsForAll(rest_, signer_, TSQLMembre::StaticClass(), nullptr),
              2u);
    auto rows = Membres();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(Membre(rows, i).Data.Document(), (nlohmann::json{{"fp_Jumelage", "Oui"}})) << i;
        EXPECT_TRUE(Membre(rows, i).SignatureCorrecte(rest_, signer_)) << i;
    }
    EXPECT_EQ(Membre(rows, 2).Signature, signatureIris); // unchanged, not rewritten
    EXPECT_EQ(TSQLTableWithPerso::PersoGetValue(rest_, TSQLMembre::StaticClass(), 1, "fp_jumelage"),
              Value("Oui"));

    // one more field, queued in a batch
    TSQLTableFormat revue = Format("fp_Revue", TFieldType::ftInteger, "4");
    rest_.Add(revue);
    TSQLBatch batch(rest_, TSQLMembre::StaticClass());
    // No member has fp_Revue yet, so all three are counted, though they are only queued at this
    // point.
    EXPECT_EQ(TSQLTableWithPerso::PersoInitFieldForAll(rest_, signer_, revue, &batch), 3u);
    // The stored row still has its old Data and matching old signature. Were only one of the two
    // written early, this check would fail.
    EXPECT_TRUE(Membre(Membres(), 0).SignatureCorrecte(rest_, signer_)); // nothing sent yet
    rest_.BatchSend(batch);
    // The rows read earlier are separate copies, so they must be loaded again to show what the
    // batch wrote.
    rows = Membres();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(Membre(rows, i).Data.Document()["fp_Revue"], 4) << i;
        EXPECT_TRUE(Membre(rows, i).SignatureCorrecte(rest_, signer_)) << i;
    }
    // The static getters take a class and an identifier and read the field from the store, so no
    // record has to be loaded first.
    EXPECT_DOUBLE_EQ(TSQLTableWithPerso::PersoGetAsDouble(rest_, TSQLMembre::StaticClass(), 2, "fp_Revue"),
                     4);
}

// TSQLPisteAudit also has a Data column, filled here with JSON that contains the requested name.
// The refusal must therefore come from the class and not from the content.
TEST(TableWithPerso, ATableWithoutUserFieldsIsRefused)
{
    const ::ardela::testing::TempFolder folder;
    TSQLRestLocal rest((folder.path() / "piste.s3db").string(),
                       std::make_shared<TSQLModel>(
                           std::vector<const ClassDescriptor*>{&TSQLPisteAudit::StaticClass()}, "test"));
    rest.CreateMissingTables();
    TSQLPisteAudit piste;
    piste.Data = R"({"fp_Jumelage":"Oui"})";
    const TID id = rest.Add(piste);
    EXPECT_THROW(TSQLTableWithPerso::PersoGetValue(rest, TSQLPisteAudit::StaticClass(), id, "fp_Jumelage"),
                 foundation::TVortanErreur);
    EXPECT_THROW(TSQLTableWithPerso::PersoGetAsDouble(rest, TSQLPisteAudit::StaticClass(), id, "fp_Jumelage"),
                 foundation::TVortanErreur);
}

// The same base seen by a screen: a connection of the data layer and its datasets.
class TableWithPersoDatasets : public TableWithPersoBase {
protected:
    // The base fixture is complete by now, so the file opened here already has its tables and its
    // three members.
    TableWithPersoDatasets() : connection_(TQDConnection::CreateLocal((folder.path() / "base.s3db").string()))
    {
        // The model is set before connecting, so the connection has it when it opens the base.
        connection_->Model = Modele();
        connection_->Connect();
    }
    TSQLRest& Rest() { return *connection_->RestClient(); }
    // Fields are declared before the table is opened. Text fields get a size of 50, the other
    // types 0.
    std::unique_ptr<TQDMemoryTable> Memoire(const std::vector<std::pair<std::string, TFieldType>>& fields)
    {
        auto table = std::make_unique<TQDMemoryTable>();
        for (const auto& [name, type] : fields) {
            table->AddFieldDef(name, type, type == TFieldType::ftString ? 50 : 0);
        }
        table->Open();
        return table;
    }
    // Reads the stored row afresh, independent of any dataset. A missing identifier makes at(0)
    // throw, and the record is moved out of the list so that the caller owns it.
    std::unique_ptr<TSQLMembre> Relu(TID id)
    {
        auto rows = Rest().RetrieveList(TSQLMembre::StaticClass(), "ID=?", {id});
        return foundation::CheckedOwnerCast<TSQLMembre>(std::move(rows.at(0)));
    }

    // Belongs to the derived class, so it is destroyed before the store and the folder of the base
    // fixture.
    std::unique_ptr<TQDConnection> connection_;
};

TEST_F(TableWithPersoDatasets, ANewRowStartsWithTheDefaultsOfItsTableFormats)
{
    // Each format is copied out of the list because its elements are const and Add takes a record
    // it can change. fp_Absent matches no field of the tables below and must simply be passed
    // over.
    for (TSQLTableFormat format :
         {Format("fp_Revue", TFieldType::ftInteger, "4"), Format("Nom", TFieldType::ftString, "Anonyme"),
          Format("fp_Absent", TFieldType::ftString, "rien")}) {
        Rest().Add(format);
    }
    TSQLTableFormat autreTable = Format("fp_Jumelage", TFieldType::ftString, "Non");
    // Same field name but another table: if the lookup ignored the table name, the new row could
    // start with "Non" instead of "Oui".
    autreTable.NomTable = "Autre";
    Rest().Add(autreTable);

    const auto memoire =
        Memoire({{"fp_Jumelage", TFieldType::ftString}, {"fp_Revue", TFieldType::ftInteger}});
    memoire->Insert();
    // The defaults go into the row being inserted, so Insert has to come first. The text "4"
    // arrives as an integer because the format says so.
    TSQLTableWithPerso::PersoInitFields(TSQLMembre::StaticClass(), Rest(), *memoire);
    EXPECT_EQ(memoire->FieldValue("fp_Jumelage"), Value("Oui"));
    EXPECT_EQ(memoire->FieldValue("fp_Revue"), Value(std::int64_t{4}));

    const auto table = CreateTable(*connection_, "Membre");
    table->Insert();
    // Defaults are not limited to user fields: the format named Nom fills the ordinary column, and
    // Post then stores it.
    TSQLTableWithPerso::PersoInitFields(TSQLMembre::StaticClass(), Rest(), *table);
    table->Post();
    EXPECT_EQ(Relu(table->FieldValue("ID").ToInt64())->Nom, "Anonyme");
}

TEST_F(TableWithPersoDatasets, TheRowOfADatasetIsSignedWithTheDataOfTheBase)
{
    // a memory table of the row Iris: its Data is read from the base, not from the table
    const auto memoire = Memoire({{"ID", TFieldType::ftLargeint}, {"Nom", TFieldType::ftString}});
    memoire->Insert();
    // This identifier leads to the stored Data of Iris. With the same name and the same Data the
    // signature must equal the stored one.
    memoire->SetFieldValue("ID", Value(std::int64_t{3}));
    memoire->SetFieldValue("Nom", Value("Iris"));
    memoire->Post();
    EXPECT_EQ(TSQLSignedRecord::SignatureValue(Rest(), signer_, TSQLMembre::StaticClass(), *memoire, {}),
              Relu(3)->Signature);

    // a screen edits Lys, then inserts Lilas: each is posted, signed, stored and verifies
    const auto table = CreateTable(*connection_, "Membre");
    ASSERT_TRUE(table->Locate("Nom", {Value("Lys")}));
    table->Edit();
    table->SetFieldValue("Nom", Value("Lys blanc"));
    // The order matters: the signature is computed from the values in the table, then set as a
    // field, then posted, so that values and signature end up in the same row.
    const auto signeEtPoste = [&] {
        const std::string signature =
            TSQLSignedRecord::SignatureValue(Rest(), signer_, TSQLMembre::StaticClass(), *table, {});
        // This also holds after an Insert, where the table would otherwise be in dsInsert, so one
        // Post finishes both cases.
        EXPECT_EQ(table->State(), TDataSetState::dsEdit);
        table->SetFieldValue("Signature", Value(signature));
        table->Post();
        // Verifying a fresh copy from the store shows that the signature computed from the dataset
        // agrees with the one computed from a record.
        auto relu = Relu(table->FieldValue("ID").ToInt64());
        EXPECT_EQ(relu->Signature, signature);
        EXPECT_TRUE(relu->SignatureCorrecte(Rest(), signer_)) << relu->Nom;
        return relu;
    };
    EXPECT_EQ(signeEtPoste()->Nom, "Lys blanc");
    table->Insert();
    table->SetFieldValue("Nom", Value("Lilas"));
    // Lilas gets the identifier 4, after the three members of the fixture.
    EXPECT_EQ(signeEtPoste()->ID, 4);

    // a table that is not signed has no signature to give
    const auto formats = CreateTable(*connection_, "TableFormat");
    // The refusal is an exception rather than an empty text, which a caller could store as if it
    // were a signature.
    EXPECT_THROW(
        TSQLSignedRecord::SignatureValue(Rest(), signer_, TSQLTableFormat::StaticClass(), *formats, {}),
        ESignature);
}

} // namespace
} // namespace ardela::data
