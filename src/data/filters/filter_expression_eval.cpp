/*
 * Compiles a filter tree into a flat array of nodes and tests rows against it in SQL's
 * three-valued logic, where an empty optional stands for unknown. Compile binds fields to cell
 * positions and decodes literals, LIKE patterns and prefixes once. Evaluate and Accepts then walk
 * the nodes for one row, while Select narrows a list of row numbers, down a column where it can.
 * Truth and Operand call each other: the first yields a condition, the second a value.
 * FilterEvaluator serves rows known by field name and recompiles when the fields they have change.
 * A program points into the source tree, which must outlive it.
 */
#include "data/filters/filter_expression_eval.h"

#include "data/filters/filter_evaluator.h"
#include "data/filters/filter_expression_compare.h"
#include "data/filters/filter_expression_text.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {

using foundation::Money;
using foundation::Value;

namespace {

// at namespace scope, so that a row's test does not check a guard at each read
const Value kNull = Value::Null();
const Value kTrue(true);
const Value kFalse(false);

// Hands out references to the constants above, so Operand can return a condition's result by
// reference, as it does a cell, without a dangling temporary.
const Value& ConditionValue(std::optional<bool> truth)
{
    return truth ? (*truth ? kTrue : kFalse) : kNull;
}

// NOT of unknown stays unknown, so a row whose null cell leaves a test undecided passes neither
// the test nor its negation.
std::optional<bool> Inverted(std::optional<bool> truth)
{
    return truth ? std::optional<bool>(!*truth) : std::nullopt;
}

// The text that LIKE and prefixes read: a text in place, any other value as its text; unknown
// for null.
template <class Test>
std::optional<bool> OnText(const Value& value, Test test)
{
    if (const auto* text = value.Get<std::string>()) {
        return test(std::string_view(*text));
    }
    const auto text = FilterTextOf(value);
    if (!text) {
        return std::nullopt;
    }
    // The view points into the local text, so a test must finish with it before returning.
    return test(std::string_view(*text));
}

bool Holds(std::partial_ordering order, CompareOperator op)
{
    switch (op) {
    case CompareOperator::Equal:
        return order == 0;
    case CompareOperator::NotEqual:
        // Unordered is also "not 0", so it is excluded by name: a comparison with NaN then fails
        // under every operator, <> included.
        return order != 0 && order != std::partial_ordering::unordered;
    case CompareOperator::Less:
        return order < 0;
    case CompareOperator::LessOrEqual:
        return order <= 0;
    case CompareOperator::Greater:
        return order > 0;
    case CompareOperator::GreaterOrEqual:
        return order >= 0;
    }
    return false;
}

} // namespace

struct FilterProgram::Node {
    const FilterNode* source = nullptr;
    // copied from the source, which lies elsewhere in memory
    FilterNodeKind kind = FilterNodeKind::Literal;
    CompareOperator op = CompareOperator::Equal;
    bool negated = false;
    const Value* literal = nullptr;
    // Stays -1 for a field the rows lack. CheckFields throws before a walk starts, so that value
    // is never used to index the cells.
    int field = -1;                               // Field: the position of its cell
    std::unique_ptr<FilterTextReadings> readings; // a text literal
    std::optional<std::u32string> prefix;         // Compare: "= 'text*'"
    std::unique_ptr<FilterLikePattern> like;      // Like
    std::vector<std::size_t> children;
};

FilterProgram::FilterProgram(const FilterNode& expression, const FilterOptions& options,
                             const std::function<int(std::string_view)>& fieldPosition)
    : options_(options)
{
    // The root is compiled first and gets index 0, where Evaluate, Accepts and Select start.
    Compile(expression, fieldPosition);
}

// Defaulted here because Node is only declared in the header, and the vector needs the complete
// type to move or destroy its elements.
FilterProgram::FilterProgram(FilterProgram&&) noexcept = default;
FilterProgram& FilterProgram::operator=(FilterProgram&&) noexcept = default;
FilterProgram::~FilterProgram() = default;

