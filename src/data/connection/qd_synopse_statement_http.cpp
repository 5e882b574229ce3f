/*
 * Opens the ORM client of an application server, logs the user in, and runs the dialect's SQL
 * through that client. RegisterSynopseHTTP ties the dialect and the client factory to one
 * protocol; the factory builds the client and hands it over after Login has succeeded. A base
 * whose model holds no user table, or a connection with no user name, is opened without a session;
 * IdentifieOperateur can add one later. The password hash is shared state: once AssureHash has
 * stored it on the connection, later logins there reuse it.
 */
#include "data/connection/qd_synopse_statement_http.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_session.h"
#include "data/errors/qd_exceptions.h"
#include "data/model/records_back_office.h"
#include "data/stores/sql_rest_http.h"
#include "foundation/log/ardela_log_manager.h"

#include <algorithm>
#include <cctype>
#include <thread>

namespace ardela::data {

namespace {

const std::string kConnexion = "Impossible de se connecter au serveur";
const std::string kIdentification =
    "Impossible d'identifier l'utilisateur sur le serveur\r(Identifiant ou Mot de passe erroné)";

// A static inside the function exists from the first call on, so a class may be registered at any
// point of start-up, whatever the order in which source files are initialised.
std::vector<const ClassDescriptor*>& AuthUserClasses()
{
    static std::vector<const ClassDescriptor*> classes = {&TSQLUtilisateurBase::StaticClass(),
                                                          &TSQLUtilisateur::StaticClass()};
    return classes;
}

// The login's own lines: the level that the log keeps for connections to a server.
void LogConnexion(const std::string& text)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllCustom1, text);
    }
}

// A Wait function in the settings takes the place of the real sleep, so the caller decides how the
// delay is spent.
void Pause(const THttpClientSettings& settings, std::chrono::milliseconds duration)
{
    const auto& wait = settings.Wait;
    if (wait) {
        wait(duration);
    } else {
        std::this_thread::sleep_for(duration);
    }
}

// The hash of the connection's login, asked of the server when none is known yet.
void AssureHash(TQDConnection& connection, TSQLRestHttp& rest)
{
    if (!connection.PasswordHashed.empty()) {
        return;
    }
    // The server gives no hash for a login it does not accept, which is reported as a failed
    // identification and leaves the stored hash empty.
    const auto hash = rest.GetHassPassword(connection.User, connection.Password);
    if (!hash) {
        throw EQDConnection("GetSQLRest " + kIdentification);
    }
    connection.PasswordHashed = *hash;
    if (connection.Session() != nullptr) {
        connection.Session()->PasswordHashed = *hash;
    }
}

// The login in its order: clock, hash when none is known, then the session, with one
// more attempt after a pause.
void Login(TQDConnection& connection, TSQLRestHttp& rest)
{
    // The name is changed in the connection itself, so the hash request, SetUser and later logins
    // use one spelling. The unsigned char parameter matters: tolower is undefined for negative
    // values, which accented bytes can give.
    if (connection.ForceUserNameLowerCase) {
        std::transform(connection.User.begin(), connection.User.end(), connection.User.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    }
    // Comes before the test for a user table, so it also detects an unreachable server for bases
    // that need no login.
    if (!rest.SynchronizeServerTime()) {
        throw EQDConnection("GetSQLRest " + kConnexion);
    }
    if (!HasAuthUserTable(rest.Model()) || connection.User.empty()) {
        return;
    }
    AssureHash(connection, rest);
    LogConnexion("TQDConnection.GetSQLRest av SetUser User" + connection.User);
    // A first refusal is not final: after AuthenticationPause the same name and hash are sent once
    // more, and the second refusal raises.
    if (!rest.SetUser(connection.User, connection.PasswordHashed)) {
        Pause(rest.Settings(), rest.Settings().AuthenticationPause);
        if (!rest.SetUser(connection.User, connection.PasswordHashed)) {
            throw EQDConnection("GetSQLRest " + kIdentification);
        }
    }
    LogConnexion("TQDConnection.GetSQLRest ap SetUser");
}

// The enciphered WebSocket link that a key selected is replaced by TLS: the key selects nothing.
std::unique_ptr<TSQLRest> CreateHttpRest(TQDConnection& connection, std::shared_ptr<const TSQLModel> model,
                                         const std::string&)
{
    LogConnexion("TQDConnection.GetSQLRest TSQLHttpClient.Create " + connection.HostName + " : " +
                 std::to_string(connection.Port));
    auto rest = std::make_unique<TSQLRestHttp>(std::move(model), connection.HostName, connection.Port,
                                               connection.HTTPS);
    // On failure the error is logged and passed on with its own type; the client is destroyed on
    // the way out, so the caller never receives one that is half logged in.
    try {
        Login(connection, *rest);
    } catch (const foundation::Error& e) {
        LogConnexion(std::string("TQDConnection.GetSQLRest ap SetUser ERREUR ") + e.what());
        throw;
    }
    return rest;
}

} // namespace

