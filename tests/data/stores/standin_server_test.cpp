// The stand-in left running on a machine: what a client without a session, a hostile SQL text
// or idle and slow connections can do to it.
#include "standin_server.h"

#include "data/stores/sql_rest_local.h"
#include "standin_users.h"
#include "testing/data/orm_test_records.h"
#include "testing/data/standin_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ardela::data {
namespace {

using namespace ardela::data::testing;
using ::testing::HasSubstr;
using ::testing::Not;

// Bounds every wait of the clients in these tests, so a server that does not answer makes a check
// fail instead of blocking the run.
constexpr int kWaitSeconds = 3;

// A TCP connection to the stand-in that writes what a test gives it, as slowly as it likes.
class RawClient {
public:
    // A failed connection is kept in connected_ and does not throw; a test that depends on it asks
    // Connected first.
    explicit RawClient(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const timeval wait{kWaitSeconds, 0};
        // After this time recv gives up with an error, which ends the loop in StatusLine.
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's form
        connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { close(fd_); }
    // The destructor closes the descriptor, so a copy would close it a second time. Tests that
    // hold many clients keep them through unique_ptr.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }
    // Without MSG_NOSIGNAL, writing to a connection that the server has closed would raise SIGPIPE
    // and end the test process. The result is ignored: bytes sent to a closed connection are
    // simply lost.
    void Send(std::string_view text) const { send(fd_, text.data(), text.size(), MSG_NOSIGNAL); }
    // The status line of the answer; empty when none comes in time.
    std::string StatusLine() const
    {
        std::string line;
        char c = 0;
        // Reads one byte at a time and stops at the carriage return. The headers and the body stay
        // unread in the socket, so this serves for the first answer of a connection only.
        while (recv(fd_, &c, 1, 0) == 1 && c != '\r') {
            line += c;
        }
        return line;
    }

private:
    int fd_;
    bool connected_ = false;
};

class StandinServerTest : public ::testing::Test {
protected:
    StandinServerTest()
    {
        client_.set_connection_timeout(kWaitSeconds);
        client_.set_read_timeout(kWaitSeconds);
    }

    // A session token of alice, logged in as the protocol says.
    std::string Login()
    {
        const auto hash = standin::StandinUsers(standin_.folder.path()).HashOf("alice", "secret");
        const nlohmann::json body = {{"UserName", "alice"}, {"PasswordHashed", hash.value()}};
        const auto answer = client_.Post("/ledger/Auth", body.dump(), "application/json");
        EXPECT_TRUE(answer && answer->status == 200);
        return nlohmann::json::parse(answer->body).at("result").at("Session").get<std::string>();
    }

    // Gives the HTTP status, or -1 when no answer came at all, so a cut connection or a timeout
    // never equals an expected status. Any method other than GET is sent as a POST, and a GET
    // ignores the body.
    int Status(const std::string& method, const std::string& path, const std::string& body,
               const std::string& session = {})
    {
        httplib::Headers headers;
        if (!session.empty()) {
            headers.emplace("Authorization", "Bearer " + session);
        }
        const auto answer = method == "GET" ? client_.Get(path, headers)
                                            : client_.Post(path, headers, body, "application/json");
        return answer ? answer->status : -1;
    }

    // Declared before client_, whose initializer reads the port: members are built in the order of
    // their declaration.
    StandinFixture standin_;
    httplib::Client client_{"127.0.0.1", standin_.port};
};

TEST_F(StandinServerTest, ControlNeedsTheFlagAndTheCallsHoldNoPassword)
{
    // Until ServeControl is turned on, the control paths answer as if they did not exist.
    EXPECT_EQ(Status("GET", "/_control/calls", {}), 404);
    EXPECT_EQ(Status("POST", "/_control/expire", {}), 404);
    const auto hash = client_.Get("/ledger/GetHassPassword?LogonName=alice&Password=secret");
    ASSERT_TRUE(hash && hash->status == 200);

    standin_.server.ServeControl(true);
    const auto calls = client_.Get("/_control/calls");
    ASSERT_TRUE(calls && calls->status == 200);
    EXPECT_THAT(calls->body, Not(HasSubstr("secret")));
    EXPECT_THAT(calls->body, HasSubstr(R"(["Password","***"])"));
    // In turn: JSON cut short, a path that is not text, a count that is not a number, an empty
    // generation, a status of 9, and a generation that is not a list. Each must be refused with
    // 400.
    for (const std::string body :
         {"{\"path\":", "{\"path\":1}", "{\"path\":\"/ledger/Tables\",\"count\":\"x\"}",
          "{\"path\":\"/ledger/GenereCompta\",\"generation\":[]}",
          "{\"path\":\"/ledger/GenereCompta\",\"generation\":[{\"status\":9}]}",
          "{\"path\":\"/ledger/GenereCompta\",\"generation\":\"x\"}"}) {
        EXPECT_EQ(Status("POST", "/_control/fault", body), 400) << body;
    }
    // The record in memory is masked too, not just the text that the control path gives out.
    const auto recorded = standin_.CallsTo("GetHassPassword");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].Params.back().second, "***");
}

