/*
 * Carries out the ORM's operations as HTTP requests to a server and reads the answers. On the
 * usual path RestWire writes the body, Send adds the session token and logs in again after a 401,
 * Checked raises on an error status, Json parses the text and RestWire fills the record. Send has
 * a token to attach only after SetUser has succeeded. SetUser, Logout, GetHassPassword and
 * SynchronizeServerTime call the transport directly, outside that retry. Session, last status and
 * clock offset are members shared by these calls, with no lock here.
 */
#include "data/stores/sql_rest_http.h"

#include "data/errors/qd_exceptions.h"
#include "data/orm/json_result_table.h"
#include "data/orm/outside_json.h"
#include "data/orm/sql_batch.h"
#include "data/orm/sql_column.h"
#include "data/stores/rest_wire.h"
#include "foundation/core/date_time.h"
#include "foundation/crypto/scoped_wipe.h"

#include <nlohmann/json.hpp>

namespace ardela::data {

using foundation::Value;
using nlohmann::ordered_json;

namespace {

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kText = "text/plain; charset=utf-8";
constexpr std::string_view kBytes = "application/octet-stream";

bool IsSuccess(long status)
{
    // Covers 200 to 299. GetHassPassword and ResultOf are stricter and accept only 200.
    return status >= 200 && status < 300;
}

std::string TextOfResult(const ordered_json& result)
{
    // A string loses its JSON quotes, null becomes empty text and other results keep their JSON
    // form: "ab" gives ab, and [1,2] gives [1,2].
    return result.is_string() ? result.get<std::string>() : result.is_null() ? std::string() : result.dump();
}

// A count of a result table; a float or a negative one would not convert soundly.
std::size_t CountOf(const ordered_json& table, const char* member)
{
    const auto& count = table.at(member);
    // nlohmann's parser stores 3 as unsigned, -3 as signed and 3.0 as a float, so only the first
    // passes. A missing member throws nlohmann's own error from at, so callers run this inside
    // ReadServerAnswer.
    if (!count.is_number_unsigned()) {
        throw EQDConnection("Table de résultats attendue du serveur");
    }
    return count.get<std::size_t>();
}

} // namespace

TSQLRestHttp::TSQLRestHttp(std::shared_ptr<const TSQLModel> model, std::string host, int port, bool https,
                           THttpClientSettings settings)
    : TSQLRest(std::move(model)), transport_(std::move(host), port, https, std::move(settings))
{
    // Default reply to a refused session: log in again with the name and hash kept by the last
    // successful SetUser. It gives up while hash_ is empty, as after Logout. It hands out copies,
    // so SetUser can wipe hash_ without destroying its own argument. The lambda holds this, so the
    // object must stay where it was built.
    OnAuthentificationFailed = [this](int retry, std::string& user, std::string& passwordHashed) {
        if (retry < 1 || hash_.empty()) {
            return false;
        }
        user = user_;
        passwordHashed = hash_;
        return true;
    };
}

TSQLRestHttp::~TSQLRestHttp()
{
    // Done in the destructor's body because transport_ must still exist; members are destroyed
    // after it.
    Logout();
}

THttpClientSettings& TSQLRestHttp::DefaultSettings()
{
    // One object for the whole program, made on the first call and open to change through the
    // reference. The constructor takes its settings by value, so a later change does not reach a
    // client already built.
    static THttpClientSettings settings;
    return settings;
}

std::string TSQLRestHttp::Path(const std::string& rest) const
{
    // Only the root is encoded; rest is appended as given and must already fit a URL. Root "my
    // app" with "Tables" gives /my%20app/Tables.
    return "/" + THttpTransport::UrlEncode(Model().Root()) + "/" + rest;
}

std::string TSQLRestHttp::TablePath(const ClassDescriptor& table, TID id) const
{
    const std::string name = Model().Props(table).SQLTableName();
    // ID 0 addresses the table as a whole, as Add and Select need: for a table Customer the path
    // ends in /Customer, and with ID 7 in /Customer/7.
    return Path(id == 0 ? name : name + "/" + std::to_string(id));
}

// Must run before a password or its hash is put into a request; it raises unless the link is HTTPS
// or stays on this machine.
void TSQLRestHttp::RequireSecrets() const
{
    if (!transport_.SecretsAllowed()) {
        throw EQDConnection("Mot de passe refusé : le serveur n'est joint ni en HTTPS ni en local");
    }
}

bool TSQLRestHttp::SynchronizeServerTime()
{
    try {
        const auto answer = transport_.Request("GET", Path("TimeStamp"));
        if (answer.Status != 200) {
            return false;
        }
        const auto server = foundation::TryISO8601ToDateTime(answer.Body);
        if (!server || server->IsNoDate()) {
            return false;
        }
        // ServerTimestamp adds this offset to the local clock. A server at 10:05 and a local clock
        // at 10:02 give three minutes, so at 10:10 local time it answers 10:13. The returns above
        // leave the former offset in place.
        clockOffset_ = *server - foundation::Now();
        return true;
    } catch (const foundation::Error&) {
        return false;
    }
}

std::optional<std::string> TSQLRestHttp::GetHassPassword(const std::string& logonName,
                                                         const std::string& password)
{
    RequireSecrets();
    std::string target =
        Path("GetHassPassword") + THttpTransport::Query({{"LogonName", logonName}, {"Password", password}});
    foundation::ScopedWipe wipe(target);
    auto answer = transport_.Request("GET", target);
    lastStatus_ = answer.Status;
    // Any status but 200 gives no value rather than an exception; lastStatus_ keeps the code.
    if (answer.Status != 200) {
        return std::nullopt;
    }
    return std::move(answer.Body);
}

bool TSQLRestHttp::SetUser(const std::string& user, const std::string& passwordHashed)
{
    return ReadServerAnswer([&] {
        RequireSecrets();
        // written in place, with room for the worst escaping, so that no copy of the hash
        // outlives the wiped body
        std::string body;
        foundation::ScopedWipe wipe(body);
        body.reserve(user.size() * 6 + passwordHashed.size() * 6 + 40);
        body = "{\"UserName\":";
        AppendJsonString(body, user);
        body += ",\"PasswordHashed\":";
        AppendJsonString(body, passwordHashed);
        body += "}";
        const auto answer = transport_.Request("POST", Path("Auth"), {}, body, kJson);
        lastStatus_ = answer.Status;
        // Refused credentials are an ordinary false and leave the token, user and hash as they
        // were. Other error statuses raise through Checked.
        if (answer.Status == 401 || answer.Status == 403) {
            return false;
        }
        const auto result = Json(Checked(answer)).at("result");
        OPENSSL_cleanse(token_.data(), token_.size());
        token_ = result.at("Session").get<std::string>();
        user_ = user;
        // If the caller passes hash_ itself, wiping it would destroy the argument before the copy,
        // and the value is already in place.
        if (&passwordHashed != &hash_) {
            OPENSSL_cleanse(hash_.data(), hash_.size());
            hash_ = passwordHashed;
        }
        return true;
    });
}

void TSQLRestHttp::Logout() noexcept
{
    // Sent without Send, where a 401 for an expired session would log in again only to log out.
    if (!token_.empty()) {
        try {
            transport_.Request("DELETE", Path("Auth"), {"Authorization: Bearer " + token_});
        } catch (...) {
            // the server forgets idle sessions by itself
        }
    }
    // clear only sets the length to zero and can leave the characters in memory, so they are
    // overwritten first. With the token empty, Send neither adds the header nor retries.
    OPENSSL_cleanse(token_.data(), token_.size());
    OPENSSL_cleanse(hash_.data(), hash_.size());
    token_.clear();
    hash_.clear();
}

THttpAnswer TSQLRestHttp::Send(std::string_view method, const std::string& target, const std::string& body,
                               std::string_view contentType, const std::vector<std::string>& headers)
{
    const auto request = [&] {
        // The headers are rebuilt and token_ is read on each call, so a request repeated after a
        // login carries the new token.
        auto lines = headers;
        if (!token_.empty()) {
            lines.push_back("Authorization: Bearer " + token_);
        }
        return transport_.Request(method, target, lines, body, contentType);
    };
    auto answer = request();
    // With a limit of 3, one call can log in three times and send its request four times. Without
    // a token a 401 is returned at once, as there is no session to renew.
    for (int retry = 1;
         answer.Status == 401 && !token_.empty() && retry <= transport_.Settings().MaxAuthenticateRetry;
         ++retry) {
        std::string user;
        std::string hash;
        foundation::ScopedWipe wipe(hash);
        if (!OnAuthentificationFailed || !OnAuthentificationFailed(retry, user, hash)) {
            break;
        }
        // A refused login keeps the 401 and goes on to the next attempt, where the handler may
        // give other credentials. SetUser does not pass through Send, so this loop cannot nest.
        if (SetUser(user, hash)) {
            answer = request();
        }
    }
    return answer;
}

const THttpAnswer& TSQLRestHttp::Checked(const THttpAnswer& answer)
{
    // Hands back the argument itself, not a copy, so an answer passed as a temporary must be used
    // within the same full expression.
    if (IsSuccess(answer.Status)) {
        return answer;
    }
    // The server's own text is raised when "errorText" is a string; a body that is not JSON falls
    // back to the status number. The status also becomes the exception's code.
    const auto json = ParseOutsideOrderedJson(answer.Body);
    const bool described = json.is_object() && json.contains("errorText") && json["errorText"].is_string();
    throw EQDConnection(described ? json["errorText"].get<std::string>()
                                  : "Le serveur a répondu " + std::to_string(answer.Status),
                        static_cast<int>(answer.Status));
}

ordered_json TSQLRestHttp::Json(const THttpAnswer& answer)
{
    return RestWire::Parse(answer.Body);
}

std::string TSQLRestHttp::ResultOf(const THttpAnswer& answer)
{
    // Does not raise on an error status. Empty text can mean a status other than 200, an
    // unreadable body or a null result, and lastStatus_ singles out only the first.
    lastStatus_ = answer.Status;
    if (answer.Status != 200) {
        return {};
    }
    const auto json = ParseOutsideOrderedJson(answer.Body);
    return json.is_object() && json.contains("result") ? TextOfResult(json["result"]) : std::string();
}

std::string TSQLRestHttp::CallGet(const std::string& service, const THttpParams& params)
{
    return ResultOf(Send("GET", Path(service) + THttpTransport::Query(params)));
}

std::string TSQLRestHttp::CallPost(const std::string& service, const THttpParams& params,
                                   const std::string& body)
{
    // The body holds the caller's raw bytes, so the parameters travel in a header, in query form:
    // a=1 and b=2 give ?a=1&b=2.
    return ResultOf(
        Send("POST", Path(service), body, kBytes, {"X-ArDeLa-Parametres: " + THttpTransport::Query(params)}));
}

THttpAnswer TSQLRestHttp::CallBackGet(const std::string& service, const THttpParams& params)
{
    // The answer skips Checked, so an error status reaches the caller along with its body.
    auto answer = Send("GET", Path(service) + THttpTransport::Query(params));
    lastStatus_ = answer.Status;
    return answer;
}

TID TSQLRestHttp::Add(TSQLRecord& record, bool sendData, bool forceID)
{
    if (sendData) {
        // Runs before the column values are read below, so that the computed fields are part of
        // what is sent.
        record.ComputeFieldsBeforeWrite(*this);
    }
    return ReadServerAnswer([&] {
        const auto& props = Model().Props(record.ClassType());
        const auto columns = sendData ? props.ColumnPositions({}, true) : std::vector<std::size_t>();
        const auto row =
            RestWire::Row(props, forceID ? record.ID : 0, columns, props.SqlValuesOf(record, columns));
        // The answer is itself a row: Fill copies the ID and columns it holds into the record, and
        // the ID returned is read after that.
        RestWire::Fill(Json(Checked(Send("POST", TablePath(record.ClassType()), row.dump(), kJson))), props,
                       record);
        return record.ID;
    });
}

void TSQLRestHttp::Update(TSQLRecord& record, const std::vector<std::string>& fields)
{
    record.ComputeFieldsBeforeWrite(*this);
    return ReadServerAnswer([&] {
        const auto& props = Model().Props(record.ClassType());
        const auto columns = props.ColumnPositions(fields, false);
        const auto row = RestWire::Row(props, 0, columns, props.SqlValuesOf(record, columns));
        // Fill replaces record.ID when the answer holds an ID, so the caller's ID is kept here and
        // put back afterwards.
        const TID id = record.ID;
        RestWire::Fill(Json(Checked(Send("PUT", TablePath(record.ClassType(), id), row.dump(), kJson))),
                       props, record);
        record.ID = id;
    });
}

bool TSQLRestHttp::Delete(const ClassDescriptor& table, TID id)
{
    // False is the server's own answer; a missing or non-boolean "result" raises instead.
    return ReadServerAnswer(
        [&] { return Json(Checked(Send("DELETE", TablePath(table, id)))).at("result").get<bool>(); });
}

bool TSQLRestHttp::Retrieve(TID id, TSQLRecord& record)
{
    return ReadServerAnswer([&] {
        const auto answer = Send("GET", TablePath(record.ClassType(), id));
        // Taken out before Checked, which would raise: a record that does not exist is a normal
        // outcome, and the caller's record stays untouched.
        if (answer.Status == 404) {
            return false;
        }
        RestWire::Fill(Json(Checked(answer)), Model().Props(record.ClassType()), record);
        return true;
    });
}

ordered_json TSQLRestHttp::Select(const ClassDescriptor& table, const std::string& where,
                                  const std::vector<Value>& values, const std::string& fields, bool first)
{
    return ReadServerAnswer([&] {
        THttpParams params;
        if (!where.empty()) {
            // Values travel inside the clause, not beside it: "Age>?" with 18 becomes
            // "Age>:(18):", which Query then encodes.
            params.emplace_back("where", RestWire::InlineWhere(where, values));
        }
        if (!fields.empty()) {
            params.emplace_back("select", fields);
        }
        if (first) {
            params.emplace_back("limit", "1");
        }
        auto rows = Json(Checked(Send("GET", TablePath(table) + THttpTransport::Query(params))));
        // nlohmann can iterate over an object too, and its members would then be taken for rows by
        // RetrieveList.
        if (!rows.is_array()) {
            throw EQDConnection("Liste d'enregistrements attendue du serveur");
        }
        return rows;
    });
}

bool TSQLRestHttp::Retrieve(const std::string& where, const std::vector<Value>& values, TSQLRecord& record)
{
    return ReadServerAnswer([&] {
        // Asks for one row at most and for no particular fields. An empty list leaves the record
        // untouched.
        const auto rows = Select(record.ClassType(), where, values, {}, true);
        if (rows.empty()) {
            return false;
        }
        RestWire::Fill(rows.front(), Model().Props(record.ClassType()), record);
        return true;
    });
}

std::vector<std::unique_ptr<TSQLRecord>> TSQLRestHttp::RetrieveList(const ClassDescriptor& table,
                                                                    const std::string& where,
                                                                    const std::vector<Value>& values,
                                                                    const std::string& fields)
{
    return ReadServerAnswer([&] {
        const auto& props = Model().Props(table);
        std::vector<std::unique_ptr<TSQLRecord>> records;
        // The loop holds the returned array until it ends, so row stays valid. An invalid row
        // raises and the records built so far are freed with the list.
        for (const auto& row : Select(table, where, values, fields, false)) {
            auto record = TSQLRecord::CreateOf(table);
            RestWire::Fill(row, props, *record);
            records.push_back(std::move(record));
        }
        return records;
    });
}

foundation::Bytes TSQLRestHttp::RetrieveBlob(const ClassDescriptor& table, TID id, const std::string& field)
{
    // A blob comes back as the raw body, so the status is checked but nothing is parsed as JSON.
    return ToBytes(Checked(Send("GET", TablePath(table, id) + "/" + THttpTransport::UrlEncode(field))).Body);
}

void TSQLRestHttp::UpdateBlob(const ClassDescriptor& table, TID id, const std::string& field,
                              const foundation::Bytes& bytes)
{
    Checked(
        Send("PUT", TablePath(table, id) + "/" + THttpTransport::UrlEncode(field), FromBytes(bytes), kBytes));
}

void TSQLRestHttp::Execute(const std::string& sql)
{
    Checked(Send("POST", Path("Execute"), sql, kText));
}

std::string TSQLRestHttp::ExecuteJson(const std::string& sql, bool expanded)
{
    // The unexpanded form is the flat table that Values and its callers read: field names first,
    // then the cells row by row.
    return Checked(Send("POST", Path(expanded ? "Query?expanded=1" : "Query?expanded=0"), sql, kText)).Body;
}

ordered_json TSQLRestHttp::Values(const std::string& sql)
{
    auto table = RestWire::Parse(ExecuteJson(sql, false));
    if (!table.is_object() || !table.contains("values")) {
        throw EQDConnection("Table de résultats attendue du serveur");
    }
    return table;
}

std::optional<Value> TSQLRestHttp::OneFieldValue(const std::string& sql)
{
    return ReadServerAnswer([&]() -> std::optional<Value> {
        const auto table = Values(sql);
        const auto columns = CountOf(table, "fieldCount");
        if (CountOf(table, "rowCount") == 0) {
            return std::nullopt;
        }
        // The names fill the first fieldCount places, so that index is the first cell of the first
        // row. With ["ID","Level",7,3] and fieldCount 2, index 2 gives 7.
        return ValueFromSql(RestWire::ToSqlValue(table.at("values").at(columns)));
    });
}

std::optional<std::vector<Value>> TSQLRestHttp::OneFieldValues(const std::string& sql)
{
    return ReadServerAnswer([&]() -> std::optional<std::vector<Value>> {
        const auto table = Values(sql);
        // A result of several columns gives no value, just like one without rows.
        if (CountOf(table, "fieldCount") != 1 || CountOf(table, "rowCount") == 0) {
            return std::nullopt;
        }
        const auto& cells = table.at("values");
        std::vector<Value> values;
        // Starts at 1 because place 0 holds the column's name: ["Level",3,5] gives 3 and 5.
        for (std::size_t i = 1; i < cells.size(); ++i) {
            values.push_back(ValueFromSql(RestWire::ToSqlValue(cells[i])));
        }
        return values;
    });
}

std::vector<TID> TSQLRestHttp::BatchSend(TSQLBatch& batch)
{
    return ReadServerAnswer([&] {
        // An empty batch is sent as well, with an empty list of operations.
        const auto body =
            RestWire::Batch(Model(), batch.AutomaticTransactionPerRow(), batch.TakeOperations());
        return Json(Checked(Send("POST", Path("Batch"), body.dump(), kJson)))
            .at("result")
            .get<std::vector<TID>>();
    });
}

foundation::TDateTime TSQLRestHttp::ServerTimestamp()
{
    return foundation::Now() + clockOffset_;
}

std::vector<std::string> TSQLRestHttp::TableNames()
{
    return ReadServerAnswer([&] {
        return Json(Checked(Send("GET", Path("Tables")))).at("result").get<std::vector<std::string>>();
    });
}

} // namespace ardela::data
