/*
 * Tests the display formats of table fields: labels, comments, groups, types and default values.
 * The cache merges the formats of the reference base, the overrides of one base type and the
 * user-defined fields of the member base into one list, while free functions such as
 * GetDisplayLabel query a base directly. Tests store rows with Format and Override, then read them
 * through one path or the other. The merged list finally feeds the field definitions of in-memory
 * tables.
 */
#include "session/reference/table_format.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/orm/sql_rest.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"
#include "session/reference/setting_base.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::session {
namespace {

using data::TFieldType;
using foundation::Value;
using ::testing::ElementsAre;

constexpr int kType = 7;

// A reference base and a member base; the merge for the fiscal year 2025 and the base type 7.
class TableFormatTest : public ::testing::Test {
protected:
    TableFormatTest()
        : bp_(data::TQDConnection::CreateLocal((folder_.path() / "BP.s3db").string())),
          base_(data::TQDConnection::CreateLocal((folder_.path() / "membres.s3db").string()))
    {
        bp_->Model = CreateModelBaseParametrage("BP");
        bp_->Connect();
        base_->Model = data::CreateModelArdela("membres");
        base_->Connect();
    }

    // The merge is built at first use, so rows are stored before the first call that needs them.
    TSettingBase& Cache()
    {
        if (!cache_) {
            cache_ = std::make_unique<TSettingBase>(*bp_, 2025, kType, *base_, folder_.str());
        }
        return *cache_;
    }
    data::TSQLRest& BP() { return *bp_->RestClient(); }
    data::TSQLRest& Base() { return *base_->RestClient(); }

    // The base is a parameter because it decides what the row becomes in the merge: a standard
    // field from the reference base, a user-defined one from the member base.
    data::TID Format(data::TSQLRest& rest, const std::string& table, const std::string& champ,
                     const std::string& libelle, const std::string& ergo = {},
                     TFieldType type = TFieldType::ftString)
    {
        data::TSQLTableFormat ligne;
        ligne.NomTable = table;
        ligne.FieldName = champ;
        ligne.DisplayLabel = libelle;
        ligne.Commentaire = "commentaire de " + champ;
        ligne.Ergo = ergo;
        // The type is stored as the number of the enumerator, which makes those numbers part of
        // the data format.
        ligne.DataType = static_cast<std::int32_t>(type);
        return rest.Add(ligne);
    }
    // The comment is derived from the label so that a test can see which of the two rows a comment
    // came from.
    void Override(data::TID id, std::int64_t type, const std::string& libelle)
    {
        TSQLTableFormatOverride override;
        override.IDTableFormat = id;
        override.IDTypeBase = type;
        override.DisplayLabel = libelle;
        override.Commentaire = "surcharge " + libelle;
        BP().Add(override);
    }
    // Returns a pointer into the cache's own list, valid until that list is rebuilt, or null if no
    // row has the key.
    const TSQLMemTableFormat* Merged(const std::string& cle)
    {
        for (const TSQLMemTableFormat& ligne : Cache().TableFormats()) {
            if (ligne.NomTableFieldName == cle) {
                return &ligne;
            }
        }
        return nullptr;
    }

