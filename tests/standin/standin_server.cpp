/*
 * Answers the HTTP requests of a test client from SQLite files of one folder, each opened on first
 * use under the name in the first path segment. A request passes a size check before its body is
 * read; then, under one mutex, it is recorded, may be answered by an injected fault, and is
 * otherwise routed to login, records, batch, SQL or a named service. Sessions, rights checks and
 * SQLite authorizers decide what it may do, and exceptions become HTTP statuses in one place. Two
 * helper threads run beside the listener: one cuts connections with late headers, the other ends
 * idle read transactions.
 */
#include "standin_server.h"

#include "data/connection/qd_synopse_statement_http.h"
#include "data/errors/qd_exceptions.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/orm/outside_json.h"
#include "data/stores/rest_wire.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "foundation/text/random_text.h"
#include "foundation/text/regex.h"
#include "foundation/text/text_case.h"
#include "foundation/work/listener_thread.h"
#include "server/directory/directory_services.h"
#include "server/dispatch/droits_tables.h"
#include "server/dispatch/filtre_liste.h"
#include "server/dispatch/server_store.h"
#include "server/registration.h"
#include "server/services/relais_mail_serveur.h"
#include "session/mail/relais_mail.h"
#include "session/reference/donnees_reference.h"
#include "session/reference/model_base_parametrage.h"
#include "standin_deadline.h"
#include "standin_mail.h"
#include "standin_services.h"
#include "standin_signature.h"
#include "standin_users.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace ardela::standin {

using data::RestWire;
using nlohmann::ordered_json;

namespace {

constexpr const char* kJson = "application/json";
// The root of the reference base.
constexpr const char* kReference = "BP";
// Bodies read for a session, and before one: enough for a login, not for filling the memory.
constexpr std::size_t kMaxBody = 128u << 20;
constexpr std::uint64_t kMaxBodyBeforeLogin = 64u << 10;
// `TableDeleted.Deleted` keeps the table's position above bit 58, the ID below it.
constexpr data::TID kIdLimit = data::TID{1} << 58;
// More threads than a handful of idle or slow clients, which the short time-outs then drop.
constexpr int kThreads = 64;
constexpr time_t kReadTimeoutSeconds = 2;
// Connections waiting for a thread; beyond, the listener waits before it accepts another.
constexpr std::size_t kQueuedConnections = 256;
constexpr time_t kKeepAliveSeconds = 5;
// The calls kept for the tests and /_control/calls: the last ones only, so that a stand-in left
// running does not grow without bound.
constexpr std::size_t kRecordedCalls = 10000;
// Reads of records share one read transaction while they follow each other: it ends after this
// long without a read, or this long after it began, so that a writer of another connection
// waits little.
constexpr std::chrono::milliseconds kReadIdle{10};
constexpr std::chrono::milliseconds kReadHold{100};

// A request the stand-in refuses before touching a base.
struct BadRequest : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Splits a path after its leading slash: "/root/Auth" gives "root" and "Auth", and "/root/" gives
// "root" and an empty text. "/" gives one empty segment and an empty path none, so callers test
// the count before they index.
std::vector<std::string> Segments(const std::string& path)
{
    std::vector<std::string> out;
    std::size_t start = 1;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        out.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return out;
}

// Keeps the order and the duplicates of the query: "?a=1&b" gives a with "1" and b with an empty
// value. Just the first "=" of a pair separates, so "a=b=c" gives a with "b=c".
data::THttpParams ParamsOf(std::string_view query)
{
    if (query.starts_with('?')) {
        query.remove_prefix(1);
    }
    data::THttpParams params;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const auto pair = query.substr(0, amp);
        const auto equal = pair.find('=');
        // Decoding comes after the split, so that an encoded "&" or "=" stays part of its value;
        // the true argument turns "+" into a space.
        params.emplace_back(httplib::detail::decode_url(std::string(pair.substr(0, equal)), true),
                            equal == std::string_view::npos
                                ? std::string()
                                : httplib::detail::decode_url(std::string(pair.substr(equal + 1)), true));
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    }
    return params;
}

// Taken from the raw target, still encoded and with its "?", because ParamsOf does the decoding
// itself.
std::string QueryOf(const httplib::Request& request)
{
    const auto at = request.target.find('?');
    return at == std::string::npos ? std::string() : request.target.substr(at);
}

void Answer(httplib::Response& response, const ServiceAnswer& answer)
{
    response.status = answer.Status;
    response.set_content(answer.Body, answer.ContentType.c_str());
}

// The model follows from the root's name: three names have their own, any other root gets the
// general one. It is used when no factory was given, and also when a given factory returns null
// for a root.
std::shared_ptr<const data::TSQLModel> DefaultModel(const std::string& root)
{
    if (root == "root") {
        return data::CreateDirectoryModel(root);
    }
    if (root == kReference) {
        return session::CreateModelBaseParametrage(root);
    }
    if (root == "mail") {
        return session::ModelMail();
    }
    return data::CreateModelArdela(root);
}

// An unknown table throws BadRequest, which Handle turns into a 400; the reference returned
// belongs to the model.
const data::TSQLRecordProperties& PropsOf(const data::TSQLModel& model, const std::string& table)
{
    const int index = model.GetTableIndex(table);
    if (index < 0) {
        throw BadRequest("Table " + table + " inconnue dans le modèle");
    }
    return model.Props(static_cast<std::size_t>(index));
}

data::TID IdOf(const std::string& text)
{
    try {
        std::size_t used = 0;
        const data::TID id = std::stoll(text, &used);
        // stoll stops at the first character that is no digit: "12abc" uses 2 of 5 characters and
        // is refused. Zero and negative numbers fail the second test, and a number too large
        // throws and ends in the same refusal.
        if (used == text.size() && id > 0) {
            return id;
        }
    } catch (const std::exception&) {
    }
    throw BadRequest("Identifiant invalide : " + text);
}

// A body of JSON, its nesting bounded as every reader of outside JSON bounds it.
ordered_json ParseBody(const std::string& body)
{
    auto json = data::ParseOutsideOrderedJson(body);
    // The parser reports bad text by a discarded value, which has to be tested before any member
    // is read.
    if (json.is_discarded()) {
        throw BadRequest("Requête JSON invalide ou trop imbriquée");
    }
    return json;
}

// The steps of a control fault: [{"status":2,"progression":40,"niveau":0}, ...] as ordinals.
std::vector<GenerationStep> GenerationOf(const ordered_json& fault)
{
    std::vector<GenerationStep> steps;
    if (!fault.contains("generation")) {
        return steps;
    }
    for (const auto& step : fault.at("generation")) {
        // A step may leave its members out: the status is then 2, and the level and the
        // progression are 0.
        const int status = step.value("status", 2);
        const int niveau = step.value("niveau", 0);
        // Checked before the casts, so that no value outside the two enumerations reaches a row.
        if (status < 0 || status > static_cast<int>(foundation::TStatusGeneration::sgException) ||
            niveau < 0 || niveau > static_cast<int>(foundation::TNiveauErreur::neError)) {
            throw BadRequest("Étape de génération invalide");
        }
        steps.push_back({static_cast<foundation::TStatusGeneration>(status), step.value("progression", 0),
                         static_cast<foundation::TNiveauErreur>(niveau)});
    }
    return steps;
}

