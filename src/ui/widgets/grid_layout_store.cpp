/*
 * Turns grid layouts and style sheets into sectioned text and back. Each writer stores a format
 * mark and a count in a main section, then one numbered section per column, summary or sheet. Both
 * readers pass through ParseOwn, which separates bytes of another format (an empty result) from
 * text of their own that cannot be parsed (EGridLayout), and then check the counts before looping.
 * Section names, key names and enumeration numbers form the stored format, so a writer and its
 * reader must change together.
 */
#include "ui/widgets/grid_layout_store.h"

#include "foundation/serialisation/bloque_file.h"
#include "foundation/text/trim.h"

#include <sstream>

namespace ardela::ui {

namespace {

constexpr const char* kLayoutSection = "Grille";
constexpr const char* kStyleSection = "StylesGrille";
constexpr const char* kFormatKey = "Format";
// The mark is compared as a whole, so changing its final number makes text stored under the
// previous mark read as a foreign format.
constexpr const char* kLayoutFormat = "ArDeLa.Grille.1";
constexpr const char* kStyleFormat = "ArDeLa.StylesGrille.1";
// Beyond this a stored layout is not a grid's any more: a hostile file cannot make the screen
// build millions of columns.
constexpr int kMaxStoredColumns = 4096;
// A stored width outside 0 to this limit makes the whole layout unreadable; it is not clamped.
constexpr int kMaxWidth = 10000;

// A stored text with control characters (line breaks and tabs apart) was not written by a grid:
// the sectioned text would not even keep them.
std::string StoredText(const std::string& text, const std::string& what)
{
    for (char c : text) {
        // char may be signed, and the bytes of an accented letter in UTF-8 would then be negative
        // and pass for control characters; the unsigned copy keeps them above 0x7f.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\r' && c != '\n') || byte == 0x7f) {
            throw EGridLayout("Disposition de la grille illisible : caractère de contrôle dans " + what);
        }
    }
    // Trimming turns a text of blanks into an empty one, which lets the callers refuse a blank
    // field name with a plain empty() test.
    return foundation::TrimBlancs(text);
}

std::string ColumnSection(int index)
{
    return "Colonne" + std::to_string(index);
}

std::string SummarySection(int index)
{
    return "Resume" + std::to_string(index);
}

std::optional<foundation::TBloqueFile> ParseOwn(std::string_view bytes, const char* section,
                                                const char* format)
{
    // A quick search first: bytes without the mark are given back as foreign without being parsed,
    // so their syntax cannot raise an error.
    if (bytes.find(format) == std::string_view::npos) {
        return std::nullopt;
    }
    foundation::TBloqueFile file;
    // Parsing errors are rethrown as EGridLayout, so that they reach the caller as the same type
    // as the range errors of the readers.
    try {
        file.SetText(std::string(bytes));
    } catch (const foundation::Error& error) {
        throw EGridLayout(std::string("Disposition de la grille illisible : ") + error.what());
    }
    // The search above also matches a mark that merely appears inside some value, such as a filter
    // text; only the Format key of the expected section decides.
    if (file.ReadString(section, kFormatKey, "") != format) {
        return std::nullopt;
    }
    return file;
}

} // namespace

TGridLayoutKind DetectGridLayout(std::string_view bytes)
{
    // Tested before the vendor's names, so a layout of our own whose filter or field names contain
    // "TcxGrid" is still recognised. This is only a text search: Project does not promise that
    // ReadGridLayout will accept the bytes.
    if (bytes.find(kLayoutFormat) != std::string_view::npos) {
        return TGridLayoutKind::Project;
    }
    // The vendor's INI layouts name the classes of its views ("TcxGridDBTableView"), its
    // binary streams the same names.
    if (bytes.find("TcxGrid") != std::string_view::npos) {
        return TGridLayoutKind::Vendor;
    }
    return TGridLayoutKind::Unknown;
}

