// What only the HTTP kind does: login and sessions, server failures, named services, secrets.
#include "data/connection/qd_session.h"
#include "data/connection/qd_synopse_statement_http.h"
#include "data/errors/qd_exceptions.h"
#include "data/orm/sql_batch.h"
#include "foundation/log/ardela_log_manager.h"
#include "standin_users.h"
#include "testing/data/orm_test_records.h"
#include "testing/data/standin_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <thread>

namespace ardela::data {
namespace {

using namespace ardela::data::testing;
using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::Pair;

// Compared in full with what Connect raises, both for a wrong password and for a wrong hash, so
// the text, its accents and the carriage return between the two parts must match exactly.
const std::string kRefused =
    "GetSQLRest Impossible d'identifier l'utilisateur sur le serveur\r(Identifiant ou Mot de passe erroné)";

// The message and code of what the call raises as EQDConnection.
template <class F>
std::pair<std::string, int> RaisedBy(F&& call)
{
    // Another exception type is not caught here: it leaves the helper and fails the test, so each
    // use also checks that the error is an EQDConnection.
    try {
        call();
    } catch (const EQDConnection& e) {
        return {e.what(), e.code()};
    }
    // Returned instead of failing on the spot, so the caller's comparison fails and prints this
    // text; code 0 goes with it.
    return {"nothing raised", 0};
}

class SqlRestHttpTest : public ::testing::Test {
protected:
    // Logs in before returning, so a test counting requests must include those of the login. The
    // connection is local to the test body and is therefore destroyed before standin_.
    std::unique_ptr<TQDConnection> Connected()
    {
        auto connection = standin_.Connection();
        connection->Connect();
        return connection;
    }

    // Call it on a connected connection: RestClient() is null after a refused login, and this
    // dereferences it. A client of another kind makes the reference cast throw std::bad_cast.
    static TSQLRestHttp& Http(TQDConnection& connection)
    {
        return dynamic_cast<TSQLRestHttp&>(*connection.RestClient());
    }

