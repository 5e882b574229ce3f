/*
 * Presents a dataset to Qt views as a table whose rows can be filtered, searched and sorted
 * without moving the dataset's cursor. BindColumns resolves each column to a field and, for
 * lookups, to a table of values; RebuildRows then works out which record each view row shows. The
 * setters and dataset notifications run these steps between beginResetModel and endResetModel, and
 * binding must come first because searching and sorting read the bound fields. Cell requests go
 * from view row to record through RecordIndex, then to the value through RecordValue.
 */
#include "ui/widgets/grid_dataset_model.h"

#include "data/datasets/qd_field.h"
#include "data/filters/filter_expression_eval.h"
#include "data/filters/filter_expression_text.h"
#include "foundation/format/display_text.h"
#include "ui/widgets/grid_export.h"

#include <algorithm>
#include <numeric>

namespace ardela::ui {

namespace {

bool IsNumericField(data::TFieldType type)
{
    const data::TFieldFamily family = data::FamilyOf(type);
    return family == data::TFieldFamily::Integer || family == data::TFieldFamily::Float ||
           family == data::TFieldFamily::Currency;
}

} // namespace

TGridDataSetModel::TGridDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// The dataset keeps a link to this model, which has to be withdrawn before the model goes, or
// later notifications would reach a dead object.
TGridDataSetModel::~TGridDataSetModel()
{
    if (dataSet_ != nullptr) {
        dataSet_->RemoveDataLink(*this);
    }
}

void TGridDataSetModel::SetDataSet(data::TQDCustomDataSet* dataSet)
{
    if (dataSet_ == dataSet) {
        return;
    }
    beginResetModel();
    if (dataSet_ != nullptr) {
        dataSet_->RemoveDataLink(*this);
    }
    dataSet_ = dataSet;
    if (dataSet_ != nullptr) {
        dataSet_->AddDataLink(*this);
    }
    // The filter, the search text and the sort were set for the former dataset, so they are
    // dropped before the rows are rebuilt. The columns stay and are bound again by name.
    filter_ = nullptr;
    findText_.clear();
    sortColumn_ = -1;
    BindColumns();
    RebuildRows();
    endResetModel();
}

void TGridDataSetModel::SetColumns(TGridColumns columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    // The sort is remembered by column position, so it is dropped when the new set is too short to
    // hold that position.
    if (sortColumn_ >= static_cast<int>(columns_.size())) {
        sortColumn_ = -1;
    }
    BindColumns();
    RebuildRows();
    endResetModel();
}

int TGridDataSetModel::FieldOfColumn(int column) const
{
    if (column < 0 || column >= static_cast<int>(fields_.size())) {
        return -1;
    }
    return fields_[static_cast<std::size_t>(column)];
}

void TGridDataSetModel::SetLookups(std::map<std::string, TGridLookup> lookups)
{
    beginResetModel();
    lookups_ = std::move(lookups);
    BindColumns();
    endResetModel();
}

bool TGridDataSetModel::IsLookupColumn(int column) const
{
    return column >= 0 && column < static_cast<int>(lookupValues_.size()) &&
           lookupValues_[static_cast<std::size_t>(column)].has_value();
}

// Fills fields_ and lookupValues_ with one entry per column, in step with columns_, so a column
// index is valid in all three. Without an active dataset the fields are -1, which the readers take
// as no value.
void TGridDataSetModel::BindColumns()
{
    fields_.clear();
    lookupValues_.clear();
    const bool open = dataSet_ != nullptr && dataSet_->Active();
    for (const TGridColumn& column : columns_) {
        fields_.push_back(open ? dataSet_->FindField(column.FieldName) : -1);
        // The field name is lowered before the search, so the keys of lookups_ must be in lower
        // case to be found.
        std::string key = column.FieldName;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        const auto lookup = lookups_.find(key);
        if (lookup == lookups_.end() || lookup->second.DataSet == nullptr ||
            !lookup->second.DataSet->Active()) {
            // The empty entry keeps the vectors in step; such a column shows its own field's
            // value.
            lookupValues_.emplace_back();
            continue;
        }
        std::map<std::string, foundation::Value> values;
        const data::TQDCustomDataSet& source = *lookup->second.DataSet;
        for (int row = 0; row < source.RecordCount(); ++row) {
            // The values are a snapshot keyed by the display text of the id, so later changes in
            // the lookup dataset show only after the next binding. When an id occurs twice,
            // emplace keeps the first row.
            values.emplace(ValueText(source.CellAt(row, lookup->second.IdField)),
                           source.CellAt(row, lookup->second.ValueField));
        }
        lookupValues_.emplace_back(std::move(values));
    }
}

void TGridDataSetModel::SetViewFilter(const data::FilterNode* filter, const data::FilterOptions& options)
{
    beginResetModel();
    // Only the pointer is kept, and each rebuild reads it, so the filter tree must live until
    // another filter or null is set.
    filter_ = filter;
    filterOptions_ = options;
    RebuildRows();
    endResetModel();
}

void TGridDataSetModel::SetFindText(const std::string& text)
{
    beginResetModel();
    findText_ = text;
    RebuildRows();
    endResetModel();
}

void TGridDataSetModel::sort(int column, Qt::SortOrder order)
{
    beginResetModel();
    // A column out of range, such as -1, clears the sort and brings back the dataset's own order.
    sortColumn_ = column >= 0 && column < static_cast<int>(columns_.size()) ? column : -1;
    sortOrder_ = order;
    RebuildRows();
    endResetModel();
}

void TGridDataSetModel::Refresh()
{
    beginResetModel();
    BindColumns();
    RebuildRows();
    endResetModel();
}

int TGridDataSetModel::DatasetRowCount() const
{
    return dataSet_ != nullptr && dataSet_->Active() ? dataSet_->RecordCount() : 0;
}

// Builds the map from view rows to records in three steps: filter, search, then sort. For 5
// records of which 1 and 3 pass, rows_ is {1, 3}, and a descending sort may make it {3, 1}. It
// must run inside a model reset, as the row count can change.
void TGridDataSetModel::RebuildRows()
{
    knownCount_ = DatasetRowCount();
    read_.assign(static_cast<std::size_t>(knownCount_), false);
    rowsRead_ = 0;
    const bool sorting = sortColumn_ >= 0 && FieldOfColumn(sortColumn_) >= 0;
    // With nothing to filter, search or sort, view row and record are the same number, and rows_
    // stays empty instead of holding an identity map.
    mapped_ = filter_ != nullptr || !findText_.empty() || sorting;
    rows_.clear();
    if (!mapped_) {
        return;
    }
    rows_.reserve(static_cast<std::size_t>(knownCount_));
    // the records are read in place, without moving the dataset's cursor
    std::optional<data::FilterProgram> program;
    // A count above zero also means that dataSet_ is set and active, so the program's field lookup
    // can use it. With no records the filter is not prepared at all.
    if (filter_ != nullptr && knownCount_ > 0) {
        program.emplace(*filter_, filterOptions_,
                        [this](std::string_view name) { return dataSet_->FindField(name); });
    }
    for (int record = 0; record < knownCount_; ++record) {
        if (program && !program->Accepts(dataSet_->RecordCells(record))) {
            continue;
        }
        if (!findText_.empty() && !RowPassesFind(record)) {
            continue;
        }
        rows_.push_back(record);
    }
    if (!sorting) {
        return;
    }
    const int field = FieldOfColumn(sortColumn_);
    const bool byText = IsLookupColumn(sortColumn_);
    data::TFieldCompare compare =
        data::FieldCompareOf(dataSet_->FieldDefs()[static_cast<std::size_t>(field)].DataType);
    // Lookup columns sort on the text the user sees rather than on the stored id, and so do fields
    // whose type has no comparison. The keys are indexed by record number because the sort moves
    // the entries of rows_ while it compares them.
    if (byText || compare == nullptr) {
        std::vector<std::u32string> keys(static_cast<std::size_t>(knownCount_));
        for (int record : rows_) {
            keys[static_cast<std::size_t>(record)] =
                data::FilterCharacters(ValueText(RecordValue(record, sortColumn_)), true);
        }
        std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
            const auto& ka = keys[static_cast<std::size_t>(a)];
            const auto& kb = keys[static_cast<std::size_t>(b)];
            // Descending order swaps the operands instead of negating the result, so equal keys
            // still count as equal and keep the dataset's order in both directions.
            return sortOrder_ == Qt::AscendingOrder ? ka < kb : kb < ka;
        });
        return;
    }
    // The cells are fetched once; texts sort on their ASCII-lowered bytes, which orders them as
    // the field's comparison does, Null first.
    const bool ascending = sortOrder_ == Qt::AscendingOrder;
    const data::TFieldType type = dataSet_->FieldDefs()[static_cast<std::size_t>(field)].DataType;
    if (data::FamilyOf(type) == data::TFieldFamily::Text) {
        // The flag sorts before the text: a cell without text stays {false, ""} and comes before
        // an empty text, {true, ""}.
        std::vector<std::pair<bool, std::string>> keys(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const foundation::Value& value = dataSet_->CellAt(rows_[i], field);
            if (const std::string* text = value.Get<std::string>()) {
                keys[i] = {true, *text};
                for (char& c : keys[i].second) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
            }
        }
        // These keys go by position in rows_, so a list of positions is sorted and then applied:
        // rows_ {4, 7, 9} with keys b, a, c gives order {1, 0, 2} and rows {7, 4, 9}.
        std::vector<int> order(rows_.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const auto& ka = keys[static_cast<std::size_t>(a)];
            const auto& kb = keys[static_cast<std::size_t>(b)];
            return ascending ? ka < kb : kb < ka;
        });
        std::vector<int> sorted(rows_.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            sorted[i] = rows_[static_cast<std::size_t>(order[i])];
        }
        rows_ = std::move(sorted);
        return;
    }
    // Pointers into the dataset's cells avoid copying the values; they must stay valid until the
    // sort ends, so nothing may change the dataset in between.
    std::vector<const foundation::Value*> cells(static_cast<std::size_t>(knownCount_));
    for (int record : rows_) {
        cells[static_cast<std::size_t>(record)] = &dataSet_->CellAt(record, field);
    }
    std::stable_sort(rows_.begin(), rows_.end(), [&](int a, int b) {
        const int order = compare(*cells[static_cast<std::size_t>(a)], *cells[static_cast<std::size_t>(b)]);
        return ascending ? order < 0 : order > 0;
    });
}

