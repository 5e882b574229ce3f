// The calling form of every named service, over HTTP against the stand-in's record of calls and
// in-process on a local base, and the forms of the answers.
#include "session/services/client_rest_service_ardela.h"

#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/model/records_back_office.h"
#include "data/model/records_config.h"
#include "data/model/records_member_base.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/platform/build_version.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/services/record_a_traiter.h"
#include "session/services/signature_service_ardela.h"
#include "standin_users.h"
#include "testing/data/base_users.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <optional>

namespace ardela::session {
namespace {

using data::THttpParams;
using foundation::EncodeDateTime;
using nlohmann::ordered_json;

// The root of the model is the first segment of each path, so a call is recorded as "/base1/" and
// the service. ContactAssistance also sends it as SUIDBase, though its caller passes no base.
constexpr const char* kRoot = "base1";
constexpr const char* kCle = "clé partagée des tests";

std::shared_ptr<const data::TSQLModel> MemberModel()
{
    return std::shared_ptr<const data::TSQLModel>(data::CreateModelArdela(kRoot));
}

// The two members set here show up again in the requests: LogonName becomes the Demandeur of a
// queued mailing and SUID becomes its SUIDUtilisateur. ServiceClientKinds registers the same SUID
// on its two bases, so a change here reaches both.
data::TSQLUtilisateurBase Utilisateur()
{
    data::TSQLUtilisateurBase user;
    user.LogonName = "alice@asso.fr";
    user.SUID = "U42";
    return user;
}

// A parameter whose value a case does not fix (the current time inside a job).
constexpr const char* kAny = "\x01";

// One row of the table below. The text in what only labels failures, and service is the name
// expected in the URL, which can differ from the method called: SigneEtEnregistreFichier reaches
// SignFile. The params are an ordered list because their order is checked too. GET holds unless a
// row says otherwise, as the SignFile row does with POST.
struct Operation {
    std::string what;
    std::function<void(TClient_RestServiceArDeLa&)> call;
    std::string service;
    THttpParams params;
    std::string method = "GET";
};

// The closures run after this function has returned, so they capture the file path and the dates
// by copy. The SetVivant and SetFinSession rows pass "9.9" but expect the build's own version,
// whereas SetTentativeConnexion sends the "1.2.3" it was given.
std::vector<Operation> Operations(const std::string& file)
{
    // One date has a time and the other falls at midnight, to show both forms:
    // FinaliseCerfaPersonne writes jour as "31/01/2024" but quand as "05/03/2024 14:30:00".
    const auto quand = EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
    const auto jour = EncodeDateTime(2024, 1, 31, 0, 0, 0, 0);
    // The single time given fills both due dates. The payload is a JSON text held as a string
    // inside the job's JSON, hence the escaped quotes. No TypeTraitement appears, because members
    // at their default value are left out of a queued job. The comparison is on the text, so the
    // order of members counts.
    const std::string mailing =
        R"({"PremiereEcheance":"2024-03-05T14:30:00","ProchaineEcheance":"2024-03-05T14:30:00",)"
        R"("Demandeur":"alice@asso.fr","JSon":"{\"SUIDBase\":\"B1\",\"IDMailing\":12,\"UneSeulFois\":true}"})";
    return {
        {"SendSauvegarde",
         [](auto& c) { c.SendSauvegarde("B1", "U42", "a@b.fr"); },
         "SendSauvegarde",
         {{"SUIDBase", "B1"}, {"SUIDUser", "U42"}, {"EmailDestinataire", "a@b.fr"}}},
        {"ContactAssistance",
         [](auto& c) { c.ContactAssistance("aide@x.fr", "moi@x.fr", "Bonjour & merci"); },
         "ContactAssistance",
         {{"SUIDBase", kRoot},
          {"Destinataire", "aide@x.fr"},
          {"Message", "Bonjour & merci"},
          {"CopieA", "moi@x.fr"}}},
        {"SigneEtEnregistreFichier",
         [file](auto& c) { c.SigneEtEnregistreFichier(file, "a@b.fr", "Archive 2024", "B1", "S7"); },
         "SignFile",
         {{"FileName", "archive 2024.zip"},
          {"EmailDestinataire", "a@b.fr"},
          {"SUIDStructure", "S7"},
          {"SUIDBase", "B1"},
          {"NomAffichage", "Archive 2024"}},
         "POST"},
        {"GenereSaisie",
         [](auto& c) {
             // A list of IDs travels as a JSON array. The overload for one ID, in the next row,
             // sends an array of one, "[7]", so the service reads a single form.
             c.GenereSaisie({12, 13});
         },
         "GenereEcritures",
         {{"Table", "Saisie"}, {"IDs", "[12,13]"}}},
        {"GenereSaisie (one ID)",
         [](auto& c) { c.GenereSaisie(7); },
         "GenereEcritures",
         {{"Table", "Saisie"}, {"IDs", "[7]"}}},
        {"GenereMultiligne",
         [](auto& c) {
             // This shares its service with GenereSaisie and is told apart by Table. It also sends
             // the flag, written "1" or "0", which the Saisie rows do not carry.
             c.GenereMultiligne({3, 4}, true);
         },
         "GenereEcritures",
         {{"Table", "Multiligne"}, {"IDs", "[3,4]"}, {"ForceRegeneration", "1"}}},
        {"GenereMultiligne (one ID)",
         [](auto& c) { c.GenereMultiligne(5, false); },
         "GenereEcritures",
         {{"Table", "Multiligne"}, {"IDs", "[5]"}, {"ForceRegeneration", "0"}}},
        {"FinaliseCerfaAnnee",
         [](auto& c) { c.FinaliseCerfaAnnee(2023); },
         "FinaliseCerfaAnnee",
         {{"AnneeCivile", "2023"}}},
        {"FinaliseCerfaSynthese",
         [](auto& c) { c.FinaliseCerfaSynthese(42); },
         "FinaliseCerfaSynthese",
         {{"ID", "42"}}},
        {"FinaliseCerfaPersonne",
         [=](auto& c) { c.FinaliseCerfaPersonne(81, jour, quand); },
         "FinaliseCerfaPersonne",
         {{"Numero", "81"}, {"DebutPeriode", "31/01/2024"}, {"FinPeriode", "05/03/2024 14:30:00"}}},
        {"PointerEcriture",
         [=](auto& c) {
             // The order on the wire is not that of the arguments: Releve and DateValeur come
             // first, the IDs fourth and the three Modif flags last. Two of the four booleans are
             // true, so two of the four flags must read "1". The date goes out as an ISO day,
             // unlike the day/month/year form of FinaliseCerfaPersonne.
             c.PointerEcriture({9, 10}, true, "R-03", false, jour, false, true, "alice@asso.fr");
         },
         "PointerEcritures",
         {{"Releve", "R-03"},
          {"DateValeur", "2024-01-31"},
          {"Pointer", "1"},
          {"IDs", "[9,10]"},
          {"LogonName", "alice@asso.fr"},
          {"ModifReleve", "1"},
          {"ModifDateValeur", "0"},
          {"ModifPointer", "0"}}},
        {"GenereCompta",
         [](auto& c) { c.GenereCompta(55, true, false); },
         "GenereCompta",
         {{"ForceALL", "1"}, {"Background", "0"}, {"IDParametreGeneration", "55"}}},
        {"RebuildTable",
         [](auto& c) { c.RebuildTable("Personne"); },
         "RebuildTable",
         {{"TableName", "Personne"}}},
        {"UpdateChampsPersos",
         [](auto& c) { c.UpdateChampsPersos(data::TSQLFamille()); },
         "UpdateChampsPersos",
         {{"TableName", "Famille"}}},
        {"SetQuestionnaire",
         [](auto& c) {
             // Unlike a queued job, this record is sent whole: the unset members appear as 0,
             // false or an empty string between the two that are set.
             TSQLReponseQuestion reponse;
             reponse.Reponse = "oui";
             reponse.IDQuestion = 3;
             c.SetQuestionnaire(reponse);
         },
         "SetQuestionnaire",
         {{"Questionnaire", R"({"ID":0,"Reponse":"oui","SUIDUtilisateur":"","IDQuestion":3,"Refus":false,)"
                            R"("DateRelance":"","DateReponse":""})"}}},
        {"SetVivant",
         [](auto& c) { c.SetVivant("U42", "B1", "9.9", 6); },
         "SetVivant",
         {{"UserSUID", "U42"},
          {"BaseSUID", "B1"},
          {"Client", "ArDeLa WEB"},
          {"VersionClient", foundation::build::kFileVersion},
          {"IdConnecteeVKR", "6"}}},
        {"SetFinSession",
         [](auto& c) { c.SetFinSession("U42", "B1", "9.9", 6); },
         "SetFinSession",
         {{"UserSUID", "U42"},
          {"BaseSUID", "B1"},
          {"Client", "ArDeLa WEB"},
          {"VersionClient", foundation::build::kFileVersion},
          {"IdConnecteeVKR", "6"}}},
        {"SetJetLog",
         [](auto& c) {
             // An untouched record is enough here, since every member is sent even at its default.
             // The row thus fixes the names and the order of the members.
             data::TSQLJET jet;
             c.SetJetLog(jet);
         },
         "SetJetLog",
         {{"JetLog", R"({"ID":0,"Signature":"","EVT_NUM":0,"EVT_LIB":"","OPE_NID":"","GDH":"","INF":"",)"
                     R"("Filtrage":"","EVT_NUMdetail":""})"}}},
        {"Add_MailingArDeLa",
         [=](auto& c) { c.Add_MailingArDeLa("B1", 12, quand, Utilisateur(), false); },
         "SetATraiter",
         {{"ATraiter", mailing}, {"SUIDUtilisateur", "U42"}}},
        {"SignatureFromSignatureChaine",
         [](auto& c) { c.SignatureFromSignatureChaine(3, "a&b=c+d é"); },
         "SignatureFromSignatureChaine",
         {{"Version", "3"}, {"Chaine", "a&b=c+d é"}}},
        {"LanceTestIntegrite",
         [](auto& c) { c.LanceTestIntegrite("B1", "U42", "r@x.fr"); },
         "SetATraiter",
         {{"ATraiter", kAny}, {"SUIDUtilisateur", "U42"}}},
        {"ExecuteScript",
         [](auto& c) { c.ExecuteScript("B1", "U42", "alice@asso.fr", "print(1)"); },
         "SetATraiter",
         {{"ATraiter", kAny}, {"SUIDUtilisateur", "U42"}}},
        {"GetLastLogMajArDeLa",
         [](auto& c) { c.GetLastLogMajArDeLa("C9"); },
         "GetLastLogMajArDeLa",
         {{"SUIDClient", "C9"}}},
        {"SetLastLogMajArDeLa",
         [](auto& c) { c.SetLastLogMajArDeLa("C9", 1234567890123); },
         "SetLastLogMajArDeLa",
         {{"SUIDClient", "C9"}, {"Value", "1234567890123"}}},
        {"GetHassPassword",
         [](auto& c) { c.GetHassPassword("bob", "p&w"); },
         "GetHassPassword",
         {{"LogonName", "bob"}, {"Password", "p&w"}}},
        {"MonterBDD", [](auto& c) { c.MonterBDD("base1"); }, "MonterBDD", {{"SUIDBase", "base1"}}},
        {"GetDbListReq", [](auto& c) { c.GetDbListReq(); }, "GetDbListReq", {}},
        {"SetTentativeConnexion",
         [](auto& c) { c.SetTentativeConnexion("bob@x.fr", "1.2.3"); },
         "SetTentativeConnexion",
         {{"LogonName", "bob@x.fr"}, {"Client", "ArDeLa WEB"}, {"VersionClient", "1.2.3"}}},
        {"version", [](auto& c) { c.version(); }, "version", {}},
    };
}

// The client over the stand-in, logged in on a member base whose services a test may replace.
class ServiceClientHttp : public ::testing::Test {
protected:
    ServiceClientHttp()
    {
        connection_ = standin_.Connection();
        connection_->Connect();
        client_ = std::make_unique<TClient_RestServiceArDeLa>(*connection_->RestClient());
        // The content holds a zero byte, so its length of 7 is given; without it the string would
        // end after "PK". The space in the name shows that FileName arrives unchanged and without
        // its folder.
        file_ = standin_.folder.Write("archive 2024.zip", std::string("PK\0\x03zip", 7)).string();
    }