std::size_t FilterProgram::Compile(const FilterNode& node,
                                   const std::function<int(std::string_view)>& fieldPosition)
{
    // The node is reached by index throughout, since each child appended may reallocate nodes_ and
    // move this one. The order is parent first: "a = 1 AND b = 2" puts AND at 0, the first
    // comparison at 1 with its operands at 2 and 3, and the second at 4 with 5 and 6.
    const std::size_t index = nodes_.size();
    nodes_.emplace_back();
    nodes_[index].source = &node;
    nodes_[index].kind = node.Kind;
    nodes_[index].op = node.Operator;
    nodes_[index].negated = node.Negated;
    nodes_[index].literal = &node.Literal;
    switch (node.Kind) {
    case FilterNodeKind::Field:
        nodes_[index].field = fieldPosition(node.Name);
        // Only the first missing field in tree order is kept for the error. Nothing is thrown yet,
        // so a filter with a wrong name still compiles and raises when a row is tested.
        if (nodes_[index].field < 0 && unknownField_ == nullptr) {
            unknownField_ = &node;
        }
        break;
    case FilterNodeKind::Literal:
        if (const auto* text = node.Literal.Get<std::string>()) {
            nodes_[index].readings = std::make_unique<FilterTextReadings>(*text);
        }
        break;
    case FilterNodeKind::Compare:
        // The right-hand literal is still compiled as child 1, star included, but Comparison does
        // not read it once a prefix is set.
        if (const auto prefix = FilterPrefixOf(node, options_)) {
            nodes_[index].prefix = FilterCharacters(*prefix, options_.CaseInsensitive);
        }
        break;
    case FilterNodeKind::Like:
        nodes_[index].like = std::make_unique<FilterLikePattern>(node.Pattern, options_.CaseInsensitive);
        break;
    default:
        break;
    }
    for (const FilterNodePtr& child : node.Children) {
        // Compiled in a statement of its own: inside the push_back, the reference to children
        // would be taken first, and the recursion could leave it dangling.
        const std::size_t compiled = Compile(*child, fieldPosition);
        nodes_[index].children.push_back(compiled);
    }
    return index;
}

// Inline: fields and literals, the operands of nearly every test, cost no call.
inline const Value& FilterProgram::Operand(std::size_t index, foundation::ValueCells cells) const
{
    const Node& node = nodes_[index];
    if (node.kind == FilterNodeKind::Field) {
        const Value& cell = cells[static_cast<std::size_t>(node.field)];
        // An unassigned cell is given as Null, so that the tests for ValueKind::Null in Comparison
        // cover it and Evaluate returns a single form of unknown.
        return cell.IsUnassigned() ? kNull : cell;
    }
    if (node.kind == FilterNodeKind::Literal) {
        return *node.literal;
    }
    return ConditionValue(Truth(index, cells));
}

void FilterProgram::CheckFields() const
{
    // Checked before the walk because AND and OR may stop early, which would let a missing field
    // raise on some rows and pass unseen on others.
    if (unknownField_ != nullptr) {
        throw UnknownFieldError(*unknownField_);
    }
}

Value FilterProgram::Evaluate(foundation::ValueCells cells) const
{
    CheckFields();
    // A root that is a bare field or literal gives its own value, not a Boolean; FilterTruthOf
    // turns it into a condition where one is needed.
    return Operand(0, cells);
}

bool FilterProgram::Accepts(foundation::ValueCells cells) const
{
    CheckFields();
    return Truth(0, cells).value_or(false);
}

const FilterTextReadings* FilterProgram::Readings(std::size_t node) const
{
    // Null unless the node is a text literal; CompareFilterValues then parses a text itself when
    // it has to.
    return nodes_[node].readings.get();
}

