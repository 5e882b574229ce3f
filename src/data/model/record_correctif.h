#pragma once

#include "data/orm/sql_record.h"
#include "foundation/core/date_time.h"
#include "foundation/core/enum_info.h"

#include <cstdint>
#include <string>

namespace ardela::data {

// Where one numbered correction of stored data stands in a base.
enum class TSQLCorrectifEtat : std::uint8_t { Corr_AFaire, Corr_Prevenir, Corr_Finalise, Corr_SansObjet };
constexpr TSQLCorrectifEtat LastMember(TSQLCorrectifEtat)
{
    return TSQLCorrectifEtat::Corr_SansObjet;
}
ARDELA_ENUM_INFO(TSQLCorrectifEtat, "Corr_AFaire", "Corr_Prevenir", "Corr_Finalise", "Corr_SansObjet")

// One numbered one-time correction of a base: the row's ID is the correction's number. A plain
// ORM record, so that writing it stamps and audits nothing of its own.
class TSQLCorrectif : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLCorrectif, TSQLRecord)

public:
    std::string QuiAPasserLeCorrectif; // SUID of the user who ran it
    foundation::TDateTime QuandEstPasserCorrectif;
    std::string ListePersoneAPrevenir; // IDs of the users still to be told, one per line
    TSQLCorrectifEtat Statut = TSQLCorrectifEtat::Corr_AFaire;
};

} // namespace ardela::data
