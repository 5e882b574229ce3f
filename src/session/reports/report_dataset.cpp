#include "session/reports/report_dataset.h"

#include "data/datasets/qd_memory_table.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/text/trim.h"

#include <exception>
#include <utility>

namespace ardela::session {

TfrxQDQuery::TfrxQDQuery(const ReportDataSetDef& Definition, TGetDataSet OnGetDataSet)
    : def_(Definition), fOnGetDataSet(std::move(OnGetDataSet)), FFilterName(Definition.FilterName)
{}

TfrxQDQuery::~TfrxQDQuery() = default;

void TfrxQDQuery::SetWhereClause(const std::string& value)
{
    FWhereClause = value;
    CreateTable();
}

void TfrxQDQuery::SetOrderClause(const std::string& value)
{
    FOrderClause = value;
    CreateTable();
}

void TfrxQDQuery::SetClauses(const std::string& Where, const std::string& Order)
{
    FWhereClause = Where;
    FOrderClause = Order;
    CreateTable();
}

void TfrxQDQuery::CreateTable()
{
    const foundation::TLogScope trace(foundation::TArdelaLogManager::Instance(), "TfrxQDQuery.CreateTable");
    fTableInterne.reset();
    fSQLFinal = def_.SQL;
    if (!foundation::Trim(def_.SQL).empty()) {
        if (!fOnGetDataSet) {
            throw EfrxQDQuery("TfrxQDQuery.CreateTable : aucune base de requêtes pour \"" + def_.Name + "\"");
        }
        try {
            fTableInterne = fOnGetDataSet(def_.SQL, FWhereClause, FOrderClause, params_, fSQLFinal);
        } catch (const std::exception& e) {
            throw EfrxQDQuery(std::string("TfrxQDQuery.CreateTable : ") + e.what());
        }
    }
    if (!fTableInterne) {
        fTableInterne = std::make_unique<data::TQDMemoryTable>();
        fTableInterne->AddFieldDef("ID", data::TFieldType::ftInteger);
        fTableInterne->Open();
    }
}

data::TQDMemoryTable& TfrxQDQuery::QDDataSet()
{
    if (!fTableInterne) {
        CreateTable();
    }
    return *fTableInterne;
}

} // namespace ardela::session
