/*
 * Keeps a filtered and sorted list of row numbers over a source, without copying its rows. Field
 * lists given as text are parsed into column numbers and comparers; Rebuild then collects the rows
 * that pass the filter handlers and the detail values, and Sort puts them in order. Changing the
 * detail fields or their values takes effect at the next Rebuild, while new order fields sort the
 * present rows at once. The source is a row table or another index, so indexes can be stacked.
 */
#include "data/datasets/syn_index.h"

#include "data/datasets/qd_row_table.h"
#include "data/datasets/sort_keys.h"
#include "foundation/errors/error.h"
#include "foundation/text/text_case.h"

#include <algorithm>
#include <array>

namespace ardela::data {

using foundation::Value;

namespace {

// The names of a field list: separated by blanks and commas, quotes and brackets removed.
std::vector<std::string> FieldTokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string token;
    auto flush = [&] {
        // Quotes or brackets go only when both ends match, and empty names are dropped: "Nom"
        // DESC,,[Ville] gives Nom, DESC and Ville.
        if (token.size() >= 2 && ((token.front() == '"' && token.back() == '"') ||
                                  (token.front() == '[' && token.back() == ']'))) {
            token = token.substr(1, token.size() - 2);
        }
        if (!token.empty()) {
            tokens.push_back(token);
        }
        token.clear();
    };
    for (char c : text) {
        // The cast keeps bytes from 0x80 up, as in accented UTF-8 letters, from being negative and
        // so taken for blanks where char is signed.
        if (c == ',' || static_cast<unsigned char>(c) <= ' ') {
            flush();
        } else {
            token += c;
        }
    }
    // The last name has no separator after it to end it.
    flush();
    return tokens;
}

} // namespace

void TSynIndex::SetOrderFields(const std::string& value)
{
    if (value == FOrderFields) {
        return;
    }
    FOrderFields = value;
    FOrderFieldsList = ParseFields(value);
    // Sorts the rows already held, without filtering again. An empty list leaves them in their
    // present order, not back in source order.
    Sort();
}

void TSynIndex::SetDetailFields(const std::string& value)
{
    if (value == FDetailFields) {
        return;
    }
    FDetailFields = value;
    MarkChanged();
    std::string list = value;
    // Detail lists may also use semicolons, which FieldTokens does not split on. The new fields
    // start without the values of the former ones; SourceChanged, by contrast, restores them.
    std::replace(list.begin(), list.end(), ';', ',');
    FDetailFieldsList = ParseFields(list);
}

void TSynIndex::SourceChanged()
{
    FRows.clear();
    MarkChanged();
    // Column numbers and comparers belong to the old source, so both lists are parsed again from
    // their text. The detail values exist only in the parsed list, so they are saved first and put
    // back by position. The row list stays empty until a Rebuild.
    std::vector<Value> values;
    for (const auto& field : FDetailFieldsList) {
        values.push_back(field.value);
    }
    FOrderFieldsList = ParseFields(FOrderFields);
    std::string list = FDetailFields;
    std::replace(list.begin(), list.end(), ';', ',');
    FDetailFieldsList = ParseFields(list);
    for (std::size_t i = 0; i < FDetailFieldsList.size() && i < values.size(); ++i) {
        FDetailFieldsList[i].value = values[i];
    }
}

int TSynIndex::FindField(const std::string& name)
{
    int ndx = FindColumn(name);
    // The handler may give a number to a name that is no column. A number from ColumnCount() up is
    // then treated as a computed field.
    if (ndx < 0 && OnFindField) {
        OnFindField(*this, name, ndx);
    }
    return ndx;
}

