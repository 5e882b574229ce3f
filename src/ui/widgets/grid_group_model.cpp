/*
 * Presents the rows of a flat grid model as a tree of group rows and data rows. A change of
 * grouping, or a reset or data change of the source, runs Rebuild, which refills one flat vector
 * of nodes whose tree shape lives in integer links. A model index carries its node's position in
 * that vector as internal id, so index, parent, rowCount and data are plain lookups. Those
 * positions change meaning at each rebuild, so Rebuild must run between beginResetModel and
 * endResetModel, as its callers do.
 */
#include "ui/widgets/grid_group_model.h"

#include "foundation/format/display_text.h"
#include "ui/widgets/grid_export.h"

#include <strings.h>

namespace ardela::ui {

TGridGroupModel::TGridGroupModel(TGridDataSetModel& source, QObject* parent)
    : QAbstractItemModel(parent), source_(source)
{
    connect(&source_, &QAbstractItemModel::modelReset, this, [this] {
        beginResetModel();
        Rebuild();
        endResetModel();
    });
    // An edited cell can move its row to another group or change a summary, so the whole tree is
    // rebuilt instead of passing the changed range on.
    connect(&source_, &QAbstractItemModel::dataChanged, this, [this] {
        beginResetModel();
        Rebuild();
        endResetModel();
    });
}

void TGridGroupModel::SetDateGrouping(TGridDateGrouping dates)
{
    beginResetModel();
    dates_ = dates;
    Rebuild();
    endResetModel();
}

void TGridGroupModel::SetGrouping(std::vector<std::string> groupFields,
                                  std::vector<TGridSummaryItem> summaries)
{
    beginResetModel();
    groupFields_ = std::move(groupFields);
    summaries_ = std::move(summaries);
    Rebuild();
    endResetModel();
}

void TGridGroupModel::Rebuild()
{
    // Emptied before the check below, so that a missing or closed data set leaves an empty tree
    // and no node keeps a pointer into the cleared groups_.
    nodes_.clear();
    top_.clear();
    groups_.clear();
    const data::TQDCustomDataSet* dataSet = source_.DataSet();
    if (dataSet == nullptr || !dataSet->Active()) {
        return;
    }
    std::vector<int> records;
    for (int row = 0; row < source_.rowCount(); ++row) {
        records.push_back(source_.RecordIndex(row));
    }
    // Without group fields the tree is a plain list: each record becomes a top-level node without
    // children.
    if (groupFields_.empty()) {
        for (int record : records) {
            Node node;
            node.record = record;
            node.rowInParent = static_cast<int>(top_.size());
            top_.push_back(static_cast<int>(nodes_.size()));
            nodes_.push_back(node);
        }
        return;
    }
    // groups_ must be complete before AddGroup runs and stay untouched until the next rebuild,
    // because the nodes keep the addresses of its elements and of their sub-groups.
    groups_ = BuildGroups(*dataSet, records, groupFields_, summaries_, dates_);
    for (const TGridGroup& group : groups_) {
        AddGroup(group, -1, top_);
    }
}

void TGridGroupModel::AddGroup(const TGridGroup& group, int parent, std::vector<int>& siblings)
{
    // The id is the position push_back is about to fill. With group A (records 4 and 7) and group
    // B (record 2), A is node 0, its rows are nodes 1 and 2, B is node 3, its row is node 4, and
    // top_ holds 0 and 3.
    const int id = static_cast<int>(nodes_.size());
    Node node;
    node.parent = parent;
    node.rowInParent = static_cast<int>(siblings.size());
    node.group = &group;
    nodes_.push_back(node);
    siblings.push_back(id);
    // Collected in a local vector because the recursion and the push_backs below can reallocate
    // nodes_; a reference to this node's own children would then dangle. The node is reached again
    // by its id at the end.
    std::vector<int> children;
    // Data rows hang only under the innermost groups; a group with sub-groups leaves its records
    // to them.
    if (!group.Children.empty()) {
        for (const TGridGroup& child : group.Children) {
            AddGroup(child, id, children);
        }
    } else {
        for (int record : group.Records) {
            Node row;
            row.parent = id;
            row.rowInParent = static_cast<int>(children.size());
            row.record = record;
            children.push_back(static_cast<int>(nodes_.size()));
            nodes_.push_back(row);
        }
    }
    nodes_[static_cast<std::size_t>(id)].children = std::move(children);
}

QModelIndex TGridGroupModel::index(int row, int column, const QModelIndex& parent) const
{
    // An invalid parent stands for the invisible root, whose children are top_.
    const std::vector<int>& siblings =
        parent.isValid() ? nodes_[static_cast<std::size_t>(parent.internalId())].children : top_;
    if (row < 0 || row >= static_cast<int>(siblings.size()) || column < 0 || column >= columnCount()) {
        return {};
    }
    return createIndex(row, column, static_cast<quintptr>(siblings[static_cast<std::size_t>(row)]));
}

QModelIndex TGridGroupModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) {
        return {};
    }
    const int parent = nodes_[static_cast<std::size_t>(child.internalId())].parent;
    if (parent < 0) {
        return {};
    }
    // The parent index is made in column 0, the only column for which rowCount reports children.
    return createIndex(nodes_[static_cast<std::size_t>(parent)].rowInParent, 0,
                       static_cast<quintptr>(parent));
}

int TGridGroupModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid()) {
        return static_cast<int>(top_.size());
    }
    if (parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(nodes_[static_cast<std::size_t>(parent.internalId())].children.size());
}

int TGridGroupModel::columnCount(const QModelIndex& /*parent*/) const
{
    return source_.columnCount();
}

int TGridGroupModel::RecordIndex(const QModelIndex& index) const
{
    // Group nodes keep the default record of -1, so a group row and an invalid index give the same
    // answer.
    return index.isValid() ? nodes_[static_cast<std::size_t>(index.internalId())].record : -1;
}

QVariant TGridGroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) {
        return {};
    }
    const Node& node = nodes_[static_cast<std::size_t>(index.internalId())];
    const TGridColumns& columns = source_.Columns();
    if (node.group == nullptr) {
        // The node stores the record index while CellText takes a view row, so the position is
        // looked up at each call.
        const int viewRow = source_.ViewRowOfRecord(node.record);
        return QString::fromStdString(source_.CellText(viewRow, index.column()));
    }
    if (index.column() == 0) {
        return QString::fromStdString(node.group->FieldName + " : " +
                                      foundation::DisplayValue(node.group->Key) + " (" +
                                      std::to_string(node.group->Records.size()) + ")");
    }
    const std::string& field = columns[static_cast<std::size_t>(index.column())].FieldName;
    // Summaries[i] of a group answers summaries_[i], so both lists must keep the same order. If
    // two summaries name the same field, the first one is shown.
    for (std::size_t i = 0; i < summaries_.size(); ++i) {
        if (strcasecmp(summaries_[i].FieldName.c_str(), field.c_str()) == 0) {
            return QString::fromStdString(foundation::DisplayValue(node.group->Summaries[i]));
        }
    }
    return {};
}

QVariant TGridGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return source_.headerData(section, orientation, role);
}

} // namespace ardela::ui
