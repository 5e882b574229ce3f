#pragma once

#include "data/orm/sql_model.h"
#include "data/stores/http_transport.h"
#include "foundation/core/ardela_consts.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardela::data {
class TSQLRestLocal;
}

namespace ardela::standin {

// One request to a named service, parameters in the order they came.
struct ServiceCall {
    std::string Method;
    std::string Root;
    std::string Name;
    data::THttpParams Params;
    std::string Body;
    std::string User;

    // The first parameter of that name, empty when there is none.
    std::string Param(const std::string& name) const;
};

struct ServiceAnswer {
    int Status = 200;
    std::string Body;
    std::string ContentType = "application/json";

    static ServiceAnswer Result(const nlohmann::ordered_json& result);
    static ServiceAnswer Text(std::string body, int status = 200);
    static ServiceAnswer Error(int status, const std::string& message);
};

// A named service; it runs with the base of the call's root, under the server's lock.
using Service = std::function<ServiceAnswer(const ServiceCall&, data::TSQLRestLocal& base)>;

struct RecordedCall {
    std::string Method;
    std::string Path;
    data::THttpParams Params;
    int RemotePort = 0; // the client's end of the TCP connection that carried the call
};

// A state that the stand-in moves a generation request's row to.
struct GenerationStep {
    foundation::TStatusGeneration Status = foundation::TStatusGeneration::sgEnCours;
    int Progression = 0;
    foundation::TNiveauErreur Niveau = foundation::TNiveauErreur::neNone;
};

// What the next requests on one path answer instead of their own answer.
struct Fault {
    int Status = 0;        // an error status
    bool NoResult = false; // 200 with "{}"
    std::chrono::milliseconds Delay{0};
    bool Silent = false; // never answers, until the server stops
    int Count = 1;
    bool Empty = false; // 200 with an empty body
};

// The stand-in of the application server for tests and trials: the bases of a folder served on
// 127.0.0.1 in the form of docs/protocol.md, through the ORM's own local store. It records every
// call, can be told to fail, and takes further named services.
class StandinServer {
public:
    using ModelFactory = std::function<std::shared_ptr<const data::TSQLModel>(const std::string& root)>;
    // PEM files of the server's certificate and key: the server then speaks HTTPS only.
    struct TlsFiles {
        std::filesystem::path Certificate;
        std::filesystem::path PrivateKey;
    };

    // `root` holds "{root}.s3db" per base and "users.json". A root whose model the factory does
    // not give (none, or nullptr) takes the default: "root" opens with the back-office model,
    // "BP" with the reference model (made from the shipped reference data when its file is
    // missing), "mail" with the mail relay's model and every other root with the member-base
    // model.
    explicit StandinServer(std::filesystem::path root, ModelFactory models = {},
                           const std::optional<TlsFiles>& tls = std::nullopt);
    ~StandinServer();
    StandinServer(const StandinServer&) = delete;
    StandinServer& operator=(const StandinServer&) = delete;

    // A service by name, for every root. Services that run before a login say so.
    void RegisterService(const std::string& name, Service service, bool needsSession = true);

    // Listens on 127.0.0.1 (port 0: a free one) on a thread of its own; answers the bound port.
    int Start(int port = 0);
    void Stop();
    int Port() const { return port_; }
    const std::filesystem::path& Root() const { return root_; }

    // Answers the /_control/ requests of docs/protocol.md; off by default, as they need no session.
    void ServeControl(bool on);

    // The last 10,000 calls received, in order, their password parameters masked.
    std::vector<RecordedCall> Calls() const;
    // Forgets the calls and the faults.
    void Reset();
    void InjectFault(const std::string& path, Fault fault);
    // The next "GenereCompta" on that path is accepted, then each read of its request's row moves
    // the row to the next step; the last step stays, so a last step still running never ends.
    void InjectGeneration(const std::string& path, std::vector<GenerationStep> steps);
    // Ends every session: the next request of a client answers 401.
    void ExpireSessions();
    void SetSessionTimeout(std::chrono::seconds timeout);
    // The time a connection has to send a request's headers (10 s by default).
    void SetHeaderDeadline(std::chrono::milliseconds deadline);

    // The base of a root, opened on first use; none when its file does not exist.
    data::TSQLRestLocal* Base(const std::string& root);

private:
    struct State;
    std::filesystem::path root_;
    std::unique_ptr<State> state_;
    int port_ = 0;
};

} // namespace ardela::standin