// Looks for the search text anywhere in the display text of the visible columns, so a lookup
// column matches on its looked-up value and a hidden column cannot keep a row. Both sides go
// through the same character conversion before they are compared.
bool TGridDataSetModel::RowPassesFind(int record) const
{
    const std::u32string needle = data::FilterCharacters(findText_, true);
    for (std::size_t column = 0; column < columns_.size(); ++column) {
        if (!columns_[column].Visible) {
            continue;
        }
        const std::u32string text =
            data::FilterCharacters(ValueText(RecordValue(record, static_cast<int>(column))), true);
        if (text.find(needle) != std::u32string::npos) {
            return true;
        }
    }
    return false;
}

int TGridDataSetModel::RecordIndex(int viewRow) const
{
    if (viewRow < 0 || viewRow >= rowCount()) {
        return -1;
    }
    // The range check above uses the row count of the current mode, so the index is valid for
    // rows_ as well as for the unmapped case.
    return mapped_ ? rows_[static_cast<std::size_t>(viewRow)] : viewRow;
}

int TGridDataSetModel::ViewRowOfRecord(int recordIndex) const
{
    if (!mapped_) {
        return recordIndex >= 0 && recordIndex < knownCount_ ? recordIndex : -1;
    }
    // A linear search, as the map is kept in one direction only; a record that was filtered out
    // gives -1.
    const auto found = std::find(rows_.begin(), rows_.end(), recordIndex);
    return found == rows_.end() ? -1 : static_cast<int>(found - rows_.begin());
}