    StandinFixture standin_;
};

TEST_F(SqlRestHttpTest, LogsInWithTheHashOfTheRightPasswordAndSharesItWithTheSession)
{
    TQDSession session;
    session.Protocol = TProtocol::SynopseHTTP;
    session.HostName = "127.0.0.1";
    session.Port = standin_.port;
    // The capital letter is deliberate: the hash request and the connection's User must both show
    // "alice".
    session.User = "Alice";
    session.Password = "secret";
    auto first = TQDConnection::CreateSession(session, "ledger");
    first->Model = standin_.model;
    first->Connect();
    EXPECT_TRUE(Http(*first).HasSession());
    EXPECT_EQ(first->User, "alice") << "user names log in lower case";
    const auto hash = standin::StandinUsers(standin_.folder.path()).HashOf("alice", "secret");
    ASSERT_TRUE(hash.has_value());
    EXPECT_EQ(first->PasswordHashed, *hash);
    EXPECT_EQ(session.PasswordHashed, *hash);
    const auto asked = standin_.CallsTo("GetHassPassword");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_THAT(asked[0].Params, ElementsAre(Pair("LogonName", "alice"), Pair("Password", "***")));

    // The session object now holds the hash that the first Connect wrote back into it. The second
    // login can skip the hash request: GetHassPassword stays at 1 call while Auth goes from 1 to
    // 2.
    auto second = TQDConnection::CreateSession(session, "ledger");
    second->Model = standin_.model;
    second->Connect();
    EXPECT_EQ(standin_.CallsTo("GetHassPassword").size(), 1u) << "the session's hash is used";
    EXPECT_EQ(standin_.CallsTo("Auth").size(), 2u);
    EXPECT_TRUE(standin_.waits.empty());

    // The second connection is still open, so the last recorded Auth call can be examined as the
    // logout of the first.
    first->Disconnect();
    const auto auth = standin_.CallsTo("Auth");
    EXPECT_EQ(auth.back().Method, "DELETE") << "closing ends the session on the server";
}

TEST_F(SqlRestHttpTest, TheLoginIsLoggedWithoutPasswordOrHash)
{
    ardela::testing::TempFolder logs;
    foundation::TLogConfig config;
    config.LogPath = logs.str() + "/Log/";
    config.LogArchivePath = logs.str() + "/Log/archive/";
    config.LogLevel = foundation::kServerDefaultLevels;
    foundation::TLogOptions options;
    // With automatic flushing off, lines may still be in memory; the explicit Flush below is what
    // makes reading the file reliable.
    options.autoFlush = false;
    // The manager must exist before the connection is made, because the lines looked for are
    // written during the login.
    foundation::TArdelaLogManager::CreateAvecConfig(config, options);
    auto connection = Connected();
    auto* log = foundation::TArdelaLogManager::Instance();
    ASSERT_NE(log, nullptr);
    log->Flush();
    const std::string content = ardela::testing::TempFolder::Read(log->CheminFichierLog());
    // Done after the last use of log, which points to the instance released here; the checks below
    // work on the copy of the file's text.
    foundation::TArdelaLogManager::Libere();
    EXPECT_NE(content.find("TQDConnection.GetSQLRest av SetUser Useralice"), std::string::npos) << content;
    EXPECT_NE(content.find("TQDConnection.GetSQLRest ap SetUser"), std::string::npos);
    EXPECT_EQ(content.find("secret"), std::string::npos);
    // This also fails if no hash was kept: searching for an empty string finds it at position 0,
    // which is not npos.
    EXPECT_EQ(content.find(connection->PasswordHashed), std::string::npos);
}

TEST_F(SqlRestHttpTest, OneConnectionCarriesEveryRequestOfASession)
{
    auto connection = Connected();
    for (int i = 0; i < 5; ++i) {
        connection->RestClient()->TableNames();
    }
    const auto calls = standin_.server.Calls();
    ASSERT_EQ(calls.size(), 8u) << "clock, hash, login and the five requests";
    for (const auto& call : calls) {
        // The remote port is the client's end of the TCP connection. Reconnecting would normally
        // take another port, so equal ports on all eight calls show one connection kept open.
        EXPECT_EQ(call.RemotePort, calls.front().RemotePort) << call.Path;
    }
}

TEST_F(SqlRestHttpTest, AWrongPasswordIsRefusedWithoutKeepingAnything)
{
    auto connection = standin_.Connection("alice", "faux");
    // The refusal comes at the hash request, before any session is asked for, which is why no Auth
    // call is expected below.
    EXPECT_EQ(RaisedBy([&] { connection->Connect(); }).first, kRefused);
    EXPECT_EQ(connection->RestClient(), nullptr);
    EXPECT_TRUE(connection->PasswordHashed.empty());
    EXPECT_TRUE(standin_.CallsTo("Auth").empty());
}

TEST_F(SqlRestHttpTest, AWrongHashIsTriedOnceMoreAfterThePause)
{
    auto connection = standin_.Connection();
    connection->PasswordHashed = "0123";
    EXPECT_EQ(RaisedBy([&] { connection->Connect(); }).first, kRefused);
    // One pause for two attempts: the wait lies between them, and none follows the second refusal.
    EXPECT_EQ(standin_.waits, std::vector<milliseconds>{milliseconds(5000)});
    EXPECT_EQ(standin_.CallsTo("Auth").size(), 2u);
    EXPECT_TRUE(standin_.CallsTo("GetHassPassword").empty()) << "a known hash is not asked again";
}

TEST_F(SqlRestHttpTest, AnExpiredSessionLogsInAgainUntilTheServerRefusesTheHash)
{
    auto connection = Connected();
    TSQLExercice exercice;
    connection->RestClient()->Add(exercice);
    // Expiring after the Add makes the Retrieve the first request to meet a dead session. It must
    // log in again and still return the row, bringing Auth from 1 to 2.
    standin_.server.ExpireSessions();
    TSQLExercice read;
    EXPECT_TRUE(connection->RestClient()->Retrieve(exercice.ID, read));
    EXPECT_EQ(standin_.CallsTo("Auth").size(), 2u);

    // the password changed meanwhile: three logins with the old hash, then the refusal
    standin::StandinUsers(standin_.folder.path()).Add("alice", "nouveau");
    standin_.server.ExpireSessions();
    // The connection still holds the hash of the old password. Its three further logins bring Auth
    // from 2 to 5, and the caller then gets the 401.
    EXPECT_EQ(RaisedBy([&] { connection->RestClient()->Retrieve(exercice.ID, read); }).second, 401);
    EXPECT_EQ(standin_.CallsTo("Auth").size(), 5u);
}

// Such a base (the reference base) is read without a login; only the server's operator writes
// it, once the connection has logged him in.
TEST_F(SqlRestHttpTest, ABaseWithoutUserTableIsServedWithoutLoginAndWrittenOnceTheOperatorLogsIn)
{
    StandinFixture open(LedgerModel());
    auto connection = open.Connection();
    connection->Connect();
    EXPECT_TRUE(connection->RestClient()->RetrieveList(TSQLExercice::StaticClass(), {}, {}).empty());
    EXPECT_TRUE(open.CallsTo("GetHassPassword").empty());
    EXPECT_TRUE(open.CallsTo("Auth").empty());
    TSQLExercice exercice;
    // Reading worked without a session, but the same client is refused a write until the operator
    // is identified. The failed Add sends no login either, as the single Auth call counted at the
    // end shows.
    EXPECT_EQ(RaisedBy([&] { connection->RestClient()->Add(exercice); }).second, 403);
    IdentifieOperateur(*connection);
    EXPECT_GT(connection->RestClient()->Add(exercice), 0);
    EXPECT_EQ(open.CallsTo("Auth").size(), 1u);
}

TEST_F(SqlRestHttpTest, AServerThatDoesNotAnswerTheClockIsNotConnected)
{
    // Must be injected before Connect, since the clock is the first request of a login. The caller
    // sees the general connection message rather than the server's 500.
    standin_.server.InjectFault("/ledger/TimeStamp", {.Status = 500});
    auto connection = standin_.Connection();
    EXPECT_EQ(RaisedBy([&] { connection->Connect(); }).first,
              "GetSQLRest Impossible de se connecter au serveur");
}

TEST_F(SqlRestHttpTest, ServerErrorsAndMalformedAnswersRaise)
{
    auto connection = Connected();
    auto& rest = *connection->RestClient();
    TSQLExercice exercice;
    rest.Add(exercice);
    // Faults are attached to an exact path, so it is built from the ID that Add gave the record.
    const std::string path = "/ledger/Exercice/" + std::to_string(exercice.ID);
    standin_.server.InjectFault(path, {.Status = 500});
    EXPECT_EQ(RaisedBy([&] { rest.Retrieve(exercice.ID, exercice); }),
              std::make_pair(std::string("Erreur simulée"), 500));
    // An answer without its result is an error even though the request itself went through; only
    // the start of the message is compared.
    standin_.server.InjectFault(path, {.NoResult = true});
    EXPECT_THAT(RaisedBy([&] { rest.Delete(TSQLExercice::StaticClass(), exercice.ID); }).first,
                ::testing::StartsWith("Réponse du serveur illisible"));
    EXPECT_TRUE(rest.Delete(TSQLExercice::StaticClass(), exercice.ID)) << "the fault was for one request";
}

TEST_F(SqlRestHttpTest, AServerTooSlowOrSilentIsATimeOutAndTheNextRequestWorks)
{
    // Set before the connection is created so that its client takes the short limit. The 60000 ms
    // delay below is far beyond 150 ms, so the time-out decides the outcome.
    TSQLRestHttp::DefaultSettings().Timeout = milliseconds(150);
    auto connection = Connected();
    auto& rest = *connection->RestClient();
    for (const standin::Fault& fault :
         {standin::Fault{.Delay = milliseconds(60000)}, standin::Fault{.Silent = true}}) {
        standin_.server.InjectFault("/ledger/Tables", fault);
        EXPECT_EQ(RaisedBy([&] { rest.TableNames(); }).second, 28) << "curl's time-out";
        // The same client must recover: a late or missing answer to the previous request must not
        // be taken for the answer to this one.
        EXPECT_FALSE(rest.TableNames().empty());
    }
}

TEST_F(SqlRestHttpTest, ServicesSendTheirParametersInOrderAndAnswerTheirResult)
{
    // The two services answer something computed from the request, the IDs parameter and the
    // body's size, so the results prove that parameters and body arrived.
    standin_.server.RegisterService("GenereEcritures", [](const standin::ServiceCall& call, TSQLRestLocal&) {
        return standin::ServiceAnswer::Result(call.Param("IDs"));
    });
    standin_.server.RegisterService("SignFile", [](const standin::ServiceCall& call, TSQLRestLocal&) {
        return standin::ServiceAnswer::Result(call.Body.size());
    });
    auto connection = Connected();
    auto& rest = Http(*connection);
    const THttpParams params = {{"Table", "Saisie"}, {"IDs", "[12,13]"}, {"Note", "a&b=c été +"}};
    EXPECT_EQ(rest.CallGet("GenereEcritures", params), "[12,13]");
    EXPECT_EQ(rest.LastErrorCode(), 200);
    auto calls = standin_.CallsTo("GenereEcritures");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Params, params);