TSQLRestHttp* TQDSynopseStatementHTTP::RestClient() const
{
    const auto* connection = TQDStatement::Connection();
    return connection == nullptr ? nullptr : dynamic_cast<TSQLRestHttp*>(Connection().RestClient());
}

bool TQDSynopseStatementHTTP::ExecSQL(const std::string& sql)
{
    auto* rest = RestClient();
    if (rest == nullptr) {
        throw EQDConnection("\"TQDSynopseStatementHTTP.ExecSQL\" : RestClient non initialisé");
    }
    rest->Execute(sql);
    return true;
}

// TableExist searches this list, so a table that the server holds but the model lacks counts as
// absent. Views, in contrast, are asked of the server at each call.
void TQDSynopseStatementHTTP::ListeTable(std::vector<std::string>& liste)
{
    if (auto* rest = RestClient()) {
        for (std::size_t t = 0; t < rest->Model().TablesCount(); ++t) {
            liste.push_back(rest->Model().Props(t).SQLTableName());
        }
    }
}

void TQDSynopseStatementHTTP::ListeView(std::vector<std::string>& liste)
{
    if (auto* rest = RestClient()) {
        if (const auto names = rest->OneFieldValues("SELECT name FROM sqlite_master WHERE type='view';")) {
            for (const auto& name : *names) {
                liste.push_back(name.ToText());
            }
        }
    }
}

// Keeps the address and not a copy: the descriptor must live as long as the program uses the list.
void RegisterAuthUserClass(const ClassDescriptor& table)
{
    AuthUserClasses().push_back(&table);
}

void IdentifieOperateur(TQDConnection& connection)
{
    auto* rest = dynamic_cast<TSQLRestHttp*>(connection.RestClient());
    // Null covers both another kind of connection and one not connected yet. An open session ends
    // the call too, which makes repeated calls harmless.
    if (rest == nullptr || rest->HasSession()) {
        return;
    }
    const std::string refus =
        "Connexion refusée sur la base " + rest->Model().Root() + " : seul un opérateur du serveur l'écrit";
    if (connection.User.empty()) {
        throw EQDConnection(refus + " (aucun identifiant)");
    }
    AssureHash(connection, *rest);
    if (!rest->SetUser(connection.User, connection.PasswordHashed)) {
        throw EQDConnection(refus + " (" + connection.User + " refusé)");
    }
    LogConnexion("TQDConnection.IdentifieOperateur " + connection.User + " sur " + rest->Model().Root());
}

bool HasAuthUserTable(const TSQLModel& model)
{
    for (std::size_t t = 0; t < model.TablesCount(); ++t) {
        const auto& table = model.Props(t).Table();
        if (std::any_of(AuthUserClasses().begin(), AuthUserClasses().end(),
                        [&](const ClassDescriptor* user) { return table.InheritsFrom(*user); })) {
            return true;
        }
    }
    return false;
}

// Both registrations are needed: the dialect finds its client by casting what the factory made to
// TSQLRestHttp.
void RegisterSynopseHTTP()
{
    TQDStatementManager::Add<TQDSynopseStatementHTTP>(TProtocol::SynopseHTTP);
    TQDConnection::RegisterRestFactory(TProtocol::SynopseHTTP, CreateHttpRest);
}

} // namespace ardela::data
