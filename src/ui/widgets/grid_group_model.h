#pragma once

#include "ui/widgets/grid_dataset_model.h"
#include "ui/widgets/grid_summary.h"

#include <QAbstractItemModel>

#include <string>
#include <vector>

namespace ardela::ui {

// The grid's rows grouped by fields, as a tree: a group row ("Nom : Dupont (2)" in the first
// column, the group's summaries under their columns) above its sub-groups or its rows. It reads
// the grid model's rows in the view's order, filter and sort included, and follows its resets.
class TGridGroupModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit TGridGroupModel(TGridDataSetModel& source, QObject* parent = nullptr);

    void SetGrouping(std::vector<std::string> groupFields, std::vector<TGridSummaryItem> summaries);
    // How date fields group; by their date until told otherwise.
    void SetDateGrouping(TGridDateGrouping dates);
    TGridDateGrouping DateGrouping() const { return dates_; }
    const std::vector<std::string>& GroupFields() const { return groupFields_; }
    const std::vector<TGridSummaryItem>& Summaries() const { return summaries_; }
    const std::vector<TGridGroup>& Groups() const { return groups_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The record index of a data row, -1 for a group row.
    int RecordIndex(const QModelIndex& index) const;

private:
    struct Node {
        int parent = -1; // -1: top level
        int rowInParent = 0;
        const TGridGroup* group = nullptr; // null for a data row
        int record = -1;
        std::vector<int> children;
    };

    void Rebuild();
    void AddGroup(const TGridGroup& group, int parent, std::vector<int>& siblings);

    TGridDataSetModel& source_;
    std::vector<std::string> groupFields_;
    std::vector<TGridSummaryItem> summaries_;
    TGridDateGrouping dates_ = TGridDateGrouping::Day;
    std::vector<TGridGroup> groups_;
    std::vector<Node> nodes_;
    std::vector<int> top_;
};

} // namespace ardela::ui
