#pragma once

#include "session/base/moteur_comptable.h"

#include <string>

namespace ardela::accounting {

// The accounting engine of the open bases: the chart server over the base's connection and
// signer, the balances, the generation requests, the values by field name, the analytic charts
// and the document folders of the cloud links under the user's documents root.
class MoteurComptableArdela : public session::IMoteurComptable {
public:
    // DossierDocuments: the folder under which the link rows name their folders; made on use.
    explicit MoteurComptableArdela(std::string DossierDocuments);

    void DecodeCompteOfficiel(data::TSQLRest& Rest, session::TContexteComptableCustom& Contexte, bool UseRef,
                              std::int64_t& Perso, std::string& Officiel, const std::string& NumCpt) override;
    void PrepareAllPlans(session::IBaseComptable& Base, session::TContexteComptableCustom& Contexte,
                         bool DropBefore, foundation::TProgress* Progress) override;
    std::unique_ptr<data::TQDMemoryTable> BalanceV9Bis(session::IBaseComptable& Base,
                                                       const std::string& RacinePlanComptable,
                                                       foundation::TProgress* Progress,
                                                       bool IsUtilisateurComptable) override;
    foundation::Money GetValuePI(data::TSQLRest& Rest, const std::string& FieldName,
                                 session::TContexteComptableCustom& Contexte,
                                 const std::string& Numero) override;
    foundation::Money GetValuePO(data::TSQLRest& Rest, const std::string& FieldName,
                                 session::TContexteComptableCustom& Contexte,
                                 const std::string& Numero) override;
    session::TID EnregistreParam(data::TSQLRest& Rest, foundation::TTypeGeneration TypeGeneration,
                                 foundation::TGEOption DateOption, bool GenerationForce,
                                 const std::string& ListeSecteurs, session::TID IDUtilisateur,
                                 foundation::TDateTime DateFin, foundation::TDateTime DateDebut, int Exercice,
                                 foundation::TPeriodeGeneration Periode) override;
    foundation::TNiveauErreur Execute(data::TSQLRest& Rest, session::TID ID,
                                      const session::TAttenteGeneration& Attente) override;
    std::string GetEcritureWhere(data::TSQLRest& Rest, session::TID ID, const std::string& Prefix) override;
    void CreateFromBaseParametrage(session::IBaseComptable& Base, session::TID Exercice,
                                   const std::vector<session::TID>& ListeSecteur,
                                   const std::vector<session::TID>& ListeUtilisateur, data::TSQLBatch& Batch,
                                   foundation::TProgress* Progress) override;
    std::unique_ptr<session::IGestionPlanServerEx>
    GestionPlanServerEx(session::IBaseComptable& Base) override;
    std::string AddCompte(session::IBaseComptable& Base, foundation::TPlanAnalytiques Plan) override;
    std::string getFactureRacine(session::IBaseComptable& Base) override;
    std::string getAchatRacine(session::IBaseComptable& Base) override;
    std::string getDevisRacine(session::IBaseComptable& Base) override;
    std::string getClientRacine(session::IBaseComptable& Base) override;
    std::string getCheminSourcePiece(session::IBaseComptable& Base) override;
    void setCheminSourcePiece(session::IBaseComptable& Base, const std::string& Folder) override;

private:
    std::string FDossierDocuments;
};

// Gives the open bases this engine, with the documents root "Documents/" of the user-data folder.
void EnregistreMoteurComptable();

} // namespace ardela::accounting