// SQL sent by a client stays in its base: no other file attached or written, no setting of the
// connection changed. The table-info pragmas name a table and only read.
int Authorize(void* /*unused*/, int action, const char* first, const char* second, const char* /*unused*/,
              const char* /*unused*/)
{
    static constexpr std::array<std::string_view, 5> kReadingPragmas = {
        "TABLE_INFO", "TABLE_XINFO", "INDEX_LIST", "INDEX_INFO", "FOREIGN_KEY_LIST"};
    switch (action) {
    case SQLITE_ATTACH:
        // a plain VACUUM attaches a temporary base of no name
        return first != nullptr && *first == '\0' ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_DETACH:
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        if (second == nullptr || std::find(kReadingPragmas.begin(), kReadingPragmas.end(),
                                           foundation::Majuscule(first)) != kReadingPragmas.end()) {
            return SQLITE_OK;
        }
        return SQLITE_DENY;
    default:
        return SQLITE_OK;
    }
}

// What a query of a base that only the operator writes may do: read (the table-info pragmas
// included), as the connection's own check allows.
int AuthorizeLecture(void* refus, int action, const char* first, const char* second, const char* base,
                     const char* trigger)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
    case SQLITE_PRAGMA:
        return Authorize(nullptr, action, first, second, base, trigger);
    default:
        *static_cast<bool*>(refus) = true;
        return SQLITE_DENY;
    }
}

// The read-only check on the base's connection until the guard ends; the connection's own check
// comes back after.
class AutorisationLecture {
public:
    explicit AutorisationLecture(data::TSQLRestLocal& base) : base_(base)
    {
        sqlite3_set_authorizer(base_.DB().Handle(), &AuthorizeLecture, &refus_);
        // SQLite asks the authorizer while it compiles a statement and not when it runs it.
        // Emptying the cache makes the text compile again under the check now in force; the
        // destructor does the same for the way back.
        base_.DB().FlushStatementCache();
    }
    ~AutorisationLecture()
    {
        sqlite3_set_authorizer(base_.DB().Handle(), &Authorize, nullptr);
        base_.DB().FlushStatementCache();
    }
    // Not copyable, because the connection holds the address of this object's flag and a copy's
    // destructor would lift the check too early.
    AutorisationLecture(const AutorisationLecture&) = delete;
    AutorisationLecture& operator=(const AutorisationLecture&) = delete;
    bool Refus() const { return refus_; }

private:
    data::TSQLRestLocal& base_;
    bool refus_ = false;
};

// Secrets never stay in the recorded calls.
data::THttpParams MaskedParams(data::THttpParams params)
{
    for (auto& [name, value] : params) {
        if (foundation::Majuscule(name).find("PASSWORD") != std::string::npos) {
            value = "***";
        }
    }
    return params;
}

// ID and the columns that the store sets on a write.
ordered_json StampsOf(const data::TSQLRecord& record, const data::TSQLRecordProperties& props, bool withID)
{
    std::vector<std::size_t> columns;
    for (const auto& column : props.Columns()) {
        if (&column == props.VersionColumn() ||
            (props.IsTimed() && (column.Name() == "Created" || column.Name() == "Modified"))) {
            columns.push_back(props.PositionOf(column));
        }
    }
    return RestWire::Row(props, withID ? record.ID : 0, columns, props.SqlValuesOf(record, columns));
}

} // namespace

// The first of several parameters of the same name wins. A missing parameter and an empty one look
// the same to the caller.
std::string ServiceCall::Param(const std::string& name) const
{
    for (const auto& [key, value] : Params) {
        if (key == name) {
            return value;
        }
    }
    return {};
}

ServiceAnswer ServiceAnswer::Result(const ordered_json& result)
{
    return {200, ordered_json{{"result", result}}.dump(), kJson};
}

ServiceAnswer ServiceAnswer::Text(std::string body, int status)
{
    return {status, std::move(body), "text/plain; charset=utf-8"};
}

ServiceAnswer ServiceAnswer::Error(int status, const std::string& message)
{
    return {status, ordered_json{{"errorCode", status}, {"errorText", message}}.dump(), kJson};
}

// The working state behind the server. Handle keeps the mutex for a whole request, so requests run
// one after the other, and helpers such as Base, SessionUser and EndRead expect it to be held
// already. It is given up during a request just where an injected fault waits on a condition
// variable.
struct StandinServer::State {
    struct Registered {
        Service service;
        bool needsSession;
    };
    // A session serves the root it logged in on only.
    struct Session {
        std::string user;
        std::string root;
        // Renewed by each request that SessionUser accepts, so the time-out counts from the last
        // use and not from the login.
        std::chrono::steady_clock::time_point lastUse;
    };

    StandinServer& owner;
    ModelFactory models;
    StandinUsers users;
    std::unique_ptr<httplib::Server> server;
    foundation::ListenerThread listener;
    std::mutex mutex;
    // Wakes requests that a silent or delayed fault holds back, when the server stops.
    std::condition_variable held;
    bool stopping = false;
    // Stores opened so far, by root. They stay open, and pointers into them stay valid, because an
    // entry is erased just when its file turned out to be missing.
    std::map<std::string, std::unique_ptr<data::TSQLRestLocal>> bases;
    std::map<std::string, Registered> services;
    std::deque<RecordedCall> calls; // the last kRecordedCalls
    // Keyed by the full request path, root included, as are the scripted generations below.
    std::map<std::string, Fault> faults;
    std::map<std::string, std::vector<GenerationStep>> generationFaults;
    // The generation requests being stepped, by root and row ID: the steps and the next one.
    std::map<std::pair<std::string, data::TID>, std::pair<std::vector<GenerationStep>, std::size_t>>
        generations;
    std::map<std::string, Session> sessions;
    // The server's store, which keeps who wrote each row of the mail relay (root, table, ID): a
    // session's user, or the connection of a client without one; each reads and changes its own
    // rows only, across restarts.
    std::unique_ptr<data::TSQLRestLocal> store;
    std::chrono::seconds timeout{3600};
    bool control = false;
    HeaderDeadline deadline;
    std::chrono::milliseconds headerDeadline{10000};
    // The base whose read transaction is held, none in autocommit (see kReadIdle).
    data::TSQLRestLocal* reading = nullptr;
    std::chrono::steady_clock::time_point readingSince;
    std::chrono::steady_clock::time_point lastRead;
    std::condition_variable readHeld;
    // Runs CloseIdleReads from Start until Stop, which joins it.
    std::thread readCloser;