    // Declared in the order of dependence: the connections open files in the folder, and the cache
    // refers to the connections, so it has to be destroyed before them.
    ardela::testing::TempFolder folder_;
    ardela::testing::ScriptedInteraction interaction_;
    std::unique_ptr<data::TQDConnection> bp_;
    std::unique_ptr<data::TQDConnection> base_;
    std::unique_ptr<TSettingBase> cache_;
};

// The key is the table and field name in upper case, joined by a dot.
struct MergeCase {
    const char* cle;
    const char* label;
    const char* commentaire;
    bool perso;
};

// The reference rows take the overrides of the base's type only; an override without its row
// costs nothing but itself; the open base's rows come as user-defined rows with IDs of their own,
// and the whole is sorted on the key.
TEST_F(TableFormatTest, TheMergeTakesTheOverridesOfTheBaseTypeAndTheUserFields)
{
    const data::TID nom = Format(BP(), "Personne", "Nom", "Nom");
    const data::TID prenom = Format(BP(), "Personne", "Prenom", "Prénom");
    const data::TID solde = Format(BP(), "Saisie", "Solde", "Solde %%N%%");
    Override(nom, kType, "Nom de famille");
    Override(prenom, 9, "another type");
    Override(solde, kType, "Budget %%Nm1%%");
    // Points at no stored row, and must not stop the merge or add a row to it.
    Override(999, kType, "stray");
    Format(Base(), "Personne", "fp_Revue", "Revue %%Np2%%");

    // With the year 2025, Nm1 gives 2024 and Np2 gives 2023. Markers are resolved in labels only:
    // the comment of SAISIE.SOLDE still reads "%%Nm1%%". The override of type 9 leaves "Prénom"
    // untouched.
    const MergeCase cases[] = {
        {"PERSONNE.FP_REVUE", "Revue 2023", "commentaire de fp_Revue", true},
        {"PERSONNE.NOM", "Nom de famille", "surcharge Nom de famille", false},
        {"PERSONNE.PRENOM", "Prénom", "commentaire de Prenom", false},
        {"SAISIE.SOLDE", "Budget 2024", "surcharge Budget %%Nm1%%", false},
    };
    std::vector<std::string> cles;
    for (const TSQLMemTableFormat& ligne : Cache().TableFormats()) {
        cles.push_back(ligne.NomTableFieldName);
    }
    EXPECT_THAT(cles, ElementsAre("PERSONNE.FP_REVUE", "PERSONNE.NOM", "PERSONNE.PRENOM", "SAISIE.SOLDE"));
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.cle);
        const TSQLMemTableFormat* ligne = Merged(c.cle);
        // An ASSERT rather than an EXPECT, because the next lines dereference the pointer.
        ASSERT_NE(ligne, nullptr);
        EXPECT_EQ(ligne->DisplayLabel, c.label);
        EXPECT_EQ(ligne->Commentaire, c.commentaire);
        EXPECT_EQ(ligne->IsPerso, c.perso);
    }
    // Reference rows keep their stored ID. The user-defined row gets one above that of the last
    // reference row, so the two sources cannot collide in the merged list.
    EXPECT_EQ(Merged("PERSONNE.NOM")->ID, nom);
    EXPECT_GT(Merged("PERSONNE.FP_REVUE")->ID, solde);
}

struct MarkerCase {
    const char* libelle;
    const char* attendu;
};

TEST_F(TableFormatTest, LabelMarkersBecomeTheYearsAndChartNames)
{
    TSQLParametre noms;
    noms.IdTypeBase = 0;
    noms.NomEcran = "PlanAnalytique";
    noms.NomObjet = "Nom";
    noms.Valeur.Document() = "Lieux\r\nActivités\r\nLucratif";
    BP().Add(noms);
    // Chart names come from the settings, which must be loaded before PlanAna markers can be
    // resolved.
    Cache().InitTablesMemoires(nullptr);
    // Nm and Np both count backwards: with 2025, nm1 and Np1 give 2024 and NP3 gives 2022.
    // Adjacent markers are resolved separately, so "%%Nm2%%%%N%%" becomes "20232025". An offset of
    // 4, an unclosed marker and Np without a digit are left as written.
    const MarkerCase cases[] = {
        {"Budget %%N%%", "Budget 2025"},
        {"Budget %%nm1%%", "Budget 2024"},
        {"%%Np1%% et %%NP3%%", "2024 et 2022"},
        {"%%Nm2%%%%N%%", "20232025"},
        {"%%PlanAna1%% / %%planana3%%", "Lieux / Lucratif"},
        {"%%Nm4%% %%N %%Np%%", "%%Nm4%% %%N %%Np%%"},
        {"Sans marqueur", "Sans marqueur"},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.libelle);
        EXPECT_EQ(Cache().RemplaceMarqueurs(c.libelle), c.attendu);
    }
}

