#pragma once

// The import of a personal-data portability file: its family and persons become new rows of
// the base, or nothing is written at all.

#include "foundation/errors/error.h"
#include "members/rgpd/droits_rgpd.h"

#include <string>
#include <string_view>
#include <vector>

namespace ardela::members {

// A portability file refused, in words the user can act on; nothing was written.
class EImportRGPD : public foundation::Error {
public:
    using Error::Error;
};

// What an import added.
struct TImportRGPD {
    std::string Type; // the file's kind, upper-cased
    std::vector<TID> Familles;
    std::vector<TID> Personnes;
    // The new IDs of the file's subject ("RGPD_FAM": the families', "RGPD_PERS": the persons',
    // "TEST": the four lines "Famille=", "Personne=", "Multiligne=", "Saisie=").
    std::string Result() const;
};

// Checks the whole text before it writes anything: a JSON object with the header and the rows,
// a kind of file it knows, only rows of the tables a portability file holds, in the form of
// its kind, each entry naming a person of the file. Then adds, in one transaction, the families
// and persons (signed, recorded, in the current sector; a person without a family of the file
// gets none); entries and donation rows are never imported from outside.
TImportRGPD ImporteTexteRGPDPortabilite(const TContexteRGPD& Contexte, std::string_view Texte);
// The same for a file: by its byte-order mark, else UTF-8 when it is, else ANSI.
TImportRGPD ImporteFichierRGPDPortabilite(const TContexteRGPD& Contexte, const std::string& FileName);

} // namespace ardela::members
