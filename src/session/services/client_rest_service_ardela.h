#pragma once

#include "data/orm/sql_record.h"
#include "data/stores/http_transport.h"
#include "foundation/core/date_time.h"
#include "foundation/errors/error.h"

#include <optional>
#include <string>
#include <vector>

namespace ardela::data {
class TSQLRest;
class TSQLTableWithPerso;
class TSQLJET;
class TSQLUtilisateurBase;
} // namespace ardela::data

namespace ardela::session {

using data::TID;
class TSQLReponseQuestion;
class TSQLATraiter;

// A named service that the server did not carry out (error status, or no "result" where one
// is due); the code is the HTTP status.
class EServiceArDeLa : public foundation::Error {
public:
    using Error::Error;
};

// The server's answer to the service "version".
struct TVersionRec {
    std::string NumeroVersionLast;
    std::string AdresseServeurV9;
    std::string URLLastVersion;
    std::string URLChangeLog;
    std::string BaseParametrage;
};

// The client of the server's named services over the ORM access of a connection: over HTTP on
// the application server (kind 8), in-process on a local base (kind 7), the same handlers
// answering both. GET "/" + root + "/" + service with the parameters URL-encoded in the stated
// order; the answer is the member "result" of a status 200.
class TClient_RestServiceArDeLa {
public:
    // The ORM access is not owned; it must outlive the client.
    explicit TClient_RestServiceArDeLa(data::TSQLRest& aSQLRest) : FSQLRest(aSQLRest) {}

    data::TSQLRest& SQLRest() const { return FSQLRest; }
    // The status of the last call.
    long LastErrorCode() const { return lastStatus_; }
    // The server's "errorText" of the last call, empty when it gave none.
    const std::string& LastErrorText() const { return lastErrorText_; }

    // The calling form. CallGet: the "result" of a 200, empty otherwise. CallBackGet: the whole
    // answer, for the services that answer plain text. CallPost: the raw body sent, the
    // parameters in the request's parameter header.
    std::string CallGet(const std::string& service, const data::THttpParams& params = {});
    data::THttpAnswer CallBackGet(const std::string& service, const data::THttpParams& params = {});
    std::string CallPost(const std::string& service, const data::THttpParams& params,
                         const std::string& body);

    void SendSauvegarde(const std::string& SUIDBase, const std::string& SUIDUser,
                        const std::string& EmailDestinataire);
    bool ContactAssistance(const std::string& aDest, const std::string& aCopy, const std::string& aMessage);
    bool SigneEtEnregistreFichier(const std::string& FilePath, const std::string& EmailDestinataire,
                                  const std::string& NomAffichage, const std::string& SUIDBase,
                                  const std::string& SUIDStructure);
    void GenereSaisie(const std::vector<TID>& IDs);
    void GenereSaisie(TID Id);
    void GenereMultiligne(const std::vector<TID>& IDs, bool ForceGeneration);
    void GenereMultiligne(TID Id, bool ForceGeneration);
    void FinaliseCerfaAnnee(int aAnneeCivile);
    // One receipt fixed as it stands; answers its number, 0 when it was fixed already.
    int FinaliseCerfaSynthese(TID ID);
    void FinaliseCerfaPersonne(int aNumPersonne, foundation::TDateTime DebutPeriode,
                               foundation::TDateTime FinPeriode);
    // The person or family ("Personne", "Famille") forgotten by the server in one transaction;
    // false when it already was.
    bool RGPD_DroitOubli(const std::string& Table, TID ID);
    void PointerEcriture(const std::vector<TID>& IDs, bool ModifReleve, const std::string& Releve,
                         bool ModifDateValeur, foundation::TDateTime DateValeur, bool ModifPointer,
                         bool Pointer, const std::string& LogonName);
    bool GenereCompta(TID IDParametreGeneration, bool ForceALL, bool Background);
    void RebuildTable(const std::string& TableName);
    void UpdateChampsPersos(const data::TSQLTableWithPerso& aTable);
    void SetQuestionnaire(TSQLReponseQuestion& Quest);
    int SetVivant(const std::string& UserSUID, const std::string& BaseSUID, const std::string& Version,
                  int IdConnecteeVKR);
    void SetFinSession(const std::string& UserSUID, const std::string& BaseSUID, const std::string& Version,
                       int IdConnecteeVKR);
    void SetJetLog(data::TSQLJET& JetLog);
    // The error's text when the call failed, else empty.
    std::string Add_MailingArDeLa(const std::string& aSUIDBase, TID aIDMailing, foundation::TDateTime Quand,
                                  const data::TSQLUtilisateurBase& Utilisateur,
                                  bool EnvoyerUniquementExpediteur);
    // Empty when the server gave none.
    std::string SignatureFromSignatureChaine(int Version, const std::string& Chaine);
    void LanceTestIntegrite(const std::string& SUIDBase, const std::string& SUIDUtilisateur,
                            const std::string& EmailDestinataire);
    void ExecuteScript(const std::string& SUIDBase, const std::string& SUIDUtilisateur,
                       const std::string& LogonName, const std::string& Script);
    TID GetLastLogMajArDeLa(const std::string& SUIDClient);
    void SetLastLogMajArDeLa(const std::string& SUIDClient, TID Value);

    // The services of the login and of the base manager, in the same form.
    // The password hash: the whole body of a 200, none otherwise.
    std::optional<std::string> GetHassPassword(const std::string& LogonName, const std::string& Password);
    // True when the server answered the base's name; a 501 (still mounting) stays in LastErrorCode.
    bool MonterBDD(const std::string& SUIDBase);
    // The where-clause of the user's bases.
    std::string GetDbListReq();
    // The attempt count (the whole body, decimal); none when the server gave no count. The body
    // goes to `reponse` when given, for the message that quotes it.
    std::optional<int> SetTentativeConnexion(const std::string& LogonName, const std::string& VersionClient,
                                             std::string* reponse = nullptr);
    // The whole body of a 200 read as the record.
    TVersionRec version();

    // The answer's "result" (a text as it stands, another value as JSON), raising
    // EServiceArDeLa, with the server's status and text, when the server did not carry it out.
    std::string Exige(const std::string& service, const data::THttpParams& params);

private:
    // The answer's "result", none for another status or an answer without it.
    std::optional<std::string> Appel(const std::string& service, const data::THttpParams& params);
    void AjouteATraiter(TSQLATraiter& job, const std::string& SUIDUtilisateur);

    data::TSQLRest& FSQLRest;
    long lastStatus_ = 0;
    std::string lastErrorText_;
};

} // namespace ardela::session