    // Reads the root folder from the owner while the owner is still being constructed, so the
    // owner's folder has to be initialised before this state.
    State(StandinServer& standin, ModelFactory factory, const std::optional<TlsFiles>& tls)
        : owner(standin), models(factory ? std::move(factory) : DefaultModel), users(standin.Root())
    {
        if (!tls) {
            server = std::make_unique<httplib::Server>();
            return;
        }
        auto secure = std::make_unique<httplib::SSLServer>(tls->Certificate.c_str(), tls->PrivateKey.c_str());
        // The library's constructor does not throw on a bad certificate or key; without this test
        // the failure would show later, when the server is asked to listen.
        if (!secure->is_valid()) {
            throw data::EQDConnection("Certificat ou clé du serveur de test illisible");
        }
        server = std::move(secure);
    }

    // Returns the open store of a root, opening it on first use, or null when the name or the file
    // does not fit. The mutex must be held.
    data::TSQLRestLocal* Base(const std::string& root)
    {
        static const foundation::Regex kRoot("[A-Za-z0-9_-]+");
        // The whole name must match, so one with a slash or a dot gives no base and no path
        // outside the folder is built from it.
        if (!kRoot.FullMatch(root)) {
            return nullptr;
        }
        // This creates an empty slot. It has to be erased again when there is no file, or each
        // wrong name asked for would stay in the map.
        auto& base = bases[root];
        if (!base) {
            const auto file = owner.Root() / (root + ".s3db");
            std::error_code error; // a name too long for the system is no base either
            // A null model from the factory means that it leaves this root to the defaults. The
            // reference base is created just on that way.
            auto model = models(root);
            if (!model) {
                model = DefaultModel(root);
                // the reference base is made from the shipped data on first use
                if (root == kReference && !std::filesystem::exists(file, error)) {
                    session::CreeBaseParametrage(file.string(), session::DossierDonneesReference());
                }
            }
            if (!std::filesystem::is_regular_file(file, error)) {
                bases.erase(root);
                return nullptr;
            }
            base = std::make_unique<data::TSQLRestLocal>(file.string(), std::move(model), true);
            base->CreateMissingTables();
            sqlite3_set_authorizer(base->DB().Handle(), Authorize, nullptr);
        }
        return base.get();
    }

    // A read of records: inside the held read transaction of its base. SQLite then takes its
    // shared lock once for many reads instead of locking and checking the file for each; while
    // it is held no other connection can commit, so what is read is never stale.
    void HoldRead(data::TSQLRestLocal& base)
    {
        const auto now = std::chrono::steady_clock::now();
        // One read transaction is held at a time. A read of another base ends the current one, and
        // so does a read more than 100 ms after it began, even if reads have followed each other
        // without a pause.
        if (reading != nullptr && (reading != &base || now - readingSince > kReadHold)) {
            EndRead();
        }
        // A store that is already in a transaction is left alone: SQLite refuses a BEGIN inside
        // another.
        if (reading == nullptr && !base.InTransaction()) {
            base.DB().Begin();
            reading = &base;
            readingSince = now;
            // The closing thread sleeps without a time limit while nothing is held; it needs this
            // signal to start counting.
            readHeld.notify_all();
        }
        lastRead = now;
    }

    // Back to autocommit before anything that writes or hands the base out.
    void EndRead()
    {
        if (reading != nullptr) {
            // The pointer is cleared before the commit, so that a commit that throws does not
            // leave the base marked as held.
            data::TSQLRestLocal* base = std::exchange(reading, nullptr);
            base->DB().Commit();
        }
    }

    // The thread that ends a held read transaction once the reads stop.
    void CloseIdleReads()
    {
        std::unique_lock lock(mutex);
        while (!stopping) {
            if (reading == nullptr) {
                readHeld.wait(lock);
                continue;
            }
            // The earlier of two limits. With a start at 0 ms and a last read at 30 ms it is 40
            // ms; with a last read at 95 ms it is 100 ms and not 105.
            const auto fin = std::min(lastRead + kReadIdle, readingSince + kReadHold);
            if (std::chrono::steady_clock::now() < fin) {
                // Gives the mutex up while it waits. Reads may come in the meantime, so the loop
                // works the limit out again after each wake-up.
                readHeld.wait_until(lock, fin);
                continue;
            }
            try {
                EndRead();
            } catch (const std::exception&) {
                // a read-only transaction that does not commit holds nothing to keep
                reading = nullptr;
            }
        }
    }

    // Applies a fault of the path; true when the request is answered by it.
    bool Faulted(std::unique_lock<std::mutex>& lock, const std::string& path, const data::THttpParams& params,
                 httplib::Response& response)
    {
        if (const auto scripted = generationFaults.find(path); scripted != generationFaults.end()) {
            // Moved out and erased at once: a script serves one request, and the next one on this
            // path runs normally.
            const auto steps = std::move(scripted->second);
            generationFaults.erase(scripted);
            AcceptGeneration(path, params, steps, response);
            return true;
        }
        const auto found = faults.find(path);
        if (found == faults.end()) {
            return false;
        }
        // A copy, because the entry may be erased on the next line while its settings are still
        // needed.
        const Fault fault = found->second;
        // A count of 2 serves two requests. A count of 1 or less serves one, as the test comes
        // after the decrement.
        if (--found->second.Count <= 0) {
            faults.erase(found);
        }
        if (fault.Silent) {
            // The wait releases the mutex, so the server goes on with other requests while this
            // client gets no answer. Stop ends the wait, and the 503 lets the thread finish.
            held.wait(lock, [&] { return stopping; });
            response.status = 503;
            return true;
        }
        if (fault.Delay.count() > 0) {
            // A delay can be combined with the outcomes below. Alone it ends in `return false`,
            // and the request is then handled normally, just later. Stop cuts the delay short.
            held.wait_for(lock, fault.Delay, [&] { return stopping; });
        }
        if (fault.Status != 0) {
            Answer(response, ServiceAnswer::Error(fault.Status, "Erreur simulée"));
            return true;
        }
        if (fault.NoResult) {
            Answer(response, {200, "{}", kJson});
            return true;
        }
        if (fault.Empty) {
            Answer(response, {200, "", kJson});
            return true;
        }
        return false;
    }

