#pragma once

#include "data/filters/filter_evaluator.h"
#include "data/filters/filter_expression.h"
#include "data/filters/filter_expression_eval.h"

#include <string>
#include <string_view>
#include <vector>

namespace ardela::data {

// A filter text that does not parse. FErreurMessage holds the lines of the error list.
class EExpressionInvalid : public foundation::Error {
public:
    explicit EExpressionInvalid(std::vector<std::string> erreurMessage);

    const std::vector<std::string>& ErreurMessage() const { return FErreurMessage; }

private:
    std::vector<std::string> FErreurMessage;
};

// The compiled filter of a view or a memory table, evaluated on the current row of its source.
class TQDExprParser {
public:
    // The text is trimmed; an empty text lets every row pass; a LIKE pattern's trailing "%" is
    // read as "*". Raises EExpressionInvalid "Expression invalid.".
    TQDExprParser(const IFilterRow& DataSet, std::string_view Text, FilterOptions Options = {});

    // Whether the source's current row passes. The expression is compiled at the first call,
    // again only when the fields of the source change.
    bool Evaluate() const;

    const FilterNode& Expression() const { return *expression_; }

private:
    const IFilterRow& FDataset;
    FilterOptions options_;
    FilterNodePtr expression_;
    mutable FilterEvaluator evaluator_;
};

} // namespace ardela::data