    // Every service named answers as the test says, recorded by the stand-in.
    void Answers(const std::string& service, standin::ServiceAnswer answer)
    {
        // The handler runs after this method has returned, so it keeps its own copy of the answer.
        // Registering a service again replaces its answer, which lets one test go through several
        // forms in turn.
        standin_.server.RegisterService(
            service, [answer](const standin::ServiceCall&, data::TSQLRestLocal&) { return answer; });
    }

    data::testing::StandinFixture standin_{MemberModel()};
    std::unique_ptr<data::TQDConnection> connection_;
    std::unique_ptr<TClient_RestServiceArDeLa> client_;
    std::string file_;
};

// The stand-in keeps the value of a parameter whose name holds "password" masked in its record.
std::string RecordedAs(const std::string& name, const std::string& value)
{
    // The name is lowered first so that "Password" is found as well. For GetHassPassword the value
    // "p&w" is thus expected as "***", while LogonName still reads "bob". The lambda takes an
    // unsigned char because std::tolower is undefined for negative values.
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.find("password") != std::string::npos ? "***" : value;
}

TEST_F(ServiceClientHttp, EveryOperationCallsItsServiceWithItsParametersInOrder)
{
    for (const Operation& op : Operations(file_)) {
        // an answer that every operation accepts
        Answers(op.service, op.service == "GetLastLogMajArDeLa" || op.service == "SetTentativeConnexion"
                                ? standin::ServiceAnswer::Text(
                                      op.service == "SetTentativeConnexion" ? "2" : R"({"result":0})")
                            : op.service == "version"               ? standin::ServiceAnswer::Text("{}")
                            : op.service == "FinaliseCerfaSynthese" ? standin::ServiceAnswer::Result(7)
                                                                    : standin::ServiceAnswer::Result(kRoot));
        // Clearing the record here makes the count below cover this row alone. Four rows call
        // GenereEcritures, and without the reset the second of them would find two calls.
        standin_.server.Reset();
        EXPECT_NO_THROW(op.call(*client_)) << op.what;
        const auto calls = standin_.CallsTo(op.service);
        // This ends the test at once on a wrong count, because the next lines read calls[0], which
        // would not exist if nothing had been recorded.
        ASSERT_EQ(calls.size(), 1u) << op.what;
        EXPECT_EQ(calls[0].Method, op.method) << op.what;
        EXPECT_EQ(calls[0].Path, std::string("/") + kRoot + "/" + op.service) << op.what;
        // The loop indexes both lists with one counter, so their sizes must agree before it
        // starts.
        ASSERT_EQ(calls[0].Params.size(), op.params.size()) << op.what;
        for (std::size_t i = 0; i < op.params.size(); ++i) {
            EXPECT_EQ(calls[0].Params[i].first, op.params[i].first) << op.what << " #" << i;
            // For a job stamped with the current time only the parameter's name and place are
            // checked here. The content of those jobs is covered by the next test.
            if (op.params[i].second != kAny) {
                EXPECT_EQ(calls[0].Params[i].second, RecordedAs(op.params[i].first, op.params[i].second))
                    << op.what << " " << op.params[i].first;
            }
        }
    }
}

// Covers what the table leaves open for LanceTestIntegrite and ExecuteScript. Both jobs go through
// SetATraiter and differ only in their content, so they are told apart by their order in the
// record. Params[0] is ATraiter, the job itself as JSON.
TEST_F(ServiceClientHttp, QueuedJobsCarryTheirPayloadWithoutDefaultMembers)
{
    Answers("SetATraiter", standin::ServiceAnswer::Result(1));
    client_->LanceTestIntegrite("B1", "U42", "r@x.fr");
    client_->ExecuteScript("B1", "U42", "alice@asso.fr", "print(1)");
    const auto calls = standin_.CallsTo("SetATraiter");
    ASSERT_EQ(calls.size(), 2u);
    const auto test = ordered_json::parse(calls[0].Params[0].second);
    // The types travel as numbers: 3 is TTypeTraitement::ttt_TestIntegrite and 4, below, is
    // ttt_Script. A renumbered enumeration would change the meaning of jobs already queued.
    EXPECT_EQ(test["TypeTraitement"], 3);
    EXPECT_EQ(test["Demandeur"], "r@x.fr");
    EXPECT_FALSE(test.contains("Arrete")) << "false is the default";
    EXPECT_FALSE(test.contains("NbLancement"));
    EXPECT_FALSE(test.contains("ID"));
    // The due date is the current time, so only its presence can be checked.
    EXPECT_TRUE(test.contains("PremiereEcheance"));
    EXPECT_EQ(test["JSon"], R"({"SUIDBase":"B1","DestinataireResutat":"r@x.fr"})");
    const auto script = ordered_json::parse(calls[1].Params[0].second);
    EXPECT_EQ(script["TypeTraitement"], 4);
    EXPECT_EQ(script["Demandeur"], "alice@asso.fr");
    // The raw string needs the delimiter j because the script ends in a parenthesis followed by a
    // quote, which would close a plain raw string too early.
    EXPECT_EQ(script["JSon"], R"j({"SUIDBase":"B1","LogonName":"alice@asso.fr","Script":"print(1)"})j");
}

// With no ID the method returns before any request. The other arguments are filled in, so the
// empty list is the only reason for the silence.
TEST_F(ServiceClientHttp, PointingNoEntrySendsNothing)
{
    standin_.server.Reset();
    client_->PointerEcriture({}, true, "R", true, {}, true, true, "alice");
    EXPECT_TRUE(standin_.CallsTo("PointerEcritures").empty());
}

// How each form of answer reads: the "result" member, the raw body, plain digits, the version
// record, an error status and an answer without "result".
TEST_F(ServiceClientHttp, EachAnswerFormIsReadAsItsServiceStates)
{
    EXPECT_EQ(client_->GetHassPassword("alice", "secret"),
              standin::StandinUsers(standin_.folder.path()).HashOf("alice", "secret"))
        << "the whole body";
    EXPECT_EQ(client_->GetHassPassword("alice", "faux"), std::nullopt);
    Answers("SetTentativeConnexion", standin::ServiceAnswer::Text("4"));
    EXPECT_EQ(client_->SetTentativeConnexion("bob", "1"), std::optional<int>(4));
    Answers("SetTentativeConnexion", standin::ServiceAnswer::Text("refusé"));
    EXPECT_EQ(client_->SetTentativeConnexion("bob", "1"), std::nullopt);
    // Three outcomes must stay distinct: "4" is read as 4, a text such as "refusé" gives no value,
    // and digits followed by a letter raise a conversion error.
    Answers("SetTentativeConnexion", standin::ServiceAnswer::Text("4x"));
    EXPECT_THROW(client_->SetTentativeConnexion("bob", "1"), foundation::EConvertError);
    Answers("version", standin::ServiceAnswer::Text(R"({"NumeroVersionLast":"9.1","BaseParametrage":"BP"})"));
    const TVersionRec version = client_->version();
    EXPECT_EQ(version.NumeroVersionLast, "9.1");
    EXPECT_EQ(version.BaseParametrage, "BP");
    // A body that is not JSON surfaces as the client's own error type, so a caller of version need
    // not catch those of the JSON library.
    Answers("version", standin::ServiceAnswer::Text("pas du json"));
    EXPECT_THROW(client_->version(), EServiceArDeLa);
    Answers("GenereCompta", standin::ServiceAnswer::Result(1));
    EXPECT_TRUE(client_->GenereCompta(1, false, false)) << "a number reads as its digits";
    // An empty result means that nothing has been stored yet and reads as 0, whereas a word in
    // place of the number raises.
    Answers("GetLastLogMajArDeLa", standin::ServiceAnswer::Result(""));
    EXPECT_EQ(client_->GetLastLogMajArDeLa("C"), 0);
    Answers("GetLastLogMajArDeLa", standin::ServiceAnswer::Result("douze"));
    EXPECT_THROW(client_->GetLastLogMajArDeLa("C"), foundation::EConvertError);
    // The call itself succeeds here. The method still answers false, because the result is not the
    // one it takes for success.
    Answers("SignFile", standin::ServiceAnswer::Result("autre"));
    EXPECT_FALSE(client_->SigneEtEnregistreFichier(file_, "a@b.fr", "N", "B1", "S7"));

    // The fault to inject, with the status that the client should then report. An answer without
    // "result" keeps status 200, since the HTTP exchange went well and only the body falls short.
    struct Failure {
        std::string what;
        standin::Fault fault;
        long status;
    };
    for (const Failure& failure :
         {Failure{"status 500", {.Status = 500}, 500}, Failure{"status 501", {.Status = 501}, 501},
          Failure{"no result", {.NoResult = true}, 200}}) {
        // The table serves here only as a list of service names. Each gets a fresh answer,
        // replacing those left by the first half of the test, and then the fault on its path.
        for (const Operation& op : Operations(file_)) {
            Answers(op.service, standin::ServiceAnswer::Result(kRoot));
            standin::Fault fault = failure.fault;
            fault.Count = 100; // every call of the path, until the reset below
            standin_.server.InjectFault(std::string("/") + kRoot + "/" + op.service, fault);
        }
        // True only if the call raises EServiceArDeLa with the expected status. A normal return or
        // another code gives false, and an exception of another type leaves the lambda and fails
        // the test.
        const auto raises = [&](const std::function<void()>& call) {
            try {
                call();
            } catch (const EServiceArDeLa& e) {
                return e.code() == failure.status;
            }
            return false;
        };
        const std::string w = failure.what;
        // The vector is spelled out because a bare {1} would choose the overload that takes a
        // single ID.
        EXPECT_TRUE(raises([&] { client_->GenereSaisie(std::vector<TID>{1}); })) << w;
        EXPECT_TRUE(raises([&] { client_->GenereMultiligne(std::vector<TID>{1}, false); })) << w;
        EXPECT_TRUE(raises([&] { client_->FinaliseCerfaAnnee(2023); })) << w;
        EXPECT_TRUE(raises([&] { client_->FinaliseCerfaPersonne(1, {}, {}); })) << w;
        EXPECT_TRUE(raises([&] { client_->FinaliseCerfaSynthese(1); })) << w;
        EXPECT_TRUE(raises([&] { client_->PointerEcriture({1}, true, "R", false, {}, false, false, "a"); }))
            << w;
        EXPECT_TRUE(raises([&] { client_->RebuildTable("Personne"); })) << w;
        EXPECT_TRUE(raises([&] { client_->SendSauvegarde("B", "U", "a@b.fr"); })) << w;
        EXPECT_TRUE(raises([&] { client_->SetLastLogMajArDeLa("C", 1); })) << w;
        EXPECT_TRUE(raises([&] { client_->GetLastLogMajArDeLa("C"); })) << w;
        EXPECT_TRUE(raises([&] { client_->LanceTestIntegrite("B", "U", "a@b.fr"); })) << w;
        // From here on the methods do not raise. They report failure by their return value: false,
        // 0 or an empty string. A caller that needs the cause has to ask LastErrorCode, as is done
        // after MonterBDD.
        EXPECT_FALSE(client_->ContactAssistance("a", "b", "c")) << w;
        EXPECT_FALSE(client_->SigneEtEnregistreFichier(file_, "a@b.fr", "N", "B1", "S7")) << w;
        EXPECT_FALSE(client_->GenereCompta(1, false, false)) << w;
        EXPECT_EQ(client_->SetVivant("U", "B", "1", 1), 0) << w;
        EXPECT_EQ(client_->SignatureFromSignatureChaine(3, "x"), "") << w;
        EXPECT_FALSE(client_->MonterBDD(kRoot)) << w;
        EXPECT_EQ(client_->LastErrorCode(), failure.status) << w;
        // For this method the empty string means success, the reverse of
        // SignatureFromSignatureChaine above, so failure shows as some text.
        EXPECT_NE(client_->Add_MailingArDeLa("B1", 1, {}, Utilisateur(), false), "") << w;
        // Ends the faults, whose count of 100 is far from used up, before the next kind of failure
        // is injected on the same paths.
        standin_.server.Reset();
    }
}

TEST_F(ServiceClientHttp, AMailingThatCannotBeQueuedAnswersTheErrorText)
{
    Answers("SetATraiter", standin::ServiceAnswer::Result(1));
    EXPECT_EQ(client_->Add_MailingArDeLa("B1", 12, {}, Utilisateur(), true), "");
    // nothing listens on that port of this machine
    data::TSQLRestHttp unreachable(MemberModel(), "127.0.0.1", 1, false);
    // A connection that fails must come back as text too, not as an exception, so the caller has a
    // single thing to look at.
    EXPECT_NE(TClient_RestServiceArDeLa(unreachable).Add_MailingArDeLa("B1", 12, {}, Utilisateur(), true),
              "");
}

// The same services on a local base reach the server's handlers in-process, and answer as the
// stand-in, which serves the same handlers, answers over HTTP.
class ServiceClientKinds : public ServiceClientHttp {
protected:
    ServiceClientKinds()
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({kCle});
        std::ofstream(standin_.folder.path() / "standin.json") << ordered_json{{"SignatureKey", kCle}}.dump();
        local_ =
            std::make_unique<data::TSQLRestLocal>((folder_.path() / "local.s3db").string(), MemberModel());
        // The tables must exist before the loop below writes its rows into them.
        local_->CreateMissingTables();
        // the session's user holds every right and the organisation "S7", on both kinds
        local_->SetSessionUser("alice");
        for (data::TSQLRestLocal* base : {local_.get(), standin_.server.Base(kRoot)}) {
            data::testing::AjouteUtilisateurBase(*base, "alice", Utilisateur().SUID);
            data::TSQLConfig::SetValeur(*base, *data::SignatureServiceLocale(), "Structure.SUID", 0, 0, "",
                                        "", foundation::Value(std::string("S7")));
            // the mailing that the send request names: the server's side refuses one of no row
            data::TSQLMailing mailing;
            // The ID is fixed by hand because the requests name mailing 12. An ID assigned by the
            // store would not match them.
            mailing.ID = 12;
            mailing.Expediteur = "alice@asso.fr";
            mailing.Sujet = "Sujet";
            base->Add(mailing, true, true);
        }
        localClient_ = std::make_unique<TClient_RestServiceArDeLa>(*local_);
    }
    // The signature key and the registered server layer belong to the whole process and would
    // otherwise carry over into later tests.
    ~ServiceClientKinds() override { data::testing::ResetProcessState(); }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::TSQLRestLocal> local_;
    std::unique_ptr<TClient_RestServiceArDeLa> localClient_;
};

