#pragma once

#include "data/datasets/qd_dataset.h"
#include "foundation/core/error.h"
#include "session/reports/report_template.h"

#include <functional>
#include <memory>
#include <string>

namespace ardela::data {
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::session {

// A query of a report that its base could not answer.
class EfrxQDQuery : public foundation::Error {
public:
    using Error::Error;
};

// The program's query dataset of a report: its SQL runs on the query base, which answers a
// memory table for the SQL, its clauses and its named parameters (bound, never pasted).
class TfrxQDQuery {
public:
    using TGetDataSet = std::function<std::unique_ptr<data::TQDMemoryTable>(
        const std::string& SQL, const std::string& WhereClause, const std::string& OrderClause,
        const data::TQDParams& Params, std::string& SQLFinal)>;

    TfrxQDQuery(const ReportDataSetDef& Definition, TGetDataSet OnGetDataSet);
    ~TfrxQDQuery();
    TfrxQDQuery(const TfrxQDQuery&) = delete;
    TfrxQDQuery& operator=(const TfrxQDQuery&) = delete;

    const std::string& Name() const { return def_.Name; }
    const std::string& SQL() const { return def_.SQL; }
    const std::string& Master() const { return def_.Master; }
    const std::vector<ReportParameter>& Parameters() const { return def_.Parameters; }
    bool ShowFilterDialog() const { return def_.ShowFilterDialog; }
    const std::string& FilterName() const { return FFilterName; }
    void SetFilterName(const std::string& value) { FFilterName = value; }
    const std::string& NomEtat() const { return def_.NomEtat; }
    bool CanExport() const { return def_.CanExport; }
    // The filter syntax of a query's table.
    static data::TFilterSQLType FilterType() { return data::TFilterSQLType::ftXQuery; }
    const std::string& SQLFinal() const { return fSQLFinal; }

    // Writing a clause runs the query again with it.
    const std::string& WhereClause() const { return FWhereClause; }
    void SetWhereClause(const std::string& value);
    const std::string& OrderClause() const { return FOrderClause; }
    void SetOrderClause(const std::string& value);
    // Both clauses, run once.
    void SetClauses(const std::string& Where, const std::string& Order);
    // The values of the named parameters, taken from the master's current row.
    void SetParams(data::TQDParams value) { params_ = std::move(value); }

    // Runs the SQL; an empty SQL, or no answer, gives one integer field "ID" and no row.
    // Raises "TfrxQDQuery.CreateTable : " + the reason.
    void CreateTable();
    // The rows of the last run (run first when the query never ran).
    data::TQDMemoryTable& QDDataSet();

private:
    ReportDataSetDef def_;
    TGetDataSet fOnGetDataSet;
    std::string FFilterName;
    std::string FWhereClause;
    std::string FOrderClause;
    std::string fSQLFinal;
    data::TQDParams params_;
    std::unique_ptr<data::TQDMemoryTable> fTableInterne;
};

} // namespace ardela::session