std::string WriteGridLayout(const TGridLayout& layout)
{
    foundation::TBloqueFile file;
    file.WriteString(kLayoutSection, kFormatKey, kLayoutFormat);
    file.WriteBool(kLayoutSection, "Controller_FindPanel", layout.FindPanel);
    file.WriteString(kLayoutSection, "Filtre", layout.Filter);
    file.WriteBool(kLayoutSection, "FiltreActif", layout.FilterActive);
    file.WriteInteger(kLayoutSection, "Colonnes", static_cast<int>(layout.Columns.size()));
    // Nom and Ville are stored as "Nom;Ville". The reader splits at the semicolon, so a field name
    // must not contain one.
    std::string groups;
    for (const std::string& field : layout.GroupFields) {
        groups += (groups.empty() ? "" : ";") + field;
    }
    file.WriteString(kLayoutSection, "Groupes", groups);
    // One numbering runs through both lists: two footer summaries and one group summary become
    // Resume0, Resume1 and Resume2, with Groupe true only for the last. The total is written after
    // the loop, once it is known.
    int summary = 0;
    for (const auto* list : {&layout.FooterSummaries, &layout.GroupSummaries}) {
        for (const TGridSummaryItem& item : *list) {
            const std::string section = SummarySection(summary++);
            file.WriteString(section, "Champ", item.FieldName);
            // The kind is stored as its number, so reordering TGridSummaryKind would change the
            // meaning of layouts already stored.
            file.WriteInteger(section, "Genre", static_cast<int>(item.Kind));
            file.WriteBool(section, "Groupe", list == &layout.GroupSummaries);
        }
    }
    file.WriteInteger(kLayoutSection, "Resumes", summary);
    // The section number is the column's position, and the reader rebuilds the column order from
    // it.
    for (std::size_t i = 0; i < layout.Columns.size(); ++i) {
        const TGridColumn& column = layout.Columns[i];
        const std::string section = ColumnSection(static_cast<int>(i));
        file.WriteString(section, "DataBinding_Field", column.FieldName);
        file.WriteBool(section, "Visible", column.Visible);
        file.WriteInteger(section, "Largeur", column.Width);
        file.WriteInteger(section, "Tri", column.SortOrder);
    }
    return file.Text();
}

std::optional<TGridLayout> ReadGridLayout(std::string_view bytes)
{
    std::optional<foundation::TBloqueFile> file = ParseOwn(bytes, kLayoutSection, kLayoutFormat);
    if (!file) {
        return std::nullopt;
    }
    TGridLayout layout;
    layout.FindPanel = file->ReadBool(kLayoutSection, "Controller_FindPanel", false);
    layout.Filter = StoredText(file->ReadString(kLayoutSection, "Filtre", ""), "le filtre");
    layout.FilterActive = file->ReadBool(kLayoutSection, "FiltreActif", false);
    const int count = file->ReadInteger(kLayoutSection, "Colonnes", 0);
    // Checked before the loop, which trusts the count. A missing count reads as 0 and gives a
    // layout without columns.
    if (count < 0 || count > kMaxStoredColumns) {
        throw EGridLayout("Disposition de la grille illisible : nombre de colonnes " + std::to_string(count));
    }
    for (int i = 0; i < count; ++i) {
        const std::string section = ColumnSection(i);
        TGridColumn column;
        column.FieldName = StoredText(file->ReadString(section, "DataBinding_Field", ""), section);
        // A missing section reads as an empty name, so a count larger than the columns really
        // stored fails at the first absent one.
        if (column.FieldName.empty()) {
            throw EGridLayout("Disposition de la grille illisible : colonne " + std::to_string(i) +
                              " sans champ");
        }
        column.Visible = file->ReadBool(section, "Visible", true);
        column.Width = file->ReadInteger(section, "Largeur", 100);
        column.SortOrder = file->ReadInteger(section, "Tri", 0);
        // SortOrder may only be -1, 0 or 1. One bad column rejects the whole layout, so a caller
        // never receives a partly read one.
        if (column.Width < 0 || column.Width > kMaxWidth || column.SortOrder < -1 || column.SortOrder > 1) {
            throw EGridLayout("Disposition de la grille illisible : colonne " + column.FieldName);
        }
        layout.Columns.push_back(std::move(column));
    }
    std::stringstream groups(StoredText(file->ReadString(kLayoutSection, "Groupes", ""), "les groupes"));
    // Blank pieces are dropped: "Nom; ;Ville" gives two groups, and an empty text gives none.
    for (std::string field; std::getline(groups, field, ';');) {
        field = foundation::TrimBlancs(field);
        if (!field.empty()) {
            layout.GroupFields.push_back(field);
        }
    }
    // The number of groups is not stored, so it can only be checked after the split.
    if (layout.GroupFields.size() > static_cast<std::size_t>(kMaxStoredColumns)) {
        throw EGridLayout("Disposition de la grille illisible : trop de groupes");
    }
    const int summaries = file->ReadInteger(kLayoutSection, "Resumes", 0);
    if (summaries < 0 || summaries > kMaxStoredColumns) {
        throw EGridLayout("Disposition de la grille illisible : nombre de résumés " +
                          std::to_string(summaries));
    }
    for (int i = 0; i < summaries; ++i) {
        const std::string section = SummarySection(i);
        TGridSummaryItem item;
        item.FieldName = StoredText(file->ReadString(section, "Champ", ""), section);
        const int kind = file->ReadInteger(section, "Genre", -1);
        // The number is checked before the cast below, which accepts anything between skSum and
        // skAverage; these must remain the first and last kinds.
        if (item.FieldName.empty() || kind < static_cast<int>(TGridSummaryKind::skSum) ||
            kind > static_cast<int>(TGridSummaryKind::skAverage)) {
            throw EGridLayout("Disposition de la grille illisible : résumé " + std::to_string(i));
        }
        item.Kind = static_cast<TGridSummaryKind>(kind);
        (file->ReadBool(section, "Groupe", false) ? layout.GroupSummaries : layout.FooterSummaries)
            .push_back(std::move(item));
    }
    return layout;
}

