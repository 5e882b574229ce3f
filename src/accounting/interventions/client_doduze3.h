#pragma once

// The client of the intervention server used to bill the maker's support work: the structures
// and interventions waiting to be billed, and the billing of one structure, which stamps its
// interventions with an invoice number and writes one billing row per technician.

#include "data/model/records_intervention.h"
#include "foundation/errors/error.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ardela::data {
class TQDMemoryTable;
class TSQLRestHttp;
} // namespace ardela::data

namespace ardela::accounting {

class EClientDoduzE3 : public foundation::Error {
public:
    using foundation::Error::Error;
};

// Where the intervention server listens; settings, with no built-in address.
struct TReglagesServeurInterventions {
    std::string Host;
    int Port = 0;
    bool Https = true;
    std::string Root = "DuvovoredeviD3";
};

// The intervention server of the maker's billing; process-wide, set at start-up, empty until then.
const TReglagesServeurInterventions& ReglagesServeurInterventions();
void SetReglagesServeurInterventions(TReglagesServeurInterventions Reglages);

// The billing rows of one structure's interventions (invoice NumeroFacture of the day Jour):
// minutes billed and offered, trips and expenses per technician numbered 1 to NbIntervenants,
// the service shared in proportion to the minutes. An intervention naming a technician outside
// 1..NbIntervenants, or expenses without a first technician, raises: nothing would bill them.
std::vector<data::TSQLFacturationIntervention>
CalculFacturationIntervenants(const std::vector<data::TSQLIntervention>& Interventions, int NbIntervenants,
                              const data::TSQLStructure& Structure,
                              const std::map<data::TID, foundation::Money>& Frais, std::int32_t NumeroFacture,
                              foundation::TDateTime Jour);

class TClientDoduzE3 {
public:
    // Reaches the server, synchronises the clock and logs in with the stored password hash;
    // raises "Contact avec le serveur \"host\" impossible" or "impossible d'identifier
    // l'utilisateur \"name\"".
    TClientDoduzE3(const TReglagesServeurInterventions& Reglages, const std::string& UserName,
                   const std::string& PasswordHash);
    ~TClientDoduzE3();

    data::TSQLRest& Client();

    // Every column of the matching rows, for the grids and the invoices, as an open memory
    // table that the caller owns; date-times as text.
    std::unique_ptr<data::TQDMemoryTable> GetDatasetFrom(const data::ClassDescriptor& Table,
                                                         const std::string& Where,
                                                         const std::vector<foundation::Value>& Values);

    void FacturationLoadData() { FactUpdateDataStructures(); }
    // The interventions waiting to be billed (no invoice, not a to-do container), of the
    // structure when IDStructure > 0, of all otherwise.
    void FactUpdateDataInterventions(data::TID IDStructure);
    // Every waiting intervention, and the structures they belong to.
    void FactUpdateDataStructures();
    const std::vector<data::TSQLIntervention>& FactInters() const { return fFactInters; }
    const std::vector<data::TSQLStructure>& FactStructs() const { return fFactStructs; }

    std::int32_t FactGetMaxNumFacture();
    // The expenses of the intervention's done tasks.
    foundation::Money FactGetAllFraisByInter(data::TID IDIntervention);
    // Bills the interventions loaded for structure S with invoice F; a refused write raises.
    void FactSetInfosFacturation(const data::TSQLStructure& S, std::int32_t F);
    // Marks the loaded interventions as invoiced without invoice, one by one; a refused write
    // raises and leaves the later ones unchanged.
    void FactSetInfosfacturationDummy();

private:
    int NombreIntervenants();

    std::shared_ptr<const data::TSQLModel> fModel;
    std::unique_ptr<data::TSQLRestHttp> fClient;
    std::vector<data::TSQLStructure> fFactStructs;
    std::vector<data::TSQLIntervention> fFactInters;
};

} // namespace ardela::accounting
