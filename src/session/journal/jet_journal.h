#pragma once

#include "data/orm/sql_record.h"
#include "foundation/core/date_time.h"
#include "foundation/platform/common_ardela.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ardela::data {
class TSQLRest;
class TSQLRestLocal;
} // namespace ardela::data

namespace ardela::session {

using data::TID;

enum class TEtatSauvegarde { tes_demande, tes_reussi, tes_echec };

// The catalogue of the technical events: each event builds its label, its information block
// (a JSON object) and its filter text and hands them to `Log`. Where the events go, and how
// users, bases and structures are named, is the journal's own (the back office's on a server).
class JetJournal {
public:
    // `rest` is the base the journal names users and bases from and writes to; not owned.
    explicit JetJournal(data::TSQLRest& rest);
    virtual ~JetJournal() = default;
    JetJournal(const JetJournal&) = delete;
    JetJournal& operator=(const JetJournal&) = delete;

    virtual std::string UtilisateurSUIDToUtilisateurName(const std::string& LogonSUID) = 0;
    virtual std::string BaseSUIDToBaseName(const std::string& BaseSUID) = 0;
    virtual std::string BaseSUIDToStructureSUID(const std::string& BaseSUID) = 0;
    // The filter text of the pairs (kind, SUID), in order.
    virtual std::string ChaineFiltrage(const std::vector<std::string>& aTable,
                                       const std::vector<std::string>& aSUID) = 0;
    // Stores one event; its row ID, 0 when nothing was stored.
    virtual TID Log(int aEVT_NUM, const std::string& aEVT_NUMdetail, const std::string& aEVT_LIB,
                    const std::string& aOPE_NID, const std::string& aFiltrage, const std::string& aINF) = 0;

    TID Connexion(const std::string& LogonSUID, const std::string& BaseSUID, const std::string& Client,
                  const std::string& VersionClient, char ForceCode);
    TID TentativeConnexion(const std::string& LogonSUID, const std::string& Client,
                           const std::string& VersionClient);
    TID TentativeConnexionInconnu(const std::string& LogonName, const std::string& Client,
                                  const std::string& VersionClient);
    TID Deconnexion(const std::string& LogonSUID, const std::string& BaseSUID, TID IdJetConnexion,
                    bool IsTimeOut);
    TID ChangementMotPasse(const std::string& LogonSUID, const std::string& UserSUID,
                           const std::string& Client, const std::string& VersionClient);
    TID SauvegardeBase(data::TSQLRestLocal& RestDB, const std::string& LogonSUID,
                       const std::string& EmailDestinataire, const std::string& BaseSUID,
                       const std::string& RapportEnvoiEmail, TEtatSauvegarde Etape);
    // Not an event: sets the client and its version in the information of the connection event
    // of that ID, when there is one, and writes that column only.
    void CompleteConnexion(TID ID, const std::string& Client, const std::string& VersionClient);

    // The identifier of the maker's web portal (a setting): a base SUID equal to it is
    // recorded as the base "VKR" named after the portal.
    std::string PortailSUID;
    // The program and machine that the events say they come from.
    foundation::TEnvironnementInfo Environnement;

protected:
    data::TSQLRest& Rest() { return rest_; }
    // The recorded SUID and name of a base, by the portal rule.
    std::pair<std::string, std::string> BaseEnregistree(const std::string& BaseSUID);
    // `Environnement` as the member of the information blocks.
    nlohmann::ordered_json EnvironnementJson() const;

private:
    data::TSQLRest& rest_;
};

} // namespace ardela::session
