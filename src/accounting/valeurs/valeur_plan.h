#pragma once

// The single money values of the official and internal charts read and written by column name,
// as reports, spreadsheets, chart editors and corrections ask for them. A field name may carry
// a suffix ("NMoins" and a digit, "NPlus1") that moves the question to another fiscal year; the
// table that holds the answer is the user's copy or the history table. The names come from
// scripts and spreadsheets: a name that is not a column of the table read or written is refused.

#include "data/model/records_accounting.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/money.h"
#include "foundation/errors/error.h"

#include <memory>
#include <string>

namespace ardela::session {
class TContexteComptableCustom;
}

namespace ardela::accounting {

class EValeurPlan : public foundation::Error {
public:
    using foundation::Error::Error;
};

// Codes of EValeurPlan.
inline constexpr int kErreurChampInconnu = 1;
inline constexpr int kErreurCompteInconnu = 2;

// A money value of an internal (official) account through the context's internal (official)
// chart class; 0 when the account has no row or the value is no number.
foundation::Money GetValuePI(data::TSQLRest& aConn, const std::string& aFieldName,
                             session::TContexteComptableCustom& aCtxt, const std::string& aNumero);
foundation::Money GetValuePO(data::TSQLRest& aConn, const std::string& aFieldName,
                             session::TContexteComptableCustom& aCtxt, const std::string& aNumero);
// The common reader: aPlan is the chart class the caller's context names.
foundation::Money GetValuePlan(data::TSQLRest& aConn, const data::ClassDescriptor& aPlan,
                               session::TContexteComptableCustom& aCtxt, const std::string& aNumero,
                               const std::string& aFieldName);

// The per-user internal row of the account for that user, sector and year; a row made from the
// internal chart (not yet stored) when the user's copy lacks it; none otherwise.
std::unique_ptr<data::TSQLPlanComptableInterneUser>
GetComptePIUser(data::TSQLRest& aClient, const std::string& aNumero, const data::ClassDescriptor& aPlan,
                data::TID aUtilisateur, data::TID aSecteur, data::TID aExercice);
// The internal history row of the context's year and sector; a row made from the internal
// chart of the year (not yet stored) when there is none; none otherwise.
std::unique_ptr<data::TSQLPlanComptableInterneHistorique>
GetCompteInterneHistorique(data::TSQLRest& aClient, const std::string& aNumero,
                           session::TContexteComptableCustom& aCtxt);

// The setters write with add-or-update; false when there is no row to set.
bool SetValuePI(data::TSQLRest& FSQLRest, const std::string& aFieldName, const std::string& aNumero,
                foundation::Money aValue, session::TContexteComptableCustom& aCtxt);
// The two totals, and the balances derived from them.
bool SetValuePI(data::TSQLRest& FSQLRest, const std::string& aNumero, foundation::Money aCredit,
                foundation::Money aDebit, session::TContexteComptableCustom& aCtxt);
bool SetValuePI(data::TSQLRest& FSQLRest, const std::string& aNumero, foundation::Money aCredit,
                foundation::Money aDebit, data::TID ExerciceID, data::TID SecteurID, data::TID UtilisateurID,
                const data::ClassDescriptor& PlanComptableInterne);
bool SetValuePIH(data::TSQLRest& FSQLRest, const std::string& aFieldName, const std::string& aNumero,
                 foundation::Money aValue, session::TContexteComptableCustom& aCtxt);
bool SetValuePIH(data::TSQLRest& FSQLRest, const std::string& aNumero, foundation::Money aCredit,
                 foundation::Money aDebit, session::TContexteComptableCustom& aCtxt);
// Sets one column of the official history row of the context's year and sector, making the row
// from the official chart when needed; an account in neither raises.
void SetValuePOH_ExerciceContexte(data::TSQLRest& aConn, const std::string& aFieldName,
                                  const std::string& aNumero, foundation::Money aValue,
                                  session::TContexteComptableCustom& aCtxt);

} // namespace ardela::accounting
