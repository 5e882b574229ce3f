/*
 * Keeps a grid's filter as an AND node whose children are the conditions, with a display text for
 * each at the same index in displays_. Conditions arrive one at a time through AddFilter or as a
 * whole through SetText and SetTree. Text writes the tree as it is kept, while GetFilter and
 * GetFilterSql work on a copy whose Null tests have been rewritten. Neither of these looks at
 * active_, which callers read through Active.
 */
#include "ui/widgets/grid_view_filter.h"

#include "data/filters/filter_expression_parser.h"
#include "data/filters/filter_expression_writer.h"

#include <strings.h>

namespace ardela::ui {

using data::FilterNode;
using data::FilterNodeKind;
using data::FilterNodePtr;

namespace {

FilterNodePtr MakeNode(FilterNodeKind kind)
{
    auto node = std::make_unique<FilterNode>();
    node->Kind = kind;
    return node;
}

FilterNodePtr FieldNode(const std::string& name)
{
    FilterNodePtr node = MakeNode(FilterNodeKind::Field);
    node->Name = name;
    return node;
}

// Children are held by unique pointers, so the tree has to be copied node by node. A field added
// to FilterNode must be copied here too, or the data layer's tree loses it.
FilterNodePtr Clone(const FilterNode& node)
{
    auto copy = std::make_unique<FilterNode>();
    copy->Kind = node.Kind;
    copy->Literal = node.Literal;
    copy->Name = node.Name;
    copy->Pattern = node.Pattern;
    copy->Operator = node.Operator;
    copy->Negated = node.Negated;
    copy->Line = node.Line;
    copy->Column = node.Column;
    for (const FilterNodePtr& child : node.Children) {
        copy->Children.push_back(Clone(*child));
    }
    return copy;
}

// "x IS NULL" as "x = ''": the data layer's filters compare with an empty text there.
void NullTestsToEmptyText(FilterNodePtr& node)
{
    if (node->Kind == FilterNodeKind::IsNull) {
        FilterNodePtr compare = MakeNode(FilterNodeKind::Compare);
        compare->Operator = node->Negated ? data::CompareOperator::NotEqual : data::CompareOperator::Equal;
        // The operand is moved out before node is replaced below, because that assignment destroys
        // the old Null test.
        compare->Children.push_back(std::move(node->Children.front()));
        FilterNodePtr empty = MakeNode(FilterNodeKind::Literal);
        empty->Literal = std::string();
        compare->Children.push_back(std::move(empty));
        node = std::move(compare);
        return;
    }
    // Children are taken by reference to their pointers, so a nested Null test is replaced in
    // place within its parent.
    for (FilterNodePtr& child : node->Children) {
        NullTestsToEmptyText(child);
    }
}

// Finds the field a condition tests, if its first child is one. For "A = 1 OR B = 2" the first
// child is a comparison, so the result is nullptr and RemoveConditionsOn leaves that condition
// alone.
const FilterNode* ConditionField(const FilterNode& condition)
{
    if (condition.Children.empty() || condition.Children.front()->Kind != FilterNodeKind::Field) {
        return nullptr;
    }
    return condition.Children.front().get();
}

} // namespace

FilterNodePtr MakeFilterCondition(const std::string& fieldName, TGridFilterOperator op,
                                  const foundation::Value& value)
{
    FilterNodePtr condition;
    const bool nullValue = value.HoldsNoValue();
    // The like operators are tested first, so a Null value with them still makes a Like node and
    // not a Null test.
    if (op == TGridFilterOperator::foLike || op == TGridFilterOperator::foNotLike) {
        condition = MakeNode(FilterNodeKind::Like);
        condition->Negated = op == TGridFilterOperator::foNotLike;
        condition->Pattern = value.ToTextOr("");
        condition->Children.push_back(FieldNode(fieldName));
    } else if (nullValue && (op == TGridFilterOperator::foEqual || op == TGridFilterOperator::foNotEqual)) {
        condition = MakeNode(FilterNodeKind::IsNull);
        condition->Negated = op == TGridFilterOperator::foNotEqual;
        condition->Children.push_back(FieldNode(fieldName));
    } else {
        // Indexed by the value of op, so the order must follow TGridFilterOperator from foEqual to
        // foGreaterEqual: foLessEqual is 3 and picks LessOrEqual. The like operators lie past the
        // end and have been handled above.
        static constexpr data::CompareOperator kOperators[] = {
            data::CompareOperator::Equal,   data::CompareOperator::NotEqual,
            data::CompareOperator::Less,    data::CompareOperator::LessOrEqual,
            data::CompareOperator::Greater, data::CompareOperator::GreaterOrEqual,
        };
        condition = MakeNode(FilterNodeKind::Compare);
        condition->Operator = kOperators[static_cast<int>(op)];
        condition->Children.push_back(FieldNode(fieldName));
        FilterNodePtr literal = MakeNode(FilterNodeKind::Literal);
        literal->Literal = nullValue ? foundation::Value::Null() : value;
        condition->Children.push_back(std::move(literal));
    }
    return condition;
}

// The root exists from the start and is never left null, which IsEmpty and the loops over its
// children depend on.
TGridViewFilter::TGridViewFilter() : root_(MakeNode(FilterNodeKind::And)) {}

void TGridViewFilter::AddFilter(bool aClearFilter, const std::string& aColName, TGridFilterOperator aOperator,
                                const foundation::Value& aFilter, const std::string& aDisplayFilter)
{
    if (aClearFilter) {
        Clear();
    }
    // The condition and its display text are added together, so that one index serves both lists.
    root_->Children.push_back(MakeFilterCondition(aColName, aOperator, aFilter));
    displays_.push_back(aDisplayFilter);
    active_ = true;
}

void TGridViewFilter::RemoveConditionsOn(const std::string& fieldName)
{
    // Going backwards, an erase shifts only entries already visited. Field names match without
    // regard to case, and active_ is left as it was.
    for (std::size_t i = root_->Children.size(); i-- > 0;) {
        const FilterNode* field = ConditionField(*root_->Children[i]);
        if (field != nullptr && strcasecmp(field->Name.c_str(), fieldName.c_str()) == 0) {
            root_->Children.erase(root_->Children.begin() + static_cast<std::ptrdiff_t>(i));
            displays_.erase(displays_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void TGridViewFilter::Clear()
{
    root_->Children.clear();
    displays_.clear();
    active_ = false;
}

// A single condition is returned without the AND around it. The pointer still belongs to the
// filter and must not be kept across a change to it.
const FilterNode* TGridViewFilter::Root() const
{
    if (IsEmpty()) {
        return nullptr;
    }
    return root_->Children.size() == 1 ? root_->Children.front().get() : root_.get();
}

std::string TGridViewFilter::Text() const
{
    const FilterNode* root = Root();
    return root == nullptr ? std::string() : data::FilterToText(*root);
}

void TGridViewFilter::SetText(const std::string& text)
{
    // Text gives an empty string for an empty filter, so reading that back clears the filter
    // instead of parsing it.
    if (text.empty()) {
        Clear();
        return;
    }
    // Parsing finishes before any member changes, which is how a text that fails to parse leaves
    // the filter intact.
    SetTree(data::ParseFilter(text));
}

void TGridViewFilter::SetTree(FilterNodePtr tree)
{
    if (!tree) {
        Clear();
        return;
    }
    FilterNodePtr root = MakeNode(FilterNodeKind::And);
    // An AND at the top becomes the root itself, so "A = 1 AND B = 2" gives two conditions that
    // can be removed separately; any other node becomes the single child of a new root.
    if (tree->Kind == FilterNodeKind::And) {
        root = std::move(tree);
    } else {
        root->Children.push_back(std::move(tree));
    }
    // The display texts are written from the conditions, one per child, and collected before the
    // members are replaced, so an error here changes nothing.
    std::vector<std::string> displays;
    for (const FilterNodePtr& child : root->Children) {
        displays.push_back(data::FilterToText(*child));
    }
    root_ = std::move(root);
    displays_ = std::move(displays);
    active_ = true;
}

// Works on a copy because the stored tree must keep its Null tests: Text still writes them as such
// for the layout.
FilterNodePtr TGridViewFilter::DataLayerTree() const
{
    const FilterNode* root = Root();
    if (root == nullptr) {
        return nullptr;
    }
    FilterNodePtr tree = Clone(*root);
    NullTestsToEmptyText(tree);
    return tree;
}

std::string TGridViewFilter::GetFilter() const
{
    const FilterNodePtr tree = DataLayerTree();
    return tree ? data::FilterToText(*tree) : std::string();
}

data::FilterSql TGridViewFilter::GetFilterSql(const std::vector<std::string>& columns,
                                              const data::FilterOptions& options) const
{
    const FilterNodePtr tree = DataLayerTree();
    // An empty filter gives a default FilterSql, without a call to FilterToSql.
    if (!tree) {
        return {};
    }
    return data::FilterToSql(*tree, columns, options);
}

} // namespace ardela::ui
