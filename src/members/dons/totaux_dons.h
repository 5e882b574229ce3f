#pragma once

// The donation totals that the person and family screens show, per fiscal year, from the
// donation history. Cancelled lines are no donation and are left out.

#include "data/orm/sql_record.h"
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

} // namespace ardela::members
