/*
 * Maps an audit row to its columns and checks its signature in one of two ways. A row that still
 * has its data goes through the inherited check; one whose data were taken out is checked against
 * SignatureOubli, computed from the row as it now stands.
 */
#include "data/model/sql_piste_audit.h"

#include "data/model/records_member_base.h"

namespace ardela::data {

ARDELA_DEFINE_PERSISTENT(TSQLPisteAudit)
{
    using C = TSQLPisteAudit;
    c.Add("Action", &C::Action).Size(50);
    c.Add("Code", &C::Code);
    c.Add("CodeDetail", &C::CodeDetail);
    c.Add("CreatedDate", &C::CreatedDate);
    c.Add("CreatedUser", &C::CreatedUser).Size(100);
    c.Add("Data", &C::Data);
    c.Add("Description", &C::Description);
    c.Add("Exercice", &C::Exercice);
    c.Add("Identifiant", &C::Identifiant);
    c.Add("version", &C::version);
    c.Add("IsDataConsultable", &C::IsDataConsultable);
    c.Add("Intitule", &C::Intitule);
    c.Add("GDHDate", &C::GDHDate);
    c.Add("CreatedUserSUID", &C::CreatedUserSUID);
    c.Add("SignatureOubli", &C::SignatureOubli);
}

std::string TSQLPisteAudit::SignatureSansDonnees(TSQLRest& rest, ISignatureService& signer) const
{
    // For row 8 the text chained in is row 7's signature followed by row 8's own, so the result
    // depends on both.
    return SignatureValue(signer, GetSignature(rest, ClassType(), ID - 1) + Signature, kVersionSignature);
}

bool TSQLPisteAudit::SignatureCorrecte(TSQLRest& rest, ISignatureService& signer) const
{
    if (SignatureOubli.empty()) {
        return TSQLSignedRecord::SignatureCorrecte(rest, signer);
    }
    // Without its own signature the row has nothing to be sealed to, so it fails before anything
    // is computed.
    return !Signature.empty() && SignatureSansDonnees(rest, signer) == SignatureOubli;
}

} // namespace ardela::data