    const THttpParams file = {{"FileName", "relevé 2024.pdf"}, {"EmailDestinataire", "a@b.fr"}};
    // The explicit length keeps the zero byte and what follows: four characters, the zero and "x"
    // make 6. Built from the pointer alone, the string would stop at 4.
    EXPECT_EQ(rest.CallPost("SignFile", file, std::string("%PDF\0x", 6)), "6");
    calls = standin_.CallsTo("SignFile");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Method, "POST");
    EXPECT_EQ(calls[0].Params, file) << "the parameters travel in a header, in order";

    struct Case {
        standin::Fault fault;
        long status;
    };
    // Unlike the table requests, a failed service call does not raise: it returns an empty string,
    // and LastErrorCode tells why. An answer without a result leaves 200, so the code alone does
    // not prove success.
    for (const Case& c :
         {Case{{.Status = 500}, 500}, Case{{.Status = 501}, 501}, Case{{.NoResult = true}, 200}}) {
        standin_.server.InjectFault("/ledger/GenereEcritures", c.fault);
        EXPECT_EQ(rest.CallGet("GenereEcritures", params), "");
        EXPECT_EQ(rest.LastErrorCode(), c.status);
    }
}

TEST_F(SqlRestHttpTest, TheControlEndpointInjectsFaultsAndListsTheCalls)
{
    standin_.server.ServeControl(true);
    auto connection = Connected();
    // A transport of its own, apart from the connection under test, so that control requests do
    // not depend on its session.
    THttpTransport control("127.0.0.1", standin_.port, false, {});
    const auto told =
        control.Request("POST", "/_control/fault", {}, R"({"path":"/ledger/Tables","status":503,"count":2})");
    ASSERT_EQ(told.Status, 200);
    // The count of 2 in the order above covers exactly these two requests; the third, after the
    // loop, must succeed.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(RaisedBy([&] { connection->RestClient()->TableNames(); }).second, 503);
    }
    EXPECT_NO_THROW(connection->RestClient()->TableNames());
    const auto calls = nlohmann::json::parse(control.Request("GET", "/_control/calls").Body);
    // Clock, hash and login, then three TableNames: six. Requests to the control paths are not
    // listed. Index 1 is therefore the hash request.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1]["path"], "/ledger/GetHassPassword");
    // Parameters are listed as name and value pairs in an array, which keeps their order where a
    // JSON object would not guarantee it.
    EXPECT_EQ(calls[1]["params"][0], nlohmann::json::array({"LogonName", "alice"}));
    ASSERT_EQ(control.Request("POST", "/_control/expire").Status, 200);
    // The expired session is renewed within this call, hence the second Auth.
    EXPECT_NO_THROW(connection->RestClient()->TableNames());
    EXPECT_EQ(standin_.CallsTo("Auth").size(), 2u);
    ASSERT_EQ(control.Request("POST", "/_control/reset").Status, 200);
    EXPECT_TRUE(standin_.server.Calls().empty());
}

