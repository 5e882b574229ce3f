#pragma once

#include "data/orm/record_ardela.h"
#include "data/orm/sql_model.h"
#include "foundation/core/enum_set.h"

#include <nlohmann/json.hpp>

#include <memory>

// Table classes of a small ledger base for the ORM tests: every column convention once.
namespace ardela::data::testing {

enum class TNature { naDon, naCotisation, naVente };
constexpr TNature LastMember(TNature)
{
    return TNature::naVente;
}
ARDELA_ENUM_INFO(TNature, "naDon", "naCotisation", "naVente")

class TSQLExercice : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLExercice, TSQLArDeLaRecord)
    std::string Intitule;
};

class TSQLLigne : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLLigne, TSQLArDeLaRecord)
    foundation::CascadeId<TSQLExercice> Exercice;
    foundation::RecordId<TSQLExercice> Origine;
    std::string Libelle;
    foundation::Money Montant;
    double Taux = 0;
    foundation::TDateTime DateEcriture;
    bool Pointee = false;
    TNature Nature = TNature::naDon;
    foundation::EnumSet<TNature> Natures;
    foundation::TNullableInteger Piece;
    foundation::TNullableUTF8Text Note;
    foundation::TSQLRawBlob Scan;
    nlohmann::json Data;
    foundation::TRecordVersion version;
};

// The same table before and after columns and indexes were added to its class.
namespace v1 {
class TSQLPersonne : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLPersonne, TSQLArDeLaRecord)
    std::string Nom;
};
} // namespace v1
namespace v2 {
class TSQLPersonne : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLPersonne, TSQLArDeLaRecord)
    std::string Nom;
    std::string Ville;
    std::int64_t Age = 0;
};
} // namespace v2

// The indexes that the test tables declare (those of v2::TSQLPersonne); later calls do nothing.
void RegisterTestRecords();

std::shared_ptr<const TSQLModel> LedgerModel();

// A ledger line of a year, with its label and amount.
TSQLLigne Ligne(TID exercice, const std::string& libelle, std::int64_t cents);

} // namespace ardela::data::testing
