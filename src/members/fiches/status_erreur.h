#pragma once

// The one column `StatusErreur` of persons and families carries two findings: the retention
// status (3 ended more than six months ago or no end known, 2 ended less than six months ago,
// 0 running) and the worst entry of the row's error log. Both writers store the worse of the two,
// so neither erases what the other found.

#include "data/model/records_member_base.h"

namespace ardela::data {
class TQDConnection;
}

namespace ardela::members {

// The retention status of an end of retention at `Maintenant`; none known counts as the earliest.
foundation::TNiveauErreur StatusConservation(std::optional<foundation::TDateTime> DateFinConservation,
                                             foundation::TDateTime Maintenant);

// Recomputes the column for the table's rows (the persons or the families): every row when
// `ID` is 0, else that row alone.
void MetAJourStatusErreur(data::TQDConnection& Connection, const foundation::ClassDescriptor& Table,
                          data::TID ID, foundation::TDateTime Maintenant);

} // namespace ardela::members