    // Answers a scripted generation request without running one: it stores the steps under the
    // root and the row's ID, for the later reads of that row to play. A missing or invalid ID
    // gives a 400 and stores nothing.
    void AcceptGeneration(const std::string& path, const data::THttpParams& params,
                          const std::vector<GenerationStep>& steps, httplib::Response& response)
    {
        const auto segments = Segments(path);
        std::string id;
        for (const auto& [name, value] : params) {
            if (name == "IDParametreGeneration") {
                // No break here, so the last of several values counts.
                id = value;
            }
        }
        try {
            generations[{segments.at(0), IdOf(id)}] = {steps, 0};
        } catch (const std::exception&) {
            Answer(response, ServiceAnswer::Error(400, "Demande de génération sans identifiant"));
            return;
        }
        Answer(response, ServiceAnswer::Result(""));
    }

    // A read of a stepped request's row first moves the row to its next step.
    void StepGeneration(data::TSQLRestLocal& base, const std::string& root, data::TID id)
    {
        const auto found = generations.find({root, id});
        data::TSQLParametreGeneration row;
        if (found == generations.end() || !base.Retrieve(id, row)) {
            return;
        }
        auto& [steps, next] = found->second;
        // After the last step the row stays there: with two steps, the reads show the first, the
        // second, then the second again. The list must not be empty, or the subtraction would wrap
        // around; both ways of adding a script refuse an empty one.
        const GenerationStep& step = steps[std::min(next, steps.size() - 1)];
        ++next;
        row.Status = step.Status;
        row.Progression = step.Progression;
        row.NiveauErreurGeneration = step.Niveau;
        // Written to the base and not just put into the answer, so that other readers of the row
        // see the same progress.
        base.Update(row, {"Status", "Progression", "NiveauErreurGeneration"});
    }

    // The user of the request's session on the request's root, none when it has no valid one.
    std::optional<std::string> SessionUser(const httplib::Request& request)
    {
        const auto segments = Segments(request.path);
        const std::string header = request.get_header_value("Authorization");
        if (!header.starts_with("Bearer ")) {
            return std::nullopt;
        }
        // 7 is the length of "Bearer " with its space; the rest is the token.
        const auto found = sessions.find(header.substr(7));
        // A token used on another root counts as no session there, but it is kept and stays valid
        // on its own root.
        if (found == sessions.end() || segments.empty() || found->second.root != segments[0]) {
            return std::nullopt;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - found->second.lastUse > timeout) {
            sessions.erase(found);
            return std::nullopt;
        }
        // With the default of 3600 seconds, a request at second 3000 keeps the session alive until
        // second 6600.
        found->second.lastUse = now;
        return found->second.user;
    }

    // Whether a request to that service of that base may run without a session: a base whose
    // model has no user table is served without login, as the client expects.
    bool IsOpen(data::TSQLRestLocal& base, const std::string& name) const
    {
        const auto registered = services.find(name);
        // A service registered on this server decides by its own flag; the server layer's registry
        // is asked just for names that are not registered here.
        const bool sansSession = registered != services.end()
                                     ? !registered->second.needsSession
                                     : server::TServiceRegistry::Instance().SansSession(name);
        // The name of a table is never open in a base with users, even when a service of the same
        // name runs without a session.
        return !data::HasAuthUserTable(base.Model()) || (sansSession && base.Model().GetTableIndex(name) < 0);
    }

    // Large bodies are read only for a session or an open service; the others answer 413 before.
    bool Admits(const httplib::Request& request)
    {
        // A declared length of 65,536 bytes passes at once and 65,537 needs a session or an open
        // service. A transfer encoding announces no length to trust this test with, so it goes to
        // the second check whatever its size.
        if (!request.has_header("Transfer-Encoding") &&
            request.get_header_value<std::uint64_t>("Content-Length") <= kMaxBodyBeforeLogin) {
            return true;
        }
        // Locked here and released before Handle locks again for the same request.
        std::lock_guard lock(mutex);
        const auto segments = Segments(request.path);
        auto* base = segments.size() >= 2 ? Base(segments[0]) : nullptr;
        return base != nullptr && (IsOpen(*base, segments[1]) || SessionUser(request));
    }

    void Handle(const httplib::Request& request, httplib::Response& response)
    {
        // Held until the answer is built. Requests therefore never interleave on a base, and a
        // slow service delays the others.
        std::unique_lock lock(mutex);
        // Control requests are served before the recording and the faults, so a test that reads
        // the calls or sets a fault does not find its own request in the list.
        if (control && request.path.starts_with("/_control/")) {
            try {
                Control(request, response);
            } catch (const std::exception& e) {
                Answer(response, ServiceAnswer::Error(400, e.what()));
            }
            return;
        }
        // The header, when present, replaces the query altogether; the two are not merged.
        const auto params = request.has_header("X-ArDeLa-Parametres")
                                ? ParamsOf(request.get_header_value("X-ArDeLa-Parametres"))
                                : ParamsOf(QueryOf(request));
        if (calls.size() == kRecordedCalls) {
            calls.pop_front();
        }
        // Recorded before the faults apply, so that calls answered by a fault, refused or failing
        // later are in the list too.
        calls.push_back({request.method, request.path, MaskedParams(params), request.remote_port});
        if (Faulted(lock, request.path, params, response)) {
            return;
        }
        // The handlers are tried from top to bottom: the specific types have to stand before
        // std::exception, which would answer 500 for them as well. A stale copy is the one
        // connection error with its own status, 409.
        try {
            Answer(response, Route(request, params));
        } catch (const BadRequest& e) {
            Answer(response, ServiceAnswer::Error(400, e.what()));
        } catch (const server::ERequeteService& e) {
            Answer(response, ServiceAnswer::Error(400, e.what()));
        } catch (const nlohmann::json::exception& e) {
            Answer(response, ServiceAnswer::Error(400, std::string("Requête JSON invalide : ") + e.what()));
        } catch (const server::EDroitTable& e) {
            Answer(response, ServiceAnswer::Error(403, e.what()));
        } catch (const data::EQDConnection& e) {
            Answer(response, ServiceAnswer::Error(e.code() == data::kCodeCopiePerimee ? 409 : 500, e.what()));
        } catch (const std::exception& e) {
            Answer(response, ServiceAnswer::Error(500, e.what()));
        }
    }

