#pragma once

#include <string>
#include <vector>

namespace ardela::ui {

// The editor kinds that a column of the grid can have. A check box shows a Boolean as a
// ticked or empty box; the ticked-only kind marks ticked rows and leaves the others blank.
enum class TGridEditorKind { Text, Memo, Blob, Date, Lookup, CheckBox, CheckBoxTickedOnly };

// One column of the grid, in display order: the field it shows (by name, so that a stored
// layout can rebind it) and how it is shown. Plain data, so that the column builders and the
// layout store work without a widget.
struct TGridColumn {
    std::string FieldName; // "DataBinding_Field"
    std::string Caption;
    bool Visible = true;
    int Width = 100;
    bool InCustomization = true; // offered by the column chooser
    TGridEditorKind Editor = TGridEditorKind::Text;
    int MaxWidth = 0;  // 0: none
    int SortOrder = 0; // 0 none, 1 ascending, -1 descending
    int Band = -1;     // the band of a banded view, -1 in a table view
};

// A band of a banded view: a caption over a run of columns, possibly fixed on the left.
struct TGridBand {
    std::string Caption;
    bool Visible = true;
    bool FixedLeft = false;
};

using TGridColumns = std::vector<TGridColumn>;

// The index of the column showing that field (case ignored), -1 when there is none.
int FindGridColumn(const TGridColumns& columns, const std::string& fieldName);

} // namespace ardela::ui