TEST_F(SqlRestHttpTest, TransactionsDoNothingOnThisKind)
{
    auto connection = Connected();
    EXPECT_FALSE(connection->isLocked());
    connection->StartTransaction();
    connection->ExecSQL("INSERT INTO Exercice (Intitule) VALUES (:i)", {foundation::Value("2024")});
    // The unknown table makes the server refuse this statement after the first one has been
    // applied. Rollback then has nothing to undo, and one row remains.
    EXPECT_THROW(connection->ExecSQL("INSERT INTO Inconnue VALUES (1)", {}), EQDConnection);
    connection->Rollback();
    EXPECT_EQ(connection->RestClient()->RetrieveList(TSQLExercice::StaticClass(), "", {}).size(), 1u)
        << "the statements before the failure stay applied";
}

TEST(SqlRestHttpTables, TheTablesOfThisKindAreThoseOfTheModel)
{
    auto model = std::make_shared<TSQLModel>(
        std::vector<const ClassDescriptor*>{&TSQLExercice::StaticClass(), &TSQLLigne::StaticClass()}, "root");
    model->SetNoCreateMissingTable(1, true);
    StandinFixture standin(model);
    auto connection = standin.Connection();
    connection->Connect();
    const auto onServer = connection->RestClient()->TableNames();
    EXPECT_EQ(std::find(onServer.begin(), onServer.end(), "Ligne"), onServer.end());
    // The two answers differ on purpose: TableNames asks the server, which lacks the table, while
    // TableExist finds it in the model.
    EXPECT_TRUE(connection->QDStatement().TableExist("Ligne")) << "the model, not the server's catalogue";
}

