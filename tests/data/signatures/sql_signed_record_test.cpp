#include "data/signatures/sql_signed_record.h"

#include "data/errors/qd_exceptions.h"
#include "data/model/records_back_office.h"
#include "data/model/sql_piste_audit.h"
#include "data/signatures/signature_service_http.h"
#include "standin_signature.h"
#include "testing/data/audit_test_base.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>

namespace ardela::data {
namespace {

using testing::AuditBase;
using testing::StandinFixture;
using testing::TSignerEnPanne;
using testing::TSQLRestSansTransaction;

// Audit row 8 of the trail: code 999, its title, a time stamp, no user SUID, user Rose.
TSQLPisteAudit Ligne8()
{
    TSQLPisteAudit row;
    row.ID = 8;
    row.Code = 999;
    row.Intitule = "Fonction éditeur générique";
    row.GDHDate = "20240105103000";
    row.CreatedUser = "Rose";
    return row;
}

TEST(SignedRecord, SignatureStringsFollowTheTemplates)
{
    // Taking the template from the record, and not from a copy, ties this test to the templates
    // listed in TemplatesOfTheSignedTables.
    const std::string v3 = Ligne8().GetChaineDeSignature(3);
    // The result joins the items with commas, and an empty value becomes <espace>. For row 8 the
    // user SUID and %%vide%% give the first two <espace>, and the empty Identifiant and Data the
    // last two. %%PremSignature%% depends on its place in the template, not on the row: it gives O
    // when it opens the template and N further on, so row 1 also has N. %%LastSignature%% gives
    // the previous signature, S7 here. A template may separate its items with semicolons or
    // commas, and names match in any case.
    struct Case {
        const char* what;
        TID id;
        std::string modele;
        std::string last;
        int version;
        std::string attendu;
    } cases[] = {
        {"row 8 chained to row 7", 8, v3, "S7", 3,
         "8,999,Fonction éditeur générique,20240105103000,<espace>,<espace>,N,S7,Rose,<espace>,<espace>"},
        {"row 1 has no previous signature", 1, v3, "", 3,
         "1,999,Fonction éditeur "
         "générique,20240105103000,<espace>,<espace>,N,<espace>,Rose,<espace>,<espace>"},
        {"version 2 stops at the previous signature", 8, Ligne8().GetChaineDeSignature(2), "S7", 2,
         "8,999,Fonction éditeur générique,20240105103000,<espace>,<espace>,N,S7"},
        {"first item", 8, "%%PremSignature%%;ID", "", 3, "O,8"},
        {"commas and blanks", 8, "ID, Code", "", 3, "8,999"},
        {"any case", 8, "id;CODE;createduser", "", 3, "8,999,Rose"},
        {"empty template", 8, "", "S7", 3, ""},
    };
    for (const Case& c : cases) {
        TSQLPisteAudit row = Ligne8();
        row.ID = c.id;
        EXPECT_EQ(row.ChaineSignature(c.modele, c.last, c.version), c.attendu) << c.what;
    }
}

TEST(SignedRecord, ValuesAreWrittenAsTheyStand)
{
    TSQLPisteAudit row = Ligne8();
    // The commas inside this title are neither escaped nor quoted, although the comma also
    // separates the items.
    row.Intitule = "Démarrage du terminal, connexion, ouverture de session";
    // The text NULL is treated by version: version 3 writes it as <espace>, version 2 keeps it as
    // it stands. Merging the two would change the strings behind signatures made with one of them.
    row.CreatedUser = "NULL";
    row.IsDataConsultable = true;
    row.CreatedDate = foundation::EncodeDateTime(2024, 1, 5, 10, 30, 0, 0);
    EXPECT_EQ(row.ChaineSignature("Intitule;CreatedUser", "", 3),
              "Démarrage du terminal, connexion, ouverture de session,<espace>");
    // A true flag is written as 1, a date as ISO text without milliseconds, and a number of zero
    // as 0 and not as <espace>.
    EXPECT_EQ(row.ChaineSignature("CreatedUser;IsDataConsultable;CreatedDate;Exercice", "", 2),
              "NULL,1,2024-01-05T10:30:00,0");
}

TEST(SignedRecord, UnknownItemsAreRefused)
{
    const TSQLPisteAudit row = Ligne8();
    try {
        // ID is valid and comes first, so the exception shows that one unknown command refuses the
        // whole template.
        row.ChaineSignature("ID;%%Autre%%", "", 3);
        FAIL();
    } catch (const ESignature& e) {
        EXPECT_STREQ(
            e.what(),
            "Erreur dans \"TSQLSignedRecord : CalculChaineSignature\" : La commande %%Autre%% est inconnue");
    }
    // A name that matches no column is refused with the same exception type; it is not skipped or
    // signed as an empty value.
    EXPECT_THROW(row.ChaineSignature("ID;Inconnue", "", 3), ESignature);
}

TEST(SignedRecord, TemplatesOfTheSignedTables)
{
    const TSQLPisteAudit audit;
    const TSQLFamille famille;
    const TSQLPersonne personne;
    const TSQLSaisie saisie;
    const TSQLEcriture ecriture;
    const TSQLJET jet;
    // The strings are compared exactly, order and spelling included, because they decide what gets
    // hashed: after a change to one of them, rows signed earlier would no longer verify. A version
    // without a template gives an empty text, as for version 1 of the audit trail or version 4 of
    // TSQLPersonne.
    struct Case {
        // A reference, so the records declared above must outlive the array.
        const TSQLSignedRecord& record;
        int version;
        std::string modele;
    } cases[] = {
        {audit, 1, ""},
        {audit, 2, "ID;Code;Intitule;GDHDate;CreatedUserSUID;%%vide%%;%%PremSignature%%;%%LastSignature%%"},
        {audit, 3,
         "ID;Code;Intitule;GDHDate;CreatedUserSUID;%%vide%%;%%PremSignature%%;%%LastSignature%%;CreatedUser;"
         "Identifiant;Data"},
        {jet, 2, "ID;EVT_NUM;EVT_LIB;GDH;OPE_NID;%%vide%%;%%PremSignature%%;%%LastSignature%%"},
        {jet, 3, "ID;EVT_NUM;EVT_LIB;GDH;OPE_NID;%%vide%%;%%PremSignature%%;%%LastSignature%%"},
        {saisie, 2, ""},
        {saisie, 3, "Id;Adherent;InfoCompteLibelle;Libre;FormeDon"},
        {ecriture, 2, "DateOperation;Compte;MontantCredit;MontantDebit;NumeroCloture"},
        {ecriture, 3,
         "DateOperation;Compte;MontantCredit;MontantDebit;NumeroCloture;Adherent;InfoCompteLibelle;Libre;"
         "FormeDon"},
        {famille, 2, ""},
        {famille, 3,
         "ClasserSous;Email;FaxPerso;Intitule;Memo;MemoPerso;Portable;TelPerso;Adresse1;Adresse2;Adresse3;"
         "LieuDit;"
         "Codepostal;Ville;Pays;Data"},
        {personne, 3,
         "Datenaissance;Email;Faxperso;Faxprof;InfoCompte;MembreAC;Memo;MemoPerso;Nationalite;Nom;Portable;"
         "PortablePerso;Prenom;Profession;Sexe;Telperso;Telprof;Titre;Adresse1;Adresse2;Adresse3;LieuDit;"
         "Codepostal;"
         "Ville;Pays;Data;DateDeces"},
        {personne, 4, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.record.GetChaineDeSignature(c.version), c.modele)
            << c.record.ClassName() << " version " << c.version;
    }
}

TEST(SignedRecord, LocalSignerIsAKeyedHashWithoutBuiltInKey)
{
    THmacSignatureService signer("key");
    // the same key signs each string afresh, whatever came before
    for (int fois = 0; fois < 2; ++fois) {
        EXPECT_EQ(signer.SignatureFromSignatureChaine(3, "The quick brown fox jumps over the lazy dog"),
                  "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
        // The local signer accepts an empty string and hashes it, whereas the HTTP service tested
        // further down refuses one with status 400.
        EXPECT_EQ(signer.SignatureFromSignatureChaine(3, ""),
                  "5d5d139563c95b5967b9bd9a8c9b233a9dedb45072794cd232dc1b74832607d0");
    }
    // An empty key is refused when the signer is built, so no signature can be made without one.
    // Empty settings lead to the same refusal through SignatureServiceLocale.
    EXPECT_THROW(THmacSignatureService(""), ESignature);
    SetSignatureSettings({});
    EXPECT_THROW(SignatureServiceLocale(), ESignature);
    SetSignatureSettings({"key"});
    EXPECT_EQ(SignatureServiceLocale()->SignatureFromSignatureChaine(3, "x"),
              signer.SignatureFromSignatureChaine(3, "x"));
    // The settings belong to the whole process. Without this reset, the key set above would still
    // be in force for the tests that run afterwards.
    testing::ResetProcessState();
}

// Tries both ways for a signer to fail, by exception and by an empty answer, on a base of the
// caller's choice. After each, the record must look as it did before the call, with ID 0 and no
// signature, and the table must be empty. The template signs the ID, so the row has to be added
// before it can be signed, which is why a failure leaves something to undo.
template <typename Rest>
void NoUnsignedRowIsKept(Rest& rest)
{
    for (const auto panne : {TSignerEnPanne::Panne::Exception, TSignerEnPanne::Panne::Vide}) {
        TSignerEnPanne signer(panne);
        TSQLPisteAudit row = Ligne8();
        // An ID of 0 marks the record as not stored yet, so SigneEtSauve adds it.
        row.ID = 0;
        EXPECT_THROW(row.SigneEtSauve(rest, signer), ESignature);
        EXPECT_EQ(row.ID, 0);
        EXPECT_EQ(row.Signature, "");
        EXPECT_TRUE(rest.RetrieveList(TSQLPisteAudit::StaticClass(), {}, {}).empty());
    }
}

enum class Kind { Local, Http };

constexpr const char* kCle = "clé de test";

// A member base of either kind with its signer: the local keyed hash, or the stand-in's service
// over HTTP with the same key, so that `verifier` recomputes every signature on its own.
class SignedRecordKinds : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (GetParam() == Kind::Local) {
            local_ = std::make_unique<TSQLRestLocal>((folder_.path() / "base.s3db").string(),
                                                     CreateModelArdela("test"));
            local_->CreateMissingTables();
            signer_ = std::make_unique<THmacSignatureService>(kCle);
            return;
        }
        standin_ = std::make_unique<StandinFixture>(CreateModelArdela("test"));
        // The key has to be on disk before the first signature is asked for. The stream is a
        // temporary, closed at the end of this statement, so the file is complete by then.
        std::ofstream(standin_->folder.path() / "standin.json")
            << nlohmann::json{{"SignatureKey", kCle}}.dump();
        connection_ = standin_->Connection();
        connection_->Connect();
        signer_ = std::make_unique<THttpSignatureService>(Http());
    }

