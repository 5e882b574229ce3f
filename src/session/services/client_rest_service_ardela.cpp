/*
 * Turns session operations into calls of named server services, with parameters passed as text
 * pairs. CallBackGet picks the HTTP or in-process route and returns the raw answer, from which
 * ResultOf takes the "result" member. Exige raises when there is no result, while CallGet reduces
 * that case to empty text; a few methods read the raw body themselves. Deferred work is wrapped in
 * a job record and leaves through AjouteATraiter. The status and error text kept in the object are
 * overwritten by later calls, so a caller must read them before making another one.
 */
#include "session/services/client_rest_service_ardela.h"

#include "data/model/records_back_office.h"
#include "data/model/sql_table_with_perso.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/files/file_util.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/platform/build_version.h"
#include "session/services/record_a_traiter.h"
#include "session/services/service_local.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ardela::session {

namespace {

using nlohmann::ordered_json;

// Sent as the "Client" parameter by SetVivant, SetFinSession and SetTentativeConnexion.
constexpr const char* kClient = "ArDeLa WEB";

// Flags travel as "1" or "0" in the parameters, whereas a JSON boolean in an answer comes back
// from ResultOf as "true" or "false"; the two forms must not be compared with each other.
std::string Booleen(bool value)
{
    return value ? "1" : "0";
}

// The answer's "result" as text: a string without its quotes, any other value as its JSON text.
std::optional<std::string> ResultOf(const data::THttpAnswer& answer)
{
    // The status is tested before the body is parsed, so a "result" member in an error answer is
    // ignored.
    if (answer.Status != 200) {
        return std::nullopt;
    }
    // With exceptions turned off, a malformed body gives a discarded value that is not an object,
    // so plain text ends as "no result" instead of a parse error.
    const auto json = ordered_json::parse(answer.Body, nullptr, false);
    if (!json.is_object() || !json.contains("result")) {
        return std::nullopt;
    }
    const auto& result = json["result"];
    // The number 12 and the string "12" both give 12, true gives the text true, and null gives
    // empty text. A null therefore counts as an answer, unlike a missing member.
    return result.is_string() ? result.get<std::string>() : result.is_null() ? std::string() : result.dump();
}

// The server's own message of an error answer, when it gave one.
std::string ErrorText(const data::THttpAnswer& answer)
{
    // Returned with a leading " : " so that Exige can append it directly to its message;
    // CallBackGet and CallPost cut those three characters off again before storing the text.
    const auto json = ordered_json::parse(answer.Body, nullptr, false);
    if (json.is_object() && json.contains("errorText") && json["errorText"].is_string()) {
        return " : " + json["errorText"].get<std::string>();
    }
    return {};
}

// Accepts only a complete decimal number that fits 64 bits: "42" and "-3" pass, while "", "42 ",
// "+42", "4x" and an overflowing value give none. The end pointer test is what rejects trailing
// characters, since from_chars alone stops at them without an error.
std::optional<std::int64_t> Entier(const std::string& text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "dd/mm/yyyy", followed by a blank and the time when it is not midnight.
std::string DateFrancaise(foundation::TDateTime value)
{
    // The French settings are passed explicitly, so the text does not depend on the locale of the
    // process. Noon on 5 March 2024 gives "05/03/2024 12:00:00", and midnight the same day gives
    // "05/03/2024".
    const auto& settings = foundation::FrenchFormatSettings();
    std::string text = foundation::FormatDateTime("dd/mm/yyyy", value, settings);
    if (foundation::TimeOf(value).Value() != 0) {
        text += " " + foundation::FormatDateTime("hh:nn:ss", value, settings);
    }
    return text;
}

// Callers keep the returned scope in a local variable so that it lives until their method ends,
// also when Exige throws; a discarded return value would be destroyed at once.
foundation::TLogScope Trace(const std::string& operation)
{
    return {foundation::TArdelaLogManager::Instance(), "TClient_RestServiceArDeLa." + operation};
}

// The JSON array of the IDs, as the services take them.
std::string IDsEnJson(const std::vector<TID>& IDs)
{
    // The IDs 3 and 7 become "[3,7]", and an empty list becomes "[]".
    return ordered_json(IDs).dump();
}

} // namespace

// Common path of the GET services: the dynamic type of the store selects the transport, and the
// answer is returned whatever its status. Only a store that is neither HTTP nor local raises here,
// and in that case the previous status and error text stay in place.
data::THttpAnswer TClient_RestServiceArDeLa::CallBackGet(const std::string& service,
                                                         const data::THttpParams& params)
{
    data::THttpAnswer answer;
    if (auto* http = dynamic_cast<data::TSQLRestHttp*>(&FSQLRest)) {
        answer = http->CallBackGet(service, params);
    } else if (auto* local = dynamic_cast<data::TSQLRestLocal*>(&FSQLRest)) {
        // The in-process handler also takes a request body, which a GET leaves empty.
        answer = ServiceLocal()(*local, service, params, {});
    } else {
        throw EServiceArDeLa("Services non disponibles pour ce type de connexion");
    }
    // Both fields are refreshed even on success, so an error text from an earlier call does not
    // survive a good answer.
    lastStatus_ = answer.Status;
    const auto text = ErrorText(answer);
    // Drops the " : " prefix: " : Base absente" is stored as "Base absente". The emptiness test
    // comes first because substr(3) on an empty string would throw.
    lastErrorText_ = text.empty() ? text : text.substr(3);
    return answer;
}

std::string TClient_RestServiceArDeLa::CallGet(const std::string& service, const data::THttpParams& params)
{
    // A refused call, an answer without "result" and an empty result all look the same to the
    // caller; LastErrorCode tells an error status from the others.
    return Appel(service, params).value_or(std::string());
}

std::string TClient_RestServiceArDeLa::CallPost(const std::string& service, const data::THttpParams& params,
                                                const std::string& body)
{
    // The HTTP store hands back the result as a string rather than a whole answer, so the status
    // has to be fetched from it, and only after the call.
    if (auto* http = dynamic_cast<data::TSQLRestHttp*>(&FSQLRest)) {
        std::string result = http->CallPost(service, params, body);
        lastStatus_ = http->LastErrorCode();
        return result;
    }
    if (auto* local = dynamic_cast<data::TSQLRestLocal*>(&FSQLRest)) {
        // The local handler returns the whole answer, so the result is unwrapped here in the same
        // way as for a GET.
        const auto answer = ServiceLocal()(*local, service, params, body);
        lastStatus_ = answer.Status;
        const auto text = ErrorText(answer);
        lastErrorText_ = text.empty() ? text : text.substr(3);
        return ResultOf(answer).value_or(std::string());
    }
    throw EServiceArDeLa("Services non disponibles pour ce type de connexion");
}

std::optional<std::string> TClient_RestServiceArDeLa::Appel(const std::string& service,
                                                            const data::THttpParams& params)
{
    return ResultOf(CallBackGet(service, params));
}

std::string TClient_RestServiceArDeLa::Exige(const std::string& service, const data::THttpParams& params)
{
    // The answer is kept rather than going through Appel, because its status and error text are
    // needed for the exception. A status 500 with errorText "x" on RebuildTable ends in
    // "RebuildTable (statut 500) : x", and the exception's code is 500. A 200 without "result"
    // raises as well, with code 200.
    const auto answer = CallBackGet(service, params);
    auto result = ResultOf(answer);
    if (!result) {
        throw EServiceArDeLa("Le serveur n'a pas exécuté le service " + service + " (statut " +
                                 std::to_string(answer.Status) + ")" + ErrorText(answer),
                             static_cast<int>(answer.Status));
    }
    return *result;
}

void TClient_RestServiceArDeLa::SendSauvegarde(const std::string& SUIDBase, const std::string& SUIDUser,
                                               const std::string& EmailDestinataire)
{
    auto trace = Trace("SendSauvegarde SUIDBase=" + SUIDBase);
    // The result is dropped: returning normally is the sign of success, and a refusal leaves as
    // EServiceArDeLa.
    Exige("SendSauvegarde",
          {{"SUIDBase", SUIDBase}, {"SUIDUser", SUIDUser}, {"EmailDestinataire", EmailDestinataire}});
}

bool TClient_RestServiceArDeLa::ContactAssistance(const std::string& aDest, const std::string& aCopy,
                                                  const std::string& aMessage)
{
    auto trace = Trace("ContactAssistance Destinataire=" + aDest);
    // a service of its own: a support contact never makes the server mail a backup of the base
    const std::string& root = FSQLRest.Model().Root();
    // The server confirms by returning the model root. CallGet is used, so an error status gives
    // empty text and the comparison decides, instead of an exception.
    return CallGet("ContactAssistance",
                   {{"SUIDBase", root}, {"Destinataire", aDest}, {"Message", aMessage}, {"CopieA", aCopy}}) ==
           root;
}

bool TClient_RestServiceArDeLa::SigneEtEnregistreFichier(const std::string& FilePath,
                                                         const std::string& EmailDestinataire,
                                                         const std::string& NomAffichage,
                                                         const std::string& SUIDBase,
                                                         const std::string& SUIDStructure)
{
    auto trace = Trace("SigneEtEnregistreFichier FilePath=" + FilePath);
    // Binary mode keeps the bytes as they are; text mode would translate line endings on Windows
    // and change the content being signed.
    std::ifstream in(FilePath, std::ios::binary);
    if (!in) {
        throw EServiceArDeLa("Fichier illisible : " + FilePath);
    }
    // Reads the whole file into memory. The extra parentheses around the first iterator keep the
    // line from being parsed as a function declaration.
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the last path component goes to the server, after NomFichierValide, so the local
    // directory is not disclosed.
    const std::string fileName =
        foundation::NomFichierValide(std::filesystem::path(FilePath).filename().string());
    const std::string& root = FSQLRest.Model().Root();
    // Success means that the answer equals the model root, not the SUIDBase argument, which is
    // just one of the parameters. An unreadable file raises earlier, while a refused signature
    // gives false.
    return CallPost("SignFile",
                    {{"FileName", fileName},
                     {"EmailDestinataire", EmailDestinataire},
                     {"SUIDStructure", SUIDStructure},
                     {"SUIDBase", SUIDBase},
                     {"NomAffichage", NomAffichage}},
                    body) == root;
}

void TClient_RestServiceArDeLa::GenereSaisie(const std::vector<TID>& IDs)
{
    auto trace = Trace("GenereSaisie Count(ID)=" + std::to_string(IDs.size()));
    // Shares the service GenereEcritures with GenereMultiligne; the table name tells the server
    // which kind of record the IDs belong to. An empty list is still sent, as "[]".
    Exige("GenereEcritures", {{"Table", data::TSQLRecord::SQLTableNameOf(data::TSQLSaisie::StaticClass())},
                              {"IDs", IDsEnJson(IDs)}});
}

void TClient_RestServiceArDeLa::GenereSaisie(TID Id)
{
    // The braces matter: they build a list holding this one ID, whereas parentheses would build a
    // list of Id zeros.
    GenereSaisie(std::vector<TID>{Id});
}

void TClient_RestServiceArDeLa::GenereMultiligne(const std::vector<TID>& IDs, bool ForceGeneration)
{
    auto trace = Trace("GenereMultiligne Count(ID)=" + std::to_string(IDs.size()));
    // Same service as GenereSaisie with another table name, plus the ForceRegeneration flag, which
    // that method does not send.
    Exige("GenereEcritures",
          {{"Table", data::TSQLRecord::SQLTableNameOf(data::TSQLMultiligne::StaticClass())},
           {"IDs", IDsEnJson(IDs)},
           {"ForceRegeneration", Booleen(ForceGeneration)}});
}

void TClient_RestServiceArDeLa::GenereMultiligne(TID Id, bool ForceGeneration)
{
    // Wraps the ID in a one-element list, with braces for the same reason as in GenereSaisie.
    GenereMultiligne(std::vector<TID>{Id}, ForceGeneration);
}

void TClient_RestServiceArDeLa::FinaliseCerfaAnnee(int aAnneeCivile)
{
    auto trace = Trace("FinaliseCerfaAnnee AnneCivile=" + std::to_string(aAnneeCivile));
    Exige("FinaliseCerfaAnnee", {{"AnneeCivile", std::to_string(aAnneeCivile)}});
}

int TClient_RestServiceArDeLa::FinaliseCerfaSynthese(TID ID)
{
    auto trace = Trace("FinaliseCerfaSynthese ID=" + std::to_string(ID));
    const std::string numero = Exige("FinaliseCerfaSynthese", {{"ID", std::to_string(ID)}});
    int valeur = 0;
    // The whole text must be a number that fits an int: "57" gives 57, while empty text, "57a" or
    // an overflow raises. The code is 0 there because the call itself was answered with status
    // 200.
    const auto [fin, erreur] = std::from_chars(numero.data(), numero.data() + numero.size(), valeur);
    if (erreur != std::errc{} || fin != numero.data() + numero.size()) {
        throw EServiceArDeLa("Réponse illisible du service FinaliseCerfaSynthese : " + numero, 0);
    }
    return valeur;
}

void TClient_RestServiceArDeLa::FinaliseCerfaPersonne(int aNumPersonne, foundation::TDateTime DebutPeriode,
                                                      foundation::TDateTime FinPeriode)
{
    auto trace = Trace("FinaliseCerfaPersonne Numero=" + std::to_string(aNumPersonne));
    // The period bounds go out as French dates, unlike PointerEcriture, which sends ISO 8601; the
    // format belongs to the service and cannot be swapped for the other.
    Exige("FinaliseCerfaPersonne", {{"Numero", std::to_string(aNumPersonne)},
                                    {"DebutPeriode", DateFrancaise(DebutPeriode)},
                                    {"FinPeriode", DateFrancaise(FinPeriode)}});
}

bool TClient_RestServiceArDeLa::RGPD_DroitOubli(const std::string& Table, TID ID)
{
    auto trace = Trace("RGPD_DroitOubli " + Table + "=" + std::to_string(ID));
    // Compared with "true" because the expected result is a JSON boolean, which ResultOf turns
    // into that word. A refusal raises, so false comes only from an answered call.
    return Exige("RGPD_DroitOubli", {{"Table", Table}, {"ID", std::to_string(ID)}}) == "true";
}

void TClient_RestServiceArDeLa::PointerEcriture(const std::vector<TID>& IDs, bool ModifReleve,
                                                const std::string& Releve, bool ModifDateValeur,
                                                foundation::TDateTime DateValeur, bool ModifPointer,
                                                bool Pointer, const std::string& LogonName)
{
    auto trace = Trace("PointerEcriture Count(ID)=" + std::to_string(IDs.size()));
    // With nothing to point, the server is not called, so LastErrorCode and LastErrorText still
    // describe the call before this one.
    if (IDs.empty()) {
        return;
    }
    // the change flags travel too, so that a pointing that changes only the statement keeps
    // the value date and the pointer state
    Exige("PointerEcritures", {{"Releve", Releve},
                               {"DateValeur", foundation::DateTimeToISO8601Text(DateValeur)},
                               {"Pointer", Booleen(Pointer)},
                               {"IDs", IDsEnJson(IDs)},
                               {"LogonName", LogonName},
                               {"ModifReleve", Booleen(ModifReleve)},
                               {"ModifDateValeur", Booleen(ModifDateValeur)},
                               {"ModifPointer", Booleen(ModifPointer)}});
}

bool TClient_RestServiceArDeLa::GenereCompta(TID IDParametreGeneration, bool ForceALL, bool Background)
{
    auto trace = Trace("GenereCompta IDParametreGeneration=" + std::to_string(IDParametreGeneration));
    // The expected result is 1, as a number or a string; a JSON true would not match. An error
    // status also gives false, without an exception.
    return CallGet("GenereCompta", {{"ForceALL", Booleen(ForceALL)},
                                    {"Background", Booleen(Background)},
                                    {"IDParametreGeneration", std::to_string(IDParametreGeneration)}}) == "1";
}

void TClient_RestServiceArDeLa::RebuildTable(const std::string& TableName)
{
    auto trace = Trace("RebuildTable TableName=" + TableName);
    Exige("RebuildTable", {{"TableName", TableName}});
}

void TClient_RestServiceArDeLa::UpdateChampsPersos(const data::TSQLTableWithPerso& aTable)
{
    auto trace = Trace("UpdateChampsPersos TableName=" + aTable.SQLTableName());
    Exige("UpdateChampsPersos", {{"TableName", aTable.SQLTableName()}});
}

void TClient_RestServiceArDeLa::SetQuestionnaire(TSQLReponseQuestion& Quest)
{
    auto trace = Trace("SetQuestionnaire IDQuestion=" + std::to_string(Quest.IDQuestion));
    Exige("SetQuestionnaire", {{"Questionnaire", Quest.ToJson().dump()}});
}

int TClient_RestServiceArDeLa::SetVivant(const std::string& UserSUID, const std::string& BaseSUID,
                                         const std::string& /*Version*/, int IdConnecteeVKR)
{
    auto trace = Trace("SetVivant BaseSUID=" + BaseSUID);
    // The version argument is ignored in favour of the build's own file version. A failed call or
    // a result that is not a number gives 0 rather than an exception, so the caller needs
    // LastErrorCode to tell a failure from a real 0.
    const auto value = Entier(CallGet("SetVivant", {{"UserSUID", UserSUID},
                                                    {"BaseSUID", BaseSUID},
                                                    {"Client", kClient},
                                                    {"VersionClient", foundation::build::kFileVersion},
                                                    {"IdConnecteeVKR", std::to_string(IdConnecteeVKR)}}));
    return value ? static_cast<int>(*value) : 0;
}

void TClient_RestServiceArDeLa::SetFinSession(const std::string& UserSUID, const std::string& BaseSUID,
                                              const std::string& /*Version*/, int IdConnecteeVKR)
{
    auto trace = Trace("SetFinSession BaseSUID=" + BaseSUID);
    // Takes the same parameters as SetVivant, but a refusal raises here.
    Exige("SetFinSession", {{"UserSUID", UserSUID},
                            {"BaseSUID", BaseSUID},
                            {"Client", kClient},
                            {"VersionClient", foundation::build::kFileVersion},
                            {"IdConnecteeVKR", std::to_string(IdConnecteeVKR)}});
}

void TClient_RestServiceArDeLa::SetJetLog(data::TSQLJET& JetLog)
{
    auto trace = Trace("SetJetLog");
    Exige("SetJetLog", {{"JetLog", JetLog.ToJson().dump()}});
}

// Last step of the mailing, integrity test and script requests. The job's JSon field already holds
// a serialized payload, so that payload travels as an escaped string inside the job's own JSON.
// The user's SUID goes beside the job, not in it.
void TClient_RestServiceArDeLa::AjouteATraiter(TSQLATraiter& job, const std::string& SUIDUtilisateur)
{
    Exige("SetATraiter", {{"ATraiter", JsonSansDefauts(job).dump()}, {"SUIDUtilisateur", SUIDUtilisateur}});
}

std::string TClient_RestServiceArDeLa::Add_MailingArDeLa(const std::string& aSUIDBase, TID aIDMailing,
                                                         foundation::TDateTime Quand,
                                                         const data::TSQLUtilisateurBase& Utilisateur,
                                                         bool EnvoyerUniquementExpediteur)
{
    auto trace = Trace("Add_MailingArDeLa IDMailing=" + std::to_string(aIDMailing));
    // Building and sending share one try block because the outcome is reported as text.
    // EServiceArDeLa derives from foundation::Error, so a refusal by the server becomes the
    // returned message; exceptions of other families still pass through.
    try {
        TSQL_MailingArDeLa payload;
        payload.SUIDBase = aSUIDBase;
        payload.IDMailing = aIDMailing;
        payload.UneSeulFois = true;
        payload.EnvoyerRapport = false;
        payload.EnvoyerUniquementExpediteur = EnvoyerUniquementExpediteur;
        TSQLATraiter job;
        job.TypeTraitement = TTypeTraitement::ttt_MailingArDeLa;
        // First and next due dates both start at the requested moment.
        job.PremiereEcheance = Quand;
        job.ProchaineEcheance = Quand;
        job.Demandeur = Utilisateur.LogonName;
        job.JSon = JsonSansDefauts(payload).dump();
        AjouteATraiter(job, Utilisateur.SUID);
        return {};
    } catch (const foundation::Error& e) {
        return e.what();
    }
}

std::string TClient_RestServiceArDeLa::SignatureFromSignatureChaine(int Version, const std::string& Chaine)
{
    auto trace = Trace("SignatureFromSignatureChaine Version=" + std::to_string(Version));
    // Goes through CallGet, so a refusal gives an empty signature instead of raising.
    return CallGet("SignatureFromSignatureChaine",
                   {{"Version", std::to_string(Version)}, {"Chaine", Chaine}});
}

void TClient_RestServiceArDeLa::LanceTestIntegrite(const std::string& SUIDBase,
                                                   const std::string& SUIDUtilisateur,
                                                   const std::string& EmailDestinataire)
{
    auto trace = Trace("LanceTestIntegrite SUIDBase=" + SUIDBase);
    // The payload is filled completely before it is serialized into the job; a field set after the
    // dump would not reach the server. Unlike Add_MailingArDeLa, a refusal leaves this method as
    // an exception.
    TSQL_TestIntegrite payload;
    payload.SUIDBase = SUIDBase;
    payload.IsTestAutomatique = false;
    payload.DestinataireResutat = EmailDestinataire;
    TSQLATraiter job;
    job.TypeTraitement = TTypeTraitement::ttt_TestIntegrite;
    job.PremiereEcheance = foundation::Now();
    // The address serves twice, as recipient of the result in the payload and as requester of the
    // job.
    job.Demandeur = EmailDestinataire;
    job.JSon = JsonSansDefauts(payload).dump();
    AjouteATraiter(job, SUIDUtilisateur);
}

void TClient_RestServiceArDeLa::ExecuteScript(const std::string& SUIDBase, const std::string& SUIDUtilisateur,
                                              const std::string& LogonName, const std::string& Script)
{
    auto trace = Trace("ExecuteScript SUIDBase=" + SUIDBase);
    // The logon name is stored both in the payload and as the job's requester, so both copies have
    // to be set together.
    TSQL_Script payload;
    payload.SUIDBase = SUIDBase;
    payload.LogonName = LogonName;
    payload.Script = Script;
    TSQLATraiter job;
    job.TypeTraitement = TTypeTraitement::ttt_Script;
    job.PremiereEcheance = foundation::Now();
    job.Demandeur = LogonName;
    job.JSon = JsonSansDefauts(payload).dump();
    AjouteATraiter(job, SUIDUtilisateur);
}

TID TClient_RestServiceArDeLa::GetLastLogMajArDeLa(const std::string& SUIDClient)
{
    auto trace = Trace("GetLastLogMajArDeLa SUIDClient=" + SUIDClient);
    const std::string answer = Exige("GetLastLogMajArDeLa", {{"SUIDClient", SUIDClient}});
    // An empty or null result reads as 0, while other text must be a whole number or it raises
    // EConvertError. A refused call has already raised in Exige.
    if (answer.empty()) {
        return 0;
    }
    const auto value = Entier(answer);
    if (!value) {
        throw foundation::EConvertError("'" + answer + "' n'est pas un entier valide");
    }
    return *value;
}

void TClient_RestServiceArDeLa::SetLastLogMajArDeLa(const std::string& SUIDClient, TID Value)
{
    auto trace = Trace("SetLastLogMajArDeLa SUIDClient=" + SUIDClient);
    Exige("SetLastLogMajArDeLa", {{"SUIDClient", SUIDClient}, {"Value", std::to_string(Value)}});
}

std::optional<std::string> TClient_RestServiceArDeLa::GetHassPassword(const std::string& LogonName,
                                                                      const std::string& Password)
{
    // The body is plain text, so it bypasses ResultOf. A 200 with an empty body gives a present
    // but empty string, which differs from none.
    const auto answer = CallBackGet("GetHassPassword", {{"LogonName", LogonName}, {"Password", Password}});
    return answer.Status == 200 ? std::optional<std::string>(answer.Body) : std::nullopt;
}

bool TClient_RestServiceArDeLa::MonterBDD(const std::string& SUIDBase)
{
    auto trace = Trace("MonterBDD SUIDBase=" + SUIDBase);
    // Any result other than the requested name, including the empty text of a refused call, gives
    // false.
    return CallGet("MonterBDD", {{"SUIDBase", SUIDBase}}) == SUIDBase;
}

std::string TClient_RestServiceArDeLa::GetDbListReq()
{
    auto trace = Trace("GetDbListReq");
    return Exige("GetDbListReq", {});
}

std::optional<int> TClient_RestServiceArDeLa::SetTentativeConnexion(const std::string& LogonName,
                                                                    const std::string& VersionClient,
                                                                    std::string* reponse)
{
    auto trace = Trace("SetTentativeConnexion");
    const auto answer =
        CallBackGet("SetTentativeConnexion",
                    {{"LogonName", LogonName}, {"Client", kClient}, {"VersionClient", VersionClient}});
    // Copied before the tests below, so the caller has the body even when no count is returned.
    if (reponse != nullptr) {
        *reponse = answer.Body;
    }
    // The first character separates a count from a message: "3" gives 3, "Compte inconnu" gives
    // none, and "3 essais" passes this test but then raises EConvertError. The cast is required
    // because isdigit is undefined for negative char values, such as accented bytes.
    if (answer.Status != 200 || answer.Body.empty() ||
        std::isdigit(static_cast<unsigned char>(answer.Body[0])) == 0) {
        return std::nullopt;
    }
    const auto value = Entier(answer.Body);
    if (!value) {
        throw foundation::EConvertError("'" + answer.Body + "' n'est pas un entier valide");
    }
    return static_cast<int>(*value);
}

TVersionRec TClient_RestServiceArDeLa::version()
{
    auto trace = Trace("version");
    const auto answer = CallBackGet("version", {});
    if (answer.Status != 200) {
        throw EServiceArDeLa("Impossible de récupérer la version du serveur",
                             static_cast<int>(answer.Status));
    }
    // The record is the whole body, not a "result" member, which is why Exige is not used.
    const auto json = ordered_json::parse(answer.Body, nullptr, false);
    if (!json.is_object()) {
        throw EServiceArDeLa("TBaseManager.GetVersion : Impossible décoder le json");
    }
    // A member that is missing or not a string gives empty text, so an incomplete answer still
    // fills the record.
    const auto text = [&](const char* name) {
        return json.contains(name) && json[name].is_string() ? json[name].get<std::string>() : std::string();
    };
    // The values are matched by position with the fields of TVersionRec. All five are strings, so
    // a changed order would compile and silently mix them up.
    return {text("NumeroVersionLast"), text("AdresseServeurV9"), text("URLLastVersion"), text("URLChangeLog"),
            text("BaseParametrage")};
}

} // namespace ardela::session
