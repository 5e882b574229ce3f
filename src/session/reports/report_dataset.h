#pragma once
// The datasets of a report: the query, whose SQL runs on the query base, and the memory
// dataset, which shows a table that the caller hands the report. Both feed the layout the same
// way, a detail taking the values of its parameters from its master's current row.
#include "data/datasets/qd_dataset.h"
#include "foundation/errors/error.h"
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

// What the report module and its layout ask of every dataset of a template.
class TfrxQDCustomDataset {
public:
    explicit TfrxQDCustomDataset(const ReportDataSetDef& Definition);
    virtual ~TfrxQDCustomDataset();
    TfrxQDCustomDataset(const TfrxQDCustomDataset&) = delete;
    TfrxQDCustomDataset& operator=(const TfrxQDCustomDataset&) = delete;

    const std::string& Name() const { return def_.Name; }
    const std::string& Master() const { return def_.Master; }
    const std::vector<ReportParameter>& Parameters() const { return def_.Parameters; }
    bool ShowFilterDialog() const { return def_.ShowFilterDialog; }
    const std::string& FilterName() const { return FFilterName; }
    void SetFilterName(const std::string& value) { FFilterName = value; }
    const std::string& NomEtat() const { return def_.NomEtat; }
    virtual bool CanExport() const { return def_.CanExport; }
    // The filter syntax of the dataset's rows.
    virtual data::TFilterSQLType FilterType() const = 0;

    // The where and order clauses of a pre-filter, taken at once.
    virtual void SetClauses(const std::string& Where, const std::string& Order) = 0;
    // The values of the named parameters, taken from the master's current row.
    void SetParams(data::TQDParams value) { params_ = std::move(value); }

    // Reads the rows again, with the clauses and parameters in force.
    virtual void CreateTable() = 0;
    // The rows of the last read (read first when there was none).
    virtual data::TQDMemoryTable& QDDataSet() = 0;

protected:
    const ReportDataSetDef& Definition() const { return def_; }
    const data::TQDParams& Params() const { return params_; }

private:
    ReportDataSetDef def_;
    std::string FFilterName;
    data::TQDParams params_;
};

// The program's query dataset of a report: its SQL runs on the query base, which answers a
// memory table for the SQL, its clauses and its named parameters (bound, never pasted).
class TfrxQDQuery : public TfrxQDCustomDataset {
public:
    using TGetDataSet = std::function<std::unique_ptr<data::TQDMemoryTable>(
        const std::string& SQL, const std::string& WhereClause, const std::string& OrderClause,
        const data::TQDParams& Params, std::string& SQLFinal)>;

    TfrxQDQuery(const ReportDataSetDef& Definition, TGetDataSet OnGetDataSet);
    ~TfrxQDQuery() override;
    TfrxQDQuery(const TfrxQDQuery&) = delete;
    TfrxQDQuery& operator=(const TfrxQDQuery&) = delete;

    const std::string& SQL() const { return Definition().SQL; }
    data::TFilterSQLType FilterType() const override { return data::TFilterSQLType::ftXQuery; }
    const std::string& SQLFinal() const { return fSQLFinal; }

    // Writing a clause runs the query again with it.
    const std::string& WhereClause() const { return FWhereClause; }
    void SetWhereClause(const std::string& value);
    const std::string& OrderClause() const { return FOrderClause; }
    void SetOrderClause(const std::string& value);
    // Both clauses, run once.
    void SetClauses(const std::string& Where, const std::string& Order) override;

    // Runs the SQL; an empty SQL, or no answer, gives one integer field "ID" and no row.
    // Raises "TfrxQDQuery.CreateTable : " + the reason.
    void CreateTable() override;
    data::TQDMemoryTable& QDDataSet() override;

private:
    TGetDataSet fOnGetDataSet;
    std::string FWhereClause;
    std::string FOrderClause;
    std::string fSQLFinal;
    std::unique_ptr<data::TQDMemoryTable> fTableInterne;
};

// The memory dataset of a report: bound to the table that the caller handed the report under
// its TableName, which stays the caller's. Its rows follow its order clause; as a detail it
// shows the rows whose parameter fields equal its master's, copied into a table of its own.
// A name that no table answers leaves it unbound: one integer field "ID" and no row.
class TfrxQDMemory : public TfrxQDCustomDataset {
public:
    // The table handed under that name, nullptr for none.
    using TFindUserDataSet = std::function<data::TQDMemoryTable*(const std::string& TableName)>;

    TfrxQDMemory(const ReportDataSetDef& Definition, TFindUserDataSet FindUserDataSet);
    ~TfrxQDMemory() override;
    TfrxQDMemory(const TfrxQDMemory&) = delete;
    TfrxQDMemory& operator=(const TfrxQDMemory&) = delete;

    const std::string& TableName() const { return Definition().TableName; }
    // The export flag, with a table bound.
    bool CanExport() const override;
    data::TFilterSQLType FilterType() const override { return data::TFilterSQLType::ftkbmMemTable; }
    const std::string& OrderClause() const { return FOrderClause; }
    void SetOrderClause(const std::string& value);
    // The where clause stays empty: the rows are the caller's.
    void SetClauses(const std::string& Where, const std::string& Order) override;

    // Binds the handed table again and sorts it; raises EReportTemplate for an order or a
    // parameter on a field that its rows do not hold.
    void CreateTable() override;
    data::TQDMemoryTable& QDDataSet() override;
    // The bound table, nullptr when unbound.
    data::TQDMemoryTable* UserDataSet() const { return FUserDataSet; }

private:
    TFindUserDataSet fFindUserDataSet;
    std::string FOrderClause;
    data::TQDMemoryTable* FUserDataSet = nullptr;
    // The rows shown when they are not the bound table itself: a detail's, or none.
    std::unique_ptr<data::TQDMemoryTable> fTableInterne;
    data::TQDMemoryTable* fLignes = nullptr;
};

} // namespace ardela::session
