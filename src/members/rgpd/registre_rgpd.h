#pragma once

// The GDPR register of a member base kept in step with the reference register: its data items
// (fields of the program's tables, user-defined fields) and its processing activities with
// their links to the items. A refresh is read whole first, then written in one batch with its
// audit rows: all of it or nothing.

#include "data/model/records_member_base.h"
#include "foundation/errors/error.h"

#include <string>
#include <vector>

namespace ardela::foundation {
class TProgress;
} // namespace ardela::foundation

namespace ardela::data {
class TPisteAudit;
class TSQLRest;
} // namespace ardela::data

namespace ardela::members {

// The base type whose register is never refreshed.
inline constexpr int kTypeBaseSansRegistre = 18;

// The register's tables, as the audit trail names them.
inline constexpr const char* kTableDonnee = "RGPDDonnee";
inline constexpr const char* kTableTraitement = "RGPDTraitement";
inline constexpr const char* kTableLien = "RGPDTraitementDonnee";
inline constexpr const char* kTableCategorie = "RGPDCategorieDonnee";

// The marker that stands for the reference row's value of a column.
inline constexpr const char* kValeurReference = "%%ER%%";

// A refresh whose batch the base refused: nothing of it was written.
class EMiseAJourRGPD : public foundation::Error {
public:
    using Error::Error;
};

// Sets each named column of the target to the given value, the marker standing for the
// source's value of the column of the same name, where the two differ (texts compared without
// regard to case when `sansCasse`). True when a column was written.
struct TColonneReprise {
    std::string Nom;
    std::string Valeur = kValeurReference;
};
bool ReprendColonnes(data::TSQLRecord& Cible, const data::TSQLRecord& Source,
                     const std::vector<TColonneReprise>& Colonnes, bool sansCasse);

// Every column of the source's class that the target's class has too, the ID aside.
void CopieColonnesCommunes(data::TSQLRecord& Cible, const data::TSQLRecord& Source);

// The columns of a processing that a refresh takes from its reference activity.
const std::vector<TColonneReprise>& ColonnesTraitementReprises();

// Refreshes the data items then the processings of the member base from the reference base,
// the audit rows written by `Piste` (its user is the acting one). Nothing for the base type 18.
// Raises EMiseAJourRGPD when the base refused the batch (written as a system error too).
void MiseAJourRegistreDepuisBP(data::TSQLRest& Base, data::TSQLRest& BaseParametrage,
                               data::TPisteAudit& Piste, int IdTypeBase,
                               foundation::TProgress* Progress = nullptr);

// A processing's security texts taken from another processing: the seven measures only.
void CopieMesuresSecurite(const data::TSQLRGPDTraitementBP& Source, data::TSQLRGPDTraitementBP& Cible);

} // namespace ardela::members
