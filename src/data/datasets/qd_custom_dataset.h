#pragma once

#include "data/datasets/qd_row_table.h"
#include "data/datasets/syn_index.h"
#include "data/filters/filter_expression_eval.h"
#include "data/filters/qd_expr_parser.h"
#include "foundation/core/value.h"
#include "foundation/core/variant_list.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::data {

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TQDCustomDataSet;

// A follower of a dataset's opening, closing and data (the platform's data source), beside the
// dataset's own single events, which belong to its owner.
class TDataLink {
public:
    virtual ~TDataLink() = default;
    virtual void ActiveChanged(TQDCustomDataSet& dataSet) = 0;
    // `field` is -1 when the current row changed, else the field of the current row that did.
    virtual void DataChanged(TQDCustomDataSet& dataSet, int field) = 0;
    // The visible rows changed as a whole (filter, order): by default the current row changed.
    virtual void DataSetChanged(TQDCustomDataSet& dataSet) { DataChanged(dataSet, -1); }
    // The dataset goes; the link must forget it.
    virtual void DataSetDestroyed(TQDCustomDataSet& dataSet) = 0;
    // The row is about to be posted: a control puts what it holds but has not yet written into
    // the row (raising stops the post).
    virtual void UpdateData(TQDCustomDataSet& /*dataSet*/) {}
};

// The dataset of the data layer: typed fields, rows in memory seen through an index (order,
// filter, master/detail), a current row, the browse, edit and insert states with old and new
// values, and the dataset events. Memory tables keep their rows here only; queries and tables
// write each posted change to their base through InternalPost and InternalDelete.
class TQDCustomDataSet : public IFilterRow {
public:
    using TDataSetNotifyEvent = std::function<void(TQDCustomDataSet& dataSet)>;
    using TFilterRecordEvent = std::function<void(TQDCustomDataSet& dataSet, bool& accept)>;
    // A row's place that survives a change of order, filter or master values (not a deletion).
    using TBookmark = int;

    TQDCustomDataSet();
    ~TQDCustomDataSet() override;
    TQDCustomDataSet(const TQDCustomDataSet&) = delete;
    TQDCustomDataSet& operator=(const TQDCustomDataSet&) = delete;

    // Structure. Fields can be added while browsing; every row gets Null in a new field.
    const std::vector<TQDFieldDef>& FieldDefs() const { return rows_.Fields(); }
    void AddFieldDef(const std::string& name, TFieldType type, int size = 0);
    int FieldCount() const { return rows_.FieldCount(); }
    // Room for that many more rows, before a bulk load.
    void ReserveRows(int rows) { rows_.Reserve(rows_.RowCount() + rows); }
    int FindField(std::string_view name) const { return rows_.FindField(name); }
    // Raises "Champ '%s' non trouvé".
    int FieldIndex(std::string_view name) const;
    const TQDFieldMarks& FieldMarks(int field) const { return rows_.Marks(field); }
    TQDFieldMarks& FieldMarks(std::string_view name) { return rows_.Marks(FieldIndex(name)); }

    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    TDataSetState State() const { return state_; }

    // Navigation over the visible rows. Moving posts a pending edit first.
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    // From 1; -1 without a current row.
    int RecNo() const;
    // Does nothing outside 1 .. RecordCount.
    void SetRecNo(int value);
    TBookmark GetBookmark() const;
    bool BookmarkValid(TBookmark bookmark) const;
    // False when the row is no longer visible.
    bool GotoBookmark(TBookmark bookmark);

    // The current row: the edit buffer while editing or inserting. Null without a row.
    const foundation::Value& Cell(int field) const;
    // A cell of the visible row at that position (from 0), without moving the cursor.
    const foundation::Value& CellAt(int position, int field) const;
    // The cells of the record at that position, in field order.
    foundation::ValueCells RecordCells(int position) const;
    // The value before the edit began (Null for a row being inserted).
    foundation::Value OldValue(int field) const;
    // Only while editing or inserting; the value is converted to the field's type.
    void SetCell(int field, foundation::Value value);
    // Each value into the field of its name, when the dataset has one, unless `ignoreFields`
    // holds the name (as a part of its text, case ignored: "IDNom" skips ID, Nom and N).
    void SetFieldValues(const foundation::TVariantList& values, const std::string& ignoreFields = {});
    void SetFieldValue(std::string_view name, foundation::Value value)
    {
        SetCell(FieldIndex(name), std::move(value));
    }

    // False for a read-only dataset: Edit, Insert and Delete then raise.
    virtual bool GetCanModify() const { return true; }
    void Edit();
    void Insert();
    void Append() { Insert(); }
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit or insert.
    void CheckBrowseMode();