TEST_F(TableFormatTest, LabelAndCommentOfOneFieldFollowTheOverrideUnlessMinusOne)
{
    // Stored in lower case and asked in mixed case, since the lookup ignores case.
    const data::TID id = Format(BP(), "personne", "nom", "Nom");
    Override(id, kType, "Nom de famille");
    EXPECT_EQ(GetDisplayLabel(BP(), "Personne", "NOM", kType), "Nom de famille");
    // Type -1 asks for the plain label even though an override exists. Type 9 gives the same text
    // for another reason: it has no override.
    EXPECT_EQ(GetDisplayLabel(BP(), "Personne", "NOM", -1), "Nom");
    EXPECT_EQ(GetDisplayLabel(BP(), "Personne", "NOM", 9), "Nom");
    // A field without a row gives an empty text here, whereas the cache's GetDisplayLabel returns
    // an optional.
    EXPECT_EQ(GetDisplayLabel(BP(), "Personne", "Prenom", kType), "");
    EXPECT_EQ(GetCommentaire(BP(), "personne", "nom", kType), "surcharge Nom de famille");
    EXPECT_EQ(GetCommentaire(BP(), "personne", "nom", -1), "commentaire de nom");
}

TEST_F(TableFormatTest, ListsOfRowsByTableGroupAndLabel)
{
    const data::TID nom = Format(BP(), "Personne", "Nom", "Nom", "Identité");
    Format(BP(), "Personne", "ID", "Numéro", "Identité");
    // The table name is in lower case on purpose: this row must be listed with those of
    // "Personne".
    Format(BP(), "personne", "Ville", "Ville", "Adresse");
    Format(BP(), "Famille", "Numero", "Numéro");
    // The name differs from "Personne" by one character, the LIKE wildcard, and its row must stay
    // out of that table's lists.
    Format(BP(), "Person_e", "Piege", "Piège");
    Override(nom, kType, "Nom de famille");

    TListeTableFormat liste;
    // This call asks for labels and leaves the ID field out, so it gives two names, one of them
    // overridden. The next asks for field names within the group "Identité" and keeps ID.
    GetFieldNameList(BP(), "PERSONNE", liste, kType, true, "", true);
    std::vector<std::string> noms;
    for (const TTableFormatEntree& entree : liste) {
        noms.push_back(entree.Nom);
    }
    EXPECT_THAT(noms, ElementsAre("Nom de famille", "Ville"));
    // The override reaches the attached format as well, not just the displayed name.
    EXPECT_EQ(liste[0].Format->Commentaire, "surcharge Nom de famille");

    TListeTableFormat groupe;
    GetFieldNameList(BP(), "Personne", groupe, kType, false, "Identité", false);
    ASSERT_EQ(groupe.size(), 2U);
    EXPECT_EQ(groupe[0].Nom, "Nom");
    EXPECT_EQ(groupe[1].Nom, "ID");

    TListeTableFormat toutes;
    // One row of "Famille" plus three of "Personne", in the order in which the tables are passed.
    GetFieldList(BP(), {"Famille", "Personne"}, toutes, kType);
    EXPECT_EQ(toutes.size(), 4U);
    EXPECT_EQ(toutes[0].Nom, "Numero");

    std::vector<std::string> deFamille;
    // Here the table is given by its record class, which stands for the name "Famille".
    for (const data::TSQLTableFormat& format : GetFieldNameList(BP(), data::TSQLFamille::StaticClass(), "")) {
        deFamille.push_back(format.FieldName);
    }
    EXPECT_THAT(deFamille, ElementsAre("Numero"));
    // The last argument is a fallback, returned only if the table has no group; it is not added to
    // the groups found.
    EXPECT_THAT(GetErgoList(BP(), "Personne", "Général"), ElementsAre("Identité", "Adresse"));
    EXPECT_THAT(GetErgoList(BP(), "Inconnue", "Général"), ElementsAre("Général"));
    // Spellings that differ in case stay separate, and the order is that of character codes: the
    // underscore sorts before "n", and capitals before small letters.
    EXPECT_THAT(GetNomTableList(BP()), ElementsAre("Famille", "Person_e", "Personne", "personne"));
}

struct DefaultCase {
    TFieldType type;
    const char* expression;
    Value attendu;
};

