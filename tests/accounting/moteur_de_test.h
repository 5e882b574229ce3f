/*
 * Answers the accounting engine's calls with values a test chooses, so that amounts can be checked
 * without real balances. A test installs an instance through TBase::SetMoteurComptable, keeps its
 * own pointer and fills the public maps and folder strings. Code under test then reaches them
 * through the base, and each call reads their current content, so they can be changed after the
 * base is open. The remaining operations do nothing or return a neutral result.
 */
#pragma once

// An accounting engine for the tests of the accounting layer: official numbers split at six
// digits, no balance rows, values by field name from a table the test fills, and the document
// folders the test gives.

#include "data/connection/qd_memory_table.h"
#include "session/base/base.h"
#include "session/base/moteur_comptable.h"

#include <map>
#include <memory>
#include <string>

namespace ardela::accounting::testing {

class MoteurDeTest : public session::IMoteurComptable {
public:
    // The key is the field name, one space and the account number, matched exactly. The year is
    // not part of it, so the fiscal year of the context has no effect on the answer.
    std::map<std::string, foundation::Money> valeurs;   // "TotalDebit 456201" -> amount
    // A separate map lets the same field and number have different amounts in the two charts.
    std::map<std::string, foundation::Money> valeursPI; // the same over the internal chart
    std::string achats;
    std::string factures;
    std::string devis;
    std::string clients;

    // The split goes by length and reads no chart: "4562010012" gives "456201" and 12, while
    // "456201" and "512" come back whole with -1. The part after the sixth character must begin
    // with a number, since std::stoll throws otherwise.
    void DecodeCompteOfficiel(data::TSQLRest&, session::TContexteComptableCustom&, bool, std::int64_t& Perso,
                              std::string& Officiel, const std::string& NumCpt) override
    {
        Officiel = NumCpt.substr(0, 6);
        Perso = NumCpt.size() > 6 ? std::stoll(NumCpt.substr(6)) : -1;
    }
    void PrepareAllPlans(session::IBaseComptable&, session::TContexteComptableCustom&, bool,
                         foundation::TProgress*) override
    {}
    std::unique_ptr<data::TQDMemoryTable> BalanceV9Bis(session::IBaseComptable&, const std::string&,
                                                       foundation::TProgress*, bool) override
    {
        return std::make_unique<data::TQDMemoryTable>();
    }
    // A key the test did not set reads as zero. Using find instead of operator[] keeps such
    // lookups from adding entries to the map.
    foundation::Money GetValuePI(data::TSQLRest&, const std::string& FieldName,
                                 session::TContexteComptableCustom&, const std::string& Numero) override
    {
        const auto trouve = valeursPI.find(FieldName + " " + Numero);
        return trouve == valeursPI.end() ? foundation::Money() : trouve->second;
    }
    // Same lookup as GetValuePI, over valeurs.
    foundation::Money GetValuePO(data::TSQLRest&, const std::string& FieldName,
                                 session::TContexteComptableCustom&, const std::string& Numero) override
    {
        const auto trouve = valeurs.find(FieldName + " " + Numero);
        return trouve == valeurs.end() ? foundation::Money() : trouve->second;
    }
    data::TID EnregistreParam(data::TSQLRest&, foundation::TTypeGeneration, foundation::TGEOption, bool,
                              const std::string&, data::TID, foundation::TDateTime, foundation::TDateTime,
                              int, foundation::TPeriodeGeneration) override
    {
        return 0;
    }
    foundation::TNiveauErreur Execute(data::TSQLRest&, data::TID, const session::TAttenteGeneration&) override
    {
        return {};
    }
    // A condition that is true for every row, so a query that includes it is not narrowed.
    std::string GetEcritureWhere(data::TSQLRest&, data::TID, const std::string&) override { return "(1=1)"; }
    void CreateFromBaseParametrage(session::IBaseComptable&, data::TID, const std::vector<data::TID>&,
                                   const std::vector<data::TID>&, data::TSQLBatch&,
                                   foundation::TProgress*) override
    {}
    // There is no chart server here: code that dereferences the result needs the real engine.
    std::unique_ptr<session::IGestionPlanServerEx> GestionPlanServerEx(session::IBaseComptable&) override
    {
        return nullptr;
    }
    std::string AddCompte(session::IBaseComptable&, foundation::TPlanAnalytiques) override { return {}; }
    std::string getFactureRacine(session::IBaseComptable&) override { return factures; }
    std::string getAchatRacine(session::IBaseComptable&) override { return achats; }
    std::string getDevisRacine(session::IBaseComptable&) override { return devis; }
    std::string getClientRacine(session::IBaseComptable&) override { return clients; }
    std::string getCheminSourcePiece(session::IBaseComptable&) override { return {}; }
    void setCheminSourcePiece(session::IBaseComptable&, const std::string&) override {}
};

} // namespace ardela::accounting::testing
