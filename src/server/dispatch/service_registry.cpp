#include "server/dispatch/service_registry.h"

#include "data/model/records_directory.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/messages/checked_cast.h"
#include "foundation/platform/build_version.h"
#include "foundation/text/regex.h"
#include "session/rights/droits_secteur.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <set>

namespace ardela::server {

std::string TServiceRequest::Param(const std::string& name) const
{
    for (const auto& [key, value] : Params) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

std::int64_t Entier(const TServiceRequest& request, const std::string& name)
{
    const std::string text = request.Param(name);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw ERequeteService("Paramètre " + name + " entier attendu");
    }
    return value;
}

std::string Texte(const TServiceRequest& request, const std::string& name)
{
    std::string text = request.Param(name);
    if (text.empty()) {
        throw ERequeteService("Paramètre " + name + " attendu");
    }
    return text;
}

nlohmann::ordered_json Objet(const TServiceRequest& request, const std::string& name)
{
    auto json = nlohmann::ordered_json::parse(Texte(request, name));
    if (!json.is_object()) {
        throw ERequeteService("Paramètre " + name + " : objet JSON attendu");
    }
    return json;
}

std::string Identifiant(const TServiceRequest& request, const std::string& name)
{
    static const foundation::Regex kIdentifiant("[A-Za-z0-9_-]+");
    std::string text = Texte(request, name);
    if (!kIdentifiant.FullMatch(text)) {
        throw ERequeteService("Paramètre " + name + " invalide");
    }
    return text;
}

TServiceAnswer TServiceAnswer::Result(const nlohmann::ordered_json& result)
{
    return Json(nlohmann::ordered_json{{"result", result}});
}

TServiceAnswer TServiceAnswer::Json(const nlohmann::ordered_json& body)
{
    return {200, body.dump()};
}

TServiceAnswer TServiceAnswer::Error(int status, const std::string& message)
{
    // the message may quote the request's bytes, which need not be UTF-8
    return {status, nlohmann::ordered_json{{"errorCode", status}, {"errorText", message}}.dump(
                        -1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
}

session::TVersionRec VersionDeCeServeur()
{
    return {foundation::build::kFileVersion, {}, {}, {}, "BP"};
}

TServiceRegistry& TServiceRegistry::Instance()
{
    static TServiceRegistry registry;
    return registry;
}

TAutorisation TAutorisation::SansSession()
{
    return {TNiveau::SansSession, {}, {}, {}};
}

TAutorisation TAutorisation::Session()
{
    return {TNiveau::Session, {}, {}, {}};
}

TAutorisation TAutorisation::Utilisateur()
{
    return {TNiveau::Utilisateur, {}, {}, {}};
}

TAutorisation TAutorisation::Admin(data::TDroitAdmin droit)
{
    TAutorisation autorisation;
    autorisation.Droits.Admin = data::TDroitsAdmin{droit};
    return autorisation;
}

TAutorisation TAutorisation::Specifique(data::TDroitSpecifique droit)
{
    TAutorisation autorisation;
    autorisation.Droits.Specifique = data::TDroitsSpecifique{droit};
    return autorisation;
}

std::unique_ptr<data::TSQLAuthUser> UtilisateurAuth(data::TSQLRestLocal& base, const std::string& logonName)
{
    const auto& model = base.Model();
    for (std::size_t t = 0; t < model.TablesCount(); ++t) {
        const auto& table = model.Props(t).Table();
        if (table.InheritsFrom(data::TSQLAuthUser::StaticClass())) {
            auto user = foundation::CheckedOwnerCast<data::TSQLAuthUser>(data::TSQLRecord::CreateOf(table));
            if (!logonName.empty() && base.Retrieve("LogonName=?", {foundation::Value(logonName)}, *user)) {
                return user;
            }
            return nullptr;
        }
    }
    return nullptr;
}

namespace {

template <typename E>
std::string Premier(foundation::EnumSet<E> manque, const std::string& (*texte)(E))
{
    for (int n = 0; n <= static_cast<int>(LastMember(E{})); ++n) {
        if (manque.Contains(static_cast<E>(n))) {
            return texte(static_cast<E>(n));
        }
    }
    return {};
}

// The first right of the sets that the effective rights lack, in the order of the client's
// list (administration, accounting, file, specific); empty when they hold what is needed.
std::string DroitManquant(const TDroitsRequis& requis, const data::TSQLDroitsSecteur& droits)
{
    if (requis.UnSeul) {
        const bool un = !(requis.Admin & droits.DroitsAdmin).Empty() ||
                        !(requis.Compta & droits.DroitsCompta).Empty() ||
                        !(requis.Fichier & droits.DroitsFichier).Empty() ||
                        !(requis.Specifique & droits.DroitsSpecifique).Empty();
        if (un) {
            return {};
        }
    }
    for (std::string manque :
         {Premier(requis.Admin - droits.DroitsAdmin, session::GetTextDroitAdmin),
          Premier(requis.Compta - droits.DroitsCompta, session::GetTextDroitCompta),
          Premier(requis.Fichier - droits.DroitsFichier, session::GetTextDroitFichier),
          Premier(requis.Specifique - droits.DroitsSpecifique, session::GetTextDroitSpecifique)}) {
        if (!manque.empty()) {
            return manque;
        }
    }
    return {};
}

// The session's user and rights for the service, from the session and the base only: none
// when the session is admitted, else the refusal.
std::optional<TServiceAnswer> Refus(const std::string& name, const TAutorisation& autorisation,
                                    TServiceRequest& request, data::TSQLRestLocal& base)
{
    using TNiveau = TAutorisation::TNiveau;
    request.Utilisateur = {};
    if (autorisation.Niveau == TNiveau::SansSession) {
        return std::nullopt;
    }
    if (request.User.empty()) {
        return TServiceAnswer::Error(401, "Le service " + name + " demande une session");
    }
    if (autorisation.Niveau == TNiveau::Session) {
        return std::nullopt;
    }
    const auto utilisateur = UtilisateurAuth(base, request.User);
    const auto* annuaire = dynamic_cast<const data::TSQLUtilisateur*>(utilisateur.get());
    if (!utilisateur || (annuaire != nullptr && (!annuaire->IsActive || annuaire->Archive))) {
        return TServiceAnswer::Error(403, "Utilisateur inconnu de la base " + base.Model().Root());
    }
    auto* membre = dynamic_cast<data::TSQLUtilisateurBase*>(utilisateur.get());
    request.Utilisateur = {utilisateur->ID,
                           membre != nullptr     ? membre->SUID
                           : annuaire != nullptr ? annuaire->SUID
                                                 : std::string(),
                           utilisateur->LogonName};
    if (autorisation.Niveau == TNiveau::Utilisateur) {
        return std::nullopt;
    }
    if (membre == nullptr || base.Model().GetTableIndex(data::TSQLDroitsSecteur::StaticClass()) < 0) {
        throw ERequeteService("Le service " + name + " se demande sur une base de membres");
    }
    const TDroitsRequis requis =
        autorisation.DroitsSelon ? autorisation.DroitsSelon(request) : autorisation.Droits;
    auto secteurs = autorisation.Secteurs ? autorisation.Secteurs(request, base) : std::vector<data::TID>();
    if (secteurs.empty()) {
        secteurs.push_back(1);
    }
    const auto groupes = membre->GetGroupes();
    for (data::TID secteur : secteurs) {
        secteur = std::max<data::TID>(secteur, 1); // a row of no sector is of the general one
        const auto droits = session::DroitsSecteur::UpdateDroits(base, membre->SUID, groupes, secteur);
        if (const auto manque = DroitManquant(requis, droits); !manque.empty()) {
            return TServiceAnswer::Error(403, "Droit insuffisant (secteur " + std::to_string(secteur) +
                                                  ") : " + manque);
        }
    }
    return std::nullopt;
}

} // namespace

void TServiceRegistry::Register(const std::string& name, TServiceHandler handler, TAutorisation autorisation)
{
    services_[name] = {std::move(handler), std::move(autorisation)};
}

bool TServiceRegistry::SansSession(const std::string& name) const
{
    const auto found = services_.find(name);
    return found != services_.end() &&
           found->second.Autorisation.Niveau == TAutorisation::TNiveau::SansSession;
}

void TServiceRegistry::RegisterNonDisponible(const std::string& name, TAutorisation autorisation)
{
    Register(
        name,
        [name](const TServiceRequest&, data::TSQLRestLocal&, const TServeurContexte&) {
            return TServiceAnswer::Error(501, "Service " + name + " non disponible sur ce serveur");
        },
        std::move(autorisation));
}

bool TServiceRegistry::Contains(const std::string& name) const
{
    return services_.contains(name);
}

void TServiceRegistry::SetAvantService(TAvantService avant)
{
    avantService_ = std::move(avant);
}

TServiceAnswer TServiceRegistry::Dispatch(const std::string& name, TServiceRequest request,
                                          data::TSQLRestLocal& base, const TServeurContexte& contexte) const
{
    const auto found = services_.find(name);
    if (found == services_.end()) {
        return TServiceAnswer::Error(404, "Service " + name + " inconnu");
    }
    try {
        if (avantService_) {
            avantService_(base, contexte);
        }
        if (auto refus = Refus(name, found->second.Autorisation, request, base)) {
            return *refus;
        }
        return found->second.Handler(request, base, contexte);
    } catch (const ERequeteService& e) {
        return TServiceAnswer::Error(400, e.what());
    } catch (const nlohmann::json::exception& e) {
        return TServiceAnswer::Error(400, std::string("Paramètre JSON illisible : ") + e.what());
    } catch (const std::exception& e) {
        return TServiceAnswer::Error(500, e.what());
    }
}

} // namespace ardela::server
