/*
 * Runs the audit trail of datasets on two kinds of member base and expects the same events from
 * both. For each kind, SetUp opens a fresh base and builds the matching signer; a test then writes
 * events through the TPisteAuditDataset that Piste makes and reads them back with GetRecords.
 * Expected IDs and counts rely on that fresh base, where audit rows number from 1. The calls
 * follow the state of the table: an add is logged after Post, an update before it, and a deletion
 * before Delete.
 */
#include "data/audit/piste_audit_dataset.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/orm/sql_batch.h"
#include "data/signatures/signature_service_http.h"
#include "data/stores/sql_rest_http.h"
#include "testing/data/audit_test_base.h"
#include "testing/data/standin_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace ardela::data {
namespace {

using foundation::Value;
using testing::StandinFixture;
using testing::TSignerEnPanne;

enum class Kind { Local, Http };

constexpr const char* kCle = "clé de test";

// A member base of either kind, opened through a connection, with its signer: the local keyed
// hash, or the stand-in's signature service over HTTP.
class PisteAuditDatasetKinds : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        if (GetParam() == Kind::Local) {
            connection_ = TQDConnection::CreateLocal((folder_.path() / "base.s3db").string());
            connection_->Model = CreateModelArdela("test");
            connection_->User = "rose";
            connection_->Connect();
            signer_ = std::make_unique<THmacSignatureService>(kCle);
            return;
        }
        standin_ = std::make_unique<StandinFixture>(CreateModelArdela("test"));
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the connection is opened.
        std::ofstream(standin_->folder.path() / "standin.json")
            << nlohmann::json{{"SignatureKey", kCle}}.dump();
        connection_ = standin_->Connection();
        connection_->Connect();
        // The signer borrows the client of connection_ and must not outlive it. The cast throws
        // std::bad_cast if the client is not the HTTP one.
        signer_ =
            std::make_unique<THttpSignatureService>(dynamic_cast<TSQLRestHttp&>(*connection_->RestClient()));
    }

    TSQLRest& Rest() { return *connection_->RestClient(); }
    // With nullptr the signer built by SetUp is used; a test passes its own to make signatures
    // fail. The exercise is 7 and the clock stands still at 2024-01-05 10:30.
    TPisteAuditDataset Piste(ISignatureService* signer = nullptr)
    {
        return TPisteAuditDataset(*connection_, signer != nullptr ? *signer : *signer_, 7,
                                  [] { return foundation::EncodeDateTime(2024, 1, 5, 10, 30, 0, 0); });
    }
    // Rows of a narrow table: the signature string of a wide row's change goes beyond what an
    // HTTP server takes in a query.
    TID Exercice(const std::string& intitule)
    {
        TSQLExercices exercice;
        exercice.Intitule = intitule;
        return Rest().Add(exercice);
    }
    std::size_t AuditRows() { return Rest().RetrieveList(TSQLPisteAudit::StaticClass(), {}, {}).size(); }
    static const TPARecordChange& Change(const TPisteAuditRecord& record)
    {
        const auto* change = dynamic_cast<const TPARecordChange*>(record.Action());
        EXPECT_NE(change, nullptr) << record.Description();
        return *change;
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<StandinFixture> standin_;
    std::unique_ptr<TQDConnection> connection_;
    std::unique_ptr<ISignatureService> signer_;
};

INSTANTIATE_TEST_SUITE_P(Kinds, PisteAuditDatasetKinds, ::testing::Values(Kind::Local, Kind::Http),
                         [](const auto& caseInfo) {
                             return caseInfo.param == Kind::Local ? "Local" : "Http";
                         });

