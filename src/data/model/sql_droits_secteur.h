#pragma once

#include "data/orm/record_ardela.h"
#include "foundation/core/enum_info.h"
#include "foundation/core/enum_set.h"
#include "foundation/descriptors/property_traits.h"

#include <string>

namespace ardela::data {

class TSQLSecteur;

// Rights on member and family files.
enum class TDroitFichier {
    dfLecture,
    dfLectureConfidentielle,
    dfLectureComptable,
    dfEdition,
    dfAjout,
    dfSuppression,
    dfVoirArchive,
    dfMailing,
    dfVoirEstDonateur,
};
constexpr TDroitFichier LastMember(TDroitFichier)
{
    return TDroitFichier::dfVoirEstDonateur;
}
ARDELA_ENUM_INFO(TDroitFichier, "dfLecture", "dfLectureConfidentielle", "dfLectureComptable", "dfEdition",
                 "dfAjout", "dfSuppression", "dfVoirArchive", "dfMailing", "dfVoirEstDonateur")
using TDroitsFichier = foundation::EnumSet<TDroitFichier>;

// Rights on accounting entries.
enum class TDroitCompta { dcLecture, dcEdition, dcAjout, dcSuppression };
constexpr TDroitCompta LastMember(TDroitCompta)
{
    return TDroitCompta::dcSuppression;
}
ARDELA_ENUM_INFO(TDroitCompta, "dcLecture", "dcEdition", "dcAjout", "dcSuppression")
using TDroitsCompta = foundation::EnumSet<TDroitCompta>;

// Administration rights; those granted on sector 1 hold in every sector.
enum class TDroitAdmin {
    daGestionUtilisateur,
    daGestionSecteur,
    daSauvegarde,
    daRestaure,
    daExportData,
    daGestionPlan,
    daGestionChampPerso,
    daModificationEtat,
    daPisteAudit,
    daImportData,
};
constexpr TDroitAdmin LastMember(TDroitAdmin)
{
    return TDroitAdmin::daImportData;
}
ARDELA_ENUM_INFO(TDroitAdmin, "daGestionUtilisateur", "daGestionSecteur", "daSauvegarde", "daRestaure",
                 "daExportData", "daGestionPlan", "daGestionChampPerso", "daModificationEtat", "daPisteAudit",
                 "daImportData")
using TDroitsAdmin = foundation::EnumSet<TDroitAdmin>;

enum class TDroitSpecifique { dsDeveloppeur, dsSpecifique1 };
constexpr TDroitSpecifique LastMember(TDroitSpecifique)
{
    return TDroitSpecifique::dsSpecifique1;
}
ARDELA_ENUM_INFO(TDroitSpecifique, "dsDeveloppeur", "dsSpecifique1")
using TDroitsSpecifique = foundation::EnumSet<TDroitSpecifique>;

// One row grants rights on one sector to one user or one group. The same class holds a
// user's effective rights in memory; that object is never stored.
class TSQLDroitsSecteur : public TSQLArDeLaRecord {
    ARDELA_PERSISTENT(TSQLDroitsSecteur, TSQLArDeLaRecord)

public:
    std::string SUIDUtilisateurBase; // the SUID of a user or the identifier of a group
    foundation::CascadeId<TSQLSecteur> Secteur;
    TDroitsFichier DroitsFichier;
    TDroitsCompta DroitsCompta;
    TDroitsAdmin DroitsAdmin;
    TDroitsSpecifique DroitsSpecifique;
    foundation::TRecordVersion version;

    // Empties the four sets and the sector; the SUID stays.
    void Clear();
    void InitToutDroit();
    // Adds (bitwise or) the four sets of another row.
    void AddDroits(const TSQLDroitsSecteur& other);
    // A row must name its user or group: one without would grant rights to nobody known.
    void ComputeFieldsBeforeWrite(TSQLRest& rest) override;
};

} // namespace ardela::data
