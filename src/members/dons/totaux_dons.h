#pragma once

// The donation totals that the person and family screens show, per fiscal year, from the
// donation history. Cancelled lines are no donation and are left out.

#include "data/orm/sql_record.h"
#include "foundation/core/date_time.h"
#include "foundation/core/money.h"

#include <cstdint>
#include <map>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::members {

// Fiscal year -> the donations of that year.
using TotauxParExercice = std::map<std::int64_t, foundation::Money>;

TotauxParExercice TotauxDonsPersonne(session::IBaseComptable& Base, data::TID NumPersonne);
// The same over every person of the family.
TotauxParExercice TotauxDonsFamille(session::IBaseComptable& Base, data::TID NumFamille);
// The family's total of the fiscal year numbered by the calendar year of Date; 0 when none.
foundation::Money TotalDonsFamilleAnnee(session::IBaseComptable& Base, data::TID NumFamille,
                                        foundation::TDateTime Date);

} // namespace ardela::members
