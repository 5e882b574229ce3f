#pragma once

// The import of the bank details that the former base INI file held, one section per bank or
// cash account of class 5, into the base's settings ("Banque." + account number).

#include "foundation/descriptors/descriptor.h"

#include <string>

namespace ardela::data {
class ISignatureService;
class TSQLRest;
} // namespace ardela::data

namespace ardela::foundation {
class TBloqueFile;
}

namespace ardela::session {

// The bank details of one account, stored as a JSON object of its fields in this order.
class TInfoBanque : public foundation::Persistent {
    ARDELA_PERSISTENT(TInfoBanque, foundation::Persistent)

public:
    std::string CodeBanque;
    std::string CodeAgence;
    std::string NumCompte;
    std::string ClefRib;
    std::string CentreBanque;
    std::string InfoBanque1;
    std::string InfoBanque2;
    std::string InfoBanque3;
    std::string InfoBanque4;
    std::string Bic;
    std::string Iban;

    std::string ToJsonText() const;

    // The details stored for the account (whole base); empty fields when none or unreadable.
    static TInfoBanque Lit(data::TSQLRest& rest, const std::string& compte);
    // Stored for the whole base under the requester's SUID.
    void Ecrit(data::TSQLRest& rest, data::ISignatureService& signer, const std::string& compte,
               const std::string& demandeur) const;
};

// For each terminal account of class 5 of the official chart that is a section of the file
// and has no details stored yet, stores the section's details for the whole base. The file is
// outside input: its texts only ever become bound values.
void SuppressionBaseIni(data::TSQLRest& sqlRest, data::ISignatureService& signer,
                        const foundation::TBloqueFile& baseIni);

} // namespace ardela::session