TEST(TableFormatRow, DefaultValueIsReadByTheRowsType)
{
    // A text that does not fit the type as a whole gives Null: "4x" is not read as 4. Decimals may
    // use a comma, and dates must be written year first, so "31/01/2024" is refused. The date
    // 1899-12-30, day zero of a Delphi TDateTime, counts as no value, and an empty expression is
    // Null even for a string.
    const DefaultCase cases[] = {
        {TFieldType::ftString, "abc", Value("abc")},
        {TFieldType::ftUnknown, "12", Value("12")},
        {TFieldType::ftMemo, "long", Value("long")},
        {TFieldType::ftInteger, "42", Value(std::int64_t{42})},
        {TFieldType::ftInteger, "4x", Value::Null()},
        {TFieldType::ftBoolean, "True", Value(true)},
        {TFieldType::ftBoolean, "peut-être", Value::Null()},
        {TFieldType::ftFloat, "12,5", Value(12.5)},
        {TFieldType::ftCurrency, "douze", Value::Null()},
        {TFieldType::ftDate, "2024-01-31", Value(foundation::EncodeDate(2024, 1, 31))},
        {TFieldType::ftDateTime, "1899-12-30", Value::Null()},
        {TFieldType::ftDate, "31/01/2024", Value::Null()},
        {TFieldType::ftGraphic, "x", Value::Null()},
        {TFieldType::ftString, "", Value::Null()},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " as " + std::to_string(static_cast<int>(c.type)));
        data::TSQLTableFormat format;
        format.DataType = static_cast<std::int32_t>(c.type);
        format.DefaultExpression = c.expression;
        const Value valeur = GetDefaultValue(format);
        // The kind is checked as well as the value, so that the text "12" could not pass for the
        // number 12.
        EXPECT_EQ(valeur.Kind(), c.attendu.Kind());
        EXPECT_EQ(valeur, c.attendu);
    }
}

TEST(TableFormatRow, TypeNamesByStoredOrdinal)
{
    // Several ordinals share a name, and an ordinal outside the enumeration, such as -3 or 9999,
    // gives "Unknown" instead of failing.
    const std::pair<int, const char*> cases[] = {
        {1, "String"},  {18, "String"},  {23, "String"},  {24, "String"},  {2, "Integer"},  {3, "Integer"},
        {4, "Integer"}, {14, "Integer"}, {25, "Integer"}, {5, "Boolean"},  {6, "Float"},    {7, "Float"},
        {8, "Float"},   {12, "Float"},   {13, "Float"},   {9, "Date"},     {10, "Time"},    {11, "DateTime"},
        {15, "BLOB"},   {16, "Memo"},    {0, "Unknown"},  {17, "Unknown"}, {-3, "Unknown"}, {9999, "Unknown"},
    };
    for (const auto& [ordinal, nom] : cases) {
        SCOPED_TRACE(ordinal);
        data::TSQLTableFormat format;
        format.DataType = ordinal;
        EXPECT_EQ(GetStringFieldType(format), nom);
    }
}

// The stored field-type ordinal comes back as stored, and names the same field type.
TEST_F(TableFormatTest, DataTypeKeepsTheStoredOrdinals)
{
    for (TFieldType type :
         {TFieldType::ftMemo, TFieldType::ftDate, TFieldType::ftWideString, TFieldType::ftBoolean}) {
        // The ordinal is part of the field name, so the four rows stay distinct in one table.
        const data::TID id =
            Format(Base(), "Personne", "fp_" + std::to_string(static_cast<int>(type)), "x", {}, type);
        data::TSQLTableFormat lu;
        ASSERT_TRUE(Base().Retrieve(id, lu));
        EXPECT_EQ(lu.DataType, static_cast<std::int32_t>(type));
        EXPECT_EQ(TypeDeChamp(lu.DataType), type);
    }
    // Stored rows hold these numbers, so renumbering the enumerators would change the type of
    // existing fields.
    EXPECT_EQ(static_cast<int>(TFieldType::ftMemo), 16);
    EXPECT_EQ(static_cast<int>(TFieldType::ftDateTime), 11);
}