    // Chooses what serves a request, in an order that matters: first what needs no session, then
    // the session check, then the mail relay's refusals and the rights, and last tables, SQL and
    // services. Refusals are either returned as answers or thrown for Handle to translate.
    ServiceAnswer Route(const httplib::Request& request, const data::THttpParams& params)
    {
        const auto segments = Segments(request.path);
        if (segments.size() < 2) {
            return ServiceAnswer::Error(404, "Chemin inconnu");
        }
        const std::string& root = segments[0];
        const std::string& name = segments[1];
        auto* base = Base(root);
        if (base == nullptr) {
            return ServiceAnswer::Error(404, "Base " + root + " inconnue");
        }
        // The user is still empty here; it is filled in once the session has been looked up.
        ServiceCall call{request.method, root, name, params, request.body, {}};
        // the row of a stepped generation request is written on its read
        if (request.method == "GET" && base->Model().GetTableIndex(name) >= 0 &&
            &PropsOf(base->Model(), name).Table() != &data::TSQLParametreGeneration::StaticClass()) {
            HoldRead(*base);
        } else {
            EndRead();
        }
        if (name == "TimeStamp") {
            return ServiceAnswer::Text(foundation::DateTimeToISO8601(foundation::Now()));
        }
        // the users of "users.json"; the others are those of the base, checked by the server
        if (name == "GetHassPassword" && users.Knows(call.Param("LogonName"))) {
            return StandinLogon(*base, call.Param("LogonName"), call.Param("Password"));
        }
        if (name == "Auth" && request.method == "POST") {
            return Login(*base, root, request.body);
        }
        const auto registered = services.find(name);
        const auto user = SessionUser(request);
        if (!user && !IsOpen(*base, name)) {
            return ServiceAnswer::Error(401, "Session inconnue ou expirée");
        }
        call.User = user.value_or(std::string());
        // Logging out reaches this line without a user just on an open base; it then has nothing
        // to erase and still succeeds.
        if (name == "Auth" && request.method == "DELETE") {
            if (user) {
                sessions.erase(request.get_header_value("Authorization").substr(7));
            }
            return ServiceAnswer::Result(true);
        }
        if (IsMailRelay(*base)) {
            if (auto refused = RelayRefusal(*base, request, segments, call, user)) {
                return *refused;
            }
        }
        // True for the requests that reach tables directly, by name, batch or SQL. Named services
        // are left out of the table rights computed below.
        const bool generique =
            base->Model().GetTableIndex(name) >= 0 ||
            ((name == "Batch" || name == "Execute" || name == "Query") && request.method == "POST");
        // the rights of the session's user on the tables of a member base; a logon of
        // "users.json" that is no user of the base is the stand-in's operator
        const bool operateur = user && users.Knows(*user) && !server::UtilisateurAuth(*base, *user);
        // Null means that no table rights are checked here: for a named service, for a request
        // without a user and for the operator. The code below tests the pointer before each use.
        const auto droits =
            generique && user && !operateur ? server::TDroitsTables::Pour(*base, *user) : nullptr;
        // a base that keeps no users (the reference base) is read by anyone and written by the
        // server's operator only: nobody else can be told from anybody
        const bool lectureSeule =
            generique && !operateur && !data::HasAuthUserTable(base->Model()) && !IsMailRelay(*base);
        // Query passes this point although it carries SQL; it runs further down under
        // AutorisationLecture, which refuses writes while SQLite compiles them.
        if (lectureSeule && (name == "Batch" || name == "Execute" ||
                             (base->Model().GetTableIndex(name) >= 0 && request.method != "GET"))) {
            return ServiceAnswer::Error(403,
                                        "La base " + root + " ne s'écrit que par l'opérateur du serveur");
        }
        if (base->Model().GetTableIndex(name) >= 0) {
            auto answer = Records(*base, request, segments, droits.get());
            // The owner can be noted just after the insertion, when the ID is known. The 201
            // answer carries it, as Records asks StampsOf for it.
            if (IsMailRelay(*base) && request.method == "POST" && answer.Status == 201) {
                server::NoteProprietaireMail(Store(), root, name,
                                             ordered_json::parse(answer.Body).at("ID").get<data::TID>(),
                                             RelayOwner(request, user));
            }
            // Two segments mean a list. A single row was already checked by RelayRefusal before it
            // was read.
            if (IsMailRelay(*base) && request.method == "GET" && segments.size() == 2) {
                return OwnRows(root, name, answer, RelayOwner(request, user));
            }
            return answer;
        }
        if (name == "Tables") {
            return ServiceAnswer::Result(base->TableNames());
        }
        if (name == "Batch" && request.method == "POST") {
            const auto batch = RestWire::BatchOf(*base, ParseBody(request.body));
            if (batch && droits) {
                // The whole batch is checked before any of it is sent to the base.
                droits->VerifieLot(*batch);
            }
            return ServiceAnswer::Result(batch ? base->BatchSend(*batch) : std::vector<data::TID>());
        }
        if ((name == "Execute" || name == "Query") && request.method == "POST") {
            // Both guards are declared outside the try block, so the check they install holds
            // while the SQL runs and its refusal can still be read in the handler.
            std::optional<server::TDroitsTables::TGardeSQL> garde;
            std::optional<AutorisationLecture> lecture;
            if (droits) {
                garde.emplace(*droits, Authorize, name == "Execute");
            } else if (lectureSeule) {
                lecture.emplace(*base);
            }
            try {
                if (name == "Execute") {
                    base->Execute(request.body);
                    return ServiceAnswer::Result(true);
                }
                // The expanded form is the default; just the value "0" turns it off.
                return {200, base->ExecuteJson(request.body, call.Param("expanded") != "0"), kJson};
            } catch (const data::EQDConnection&) {
                // A refusal by an authorizer arrives as an ordinary SQL error, which would give a
                // 500. Asking the guards turns it into a rights error and a 403, and any other
                // error goes on unchanged.
                if (droits && !droits->Refus().empty()) {
                    throw server::EDroitTable(droits->Refus());
                }
                if (lecture && lecture->Refus()) {
                    throw server::EDroitTable("La base " + root +
                                              " ne s'écrit que par l'opérateur du serveur");
                }
                throw;
            }
        }
        // Services registered on this server come before the shared ones, so a test can replace
        // one by registering the same name.
        if (registered != services.end()) {
            return registered->second.service(call, *base);
        }
        return ServeurService(owner.Root(), call, *base);
    }

    // The central mail relay's root: its model is the relay's, without users.
    static bool IsMailRelay(data::TSQLRestLocal& base)
    {
        return base.Model().GetTableIndex(session::TSQLMail::StaticClass()) >= 0 &&
               !data::HasAuthUserTable(base.Model());
    }

    static std::string RelayOwner(const httplib::Request& request, const std::optional<std::string>& user)
    {
        // Without a session, the client is known by its address and port. A new connection usually
        // has a new port and so counts as another writer.
        return user ? "session " + *user
                    : "client " + request.remote_addr + ":" + std::to_string(request.remote_port);
    }

    data::TSQLRestLocal& Store()
    {
        // Opened on first need, so a server that never serves the mail relay does not open this
        // store.
        if (!store) {
            store = server::OuvreStoreServeur(owner.Root());
        }
        return *store;
    }

    bool Owns(const std::string& root, const std::string& table, data::TID id, const std::string& writer)
    {
        return server::EstProprietaireMail(Store(), root, table, id, writer);
    }

