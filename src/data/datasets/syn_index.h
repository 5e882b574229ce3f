#pragma once

#include "data/datasets/qd_field.h"
#include "foundation/core/value.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::data {

class TQDRowTable;

// One field of an order or of a master/detail restriction. `ndx` is -1 for a name found
// nowhere; a column without comparison (`Comp` none) is a computed one.
struct TSynIndexField {
    int ndx = -1;
    TFieldCompare Comp = nullptr;
    bool Desc = false;
    foundation::Value value = foundation::Value::Null(); // the wanted value of a detail field
};
using TSynIndexFieldDynArray = std::vector<TSynIndexField>;

struct TLocateOptions {
    bool CaseInsensitive = false; // texts of detail fields; orders always ignore case
    bool PartialKey = false;      // a detail text matches the cells that start with it
};

// The visible rows of a source, in display order: the row numbers that pass the filter and the
// master/detail restriction, sorted on the order fields (stable: equal rows keep their source
// order). Rows are never copied.
class TSynIndex {
public:
    using TSynIndexFilterRecordEvent = std::function<void(TSynIndex& index, int row, bool& accept)>;
    using TSynIndexCompareRecordEvent =
        std::function<void(TSynIndex& index, int rowA, int rowB, int field, int& value)>;
    using TSynIndexFindField = std::function<void(TSynIndex& index, const std::string& name, int& ndx)>;

    TSynIndex() = default;
    virtual ~TSynIndex() = default;
    TSynIndex(const TSynIndex&) = delete;
    TSynIndex& operator=(const TSynIndex&) = delete;

    const std::string& OrderFields() const { return FOrderFields; }
    // Parses the list ("Nom, Prenom DESC") and sorts the entries again, without a rebuild.
    void SetOrderFields(const std::string& value);
    const std::string& DetailFields() const { return FDetailFields; }
    // "A;B" or "A,B"; the entries must be rebuilt.
    void SetDetailFields(const std::string& value);
    int DetailFieldCount() const { return static_cast<int>(FDetailFieldsList.size()); }
    TLocateOptions Options;

    TSynIndexFilterRecordEvent OnFilter;
    // Puts the rows that pass the filter, in source order, into `visible` in one call, and says
    // it did; false leaves them to OnFilter row by row. Called when no detail field restricts.
    std::function<bool(TSynIndex& index, int rows, std::vector<int>& visible)> OnFilterRows;
    TSynIndexCompareRecordEvent OnCompare;
    TSynIndexFindField OnFindField;

    int Count() const { return static_cast<int>(FRows.size()); }
    // The source row of entry i; "Index de liste hors limites (%d)" outside the entries.
    int GetItems(int index) const;
    // The entry of a source row, -1 when it is not visible.
    int indexFromRow(int row) const;
    // Rebuilds the entries when they are out of date (always with doClear), then sorts them.
    void Rebuild(bool doClear);
    // The entries must be rebuilt at the next Rebuild.
    void MarkChanged() { FDetailChanged = true; }
    bool Changed() const { return FDetailChanged; }

    // A number selects a detail field by position, a text by name; Null for an invalid one.
    foundation::Value GetDetailValues(const foundation::Value& indexOrFieldName) const;
    void SetDetailValues(const foundation::Value& indexOrFieldName, const foundation::Value& value);

    // The source, as an index over this one sees it.
    virtual int SourceRowCount() const = 0;
    virtual int ColumnCount() const = 0;
    virtual const TQDFieldDef& Column(int ndx) const = 0;
    virtual int FindColumn(std::string_view name) const = 0;
    // The cell of a real column (ndx below ColumnCount).
    virtual const foundation::Value& CellValue(int row, int ndx) const = 0;
    // The value of a computed column; a table has none to give.
    virtual foundation::Value ComputedValue(int row, int ndx) const;

protected:
    // Fields found by name are parsed again against a changed source.
    void SourceChanged();
    virtual bool FilterRow(int row);

private:
    bool Accept(int row, const std::vector<foundation::Value>& wanted);
    bool TextMatches(const foundation::Value& cell, const std::string& wanted) const;
    // Compares on the order fields from that one on.
    int CompareRowsFrom(int a, int b, std::size_t first);
    int FindField(const std::string& name);
    TSynIndexFieldDynArray ParseFields(const std::string& text);
    int DetailFieldPosition(const foundation::Value& indexOrFieldName) const;
    foundation::Value CellVariant(int row, int ndx) const;
    void Sort();

    static constexpr std::size_t kKeyedFields = 3;

    std::vector<int> FRows;
    std::string FOrderFields;
    TSynIndexFieldDynArray FOrderFieldsList;
    std::string FDetailFields;
    TSynIndexFieldDynArray FDetailFieldsList;
    bool FDetailChanged = true;
};

// An index over a row table; computed columns come through OnFindField and OnCompare.
class TSynIndexTable : public TSynIndex {
public:
    explicit TSynIndexTable(const TQDRowTable* table = nullptr) { SetTable(table); }

    const TQDRowTable* Table() const { return FTable; }
    // Clears the entries and parses the fields again against the new table.
    void SetTable(const TQDRowTable* table);
    // The table is the same but its rows or fields changed.
    void TableChanged() { SourceChanged(); }

    int SourceRowCount() const override;
    int ColumnCount() const override;
    const TQDFieldDef& Column(int ndx) const override;
    int FindColumn(std::string_view name) const override;
    const foundation::Value& CellValue(int row, int ndx) const override;

private:
    const TQDRowTable* FTable = nullptr;
};

// An index over the entries of another index (a search over what a view shows).
class TSynIndexIndex : public TSynIndex {
public:
    explicit TSynIndexIndex(const TSynIndex* synIndex = nullptr) { SetSynIndex(synIndex); }

    const TSynIndex* SynIndex() const { return FSynIndex; }
    void SetSynIndex(const TSynIndex* synIndex);

    int SourceRowCount() const override;
    int ColumnCount() const override { return FSynIndex ? FSynIndex->ColumnCount() : 0; }
    const TQDFieldDef& Column(int ndx) const override { return FSynIndex->Column(ndx); }
    int FindColumn(std::string_view name) const override;
    const foundation::Value& CellValue(int row, int ndx) const override;
    foundation::Value ComputedValue(int row, int ndx) const override;

private:
    const TSynIndex* FSynIndex = nullptr;
};

} // namespace ardela::data
