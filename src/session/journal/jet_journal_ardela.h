#pragma once

#include "data/audit/piste_audit_action.h"
#include "session/journal/jet_journal.h"

#include <string>
#include <vector>

namespace ardela::data {
class ISignatureService;
class TSQLRecord;
} // namespace ardela::data

namespace ardela::session {

// The client's journal of the technical events: a member base keeps them in its audit trail
// with its other traces, each event an audit action written under the user it names. Users
// are named from the base's users, the base and its structure from its configuration.
class JetJournalArdela : public JetJournal {
public:
    // Both are the caller's; the signer signs every audit row written.
    JetJournalArdela(data::TSQLRest& rest, data::ISignatureService& signataire);

    std::string UtilisateurSUIDToUtilisateurName(const std::string& LogonSUID) override;
    // "Base.Titre" of the base's configuration, whatever the SUID.
    std::string BaseSUIDToBaseName(const std::string& BaseSUID) override;
    // "Structure.SUID" of the base's configuration.
    std::string BaseSUIDToStructureSUID(const std::string& BaseSUID) override;
    // Every pair, an empty SUID included, as "kind.SUID" between double quotes and a CR.
    std::string ChaineFiltrage(const std::vector<std::string>& aTable,
                               const std::vector<std::string>& aSUID) override;
    // The client journal stores no journal rows: the events below go to the audit trail.
    TID Log(int aEVT_NUM, const std::string& aEVT_NUMdetail, const std::string& aEVT_LIB,
            const std::string& aOPE_NID, const std::string& aFiltrage, const std::string& aINF) override;

    std::string UtilisateurSUIDToLogonName(const std::string& LogonSUID);

    // No journal row is written: 0.
    TID Connexion(const std::string& LogonSUID, const std::string& BaseSUID, const std::string& Client,
                  const std::string& VersionClient);
    TID Deconnexion(const std::string& LogonSUID, const std::string& BaseSUID, TID IdJetConnexion,
                    bool IsTimeOut);
    TID ChangementDroitUtilisateur(const std::string& LogonSUID, const std::string& LogonName,
                                   const std::string& UserSUID, const std::string& LogonUser,
                                   const std::string& BaseSUID, const std::string& AncienneInfo,
                                   const std::string& NouvelleInfo, const std::string& Client,
                                   const std::string& VersionClient, const std::string& CodeDetail);
    TID AjoutUtilisateur(const std::string& LogonSUID, const std::string& LogonName,
                         const std::string& UserSUID, const std::string& LogonUser,
                         const std::string& BaseSUID, const std::string& NouvelleInfo,
                         const std::string& Client, const std::string& VersionClient);
    TID ChangementMotPasse(const std::string& LogonSUID, const std::string& LogonName,
                           const std::string& UserSUID, const std::string& Client,
                           const std::string& VersionClient);
    // Written under the logon name of the user who removes.
    TID SupressionUtilisateur(const std::string& LogonSUID, const std::string& UserSUID,
                              const std::string& LogonUser, const std::string& BaseSUID,
                              const std::string& Client, const std::string& VersionClient);
    TID DataExportRGPD(const std::string& UserName, const std::string& Origine, const std::string& InfoExport,
                       const std::string& Description);
    void DebutFonctionSpeciale(const std::string& Information, const std::string& UserName,
                               TID& IdLogPisteAudit);
    TID FinFonctionSpeciale(const std::string& UserName, TID IdLogPisteAudit);
    TID RestaurationBase(const std::string& OperateurLogonName);
    // A refused entry when Echec is not empty.
    TID EntreEcran(const std::string& UserName, const std::string& NomEcran, const std::string& Echec,
                   const foundation::TEnvironnementInfo& Info);
    TID SauvegardeGenerique(const std::string& LogonSUID, const std::string& EmailDestinataire,
                            const std::string& CodeDetail, const std::string& TexteErreur);
    TID DemandeDeSauvegarde(const std::string& LogonSUID, const std::string& EmailDestinataire);
    TID SauvegardeBase(const std::string& LogonSUID, const std::string& EmailDestinataire,
                       const std::string& SousCode);
    TID SauvegardeBaseErreur(const std::string& LogonSUID, const std::string& EmailDestinataire,
                             const std::string& TexteErreur);
    TID ArchiveFiscaleGenerique(const std::string& LogonSUID, const std::string& EmailDestinataire,
                                const std::string& CodeDetail, const std::string& TexteErreur);
    TID DemandeArchiveFiscale(const std::string& LogonSUID, const std::string& EmailDestinataire);
    TID ArchiveFiscaleBase(const std::string& LogonSUID, const std::string& EmailDestinataire);
    TID ArchiveFiscaleErreur(const std::string& LogonSUID, const std::string& EmailDestinataire,
                             const std::string& TexteErreur);
    TID RecordChange(const std::string& aUserName, std::int64_t AExercice, data::TPisteAuditRecordState State,
                     const data::TSQLRecord& aOldRec, const data::TSQLRecord& aNewRec,
                     const std::string& Description);

private:
    data::ISignatureService& signataire_;
};

} // namespace ardela::session
