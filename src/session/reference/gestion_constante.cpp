/*
 * Finds constants by name and lists the constants of a series, all from one table of the given
 * connection. A lookup by name yields the number that the name overloads pass on as the series to
 * list, and the table and list forms share one filtered row loop. Loading a CSV file replaces the
 * whole table.
 */
#include "session/reference/gestion_constante.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_connection_tables.h"
#include "data/connection/qd_memory_table.h"
#include "data/errors/qd_exceptions.h"

namespace ardela::session {

namespace {

using foundation::Value;

std::string TableConstante()
{
    return data::TSQLRecord::SQLTableNameOf(TSQLConstante::StaticClass());
}

} // namespace

// A nonzero Valeur wins over Serie: a row with Valeur 7 and Serie 12 answers 7, one with Valeur 0
// and Serie 12 answers 12. The name must match exactly one row; a duplicate raises rather than
// letting row order decide.
std::int64_t TGestionConstante::Valeur(const std::string& constante)
{
    const auto lignes =
        FConnection.CreateDatasetTable(TableConstante(), "(Constante = :constante)", {Value(constante)});
    lignes->Open();
    if (lignes->RecordCount() == 0) {
        throw data::EQDConnection("Constante introuvable : " + constante);
    }
    if (lignes->RecordCount() > 1) {
        throw data::EQDConnection("Constante multiple : " + constante);
    }
    lignes->First();
    const std::int64_t valeur = lignes->FieldValue("Valeur").ToInt64();
    return valeur != 0 ? valeur : lignes->FieldValue("Serie").ToInt64();
}

// The filter on valeur drops the series head, whose value is 0, so the callback never receives it.
// A series without other rows makes no call, which leaves the caller's table or list as it was.
template <class F>
void TGestionConstante::PourSerie(std::int64_t serie, F&& ligne)
{
    const auto lignes = FConnection.CreateDatasetTable(TableConstante(), "((Serie = :serie) and (valeur<>0))",
                                                       {Value(serie)});
    lignes->Open();
    for (lignes->First(); !lignes->Eof(); lignes->Next()) {
        ligne(lignes->FieldValue("Valeur").ToInt64(), lignes->FieldValue("Texte").ToText());
    }
}

std::unique_ptr<data::TQDMemoryTable> TGestionConstante::GetSerieDataSet(std::int64_t serie)
{
    auto table = std::make_unique<data::TQDMemoryTable>();
    table->AddFieldDef("id", data::TFieldType::ftInteger);
    table->AddFieldDef("value", data::TFieldType::ftString, 255);
    table->Open();
    PourSerie(serie, [&](std::int64_t valeur, const std::string& texte) {
        table->Append();
        table->SetFieldValue("id", Value(valeur));
        table->SetFieldValue("value", Value(texte));
        table->Post();
    });
    return table;
}

std::unique_ptr<data::TQDMemoryTable> TGestionConstante::GetSerieDataSet(const std::string& constante)
{
    return GetSerieDataSet(Valeur(constante));
}

void TGestionConstante::GetSerieList(std::int64_t serie, TListeObjets& liste)
{
    PourSerie(serie,
              [&](std::int64_t valeur, const std::string& texte) { liste.emplace_back(texte, valeur); });
}

void TGestionConstante::GetSerieList(const std::string& constante, TListeObjets& liste)
{
    GetSerieList(Valeur(constante), liste);
}

void TGestionConstante::LoadFromFile(const std::string& fichier)
{
    // read first, so that a file that cannot be read empties nothing, even where the
    // connection's transactions do nothing
    auto essai = data::TQDConnectionTables::CreateMemoryTable_Structure(TSQLConstante::StaticClass());
    // Only a trial read: this table is dropped, and the load below reads the file a second time.
    essai->LoadFromCSV(fichier);
    // Emptying and reloading share one transaction, committed only after both have succeeded.
    data::ConnectionTransaction transaction(FConnection);
    data::EmptyWholeTable(FConnection, TableConstante());
    FConnection.LoadTableFromCSV(fichier, TableConstante());
    transaction.Commit();
}

} // namespace ardela::session
