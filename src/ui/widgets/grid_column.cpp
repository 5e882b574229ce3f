/*
 * Finds a column by field name in a linear scan that ignores case; the first of duplicate names
 * wins.
 */
#include "ui/widgets/grid_column.h"

#include <strings.h>

namespace ardela::ui {

int FindGridColumn(const TGridColumns& columns, const std::string& fieldName)
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (strcasecmp(columns[i].FieldName.c_str(), fieldName.c_str()) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace ardela::ui