// Reads of records share one read transaction, so that SQLite locks the file once for many; a
// write that another connection commits between two reads is still seen by the next one.
TEST_F(StandinServerTest, AReadSeesWhatAnotherConnectionCommittedBeforeIt)
{
    const std::string session = Login();
    TSQLLigne ligne;
    ligne.Libelle = "v0";
    const TID id = standin_.server.Base("ledger")->Add(ligne);
    TSQLRestLocal other((standin_.folder.path() / "ledger.s3db").string(), standin_.model, true);
    const httplib::Headers headers{{"Authorization", "Bearer " + session}};
    const std::string path = "/ledger/Ligne/" + std::to_string(id);
    // Each round reads, lets the other connection commit, and reads again. The first read matters:
    // it leaves the shared read transaction in place, and the second must not answer from that
    // older view.
    for (int i = 1; i <= 20; ++i) {
        ASSERT_TRUE(client_.Get(path, headers));
        ligne.ID = id;
        ligne.Libelle = "v" + std::to_string(i);
        other.Update(ligne, {"Libelle"}); // waits for the readers to let go, as any writer
        const auto answer = client_.Get(path, headers);
        ASSERT_TRUE(answer && answer->status == 200);
        EXPECT_EQ(nlohmann::json::parse(answer->body).at("Libelle"), ligne.Libelle);
    }
    // and a write of the stand-in itself goes through, the reads' transaction ended first
    const auto written = client_.Put(path, headers, R"({"Libelle":"par le serveur"})", "application/json");
    ASSERT_TRUE(written && written->status == 200);
    TSQLLigne read;
    // Read through the other connection, which sees the new text only if the server has committed
    // it.
    ASSERT_TRUE(other.Retrieve(id, read));
    EXPECT_EQ(read.Libelle, "par le serveur");
}

// A stand-in left running keeps the last calls only.
TEST_F(StandinServerTest, TheRecordOfCallsKeepsTheLastTenThousand)
{
    Login();
    for (int i = 0; i < 10005; ++i) {
        ASSERT_TRUE(client_.Get("/ledger/TimeStamp"));
    }
    const auto calls = standin_.server.Calls();
    // One login and 10005 requests make 10006 calls, so the six oldest are gone: the login and the
    // first five time stamps.
    EXPECT_EQ(calls.size(), 10000u);
    EXPECT_EQ(calls.front().Path, "/ledger/TimeStamp") << "the login went first";
}

TEST_F(StandinServerTest, ClientSqlStaysInItsBase)
{
    const std::string session = Login();
    const auto outside = standin_.folder.path() / "dehors.s3db";
    // Statements that would open or write another file, detach the base, or change a setting of
    // the connection or the file.
    const std::vector<std::string> refused = {
        "ATTACH DATABASE '" + outside.string() + "' AS dehors",
        "VACUUM INTO '" + outside.string() + "'",
        "DETACH DATABASE main",
        "PRAGMA journal_mode=WAL",
        "PRAGMA main.synchronous=0",
    };
    // Both routes that take SQL are tried, as a statement refused by one could still run through
    // the other.
    for (const auto& sql : refused) {
        EXPECT_NE(Status("POST", "/ledger/Execute", sql, session), 200) << sql;
        EXPECT_NE(Status("POST", "/ledger/Query", sql, session), 200) << sql;
        EXPECT_FALSE(std::filesystem::exists(outside)) << sql;
    }
    // SQLite keeps this file beside a base in WAL mode, so its absence shows that the journal mode
    // was not changed.
    EXPECT_FALSE(std::filesystem::exists(standin_.folder.path() / "ledger.s3db-wal"));
    // What the client itself sends still runs.
    for (const std::string sql : {"PRAGMA table_info(Exercice)", "PRAGMA journal_mode", "VACUUM"}) {
        EXPECT_EQ(Status("POST", "/ledger/Query", sql, session), 200) << sql;
    }
}

