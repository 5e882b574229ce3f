#pragma once

#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// What the tests of signed records and of the audit trail share: a member base in a fresh
// folder, signers that answer, fail or answer nothing, and a store without transactions.
namespace ardela::data::testing {

// The HTTP kind carries no transaction: begin, commit and rollback do nothing there.
class TSQLRestSansTransaction : public TSQLRestLocal {
public:
    using TSQLRestLocal::TSQLRestLocal;
    void TransactionBegin() override {}
    void Commit() override {}
    void RollBack() override {}
    bool InTransaction() const override { return false; }
};

// A signer that raises, or answers an empty text, on the given call (1 = the first) only.
class TSignerEnPanne : public ISignatureService {
public:
    enum class Panne { Exception, Vide };
    TSignerEnPanne(Panne panne, int apres = 1) : panne_(panne), apres_(apres) {}
    std::string SignatureFromSignatureChaine(int version, const std::string& chaine) override
    {
        if (++appels_ != apres_) {
            return bon_.SignatureFromSignatureChaine(version, chaine);
        }
        if (panne_ == Panne::Exception) {
            throw ESignature("Le serveur ne répond pas");
        }
        return {};
    }

private:
    Panne panne_;
    int apres_;
    int appels_ = 0;
    THmacSignatureService bon_{"clé de test"};
};

template <typename Rest = TSQLRestLocal>
class AuditBase : public ::testing::Test {
public:
    AuditBase() : rest(Path(), CreateModelArdela("test")) { rest.CreateMissingTables(); }

    std::string Path() const { return (folder.path() / "base.s3db").string(); }
    static foundation::TDateTime Le5Janvier2024()
    {
        return foundation::EncodeDateTime(2024, 1, 5, 10, 30, 0, 0);
    }

    ::ardela::testing::TempFolder folder;
    Rest rest;
    THmacSignatureService signer{"clé de test"};
};

} // namespace ardela::data::testing