std::optional<bool> FilterProgram::Truth(std::size_t index, foundation::ValueCells cells) const
{
    const Node& node = nodes_[index];
    switch (node.kind) {
    case FilterNodeKind::Literal:
    case FilterNodeKind::Field:
        return FilterTruthOf(Operand(index, cells));
    case FilterNodeKind::Not:
        return Inverted(Truth(node.children[0], cells));
    case FilterNodeKind::And:
    case FilterNodeKind::Or: {
        // SQL's unknown: the deciding value wins over unknown. The fields are bound, so no
        // operand is left to raise and the walk may stop at the deciding one.
        const bool deciding = node.kind == FilterNodeKind::Or;
        bool unknown = false;
        for (const std::size_t child : node.children) {
            const std::optional<bool> truth = Truth(child, cells);
            // An empty optional equals neither true nor false, so unknown does not decide. NULL
            // AND FALSE notes the unknown, then returns false at the second child; NULL AND TRUE
            // runs to the end and stays unknown.
            if (truth == deciding) {
                return deciding;
            }
            unknown = unknown || !truth;
        }
        return unknown ? std::nullopt : std::optional<bool>(!deciding);
    }
    case FilterNodeKind::Compare:
        return Comparison(node, cells);
    case FilterNodeKind::Like: {
        const FilterLikePattern& like = *node.like;
        // The negation is applied inside the test, which OnText skips for null: NOT LIKE on a null
        // cell is unknown, not true.
        return OnText(Operand(node.children[0], cells),
                      [&](std::string_view text) { return like.Matches(text) != node.negated; });
    }
    case FilterNodeKind::In:
        return In(node, cells);
    case FilterNodeKind::IsNull:
        // Unlike the other tests on a null operand, this one has a definite answer.
        return Operand(node.children[0], cells).HoldsNoValue() != node.negated;
    }
    return std::nullopt;
}

std::optional<bool> FilterProgram::Comparison(const Node& node, foundation::ValueCells cells) const
{
    const Value& left = Operand(node.children[0], cells);
    const CompareOperator op = node.op;
    if (node.prefix) {
        const bool fold = options_.CaseInsensitive;
        return OnText(left, [&](std::string_view text) {
            // For "= 'ab*'" the cell 'abc' starts with the prefix and gives true; for "<> 'ab*'"
            // the same match is flipped to false. A null cell gives unknown for both.
            return StartsWithFilterCharacters(text, *node.prefix, fold) != (op == CompareOperator::NotEqual);
        });
    }
    const Value& right = Operand(node.children[1], cells);
    // the usual pairs first, which need no reading of one side as the other's kind
    const foundation::ValueKind leftKind = left.Kind();
    const foundation::ValueKind rightKind = right.Kind();
    // Settles plain Null only; a JSON null has another kind and gets its missing answer from
    // CompareFilterValues.
    if (leftKind == foundation::ValueKind::Null || rightKind == foundation::ValueKind::Null) {
        return std::nullopt;
    }
    // This shortcut and the next must agree with CompareFilterValues, which In uses directly:
    // otherwise "x = 1" and "x IN (1)" could differ on the same row.
    if (leftKind == foundation::ValueKind::Int64 && rightKind == foundation::ValueKind::Int64) {
        return Holds(*left.Get<std::int64_t>() <=> *right.Get<std::int64_t>(), op);
    }
    if (leftKind == foundation::ValueKind::Text && rightKind == foundation::ValueKind::Text) {
        return Holds(
            CompareFilterTexts(*left.Get<std::string>(), *right.Get<std::string>(), options_.CaseInsensitive),
            op);
    }
    const auto order = CompareFilterValues(left, right, options_.CaseInsensitive, Readings(node.children[0]),
                                           Readings(node.children[1]));
    if (!order) {
        return std::nullopt;
    }
    return Holds(*order, op);
}

void FilterProgram::Select(foundation::ValueColumns table, std::vector<int>& rows) const
{
    if (rows.empty()) {
        return; // a field the rows lack raises on a row, and there is none
    }
    CheckFields();
    // The list holds the candidates on entry and the survivors on return, in the same order, since
    // erase_if keeps it.
    Narrow(0, table, rows);
}