    // What the relay refuses before the request runs: a row of another writer (as if there were
    // none), SQL, batches, a list without a session, and a line break in a header of the mail.
    std::optional<ServiceAnswer> RelayRefusal(data::TSQLRestLocal& base, const httplib::Request& request,
                                              const std::vector<std::string>& segments,
                                              const ServiceCall& call, const std::optional<std::string>& user)
    {
        const std::string& root = segments[0];
        const std::string& name = segments[1];
        const std::string writer = RelayOwner(request, user);
        if (name == "Batch" || name == "Execute" || name == "Query") {
            return ServiceAnswer::Error(403, "Requête refusée par le relais de courriel");
        }
        if (name == "envoiMail") {
            const std::string id = call.Param("ID");
            if (!id.empty() &&
                std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                id.size() < 19 && !Owns(root, "Mail", std::stoll(id), writer)) {
                return ServiceAnswer::Error(404, "Mail " + id + " inconnu");
            }
            return std::nullopt;
        }
        if (base.Model().GetTableIndex(name) < 0) {
            return std::nullopt;
        }
        if (segments.size() >= 3) {
            // The same text and status as for a missing row, so the answer does not tell that
            // another writer's row exists.
            if (!Owns(root, name, IdOf(segments[2]), writer)) {
                return ServiceAnswer::Error(404, "Enregistrement introuvable");
            }
        } else if (request.method == "GET" && !user) {
            return ServiceAnswer::Error(403, "Le relais de courriel ne montre ses mails qu'à une session");
        }
        if (request.method == "POST" || request.method == "PUT") {
            if (segments.size() == 4) {
                return std::nullopt; // the bytes of an attachment
            }
            const auto& props = PropsOf(base.Model(), name);
            auto record = data::TSQLRecord::CreateOf(props.Table());
            // The record is filled just to be examined and is then dropped; Records reads the same
            // body again for the real write.
            RestWire::Fill(ParseBody(request.body), props, *record);
            if (const auto* mail = dynamic_cast<const session::TSQLMail*>(record.get())) {
                server::VerifieEnTetesMail(*mail);
            } else if (const auto* piece = dynamic_cast<const session::TSQLPiece*>(record.get())) {
                server::VerifieEnTeteMail("NomFichier", piece->NomFichier);
                if (request.method == "POST" && !Owns(root, "Mail", piece->IDMail.value, writer)) {
                    return ServiceAnswer::Error(404,
                                                "Mail " + std::to_string(piece->IDMail.value) + " inconnu");
                }
            }
        }
        return std::nullopt;
    }

    // The rows of a list that the caller wrote.
    ServiceAnswer OwnRows(const std::string& root, const std::string& table, ServiceAnswer answer,
                          const std::string& writer)
    {
        ordered_json rows = ordered_json::array();
        // Goes through the rows of the list already made, asks the store for each ID and rebuilds
        // the body from those that belong to the writer, in their order.
        for (auto& row : ordered_json::parse(answer.Body)) {
            if (Owns(root, table, row.at("ID").get<data::TID>(), writer)) {
                rows.push_back(std::move(row));
            }
        }
        answer.Body = rows.dump();
        return answer;
    }

    // The hash of a user of "users.json" for its password; refusals count as the server's do.
    ServiceAnswer StandinLogon(data::TSQLRestLocal& base, const std::string& user,
                               const std::string& password)
    {
        // The lock is tested before the password, so a locked logon is refused even with the right
        // one, and that attempt is not counted.
        if (server::EstBloque(owner.Root(), user)) {
            return ServiceAnswer::Error(403, "Compte bloqué");
        }
        const auto hash = users.HashOf(user, password);
        if (!hash) {
            server::CompteRefus(base, owner.Root(), user);
            return ServiceAnswer::Error(403, "Utilisateur refusé");
        }
        // A success clears the refusals counted so far, so that just an unbroken series of them
        // leads to a lock.
        server::LeveBlocage(owner.Root(), user);
        return ServiceAnswer::Text(*hash);
    }

    ServiceAnswer Login(data::TSQLRestLocal& base, const std::string& root, const std::string& body)
    {
        const auto json = ParseBody(body);
        // A missing member or one of another type throws a JSON exception, which Handle answers
        // with 400 and not as a refused login.
        const auto user = json.at("UserName").get<std::string>();
        const auto& hash = json.at("PasswordHashed").get_ref<const std::string&>();
        bool accepted = false;
        // A user of the base is judged by the server's own code, which gets the folder as well.
        // For a user of "users.json" the lock and the count are handled here; when locked,
        // `accepted` stays false and nothing more is counted.
        if (!users.Knows(user)) {
            accepted = server::AccepteConnexion(base, owner.Root(), user, hash);
        } else if (!server::EstBloque(owner.Root(), user)) {
            accepted = users.Accepts(user, hash);
            if (accepted) {
                server::LeveBlocage(owner.Root(), user);
            } else {
                server::CompteRefus(base, owner.Root(), user);
            }
        }
        if (!accepted) {
            return ServiceAnswer::Error(403, "Utilisateur refusé");
        }
        const std::string token = foundation::ChaineAleatoire(40);
        // The root is stored with the token, which is what ties the session to the base it was
        // opened on. A second login gets a token of its own and leaves the first valid.
        sessions[token] = {user, root, std::chrono::steady_clock::now()};
        return ServiceAnswer::Result(
            ordered_json{{"Session", token}, {"Timeout", timeout.count()}, {"UserName", user}});
    }

