#pragma once

#include "data/datasets/qd_custom_dataset.h"
#include "data/filters/filter_expression.h"
#include "ui/widgets/grid_column.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ardela::ui {

// A lookup of a column: the "id" and "value" fields of another dataset.
struct TGridLookup {
    data::TQDCustomDataSet* DataSet = nullptr;
    int IdField = -1;
    int ValueField = -1;
};

// The grid's view of a dataset as a Qt model. Cells are read from the dataset when the view asks
// for them, so a long dataset scrolls without its cells being copied; the view's own filter,
// find text and sort are a list of the dataset's row positions kept beside it, and the model is
// the identity over the dataset while none of them applies.
class TGridDataSetModel : public QAbstractTableModel, private data::TDataLink {
    Q_OBJECT

public:
    explicit TGridDataSetModel(QObject* parent = nullptr);
    ~TGridDataSetModel() override;
    TGridDataSetModel(const TGridDataSetModel&) = delete;
    TGridDataSetModel& operator=(const TGridDataSetModel&) = delete;

    // The model follows the dataset's opening, closing and changes; `OnActiveChanged` is told
    // of the first two.
    void SetDataSet(data::TQDCustomDataSet* dataSet);
    data::TQDCustomDataSet* DataSet() const { return dataSet_; }
    std::function<void()> OnActiveChanged;

    const TGridColumns& Columns() const { return columns_; }
    void SetColumns(TGridColumns columns);
    // The field of a column in the dataset, -1 when the dataset lacks it.
    int FieldOfColumn(int column) const;

    // Lookups by lower-cased field name; the column shows the "value" of the matching "id".
    void SetLookups(std::map<std::string, TGridLookup> lookups);
    bool IsLookupColumn(int column) const;

    // The view's filter (nullptr: none), the find panel's text and the sort.
    void SetViewFilter(const data::FilterNode* filter, const data::FilterOptions& options = {});
    void SetFindText(const std::string& text);
    const std::string& FindText() const { return findText_; }
    // Sorts by that column (Qt::AscendingOrder / DescendingOrder); -1 removes the sort.
    void sort(int column, Qt::SortOrder order) override;
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

    // Row positions: view rows against the dataset's visible rows (record indexes).
    int RecordIndex(int viewRow) const;
    int ViewRowOfRecord(int recordIndex) const;
    foundation::Value CellValue(int viewRow, int column) const;
    // The text that the cell shows.
    std::string CellText(int viewRow, int column) const;

    // The dataset's rows changed: filter and sort are applied again.
    void Refresh();

    // How many distinct rows and cells the view read, for the first paint.
    int RowsRead() const { return rowsRead_; }
    std::uint64_t CellsRead() const { return cellsRead_; }
    void ResetReadCounters();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void ActiveChanged(data::TQDCustomDataSet& dataSet) override;
    void DataChanged(data::TQDCustomDataSet& dataSet, int field) override;
    void DataSetChanged(data::TQDCustomDataSet& dataSet) override;
    void DataSetDestroyed(data::TQDCustomDataSet& dataSet) override;

    int DatasetRowCount() const;
    void RebuildRows();
    bool RowPassesFind(int record) const;
    foundation::Value RecordValue(int record, int column) const;
    std::string ValueText(const foundation::Value& value) const;
    void NoteRead(int record) const;
    void BindColumns();

    data::TQDCustomDataSet* dataSet_ = nullptr;
    TGridColumns columns_;
    std::vector<int> fields_; // per column
    std::map<std::string, TGridLookup> lookups_;
    // Per column: the lookup's values by the text of their id, for lookup columns.
    std::vector<std::optional<std::map<std::string, foundation::Value>>> lookupValues_;
    const data::FilterNode* filter_ = nullptr;
    data::FilterOptions filterOptions_;
    std::string findText_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    // The record index of each view row; unused while `mapped_` is false.
    std::vector<int> rows_;
    bool mapped_ = false;
    int knownCount_ = 0;
    mutable std::vector<bool> read_;
    mutable int rowsRead_ = 0;
    mutable std::uint64_t cellsRead_ = 0;
};

} // namespace ardela::ui
