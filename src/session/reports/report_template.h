#pragma once
// A report template as the engine reads it from its XML (docs/report-templates.md): the page,
// the query datasets, the variables and the bands with their objects. Reading checks the whole
// structure, so that laying the report out never meets a band or a dataset it does not know.
#include "foundation/errors/error.h"
#include "session/reports/prepared_report.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardela::foundation {
class Value;
} // namespace ardela::foundation

namespace ardela::session {

// A template that cannot be read: its text starts with "Format d'état non reconnu".
class EReportTemplate : public foundation::Error {
public:
    using Error::Error;
};

// A named parameter of a detail dataset, bound to a field of its master's current row: a
// ":Name" placeholder of a query's SQL, or the field Name of a memory dataset's rows.
struct ReportParameter {
    std::string Name;
    std::string Field;
};

// A query runs its SQL on the query base; a memory dataset shows a table that the caller hands
// the report under TableName.
enum class ReportDataSetKind { Query, Memory };

struct ReportDataSetDef {
    ReportDataSetKind Kind = ReportDataSetKind::Query;
    std::string Name;
    std::string SQL;
    // Memory: the name under which the caller hands the table (the dataset's name by default)
    // and the order of its rows.
    std::string TableName;
    std::string OrderClause;
    // The dataset whose current row gives the parameters; empty for none.
    std::string Master;
    std::vector<ReportParameter> Parameters;
    bool ShowFilterDialog = false;
    std::string FilterName;
    std::string NomEtat;
    bool CanExport = false;
};

enum class ReportBandKind {
    ReportTitle,
    PageHeader,
    GroupHeader,
    MasterData,
    DetailData,
    MasterFooter,
    GroupFooter,
    ReportSummary,
    PageFooter,
};

enum class DisplayFormatKind { None, Numeric, Date };

// An object of a band, placed from the band's top-left corner; Content holds the memo text with
// its "[...]" expressions (Text) or the image bytes (Image).
struct ReportObjectDef {
    ReportObject Object;
    DisplayFormatKind FormatKind = DisplayFormatKind::None;
    std::string DisplayFormat;
};

struct ReportBandDef {
    ReportBandKind Kind = ReportBandKind::MasterData;
    double Height = 0;
    // The dataset of a master or detail band.
    std::string DataSet;
    // The field of the master dataset on which a group header starts a new group.
    std::string Condition;
    // A master band printed as labels: Columns across, each ColumnWidth wide and ColumnGap apart,
    // the rows RowGap apart.
    int Columns = 1;
    double ColumnWidth = 0;
    double ColumnGap = 0;
    double RowGap = 0;
    // Each row of a master band on a page of its own (an envelope).
    bool StartNewPage = false;
    std::vector<ReportObjectDef> Objects;
};

// A size of the template given by a script call, "[...]" in place of the number, worked out
// once the template's script has run.
struct ReportGeometry {
    // -1: the page; else the band's index in Bands.
    int Band = -1;
    // -1: the band itself; else the object's index in the band.
    int Object = -1;
    std::string Attribute;
    std::string Expression;
    // The bounds the value must keep.
    double Min = 0;
    double Max = 0;
};

struct ReportVariable {
    std::string Name;
    std::string Value;
};

struct ReportTemplate {
    std::string Name;
    double PageWidth = 210;
    double PageHeight = 297;
    double LeftMargin = 10;
    double TopMargin = 10;
    double RightMargin = 10;
    double BottomMargin = 10;
    // The printer paper code whose size the page takes (the orientation kept); 0 or a code of no
    // known size keeps Width and Height.
    int PaperSize = 0;
    bool Landscape = false;
    std::vector<ReportDataSetDef> DataSets;
    std::vector<ReportVariable> Variables;
    // The script run before the layout (Lua), empty when none.
    std::string Script;
    // At most one band of each kind.
    std::vector<ReportBandDef> Bands;
    std::vector<ReportGeometry> Geometry;

    const ReportBandDef* Band(ReportBandKind kind) const;
    const ReportDataSetDef* DataSet(std::string_view name) const;
    // A script or a memo calling a script function.
    bool UsesScript() const;
};

// What stands between "[" and "]" in a memo.
struct ReportExpression {
    // Script: a call of a script function, "Name(...)", whose text is in Name.
    enum class Kind { Field, Sum, Variable, Page, TotalPages, Date, Script };
    Kind Type = Kind::Variable;
    std::string DataSet; // Field and Sum
    std::string Name;    // the field, or the variable
};

// A memo cut into its literal texts and its expressions, in order.
struct MemoPart {
    std::string Literal;
    std::optional<ReportExpression> Expression;
};
// Raises EReportTemplate for an unclosed "[" or an expression of no known form.
std::vector<MemoPart> SplitMemo(std::string_view memo);

// Raises EReportTemplate for anything but a whole, coherent template.
ReportTemplate ReadReportTemplate(std::string_view xml);
// The template with the sizes that script calls give, checked as the reader checks numbers.
ReportTemplate ResolveGeometry(const ReportTemplate& Template,
                               const std::function<foundation::Value(const std::string& Expression)>& Script);
// The template as text, in one canonical form: reading it back gives the same template, and
// writing that again gives the same bytes.
std::string WriteReportTemplate(const ReportTemplate& report);
// What an editor of the template does to the sizes given by script calls: the sizes it sets become
// the numbers it holds (Object -1: the band's own, Band -1: the page's); a band it inserts at
// Band, and a band or an object it erases, move the calls of the others with them.
void FixeGeometrie(ReportTemplate& Template, int Band, int Object,
                   std::initializer_list<std::string_view> Attributes);
void GeometrieBandeInseree(ReportTemplate& Template, int Band);
void GeometrieSupprimee(ReportTemplate& Template, int Band, int Object);
// The name of a band kind as the text names its element ("MasterData").
const char* NomBande(ReportBandKind kind);
// The template of a cleared report: one A4 portrait page "Page1", 10 mm margins, nothing on it.
std::string EmptyReportTemplate();

} // namespace ardela::session