TEST(SqlRestHttpSecrets, PasswordsAndHashesTravelOnlyOverTlsOrToThisMachine)
{
    // names that a name server may answer with any machine: nothing is sent, the refusal
    // comes before any look-up
    const std::string refused = "Mot de passe refusé : le serveur n'est joint ni en HTTPS ni en local";
    // One address outside this machine, and names that merely begin like a local one. A test on
    // the prefix alone would let the last three through.
    for (const char* host : {"192.0.2.1", "127.evil.example", "127.0.0.1.nip.io", "localhost.evil.example"}) {
        TSQLRestHttp rest(LedgerModelWithUsers(), host, 80, false);
        EXPECT_EQ(RaisedBy([&] { rest.GetHassPassword("alice", "secret"); }).first, refused) << host;
        EXPECT_EQ(RaisedBy([&] { rest.SetUser("alice", "hash"); }).first, refused) << host;
    }
    // Short, hexadecimal, decimal and zero-padded spellings are refused although some resolvers
    // read them as the local machine; so are unbalanced brackets, a trailing space or dot, and the
    // empty host.
    for (const char* host : {"127.evil.example", "127.0.0.1.nip.io", "127.1", "0x7f000001", "2130706433",
                             "127.0.0.01", "127.0.0.1 ", "128.0.0.1", "1.127.0.0", "::2", "::ffff:127.0.0.1",
                             "[::1", "::1]", "localhost.", "", "localhost.evil.example"}) {
        EXPECT_FALSE(THttpTransport::IsLoopback(host)) << host;
    }
    // The whole 127 block counts as local, as do the IPv6 loopback in short, bracketed and full
    // form and "localhost" in either case.
    for (const char* host :
         {"127.0.0.1", "127.255.3.9", "::1", "[::1]", "0:0:0:0:0:0:0:1", "localhost", "LocalHost"}) {
        EXPECT_TRUE(THttpTransport::IsLoopback(host)) << host;
    }
    // The other side of the rule: over plain HTTP to a local host, the password is sent and a hash
    // comes back.
    StandinFixture standin;
    for (const char* host : {"localhost", "127.0.0.1"}) {
        TSQLRestHttp rest(standin.model, host, standin.port, false);
        EXPECT_TRUE(rest.GetHassPassword("alice", "secret").has_value()) << host;
    }
}