    // Maps path and method to the store: two segments are a list or an insertion, three a single
    // row, four one binary column of a row. `droits` is null when no rights apply. The checks
    // stand before the store calls, so a refusal thrown by them leaves the row untouched.
    ServiceAnswer Records(data::TSQLRestLocal& base, const httplib::Request& request,
                          const std::vector<std::string>& segments, server::TDroitsTables* droits)
    {
        using server::TAccesTable;
        const auto& props = PropsOf(base.Model(), segments[1]);
        const std::string& method = request.method;
        if (segments.size() == 2 && method == "GET") {
            return List(base, props, ParamsOf(QueryOf(request)), droits);
        }
        if (segments.size() == 2 && method == "POST") {
            auto record = data::TSQLRecord::CreateOf(props.Table());
            const auto names = RestWire::Fill(ParseBody(request.body), props, *record);
            // The limit is 2^58, so 288230376151711743 is the highest ID accepted. Zero is allowed
            // and means that the client did not choose one.
            if (record->ID < 0 || record->ID >= kIdLimit) {
                throw BadRequest("Identifiant invalide : " + std::to_string(record->ID));
            }
            if (droits != nullptr) {
                droits->VerifieAjout(props, Ecrites(props, *record, names));
            }
            // The last argument is true just when the body named an ID.
            base.Add(*record, !names.empty(), record->ID != 0);
            return {201, StampsOf(*record, props, true).dump(), kJson};
        }
        if (segments.size() < 3 || segments.size() > 4) {
            throw BadRequest("Chemin d'enregistrement invalide");
        }
        // From here on the path names a row, and an invalid ID throws before any right is looked
        // at.
        const data::TID id = IdOf(segments[2]);
        if (droits != nullptr && method == "GET") {
            droits->VerifieLue(props, id);
        } else if (droits != nullptr && method == "DELETE") {
            droits->VerifieSuppression(props, id);
        } else if (droits != nullptr && segments.size() == 4) {
            // The new value of a binary column is not passed to the check, just the column's name.
            droits->VerifieEdition(props, id, {{segments[3], std::nullopt}});
        }
        if (segments.size() == 4) {
            if (method == "PUT") {
                base.UpdateBlob(props.Table(), id, segments[3], data::ToBytes(request.body));
                return ServiceAnswer::Result(true);
            }
            return {200, data::FromBytes(base.RetrieveBlob(props.Table(), id, segments[3])),
                    "application/octet-stream"};
        }
        auto record = data::TSQLRecord::CreateOf(props.Table());
        if (method == "GET") {
            if (&props.Table() == &data::TSQLParametreGeneration::StaticClass()) {
                // Before the row is read, so that the answer shows the step just reached and not
                // the one before.
                StepGeneration(base, segments[0], id);
            }
            if (!base.Retrieve(id, *record)) {
                return ServiceAnswer::Error(404, "Enregistrement introuvable");
            }
            // All the columns travel, whatever their value, except that binary ones are left to
            // the four-segment path by the false argument's selection.
            return {200, RestWire::Row(*record, props, props.ColumnPositions({}, false)).dump(), kJson};
        }
        if (method == "PUT") {
            const auto names = RestWire::Fill(ParseBody(request.body), props, *record);
            if (names.empty()) {
                throw BadRequest("Aucune colonne à modifier");
            }
            if (droits != nullptr) {
                // Two sectors count when a row moves: the one it is in, checked from its ID, and
                // the one the body sends it to, checked next. A body without a sector leaves the
                // second at zero or below and needs no further right.
                droits->VerifieEdition(props, id, Ecrites(props, *record, names));
                if (const auto secteur = server::TDroitsTables::SecteurDuRecord(props, *record);
                    secteur > 0) {
                    droits->Verifie(props, TAccesTable::Edition, secteur); // the sector it moves to
                }
            }
            // Set after the body was read, so the ID of the path wins over one in the body.
            record->ID = id;
            // The names limit the update to the columns sent; the others of this otherwise empty
            // record would overwrite the row with defaults.
            base.Update(*record, names);
            return {200, StampsOf(*record, props, false).dump(), kJson};
        }
        if (method == "DELETE") {
            return ServiceAnswer::Result(base.Delete(props.Table(), id));
        }
        throw BadRequest("Méthode " + method + " refusée");
    }

    // The columns that a record sent writes, with their values.
    static std::vector<server::TDroitsTables::TColonneEcrite> Ecrites(const data::TSQLRecordProperties& props,
                                                                      const data::TSQLRecord& record,
                                                                      const std::vector<std::string>& names)
    {
        std::vector<server::TDroitsTables::TColonneEcrite> ecrites;
        for (const auto& nom : names) {
            // A name that the table does not have is passed over and not reported.
            if (const auto* colonne = props.Find(nom)) {
                ecrites.push_back({nom, colonne->ToSql(record)});
            }
        }
        return ecrites;
    }

    // A list of rows the user may read: one of a sector he may not read refuses the whole list,
    // so that a count or a renumbering never works on part of the rows without a word.
    ServiceAnswer List(data::TSQLRestLocal& base, const data::TSQLRecordProperties& props,
                       const data::THttpParams& params, server::TDroitsTables* droits)
    {
        if (droits != nullptr) {
            // A first check before any SQL runs. The rows are checked one by one further down,
            // when their sectors are known.
            droits->Verifie(props, server::TAccesTable::Lecture, server::TDroitsTables::kUnSecteur);
        }
        std::string where;
        std::string select;
        bool first = false;
        // The last of several parameters of one name wins. A limit other than "1" has no effect.
        for (const auto& [name, value] : params) {
            if (name == "where") {
                where = value;
            } else if (name == "select") {
                select = value;
            } else if (name == "limit") {
                first = value == "1";
            }
        }
        // the sector of each row is read to be checked, whatever columns were chosen
        if (const auto* secteur = props.Find("Secteur");
            droits != nullptr && secteur != nullptr && !select.empty()) {
            // "ID,Nom" becomes "ID,Nom,Secteur". An empty choice is left alone: adding a name to
            // it would turn it into a choice of one column.
            select += "," + secteur->Name();
        }
        std::vector<std::unique_ptr<data::TSQLRecord>> records;
        {
            // The client's condition becomes part of an SQL text, so this guard covers the block
            // in which it is run. It gets the connection's own check, Authorize, and ends with the
            // block, before the rows are examined.
            server::TGardeFiltreListe filtre(base, props, where, Authorize);
            try {
                if (!first) {
                    records = base.RetrieveList(props.Table(), where, {}, select);
                } else if (auto record = data::TSQLRecord::CreateOf(props.Table());
                           base.Retrieve(where, {}, *record)) {
                    records.push_back(std::move(record));
                }
            } catch (const data::EQDConnection&) {
                // Gives the guard the chance to report its own refusal; when it has none to
                // report, the original error goes on.
                filtre.SignaleRefus();
                throw;
            }
        }
        // columns left out of `select` travel with their defaults, as a new record holds them
        const auto columns = props.ColumnPositions({}, false);
        ordered_json rows = ordered_json::array();
        for (const auto& record : records) {
            if (droits != nullptr) {
                droits->VerifieLue(props, *record);
            }
            rows.push_back(RestWire::Row(*record, props, columns));
        }
        return {200, rows.dump(), kJson};
    }