    // Only the local set-up fills local_, so the pointer itself tells which kind of base is in
    // use.
    TSQLRest& Rest() { return local_ ? *local_ : *connection_->RestClient(); }
    // Valid only in the HTTP kind: the local one has no connection_ to dereference.
    TSQLRestHttp& Http() { return dynamic_cast<TSQLRestHttp&>(*connection_->RestClient()); }

    // Signs a fresh copy of the sample row under the given title and returns the ID it was stored
    // under.
    TID Signe(const std::string& intitule)
    {
        TSQLPisteAudit row = Ligne8();
        row.ID = 0;
        row.Intitule = intitule;
        return row.SigneEtSauve(Rest(), *signer_);
    }
    TSQLPisteAudit Read(TID id)
    {
        TSQLPisteAudit row;
        // A row that cannot be found fails the test but does not stop it; the caller then goes on
        // with an empty record.
        EXPECT_TRUE(Rest().Retrieve(id, row)) << id;
        return row;
    }
    // Checks rows 1 to count in turn, so it relies on IDs without gaps. The result at index 0
    // belongs to row 1.
    std::vector<bool> Correctes(TID count)
    {
        std::vector<bool> correct;
        for (TID id = 1; id <= count; ++id) {
            correct.push_back(Read(id).SignatureCorrecte(Rest(), *signer_));
        }
        return correct;
    }
    std::size_t RowCount() { return Rest().RetrieveList(TSQLPisteAudit::StaticClass(), {}, {}).size(); }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<TSQLRestLocal> local_;
    std::unique_ptr<StandinFixture> standin_;
    std::unique_ptr<TQDConnection> connection_;
    std::unique_ptr<ISignatureService> signer_;
    THmacSignatureService verifier_{kCle};
};

INSTANTIATE_TEST_SUITE_P(Kinds, SignedRecordKinds, ::testing::Values(Kind::Local, Kind::Http),
                         [](const auto& caseInfo) {
                             // Gives the test runs readable names, ending in Local or Http and not
                             // in a number.
                             return caseInfo.param == Kind::Local ? "Local" : "Http";
                         });

TEST_P(SignedRecordKinds, SigneEtSauveAddsSignsAndChains)
{
    TSQLPisteAudit first = Ligne8();
    first.ID = 0;
    EXPECT_EQ(first.SigneEtSauve(Rest(), *signer_), 1);
    TSQLPisteAudit second = Ligne8();
    second.ID = 0;
    second.SigneEtSauve(Rest(), *signer_);
    EXPECT_EQ(TSQLSignedRecord::GetSignature(Rest(), TSQLPisteAudit::StaticClass(), 2), second.Signature);
    // Recomputes the second signature without the signer under test: the string holds the first
    // row's signature as its previous one, and verifier_ hashes it with the same key.
    EXPECT_EQ(second.Signature,
              verifier_.SignatureFromSignatureChaine(
                  3, second.ChaineSignature(second.GetChaineDeSignature(3), first.Signature, 3)));
    // No row has ID 0 or 9, and the answer is then an empty text, the same value that a first row
    // gets as its previous signature.
    EXPECT_EQ(TSQLSignedRecord::GetSignature(Rest(), TSQLPisteAudit::StaticClass(), 0), "");
    EXPECT_EQ(TSQLSignedRecord::GetSignature(Rest(), TSQLPisteAudit::StaticClass(), 9), "");

    // without forcing, only the signature is written
    second.CreatedUser = "Eve";
    // The record already has ID 2, so nothing is added. The new signature covers Eve, but only the
    // signature column is stored and the row still says Rose, hence the failed check below.
    second.SigneEtSauve(Rest(), *signer_);
    const TSQLPisteAudit read = Read(2);
    EXPECT_EQ(read.CreatedUser, "Rose");
    EXPECT_FALSE(read.SignatureCorrecte(Rest(), *signer_));
}

TEST_P(SignedRecordKinds, AChainVerifiesEndToEndAndShowsTampering)
{
    // texts that a query string or the signature string could mangle
    const std::vector<std::string> intitules{"Démarrage du terminal, connexion, ouverture de session",
                                             "a&b=c+d %41 ?#", "null", "Clôture ; exercice"};
    // Starts empty because the first row of a chain has no predecessor.
    std::string previous;
    for (const std::string& intitule : intitules) {
        // The row is read back, so the expected string is built from what the store really kept
        // and not from the values sent.
        const TSQLPisteAudit row = Read(Signe(intitule));
        const std::string chaine = row.ChaineSignature(row.GetChaineDeSignature(3), previous, 3);
        EXPECT_EQ(row.Signature, verifier_.SignatureFromSignatureChaine(3, chaine)) << intitule;
        previous = row.Signature;
    }
    EXPECT_EQ(Correctes(4), (std::vector<bool>{true, true, true, true}));

    TSQLPisteAudit changed = Read(2);
    changed.CreatedUser = "Eve";
    // Naming the column limits the update to CreatedUser, so the old signature stays beside the
    // changed value.
    Rest().Update(changed, {"CreatedUser"});
    // Row 3 still verifies, because its string contains row 2's signature, not its columns, and
    // that signature has not changed.
    EXPECT_EQ(Correctes(4), (std::vector<bool>{true, false, true, true})) << "a changed column fails its row";

    TSQLPisteAudit resigned = Read(3);
    resigned.Signature = verifier_.SignatureFromSignatureChaine(3, "autre chose");
    Rest().Update(resigned, {"Signature"});
    // Row 4 was signed over the old signature of row 3, so it fails although none of its own
    // columns changed. Row 2 still fails from the earlier change.
    EXPECT_EQ(Correctes(4), (std::vector<bool>{true, false, false, false}))
        << "a replaced signature fails its row and the next one";
}

// One way for the signature to fail, armed just before the signing it breaks.
struct TPanne {
    std::string what;
    // Left empty when the signer fails by itself and there is nothing to prepare.
    std::function<void()> arm;
    ISignatureService* signer;
};

TEST_P(SignedRecordKinds, AFailedSignatureLeavesNoUnsignedRow)
{
    TSignerEnPanne exception(TSignerEnPanne::Panne::Exception);
    TSignerEnPanne vide(TSignerEnPanne::Panne::Vide);
    std::vector<TPanne> pannes;
    // Locally the signer object is what fails. Over HTTP the real client is kept and the server is
    // made to misbehave, which also covers how the client turns bad answers into ESignature.
    if (GetParam() == Kind::Local) {
        pannes = {{"the signer raises", {}, &exception}, {"the signer answers nothing", {}, &vide}};
    } else {
        // Builds a function that injects the given fault only when it is called. The faults thus
        // come into play one at a time, each just before its own signing, and do not disturb the
        // row signed first.
        const auto answers = [this](standin::Fault fault) {
            return [this, fault] {
                standin_->server.InjectFault("/test/" + std::string(kServiceSignatureFromSignatureChaine),
                                             fault);
            };
        };
        pannes = {{"status 500", answers({.Status = 500}), signer_.get()},
                  {"no result", answers({.NoResult = true}), signer_.get()},
                  {"an empty result",
                   [this] {
                       // This replaces the service's handler with one that answers successfully
                       // but with an empty text, which must count as a failure too.
                       standin_->server.RegisterService(
                           kServiceSignatureFromSignatureChaine,
                           [](const auto&, auto&) { return standin::ServiceAnswer::Result(""); });
                   },
                   signer_.get()}};
    }
    // One good row comes first, so the failures happen in the middle of a chain and the count must
    // stay at exactly 1.
    Signe("premier");
    for (const TPanne& panne : pannes) {
        if (panne.arm) {
            panne.arm();
        }
        TSQLPisteAudit row = Ligne8();
        row.ID = 0;
        EXPECT_THROW(row.SigneEtSauve(Rest(), *panne.signer), ESignature) << panne.what;
        EXPECT_EQ(row.ID, 0) << panne.what;
        EXPECT_EQ(row.Signature, "") << panne.what;
        EXPECT_EQ(RowCount(), 1u) << panne.what;
    }
    if (standin_) {
        // The handler with the empty answer stays registered until it is replaced, so the normal
        // service is put back before the next signing.
        standin::RegisterSignatureService(standin_->server);
    }
    // Getting ID 2 shows that the failed attempts left no gap. The check after it shows that the
    // chain goes on from row 1.
    EXPECT_EQ(Signe("second"), 2) << "the next row takes the place of the failed ones";
    EXPECT_EQ(Correctes(2), (std::vector<bool>{true, true}));
}

// A separate class lets these tests be instantiated for HTTP alone; in SignedRecordKinds they
// would also run locally, where there is no server to inspect.
class SignedRecordOverHttp : public SignedRecordKinds {};

INSTANTIATE_TEST_SUITE_P(Http, SignedRecordOverHttp, ::testing::Values(Kind::Http));

TEST_P(SignedRecordOverHttp, TheServiceIsAskedWithVersionThenChaine)
{
    // Clears the server's state first, so that the single call expected below is the one made by
    // this signing.
    standin_->server.Reset();
    const TSQLPisteAudit row = Read(Signe("a&b=c+d é"));
    const auto calls = standin_->CallsTo(kServiceSignatureFromSignatureChaine);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Method, "GET");
    EXPECT_EQ(calls[0].Path, "/test/SignatureFromSignatureChaine");
    // The parameters are compared in order, Version before Chaine. The title contains &, = and +,
    // so a mistake in encoding the query would show as a different Chaine. The previous signature
    // is empty because this is the first row.
    EXPECT_EQ(
        calls[0].Params,
        (THttpParams{{"Version", "3"}, {"Chaine", row.ChaineSignature(row.GetChaineDeSignature(3), "", 3)}}));
}

