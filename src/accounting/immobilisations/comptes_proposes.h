#pragma once

// The official accounts that the account lookups of the fixed-assets and loans windows offer:
// the terminal accounts (those that take ledger lines) of the context's chart whose numbers match a filter of
// the form "2*" (a trailing "*" matching any ending), less those of the excluded filters.

#include <string>
#include <vector>

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::accounting {

struct CompteIntitule {
    std::string Numero;
    std::string Intitule;
    bool operator==(const CompteIntitule&) const = default;
};

// A filter without "*" matches its own number only; neither "%" nor "_" acts as a wildcard.
std::vector<CompteIntitule> ComptesProposes(session::IBaseComptable& Base, const std::string& Filtre,
                                            const std::vector<std::string>& Exclus = {});

// The asset account (class 2, not 28 or 29), the depreciation account (28) and the expense (68).
std::vector<CompteIntitule> ComptesImmobilisation(session::IBaseComptable& Base);
std::vector<CompteIntitule> ComptesAmortissement(session::IBaseComptable& Base);
std::vector<CompteIntitule> ComptesDotation(session::IBaseComptable& Base);
// The loan, interest or insurance account named by the reference base for the base's type
// ("CompteCapital", "CompteInteret", "CompteAssurance"); every account when it names none.
std::vector<CompteIntitule> ComptesEmprunt(session::IBaseComptable& Base, const std::string& Cle);

} // namespace ardela::accounting
