#pragma once

#include "data/filters/filter_expression.h"
#include "data/filters/filter_expression_sql.h"
#include "foundation/core/value.h"

#include <string>
#include <vector>

namespace ardela::ui {

// The operators of a condition that the user or the owner adds to the view's filter.
enum class TGridFilterOperator {
    foEqual,
    foNotEqual,
    foLess,
    foLessEqual,
    foGreater,
    foGreaterEqual,
    foLike,
    foNotLike
};

// One condition on a field as a node of the filter language: LIKE for the two like operators
// (the value is the pattern), a Null test for = and <> with a Null value, else a comparison
// whose value is a literal of the tree.
data::FilterNodePtr MakeFilterCondition(const std::string& fieldName, TGridFilterOperator op,
                                        const foundation::Value& value);

// The filter that the user sets on the grid's view, kept as a tree of the filter language:
// typed values are literals of the tree, so the data layer only ever sees them quoted (text)
// or bound (SQL), never pasted into a filter.
class TGridViewFilter {
public:
    TGridViewFilter();

    // Adds one condition to the root (all conditions must hold), after clearing the root when
    // asked; the filter then becomes active. A Null value with = or <> tests for Null.
    void AddFilter(bool aClearFilter, const std::string& aColName, TGridFilterOperator aOperator,
                   const foundation::Value& aFilter, const std::string& aDisplayFilter);
    // Takes the conditions on that field out of the root.
    void RemoveConditionsOn(const std::string& fieldName);
    void Clear();
    bool IsEmpty() const { return root_->Children.empty(); }

    bool Active() const { return active_ && !IsEmpty(); }
    void SetActive(bool value) { active_ = value; }

    // The tree: an AND of the conditions; nullptr when empty.
    const data::FilterNode* Root() const;
    // Texts of the filter language, for the stored layout. Reading parses the text (an invalid
    // text raises EFilterExpression and leaves the filter as it was).
    std::string Text() const;
    void SetText(const std::string& text);
    // Takes that tree as the filter (nullptr: empty) and makes it active; an AND at the top
    // gives one condition per child.
    void SetTree(data::FilterNodePtr tree);

    // The text for the data layer's filters: a comparison with NULL becomes a comparison with
    // an empty text. Empty when the filter is empty.
    std::string GetFilter() const;
    // The same condition for SQLite, every value bound.
    data::FilterSql GetFilterSql(const std::vector<std::string>& columns,
                                 const data::FilterOptions& options = {}) const;

    // The display texts of the conditions, in order.
    const std::vector<std::string>& DisplayTexts() const { return displays_; }

private:
    data::FilterNodePtr DataLayerTree() const;

    data::FilterNodePtr root_;
    std::vector<std::string> displays_;
    bool active_ = false;
};

} // namespace ardela::ui