TEST_F(StandinServerTest, BadRequestsAreAnsweredAndTheServerStays)
{
    const std::string session = Login();
    // Brackets nested a hundred thousand deep, which would exhaust the stack of a parser that
    // recursed once for each level.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // as deep, but small enough to be read before a login
    const std::string deepLogin = std::string(30000, '[') + std::string(30000, ']');
    struct Case {
        std::string method;
        std::string path;
        std::string body;
        bool withSession;
        int status;
    };
    // The last three cases fix the range of IDs: 288230376151711744 is 2 to the power 58 and is
    // refused, as is a negative one, while the number just below that power is accepted and
    // creates the row.
    const std::vector<Case> cases = {
        {"POST", "/ledger/Auth", "{\"UserName\":", false, 400},
        {"POST", "/ledger/Auth", "[]", false, 400},
        {"POST", "/ledger/Auth", deepLogin, false, 400},
        {"POST", "/ledger/Exercice", "{\"Intitule\":" + deep + "}", true, 400},
        {"POST", "/ledger/Batch", deep, true, 400},
        {"GET", "/" + std::string(300, 'a') + "/TimeStamp", {}, false, 404},
        // IDs that the deletion record cannot number
        {"POST", "/ledger/Exercice", R"({"ID":288230376151711744,"Intitule":"x"})", true, 400},
        {"POST", "/ledger/Exercice", R"({"ID":-5,"Intitule":"x"})", true, 400},
        {"POST", "/ledger/Exercice", R"({"ID":288230376151711743,"Intitule":"x"})", true, 201},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Status(c.method, c.path, c.body, c.withSession ? session : std::string()), c.status)
            << c.path << " " << c.body.substr(0, 60);
    }
    // The point of the whole list: after every bad request the same server still answers a plain
    // one.
    EXPECT_EQ(Status("GET", "/ledger/TimeStamp", {}), 200);
}

TEST_F(StandinServerTest, ALargeBodyIsReadOnlyForASession)
{
    RawClient stranger(standin_.port);
    ASSERT_TRUE(stranger.Connected());
    // Announces 400 million bytes and sends none. The refusal has to come from the headers alone;
    // a server waiting for the body would leave StatusLine empty after the timeout.
    stranger.Send("POST /ledger/Execute HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 400000000\r\n\r\n");
    EXPECT_EQ(stranger.StatusLine(), "HTTP/1.1 413 Payload Too Large");

    const std::string session = Login();
    // With a session, a body of about 200 kB is read and run.
    const std::string sql = "SELECT '" + std::string(200000, 'x') + "'";
    EXPECT_EQ(Status("POST", "/ledger/Query", sql, session), 200);
}

TEST_F(StandinServerTest, IdleAndSlowClientsLeaveRoomForOthers)
{
    // Keeps the connections open until the end of the test; letting a client go would close its
    // socket and free its place.
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 20; ++i) {
        auto& idle = held.emplace_back(std::make_unique<RawClient>(standin_.port));
        idle->Send("GET /ledger/TimeStamp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // Each client is answered while the earlier ones still hold their connections, which
        // HTTP/1.1 keeps open by default.
        ASSERT_EQ(idle->StatusLine(), "HTTP/1.1 200 OK") << "idle client " << i;
    }
    for (int i = 0; i < 20; ++i) {
        held.emplace_back(std::make_unique<RawClient>(standin_.port))
            ->Send("GET /ledger/TimeStamp HTTP/1.1\r\nHo");
    }
    EXPECT_EQ(Status("GET", "/ledger/TimeStamp", {}), 200);
}

TEST_F(StandinServerTest, EightyClientsSendingAHeaderByteEveryTwoSecondsDoNotStarveIt)
{
    // Shorter than the client's three seconds, so the slow connections can be cut while the normal
    // request below is still waiting for its answer.
    standin_.server.SetHeaderDeadline(std::chrono::milliseconds(1500));
    std::vector<std::unique_ptr<RawClient>> lents;
    for (int i = 0; i < 80; ++i) {
        lents.emplace_back(std::make_unique<RawClient>(standin_.port))
            ->Send("GET /ledger/TimeStamp HTTP/1.1\r\nH");
    }
    std::atomic<bool> fini = false;
    std::thread goutte([&] {
        while (!fini) {
            // Two seconds in twenty slices, so that the thread notices fini within about a tenth
            // of a second and the join does not wait for a full pause.
            for (int n = 0; n < 20 && !fini; ++n) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            for (const auto& lent : lents) {
                lent->Send("x");
            }
        }
    });
    // An EXPECT and not an ASSERT: an ASSERT would leave the function before the join, and
    // destroying a thread that can still be joined ends the program.
    EXPECT_EQ(Status("GET", "/ledger/TimeStamp", {}), 200) << "the slow ones are cut at the deadline";
    fini = true;
    // The thread uses lents and fini by reference, so it must have ended before they are
    // destroyed.
    goutte.join();
}

} // namespace
} // namespace ardela::data
