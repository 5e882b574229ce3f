#pragma once

#include "data/datasets/qd_field.h"
#include "data/filters/filter_expression.h"
#include "foundation/errors/error.h"

#include <QDialog>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ardela::ui {

// A field that the filter builder offers: its name in the filter, its caption, and its type,
// which turns the typed value into a value of that type.
struct TGridFilterField {
    std::string Name;
    std::string Caption;
    data::TFieldType DataType = data::TFieldType::ftString;
};

enum class TGridFilterGroupKind { gkAnd, gkOr, gkNotAnd, gkNotOr };

enum class TGridFilterBuilderOperator {
    boEqual,
    boNotEqual,
    boLess,
    boLessEqual,
    boGreater,
    boGreaterEqual,
    boLike,
    boNotLike,
    boIsNull,
    boIsNotNull
};

// A group of conditions or one condition, as the builder shows it: the value is the text the
// user typed, converted only when the tree is built.
struct TGridFilterItem {
    bool IsGroup = false;
    TGridFilterGroupKind Group = TGridFilterGroupKind::gkAnd;
    std::string Field;
    TGridFilterBuilderOperator Operator = TGridFilterBuilderOperator::boEqual;
    std::string ValueText;
    std::vector<TGridFilterItem> Children;
};

// A field the builder does not offer, a value that does not convert to its field's type, or a
// filter the builder cannot show.
class EGridFilterBuilder : public foundation::Error {
public:
    using Error::Error;
};

const char* FilterGroupCaption(TGridFilterGroupKind kind);
const char* FilterBuilderOperatorCaption(TGridFilterBuilderOperator op);

// The builder's items as a tree of the filter language: typed values become literals of the
// field's type (patterns stay texts), so they reach the data layer quoted or bound. Empty groups
// vanish; nullptr when nothing is left.
data::FilterNodePtr FilterItemToNode(const TGridFilterItem& item,
                                     const std::vector<TGridFilterField>& fields);
// A filter tree as the builder's root group (an empty group for nullptr). IN becomes a group of
// equalities; other shapes (a field compared with a field, ...) raise EGridFilterBuilder.
TGridFilterItem FilterNodeToItem(const data::FilterNode* node);

// The dialog that edits the view's filter as a tree of groups and conditions.
class TGridFilterBuilder : public QDialog {
    Q_OBJECT

public:
    // `current` (may be nullptr) is shown first; it raises EGridFilterBuilder when the builder
    // cannot show it.
    TGridFilterBuilder(std::vector<TGridFilterField> fields, const data::FilterNode* current,
                       QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return tree_; }
    QTreeWidgetItem* RootGroup() const;
    // The item chosen in the tree, or the root group.
    QTreeWidgetItem* CurrentGroup() const;
    QTreeWidgetItem* AddCondition(QTreeWidgetItem* group);
    QTreeWidgetItem* AddGroup(QTreeWidgetItem* group);
    void RemoveItem(QTreeWidgetItem* item);
    QComboBox* GroupCombo(QTreeWidgetItem* group) const;
    QComboBox* FieldCombo(QTreeWidgetItem* condition) const;
    QComboBox* OperatorCombo(QTreeWidgetItem* condition) const;
    QLineEdit* ValueEdit(QTreeWidgetItem* condition) const;

    // What the widgets hold now.
    TGridFilterItem Items() const;
    // The tree built when the user confirmed; nullptr for an empty filter.
    const data::FilterNodePtr& Result() const { return result_; }
    data::FilterNodePtr TakeResult() { return std::move(result_); }

    // Builds the tree; a value that does not convert is shown and the dialog stays open.
    void accept() override;

private:
    QTreeWidgetItem* AddItem(QTreeWidgetItem* parent, const TGridFilterItem& item);
    TGridFilterItem ItemOf(QTreeWidgetItem* item) const;

    std::vector<TGridFilterField> fields_;
    QTreeWidget* tree_ = nullptr;
    data::FilterNodePtr result_;
};

} // namespace ardela::ui