// Takes a record number, not a view row, so RebuildRows can use it while the map is still being
// built. An unbound column or a negative record gives Null; the upper bound is not checked here,
// so the caller must pass an existing record.
foundation::Value TGridDataSetModel::RecordValue(int record, int column) const
{
    const int field = FieldOfColumn(column);
    if (field < 0 || record < 0) {
        return foundation::Value::Null();
    }
    const foundation::Value& value = dataSet_->CellAt(record, field);
    if (!IsLookupColumn(column)) {
        return value;
    }
    const auto& values = *lookupValues_[static_cast<std::size_t>(column)];
    // The key is made with ValueText, as in BindColumns, so the two must change together. An id
    // with no match gives Null rather than the raw id.
    const auto found = values.find(ValueText(value));
    return found == values.end() ? foundation::Value::Null() : found->second;
}

foundation::Value TGridDataSetModel::CellValue(int viewRow, int column) const
{
    return RecordValue(RecordIndex(viewRow), column);
}

std::string TGridDataSetModel::ValueText(const foundation::Value& value) const
{
    return foundation::DisplayValue(value);
}

std::string TGridDataSetModel::CellText(int viewRow, int column) const
{
    return ValueText(CellValue(viewRow, column));
}

// Counts each call in cellsRead_, but a record only once in rowsRead_: two cells of one record add
// 2 and 1. A rebuild starts rowsRead_ again and leaves cellsRead_ running.
void TGridDataSetModel::NoteRead(int record) const
{
    ++cellsRead_;
    if (record >= 0 && record < static_cast<int>(read_.size()) && !read_[static_cast<std::size_t>(record)]) {
        read_[static_cast<std::size_t>(record)] = true;
        ++rowsRead_;
    }
}