TEST_F(ServiceClientKinds, ALocalBaseAndTheStandinAnswerAlike)
{
    for (TClient_RestServiceArDeLa* client : {client_.get(), localClient_.get()}) {
        const std::string kind = client == client_.get() ? "HTTP" : "local";
        EXPECT_EQ(client->SignatureFromSignatureChaine(3, "a&b"),
                  data::THmacSignatureService(kCle).SignatureFromSignatureChaine(3, "a&b"))
            << kind;
        EXPECT_EQ(client->GetLastLogMajArDeLa("C9"), 0) << kind;
        client->SetLastLogMajArDeLa("C9", 77);
        // The second value has to replace the first: the reading that gave 0 before any writing
        // now gives 78, not 77.
        client->SetLastLogMajArDeLa("C9", 78);
        EXPECT_EQ(client->GetLastLogMajArDeLa("C9"), 78) << kind;
        EXPECT_TRUE(client->SigneEtEnregistreFichier(file_, "a@b.fr", "Archive", "B1", "S7")) << kind;
        EXPECT_NO_THROW(client->RebuildTable("Personne")) << kind;
        EXPECT_NO_THROW(client->UpdateChampsPersos(data::TSQLFamille())) << kind;
        EXPECT_EQ(client->Add_MailingArDeLa("B1", 12, {}, Utilisateur(), false), "") << kind;
        EXPECT_EQ(client->version().BaseParametrage, "BP") << kind;
        // a base without fiscal year has no receipts to make: refused alike, never passed as done
        try {
            // The line after the call is reached only if nothing was raised, and then marks the
            // test as failed. The same pattern is used for the unknown table below.
            client->FinaliseCerfaAnnee(2024);
            ADD_FAILURE() << kind << ": receipts of a year no fiscal year holds";
        } catch (const EServiceArDeLa& e) {
            EXPECT_EQ(e.code(), 400) << kind;
            EXPECT_THAT(e.what(), ::testing::HasSubstr("Aucun exercice ne couvre l'année 2024"));
        }
        EXPECT_FALSE(client->ContactAssistance("aide@x.fr", "", "m")) << kind;
        // ContactAssistance raises nothing, so its refusal is read here. Both kinds must report
        // 501, even though no HTTP exchange takes place for the local one.
        EXPECT_EQ(client->LastErrorCode(), 501) << kind;
        try {
            client->RebuildTable("PasUneTable");
            ADD_FAILURE() << kind;
        } catch (const EServiceArDeLa& e) {
            EXPECT_EQ(e.code(), 400) << kind;
        }
    }
    // Both clients stored two values, but only two calls were recorded. Had the local client gone
    // over HTTP as well, there would be four.
    EXPECT_EQ(standin_.CallsTo("SetLastLogMajArDeLa").size(), 2u) << "the HTTP kind went over the wire";
    for (const auto& folder : {standin_.folder.path(), folder_.path()}) {
        const auto signedFiles = folder / "Serveur" / "FichiersSignes" / "S7";
        EXPECT_TRUE(std::filesystem::exists(signedFiles / "archive 2024.zip")) << folder;
        // The signature lies beside the file under the same name plus ".sig". It is computed with
        // version 0 over the 7 bytes of the content, zero byte included.
        EXPECT_EQ(
            ardela::testing::TempFolder::Read(signedFiles / "archive 2024.zip.sig"),
            data::THmacSignatureService(kCle).SignatureFromSignatureChaine(0, std::string("PK\0\x03zip", 7)));
    }
}