TEST_P(SignedRecordOverHttp, TheStandinRefusesIncompleteCallsAndKeepsTheKeyItMade)
{
    // The value 3a is there because a lenient conversion would read it as 3; the whole text has to
    // be an integer.
    const struct {
        const char* what;
        THttpParams params;
    } refused[] = {
        {"no version", {{"Chaine", "x"}}},
        {"a version that is no integer", {{"Version", "3a"}, {"Chaine", "x"}}},
        {"no string", {{"Version", "3"}}},
        {"an empty string", {{"Version", "3"}, {"Chaine", ""}}},
    };
    for (const auto& c : refused) {
        // The low-level call does not throw on a refusal: it returns an empty text and leaves the
        // status in LastErrorCode, which has to be read before the next call.
        EXPECT_EQ(Http().CallGet(kServiceSignatureFromSignatureChaine, c.params), "") << c.what;
        EXPECT_EQ(Http().LastErrorCode(), 400) << c.what;
    }
    try {
        signer_->SignatureFromSignatureChaine(3, "");
        FAIL();
    } catch (const ESignature& e) {
        // Through the signer the same refusal becomes an exception, whose code carries the HTTP
        // status.
        EXPECT_EQ(e.code(), 400);
    }

    const auto config = standin_->folder.path() / "standin.json";
    std::filesystem::remove(config);
    const std::string signature = signer_->SignatureFromSignatureChaine(3, "x");
    ASSERT_TRUE(std::filesystem::exists(config));
    // The new file holds a key, so only its owner may read and write it. The mask leaves out
    // special bits outside the ordinary permissions.
    EXPECT_EQ(std::filesystem::status(config).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const std::string made = nlohmann::json::parse(std::ifstream(config)).at("SignatureKey");
    EXPECT_EQ(made.size(), 40u);
    // Hashing locally with the key from the file gives the same signature, which proves that the
    // stored key is the one the server used.
    EXPECT_EQ(signature, THmacSignatureService(made).SignatureFromSignatureChaine(3, "x"));
    EXPECT_EQ(signer_->SignatureFromSignatureChaine(3, "x"), signature) << "the key made is kept";
}

using SignedRecordSansTransaction = AuditBase<TSQLRestSansTransaction>;

TEST_F(SignedRecordSansTransaction, AFailedSignatureLeavesNoRowWithoutTransactions)
{
    // With no transaction to roll back, the added row has to be removed by an explicit deletion.
    NoUnsignedRowIsKept(rest);
}

// Without transactions, and unable to take a row away again.
class TSQLRestSansSuppression : public TSQLRestSansTransaction {
public:
    using TSQLRestSansTransaction::TSQLRestSansTransaction;
    // The deletion that should undo the addition fails with a different exception type, so the
    // test can tell which of the two errors reaches the caller.
    bool Delete(const ClassDescriptor&, TID) override { throw EQDConnection("suppression refusée"); }
};

using SignedRecordSansSuppression = AuditBase<TSQLRestSansSuppression>;

TEST_F(SignedRecordSansSuppression, AFailedUndoHidesNeitherTheErrorNorTheRecordsState)
{
    TSignerEnPanne failingSigner(TSignerEnPanne::Panne::Exception);
    TSQLPisteAudit row = Ligne8();
    row.ID = 0;
    // The signing error must come out, not the EQDConnection raised while cleaning up.
    EXPECT_THROW(row.SigneEtSauve(rest, failingSigner), ESignature);
    // The record goes back to its unsaved state even though the deletion failed. The table's
    // content is not checked, since a refused deletion can leave the row there.
    EXPECT_EQ(row.ID, 0);
    EXPECT_EQ(row.Signature, "");
}

} // namespace
} // namespace ardela::data