TEST_P(PisteAuditDatasetKinds, ChangesThroughATableAreReadBackChainedAndATamperedRowIsFound)
{
    TPisteAuditDataset piste = Piste();
    auto table = CreateTable(*connection_, "Exercices");
    table->Insert();
    table->SetFieldValue("Intitule", Value("Lys"));
    table->Post(); // an added row is logged once it has its ID
    EXPECT_EQ(piste.RecordAdd("Exercices", *table, "fiche"), 1);
    const std::string id = table->FieldValue("ID").ToText();

    table->Edit();
    table->SetFieldValue("Intitule", Value("Roseau"));
    // Called between SetFieldValue and Post, while the table can still tell the old value from the
    // new one. The event comes out as an update listing Intitule from Lys to Roseau.
    EXPECT_EQ(piste.RecordAddOrUpdate("Exercices", *table, ""), 2);
    table->Post();
    table->Edit();
    // The table is in edit but no field was set, so there is no difference to list; 0 means no
    // row, and the next event still gets number 3.
    EXPECT_EQ(piste.RecordUpdate("Exercices", *table, ""), 0) << "nothing changed: nothing written";
    table->Cancel();
    try {
        // Cancel has ended the edit, so there is no pending change left to compare; the call must
        // throw instead of returning 0 as it did above.
        piste.RecordUpdate("Exercices", *table, "");
        ADD_FAILURE() << "an update logged after the post";
    } catch (const foundation::Error& e) {
        EXPECT_STREQ(e.what(), "TPistAudit.RecordUpdate doit être placé avant le post !");
    }
    EXPECT_EQ(piste.RecordInfo("Exercices", *table, "consultation"), 3);
    // Logged before Delete, while the current row can still supply the ID that goes into the
    // identifier.
    EXPECT_EQ(piste.RecordDelete("Exercices", *table, ""), 4);
    table->Delete();

    // The null class, the 0 and the empty user leave those filters open; only the identifier,
    // table name plus row ID, narrows the search.
    const auto records = piste.GetRecords(nullptr, 0, "", "Exercices." + id);
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->size(), 4u);
    const TPisteAuditRecord& ajout = *records->at(0);
    EXPECT_EQ(ajout.CreatedUser, GetParam() == Kind::Local ? "rose" : "alice");
    EXPECT_EQ(ajout.Exercice, 7);
    EXPECT_EQ(ajout.Description(), "L'enregistrement " + id + " a été ajouté à la table Exercices : fiche");
    EXPECT_EQ(Change(ajout).State, TPisteAuditRecordState::rsAdd);
    const TPARecordChange& modification = Change(*records->at(1));
    EXPECT_EQ(modification.State, TPisteAuditRecordState::rsUpdate);
    ASSERT_EQ(modification.Values.size(), 1u);
    EXPECT_EQ(modification.Values[0]->FieldName, "Intitule");
    EXPECT_EQ(modification.Values[0]->OldValue, "Lys");
    EXPECT_EQ(modification.Values[0]->NewValue, "Roseau");
    EXPECT_TRUE(Change(*records->at(2)).Values.empty()) << "a consultation lists no value";
    const TPARecordChange& suppression = Change(*records->at(3));
    EXPECT_EQ(suppression.State, TPisteAuditRecordState::rsDelete);
    EXPECT_EQ(suppression.BuildId(), "Exercices." + id);

    EXPECT_TRUE(piste.TestIntegrite(TSQLPisteAudit::StaticClass(), "Paul").empty());
    TSQLPisteAudit falsifie;
    ASSERT_TRUE(Rest().Retrieve(2, falsifie));
    // The stored signature is left as it was, so row 2 no longer matches its own content. Row 3 is
    // chained to that unchanged signature and still verifies, hence the single ID 2 in the result.
    falsifie.CreatedUser = "Eve";
    Rest().Update(falsifie, {"CreatedUser"});
    EXPECT_EQ(piste.TestIntegrite(TSQLPisteAudit::StaticClass(), "Paul"), std::vector<TID>{2});
    // The first integrity run found nothing, so the one defect of exercise 7 comes from the second
    // run.
    const auto defauts = piste.GetRecords(&TPADataDefautIntegrite::StaticClass(), 7, "", "");
    ASSERT_NE(defauts, nullptr);
    ASSERT_EQ(defauts->size(), 1u);
    EXPECT_EQ(defauts->at(0)->Code, 90);
    EXPECT_TRUE(defauts->at(0)->Description().starts_with(
        "La signature de l'enregistrement 2 de la table PisteAudit est incorrecte ("));
}