    // Runs with the mutex already held by Handle. It works on the members directly, since the
    // public methods of StandinServer that do the same lock that mutex and would block for ever.
    void Control(const httplib::Request& request, httplib::Response& response)
    {
        const std::string what = request.path.substr(std::string_view("/_control/").size());
        if (what == "calls") {
            ordered_json list = ordered_json::array();
            for (const auto& call : calls) {
                list.push_back({{"method", call.Method}, {"path", call.Path}, {"params", call.Params}});
            }
            Answer(response, {200, list.dump(), kJson});
        } else if (what == "reset" && request.method == "POST") {
            // Clears what a test injected or observed. Sessions and open bases stay; "expire" is
            // the command that drops the sessions.
            calls.clear();
            faults.clear();
            generationFaults.clear();
            generations.clear();
            Answer(response, ServiceAnswer::Result(true));
        } else if (what == "expire" && request.method == "POST") {
            sessions.clear();
            Answer(response, ServiceAnswer::Result(true));
        } else if (what == "fault" && request.method == "POST") {
            const auto json = ParseBody(request.body);
            if (!json.is_object() || !json.contains("path")) {
                Answer(response, ServiceAnswer::Error(400, "Défaut sans chemin"));
                return;
            }
            // A fault with steps is kept as a script, and its other settings are not read.
            if (json.contains("generation")) {
                auto steps = GenerationOf(json);
                if (steps.empty()) {
                    Answer(response, ServiceAnswer::Error(400, "Génération sans étape"));
                    return;
                }
                generationFaults[json["path"].get<std::string>()] = std::move(steps);
                Answer(response, ServiceAnswer::Result(true));
                return;
            }
            // A body with just a path gives a fault that is used up by one request and changes
            // nothing in its answer. A new fault replaces one still waiting on the same path.
            faults[json["path"].get<std::string>()] = {json.value("status", 0),
                                                       json.value("noResult", false),
                                                       std::chrono::milliseconds(json.value("delayMs", 0)),
                                                       json.value("silent", false),
                                                       json.value("count", 1),
                                                       json.value("empty", false)};
            Answer(response, ServiceAnswer::Result(true));
        } else {
            Answer(response, ServiceAnswer::Error(404, "Commande inconnue"));
        }
    }
};

StandinServer::StandinServer(std::filesystem::path root, ModelFactory models,
                             const std::optional<TlsFiles>& tls)
    : root_(std::move(root)), state_(std::make_unique<State>(*this, std::move(models), tls))
{
    server::RegisterServerLayer();
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        state_->Handle(request, response);
    };
    state_->server->Get(".*", handler);
    state_->server->Post(".*", handler);
    state_->server->Put(".*", handler);
    state_->server->Delete(".*", handler);
    state_->server->set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            // Noted before the size check, so that the deadline watcher leaves the connection
            // alone while it is being answered, refusals included.
            state_->deadline.Begun(request.remote_addr, request.remote_port);
            if (state_->Admits(request)) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            Answer(response, ServiceAnswer::Error(413, "Requête trop volumineuse"));
            // Handled ends the request here: its body is not read and no handler runs.
            return httplib::Server::HandlerResponse::Handled;
        });
    state_->server->set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        state_->deadline.Ended(request.remote_addr, request.remote_port);
    });
    state_->server->set_payload_max_length(kMaxBody);
    // The library takes ownership of the pool it gets from this function, shuts it down and
    // deletes it.
    state_->server->new_task_queue = [] { return new BoundedPool(kThreads, kQueuedConnections); };
    state_->server->set_read_timeout(kReadTimeoutSeconds, 0);
    state_->server->set_keep_alive_max_count(1000);
    state_->server->set_keep_alive_timeout(kKeepAliveSeconds);
    // headers and body leave in two writes: without this each answer waits for a delayed ACK
    state_->server->set_tcp_nodelay(true);
    // Registered through the same public method that tests use, so a test can replace these
    // services afterwards.
    RegisterSignatureService(*this);
    RegisterRelaisMail(*this);
}

StandinServer::~StandinServer()
{
    Stop();
}

void StandinServer::RegisterService(const std::string& name, Service service, bool needsSession)
{
    std::lock_guard lock(state_->mutex);
    // A second registration under the same name replaces the first.
    state_->services[name] = {std::move(service), needsSession};
}

int StandinServer::Start(int port)
{
    auto& http = *state_->server;
    // Port 0 lets the system choose a free one. Both ways give a value of zero or less on failure,
    // which throws before any thread is started.
    port_ =
        port == 0 ? http.bind_to_any_port("127.0.0.1") : (http.bind_to_port("127.0.0.1", port) ? port : -1);
    if (port_ <= 0) {
        throw data::EQDConnection("Port " + std::to_string(port) + " indisponible pour le serveur de test");
    }
    state_->deadline.Start(port_, state_->headerDeadline);
    // The port is already bound, so a client may connect as soon as Start returns, even if the
    // listening thread has not yet begun to accept.
    state_->listener.Start([&http] { http.listen_after_bind(); }, [&http] { http.stop(); });
    state_->readCloser = std::thread([this] { state_->CloseIdleReads(); });
    return port_;
}

// The order counts: the flag and the signals first, to free requests held by a fault and the
// closing thread; then the listener, which would otherwise wait for those requests; then the two
// helpers. A second call finds nothing left to join.
void StandinServer::Stop()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->held.notify_all();
    state_->readHeld.notify_all();
    state_->listener.Stop();
    state_->deadline.Stop();
    if (state_->readCloser.joinable()) {
        state_->readCloser.join();
    }
    std::lock_guard lock(state_->mutex);
    // With the threads gone, nobody else would end a read transaction that is still held.
    state_->EndRead();
}

void StandinServer::SetHeaderDeadline(std::chrono::milliseconds deadline)
{
    // Kept for Start, which hands it to the watcher; the second line reaches a watcher that
    // already runs.
    state_->headerDeadline = deadline;
    state_->deadline.SetDeadline(deadline);
}

void StandinServer::ServeControl(bool on)
{
    std::lock_guard lock(state_->mutex);
    state_->control = on;
}

std::vector<RecordedCall> StandinServer::Calls() const
{
    std::lock_guard lock(state_->mutex);
    // A copy, so that the caller can go through it while new requests are being recorded.
    return {state_->calls.begin(), state_->calls.end()};
}

void StandinServer::Reset()
{
    std::lock_guard lock(state_->mutex);
    // The same four lists as the "reset" control command; sessions are left alone.
    state_->calls.clear();
    state_->faults.clear();
    state_->generationFaults.clear();
    state_->generations.clear();
}

void StandinServer::InjectGeneration(const std::string& path, std::vector<GenerationStep> steps)
{
    // StepGeneration takes the last step by its position and cannot work with an empty list.
    if (steps.empty()) {
        throw std::invalid_argument("a scripted generation needs a step");
    }
    std::lock_guard lock(state_->mutex);
    state_->generationFaults[path] = std::move(steps);
}

void StandinServer::InjectFault(const std::string& path, Fault fault)
{
    std::lock_guard lock(state_->mutex);
    state_->faults[path] = fault;
}

void StandinServer::ExpireSessions()
{
    std::lock_guard lock(state_->mutex);
    // The tokens are forgotten at once, so the next request that needs a session gets a 401.
    state_->sessions.clear();
}

void StandinServer::SetSessionTimeout(std::chrono::seconds timeout)
{
    std::lock_guard lock(state_->mutex);
    // Applies to open sessions as well, since the age is compared when a request comes and not
    // fixed at login.
    state_->timeout = timeout;
}

data::TSQLRestLocal* StandinServer::Base(const std::string& root)
{
    std::lock_guard lock(state_->mutex);
    // The caller may write through the pointer, so the held read transaction is ended before it is
    // handed out. The store stays owned by the server.
    state_->EndRead();
    return state_->Base(root);
}

} // namespace ardela::standin