const Value* FilterProgram::ColumnOf(std::size_t index, foundation::ValueColumns table) const
{
    const Node& node = nodes_[index];
    return node.kind == FilterNodeKind::Field ? table.Column(static_cast<std::size_t>(node.field)) : nullptr;
}

// The rows kept are those where the node is true. The usual leaves, a field against a literal,
// run down their column in one loop; a cell of another kind than the literal's, and every other
// node, go through the row's test.
void FilterProgram::Narrow(std::size_t index, foundation::ValueColumns table, std::vector<int>& rows) const
{
    const Node& node = nodes_[index];
    // True when the row must go: both false and unknown differ from true, so a row left undecided
    // is dropped as Accepts would refuse it.
    auto byRow = [&](int r) { return Truth(index, table.Row(static_cast<std::size_t>(r))) != true; };
    // AND can be split because a row leaves on the first part that is not true, be it false or
    // unknown. OR, and an AND below a NOT, need the combined answer and go through Truth.
    if (node.kind == FilterNodeKind::And) {
        // true when every part is: each part tests only the rows the ones before kept
        for (const std::size_t child : node.children) {
            if (rows.empty()) {
                return;
            }
            Narrow(child, table, rows);
        }
        return;
    }
    const Value* column = node.children.empty() ? nullptr : ColumnOf(node.children[0], table);
    // A prefix comparison is kept out, since this loop would compare the star of 'ab*' as an
    // ordinary character.
    if (column && node.kind == FilterNodeKind::Compare && !node.prefix &&
        nodes_[node.children[1]].kind == FilterNodeKind::Literal) {
        const Value& literal = *nodes_[node.children[1]].literal;
        const CompareOperator op = node.op;
        if (const auto* wanted = literal.Get<std::int64_t>()) {
            std::erase_if(rows, [&](int r) {
                const auto* cell = column[r].Get<std::int64_t>();
                // With "> 10", an integer cell of 12 stays and 10 goes. A double of 10.5 takes the
                // row's test, where it is compared as a number and stays; a null cell is unknown
                // there and goes.
                return cell ? !Holds(*cell <=> *wanted, op) : byRow(r);
            });
            return;
        }
        if (const auto* wanted = literal.Get<std::string>()) {
            const bool fold = options_.CaseInsensitive;
            std::erase_if(rows, [&](int r) {
                const auto* cell = column[r].Get<std::string>();
                return cell ? !Holds(CompareFilterTexts(*cell, *wanted, fold), op) : byRow(r);
            });
            return;
        }
    }
    if (column && node.kind == FilterNodeKind::Like) {
        const FilterLikePattern& like = *node.like;
        std::erase_if(rows, [&](int r) {
            const auto* cell = column[r].Get<std::string>();
            // Matching equal to negated means the test failed: no match under LIKE, or a match
            // under NOT LIKE.
            return cell ? like.Matches(*cell) == node.negated : byRow(r);
        });
        return;
    }
    // Takes what the loops above leave: OR, NOT, IN, IS NULL, prefix comparisons, bare fields and
    // literals, and comparisons with no field on the left or no integer or text literal on the
    // right.
    std::erase_if(rows, byRow);
}

// x IN (a, b): true when x equals one, unknown when none does but one comparison is unknown.
std::optional<bool> FilterProgram::In(const Node& node, foundation::ValueCells cells) const
{
    const Value& left = Operand(node.children[0], cells);
    const FilterTextReadings* leftReadings = Readings(node.children[0]);
    bool unknown = false;
    // Child 0 is the value looked for, so the list starts at 1. For NOT IN (1, NULL), the value 1
    // returns false at once, while 2 equals nothing but meets the null and ends unknown, so no row
    // passes such a test.
    for (std::size_t i = 1; i < node.children.size(); ++i) {
        const std::size_t item = node.children[i];
        const auto order = CompareFilterValues(left, Operand(item, cells), options_.CaseInsensitive,
                                               leftReadings, Readings(item));
        if (order && *order == 0) {
            return !node.negated;
        }
        unknown = unknown || !order;
    }
    return unknown ? std::nullopt : std::optional<bool>(node.negated);
}

