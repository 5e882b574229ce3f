#include "server/services/services_session.h"

#include "data/model/records_config.h"
#include "data/model/sql_utilisateur_base.h"
#include "server/dispatch/server_store.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <random>

namespace ardela::server {

namespace {

using foundation::Value;

// The user of the call: the session's, never one the client names; the in-process server of a
// local base has no session and is the user's own program.
data::TSQLUtilisateurBase UtilisateurDeLaSession(const TServiceRequest& request, data::TSQLRestLocal& base)
{
    data::TSQLUtilisateurBase user;
    const bool trouve = request.User.empty()
                            ? base.Retrieve("SUID=?", {Value(Texte(request, "UserSUID"))}, user)
                            : base.Retrieve("LogonName=?", {Value(request.User)}, user);
    if (!trouve) {
        throw ERequeteService("Utilisateur inconnu de la base " + base.Model().Root());
    }
    return user;
}

// The base of the call, by its own identity rather than the one the client sends.
std::string SUIDDeLaBase(data::TSQLRestLocal& base)
{
    const std::string suid = data::TSQLConfig::GetValue(base, "Base.SUID", Value("")).ToTextOr("");
    return suid.empty() ? base.Model().Root() : suid;
}

// The registry runs with the events of the server application when it installed some.
void AssureEnvironnement()
{
    if (!TSQLConnectee::Environnement().Evenements) {
        TSQLConnectee::SetEnvironnement({{}, std::make_shared<TConnecteeEvenementsServeur>(), {}});
    }
}

// A session ID the registry reads back as a number.
std::string NouvelleSession()
{
    static std::mt19937_64 generateur{std::random_device{}()};
    std::uniform_int_distribution<std::int64_t> tirage(1, std::numeric_limits<std::int64_t>::max());
    return std::to_string(tirage(generateur));
}

// The row of the session that the client holds, when it is still there and is the user's own
// on this base; a row of somebody else is refused.
std::optional<TSQLConnectee> LigneDeLaSession(const TServiceRequest& request, data::TSQLRest& registre,
                                              const data::TSQLUtilisateurBase& user, const std::string& base)
{
    const data::TID id = Entier(request, "IdConnecteeVKR");
    TSQLConnectee ligne;
    if (id <= 0 || !registre.Retrieve(id, ligne)) {
        return std::nullopt;
    }
    if (ligne.LogonName != user.LogonName || ligne.BaseSUID != base) {
        throw ERequeteService("La session " + std::to_string(id) + " n'est pas celle de l'utilisateur");
    }
    return ligne;
}

// Keeps the session of the user on the base alive, after removing the expired ones; a session
// that expired meanwhile starts again. Answers the row's ID, to send with the next sign of life.
TServiceAnswer SetVivant(const TServiceRequest& request, data::TSQLRestLocal& base,
                         const TServeurContexte& contexte)
{
    const auto user = UtilisateurDeLaSession(request, base);
    const std::string suidBase = SUIDDeLaBase(base);
    const std::string client = request.Param("Client");
    const std::string version = request.Param("VersionClient");
    AssureEnvironnement();
    const auto registre = OuvreStoreServeur(contexte.Dossier);
    TSQLConnectee::GereTimeOut({}, *registre, nullptr, false);
    auto ligne = LigneDeLaSession(request, *registre, user, suidBase);
    if (!ligne) {
        const std::string session = NouvelleSession();
        TSQLConnectee::AjouteConnectionBase(suidBase, *registre, nullptr, session, user.LogonName,
                                            TTypeConnection::tc_Ardela);
        ligne.emplace();
        if (!registre->Retrieve("SessionID=? COLLATE BINARY", {Value(session)}, *ligne)) {
            throw foundation::Error("La session de " + user.LogonName + " n'a pas été enregistrée");
        }
        ligne->UserSUID = user.SUID;
        registre->Update(*ligne, {"UserSUID"});
    }
    TSQLConnectee::MetAJourConnectionPourEviterFermetureDeLaBase(*registre, nullptr, ligne->SessionID, client,
                                                                 version, TTypeConnection::tc_Ardela);
    return TServiceAnswer::Result(ligne->ID);
}

// The end of the user's session on the base: its row goes.
TServiceAnswer SetFinSession(const TServiceRequest& request, data::TSQLRestLocal& base,
                             const TServeurContexte& contexte)
{
    const auto user = UtilisateurDeLaSession(request, base);
    AssureEnvironnement();
    const auto registre = OuvreStoreServeur(contexte.Dossier);
    const auto ligne = LigneDeLaSession(request, *registre, user, SUIDDeLaBase(base));
    if (ligne) {
        TSQLConnectee::SupprimeConnectionBase(*registre, nullptr, std::stoll(ligne->SessionID), false);
    }
    return TServiceAnswer::Result(ligne.has_value());
}

} // namespace

std::string TConnecteeEvenementsServeur::UtilisateurSUID(data::TSQLRest&, const std::string&)
{
    // no directory here: the handler writes the SUID of the base's user row
    return {};
}

void TConnecteeEvenementsServeur::MarqueUtilisateur(data::TSQLRest&, const std::string&, bool,
                                                    foundation::TDateTime)
{}

data::TID TConnecteeEvenementsServeur::JournalConnexion(data::TSQLRest&, const TSQLConnectee&,
                                                        const std::string&, const std::string&,
                                                        const std::string&)
{
    return 0;
}

data::TID TConnecteeEvenementsServeur::JournalConnexionBase(data::TSQLRest&, const TSQLConnectee&)
{
    return 0;
}

void TConnecteeEvenementsServeur::CompleteJournalConnexion(data::TSQLRest&, data::TID, const std::string&,
                                                           const std::string&)
{}

void TConnecteeEvenementsServeur::JournalDeconnexion(data::TSQLRest&, const std::string&, bool, data::TID,
                                                     const std::string&)
{}

void RegisterSessionServices(TServiceRegistry& registry)
{
    registry.Register("SetVivant", SetVivant, TAutorisation::Utilisateur());
    registry.Register("SetFinSession", SetFinSession, TAutorisation::Utilisateur());
}

} // namespace ardela::server
