/*
 * Wraps the support services as typed calls. Each function passes its arguments as text to Exige,
 * then checks the shape of the JSON answer before converting it, and raises EServiceArDeLa with
 * the raw answer when the shape is wrong. NomCibleConsole and QuestionConsole only prepare text
 * for the person and call no service.
 */
#include "support/assistance/services_assistance.h"

#include "foundation/text/trim.h"
#include "session/services/client_rest_service_ardela.h"

#include <nlohmann/json.hpp>

namespace ardela::support {

namespace {

// Reads an answer that is a bare integer, such as 12. Text that is not JSON parses to a discarded
// value, and 12.5 or a quoted "12" is not an integer, so all of these raise.
std::int64_t Nombre(const std::string& result)
{
    const auto json = nlohmann::json::parse(result, nullptr, false);
    if (!json.is_number_integer()) {
        throw session::EServiceArDeLa("Réponse du serveur illisible : " + result);
    }
    return json.get<std::int64_t>();
}

} // namespace

const char* NomCibleConsole(TCibleConsole cible)
{
    return cible == TCibleConsole::BaseParametrage ? "Base de paramétrage" : "Base Courante";
}

std::string QuestionConsole(TCibleConsole cible, const std::string& sql, const std::string& description)
{
    // The statements are trimmed only for display; ExecuteSQLAssistance sends the text it is given
    // unchanged.
    return std::string("Sur \"") + NomCibleConsole(cible) + "\" vous aller executer la requette \r" +
           foundation::Trim(sql) + "\ravec la description \"" + description + "\"\rVoulez-vous continuer?";
}

TResultatConsole ExecuteSQLAssistance(session::TClient_RestServiceArDeLa& services, const std::string& sql,
                                      const std::string& description, TCibleConsole cible)
{
    // The target travels as the number of its enumerator, "0" for BaseCourante and "1" for
    // BaseParametrage, so renumbering TCibleConsole would change what is sent.
    const std::string result = services.Exige(
        "ExecuteSQLAssistance",
        {{"SQL", sql}, {"Description", description}, {"Cible", std::to_string(static_cast<int>(cible))}});
    const auto json = nlohmann::json::parse(result, nullptr, false);
    // Each key is tested before it is indexed, since a missing key on a const object is undefined
    // behaviour. A non-empty "Erreur" does not raise: it is returned with the number of statements
    // run, and the caller must look at it.
    if (!json.is_object() || !json.contains("Executees") || !json["Executees"].is_number_integer() ||
        !json.contains("Erreur") || !json["Erreur"].is_string()) {
        throw session::EServiceArDeLa("Réponse du serveur illisible : " + result);
    }
    return {json["Executees"].get<std::int64_t>(), json["Erreur"].get<std::string>()};
}

std::vector<std::string> QuickCheckAssistance(session::TClient_RestServiceArDeLa& services)
{
    const std::string result = services.Exige("QuickCheckAssistance", {});
    const auto json = nlohmann::json::parse(result, nullptr, false);
    std::vector<std::string> lignes;
    if (!json.is_array()) {
        throw session::EServiceArDeLa("Réponse du serveur illisible : " + result);
    }
    // One element that is not a string rejects the whole answer. An empty array is accepted and
    // gives no lines, which the base audit counts as a failure.
    for (const auto& ligne : json) {
        if (!ligne.is_string()) {
            throw session::EServiceArDeLa("Réponse du serveur illisible : " + result);
        }
        lignes.push_back(ligne.get<std::string>());
    }
    return lignes;
}

std::int64_t RecopiePlanAssistance(session::TClient_RestServiceArDeLa& services, const std::string& table,
                                   std::int64_t source, std::int64_t exercice)
{
    return Nombre(services.Exige(
        "RecopiePlanAssistance",
        {{"Table", table}, {"Source", std::to_string(source)}, {"Exercice", std::to_string(exercice)}}));
}

std::int64_t EffacePlansUtilisateursAssistance(session::TClient_RestServiceArDeLa& services,
                                               const std::string& plans, std::int64_t exercice)
{
    return Nombre(services.Exige("EffacePlansUtilisateursAssistance",
                                 {{"Plans", plans}, {"Exercice", std::to_string(exercice)}}));
}

} // namespace ardela::support