TSynIndexFieldDynArray TSynIndex::ParseFields(const std::string& text)
{
    TSynIndexFieldDynArray list;
    // True only just after a field was kept, so that a direction never lands on the wrong one: in
    // "A, Unknown DESC" the unknown name is skipped and A stays ascending. It also keeps
    // list.back() from being called on an empty list.
    bool afterKept = false;
    for (const auto& token : FieldTokens(text)) {
        if (foundation::SameText(token, "DESC") || foundation::SameText(token, "ASC")) {
            if (afterKept && foundation::SameText(token, "DESC")) {
                list.back().Desc = true;
            }
            afterKept = false;
            continue;
        }
        TSynIndexField field;
        field.ndx = FindField(token);
        afterKept = false;
        if (field.ndx < 0) {
            continue;
        }
        // A column whose type has no comparer is left out. A field in the list without Comp is
        // therefore always a computed one, which Accept, Rebuild and CompareRowsFrom rely on.
        if (field.ndx < ColumnCount()) {
            field.Comp = FieldCompareOf(Column(field.ndx).DataType);
            if (!field.Comp) {
                continue;
            }
        }
        list.push_back(field);
        afterKept = true;
    }
    return list;
}

int TSynIndex::GetItems(int index) const
{
    // Takes a position in this index and gives the row number in its source; indexFromRow goes the
    // other way.
    if (index < 0 || index >= Count()) {
        throw foundation::Error("Index de liste hors limites (" + std::to_string(index) + ")");
    }
    return FRows[static_cast<std::size_t>(index)];
}

int TSynIndex::indexFromRow(int row) const
{
    // Searches from the start, so the cost grows with the number of rows; -1 means that the row
    // was filtered out or is unknown.
    const auto found = std::find(FRows.begin(), FRows.end(), row);
    return found == FRows.end() ? -1 : static_cast<int>(found - FRows.begin());
}

Value TSynIndex::ComputedValue(int, int) const
{
    // An index that accepts numbers beyond its columns must override this, as TSynIndexIndex does.
    throw foundation::Error("Abstract Error");
}

Value TSynIndex::CellVariant(int row, int ndx) const
{
    return ndx < ColumnCount() ? CellValue(row, ndx) : ComputedValue(row, ndx);
}

bool TSynIndex::FilterRow(int row)
{
    // Starts as true, so a handler that leaves it alone accepts the row.
    bool accept = true;
    if (OnFilter) {
        OnFilter(*this, row, accept);
    }
    return accept;
}

bool TSynIndex::TextMatches(const Value& cell, const std::string& wanted) const
{
    // A null cell holds no string and so matches no wanted text, not even as a prefix.
    const auto* text = cell.Get<std::string>();
    if (!text) {
        return false;
    }
    // With PartialKey the wanted text need only begin the cell: "Du" accepts "Dupont". Otherwise
    // the whole text must match.
    if (Options.CaseInsensitive) {
        return Options.PartialKey ? StartsWithText(*text, wanted)
                                  : FieldCompareOf(TFieldType::ftString)(cell, Value(wanted)) == 0;
    }
    return Options.PartialKey ? text->starts_with(wanted) : *text == wanted;
}

bool TSynIndex::Accept(int row, const std::vector<Value>& wanted)
{
    if (!FilterRow(row)) {
        return false;
    }
    for (std::size_t i = 0; i < FDetailFieldsList.size(); ++i) {
        const auto& field = FDetailFieldsList[i];
        // wanted runs parallel to FDetailFieldsList, one value per field in the same order.
        const Value& want = wanted[i];
        // A wanted null accepts only rows whose cell is null too; it does not mean "any value".
        if (want.HoldsNoValue()) {
            if (!CellVariant(row, field.ndx).HoldsNoValue()) {
                return false;
            }
            continue;
        }
        if (!field.Comp) {
            if (!(ComputedValue(row, field.ndx) == want)) {
                return false;
            }
            continue;
        }
        const Value& cell = CellValue(row, field.ndx);
        if (want.IsText() && FamilyOf(Column(field.ndx).DataType) == TFieldFamily::Text) {
            if (!TextMatches(cell, *want.Get<std::string>())) {
                // The null test comes first, so a null cell is refused whatever the comparer makes
                // of nulls.
                return false;
            }
        } else if (cell.HoldsNoValue() || field.Comp(want, cell) != 0) {
            return false;
        }
    }
    return true;
}

