#pragma once

#include "server/dispatch/service_registry.h"
#include "server/registry/connectee.h"

namespace ardela::server {

// The connection events of a server without a back office of its own (the in-process server of
// the local bases, the stand-in): no directory to mark, no back-office journal.
class TConnecteeEvenementsServeur : public IConnecteeEvenements {
public:
    std::string UtilisateurSUID(data::TSQLRest& RestVKR, const std::string& LogonName) override;
    void MarqueUtilisateur(data::TSQLRest& RestVKR, const std::string& LogonName, bool IsConnecte,
                           foundation::TDateTime Maintenant) override;
    data::TID JournalConnexion(data::TSQLRest& RestVKR, const TSQLConnectee& Connexion,
                               const std::string& ForceCode, const std::string& Client,
                               const std::string& VersionClient) override;
    data::TID JournalConnexionBase(data::TSQLRest& RestArdela, const TSQLConnectee& Connexion) override;
    void CompleteJournalConnexion(data::TSQLRest& RestVKR, data::TID IdJet, const std::string& Client,
                                  const std::string& VersionClient) override;
    void JournalDeconnexion(data::TSQLRest& RestVKR, const std::string& UserSUID, bool IsTimeOut,
                            data::TID IdJetConnexion, const std::string& BaseSUID) override;
};

// The keep-alive of a desktop session (`SetVivant`, `SetFinSession`): the connected-users
// registry of the server's own store, one row per session of a user on a base.
void RegisterSessionServices(TServiceRegistry& registry);

} // namespace ardela::server
