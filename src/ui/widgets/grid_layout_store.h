#pragma once

#include "foundation/errors/error.h"
#include "ui/widgets/grid_column.h"
#include "ui/widgets/grid_summary.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The stored forms of a grid: its layout (columns, filter, find panel) and its style sheets,
// both sectioned texts of the project's own format. They come back from files and stores that
// anything may have written, so the readers take them as outside input.
namespace ardela::ui {

// A stored layout or style file that is of the project's format but does not read.
class EGridLayout : public foundation::Error {
public:
    using foundation::Error::Error;
};

struct TGridLayout {
    TGridColumns Columns;   // display order; FieldName, Visible, Width, SortOrder are kept
    bool FindPanel = false; // "Controller_FindPanel"
    std::string Filter;     // the view's filter, in the filter language
    bool FilterActive = false;
    // Kept with the filter: the grouping and the summaries of the footer and of the groups.
    std::vector<std::string> GroupFields;
    std::vector<TGridSummaryItem> FooterSummaries;
    std::vector<TGridSummaryItem> GroupSummaries;
};

// What a stored layout is: the project's, the original grid vendor's (skipped: it was written by
// the former program and its byte form is not read), or anything else (skipped too).
enum class TGridLayoutKind { Project, Vendor, Unknown };
TGridLayoutKind DetectGridLayout(std::string_view bytes);

std::string WriteGridLayout(const TGridLayout& layout);
// nullopt when the bytes are not a layout of the project's format; EGridLayout when they are
// but do not read.
std::optional<TGridLayout> ReadGridLayout(std::string_view bytes);

// A style sheet of the grid: colours ("#rrggbb") and bold flags of its parts.
struct TGridStyle {
    std::string Part; // "Content", "Header", "Selection", "Footer", "Group"
    std::string Color;
    std::string TextColor;
    bool Bold = false;
};
struct TGridStyleSheet {
    std::string Name;
    std::vector<TGridStyle> Styles;
};

std::string WriteGridStyleSheets(const std::vector<TGridStyleSheet>& sheets);
// The sheets of a style file; none for bytes that are not of the project's format.
std::vector<TGridStyleSheet> ReadGridStyleSheets(std::string_view bytes);

} // namespace ardela::ui
