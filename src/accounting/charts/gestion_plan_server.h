#pragma once

#include "data/stores/sql_rest.h"
#include "foundation/core/error.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ardela::session {
class TContexteComptableCustom;
}

namespace ardela::accounting {

// A table's SQL name and its columns that hold the number of an official or personal account.
using TListeChampsCompte = std::vector<std::pair<std::string, std::vector<std::string>>>;

class EGestionPlanServer : public foundation::Error {
public:
    using foundation::Error::Error;
};

// The chart operations on the official accounts of one fiscal year of a member base. The base
// type, read once, fixes the widths of official and personal account numbers.
class TGestionPlanServer {
public:
    explicit TGestionPlanServer(data::TSQLRest& SQLRest);

    int TypeBase() const { return FtypeBase; }
    bool IsCompteOfficiel(const std::string& Compte) const;
    bool IsComptePerso(const std::string& Compte) const;
    // Officiel padded with "0" to the official width, then Perso on the personal width; Officiel
    // alone when Perso is not above 0.
    std::string EncodeCompteOfficiel(const std::string& Officiel, std::int64_t Perso) const;
    // Splits NumCpt into its official account and personal number (0: none). With
    // aGetFromTable the official part is the parent of the chart row of the context's year.
    static void DecodeCompteOfficiel(data::TSQLRest& aRest, session::TContexteComptableCustom& Contexte,
                                     const std::string& NumCpt, std::string& Officiel, std::int64_t& Perso,
                                     bool aGetFromTable);
    // The object's form never reads the parent from the table, whatever aGetFromTable is.
    void DecodeCompteOfficiel(session::TContexteComptableCustom& Contexte, const std::string& NumCpt,
                              std::string& Officiel, std::int64_t& Perso, bool aGetFromTable);
    // One more than the highest personal number in use under the official account Parent, or 1.
    std::int64_t GetNextNumPerso(session::TContexteComptableCustom& aCtxt, const std::string& Parent);
    // The account-number columns of the base's tables, in model order; the charts' own rows,
    // their keywords and their links are the account, not uses of it.
    void ListeChampsCompte(TListeChampsCompte& aListe) const;
    // Rows that use the account, once per column that holds it; tables with a fiscal year are
    // read in the context's year only.
    std::int64_t CountUsageComptePO(session::TContexteComptableCustom& aCtxt, const std::string& Compte);
    // Rebuilds `Niveau` and `Ordre` of a chart table under a where-clause (see TPlanTree).
    void ReconstruitArbre(const data::ClassDescriptor& aTable, const std::string& aWhere,
                          const std::vector<foundation::Value>& aValues = {});

private:
    data::TSQLRest& FSQLRest;
    int FtypeBase;
};

} // namespace ardela::accounting