TEST_P(PisteAuditDatasetKinds, TheRowsOfAConditionAreLoggedAllOrNone)
{
    for (const char* intitule : {"Lys", "Rose", "Lilas"}) {
        Exercice(intitule);
    }
    TPisteAuditDataset piste = Piste();
    // The rows get IDs 1, 2 and 3 in order of insertion; L% matches Lys (1) and Lilas (3) but not
    // Rose (2).
    piste.RecordDelete("Exercices", "Intitule like :N", {Value("L%")}, "purge");
    const auto records = piste.GetRecords(&TPARecordChange::StaticClass(), 0, "", "");
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ(records->at(0)->Identifiant, "Exercices.1");
    EXPECT_EQ(records->at(1)->Identifiant, "Exercices.3");
    EXPECT_EQ(Rest().RetrieveList(TSQLExercices::StaticClass(), {}, {}).size(), 3u) << "the caller deletes";

    // The signer fails on its second signature, so the call has already handled one of the two
    // matching rows when the exception comes. The count must stay at the 2 rows of the successful
    // call.
    TSignerEnPanne panne(TSignerEnPanne::Panne::Exception, 2);
    TPisteAuditDataset enPanne = Piste(&panne);
    EXPECT_THROW(enPanne.RecordDelete("Exercices", "Intitule like :N", {Value("L%")}, "purge"), ESignature);
    EXPECT_EQ(AuditRows(), 2u) << "the first row of the failed call is taken back";
}

TEST_P(PisteAuditDatasetKinds, BlobsAndTablesWithoutASingleKeyAreHandled)
{
    TSQLFichierTexte fichier;
    fichier.nomfichier = "lettre.txt";
    fichier.memo = foundation::TSQLRawBlob{'a', 'b'};
    Rest().Add(fichier);
    // The blob is written by a separate call after Add, which gives the record the ID this call
    // needs.
    Rest().UpdateBlobFields(fichier);
    TPisteAuditDataset piste = Piste();
    auto table = CreateTable(*connection_, "FichierTexte");
    ASSERT_EQ(table->RecordCount(), 1);
    piste.RecordAdd("FichierTexte", *table, "");
    const auto records = piste.GetRecords(nullptr, 0, "", "FichierTexte.1");
    ASSERT_NE(records, nullptr);
    for (const auto& value : Change(*records->at(0)).Values) {
        EXPECT_NE(value->FieldName, "memo");
    }
    // The loop above would also pass on an empty list; this shows that the other fields were
    // logged and the blob alone was left out.
    EXPECT_FALSE(Change(*records->at(0)).Values.empty());
    try {
        // The dataset itself is valid and was accepted just before; the unknown table name alone
        // causes the refusal.
        piste.RecordAdd("Inconnue", *table, "");
        ADD_FAILURE() << "a table without key";
    } catch (const foundation::Error& e) {
        EXPECT_STREQ(e.what(), "Clé primaire invalide sur la table Inconnue pour la piste d'audit");
    }
}

TEST_P(PisteAuditDatasetKinds, TheLastErrorOfAFailedBatchNamesTheClient)
{
    TSQLExercices exercice;
    // Reusing the ID of a stored row makes the insertion in the batch fail.
    exercice.ID = Exercice("2024");
    TSQLBatch batch(Rest(), TSQLExercices::StaticClass());
    batch.Add(exercice, true, true); // already there
    TContexteErreurSystem contexte;
    contexte.Utilisateur = "Rose";
    EXPECT_FALSE(BatchSendAvecPisteAudit(Rest(), *signer_, contexte, batch, "Exercices"));
    // The error is filed under the system user, although the context names Rose; filtering on her
    // name would miss it.
    const auto records = Piste().GetRecords(nullptr, 0, kUtilisateurSysteme, "");
    ASSERT_NE(records, nullptr);
    const std::string description = records->at(0)->Description();
    const std::size_t debut = description.find("\rLastMessageError : ");
    ASSERT_NE(debut, std::string::npos) << description;
    // Cuts out one line of the description, from its leading carriage return up to the next one,
    // or to the end if none follows.
    const std::string lastError = description.substr(debut, description.find('\r', debut + 1) - debut);
    const std::string code = GetParam() == Kind::Local
                                 ? "500"
                                 : std::to_string(dynamic_cast<TSQLRestHttp&>(Rest()).LastErrorCode());
    EXPECT_TRUE(lastError.ends_with("(" + code + ")")) << lastError;
    // The line must be longer than its label, the parentheses and the code together, which proves
    // that an error text stands before the code.
    EXPECT_GT(lastError.size(), std::string("\rLastMessageError : ()").size() + code.size()) << lastError;
}

} // namespace
} // namespace ardela::data