std::string WriteGridStyleSheets(const std::vector<TGridStyleSheet>& sheets)
{
    foundation::TBloqueFile file;
    file.WriteString(kStyleSection, kFormatKey, kStyleFormat);
    file.WriteInteger(kStyleSection, "Feuilles", static_cast<int>(sheets.size()));
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string section = "Feuille" + std::to_string(i);
        file.WriteString(section, "Nom", sheets[i].Name);
        // The part's name becomes the prefix of its keys, as in "Header.Couleur", so one section
        // holds all the styles of a sheet.
        for (const TGridStyle& style : sheets[i].Styles) {
            file.WriteString(section, style.Part + ".Couleur", style.Color);
            file.WriteString(section, style.Part + ".CouleurTexte", style.TextColor);
            file.WriteBool(section, style.Part + ".Gras", style.Bold);
        }
    }
    return file.Text();
}

std::vector<TGridStyleSheet> ReadGridStyleSheets(std::string_view bytes)
{
    std::optional<foundation::TBloqueFile> file = ParseOwn(bytes, kStyleSection, kStyleFormat);
    // Foreign bytes give an empty list, the same answer as a stored count of 0; ReadGridLayout
    // keeps the two cases apart.
    if (!file) {
        return {};
    }
    const int count = file->ReadInteger(kStyleSection, "Feuilles", 0);
    if (count < 0 || count > kMaxStoredColumns) {
        throw EGridLayout("Styles de la grille illisibles : nombre de feuilles " + std::to_string(count));
    }
    // Only these names are looked up, and the styles come back in this order whatever order they
    // were written in. A new part must be added here to be read.
    static const char* const kParts[] = {"Content", "Header", "Selection", "Footer", "Group"};
    std::vector<TGridStyleSheet> sheets;
    for (int i = 0; i < count; ++i) {
        const std::string section = "Feuille" + std::to_string(i);
        TGridStyleSheet sheet;
        sheet.Name = file->ReadString(section, "Nom", "");
        for (const char* part : kParts) {
            const std::string prefix = std::string(part) + ".";
            // The presence of the Couleur key decides whether the part was stored; if it is there,
            // the other two keys fall back to an empty text and false.
            if (!file->ValueExists(section, prefix + "Couleur")) {
                continue;
            }
            sheet.Styles.push_back({part, file->ReadString(section, prefix + "Couleur", ""),
                                    file->ReadString(section, prefix + "CouleurTexte", ""),
                                    file->ReadBool(section, prefix + "Gras", false)});
        }
        sheets.push_back(std::move(sheet));
    }
    return sheets;
}

} // namespace ardela::ui
