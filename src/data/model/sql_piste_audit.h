#pragma once

#include "data/signatures/sql_signed_record.h"

#include <string>

namespace ardela::data {

class TSQLExercices;

// The user under which the program records its own changes.
inline constexpr const char* kUtilisateurSysteme = "ArDeLa - Système";

// One event of the audit trail; rows are chained by their signatures.
class TSQLPisteAudit : public TSQLSignedRecord {
    ARDELA_PERSISTENT(TSQLPisteAudit, TSQLSignedRecord)

public:
    std::string Action; // the registered action class that reads `Data` back, or empty
    std::int32_t Code = 0;
    std::string CodeDetail;
    foundation::TDateTime CreatedDate;
    std::string CreatedUser;
    std::string Data; // the action as XML (text form), or empty
    std::string Description;
    // the exercise ID, or the calendar year when none is known
    foundation::RecordId<TSQLExercices> Exercice;
    std::string Identifiant;
    foundation::TRecordVersion version;
    bool IsDataConsultable = true;
    std::string Intitule;
    std::string GDHDate;
    std::string CreatedUserSUID;
    // Set when the row's data were taken out by a right to be forgotten: the signature of the row
    // as it now stands, chained to the one it was written with, which stays so that the next row
    // still chains to it.
    std::string SignatureOubli;

    bool SignatureCorrecte(TSQLRest& rest, ISignatureService& signer) const override;
    // The signature of the row without its data, sealed to its own signature.
    std::string SignatureSansDonnees(TSQLRest& rest, ISignatureService& signer) const;
};

} // namespace ardela::data