namespace {

// Gathers each spelling once, in tree order; "Name" and "name" are two entries. The views point
// into the tree's own strings, and a name's place in the list becomes the position of its cell.
void CollectFieldNames(const FilterNode& node, std::vector<std::string_view>& names)
{
    if (node.Kind == FilterNodeKind::Field &&
        std::find(names.begin(), names.end(), node.Name) == names.end()) {
        names.push_back(node.Name);
    }
    for (const FilterNodePtr& child : node.Children) {
        CollectFieldNames(*child, names);
    }
}

} // namespace

FilterEvaluator::FilterEvaluator(const FilterNode& expression, const FilterOptions& options)
    : expression_(&expression), options_(options)
{
    CollectFieldNames(expression, names_);
}

Value FilterEvaluator::Evaluate(const IFilterRow& row)
{
    std::vector<bool> known(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        known[i] = row.HasField(names_[i]);
    }
    // The set of known fields is the shape of the row: while it stays the same, the bound
    // positions hold and the program is reused.
    if (!program_ || known != known_) {
        program_.reset();
        // Must be set before compiling, because the lambda below reads known_ to answer -1 for a
        // missing field.
        known_ = std::move(known);
        program_.emplace(*expression_, options_, [&](std::string_view name) {
            // The search always finds the name, as names_ was collected from the same tree.
            const auto at =
                static_cast<std::size_t>(std::find(names_.begin(), names_.end(), name) - names_.begin());
            return known_[at] ? static_cast<int>(at) : -1;
        });
    }
    cells_.resize(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        // A missing field still takes an empty cell, so the later ones keep their positions; the
        // program raises before reading it.
        cells_[i] = known_[i] ? row.FieldValue(names_[i]) : Value();
    }
    return program_->Evaluate(cells_);
}

Value EvaluateFilter(const FilterNode& node, const IFilterRow& row, const FilterOptions& options)
{
    // Compiles the expression for this one row; a caller with many rows saves that work by keeping
    // a FilterEvaluator.
    return FilterEvaluator(node, options).Evaluate(row);
}

std::optional<bool> FilterTruthOf(const Value& value)
{
    if (value.HoldsNoValue()) {
        return std::nullopt;
    }
    if (const auto* boolean = value.Get<bool>()) {
        return *boolean;
    }
    if (const auto* integer = value.Get<std::int64_t>()) {
        return *integer != 0;
    }
    if (const auto* real = value.Get<double>()) {
        return *real != 0;
    }
    if (const auto* amount = value.Get<Money>()) {
        return !amount->IsZero();
    }
    // The text is not interpreted: 'FALSE' and '0' are true here because they are not empty.
    if (const auto* text = value.Get<std::string>()) {
        return !text->empty();
    }
    return false;
}

bool FilterAccepts(const Value& value)
{
    return FilterTruthOf(value).value_or(false);
}

std::optional<std::string_view> FilterPrefixOf(const FilterNode& comparison, const FilterOptions& options)
{
    if (options.NoPartialCompare || comparison.Kind != FilterNodeKind::Compare) {
        return std::nullopt;
    }
    if (comparison.Operator != CompareOperator::Equal && comparison.Operator != CompareOperator::NotEqual) {
        return std::nullopt;
    }
    // A comparison must have two children, as the second is read without a check.
    const FilterNode& right = *comparison.Children[1];
    const auto* text = right.Kind == FilterNodeKind::Literal ? right.Literal.Get<std::string>() : nullptr;
    if (!text || !text->ends_with('*')) {
        return std::nullopt;
    }
    // 'Du*' gives "Du" and a lone '*' an empty prefix; 'a*b' does not end with a star and stays an
    // ordinary comparison. The view points into the literal, so the tree must outlive it.
    return std::string_view(*text).substr(0, text->size() - 1);
}

} // namespace ardela::data
