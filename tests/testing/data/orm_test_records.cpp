/*
 * Maps the members of the ledger and person records to columns, and builds the model and lines
 * that ORM tests start from. LedgerModel holds the ledger classes but neither version of the
 * person class.
 */
#include "testing/data/orm_test_records.h"

#include "data/orm/sql_table_indexes.h"

#include <mutex>

namespace ardela::data::testing {

ARDELA_DEFINE_PERSISTENT(TSQLExercice)
{
    c.Add("Intitule", &TSQLExercice::Intitule).Size(50);
}

ARDELA_DEFINE_PERSISTENT(TSQLLigne)
{
    c.Add("Exercice", &TSQLLigne::Exercice);
    c.Add("Origine", &TSQLLigne::Origine);
    c.Add("Libelle", &TSQLLigne::Libelle);
    c.Add("Montant", &TSQLLigne::Montant);
    c.Add("Taux", &TSQLLigne::Taux);
    c.Add("DateEcriture", &TSQLLigne::DateEcriture);
    c.Add("Pointee", &TSQLLigne::Pointee);
    c.Add("Nature", &TSQLLigne::Nature);
    c.Add("Natures", &TSQLLigne::Natures);
    c.Add("Piece", &TSQLLigne::Piece);
    c.Add("Note", &TSQLLigne::Note);
    c.Add("Scan", &TSQLLigne::Scan);
    c.Add("Data", &TSQLLigne::Data);
    c.Add("version", &TSQLLigne::version);
}

namespace v1 {
// Has Nom alone, where v2 adds Ville and Age under the same class name; the namespaces keep the
// two apart in C++.
ARDELA_DEFINE_PERSISTENT(TSQLPersonne)
{
    c.Add("Nom", &TSQLPersonne::Nom);
}
} // namespace v1

namespace v2 {
ARDELA_DEFINE_PERSISTENT(TSQLPersonne)
{
    c.Add("Nom", &TSQLPersonne::Nom);
    c.Add("Ville", &TSQLPersonne::Ville);
    c.Add("Age", &TSQLPersonne::Age);
}
} // namespace v2

void RegisterTestRecords()
{
    static std::once_flag once;
    // However many tests call this, the indexes are added once per process, and a concurrent
    // caller waits until they are in place.
    std::call_once(once, [] {
        TSQLTableIndexes::Add(v2::TSQLPersonne::StaticClass(), {"Ville", "Nom"});
        TSQLTableIndexes::Add(v2::TSQLPersonne::StaticClass(), {"Nom"}, true);
    });
}

std::shared_ptr<const TSQLModel> LedgerModel()
{
    return std::make_shared<const TSQLModel>(
        std::vector<const ClassDescriptor*>{&TSQLRecordTableDeleted::StaticClass(),
                                            &TSQLExercice::StaticClass(), &TSQLLigne::StaticClass()},
        "root");
}

// The amount is in cents, so 1250 means 12.50. Fields not set here keep their defaults, and the
// line is not added to a base.
TSQLLigne Ligne(TID exercice, const std::string& libelle, std::int64_t cents)
{
    TSQLLigne ligne;
    ligne.Exercice.value = exercice;
    ligne.Libelle = libelle;
    ligne.Montant = foundation::Money::FromCents(cents);
    return ligne;
}

} // namespace ardela::data::testing