// A reference base that holds one field twice still opens, and the first row by ID gives the
// label; screen 300 removes the others.
TEST_F(TableFormatTest, DuplicatedRowsDoNotStopTheOpening)
{
    // The two rows name the same field, differing only in case.
    Format(BP(), "personne", "nom", "Nom");
    Format(BP(), "Personne", "Nom", "Nom bis");
    // Opens the same file afresh with the duplicates already in it. The cache has not been built
    // yet, so nothing still refers to the connection being replaced.
    bp_ = data::TQDConnection::CreateLocal((folder_.path() / "BP.s3db").string());
    bp_->Model = CreateModelBaseParametrage("BP");
    ASSERT_NO_THROW(bp_->Connect());
    // The merge keeps both rows; it is the lookup by name that settles on the first.
    EXPECT_EQ(Cache().TableFormats().size(), 2U);
    EXPECT_EQ(Cache().GetDisplayLabel("Personne", "Nom"), "Nom");
}

TEST_F(TableFormatTest, UserFieldsGiveTheirDefinitionsAndTypesToDatasets)
{
    data::TSQLTableFormat memo;
    // Stored before the other user fields, so the order expected below cannot come from insertion.
    memo.NomTable = "Personne";
    memo.FieldName = "fp_Notes";
    memo.DataType = static_cast<std::int32_t>(TFieldType::ftMemo);
    memo.DataSize = 500;
    Base().Add(memo);
    Format(Base(), "Personne", "fp_Arrivee", "Arrivée", "Suivi", TFieldType::ftDate);
    Format(Base(), "Personne", "fp_Cache", "Caché", "Suivi", TFieldType::ftInteger);
    Format(Base(), "Famille", "fp_Autre", "Autre", {}, TFieldType::ftInteger);
    Format(BP(), "Personne", "Nom", "Nom");

    data::TQDMemoryTable table;
    // The table already has one standard field, so user fields are appended from index 1.
    table.AddFieldDef("Nom", TFieldType::ftString, 50);
    // The filter turns fp_Cache down. The field of "Famille" and the reference field "Nom" are not
    // user fields of this table, so two definitions are added to the one present.
    TSQLMemTableFormat::InternalInitFieldPersoDefs(
        Cache().TableFormats(), "personne", table,
        [](const data::TSQLTableFormat& champ) { return champ.FieldName != "fp_Cache"; });
    ASSERT_EQ(table.FieldCount(), 3);
    // The definitions follow the merged list, sorted on the key, so fp_Arrivee precedes fp_Notes.
    EXPECT_EQ(table.FieldDefs()[1].Name, "fp_Arrivee");
    EXPECT_EQ(table.FieldDefs()[1].DataType, TFieldType::ftDate);
    // A date takes no size. A memo becomes a string field that keeps its DataSize of 500.
    EXPECT_EQ(table.FieldDefs()[1].Size, 0);
    EXPECT_EQ(table.FieldDefs()[2].Name, "fp_Notes");
    EXPECT_EQ(table.FieldDefs()[2].DataType, TFieldType::ftString);
    EXPECT_EQ(table.FieldDefs()[2].Size, 500);

    EXPECT_EQ(TSQLMemTableFormat::PersoGetType(Cache().TableFormats(), "Personne", "fp_Arrivee"),
              TFieldType::ftDate);
    // An unknown field gives ftUnknown rather than an error.
    EXPECT_EQ(TSQLMemTableFormat::PersoGetType(Cache().TableFormats(), "Personne", "fp_Absent"),
              TFieldType::ftUnknown);

    TListeTableFormat suivi;
    // The group is matched without regard to case, and fp_Cache is back because no filter applies
    // here.
    TSQLMemTableFormat::GetFieldNameList(Cache().TableFormats(), "PERSONNE", suivi, true, "suivi", false);
    ASSERT_EQ(suivi.size(), 2U);
    EXPECT_EQ(suivi[0].Nom, "Arrivée");
    EXPECT_EQ(suivi[1].Nom, "Caché");

    data::TQDMemoryTable calcule;
    CreateField(memo, calcule, true);
    CreateField(*Merged("PERSONNE.FP_ARRIVEE"), calcule, false);
    EXPECT_EQ(calcule.FieldDefs()[0].DataType, TFieldType::ftString);
    // Created through CreateField, the memo gets a string size of 65000 instead of the 500 it
    // declares, unlike in InternalInitFieldPersoDefs above.
    EXPECT_EQ(calcule.FieldDefs()[0].Size, 65000);
    EXPECT_EQ(calcule.FieldMarks(1).DisplayLabel, "Arrivée");
}

} // namespace
} // namespace ardela::session
