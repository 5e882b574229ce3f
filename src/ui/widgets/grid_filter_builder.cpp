/*
 * Lets the user edit a filter as a tree of groups and conditions, and converts between three forms
 * of it: the expression nodes, plain filter items and the tree's widgets. The constructor turns
 * the current expression into items and the items into tree lines; accept reads the widgets back
 * into items and builds a new expression in result_. While the dialog is open the widgets hold the
 * only current state. The conversions report what they can't handle with EGridFilterBuilder, both
 * for expressions with no counterpart in the tree and for bad user input.
 */
#include "ui/widgets/grid_filter_builder.h"

#include "foundation/messages/interaction.h"
#include "ui/widgets/grid_view_filter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <strings.h>

namespace ardela::ui {

using data::FilterNode;
using data::FilterNodeKind;
using data::FilterNodePtr;

namespace {

// The order has to match the enum's values: AddItem selects a combo line by the enum's number, and
// ItemOf reads the line's index back through this table.
constexpr TGridFilterGroupKind kGroupKinds[] = {TGridFilterGroupKind::gkAnd, TGridFilterGroupKind::gkOr,
                                                TGridFilterGroupKind::gkNotAnd,
                                                TGridFilterGroupKind::gkNotOr};

// The same rule of order holds here, and FilterBuilderOperatorCaption's texts follow it too.
// ItemOfNode also indexes this table with the operator of a comparison node, so the first entries
// have to keep that enum's order as well.
constexpr TGridFilterBuilderOperator kOperators[] = {
    TGridFilterBuilderOperator::boEqual,   TGridFilterBuilderOperator::boNotEqual,
    TGridFilterBuilderOperator::boLess,    TGridFilterBuilderOperator::boLessEqual,
    TGridFilterBuilderOperator::boGreater, TGridFilterBuilderOperator::boGreaterEqual,
    TGridFilterBuilderOperator::boLike,    TGridFilterBuilderOperator::boNotLike,
    TGridFilterBuilderOperator::boIsNull,  TGridFilterBuilderOperator::boIsNotNull,
};

// Columns of the tree: the group or field, the operator, the value.
constexpr int kFieldColumn = 0;
constexpr int kOperatorColumn = 1;
constexpr int kValueColumn = 2;
// Stored in the first column of each line; it tells a group from a condition, as both have a combo
// box there.
constexpr int kIsGroupRole = Qt::UserRole;

bool IsNot(TGridFilterGroupKind kind)
{
    return kind == TGridFilterGroupKind::gkNotAnd || kind == TGridFilterGroupKind::gkNotOr;
}

// Finds the field without regard to case. The result refers into `fields`, so the list has to
// outlive it. Callers take the name from the result, which gives the expression the list's
// spelling and not that of the item.
const TGridFilterField& FieldNamed(const std::vector<TGridFilterField>& fields, const std::string& name)
{
    for (const TGridFilterField& field : fields) {
        if (strcasecmp(field.Name.c_str(), name.c_str()) == 0) {
            return field;
        }
    }
    throw EGridFilterBuilder("Le champ " + name + " ne peut pas être filtré.");
}

// "Is not null" is the same node with Negated set, not a Not node around it; ItemOfNode reads the
// flag back, so the condition stays a single line in the tree.
FilterNodePtr NullTest(const std::string& field, bool negated)
{
    auto node = std::make_unique<FilterNode>();
    node->Kind = FilterNodeKind::IsNull;
    node->Negated = negated;
    auto fieldNode = std::make_unique<FilterNode>();
    fieldNode->Kind = FilterNodeKind::Field;
    fieldNode->Name = field;
    node->Children.push_back(std::move(fieldNode));
    return node;
}

// The operator decides what becomes of the value text: the null tests ignore it, the pattern
// operators keep it as typed, and the comparisons convert it to the field's type first.
FilterNodePtr ConditionNode(const TGridFilterItem& item, const std::vector<TGridFilterField>& fields)
{
    const TGridFilterField& field = FieldNamed(fields, item.Field);
    switch (item.Operator) {
    case TGridFilterBuilderOperator::boIsNull:
        return NullTest(field.Name, false);
    case TGridFilterBuilderOperator::boIsNotNull:
        return NullTest(field.Name, true);
    case TGridFilterBuilderOperator::boLike:
        return MakeFilterCondition(field.Name, TGridFilterOperator::foLike, item.ValueText);
    case TGridFilterBuilderOperator::boNotLike:
        return MakeFilterCondition(field.Name, TGridFilterOperator::foNotLike, item.ValueText);
    default:
        break;
    }
    foundation::Value value;
    try {
        value = data::FieldValueOf(field.DataType, foundation::Value(item.ValueText));
    } catch (const foundation::Error&) {
        // Rethrown as the type that accept catches, with the caption the user sees in place of the
        // field's name.
        throw EGridFilterBuilder("La valeur '" + item.ValueText + "' n'est pas valide pour le champ " +
                                 field.Caption + ".");
    }
    // The builder's comparison operators are the grid's first six, in order.
    return MakeFilterCondition(field.Name, static_cast<TGridFilterOperator>(item.Operator), value);
}

TGridFilterItem Condition(const std::string& field, TGridFilterBuilderOperator op, std::string valueText)
{
    TGridFilterItem item;
    item.Field = field;
    item.Operator = op;
    item.ValueText = std::move(valueText);
    return item;
}

// Only builds the error; the caller throws it.
EGridFilterBuilder CannotShow()
{
    return EGridFilterBuilder("Ce filtre ne peut pas être modifié dans l'éditeur de filtre.");
}

// A condition's field has to be its first child, so a comparison written the other way round, such
// as 5 < X, is refused. The result refers into the node.
const std::string& FieldOfCondition(const FilterNode& node)
{
    if (node.Children.empty() || node.Children.front()->Kind != FilterNodeKind::Field) {
        throw CannotShow();
    }
    return node.Children.front()->Name;
}

// Only a literal fits the value box, so a comparison of two fields is refused here.
std::string LiteralText(const FilterNode& node)
{
    if (node.Kind != FilterNodeKind::Literal) {
        throw CannotShow();
    }
    return node.Literal.ToTextOr("");
}

// Converts an expression recursively. One node without a counterpart in the tree throws and so
// refuses the whole filter; no part of it is dropped silently.
TGridFilterItem ItemOfNode(const FilterNode& node)
{
    switch (node.Kind) {
    case FilterNodeKind::And:
    case FilterNodeKind::Or: {
        TGridFilterItem group;
        group.IsGroup = true;
        group.Group =
            node.Kind == FilterNodeKind::And ? TGridFilterGroupKind::gkAnd : TGridFilterGroupKind::gkOr;
        for (const FilterNodePtr& child : node.Children) {
            group.Children.push_back(ItemOfNode(*child));
        }
        return group;
    }
    case FilterNodeKind::Not: {
        TGridFilterItem inner = ItemOfNode(*node.Children.front());
        // A Not over a plain And or Or folds into one negated group: Not(And(A, B)) becomes "Non
        // Et" with A and B. An inner item that is a condition or already negated can't take the
        // Not itself, so it goes alone into a new "Non Et" group: Not(A) becomes "Non Et" with A.
        if (inner.IsGroup && !IsNot(inner.Group)) {
            inner.Group = inner.Group == TGridFilterGroupKind::gkAnd ? TGridFilterGroupKind::gkNotAnd
                                                                     : TGridFilterGroupKind::gkNotOr;
            return inner;
        }
        TGridFilterItem group;
        group.IsGroup = true;
        group.Group = TGridFilterGroupKind::gkNotAnd;
        group.Children.push_back(std::move(inner));
        return group;
    }
    case FilterNodeKind::Compare: {
        if (node.Children.size() != 2) {
            throw CannotShow();
        }
        // The left side gives the field and the right side the value.
        return Condition(FieldOfCondition(node), kOperators[static_cast<int>(node.Operator)],
                         LiteralText(*node.Children[1]));
    }
    case FilterNodeKind::Like:
        return Condition(FieldOfCondition(node),
                         node.Negated ? TGridFilterBuilderOperator::boNotLike
                                      : TGridFilterBuilderOperator::boLike,
                         node.Pattern);
    case FilterNodeKind::IsNull:
        return Condition(FieldOfCondition(node),
                         node.Negated ? TGridFilterBuilderOperator::boIsNotNull
                                      : TGridFilterBuilderOperator::boIsNull,
                         "");
    // The tree has no line for a list of values, so X in (1, 2) becomes an "Ou" group with X = 1
    // and X = 2, and the negated form a "Non Ou" group. FilterItemToNode then builds comparisons
    // from it and not an In node again.
    case FilterNodeKind::In: {
        const std::string& field = FieldOfCondition(node);
        TGridFilterItem group;
        group.IsGroup = true;
        group.Group = node.Negated ? TGridFilterGroupKind::gkNotOr : TGridFilterGroupKind::gkOr;
        // Child 0 is the field; the values start at 1.
        for (std::size_t i = 1; i < node.Children.size(); ++i) {
            group.Children.push_back(
                Condition(field, TGridFilterBuilderOperator::boEqual, LiteralText(*node.Children[i])));
        }
        return group;
    }
    default:
        throw CannotShow();
    }
}

} // namespace

// The texts are indexed by the enum's number and have to keep its order.
const char* FilterGroupCaption(TGridFilterGroupKind kind)
{
    static constexpr const char* kCaptions[] = {"Et", "Ou", "Non Et", "Non Ou"};
    return kCaptions[static_cast<int>(kind)];
}

const char* FilterBuilderOperatorCaption(TGridFilterBuilderOperator op)
{
    static constexpr const char* kCaptions[] = {
        "égal à", "différent de", "inférieur à", "inférieur ou égal à", "supérieur à", "supérieur ou égal à",
        "comme",  "pas comme",    "est vide",    "n'est pas vide",
    };
    return kCaptions[static_cast<int>(op)];
}

// Builds the expression from the bottom up and returns nullptr when no condition is left, which
// means no filter. Empty groups vanish at each level, so "Et" with A and an empty group gives just
// A. Any condition that can't be built throws out of the whole recursion.
FilterNodePtr FilterItemToNode(const TGridFilterItem& item, const std::vector<TGridFilterField>& fields)
{
    if (!item.IsGroup) {
        return ConditionNode(item, fields);
    }
    std::vector<FilterNodePtr> children;
    for (const TGridFilterItem& child : item.Children) {
        if (FilterNodePtr node = FilterItemToNode(child, fields)) {
            children.push_back(std::move(node));
        }
    }
    if (children.empty()) {
        return nullptr;
    }
    FilterNodePtr node;
    // With one child, And and Or mean the same, so the child stands for the group.
    if (children.size() == 1) {
        node = std::move(children.front());
    } else {
        node = std::make_unique<FilterNode>();
        const bool isOr =
            item.Group == TGridFilterGroupKind::gkOr || item.Group == TGridFilterGroupKind::gkNotOr;
        node->Kind = isOr ? FilterNodeKind::Or : FilterNodeKind::And;
        node->Children = std::move(children);
    }
    if (!IsNot(item.Group)) {
        return node;
    }
    // The negation goes around the finished group, after the single-child shortcut, so "Non Ou"
    // with only A still gives Not(A), and with A and B gives Not(Or(A, B)).
    auto negated = std::make_unique<FilterNode>();
    negated->Kind = FilterNodeKind::Not;
    negated->Children.push_back(std::move(node));
    return negated;
}

// The result is a group in each case, because the tree needs a root to which lines can be added.
// No filter gives an empty group, and a lone condition A is wrapped in a group of one, which
// FilterItemToNode reduces to A again.
TGridFilterItem FilterNodeToItem(const FilterNode* node)
{
    if (node == nullptr) {
        TGridFilterItem root;
        root.IsGroup = true;
        return root;
    }
    TGridFilterItem item = ItemOfNode(*node);
    if (item.IsGroup) {
        return item;
    }
    TGridFilterItem root;
    root.IsGroup = true;
    root.Children.push_back(std::move(item));
    return root;
}

TGridFilterBuilder::TGridFilterBuilder(std::vector<TGridFilterField> fields, const data::FilterNode* current,
                                       QWidget* parent)
    : QDialog(parent), fields_(std::move(fields))
{
    // Converted before any widget is made: a filter that the tree can't show throws out of the
    // constructor, so callers have to expect EGridFilterBuilder here.
    const TGridFilterItem shown = FilterNodeToItem(current);
    setWindowTitle(QStringLiteral("Editeur de filtre"));
    auto* layout = new QVBoxLayout(this);
    tree_ = new QTreeWidget(this);
    tree_->setColumnCount(3);
    tree_->setHeaderHidden(true);
    tree_->header()->setStretchLastSection(true);
    layout->addWidget(tree_);

    auto* buttons = new QHBoxLayout;
    auto* addCondition = new QPushButton(QStringLiteral("Ajouter une condition"), this);
    addCondition->setObjectName("AjouterCondition");
    auto* addGroup = new QPushButton(QStringLiteral("Ajouter un groupe"), this);
    addGroup->setObjectName("AjouterGroupe");
    auto* remove = new QPushButton(QStringLiteral("Supprimer"), this);
    remove->setObjectName("Supprimer");
    buttons->addWidget(addCondition);
    buttons->addWidget(addGroup);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(addCondition, &QPushButton::clicked, this, [this] { AddCondition(CurrentGroup()); });
    connect(addGroup, &QPushButton::clicked, this, [this] { AddGroup(CurrentGroup()); });
    // There may be no current line; RemoveItem accepts nullptr.
    connect(remove, &QPushButton::clicked, this, [this] { RemoveItem(tree_->currentItem()); });

    // The null parent makes this the top-level line that RootGroup looks up; the remaining lines
    // are added below it.
    AddItem(nullptr, shown);
    tree_->expandAll();
    resize(640, 360);
}

QTreeWidgetItem* TGridFilterBuilder::RootGroup() const
{
    return tree_->topLevelItem(0);
}

// New lines go into the selected group, or beside the selected condition in its group. A condition
// has a parent in each case, since the only top-level line is the root group.
QTreeWidgetItem* TGridFilterBuilder::CurrentGroup() const
{
    QTreeWidgetItem* item = tree_->currentItem();
    if (item == nullptr) {
        return RootGroup();
    }
    return item->data(kFieldColumn, kIsGroupRole).toBool() ? item : item->parent();
}

// The new line starts on the first field; nullptr as the group means the root.
QTreeWidgetItem* TGridFilterBuilder::AddCondition(QTreeWidgetItem* group)
{
    TGridFilterItem condition;
    if (!fields_.empty()) {
        condition.Field = fields_.front().Name;
    }
    QTreeWidgetItem* item = AddItem(group == nullptr ? RootGroup() : group, condition);
    tree_->setCurrentItem(item);
    return item;
}

QTreeWidgetItem* TGridFilterBuilder::AddGroup(QTreeWidgetItem* group)
{
    TGridFilterItem added;
    added.IsGroup = true;
    QTreeWidgetItem* item = AddItem(group == nullptr ? RootGroup() : group, added);
    // Making the new group current sends the next added condition into it. If it stays empty,
    // FilterItemToNode drops it.
    tree_->setCurrentItem(item);
    return item;
}

void TGridFilterBuilder::RemoveItem(QTreeWidgetItem* item)
{
    // The root group stays: removing it would leave nowhere to add conditions.
    if (item == nullptr || item == RootGroup()) {
        return;
    }
    // Deleting the item takes it out of the tree together with the lines below it.
    delete item;
}

// Adds a line with its editors and, for a group, its children recursively. ItemOf is the inverse
// and reads the same columns, so a change to the layout of one has to be made in the other.
QTreeWidgetItem* TGridFilterBuilder::AddItem(QTreeWidgetItem* parent, const TGridFilterItem& item)
{
    // The constructor puts the item into the tree, which has to happen before setItemWidget can
    // attach editors to it.
    auto* added = parent == nullptr ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(parent);
    added->setData(kFieldColumn, kIsGroupRole, item.IsGroup);
    if (item.IsGroup) {
        auto* kind = new QComboBox(tree_);
        for (TGridFilterGroupKind each : kGroupKinds) {
            kind->addItem(QString::fromUtf8(FilterGroupCaption(each)));
        }
        kind->setCurrentIndex(static_cast<int>(item.Group));
        tree_->setItemWidget(added, kFieldColumn, kind);
        for (const TGridFilterItem& child : item.Children) {
            AddItem(added, child);
        }
    } else {
        auto* field = new QComboBox(tree_);
        for (const TGridFilterField& each : fields_) {
            // The user sees the caption; the name travels as item data, which ItemOf reads.
            field->addItem(QString::fromStdString(each.Caption), QString::fromStdString(each.Name));
        }
        // A name that isn't in the list gives index -1, so the combo shows no field and ItemOf
        // reads an empty name.
        field->setCurrentIndex(field->findData(QString::fromStdString(item.Field)));
        auto* op = new QComboBox(tree_);
        for (TGridFilterBuilderOperator each : kOperators) {
            op->addItem(QString::fromUtf8(FilterBuilderOperatorCaption(each)));
        }
        op->setCurrentIndex(static_cast<int>(item.Operator));
        auto* value = new QLineEdit(QString::fromStdString(item.ValueText), tree_);
        tree_->setItemWidget(added, kFieldColumn, field);
        tree_->setItemWidget(added, kOperatorColumn, op);
        tree_->setItemWidget(added, kValueColumn, value);
        // The null tests take no value, so the edit is disabled for them but keeps its text, which
        // comes back into use when another operator is chosen.
        const auto followOperator = [op, value] {
            const auto chosen = static_cast<TGridFilterBuilderOperator>(op->currentIndex());
            value->setEnabled(chosen != TGridFilterBuilderOperator::boIsNull &&
                              chosen != TGridFilterBuilderOperator::boIsNotNull);
        };
        // Called once by hand, because the operator was set before the connection existed.
        followOperator();
        // With the edit as context object, the connection ends when the edit is destroyed and the
        // captured pointer isn't used after that.
        connect(op, &QComboBox::currentIndexChanged, value, followOperator);
    }
    // Expanded once the child is in place, so that the added line is visible.
    if (parent != nullptr) {
        parent->setExpanded(true);
    }
    return added;
}

// Valid for a group only: on a condition the same column holds the field combo, which the cast
// would accept as well. Check the group flag first, as ItemOf does.
QComboBox* TGridFilterBuilder::GroupCombo(QTreeWidgetItem* group) const
{
    return qobject_cast<QComboBox*>(tree_->itemWidget(group, kFieldColumn));
}

QComboBox* TGridFilterBuilder::FieldCombo(QTreeWidgetItem* condition) const
{
    return qobject_cast<QComboBox*>(tree_->itemWidget(condition, kFieldColumn));
}

// Gives nullptr for a group, which has no editor in this column.
QComboBox* TGridFilterBuilder::OperatorCombo(QTreeWidgetItem* condition) const
{
    return qobject_cast<QComboBox*>(tree_->itemWidget(condition, kOperatorColumn));
}

QLineEdit* TGridFilterBuilder::ValueEdit(QTreeWidgetItem* condition) const
{
    return qobject_cast<QLineEdit*>(tree_->itemWidget(condition, kValueColumn));
}

TGridFilterItem TGridFilterBuilder::ItemOf(QTreeWidgetItem* item) const
{
    TGridFilterItem result;
    result.IsGroup = item->data(kFieldColumn, kIsGroupRole).toBool();
    if (result.IsGroup) {
        // The combo was filled in this table's order, so its index leads straight to the kind.
        result.Group = kGroupKinds[GroupCombo(item)->currentIndex()];
        for (int i = 0; i < item->childCount(); ++i) {
            result.Children.push_back(ItemOf(item->child(i)));
        }
        return result;
    }
    result.Field = FieldCombo(item)->currentData().toString().toStdString();
    result.Operator = kOperators[OperatorCombo(item)->currentIndex()];
    // Read even while the edit is disabled; ConditionNode ignores it for the null tests.
    result.ValueText = ValueEdit(item)->text().toStdString();
    return result;
}

TGridFilterItem TGridFilterBuilder::Items() const
{
    return ItemOf(RootGroup());
}

// Closes the dialog only when the tree converts. result_ is assigned after a successful
// conversion, so an error leaves its earlier value; a tree without conditions sets it to nullptr.
void TGridFilterBuilder::accept()
{
    try {
        result_ = FilterItemToNode(Items(), fields_);
    } catch (const EGridFilterBuilder& error) {
        foundation::Interaction().MessageDialog({error.what(), foundation::DialogType::Warning});
        // Leaving without QDialog::accept keeps the dialog open with the user's input, so the
        // value or field can be corrected.
        return;
    }
    QDialog::accept();
}

} // namespace ardela::ui
