// Filter texts come from screens and from the grid's filter box: any text must parse or raise
// EFilterExpression, and a parsed tree must survive its canonical text.
#include "data/filters/filter_expression_parser.h"
#include "data/filters/filter_expression_sql.h"
#include "data/filters/filter_expression_writer.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ardela::data;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FilterNodePtr tree;
    try {
        tree = ParseFilter(text);
    } catch (const EFilterExpression&) {
        return 0;
    }
    const FilterNodePtr again = ParseFilter(FilterToText(*tree));
    if (!(*tree == *again)) {
        std::abort();
    }
    try {
        FilterToSql(*tree, {"a", "b", "Nom"}, {.CaseInsensitive = true});
    } catch (const EFilterExpression&) {
    }
    return 0;
}
