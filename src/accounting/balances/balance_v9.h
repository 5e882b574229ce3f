#pragma once

#include "data/orm/sql_record.h"
#include "foundation/core/value.h"
#include "foundation/errors/error.h"

#include <memory>
#include <string>
#include <vector>

namespace ardela::foundation {
class TProgress;
}

namespace ardela::data {
class TQDConnection;
class TQDMemoryTable;
} // namespace ardela::data

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

using data::TID;

class EBalance : public foundation::Error {
public:
    using foundation::Error::Error;
};

// The chart names the balance knows; any other raises before a query is made.
inline constexpr const char* kPlanComptableOfficiel = "PlanComptableOfficiel";
inline constexpr const char* kPlanComptableInterne = "PlanComptableInterne";

// The balance query of the user's copy of the chart for years N-1, N and N+1, joined to the
// chart of year N; its columns are those of the balance table, in order. Params receives the
// values of its named parameters, in their order of first appearance.
std::string SQLBalanceV9(int Annee, TID Utilisateur, const std::string& RacinePlanComptable, TID Secteur,
                         std::vector<foundation::Value>& Params);

// The balance table of the chart for that year, user and sector: its columns and labels, and
// its rows when RempliTable. The caller owns it.
std::unique_ptr<data::TQDMemoryTable> BalanceV9Bis(data::TQDConnection& Connection,
                                                   const std::string& RacinePlanComptable, int Annee,
                                                   TID Utilisateur, TID Secteur,
                                                   foundation::TProgress* Progress, bool RempliTable);
// The same for the open base's context: its fiscal year, user and sector.
std::unique_ptr<data::TQDMemoryTable> BalanceV9Bis(session::IBaseComptable& Base,
                                                   const std::string& RacinePlanComptable,
                                                   foundation::TProgress* Progress, bool RempliTable);

} // namespace ardela::accounting
