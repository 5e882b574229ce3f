#pragma once

// A local member base with its reference base made from the shipped data and the ledger lines
// of a year written directly: what the exports of a year's entries read.
#include "data/connection/qd_session.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/value.h"
#include "session/base/base.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ardela::testing {

struct LigneEcriture {
    const char* Journal;
    std::int64_t Saisie;
    std::int64_t Ventilation; // the multi-line header, 0 for a stand-alone entry
    int Mois;
    int Jour;
    const char* Compte;
    const char* Debit;
    const char* Credit;
    const char* Piece; // nullptr: no piece number
    const char* Libelle;
    bool Cloturee = true; // closed on 30 April 2024, closing number 500 + the entry
};

// The year 2024: the opening balance as one multi-line entry, a receipt, an expense, a
// multi-line expense, a donation to the bank, and a draft receipt that is not closed.
extern const std::vector<LigneEcriture> kAnnee2024;

class AnneeEcritures : public ::testing::Test {
protected:
    AnneeEcritures();
    ~AnneeEcritures() override;

    void Compte(const std::string& numero, const std::string& intitule);
    void Ecritures(const std::vector<LigneEcriture>& lignes);
    // Opened on 2024 the first time.
    session::TBase& Base();
    std::vector<foundation::Value> NumerosFec();

    TempFolder folder_;
    data::TQDSession session_;
    std::unique_ptr<data::TSQLRestLocal> seed_;
    std::unique_ptr<session::TBase> base_;
};

} // namespace ardela::testing