void TSynIndex::Rebuild(bool doClear)
{
    if (doClear) {
        FRows.clear();
        MarkChanged();
    }
    // Without a change in source or detail values the filter is not run again, and the rows held
    // are only sorted. A caller whose filter handler now answers differently has to pass doClear.
    if (FDetailChanged) {
        // The wanted values in each column's type, once; a value that does not read as that
        // type matches no row.
        std::vector<Value> wanted;
        bool possible = true;
        for (const auto& field : FDetailFieldsList) {
            // Computed fields have no column type to convert to, nulls need none, and text columns
            // go through TextMatches as given. Each branch of the loop adds one value, so that
            // positions stay in step with the fields.
            if (!field.Comp || field.value.HoldsNoValue() ||
                FamilyOf(Column(field.ndx).DataType) == TFieldFamily::Text) {
                wanted.push_back(field.value);
                continue;
            }
            try {
                Value typed = FieldValueOf(Column(field.ndx).DataType, field.value);
                possible = possible && !typed.HoldsNoValue();
                wanted.push_back(std::move(typed));
            } catch (const foundation::EConvertError&) {
                possible = false;
                wanted.push_back(field.value);
            }
        }
        FRows.clear();
        const int rows = possible ? SourceRowCount() : 0;
        // With no detail fields, OnFilterRows may fill the list in one go, and OnFilter is then
        // not asked. If it returns false, the loop below adds to the same list, so the handler
        // must leave it empty in that case.
        if (!FDetailFieldsList.empty() || !OnFilterRows || !OnFilterRows(*this, rows, FRows)) {
            for (int r = 0; r < rows; ++r) {
                if (Accept(r, wanted)) {
                    FRows.push_back(r);
                }
            }
        }
        // Reset only after the rows are complete: if a handler throws before this, the next
        // Rebuild filters again.
        FDetailChanged = false;
    }
    Sort();
}

int TSynIndex::CompareRowsFrom(int a, int b, std::size_t first)
{
    for (std::size_t i = first; i < FOrderFieldsList.size(); ++i) {
        const auto& field = FOrderFieldsList[i];
        int result = 0;
        // Computed fields are ordered by OnCompare; without a handler the result stays 0 and the
        // next field decides.
        if (field.Comp) {
            result = field.Comp(CellValue(a, field.ndx), CellValue(b, field.ndx));
        } else if (OnCompare) {
            OnCompare(*this, a, b, field.ndx, result);
        }
        if (result != 0) {
            return field.Desc ? -result : result;
        }
    }
    return 0;
}

void TSynIndex::Sort()
{
    if (FOrderFieldsList.empty()) {
        return;
    }
    // The leading fields that have keys are compared on them, in entries that hold the keys
    // beside the row, so that the sort reads memory in order; the others on the cells.
    struct Entry {
        std::array<std::uint64_t, kKeyedFields> keys;
        int row;
        int position; // in the entries before the sort: equal rows keep that order
    };
    std::vector<Entry> entries(FRows.size());
    std::size_t keyed = 0;
    // Stops at the first field without keys, even if later ones could have them, because a later
    // field may only decide once the earlier ones are equal. After the loop, keyed is the number
    // of leading fields covered, and the index of the first one left to CompareRowsFrom.
    for (; keyed < FOrderFieldsList.size() && keyed < kKeyedFields; ++keyed) {
        const auto& field = FOrderFieldsList[keyed];
        if (!field.Comp) {
            break;
        }
        const auto keys =
            SortKeysOf(Column(field.ndx).DataType, FRows.size(),
                       [&](std::size_t i) -> const Value& { return CellValue(FRows[i], field.ndx); });
        if (!keys) {
            break;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            entries[i].keys[keyed] = (*keys)[i];
        }
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].row = FRows[i];
        entries[i].position = static_cast<int>(i);
    }
    // The position ends every tie, so that an unstable sort, which needs no buffer of the size
    // of the entries, gives the order of a stable one.
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        for (std::size_t i = 0; i < keyed; ++i) {
            // Equal keys settle a field only when they are not 0. A null and the smallest integer
            // both have key 0, so that pair goes to the comparer on the cells.
            if (a.keys[i] == b.keys[i] && a.keys[i] != 0) {
                continue;
            }
            const auto& field = FOrderFieldsList[i];
            int result = a.keys[i] < b.keys[i] ? -1 : (a.keys[i] > b.keys[i] ? 1 : 0);
            if (result == 0) {
                result = field.Comp(CellValue(a.row, field.ndx), CellValue(b.row, field.ndx));
            }
            if (result != 0) {
                // A descending field reverses only its own result; later fields and the final tie
                // on position are unaffected.
                return (field.Desc ? -result : result) < 0;
            }
        }
        const int rest = keyed < FOrderFieldsList.size() ? CompareRowsFrom(a.row, b.row, keyed) : 0;
        return rest != 0 ? rest < 0 : a.position < b.position;
    });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        FRows[i] = entries[i].row;
    }
}