// The client alone answers an empty string when signing fails. The signer built on it must raise
// ESignature with the status instead, so that a missing signature cannot pass for a value.
TEST_F(ServiceClientKinds, BothKindsSignThroughTheServiceOrRaise)
{
    for (TClient_RestServiceArDeLa* client : {client_.get(), localClient_.get()}) {
        TSignatureServiceArDeLa signer(*client);
        EXPECT_EQ(signer.SignatureFromSignatureChaine(3, "ligne"),
                  data::THmacSignatureService(kCle).SignatureFromSignatureChaine(3, "ligne"));
        try {
            signer.SignatureFromSignatureChaine(3, "");
            ADD_FAILURE() << "an empty string has no signature";
        } catch (const data::ESignature& e) {
            EXPECT_EQ(e.code(), 400);
        }
    }
    // Taking the key away changes the failure from 400, a refused input, to 500, a server unable
    // to sign. The fixture's destructor restores the process state afterwards.
    data::SetSignatureSettings({});
    try {
        TSignatureServiceArDeLa(*localClient_).SignatureFromSignatureChaine(3, "ligne");
        ADD_FAILURE() << "a local base without key signs nothing";
    } catch (const data::ESignature& e) {
        EXPECT_EQ(e.code(), 500);
    }
}

} // namespace
} // namespace ardela::session
