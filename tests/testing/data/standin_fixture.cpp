#include "testing/data/standin_fixture.h"

#include "data/errors/qd_exceptions.h"
#include "data/model/records_member_base.h"
#include "standin_users.h"
#include "testing/data/orm_test_records.h"
#include "testing/data/tls_certificate.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace ardela::data::testing {

// LedgerModel with the user table added; the root "ledger" makes the fixture's file ledger.s3db.
std::shared_ptr<const TSQLModel> LedgerModelWithUsers()
{
    return std::make_shared<const TSQLModel>(
        std::vector<const ClassDescriptor*>{&TSQLRecordTableDeleted::StaticClass(),
                                            &TSQLExercice::StaticClass(), &TSQLLigne::StaticClass(),
                                            &TSQLUtilisateurBase::StaticClass()},
        "ledger");
}

namespace {

std::optional<standin::StandinServer::TlsFiles> TlsIn(const std::filesystem::path& folder, bool tls)
{
    if (!tls) {
        return std::nullopt;
    }
    const auto files = WriteTlsCertificate(folder);
    return standin::StandinServer::TlsFiles{files.Certificate, files.PrivateKey};
}

} // namespace

// Signs in with two requests: one gets the password's hash, the other trades it for a session. No
// reply or a status other than 200 gives an empty text, but a 200 answer without a session in its
// JSON throws.
std::string SessionToken(httplib::Client& client, const std::string& root, const std::string& logon,
                         const std::string& password)
{
    const auto hash = client.Get("/" + root + "/GetHassPassword" +
                                 THttpTransport::Query({{"LogonName", logon}, {"Password", password}}));
    if (!hash || hash->status != 200) {
        return {};
    }
    const auto auth = client.Post("/" + root + "/Auth",
                                  nlohmann::json{{"UserName", logon}, {"PasswordHashed", hash->body}}.dump(),
                                  "application/json");
    if (!auth || auth->status != 200) {
        return {};
    }
    return nlohmann::json::parse(auth->body).at("result").at("Session").get<std::string>();
}

void ConnecteOperateur(TSQLRestHttp& rest, const std::string& logon, const std::string& password)
{
    const auto hash = rest.GetHassPassword(logon, password);
    // Without a hash, SetUser is not called. Either refusal throws, so a test cannot go on without
    // its operator.
    if (!hash || !rest.SetUser(logon, *hash)) {
        throw EQDConnection("Opérateur " + logon + " refusé par le serveur de substitution");
    }
}

StandinFixture::StandinFixture(std::shared_ptr<const TSQLModel> baseModel, bool tls)
    : model(std::move(baseModel)), https(tls), tlsFiles(TlsIn(folder.path(), tls)),
      server(
          folder.path(),
          [this](const std::string& root) {
              // the reference base keeps its own model unless the fixture's model is its own
              return root == "BP" && model->Root() != "BP" ? nullptr : model;
          },
          tlsFiles),
      saved_(TSQLRestHttp::DefaultSettings())
{
    if (tls) {
        TSQLRestHttp::DefaultSettings().CAFile = tlsFiles->Certificate.string();
    }
    // Opening the stream creates an empty file, which SQLite accepts as a new database.
    std::ofstream(folder.path() / (model->Root() + ".s3db"));
    standin::StandinUsers(folder.path()).Add("alice", "secret");
    port = server.Start();
    // Pauses are noted in waits instead of being slept, so a test can check them without delay.
    TSQLRestHttp::DefaultSettings().Wait = [this](std::chrono::milliseconds pause) {
        waits.push_back(pause);
    };
}

StandinFixture::~StandinFixture()
{
    server.Stop();
    // Also drops the Wait function, which holds a pointer to this fixture and must not outlive it.
    TSQLRestHttp::DefaultSettings() = saved_;
}

std::unique_ptr<TQDConnection> StandinFixture::Connection(const std::string& user,
                                                          const std::string& password) const
{
    auto connection =
        TQDConnection::CreateDirect(TProtocol::SynopseHTTP, port, model->Root(), password, user, "127.0.0.1");
    // CreateDirect is not given the model or the HTTPS choice, so both are set before the caller
    // receives the connection.
    connection->Model = model;
    connection->HTTPS = https;
    return connection;
}

std::vector<standin::RecordedCall> StandinFixture::CallsTo(const std::string& name) const
{
    std::vector<standin::RecordedCall> found;
    for (auto& call : server.Calls()) {
        // The slash makes the whole last segment match: "Auth" finds "/ledger/Auth" but not
        // "/ledger/PreAuth".
        if (call.Path.ends_with("/" + name)) {
            found.push_back(std::move(call));
        }
    }
    return found;
}

} // namespace ardela::data::testing
