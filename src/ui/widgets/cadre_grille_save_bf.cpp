/*
 * Turns a dataset's field list into grid columns by two separate routes. The sectioned text gives
 * each field one slot, first from its stored order, then from the slots left over, and a list of
 * names may replace the visibility at the end. The pattern route filters the fields, picks an
 * editor by type, places the columns in bands and answers how widths are to be fitted. Both build
 * a local list and move it into the caller's grid last, so an exception on the way leaves the old
 * columns.
 */
#include "ui/widgets/cadre_grille_save_bf.h"

#include "foundation/files/file_util.h"
#include "foundation/serialisation/bloque_file.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <strings.h>

namespace ardela::ui {

namespace {

constexpr int kDefaultWidth = 100;
constexpr int kMemoMaxWidth = 500;
constexpr int kMaxFittedColumns = 250;

// Blank items are dropped, so "a, ,b" gives a and b, and an empty list gives no items. Upper case
// is asked for patterns, which are compared with upper-cased field names.
std::vector<std::string> CommaList(const std::string& list, bool upper)
{
    std::vector<std::string> items;
    std::stringstream stream(list);
    std::string item;
    while (std::getline(stream, item, ',')) {
        item = foundation::TrimBlancs(item);
        if (item.empty()) {
            continue;
        }
        items.push_back(upper ? foundation::Majuscule(item) : item);
    }
    return items;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() &&
           strcasecmp(text.c_str() + (text.size() - suffix.size()), suffix.c_str()) == 0;
}

bool MatchesAny(const std::string& name, const std::vector<std::string>& patterns)
{
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
        return foundation::CorrespondMasque(name, pattern, true);
    });
}

} // namespace

void ChargeColonnesGrilleDepuisBF(TGridColumns& Grid, data::TQDCustomDataSet* DataSource,
                                  const foundation::TBloqueFile& BloqueFile,
                                  const std::string& ChampsVisibles)
{
    if (DataSource == nullptr) {
        throw foundation::Error("Echec de l'assertion");
    }
    const std::vector<data::TQDFieldDef>& fields = DataSource->FieldDefs();
    // There are as many slots as fields and each field takes one, so a free slot remains for every
    // field still to be placed. The second loop relies on this when it reads firstFree() without a
    // test.
    const std::size_t count = fields.size();
    TGridColumns columns(count);
    std::vector<bool> placed(count, false);
    std::vector<bool> taken(count, false);
    const auto firstFree = [&]() -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < count; ++i) {
            if (!taken[i]) {
                return i;
            }
        }
        return std::nullopt;
    };
    const auto lastFree = [&]() -> std::optional<std::size_t> {
        for (std::size_t i = count; i-- > 0;) {
            if (!taken[i]) {
                return i;
            }
        }
        return std::nullopt;
    };
    int visibleCount = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = fields[i].Name;
        const std::string section = "f-" + name;
        const std::string title = BloqueFile.ReadString(section, "Titre", name);
        DataSource->FieldMarks(name).DisplayLabel = title;
        // A name ending in _numero is hidden whatever its section says; only the ChampsVisibles
        // list below can show it.
        const bool visible =
            BloqueFile.ReadBool(section, "Visible", true) && !EndsWithNoCase(name, "_numero");
        const int ordre = BloqueFile.ReadInteger(section, "Ordre", -1);
        if (ordre < 0) {
            continue;
        }
        // Earlier fields keep a disputed slot; a later visible one moves to the first free slot, a
        // hidden one to the last. With four fields, A and B visible at 1 and C hidden at 9: A
        // takes 1, B takes 0, C takes 3, and a field without an order then gets 2.
        std::optional<std::size_t> position = static_cast<std::size_t>(ordre);
        if (*position >= count || taken[*position]) {
            position = visible ? firstFree() : lastFree();
        }
        if (!position) {
            continue;
        }
        columns[*position] = {name, title, visible,
                              BloqueFile.ReadInteger(section, "Largeur", kDefaultWidth)};
        taken[*position] = true;
        placed[i] = true;
        visibleCount += visible ? 1 : 0;
    }
    // Fields without an order fill the gaps as hidden columns. They come after the ordered ones so
    // that they take no slot a later field asks for.
    for (std::size_t i = 0; i < count; ++i) {
        if (placed[i]) {
            continue;
        }
        const std::string& name = fields[i].Name;
        DataSource->FieldMarks(name).DisplayLabel = BloqueFile.ReadString("f-" + name, "Titre", name);
        const std::optional<std::size_t> position = firstFree();
        columns[*position] = {name, name, false, kDefaultWidth};
        taken[*position] = true;
    }
    const std::vector<std::string> wanted = CommaList(ChampsVisibles, false);
    // The list replaces the visibility of all columns, so a single column left visible by the text
    // is hidden too when the list does not name it. Its items are whole names, case ignored, not
    // patterns.
    if (visibleCount <= 1 && count > 0 && !wanted.empty()) {
        for (TGridColumn& column : columns) {
            column.Visible = std::any_of(wanted.begin(), wanted.end(), [&](const std::string& name) {
                return strcasecmp(name.c_str(), column.FieldName.c_str()) == 0;
            });
        }
    }
    Grid = std::move(columns);
}