void TGridDataSetModel::ResetReadCounters()
{
    read_.assign(read_.size(), false);
    rowsRead_ = 0;
    cellsRead_ = 0;
}

int TGridDataSetModel::rowCount(const QModelIndex& parent) const
{
    // In a table model the cells have no children, so a valid parent has no rows.
    if (parent.isValid()) {
        return 0;
    }
    return mapped_ ? static_cast<int>(rows_.size()) : knownCount_;
}

int TGridDataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TGridDataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || dataSet_ == nullptr) {
        return {};
    }
    const int field = FieldOfColumn(index.column());
    // Alignment is answered before the check box branch, so it applies to those columns too. A
    // lookup column stays on the left even when its id is a number, since it shows the looked-up
    // value.
    if (role == Qt::TextAlignmentRole) {
        const bool right = field >= 0 && !IsLookupColumn(index.column()) &&
                           IsNumericField(dataSet_->FieldDefs()[static_cast<std::size_t>(field)].DataType);
        return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }
    const TGridEditorKind editor = columns_[static_cast<std::size_t>(index.column())].Editor;
    if (editor == TGridEditorKind::CheckBox || editor == TGridEditorKind::CheckBoxTickedOnly) {
        if (role == Qt::CheckStateRole) {
            const foundation::Value value = RecordValue(RecordIndex(index.row()), index.column());
            // The kind is tested before ToBoolean is called, so Null and other kinds count as not
            // ticked.
            const bool ticked = value.Kind() == foundation::ValueKind::Boolean && value.ToBoolean();
            // Without a check state the view draws no box, which leaves the cell blank.
            if (!ticked && editor == TGridEditorKind::CheckBoxTickedOnly) {
                return {};
            }
            return ticked ? Qt::Checked : Qt::Unchecked;
        }
        // Only the display text is suppressed; the edit role goes on and returns the value as
        // text.
        if (role == Qt::DisplayRole) {
            return {};
        }
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) {
        return {};
    }
    const int record = RecordIndex(index.row());
    // Only text requests are counted; alignment and check state have returned by now.
    NoteRead(record);
    return QString::fromStdString(ValueText(RecordValue(record, index.column())));
}

QVariant TGridDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(columns_.size())) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return QString::fromStdString(columns_[static_cast<std::size_t>(section)].Caption);
}

void TGridDataSetModel::ActiveChanged(data::TQDCustomDataSet& /*dataSet*/)
{
    // The model is refreshed first, so the handler already sees the new binding and rows.
    Refresh();
    if (OnActiveChanged) {
        OnActiveChanged();
    }
}

void TGridDataSetModel::DataChanged(data::TQDCustomDataSet& /*dataSet*/, int /*field*/)
{
    // A move of the cursor also lands here: only a change of the row count rebuilds the view.
    if (DatasetRowCount() != knownCount_) {
        Refresh();
        return;
    }
    // The bounds are tested because an empty table has no valid corner cells to report. Reporting
    // all cells as changed, rather than resetting, lets the views keep their selection and scroll
    // position.
    if (rowCount() > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

void TGridDataSetModel::DataSetChanged(data::TQDCustomDataSet& /*dataSet*/)
{
    // Another filter or order of the dataset puts other rows under the same positions.
    Refresh();
}

void TGridDataSetModel::DataSetDestroyed(data::TQDCustomDataSet& /*dataSet*/)
{
    beginResetModel();
    // The pointer is cleared before the rebinding, so neither step below touches the dataset that
    // is going away; both then find no dataset and leave the model with its columns and no rows. A
    // filter still set is not evaluated, as the row count is 0.
    dataSet_ = nullptr;
    BindColumns();
    RebuildRows();
    endResetModel();
}

} // namespace ardela::ui
