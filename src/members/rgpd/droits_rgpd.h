#pragma once

// The GDPR rights of the data subjects of a member base, persons and families: the access file
// (an HTML page of every row held about the subject), the portability file (those rows in their
// exchange JSON) and the right to be forgotten.

#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "foundation/core/date_time.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ardela::members {

using data::TID;

// What the rights need of the open base and of its user.
struct TContexteRGPD {
    data::TSQLRest& SQLRest;
    data::ISignatureService& Signer;
    // The reference base, for the labels of the columns and the file header; none: "nc".
    data::TSQLRest* SQLRestBaseParamServeur = nullptr;
    std::int64_t aSecteur = 0;
    std::int64_t aExercice = 0;
    std::string aUtilisateur; // logon name
    std::string aSUIDUtilisateur;
    int TypeBase = 0;
    // The local time, to the second.
    std::function<foundation::TDateTime()> Maintenant;
};

// One record block of the access file: every column of the row with its label, explanation and
// content, then its user-defined fields. Every stored value is escaped.
std::string HtmlDroitAccesEnregistrement(const TContexteRGPD& Contexte, const data::TSQLRecord& Row);

class TRGPDPersonne {
public:
    // The lines of the access file; every row written is recorded as exported.
    static std::vector<std::string> ExportRGPD_DroitAcces(const TContexteRGPD& Contexte,
                                                          const std::string& aNomFichierSortie,
                                                          TID aIDPersonne);
    // The lines of the portability file (its family first, not recorded).
    static std::vector<std::string> ExportRGPD_DroitPortabilite(const TContexteRGPD& Contexte,
                                                                const std::string& aNomFichierSortie,
                                                                TID aIDPersonne);
    // Nothing that still needs the person's identity for a tax receipt names the person.
    static bool RGPD_DroitOubliIsPossible(data::TSQLRest& SQLRest, TID aIDPersonne);
    // Anonymises, renames, archives and locks the person, and takes its data out of the audit
    // trail and of the mailings' recipient lists; one transaction. Nothing for a person already
    // forgotten.
    static void RGPD_DroitOubli(const TContexteRGPD& Contexte, data::TSQLPersonne& Personne);
};

class TRGPDFamille {
public:
    static std::vector<std::string> ExportRGPD_DroitAcces(const TContexteRGPD& Contexte,
                                                          const std::string& aNomFichierSortie,
                                                          TID aIDFamille);
    static std::vector<std::string> ExportRGPD_DroitPortabilite(const TContexteRGPD& Contexte,
                                                                const std::string& aNomFichierSortie,
                                                                TID aIDFamille);
    // Every person of the family may be forgotten.
    static bool RGPD_DroitOubliIsPossible(data::TSQLRest& SQLRest, TID aIDFamille);
    // The family and each of its persons forgotten together; one transaction.
    static void RGPD_DroitOubli(const TContexteRGPD& Contexte, data::TSQLFamille& Famille);
};

} // namespace ardela::members
