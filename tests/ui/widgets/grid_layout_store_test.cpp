/*
 * Writes a grid layout to text, reads it back, and checks how the reader treats text that is not
 * its own. Three outcomes are kept apart: a sound layout is returned, a foreign or empty one gives
 * no layout and no error, and a damaged one of the project's own format raises EGridLayout. The
 * sample layout feeds both the round trip and the damaged cases, so a change to its values can
 * break the replacements made there.
 */
#include "ui/widgets/grid_layout_store.h"

#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

TGridLayout SampleLayout()
{
    TGridLayout layout;
    layout.Columns = {{"Nom", "Nom", true, 120, true, TGridEditorKind::Text, 0, -1},
                      {"ID", "ID", false, 40, true, TGridEditorKind::Text, 0, 0}};
    layout.FindPanel = true;
    // The filter holds a backslash and a line break, which a format with one entry per line has to
    // protect.
    layout.Filter = "Nom = 'a\\b\nc' AND ID = 2";
    layout.FilterActive = true;
    layout.GroupFields = {"Ville", "Nom"};
    layout.FooterSummaries = {{"Montant", TGridSummaryKind::skSum}};
    layout.GroupSummaries = {{"Age", TGridSummaryKind::skAverage}, {"ID", TGridSummaryKind::skCount}};
    return layout;
}

TEST(GridLayoutStore, LayoutsComeBackAsWritten)
{
    const TGridLayout layout = SampleLayout();
    const std::string bytes = WriteGridLayout(layout);
    // The kind is detected from the text alone, before anything is read.
    EXPECT_EQ(DetectGridLayout(bytes), TGridLayoutKind::Project);
    const std::optional<TGridLayout> read = ReadGridLayout(bytes);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Filter, layout.Filter);
    EXPECT_TRUE(read->FindPanel);
    EXPECT_TRUE(read->FilterActive);
    ASSERT_EQ(read->Columns.size(), 2u);
    EXPECT_EQ(read->Columns[0].FieldName, "Nom");
    EXPECT_EQ(read->Columns[0].Width, 120);
    EXPECT_EQ(read->Columns[0].SortOrder, -1);
    EXPECT_FALSE(read->Columns[1].Visible);
    // Order counts for groups and summaries, and the footer's list must not mix with that of the
    // groups, although both are written under one count.
    EXPECT_EQ(read->GroupFields, layout.GroupFields);
    ASSERT_EQ(read->FooterSummaries.size(), 1u);
    EXPECT_EQ(read->FooterSummaries[0].FieldName, "Montant");
    ASSERT_EQ(read->GroupSummaries.size(), 2u);
    EXPECT_EQ(read->GroupSummaries[0].Kind, TGridSummaryKind::skAverage);
    EXPECT_EQ(read->GroupSummaries[1].FieldName, "ID");
    EXPECT_NE(bytes.find("Controller_FindPanel"), std::string::npos);
    EXPECT_NE(bytes.find("DataBinding_Field=Nom"), std::string::npos);

    // A protected value keeps its edge blanks in the text; read, they go as for plain values,
    // so what is read writes and reads back the same.
    TGridLayout plain = layout;
    plain.Filter = "ID = 2";
    std::string padded = WriteGridLayout(plain);
    // Replaces the 7 characters of "Filtre=" and so puts the protection mark and a blank in front
    // of the value.
    padded.replace(padded.find("Filtre="), 7, "Filtre=%%BF% ");
    EXPECT_EQ(ReadGridLayout(padded)->Filter, "ID = 2");

    const std::vector<TGridStyleSheet> sheets = {{"Perso", {{"Content", "#ffffff", "#101010", true}}}};
    const std::vector<TGridStyleSheet> back = ReadGridStyleSheets(WriteGridStyleSheets(sheets));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Name, "Perso");
    ASSERT_EQ(back[0].Styles.size(), 1u);
    EXPECT_EQ(back[0].Styles[0].TextColor, "#101010");
    EXPECT_TRUE(back[0].Styles[0].Bold);
}

struct ForeignCase {
    const char* name;
    // A std::string and not a char pointer, because the stream case holds a zero byte; its length
    // of 21 is given so that the text does not end there.
    std::string bytes;
    TGridLayoutKind kind;
};

TEST(GridLayoutStore, ForeignLayoutsAreSkipped)
{
    const ForeignCase cases[] = {
        {"vendor INI", "[cxGrid1DBTableView1: TcxGridDBTableView]\nVersion=1\n", TGridLayoutKind::Vendor},
        {"vendor stream", std::string("\x05TcxGridDBTableView\x00\x01", 21), TGridLayoutKind::Vendor},
        {"empty", "", TGridLayoutKind::Unknown},
        {"another sectioned text", "[Grille]\nFormat=Autre\n[END]\n", TGridLayoutKind::Unknown},
    };
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DetectGridLayout(c.bytes), c.kind);
        // Foreign text is skipped without an error by both readers, so a caller can fall back on
        // its defaults.
        EXPECT_FALSE(ReadGridLayout(c.bytes).has_value());
        EXPECT_TRUE(ReadGridStyleSheets(c.bytes).empty());
    }
}

struct DamagedCase {
    const char* name;
    const char* from;
    const char* to;
};

// A layout of the project's format that was damaged is refused with an error, never half read.
TEST(GridLayoutStore, DamagedLayoutsRaise)
{
    // The replaced texts come from SampleLayout: two columns, a width of 120, and three summaries,
    // one for the footer and two for groups. In the last case the name is a protected blank, which
    // is empty once read.
    const DamagedCase cases[] = {
        {"column count far too large", "Colonnes=2", "Colonnes=99999999"},
        {"negative count", "Colonnes=2", "Colonnes=-1"},
        {"missing column", "Colonnes=2", "Colonnes=3"},
        {"negative width", "Largeur=120", "Largeur=-5"},
        {"sort out of range", "Tri=-1", "Tri=7"},
        {"unknown summary kind", "Genre=0", "Genre=9"},
        {"summary without field", "Champ=Montant", "Champ="},
        {"missing summary", "Resumes=3", "Resumes=4"},
        {"control character in a field", "DataBinding_Field=ID", "DataBinding_Field=%%BF%\x01ID"},
        {"column without field", "DataBinding_Field=ID", "DataBinding_Field=%%BF% "},
    };
    const std::string bytes = WriteGridLayout(SampleLayout());
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case damages its own copy, so that only one thing is wrong at a time.
        std::string damaged = bytes;
        const auto at = damaged.find(c.from);
        // Stops if the text to damage is not there, which points to a change in the format or in
        // the sample and not to the reader.
        ASSERT_NE(at, std::string::npos);
        damaged.replace(at, std::string(c.from).size(), c.to);
        EXPECT_THROW(ReadGridLayout(damaged), EGridLayout);
    }
}

} // namespace
} // namespace ardela::ui
