/*
 * Supplies the rows that a report's datasets show, either from an SQL query passed to a callback
 * or from a table found by name. CreateTable rebuilds the rows from the current clauses and
 * parameters, and the clause setters call it at once. QDDataSet calls it on first use and
 * otherwise returns what is there. When there is no query or no table to read, an empty table with
 * one ID field is shown, so callers still get a dataset.
 */
#include "session/reports/report_dataset.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/text/trim.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

namespace ardela::session {

namespace {

// What a dataset shows when it has no rows to show.
std::unique_ptr<data::TQDMemoryTable> TableVide()
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    table->AddFieldDef("ID", data::TFieldType::ftInteger);
    table->Open();
    return table;
}

// Checks a field name from the template against the real table, so an unknown one fails with the
// dataset and field named.
int ChampRequis(const data::TQDMemoryTable& table, const std::string& dataSet, const std::string& nom)
{
    const int champ = table.FindField(nom);
    if (champ < 0) {
        throw EReportTemplate("Format d'état non reconnu : champ inconnu " + dataSet + ".\"" + nom + "\"");
    }
    return champ;
}

// The fields of an order clause "Nom, Date desc", which the template reader checked.
std::vector<std::string> ChampsOrdre(const std::string& clause)
{
    std::vector<std::string> champs;
    std::size_t debut = 0;
    while (debut < clause.size()) {
        // find returns npos after the last comma; min brings it back to the end of the text. "Nom,
        // Date desc" gives "Nom" and "Date", and empty parts are skipped.
        const auto virgule = std::min(clause.find(',', debut), clause.size());
        const std::string partie = foundation::Trim(clause.substr(debut, virgule - debut));
        if (!partie.empty()) {
            champs.push_back(partie.substr(0, partie.find(' ')));
        }
        debut = virgule + 1;
    }
    return champs;
}

} // namespace

TfrxQDCustomDataset::TfrxQDCustomDataset(const ReportDataSetDef& Definition)
    : def_(Definition), FFilterName(Definition.FilterName)
{}

TfrxQDCustomDataset::~TfrxQDCustomDataset() = default;

TfrxQDQuery::TfrxQDQuery(const ReportDataSetDef& Definition, TGetDataSet OnGetDataSet)
    : TfrxQDCustomDataset(Definition), fOnGetDataSet(std::move(OnGetDataSet))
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
    // Both clauses are set before the single rebuild; calling the two setters instead would run
    // the query twice.
    FWhereClause = Where;
    FOrderClause = Order;
    CreateTable();
}

void TfrxQDQuery::CreateTable()
{
    const foundation::TLogScope trace(foundation::TArdelaLogManager::Instance(), "TfrxQDQuery.CreateTable");
    // The old rows go first, so if the query fails the next QDDataSet call runs it again rather
    // than showing stale rows.
    fTableInterne.reset();
    // Starts as the plain query; the callback receives fSQLFinal by reference and can replace it
    // with the text it ran.
    fSQLFinal = SQL();
    if (!foundation::Trim(SQL()).empty()) {
        if (!fOnGetDataSet) {
            throw EfrxQDQuery("TfrxQDQuery.CreateTable : aucune base de requêtes pour \"" + Name() + "\"");
        }
        try {
            fTableInterne = fOnGetDataSet(SQL(), FWhereClause, FOrderClause, Params(), fSQLFinal);
        } catch (const std::exception& e) {
            throw EfrxQDQuery(std::string("TfrxQDQuery.CreateTable : ") + e.what());
        }
    }
    if (!fTableInterne) {
        fTableInterne = TableVide();
    }
}

data::TQDMemoryTable& TfrxQDQuery::QDDataSet()
{
    if (!fTableInterne) {
        CreateTable();
    }
    return *fTableInterne;
}

TfrxQDMemory::TfrxQDMemory(const ReportDataSetDef& Definition, TFindUserDataSet FindUserDataSet)
    : TfrxQDCustomDataset(Definition), fFindUserDataSet(std::move(FindUserDataSet)),
      FOrderClause(Definition.OrderClause)
{}

TfrxQDMemory::~TfrxQDMemory() = default;

bool TfrxQDMemory::CanExport() const
{
    return TfrxQDCustomDataset::CanExport() && fFindUserDataSet && fFindUserDataSet(TableName()) != nullptr;
}

void TfrxQDMemory::SetOrderClause(const std::string& value)
{
    FOrderClause = value;
    CreateTable();
}

// The where clause is ignored here: rows are selected only by the parameters of a dataset that has
// a master.
void TfrxQDMemory::SetClauses(const std::string&, const std::string& Order)
{
    SetOrderClause(Order);
}

void TfrxQDMemory::CreateTable()
{
    // Cleared before the table it may point to is destroyed. If a later step throws, it stays null
    // and QDDataSet tries again.
    fLignes = nullptr;
    fTableInterne.reset();
    FUserDataSet = fFindUserDataSet ? fFindUserDataSet(TableName()) : nullptr;
    if (FUserDataSet == nullptr) {
        fTableInterne = TableVide();
        fLignes = fTableInterne.get();
        return;
    }
    // Order fields are checked before either path sorts, so an unknown one raises EReportTemplate.
    for (const std::string& champ : ChampsOrdre(FOrderClause)) {
        ChampRequis(*FUserDataSet, Name(), champ);
    }
    if (Master().empty()) {
        if (!FOrderClause.empty()) {
            // Without a master no copy is made: the sort and the move to the first row act on the
            // found table itself.
            FUserDataSet->SetOrderClause(FOrderClause);
        }
        fLignes = FUserDataSet;
        fLignes->First();
        return;
    }
    // Each parameter is a key: its name is a field of the table and its value what that field must
    // equal. Without parameters, every row is kept.
    std::vector<std::pair<int, foundation::Value>> cles;
    for (const data::TQDParam& p : Params()) {
        cles.emplace_back(ChampRequis(*FUserDataSet, Name(), p.Name), p.Value);
    }
    auto details = std::make_unique<data::TQDMemoryTable>();
    details->CreateTableAs(*FUserDataSet);
    details->Open();
    const int nbChamps = static_cast<int>(FUserDataSet->FieldDefs().size());
    for (int ligne = 0; ligne < FUserDataSet->RecordCount(); ++ligne) {
        bool retenue = true;
        for (const auto& [champ, valeur] : cles) {
            // a Null key matches nothing, as in the query's SQL
            const foundation::Value& cellule = FUserDataSet->CellAt(ligne, champ);
            // All keys must match: with keys 5 and "A", a row holding 5 and "B" is left out.
            retenue = retenue && !cellule.IsNull() && !valeur.IsNull() && cellule == valeur;
        }
        if (!retenue) {
            continue;
        }
        details->Append();
        for (int champ = 0; champ < nbChamps; ++champ) {
            details->SetCell(champ, FUserDataSet->CellAt(ligne, champ));
        }
        details->Post();
    }
    if (!FOrderClause.empty()) {
        details->SetOrderClause(FOrderClause);
    }
    // The pointer is taken from fTableInterne after the move, since details is then empty; the
    // member keeps the copied rows alive.
    fTableInterne = std::move(details);
    fLignes = fTableInterne.get();
    fLignes->First();
}

data::TQDMemoryTable& TfrxQDMemory::QDDataSet()
{
    if (fLignes == nullptr) {
        CreateTable();
    }
    return *fLignes;
}

} // namespace ardela::session