// An application server gone wrong: every request of a path answers the body it was given,
// in one piece with its length, or in chunks without it.
class HostileServer {
public:
    // The port is bound before the thread starts, so port is already usable when the constructor
    // returns; the thread only runs the blocking accept loop.
    HostileServer()
    {
        port = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // stop() ends the loop so that join() can return. Destroying a thread that is still joinable
    // would terminate the program.
    ~HostileServer()
    {
        server_.stop();
        thread_.join();
    }
    // The running thread holds this object's address, so the object must stay where it is.
    HostileServer(const HostileServer&) = delete;
    HostileServer& operator=(const HostileServer&) = delete;

    // The tests register their answers before sending a request; calling this while requests are
    // being served would change the routes under the server thread.
    void Answer(const std::string& path, std::string body, bool chunked = false)
    {
        const auto handler = [body = std::move(body), chunked](const httplib::Request&,
                                                               httplib::Response& response) {
            if (!chunked) {
                response.set_content(body, "application/json");
                return;
            }
            // The provider runs after the handler has returned, so it captures its own copy of the
            // body rather than a reference.
            response.set_chunked_content_provider(
                "application/json", [body](std::size_t, httplib::DataSink& sink) {
                    // Pieces of 100 bytes, the last one shortened to what remains: a body of 5000
                    // goes out in 50 pieces, with no total announced.
                    for (std::size_t at = 0; at < body.size(); at += 100) {
                        sink.write(body.data() + at, std::min<std::size_t>(100, body.size() - at));
                    }
                    sink.done();
                    return true;
                });
        };
        server_.Get(path, handler);
        server_.Post(path, handler);
    }

    int port = 0;

private:
    httplib::Server server_;
    std::thread thread_;
};

// Nested(3) gives "[[[]]]". The brackets balance, so the text is valid JSON and its depth is the
// one thing unusual about it.
std::string Nested(std::size_t depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(SqlRestHttpAnswers, AHostileAnswerRaisesAndNeverKillsTheClient)
{
    HostileServer server;
    // Deep enough that code recursing once per level could exhaust the stack, which would end the
    // process instead of raising an exception.
    const std::string deep = Nested(150000);
    server.Answer("/ledger/Exercice/1", R"({"ID":1,"Intitule":)" + deep + "}");
    server.Answer("/ledger/Exercice/2", R"({"ID":"deux"})");
    server.Answer("/ledger/Exercice", R"([{"ID":1,"Intitule":)" + deep + "}]");
    server.Answer("/ledger/Query", R"({"fieldCount":1,"values":["a",)" + deep + "],\"rowCount\":1}");
    server.Answer("/ledger/Tables", R"({"result":)" + deep + "}");
    server.Answer("/ledger/Batch", R"({"result":[1,"2"]})");
    // Used without SetUser: this server answers whoever asks, so each read reaches the prepared
    // body directly.
    TSQLRestHttp rest(LedgerModelWithUsers(), "127.0.0.1", server.port, false);
    TSQLExercice exercice;
    // Each entry leads to one of the bodies above by the path its call requests; both Query reads
    // share the same one.
    const std::vector<std::pair<const char*, std::function<void()>>> reads = {
        {"deep row", [&] { rest.Retrieve(1, exercice); }},
        {"ID of another type", [&] { rest.Retrieve(2, exercice); }},
        {"deep rows", [&] { rest.RetrieveList(TSQLExercice::StaticClass(), "", {}); }},
        {"deep cell", [&] { rest.OneFieldValue("SELECT a FROM t"); }},
        {"deep cells", [&] { rest.OneFieldValues("SELECT a FROM t"); }},
        {"deep result", [&] { rest.TableNames(); }},
        {"IDs of another type",
         [&] {
             TSQLBatch batch(rest, TSQLExercice::StaticClass(), 0);
             batch.Add(exercice, true, false);
             rest.BatchSend(batch);
         }},
    };
    for (const auto& [name, read] : reads) {
        // Only the kind of exception matters here, not its message. Any type other than
        // EQDConnection would escape RaisedBy and fail the test.
        EXPECT_NE(RaisedBy(read).first, "nothing raised") << name;
    }
}

TEST(SqlRestHttpAnswers, AnAnswerLongerThanTheSettingIsRefusedWhetherItsLengthIsKnownOrNot)
{
    HostileServer server;
    // The first body announces its length, so it can be refused early; the chunked one can be
    // refused only by counting what arrives. Both exceed the limit of 1000.
    server.Answer("/ledger/known", std::string(5000, 'x'));
    server.Answer("/ledger/chunked", std::string(5000, 'x'), true);
    server.Answer("/ledger/small", std::string(1000, 'x'), true);
    THttpClientSettings settings;
    settings.MaxAnswerSize = 1000;
    THttpTransport transport("127.0.0.1", server.port, false, settings);
    for (const std::string path : {"/ledger/known", "/ledger/chunked"}) {
        // The request carries "?a=1" but the expected message stops at the path, so parameter
        // values stay out of error texts. 63 is curl's code for a size limit exceeded.
        EXPECT_EQ(
            RaisedBy([&] { transport.Request("GET", path + "?a=1"); }),
            std::make_pair("Réponse du serveur trop volumineuse (plus de 1000 octets) : GET " + path, 63));
    }
    // Exactly 1000 bytes, in ten chunks: the limit is inclusive.
    EXPECT_EQ(transport.Request("GET", "/ledger/small").Body.size(), 1000u) << "up to the setting is taken";
}

TEST(SqlRestHttpTls, TheServerCertificateIsCheckedAndATrustedServerServesTheSession)
{
    StandinFixture standin(LedgerModelWithUsers(), true);
    THttpTransport untrusted("127.0.0.1", standin.port, true, THttpClientSettings{});
    EXPECT_EQ(RaisedBy([&] { untrusted.Request("GET", "/ledger/TimeStamp"); }).second, 60)
        << "curl's refusal of an unknown certificate";

    // The same server, reached through the fixture's own connection: login and write succeed, so
    // the refusal above came from the missing trust and not from a broken server.
    auto connection = standin.Connection();
    connection->Connect();
    TSQLExercice exercice;
    EXPECT_GT(connection->RestClient()->Add(exercice), 0);
}

} // namespace
} // namespace ardela::data
