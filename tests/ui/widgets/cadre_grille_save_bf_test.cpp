/*
 * Checks how the column list of a grid is derived from the fields of a dataset, by two routes: a
 * saved text made of sections, and comma lists of name patterns. Each test builds an in-memory
 * table that has field definitions but no rows, passes it with a column list to the function under
 * test, and reads the columns back in order. Layout reduces a column to its field, visibility and
 * width for the comparison. VueCorrespondAuDataSet tells whether a view already fits its table,
 * the case in which the second route leaves the view alone.
 */
#include "ui/widgets/cadre_grille_save_bf.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/serialisation/bloque_file.h"

#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

// The fields are strings of size 20 in the order given; that order matters, because columns
// without a place of their own are expected in table order. The caller owns the table and must
// keep it alive while the raw pointer is in use.
std::unique_ptr<data::TQDMemoryTable> TableOf(const std::vector<std::string>& names)
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    for (const std::string& name : names) {
        table->AddFieldDef(name, data::TFieldType::ftString, 20);
    }
    return table;
}

// The part of a column that the layout cases compare. The defaulted operator compares the three
// members, so a vector of these also checks the order and number of columns.
struct Shown {
    std::string field;
    bool visible;
    int width;
    friend bool operator==(const Shown&, const Shown&) = default;
};