    // Moves to the first visible row whose fields ("A;B") hold the values.
    bool Locate(const std::string& keyFields, const std::vector<foundation::Value>& keyValues,
                TLocateOptions options = {});

    // The first row whose field equals the value, texts compared without regard to case.
    bool LocateIgnoringCase(const std::string& field, const foundation::Value& value);

    // Order: "Nom, Prenom DESC" (see TSynIndex).
    const std::string& IndexFieldNames() const { return index_.OrderFields(); }
    void SetIndexFieldNames(const std::string& fields);

    // The filter text in the filter language; compiled when set ("Expression invalid.").
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& text);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool value);
    FilterOptions FilterSettings; // takes effect at the next SetFilter
    TFilterRecordEvent OnFilterRecord;

    // Master/detail: the detail fields of this dataset follow the master fields of the master's
    // current row ("A;B" each, by position).
    TQDCustomDataSet* MasterSource() const { return master_; }
    // Raises "Référence circulaire dans une relation maître/détail non autorisée.".
    void SetMasterSource(TQDCustomDataSet* master);
    const std::string& MasterFields() const { return masterFields_; }
    void SetMasterFields(const std::string& fields);
    const std::string& DetailFields() const { return index_.DetailFields(); }
    void SetDetailFields(const std::string& fields);

    // The update counter: while it is not 0 the controls are disabled and posted rows are
    // indexed only when it falls back to 0 (or at the next read).
    void BeginUpdate();
    void EndUpdate();
    bool IsOnUpdate() const { return FUpdate != 0; }
    bool ControlsDisabled() const { return FUpdate != 0; }

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll, OnNewRecord;

    void AddDataLink(TDataLink& link) { links_.push_back(&link); }
    void RemoveDataLink(TDataLink& link) { std::erase(links_, &link); }

    // The current row (the row under test while filtering) by field name.
    bool HasField(std::string_view name) const override { return FindField(name) >= 0; }
    foundation::Value FieldValue(std::string_view name) const override;

protected:
    TQDRowTable& Rows() { return rows_; }
    const TQDRowTable& Rows() const { return rows_; }
    // The physical row under the cursor, -1 when there is none.
    int CurrentRow() const;
    // The physical row being edited, -1 while inserting or browsing.
    int EditRow() const { return editRow_; }
    // Fills the rows when the dataset opens (a query fetches them here).
    virtual void InternalOpen() {}
    // Writes the row elsewhere before it is kept; may complete it (a new ID). Raising leaves
    // the dataset in its edit state with the buffer.
    virtual void InternalPost(bool inserting, std::vector<foundation::Value>& row);
    // The row is posted and indexed again; the cursor is on it when it is visible.
    virtual void InternalAfterPost(bool inserted);
    // Deletes the row elsewhere before it leaves the rows; raising keeps it.
    virtual void InternalDelete(int row);
    // An edit or an insert begins, or is cancelled.
    virtual void InternalChangeBegun() {}
    // The rows changed underneath: rebuild the index and stay on that physical row if visible.
    void Resync(int keepRow);
    // Raises unless editing or inserting, or unless open.
    void CheckEditing() const;
    void CheckActive() const;
    void CheckCanModify() const;

private:
    void EnsureIndex() const;
    // The parser's filter compiled against the current fields.
    const FilterProgram& Program() const;
    void MoveTo(int entry);
    void SetCursor(int entry);
    void MasterChanged();
    void NotifyDetails();
    void Fire(const TDataSetNotifyEvent& event)
    {
        if (event) {
            event(*this);
        }
    }
    bool IsLinkedTo(const TQDCustomDataSet* other) const;
    void NotifyActive();
    void NotifyData(int field);
    void NotifyDataSet();

    TQDRowTable rows_;
    mutable TSynIndexTable index_;
    mutable bool indexDirty_ = false;
    mutable int pendingRow_ = -1; // the row to stay on at the next indexing
    mutable int cursor_ = -1;     // entry of the index
    bool eof_ = true;
    bool bof_ = true;
    TDataSetState state_ = TDataSetState::dsInactive;
    std::vector<foundation::Value> buffer_;
    int editRow_ = -1;
    mutable int filteringRow_ = -1;
    std::string filter_;
    bool filtered_ = false;
    std::unique_ptr<TQDExprParser> parser_;
    FilterOptions parserOptions_;
    // The parser's filter compiled against the current fields, made at the first row it tests
    // after each change of the rows.
    mutable std::optional<FilterProgram> program_;
    TQDCustomDataSet* master_ = nullptr;
    std::string masterFields_;
    std::vector<TQDCustomDataSet*> details_;
    int FUpdate = 0;
    std::vector<TDataLink*> links_;
};

} // namespace ardela::data