TGridEditorKind EditorOfField(const data::TQDFieldDef& field, int TailleMaxTexte)
{
    using data::TFieldType;
    switch (field.DataType) {
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftOraClob:
        return TGridEditorKind::Memo;
    case TFieldType::ftString:
    case TFieldType::ftWideString:
        // A limit of 0 or less turns the length test off. With a limit of 200, a Size of 200 stays
        // Text and 201 becomes Memo.
        return TailleMaxTexte > 0 && field.Size > TailleMaxTexte ? TGridEditorKind::Memo
                                                                 : TGridEditorKind::Text;
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftOraBlob:
    case TFieldType::ftTypedBinary:
        return TGridEditorKind::Blob;
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
    case TFieldType::ftOraTimeStamp:
        return TGridEditorKind::Date;
    default:
        return TGridEditorKind::Text;
    }
}

TGridWidthFit InitialiseVueGrilleDepuisDataSet(
    TGridColumns* View, const data::TQDCustomDataSet& dataSet, std::string& viewKeyFieldNames,
    const std::string& KeyFieldNames, const std::string& ChampsCaches, const std::string& ChampsVisibles,
    bool AjusteLargeurs, int TailleMaxTexte, bool CreeChampsCaches, const std::vector<TGridBand>* Bands)
{
    // The empty result means no fitting, and viewKeyFieldNames is left as it was. A view built
    // without some of the fields does not match, so it is rebuilt on the next call.
    if (View == nullptr || VueCorrespondAuDataSet(*View, dataSet)) {
        return {};
    }
    const std::vector<std::string> hiddenPatterns = CommaList(ChampsCaches, true);
    std::vector<std::string> visiblePatterns = CommaList(ChampsVisibles, true);
    if (visiblePatterns.empty()) {
        visiblePatterns.push_back("*");
    }
    TGridColumns columns;
    for (const data::TQDFieldDef& field : dataSet.FieldDefs()) {
        const std::string upper = foundation::Majuscule(field.Name);
        const bool hidden = MatchesAny(upper, hiddenPatterns);
        if ((hidden && !CreeChampsCaches) || !MatchesAny(upper, visiblePatterns)) {
            continue;
        }
        TGridColumn column;
        column.FieldName = field.Name;
        column.Caption = field.Name;
        column.Visible = !hidden;
        column.InCustomization = !hidden;
        column.Editor = EditorOfField(field, TailleMaxTexte);
        column.MaxWidth = column.Editor == TGridEditorKind::Memo ? kMemoMaxWidth : 0;
        columns.push_back(std::move(column));
    }
    if (Bands != nullptr && !Bands->empty()) {
        AssignBands(columns, *Bands);
    }
    *View = std::move(columns);
    viewKeyFieldNames = KeyFieldNames;
    const int total = static_cast<int>(View->size());
    if (!AjusteLargeurs || total > kMaxFittedColumns) {
        return {};
    }
    // More columns mean fewer records to measure: 100 columns use all records, 150 use 10 and 250
    // use 2, while 251 already returned above.
    return {true, total > 200 ? 2 : (total > 100 ? 10 : 0)};
}

void AssignBands(TGridColumns& columns, const std::vector<TGridBand>& bands)
{
    if (bands.empty()) {
        return;
    }
    int main = static_cast<int>(bands.size()) - 1;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        if (bands[i].Visible && !bands[i].FixedLeft) {
            main = static_cast<int>(i);
            break;
        }
    }
    int fixed = -1;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        if (bands[i].Visible && bands[i].FixedLeft) {
            fixed = static_cast<int>(i);
            break;
        }
    }
    // Starts true without a fixed band, so no column receives the index -1. Hidden columns met
    // before the first visible one go to the main band and do not use up the fixed place.
    bool fixedGiven = fixed < 0;
    for (TGridColumn& column : columns) {
        if (!fixedGiven && column.Visible) {
            column.Band = fixed;
            fixedGiven = true;
        } else {
            column.Band = main;
        }
    }
}

// Compares sets of upper-cased names, so column order, case and a second column on the same field
// make no difference, while a field without a column does.
bool VueCorrespondAuDataSet(const TGridColumns& View, const data::TQDCustomDataSet& dataSet)
{
    if (View.empty()) {
        return false;
    }
    std::set<std::string> bound;
    for (const TGridColumn& column : View) {
        if (dataSet.FindField(column.FieldName) < 0) {
            return false;
        }
        bound.insert(foundation::Majuscule(column.FieldName));
    }
    std::set<std::string> fields;
    for (const data::TQDFieldDef& field : dataSet.FieldDefs()) {
        fields.insert(foundation::Majuscule(field.Name));
    }
    return bound == fields;
}

} // namespace ardela::ui
