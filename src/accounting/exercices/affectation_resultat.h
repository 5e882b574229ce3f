#pragma once

// The allocation of the year's result to the reserves: the proposal made from the balances of the
// result accounts (120 surplus, 129 deficit) and its two entries, posted together.
#include "data/orm/sql_id.h"
#include "foundation/core/money.h"
#include "foundation/errors/error.h"
#include "session/roles/role_comptable.h"

#include <string>
#include <vector>

namespace ardela::accounting {

class EAffectationResultat : public foundation::Error {
public:
    using foundation::Error::Error;
};

// A terminal account of class 1 that may receive the result.
struct TCompteReserve {
    std::string Numero;
    std::string Intitule;
    foundation::Money Solde;
    bool Visible = true;
};

struct TAffectationResultat {
    int Existantes = 0; // allocation entries already in the year: nothing more is proposed
    std::string Compte120 = "120";
    std::string Compte129 = "129";
    foundation::Money S120;
    foundation::Money S129;
    foundation::Money OD1;                 // debit 120, credit 129; zero: no such entry
    foundation::Money OD2;                 // what remains, against the reserve; zero: no such entry
    bool OD2Sur120 = true;                 // OD2 debits 120 (the reserve credited), else credits 129
    std::vector<TCompteReserve> Candidats; // class 1 accounts, the reserve accounts among them
    std::string ReserveParDefaut;          // the first 1068…, empty when there is none

    // The reserve line of OD2 is a debit.
    bool IsDebit() const { return !OD2Sur120; }
    // The accounts of class 10 offered as the reserve.
    std::vector<const TCompteReserve*> Reserves() const;
};

// The proposal of the six cases for those balances and that count of earlier allocations; equal
// balances offset each other in OD1 alone.
TAffectationResultat ProposeAffectation(int existantes, foundation::Money s120, foundation::Money s129);

// The proposal for the open base's year: its earlier allocations, the class 1 accounts and their
// current balances. A balance of more than two decimals raises its message.
TAffectationResultat LitAffectation(session::IBaseComptable& base);

// The allocation entries dated the day after the closed period, both in one transaction, on the
// reserve account chosen; their numbers.
std::vector<data::TID> PosteAffectation(session::IBaseComptable& base,
                                        const TAffectationResultat& proposition, const std::string& reserve);

} // namespace ardela::accounting
