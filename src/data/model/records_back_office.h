#pragma once

// The table classes of the back-office base.

#include "data/model/records_member_base.h"

namespace ardela::data {

// Mailings sent by an administrator.
class TSQLMailingAdmin : public TSQLRecord {
    ARDELA_PERSISTENT(TSQLMailingAdmin, TSQLRecord)
    TDateTime DateCreation;
    std::int32_t NbEnvoi = 0;
    RecordId<TSQLUtilisateur> IDExpediteur;
    std::string Sujet;
    std::string Corps;
};

} // namespace ardela::data