int TSynIndex::DetailFieldPosition(const Value& indexOrFieldName) const
{
    if (!indexOrFieldName.IsText()) {
        // A number is taken as the position itself, and a value that does not read as one gives
        // -1. Computed fields have no column name here, so they are reached by position only.
        return static_cast<int>(indexOrFieldName.ToInt64Or(-1));
    }
    for (std::size_t i = 0; i < FDetailFieldsList.size(); ++i) {
        const int ndx = FDetailFieldsList[i].ndx;
        if (ndx < ColumnCount() && Column(ndx).Name == *indexOrFieldName.Get<std::string>()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

Value TSynIndex::GetDetailValues(const Value& indexOrFieldName) const
{
    const int position = DetailFieldPosition(indexOrFieldName);
    if (position < 0 || position >= DetailFieldCount()) {
        // An unknown field gives Null, just like a known field whose value is null.
        return Value::Null();
    }
    return FDetailFieldsList[static_cast<std::size_t>(position)].value;
}

void TSynIndex::SetDetailValues(const Value& indexOrFieldName, const Value& value)
{
    const int position = DetailFieldPosition(indexOrFieldName);
    if (position < 0 || position >= DetailFieldCount()) {
        return;
    }
    auto& field = FDetailFieldsList[static_cast<std::size_t>(position)];
    // Setting the same value again must not cause a new filtering. The kind counts too, so an
    // equal value of another kind is still stored.
    if (field.value.Kind() == value.Kind() && field.value == value) {
        return;
    }
    field.value = value;
    MarkChanged();
}

void TSynIndexTable::SetTable(const TQDRowTable* table)
{
    // Only the pointer is kept, so the table must outlive the index or be replaced here first.
    // Null is allowed and acts as a source without rows or columns.
    FTable = table;
    SourceChanged();
}

int TSynIndexTable::SourceRowCount() const
{
    return FTable ? FTable->RowCount() : 0;
}

int TSynIndexTable::ColumnCount() const
{
    return FTable ? FTable->FieldCount() : 0;
}

const TQDFieldDef& TSynIndexTable::Column(int ndx) const
{
    // Needs a table. ParseFields ensures it by testing against ColumnCount(), which is 0 without
    // one.
    return FTable->Fields()[static_cast<std::size_t>(ndx)];
}

int TSynIndexTable::FindColumn(std::string_view name) const
{
    return FTable ? FTable->FindField(name) : -1;
}

const Value& TSynIndexTable::CellValue(int row, int ndx) const
{
    return FTable->Cell(row, ndx);
}

void TSynIndexIndex::SetSynIndex(const TSynIndex* synIndex)
{
    // Rows here are positions in the other index, not rows of its source. When that index is
    // filtered or sorted again, the same numbers mean other rows, so this one has to be rebuilt
    // after it.
    FSynIndex = synIndex;
    SourceChanged();
}

int TSynIndexIndex::SourceRowCount() const
{
    return FSynIndex ? FSynIndex->Count() : 0;
}

int TSynIndexIndex::FindColumn(std::string_view name) const
{
    return FSynIndex ? FSynIndex->FindColumn(name) : -1;
}

const Value& TSynIndexIndex::CellValue(int row, int ndx) const
{
    // Translates the position first: if the other index holds rows 4 and 7, row 1 here reads row 7
    // of its source. With stacked indexes this repeats down to the table.
    return FSynIndex->CellValue(FSynIndex->GetItems(row), ndx);
}

Value TSynIndexIndex::ComputedValue(int row, int ndx) const
{
    return FSynIndex->ComputedValue(FSynIndex->GetItems(row), ndx);
}

} // namespace ardela::data