std::vector<Shown> Layout(const TGridColumns& columns)
{
    std::vector<Shown> shown;
    for (const TGridColumn& column : columns) {
        shown.push_back({column.FieldName, column.Visible, column.Width});
    }
    return shown;
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. The sign is
// the visibility, not part of the number: "A+50" is a visible column 50 wide, "D-100" a hidden one
// 100 wide.
void PrintTo(const Shown& s, std::ostream* os)
{
    *os << s.field << (s.visible ? "+" : "-") << s.width;
}

struct LayoutCase {
    const char* name;
    std::vector<std::string> fields;
    const char* text;
    const char* champsVisibles;
    std::vector<Shown> expected;
};

// A place already taken is resolved by visibility. In the second case A gets place 0, visible B
// finds it taken and goes to 1, hidden C goes to the last place, 3, and D, which has no section,
// fills 2 as a hidden column. In the third case Ordre=9 exceeds three columns, so A takes the
// first free place, 0, and C, asking for 0 as well, moves to 1.
TEST(ChargeColonnesGrilleDepuisBF, PlacesFieldsFromTheirSections)
{
    // Section names match without regard to case (F-C places C), and a section whose field is not
    // in the table, such as f-Ville, makes no column. In the default list "a, C", case and blanks
    // do not count either; B then keeps its first place but is hidden.
    const LayoutCase cases[] = {
        {"empty text: the default fields only",
         {"ID", "DateActe", "TypeActe", "Lieu", "Note"},
         "",
         "DateActe,TypeActe,Lieu",
         {{"ID", false, 100},
          {"DateActe", true, 100},
          {"TypeActe", true, 100},
          {"Lieu", true, 100},
          {"Note", false, 100}}},
        {"two at the same place: the second visible goes to the first free, a hidden one to the last",
         {"A", "B", "C", "D"},
         "[f-A]\nOrdre=0\nLargeur=50\n[END]\n[f-B]\nOrdre=0\n[END]\n[f-C]\nOrdre=0\nVisible=0\n[END]\n["
         "ENDFILE]\n",
         "",
         {{"A", true, 50}, {"B", true, 100}, {"D", false, 100}, {"C", false, 100}}},
        {"beyond the last column, and sections of other names ignored",
         {"A", "B", "C"},
         "[X-A]\nOrdre=2\n[END]\n[f-A]\nOrdre=9\n[END]\n[F-C]\nOrdre=0\nLargeur=70\n[END]\n[ENDFILE]\n",
         "",
         {{"A", true, 100}, {"C", true, 70}, {"B", false, 100}}},
        {"a _numero field is hidden even when visible",
         {"Nom", "Adresse_Numero"},
         "[f-Nom]\nOrdre=0\n[END]\n[f-Adresse_Numero]\nOrdre=1\nVisible=1\n[END]\n[f-Ville]\nOrdre=2\n[END]"
         "\n[ENDFILE]\n",
         "",
         {{"Nom", true, 100}, {"Adresse_Numero", false, 100}}},
        {"one visible column and a default list: the list decides",
         {"A", "B", "C"},
         "[f-B]\nOrdre=0\n[END]\n[ENDFILE]\n",
         "a, C",
         {{"B", false, 100}, {"A", true, 100}, {"C", true, 100}}},
        {"two visible columns: the default list is not used",
         {"A", "B", "C"},
         "[f-B]\nOrdre=0\n[END]\n[f-C]\nOrdre=1\n[END]\n[ENDFILE]\n",
         "A",
         {{"B", true, 100}, {"C", true, 100}, {"A", false, 100}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = TableOf(c.fields);
        const foundation::TBloqueFile text = foundation::TBloqueFile::CreateFromStr(c.text);
        // A column for a field the table does not have. It is absent from the expected layouts,
        // which proves that loading replaces the old list and does not append to it.
        TGridColumns columns = {{"Ancienne", "Ancienne"}};
        ChargeColonnesGrilleDepuisBF(columns, table.get(), text, c.champsVisibles);
        EXPECT_EQ(Layout(columns), c.expected);
    }
}

TEST(ChargeColonnesGrilleDepuisBF, TitlesBecomeCaptionsAndDisplayLabels)
{
    auto table = TableOf({"DateActe", "Lieu"});
    // The section of Lieu has a Titre but no Ordre, so it names the field without placing its
    // column; the two fields then show the difference between caption and display label.
    const auto text = foundation::TBloqueFile::CreateFromStr(
        "[f-DateActe]\nOrdre=0\nTitre=Date de l'acte\n[END]\n[f-Lieu]\nTitre=Endroit\n[END]\n[ENDFILE]\n");
    TGridColumns columns;
    ChargeColonnesGrilleDepuisBF(columns, table.get(), text, "");
    EXPECT_EQ(columns[0].Caption, "Date de l'acte");
    EXPECT_EQ(table->FieldMarks("DateActe").DisplayLabel, "Date de l'acte");
    // Not placed: the field name as title, the label from the text.
    EXPECT_EQ(columns[1].Caption, "Lieu");
    EXPECT_EQ(table->FieldMarks("Lieu").DisplayLabel, "Endroit");
    // A null table must raise an error with exactly this text. ADD_FAILURE catches the call that
    // returns normally, which the catch block alone would let pass.
    try {
        ChargeColonnesGrilleDepuisBF(columns, nullptr, text, "");
        ADD_FAILURE() << "no error";
    } catch (const foundation::Error& error) {
        EXPECT_STREQ(error.what(), "Echec de l'assertion");
    }
}

struct PatternCase {
    const char* name;
    const char* visibles;
    const char* caches;
    bool creeCaches;
    std::vector<Shown> expected;
};

// Patterns ignore case and cover the whole name: N?M takes Nom but not NomUsage, since ? stands
// for one character. NOM* takes Nom, NomJeuneFille and NomUsage, then the hidden list removes
// NomJeuneFille or, with creeCaches, keeps it as an invisible column in its table position. " id ,
// ?ille" is trimmed and drops ID and Ville.
TEST(InitialiseVueGrilleDepuisDataSet, PatternsChooseTheColumns)
{
    const PatternCase cases[] = {
        {"NOM* without NOMJEUNEFILLE",
         "NOM*",
         "NOMJEUNEFILLE",
         false,
         {{"Nom", true, 100}, {"NomUsage", true, 100}}},
        {"hidden columns created",
         "NOM*",
         "NOMJEUNEFILLE",
         true,
         {{"Nom", true, 100}, {"NomJeuneFille", false, 100}, {"NomUsage", true, 100}}},
        {"empty visible list is every field",
         "",
         " id , ?ille",
         false,
         {{"Nom", true, 100}, {"NomJeuneFille", true, 100}, {"NomUsage", true, 100}}},
        {"one-character wildcard", "N?M", "", false, {{"Nom", true, 100}}},
    };
    for (const PatternCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = TableOf({"ID", "Nom", "NomJeuneFille", "NomUsage", "Ville"});
        TGridColumns view;
        std::string key;
        // The hidden patterns come before the visible ones here, the reverse of their order in
        // PatternCase; both are plain strings, so swapping them would still compile.
        InitialiseVueGrilleDepuisDataSet(&view, *table, key, "ID", c.caches, c.visibles, false, 0,
                                         c.creeCaches);
        EXPECT_EQ(Layout(view), c.expected);
        EXPECT_EQ(key, "ID");
        for (const TGridColumn& column : view) {
            // A column created hidden must not be offered for customization either, so the two
            // flags go together.
            EXPECT_EQ(column.InCustomization, column.Visible);
        }
    }
}

TEST(InitialiseVueGrilleDepuisDataSet, EditorsFollowTheFieldTypes)
{
    struct EditorCase {
        data::TFieldType type;
        int size;
        int tailleMax;
        TGridEditorKind editor;
    };
    // A string gets the memo editor when its size exceeds tailleMax: 50 against 10 does, 10
    // against 10 does not. A tailleMax of 0 means no limit, so 50 stays Text. The limit does not
    // touch the currency field.
    const EditorCase cases[] = {
        {data::TFieldType::ftString, 50, 10, TGridEditorKind::Memo},
        {data::TFieldType::ftString, 50, 0, TGridEditorKind::Text},
        {data::TFieldType::ftString, 10, 10, TGridEditorKind::Text},
        {data::TFieldType::ftWideMemo, 0, 0, TGridEditorKind::Memo},
        {data::TFieldType::ftBlob, 0, 0, TGridEditorKind::Blob},
        {data::TFieldType::ftDateTime, 0, 0, TGridEditorKind::Date},
        {data::TFieldType::ftDate, 0, 0, TGridEditorKind::Date},
        {data::TFieldType::ftCurrency, 0, 10, TGridEditorKind::Text},
    };
    for (const EditorCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        data::TQDMemoryTable table;
        table.AddFieldDef("F", c.type, c.size);
        TGridColumns view;
        std::string key;
        InitialiseVueGrilleDepuisDataSet(&view, table, key, "", "", "", false, c.tailleMax, false);
        // Stops here if no column was made, since view[0] below would read past the end.
        ASSERT_EQ(view.size(), 1u);
        EXPECT_EQ(view[0].Editor, c.editor);
        EXPECT_EQ(view[0].MaxWidth, c.editor == TGridEditorKind::Memo ? 500 : 0);
    }
}

TEST(InitialiseVueGrilleDepuisDataSet, RebuildsOnlyWhatNoLongerMatchesAndFitsFewColumnsOnly)
{
    struct FitCase {
        int columns;
        bool fit;
        int records;
    };
    // More columns mean fewer records for the width fit. The step from 10 to 2 is pinned exactly
    // between 200 and 201 columns; the other steps are only known to lie between 50 and 101, and
    // between 250 and 300, where fitting ends.
    const FitCase cases[] = {{50, true, 0},  {101, true, 10}, {200, true, 10},
                             {201, true, 2}, {250, true, 2},  {300, false, 0}};
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.columns);
        data::TQDMemoryTable table;
        for (int i = 0; i < c.columns; ++i) {
            table.AddFieldDef("C" + std::to_string(i), data::TFieldType::ftInteger);
        }
        TGridColumns view;
        std::string key;
        const TGridWidthFit fit =
            InitialiseVueGrilleDepuisDataSet(&view, table, key, "", "", "", true, 0, false);
        EXPECT_EQ(fit.Fit, c.fit);
        EXPECT_EQ(fit.MaxRecords, c.records);
        EXPECT_TRUE(VueCorrespondAuDataSet(view, table));
        // Built already: nothing is done, the user's changes stay.
        view[0].Width = 33;
        EXPECT_FALSE(InitialiseVueGrilleDepuisDataSet(&view, table, key, "", "", "", true, 0, false).Fit);
        EXPECT_EQ(view[0].Width, 33);
    }
    auto table = TableOf({"A", "B"});
    // A view fits when it has the fields of the table and no others. An empty, a shorter and a
    // longer list fail, while a different order and a different case ("b" for B) pass.
    EXPECT_FALSE(VueCorrespondAuDataSet({}, *table));
    EXPECT_FALSE(VueCorrespondAuDataSet({{"A", "A"}}, *table));
    EXPECT_FALSE(VueCorrespondAuDataSet({{"A", "A"}, {"B", "B"}, {"Z", "Z"}}, *table));
    EXPECT_TRUE(VueCorrespondAuDataSet({{"b", "B"}, {"A", "A"}}, *table));
    std::string key;
    // A null view is accepted and simply gives no fit.
    EXPECT_FALSE(InitialiseVueGrilleDepuisDataSet(nullptr, *table, key, "A", "", "", true, 0, false).Fit);
}

// The expected numbers are indexes into bands, listed in the order of the columns, with the hidden
// column Cache first.
struct BandCase {
    const char* name;
    std::vector<TGridBand> bands;
    std::vector<int> expected; // band of each column
};

TEST(InitialiseVueGrilleDepuisDataSet, BandedViewsPutTheColumnsInTheirBands)
{
    // In the first case Cache is hidden, so the fixed band 0 takes Nom, the first visible column,
    // and the rest go to band 1: 1, 0, 1, 1. When both bands are fixed, the last one receives the
    // rest. In the final case X is free but hidden, so Y, index 1, is the main band and Z stays
    // empty.
    const BandCase cases[] = {
        {"a fixed band takes the first visible column",
         {{"Fixe", true, true}, {"Main", true, false}},
         {1, 0, 1, 1}},
        {"a hidden fixed band takes nothing", {{"Fixe", false, true}, {"Main", true, false}}, {1, 1, 1, 1}},
        {"no band that is not fixed: the last one", {{"A", true, true}, {"B", true, true}}, {1, 0, 1, 1}},
        {"the first visible free band is the main one",
         {{"X", false, false}, {"Y", true, false}, {"Z", true, false}},
         {1, 1, 1, 1}},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = TableOf({"Cache", "Nom", "Prenom", "Ville"});
        TGridColumns view;
        std::string key;
        InitialiseVueGrilleDepuisDataSet(&view, *table, key, "", "CACHE", "", false, 0, true, &c.bands);
        std::vector<int> bands;
        for (const TGridColumn& column : view) {
            bands.push_back(column.Band);
        }
        EXPECT_EQ(bands, c.expected);
    }
}

} // namespace
} // namespace ardela::ui
