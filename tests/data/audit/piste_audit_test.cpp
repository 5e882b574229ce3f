/*
 * Checks what the audit trail writes, signs, reads back and verifies, mostly on a local base. A
 * test writes events through TPisteAudit or its class-level forms, then compares the rows of
 * PisteAudit in ID order; those IDs start at 1 because each test has its own base. Each signature
 * also depends on that of the row before, which is why several tests alter, delete or forget rows
 * and then look at the neighbours. Events can also be queued in a batch with the data they
 * describe: they are signed once it is sent, and both are undone if that fails.
 */
#include "data/audit/piste_audit.h"

#include "data/connection/qd_memory_table.h"
#include "data/errors/qd_exceptions.h"
#include "data/model/records_config.h"
#include "data/model/sql_piste_audit.h"
#include "data/orm/sql_batch.h"
#include "data/stores/util_synopse.h"
#include "foundation/log/ardela_log_manager.h"
#include "testing/data/audit_test_base.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace ardela::data {
namespace {

using testing::AuditBase;
using testing::TSignerEnPanne;
using testing::TSQLRestSansTransaction;

// Parameterised on the store, so one test body can run on a base with transactions and on one
// without. Because the base class depends on the parameter, its members need this-> to be found.
template <typename Rest>
class PisteAuditBase : public AuditBase<Rest> {
public:
    // An exercise of 0 means none is known; the row then takes the year of the fixed clock, 2024.
    TPisteAudit Piste(std::string user = "Rose", std::int64_t exercice = 0)
    {
        return TPisteAudit(this->rest, this->signer, std::move(user), exercice,
                           &AuditBase<Rest>::Le5Janvier2024);
    }
    std::vector<std::unique_ptr<TSQLRecord>> Rows()
    {
        // The order is carried in the condition. Tests pick rows by position, so they need them
        // sorted by ID.
        return this->rest.RetrieveList(TSQLPisteAudit::StaticClass(), "ID>0 ORDER BY ID", {});
    }
    // The cast is unchecked, so the list must hold rows of PisteAudit; at() throws when fewer rows
    // were written than a test expects. The reference lives as long as the list.
    TSQLPisteAudit& Row(const std::vector<std::unique_ptr<TSQLRecord>>& rows, std::size_t i)
    {
        return static_cast<TSQLPisteAudit&>(*rows.at(i));
    }
    // The users of the base with their logon name and SUID.
    void Utilisateurs()
    {
        // Rose is the one user stored, so any other name stands for a user unknown to the base.
        TSQLUtilisateurBase rose;
        rose.LogonName = "Rose";
        rose.SUID = "5F3A00C1";
        this->rest.Add(rose);
    }
};

using PisteAuditTest = PisteAuditBase<TSQLRestLocal>;
using PisteAuditSansTransaction = PisteAuditBase<TSQLRestSansTransaction>;

TEST_F(PisteAuditTest, ASystemMessageIsOneSignedRow)
{
    // Without the table the lookup of the user's SUID fails, which must not prevent the event: the
    // column gets "nc", unlike the empty SUID of a user who is simply not found.
    rest.Execute("DROP TABLE UtilisateurBase");
    TPisteAudit piste = Piste();
    const TID id = piste.PostMessageSystem("Ouverture");
    EXPECT_EQ(id, 1);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    const TSQLPisteAudit& row = Row(rows, 0);
    EXPECT_EQ(row.Action, "");
    EXPECT_EQ(row.Code, 999);
    EXPECT_EQ(row.Intitule, "Fonction éditeur générique");
    // A message has no action to describe, so the text before the separator is empty and the
    // description starts with " : ".
    EXPECT_EQ(row.Description, " : Ouverture");
    EXPECT_EQ(row.Data, "");
    EXPECT_EQ(row.CreatedUser, "Rose");
    EXPECT_EQ(row.Exercice.value, 2024); // no exercise known: the calendar year
    EXPECT_EQ(row.GDHDate, "20240105103000");
    EXPECT_EQ(row.CreatedUserSUID, "nc"); // the users cannot be read
    EXPECT_TRUE(row.IsDataConsultable);
    EXPECT_TRUE(row.SignatureCorrecte(rest, signer));
}

TEST_F(PisteAuditTest, TheUserSuidComesFromTheUsersOfTheBase)
{
    Utilisateurs();
    Piste("Rose").PostMessageSystem("a");
    Piste("Paul").PostMessageSystem("b");
    // An empty user name is replaced by System before the row is written.
    Piste("").PostMessageSystem("c");
    const auto rows = Rows();
    EXPECT_EQ(Row(rows, 0).CreatedUserSUID, "5F3A00C1");
    EXPECT_EQ(Row(rows, 1).CreatedUserSUID, "");
    EXPECT_EQ(Row(rows, 2).CreatedUser, "System");
}

TEST_F(PisteAuditTest, ACallerCanTrimAndCheckTheRequiredColumnsBeforeWriting)
{
    // A round trip through text without milliseconds would lose these 250 ms, and the later
    // comparison with row.CreatedDate would fail.
    const auto when = foundation::EncodeDateTime(2024, 1, 5, 10, 30, 0, 250);
    const auto event = [&] {
        TSQLPisteAudit row;
        row.CreatedDate = when;
        row.CreatedUser = " Rose\t";
        row.Action = "  TPAUserLogin ";
        row.Exercice.value = 2024;
        row.Description = " gardé tel quel ";
        return row;
    };
    // The filter changes the row in place and throws on a missing column, so Add is not reached
    // for a refused row.
    const auto valideEtAjoute = [&](TSQLPisteAudit& row) {
        std::string message;
        FiltreValideRecord(row, true, message);
        return rest.Add(row);
    };
    TSQLPisteAudit row = event();
    TSQLPisteAudit stored;
    ASSERT_TRUE(rest.Retrieve(valideEtAjoute(row), stored));
    EXPECT_EQ(stored.CreatedUser, "Rose");
    EXPECT_EQ(stored.Action, "TPAUserLogin");
    EXPECT_EQ(stored.Description, " gardé tel quel ") << "only the declared columns are trimmed";
    EXPECT_EQ(row.CreatedDate, when) << "a value that no filter changed is not rewritten";

    // Each case empties one required column of an otherwise valid event, so the message has to
    // name that column. The first one holds just blanks: it is refused because trimming comes
    // before the check.
    const struct {
        void (*vide)(TSQLPisteAudit&);
        const char* message;
    } cases[] = {
        {[](TSQLPisteAudit& r) { r.Action = " \t "; }, "Le champ Action est obligatoire"},
        {[](TSQLPisteAudit& r) { r.CreatedUser.clear(); }, "Le champ CreatedUser est obligatoire"},
        {[](TSQLPisteAudit& r) { r.CreatedDate = foundation::TDateTime(); },
         "Le champ CreatedDate est obligatoire"},
    };
    for (const auto& c : cases) {
        TSQLPisteAudit refused = event();
        c.vide(refused);
        try {
            valideEtAjoute(refused);
            ADD_FAILURE() << c.message;
        } catch (const EUtil_DB_SQL_Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The one row left is the valid event added at the start of the test.
    EXPECT_EQ(Rows().size(), 1u) << "a refused row is not written";
}

TEST_F(PisteAuditTest, RecordChangesListTheirValues)
{
    TPisteAudit piste = Piste("Rose", 12);
    TSQLPersonne avant;
    avant.ID = 4;
    avant.Nom = "Rose";
    TSQLPersonne apres;
    apres.ID = 4;
    apres.Nom = "Rose";
    // Both records have the same ID and name, so there is no value to list: the call returns 0 and
    // the next event still gets ID 1.
    EXPECT_EQ(piste.RecordUpdate("Personne", avant, apres, ""), 0); // nothing changed: nothing written
    EXPECT_TRUE(Rows().empty());

    // Modified is now the one difference. It is unset in the old record, which gives an empty
    // OldValue, and the new one is written as ISO 8601 text.
    apres.Modified = foundation::EncodeDateTime(2024, 1, 5, 10, 30, 0, 0);
    ASSERT_EQ(piste.RecordUpdate("Personne", avant, apres, "fiche"), 1);
    apres.Nom = "Roseau";
    piste.RecordUpdate("Personne", avant, apres, "");
    // The record can also come as JSON; its ID member supplies the row number in the identifier
    // Personne.5.
    piste.RecordAdd("Personne", nlohmann::json{{"ID", 5}, {"Nom", "Lys"}}, "");
    // Closes the exercise before the current one: with 12 given to Piste, both the Exercice column
    // and the description say 11.
    piste.ClotureExerciceAnterieur("");

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(Row(rows, 0).Action, "TPARecordChange");
    EXPECT_EQ(Row(rows, 0).Identifiant, "Personne.4");
    EXPECT_EQ(Row(rows, 0).Description, "L'enregistrement 4 de la table Personne a été modifié : fiche");
    EXPECT_NE(Row(rows, 0).Data.find(
                  "<TValue FieldName=\"Modified\" OldValue=\"\" NewValue=\"2024-01-05T10:30:00\"/>"),
              std::string::npos);
    EXPECT_NE(Row(rows, 1).Data.find("FieldName=\"Nom\" OldValue=\"Rose\" NewValue=\"Roseau\""),
              std::string::npos);
    EXPECT_EQ(Row(rows, 2).Identifiant, "Personne.5");
    EXPECT_EQ(Row(rows, 2).Description, "L'enregistrement 5 a été ajouté à la table Personne");
    EXPECT_EQ(Row(rows, 3).Exercice.value, 11);
    EXPECT_EQ(Row(rows, 3).Description, "Clôture d'exercice 11");
    EXPECT_EQ(Row(rows, 3).Code, 60);
}

TEST_F(PisteAuditTest, AForgottenRowsEventsLoseTheirValuesAndStillVerify)
{
    TPisteAudit piste = Piste();
    TSQLPersonne avant;
    avant.ID = 4;
    avant.Nom = "Rose";
    TSQLPersonne apres = avant;
    apres.Nom = "Roseau";
    // Two events concern Personne.4; the message and the event on Personne.5 that follow must come
    // through the forgetting untouched.
    piste.RecordAdd("Personne", avant, "");
    piste.RecordUpdate("Personne", avant, apres, "");
    piste.PostMessageSystem("Ouverture");
    piste.RecordAdd("Personne", nlohmann::json{{"ID", 5}, {"Nom", "Lys"}}, "");

    // The result is the number of events emptied: the add and the update of row 4.
    EXPECT_EQ(piste.OublieDonnees("Personne.4"), 2U);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i : {0U, 1U}) {
        EXPECT_EQ(Row(rows, i).Data, "");
        EXPECT_FALSE(Row(rows, i).IsDataConsultable);
        // A forgotten row gets a second signature, SignatureOubli; rows that kept their values
        // have none.
        EXPECT_FALSE(Row(rows, i).SignatureOubli.empty());
    }
    EXPECT_NE(Row(rows, 3).Data.find("Lys"), std::string::npos) << "the other rows keep their values";
    EXPECT_TRUE(Row(rows, 3).SignatureOubli.empty());
    EXPECT_TRUE(piste.TestIntegrite(TSQLPisteAudit::StaticClass(), "Rose").empty());

    // the seal covers what is left: a forgotten row changed afterwards is found
    rest.Execute("UPDATE PisteAudit SET Identifiant='Personne.9' WHERE ID=2");
    // The UPDATE left the signature of row 2 alone, so row 3, chained to it, still verifies and 2
    // is the one ID reported.
    EXPECT_EQ(piste.TestIntegrite(TSQLPisteAudit::StaticClass(), "Rose"), (std::vector<TID>{2}));
}

TEST(SuiviExport, TheTrackingJsonIdentifiesTheExportWithoutItsValues)
{
    // The values are positional. The list of row IDs is empty and the purpose contains quotes,
    // which have to be escaped for the result to parse.
    const TSuiviExport suivi{"rose", "S-1",          "VuePersonne", {"ID", "Nom"},
                             {},     "Le \"bilan\"", "liste.csv",   ".csv"};
    // ordered_json keeps the members as written, so their order can be compared; plain
    // nlohmann::json would sort them by name.
    const auto json = nlohmann::ordered_json::parse(JsonSuiviExport(suivi));
    EXPECT_EQ(json["NomTable"], "PistageExportDonnee");
    const auto& valeur = json["Valeur"];
    std::vector<std::string> membres;
    for (const auto& [nom, v] : valeur.items()) {
        membres.push_back(nom);
    }
    EXPECT_EQ(membres,
              (std::vector<std::string>{"Exporteur", "SUIDExporteur", "DateExport", "NomTable", "NomColonnes",
                                        "IdLignes", "Finalite", "NomFichier", "Extension"}));
    EXPECT_EQ(valeur["IdLignes"], "");
    EXPECT_EQ(valeur["Finalite"], "Le \"bilan\"");
    EXPECT_EQ(valeur["NomColonnes"], "ID,Nom");
}

// The builders of a dataset's export: the fields' names and the rows' keys, never their values.
TEST(SuiviExport, TheDatasetBuildersNameTheRowsByTheirKeyAndCopyNoValue)
{
    // Builds an open table with or without an ID field. IDs are 10, 20, 30 while rows count 1, 2,
    // 3, so a builder that listed positions instead of keys would be noticed.
    const auto table = [](bool avecId, int lignes) {
        auto t = std::make_unique<TQDMemoryTable>();
        if (avecId) {
            t->AddFieldDef("ID", TFieldType::ftInteger);
        }
        t->AddFieldDef("Nom", TFieldType::ftString, 40);
        t->Open();
        for (int i = 1; i <= lignes; ++i) {
            t->Append();
            if (avecId) {
                t->SetFieldValue("ID", foundation::Value(std::int64_t{i * 10}));
            }
            t->SetFieldValue("Nom", foundation::Value("Rose" + std::to_string(i)));
            t->Post();
        }
        return t;
    };
    // The column and row lists already hold "reste"; the builders must replace both with what they
    // read from the table, not add to them.
    const TSuiviExport suivi{"rose", "S-1", "SQL", {"reste"}, {"reste"}, "Relance", "liste.csv", ".csv"};
    const struct Case {
        bool avecId;
        int lignes;
        std::string ids;
        std::string colonnes;
    } cases[] = {
        {true, 3, "10,20,30", "ID,Nom"},
        {true, 0, "", "ID,Nom"},
        {false, 2, "", "Nom"},
    };
    for (const Case& c : cases) {
        auto t = table(c.avecId, c.lignes);
        const std::string texte = GetJsonFromTQDMemoryTable(*t, suivi);
        // The search is case-sensitive: the exporter "rose" is allowed in the text, the field
        // values Rose1, Rose2 and so on are not.
        EXPECT_EQ(texte.find("Rose"), std::string::npos) << texte;
        const auto valeur = nlohmann::json::parse(texte)["Valeur"];
        EXPECT_EQ(valeur["IdLignes"], c.ids) << texte;
        EXPECT_EQ(valeur["NomColonnes"], c.colonnes) << texte;
        EXPECT_EQ(valeur["Finalite"], "Relance");
        EXPECT_EQ(valeur["NomFichier"], "liste.csv");
        if (c.avecId) {
            // This form is told which field holds the key, and must give the same list as the form
            // for memory tables.
            const auto parIndex = nlohmann::json::parse(GetJsonFromTDataSet(*t, suivi, "ID"))["Valeur"];
            EXPECT_EQ(parIndex["IdLignes"], c.ids);
            EXPECT_TRUE(t->Eof()) << "the dataset is left after its last row";
        } else {
            // The two forms differ on a table without an ID: the memory table form gives an empty
            // list of rows, this one throws.
            EXPECT_THROW(GetJsonFromTDataSet(*t, suivi, "ID"), foundation::Error)
                << "no key field to name the rows";
        }
    }
}

TEST_F(PisteAuditTest, ClassLevelFormsWriteOneEventOnTheTableOfTheRecord)
{
    Utilisateurs();
    TSQLPersonne avant;
    avant.ID = 4;
    avant.Nom = "Rose";
    TSQLPersonne apres = avant;
    apres.Nom = "Roseau";
    // The writes are wrapped in functions so that they run inside the loop, one at a time; each
    // must add exactly one row, with IDs 1, 2 and 3.
    struct Case {
        std::function<TID()> ecrit;
        std::string description;
        // 999 is what an event gets when the call names no code, as in the first and last case;
        // the update passes 410 itself.
        int code;
    } cases[] = {
        {[&] { return TPisteAudit::RecordAdd(rest, signer, "Rose", 7, apres, "création"); },
         "L'enregistrement 4 a été ajouté à la table Personne : création", 999},
        {[&] { return TPisteAudit::RecordUpdate(rest, signer, "Rose", 7, avant, apres, "", 410, "b"); },
         "L'enregistrement 4 de la table Personne a été modifié", 410},
        {[&] { return TPisteAudit::RecordDelete(rest, signer, "Rose", 7, avant, ""); },
         "L'enregistrement 4 a été supprimé de la table Personne", 999},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].ecrit(), static_cast<TID>(i + 1));
        const auto rows = Rows();
        ASSERT_EQ(rows.size(), i + 1);
        const TSQLPisteAudit& row = Row(rows, i);
        EXPECT_EQ(row.Identifiant, "Personne.4") << i;
        EXPECT_EQ(row.Description, cases[i].description);
        EXPECT_EQ(row.Code, cases[i].code);
        EXPECT_EQ(row.CreatedUser, "Rose");
        EXPECT_EQ(row.CreatedUserSUID, "5F3A00C1");
        EXPECT_EQ(row.Exercice.value, 7);
        EXPECT_TRUE(row.SignatureCorrecte(rest, signer)) << i;
    }
    // The list is a temporary that lives to the end of this statement, long enough for the
    // reference returned by Row.
    EXPECT_EQ(Row(Rows(), 1).CodeDetail, "b");
    // The class-level form follows the same rule as the object: two equal records give 0 and no
    // row.
    EXPECT_EQ(TPisteAudit::RecordUpdate(rest, signer, "Rose", 7, avant, avant, ""), 0); // nothing changed
}

TEST_F(PisteAuditTest, TheUnitsWriteTheirStartLinesAndTheLogHoldsNoKey)
{
    foundation::TLogConfig config;
    config.LogPath = (folder.path() / "Log/").string();
    config.LogArchivePath = (folder.path() / "Log/archive/").string();
    config.LogLevel = foundation::kServerDefaultLevels;
    foundation::TLogOptions options;
    // Lines stay in memory until Flush is called, so the file must not be read before that.
    options.autoFlush = false;
    foundation::TArdelaLogManager::CreateAvecConfig(config, options);
    // Called once the log manager exists, so that the start lines of the units have a log to go
    // to.
    DemarrePisteAudit();
    Piste().PostMessageSystem("Ouverture");
    auto* log = foundation::TArdelaLogManager::Instance();
    log->Flush();
    const std::string content = ::ardela::testing::TempFolder::Read(log->CheminFichierLog());
    // The manager is a process-wide instance and is released here, so that later tests do not
    // write into this folder. The path and content were read before that.
    foundation::TArdelaLogManager::Libere();
    for (const char* unite : {"recordSignedRecord", "recordTablePerso", "recordPisteAudit", "pisteaudit"}) {
        EXPECT_NE(content.find("+ Initialisation de l'unité \"" + std::string(unite) + "\""),
                  std::string::npos)
            << unite;
    }
    EXPECT_EQ(content.find("clé de test"), std::string::npos);
    // The signature of the row just written is kept out of the log as well as the key.
    EXPECT_EQ(content.find(Row(Rows(), 0).Signature), std::string::npos);
    EXPECT_NE(foundation::GetClass("TPARecordChange"), nullptr);
}

TEST_F(PisteAuditTest, ServerEventsNameTheProgramAndTheComputer)
{
    TPisteAudit piste = Piste("Paul");
    // The descriptions below show three of these values, as in "(ArDeLa : 3.2.1 sur POSTE-1)"; the
    // program path and the network address do not appear in them.
    piste.Environnement = {"ArDeLa", "3.2.1", "/opt/ardela/ardela", "POSTE-1", "10.0.0.7", "ArDeLa"};
    // The event names Rose, whose account is concerned, and not Paul, who writes the trail.
    piste.UserChangeDroitServeur(TArDeLaClientType::lctServeur, "b", "3.2.1", "5F3A00C1", "Rose", "", "");
    // A non-empty message turns the event into a failed backup, with that message quoted in the
    // description.
    piste.Sauvegarde("c", "disque plein");
    // The character is stored as it is in CodeDetail.
    piste.TentativeEntreEcranSansDroits("Comptabilité", 'x');
    piste.UserLogout(TArDeLaClientType::lctWeb, true, 7);
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(Row(rows, 0).Code, 130);
    EXPECT_EQ(Row(rows, 0).Description, "Rose a changé son mot de passe (ArDeLa : 3.2.1 sur POSTE-1)");
    EXPECT_EQ(Row(rows, 0).Action, "");
    EXPECT_EQ(Row(rows, 1).Description,
              "Une erreur est survenue durant la sauvegarde demandée par Paul : \"disque "
              "plein\" (ArDeLa : 3.2.1 sur POSTE-1)");
    EXPECT_EQ(Row(rows, 1).CodeDetail, "c");
    EXPECT_EQ(Row(rows, 2).CodeDetail, "x");
    EXPECT_EQ(Row(rows, 2).Description,
              "Tentative d'accés à la fonction \"Comptabilité\" sans les droits associés");
    EXPECT_EQ(Row(rows, 3).CodeDetail, "c");
    EXPECT_EQ(Row(rows, 3).Intitule, "Arrêt du terminal, déconnexion, fermeture de session");
    EXPECT_EQ(Row(rows, 3).Description,
              "L'utilisateur Paul s'est deconnecté à la base depuis le \"client léger\"("
              "ArDeLa : 3.2.1 sur POSTE-1)");
}

TEST_F(PisteAuditTest, TheChainIsVerifiedEndToEndAndATamperedRowIsFound)
{
    TPisteAudit piste = Piste();
    piste.UserLogin(TArDeLaClientType::lctDesktop);
    piste.EntreEcran("Personnes");
    piste.DataImport("fichier.csv", "");
    piste.PostMessageSystem("fin");
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    for (const auto& row : rows) {
        // The ID minus one serves as the index, which holds because the four IDs run from 1 to 4
        // without a gap.
        EXPECT_TRUE(Row(rows, row->ID - 1).SignatureCorrecte(rest, signer)) << row->ID;
    }
    EXPECT_EQ(Row(rows, 1).Action, "TPAUserLogin"); // a screen entry is read back as a login
    EXPECT_EQ(Row(rows, 1).CodeDetail, "f");

    // a changed value breaks its own row; a changed signature breaks the next row too
    rest.Execute("UPDATE PisteAudit SET CreatedUser='Eve' WHERE ID=2");
    rest.Execute("UPDATE PisteAudit SET Signature='faux' WHERE ID=3");
    rows = Rows();
    // Row 2 fails on its changed user and row 3 on its replaced signature. Row 4 was not touched,
    // but it is chained to the signature of row 3. Row 1 comes before the damage and still
    // verifies.
    const bool attendu[] = {true, false, false, false};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(Row(rows, i).SignatureCorrecte(rest, signer), attendu[i]) << rows[i]->ID;
    }
}

TEST_F(PisteAuditTest, AFailedSignatureWritesNoEvent)
{
    // In this mode, as in the mode that throws, the failure must reach the caller as ESignature,
    // with no unsigned row left behind.
    TSignerEnPanne panne(TSignerEnPanne::Panne::Vide);
    TPisteAudit piste(rest, panne, "Rose", 0, &Le5Janvier2024);
    EXPECT_THROW(piste.PostMessageSystem("x"), ESignature);
    EXPECT_TRUE(Rows().empty());
}

// Takes the fixture as a parameter, so that the same steps run on both stores.
template <typename Fixture>
void AFailedChangeLeavesNoAuditRow(Fixture& test)
{
    TPisteAudit piste = test.Piste();
    TSQLPersonne personne;
    personne.Nom = "Rose";
    test.rest.Add(personne);
    TSQLPersonne apres;
    apres.ID = personne.ID;
    apres.Nom = "Roseau";
    {
        // The event is written before the change it describes. If the guard goes out of scope
        // without Valide, that event must be taken back.
        TChangementAudite changement(piste);
        piste.RecordUpdate("Personne", personne, apres, "");
        // the change itself fails: a column the table lacks
        EXPECT_ANY_THROW(test.rest.Update(apres, {"Inconnue"}));
    }
    // Checked after the block, since the event is withdrawn when the guard is destroyed and not
    // when the update throws.
    EXPECT_TRUE(test.Rows().empty());
    {
        TChangementAudite changement(piste);
        piste.RecordUpdate("Personne", personne, apres, "");
        test.rest.Update(apres);
        // Must come after the change has succeeded: it is what makes the guard keep the event.
        changement.Valide();
    }
    EXPECT_EQ(test.Rows().size(), 1u);
}

TEST_F(PisteAuditTest, AFailedChangeLeavesNoAuditRow)
{
    AFailedChangeLeavesNoAuditRow(*this);
}

// With no transaction to roll back, the event has to be withdrawn some other way, and the result
// must be the same.
TEST_F(PisteAuditSansTransaction, AFailedChangeLeavesNoAuditRowWithoutTransactions)
{
    AFailedChangeLeavesNoAuditRow(*this);
}

TEST_F(PisteAuditTest, QueuedRowsAreSignedAfterTheBatchIsSent)
{
    TPisteAudit piste = Piste();
    piste.PostMessageSystem("avant");
    piste.PostMessageSystem("avant");
    TSQLBatch batch(rest, TSQLPersonne::StaticClass());
    // From here on events are queued in the batch instead of being written at once.
    piste.SetBatch(&batch);
    // 2 is the ID of the last event stored before the batch was attached.
    EXPECT_EQ(piste.LastPisteAuditBatch(), 2);
    TSQLPersonne personne;
    personne.Nom = "Rose";
    batch.Add(personne);
    // A queued event has no ID yet, so the call returns 0, which here does not mean that nothing
    // is recorded.
    EXPECT_EQ(piste.DebutFonctionSpeciale("Import"), 0);
    piste.RecordAdd("Personne", personne, "");
    piste.PostMessageSystem("fin");
    // Sends the person and the three queued events together, then signs the events. With the two
    // written earlier, this makes the five rows checked below, in one unbroken chain.
    EXPECT_TRUE(piste.SendBatchCustom("Import"));

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(Row(rows, i).SignatureCorrecte(rest, signer)) << rows[i]->ID;
    }
    EXPECT_EQ(rest.RetrieveList(TSQLPersonne::StaticClass(), {}, {}).size(), 1u);
    // A batch can be sent once; without a new SetBatch, a second call throws instead of reporting
    // success.
    EXPECT_THROW(piste.SendBatchCustom("encore"), foundation::Error);
}

TEST_F(PisteAuditTest, ABatchThatCannotBeSignedIsUndoneAndReported)
{
    TSignerEnPanne panne(TSignerEnPanne::Panne::Exception, 2); // the second row fails
    TPisteAudit piste(rest, panne, "Rose", 0, &Le5Janvier2024);
    TSQLBatch batch(rest, TSQLPersonne::StaticClass());
    piste.SetBatch(&batch);
    TSQLPersonne personne;
    personne.Nom = "Rose";
    batch.Add(personne);
    piste.RecordAdd("Personne", personne, "");
    piste.PostMessageSystem("fin");
    std::vector<TCourrielAssistance> courriels;
    // The callback collects the support mail in a list, so no mail server is involved.
    piste.EnvoiAssistance = [&](const TCourrielAssistance& c) { courriels.push_back(c); };
    // The signing error is not passed on as an exception: the caller gets false, and the cause is
    // found in the trail and in the mail.
    EXPECT_FALSE(piste.SendBatchCustom("Import"));
    // neither the data nor their audit rows were kept; the error is the one row left
    EXPECT_TRUE(rest.RetrieveList(TSQLPersonne::StaticClass(), {}, {}).empty());
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    // The report is filed under the system user, not under Rose who owns this trail. It can still
    // be written because the signer fails on its second call and works again afterwards.
    EXPECT_EQ(Row(rows, 0).CreatedUser, kUtilisateurSysteme);
    EXPECT_TRUE(
        Row(rows, 0).Description.starts_with(" : HEURE : ven. 5 of janv. 2024  10:30:00:000\rSTRUCTURE :  "
                                             "(SUID=)\rBASE :  (SUID=)  en version \rMessage : "
                                             "Le serveur ne répond pas"));
    ASSERT_EQ(courriels.size(), 1u);
    EXPECT_EQ(
        courriels[0].Sujet,
        "ARDELA WEB : Erreur lors de la réalisation d'un BatchSend Import Exception générée : Le serveur ne "
        "répond pas");
}

TEST_F(PisteAuditTest, ABatchThatFailsToSendIsReportedInTheTrail)
{
    TSQLPersonne personne;
    personne.Nom = "Rose";
    TSQLBatch batch(rest, TSQLPersonne::StaticClass());
    batch.Add(personne);
    batch.Add(personne);
    std::vector<TID> ids;
    // A successful send returns true, fills ids in the order of the additions and writes no event
    // of its own.
    EXPECT_TRUE(BatchSendAvecPisteAudit(rest, signer, {}, batch, "Personnes", {}, &ids, &Le5Janvier2024));
    EXPECT_EQ(ids, (std::vector<TID>{1, 2}));
    EXPECT_TRUE(Rows().empty());

    personne.ID = 1; // already there
    // The person is added with the ID it carries, 1, which the first batch has already used, so
    // the send fails.
    batch.Add(personne, true, true);
    std::vector<TCourrielAssistance> courriels;
    EXPECT_FALSE(BatchSendAvecPisteAudit(rest, signer, {}, batch, "Personnes", {}, nullptr, &Le5Janvier2024,
                                         [&](const TCourrielAssistance& c) { courriels.push_back(c); }));
    ASSERT_EQ(courriels.size(), 1u);
    EXPECT_TRUE(courriels[0].Sujet.starts_with(
        "ARDELA WEB : Erreur lors de la réalisation d'un BatchSend Personnes Exception générée : "));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    // The context gives no exercise, so the year of the fixed clock is used.
    EXPECT_EQ(Row(rows, 0).Exercice.value, 2024);
    EXPECT_EQ(rest.RetrieveList(TSQLPersonne::StaticClass(), {}, {}).size(), 2u);
}

TEST_F(PisteAuditTest, TheSupportMailOfASystemErrorCarriesNoPersonalData)
{
    TContexteErreurSystem contexte;
    contexte.StructureNom = "Paroisse";
    // The user name and the message text below hold the personal data; the mail must leave out
    // both, while the audit row keeps them.
    contexte.Utilisateur = "Rose Lys";
    contexte.Exercice = 12;
    contexte.Secteur = 3;
    std::vector<TCourrielAssistance> courriels;
    const TCourrielAssistance courriel = PisteAuditPostErreurSystem(
        rest, signer, contexte, "Envoi", "disque plein(13)", "Nom=Lys, Email=rose@lys.fr", &Le5Janvier2024,
        [&](const TCourrielAssistance& c) { courriels.push_back(c); });
    // The mail is both returned to the caller and passed to the callback, once.
    ASSERT_EQ(courriels.size(), 1u);
    EXPECT_EQ(courriel.Sujet, "ARDELA WEB : Envoi");
    EXPECT_TRUE(courriel.Corps.starts_with("Serveur  : \""));
    EXPECT_NE(courriel.Corps.find("\rEXERCICE : 12\rSECTEUR : 3\rLastMessageError : disque plein(13)"),
              std::string::npos);
    // The mail gives the number of the audit row, so the details it leaves out can be looked up in
    // the base.
    EXPECT_NE(courriel.Corps.find("Piste d'audit ID=1"), std::string::npos);
    for (const char* personnel : {"Rose", "Lys", "rose@lys.fr"}) {
        EXPECT_EQ(courriel.Corps.find(personnel), std::string::npos) << personnel;
        EXPECT_EQ(courriel.Sujet.find(personnel), std::string::npos) << personnel;
    }

    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Row(rows, 0).CreatedUser, kUtilisateurSysteme);
    EXPECT_EQ(Row(rows, 0).Exercice.value, 12);
    // The stored text has the user and the full message, with lines separated by carriage returns.
    // Values that the context does not give, such as the SUID, stay as empty places.
    EXPECT_EQ(Row(rows, 0).Description, " : HEURE : ven. 5 of janv. 2024  10:30:00:000\rSTRUCTURE : Paroisse "
                                        "(SUID=)\rBASE :  (SUID=)  en version "
                                        "\rUTILISATEUR : Rose Lys\rEXERCICE : 12\rSECTEUR : "
                                        "3\rLastMessageError : disque plein(13)\rMessage : "
                                        "Nom=Lys, Email=rose@lys.fr");
}

} // namespace
} // namespace ardela::data

namespace ardela::data {
namespace {

TEST_F(PisteAuditTest, EventsAreReadBackByKindExerciseUserAndRecord)
{
    EXPECT_EQ(Piste().GetRecords(nullptr, 0, "", ""), nullptr) << "an empty trail gives none";
    const auto date = [](int mois, int jour) { return foundation::EncodeDate(2024, mois, jour); };
    // Writes five events with IDs 1 to 5: closures in exercises 7, 7 and 8, then an update and a
    // message in exercise 7. Their users and exercises overlap, so that each filter has something
    // to leave out.
    Piste("Rose", 7).CloturePeriode(date(1, 1), date(3, 31), "");
    Piste("Paul", 7).CloturePeriode(date(4, 1), date(6, 30), "");
    Piste("Rose", 8).CloturePeriode(date(7, 1), date(9, 30), "");
    TSQLPersonne avant;
    avant.ID = 4;
    avant.Nom = "Rose";
    TSQLPersonne apres = avant;
    apres.Nom = "Roseau";
    Piste("Rose", 7).RecordUpdate("Personne", avant, apres, "");
    Piste("Rose", 7).PostMessageSystem("Ouverture");

    // A null class, an exercise of 0 and empty texts each leave their filter open. The user filter
    // is a pattern that ignores case: "ro%" finds Rose.
    const struct {
        const foundation::ClassDescriptor* action;
        std::int64_t exercice;
        std::string user;
        std::string id;
        std::vector<std::string> attendu; // the descriptions' first words
    } cases[] = {
        {&TPACloturePeriode::StaticClass(),
         7,
         "",
         "",
         {"Clôture de la période 01/01", "Clôture de la période 01/04"}},
        {&TPASynRecordChange::StaticClass(),
         0,
         "",
         "",
         {"L'enregistrement 4 de"}}, // stored as TPARecordChange
        {nullptr, 8, "ro%", "", {"Clôture de la période 01/07"}},
        {nullptr, 0, "", "Personne.4", {"L'enregistrement 4 de"}},
        {&TPACloturePeriode::StaticClass(), 9, "", "", {}},
    };
    for (const auto& c : cases) {
        const auto records = Piste().GetRecords(c.action, c.exercice, c.user, c.id);
        // No match is told by a null pointer, not by an empty list, so callers must test the
        // pointer before using it.
        EXPECT_EQ(records == nullptr, c.attendu.empty()) << "no row gives none";
        std::vector<std::string> found;
        if (records != nullptr) {
            for (const auto& record : *records) {
                // Cuts each description to the length of the expected text at the same position:
                // the first record is compared with attendu[0], and so on. at() throws if more
                // records come back than expected.
                found.push_back(record->Description().substr(0, c.attendu.at(found.size()).size()));
            }
        }
        EXPECT_EQ(found, c.attendu) << c.user << c.id;
    }

    const auto clotures = Piste().GetRecords(&TPACloturePeriode::StaticClass(), 7, "", "");
    ASSERT_NE(clotures, nullptr);
    // The latest end date among the closures of exercise 7, 30 June. The closure ending on 30
    // September belongs to exercise 8 and is not in the list.
    EXPECT_EQ(TPACloturePeriode::GetLastDateFin(*clotures), date(6, 30));
    EXPECT_EQ(clotures->at(1)->CreatedUser, "Paul");
    EXPECT_EQ(clotures->at(1)->Description(), "Clôture de la période 01/04/2024 à 30/06/2024");
    EXPECT_EQ(clotures->at(1)->ActionClass, "") << "not kept when read";

    const auto all = Piste().GetRecords(nullptr, 0, "", "");
    ASSERT_EQ(all->size(), 5u);
    const TPisteAuditRecord& message = *all->at(4);
    // A plain message names no action class, so Action() is null and must be tested before use;
    // the description comes from the row.
    EXPECT_EQ(message.Action(), nullptr);
    EXPECT_EQ(message.Description(), " : Ouverture");
    EXPECT_EQ(message.Code, 999);
    const auto* change = dynamic_cast<const TPARecordChange*>(all->at(3)->Action());
    ASSERT_NE(change, nullptr);
    ASSERT_EQ(change->Values.size(), 1u);
    EXPECT_EQ(change->Values[0]->OldValue, "Rose");
    EXPECT_EQ(all->at(3)->Identifiant, "Personne.4");

    // Cuts the XML of one row short. The whole read must then throw, rather than return a list
    // that silently lacks this event.
    rest.Execute("UPDATE PisteAudit SET Data='<TPACloturePeriode' WHERE ID=2");
    EXPECT_ANY_THROW(Piste().GetRecords(nullptr, 0, "", ""));
}

TEST_F(PisteAuditTest, ATrailHoldingScreenEntriesAndRefusedEntriesIsReadBack)
{
    TPisteAudit piste = Piste("Rose", 7);
    piste.UserLogin(TArDeLaClientType::lctDesktop);
    piste.EntreEcran("Personnes");
    piste.TentativeEntreEcranSansDroits("Comptabilité", 'g'); // as the rights check writes it
    // The three filters must give the same three rows: screen entries and refused entries are
    // stored under the login's class name, so neither class can be searched apart from the others.
    for (const auto* kind : {static_cast<const foundation::ClassDescriptor*>(nullptr),
                             &TPAUserLogin::StaticClass(), &TPAEntreEcranNonAutorise::StaticClass()}) {
        const auto records = piste.GetRecords(kind, 7, "Rose", "");
        ASSERT_NE(records, nullptr);
        ASSERT_EQ(records->size(), 3u) << "screen entries are stored as logins";
        EXPECT_EQ(&records->at(0)->Action()->ClassType(), &TPAUserLogin::StaticClass());
        // The row is stored under the login's name but must come back as a screen entry; the cast
        // to a reference throws std::bad_cast if it does not.
        const auto& entree = dynamic_cast<const TPAEntreEcran&>(*records->at(1)->Action());
        EXPECT_EQ(entree.NomEcran, "Personnes");
        const auto& refus = dynamic_cast<const TPAEntreEcranNonAutorise&>(*records->at(2)->Action());
        EXPECT_EQ(refus.NomEcran, "Comptabilité");
        // A refused entry records no client type, so reading it back gives lctUnknown.
        EXPECT_EQ(refus.ClientType, TArDeLaClientType::lctUnknown);
        EXPECT_EQ(records->at(2)->Code, 80);
        EXPECT_EQ(records->at(2)->Description(),
                  "Tentative d'accés à la fonction \"Comptabilité\" sans les droits associés");
    }
}

TEST_F(PisteAuditTest, TestLaunchesAndDefectsAreRecorded)
{
    // With no requester given, the description names the system user instead.
    EXPECT_EQ(TPisteAudit::LancementTestIntegrite(rest, signer, ""), 1);
    TPisteAudit::LancementTestSequence(rest, signer, "Paul");
    TPisteAudit piste = Piste("Rose", 12);
    // The detail letter selects the wording for a sequence defect: "a" is a break in the closing
    // sequence, "b" a date out of order.
    piste.DefautIntegrite("Ecriture", 42, "a");
    piste.DefautSequence("Ecriture", 43, "a");
    piste.DefautSequence("Ecriture", 44, "b");
    const auto rows = Rows();
    // Two launches and three defects. The launches also store their time in the configuration, but
    // a first value there adds no event.
    ASSERT_EQ(rows.size(), 5u);
    const std::string origine = " (" + foundation::DescriptionEnvironnementServeur();
    const struct {
        int code;
        std::string user;
        std::int64_t exercice;
        std::string debut;
    } attendu[] = {
        {90, kUtilisateurSysteme, foundation::YearOf(foundation::Now()),
         "Lancement d'un test d'intégrité sur la base par \"ArDeLa - Système\""},
        {95, kUtilisateurSysteme, foundation::YearOf(foundation::Now()),
         "Lancement d'un test de continuité de séquence sur la base par \"Paul\""},
        {90, "Rose", 12, "La signature de l'enregistrement 42 de la table Ecriture est incorrecte ("},
        {95, "Rose", 12,
         "La contunité de la séquence de clôture de l'enregistrement 43 de la table Ecriture est incorrecte "
         "("},
        {95, "Rose", 12,
         "La chronologie des dates d'opération de l'enregistrement 44 de la table Ecriture est incorrecte ("},
    };
    for (std::size_t i = 0; i < std::size(attendu); ++i) {
        EXPECT_EQ(Row(rows, i).Code, attendu[i].code) << i;
        EXPECT_EQ(Row(rows, i).CreatedUser, attendu[i].user) << i;
        EXPECT_EQ(Row(rows, i).Exercice.value, attendu[i].exercice) << i;
        // Only the start is compared, because the end describes the machine that runs the test.
        EXPECT_TRUE(Row(rows, i).Description.starts_with(attendu[i].debut)) << Row(rows, i).Description;
    }
    EXPECT_EQ(Row(rows, 0).CodeDetail, "c");
    EXPECT_EQ(Row(rows, 0).Action, "TPADataDefautIntegrite");
    EXPECT_EQ(Row(rows, 1).Action, "") << "the sequence defect has no registered class";
}

TEST_F(PisteAuditTest, EachLaunchIsKeptInTheConfigurationOfTheWholeBase)
{
    TPisteAudit::LancementTestIntegrite(rest, signer, "");
    TPisteAudit::LancementTestSequence(rest, signer, "Paul");
    for (const char* cle : {"Base.DernierTestIntegrite", "Base.DernierTestSequenceContinue"}) {
        TSQLConfig row;
        ASSERT_TRUE(rest.Retrieve("Name=?", {foundation::Value(cle)}, row)) << cle;
        // An empty user together with exercise 0 and sector 0 makes the entry apply to the whole
        // base.
        EXPECT_EQ(row.UserSUID, "") << cle;
        EXPECT_EQ(row.ExerciceID.value, 0) << cle;
        EXPECT_EQ(row.SecteurID.value, 0) << cle;
        const std::string quand = row.Valeur().ToText();
        // The time is ISO 8601 to the second, as in 2020-01-01T00:00:00: 19 characters, with the T
        // at index 10.
        ASSERT_EQ(quand.size(), 19u) << quand;
        EXPECT_EQ(quand[10], 'T') << quand;
        EXPECT_TRUE(foundation::TryISO8601ToDateTime(quand).has_value()) << quand;
    }
    // a changed value is audited under the requester
    rest.Execute("UPDATE Config SET ValueData='\"2020-01-01T00:00:00\"' WHERE "
                 "Name='Base.DernierTestSequenceContinue'");
    // The launch replaces the value set just above. This is a change and not a first value, so it
    // writes one event with code 410 under Paul.
    TPisteAudit::LancementTestSequence(rest, signer, "Paul");
    const auto modifications =
        rest.RetrieveList(TSQLPisteAudit::StaticClass(), "Code=?", {foundation::Value(410)});
    ASSERT_EQ(modifications.size(), 1u);
    EXPECT_EQ(static_cast<const TSQLPisteAudit&>(*modifications[0]).CreatedUser, "Paul");
}

TEST_F(PisteAuditTest, TheSequenceTestFindsAGapAndATimeGoingBack)
{
    TPisteAudit piste = Piste();
    // The four events share the time of the fixed clock, so equal times in a row must not count as
    // going back.
    for (int i = 0; i < 4; ++i) {
        piste.PostMessageSystem("ligne");
    }
    EXPECT_TRUE(piste.TestSequence("Paul").empty());
    rest.Delete(TSQLPisteAudit::StaticClass(), 2);
    rest.Execute("UPDATE PisteAudit SET CreatedDate='2023-12-31T00:00:00' WHERE ID=4");
    // Row 3 now follows row 1, which is the gap; row 4 is dated before row 3, which is the time
    // going back.
    EXPECT_EQ(piste.TestSequence("Paul"), (std::vector<TID>{3, 4}));
    const auto defauts = piste.GetRecords(nullptr, 0, "Rose", "");
    ASSERT_NE(defauts, nullptr);
    std::vector<std::string> details;
    for (const auto& record : *defauts) {
        if (record->Code == 95) {
            // 20 counts bytes, not characters: the é takes two in UTF-8, so the first expected
            // text has 19 characters and the second 20.
            details.push_back(record->Description().substr(0, 20));
        }
    }
    EXPECT_EQ(details, (std::vector<std::string>{"La contunité de la ", "La chronologie des d"}));
    // the time is signed through GDHDate: only the row chained to the deleted one is at fault
    EXPECT_EQ(piste.TestIntegrite(TSQLPisteAudit::StaticClass(), ""), (std::vector<TID>{3}));
    // This class is refused with an exception, so that an empty result cannot be mistaken for a
    // passed check.
    EXPECT_THROW(piste.TestIntegrite(TSQLExercices::StaticClass(), ""), foundation::Error);
}

TEST_F(PisteAuditTest, ClassLevelExportsChangesAndErrorsWriteOneEvent)
{
    TSQLPersonne avant;
    avant.ID = 4;
    avant.Nom = "Rose";
    TSQLPersonne apres = avant;
    apres.Nom = "";
    EXPECT_EQ(TPisteAudit::RecordExport(rest, signer, "Rose", 7, avant, "RGPD"), 1);
    // This form takes the state from the caller, together with the code 130 and the detail "d"
    // stored in the row.
    EXPECT_EQ(TPisteAudit::RecordChange(rest, signer, "Rose", 7, TPisteAuditRecordState::rsOubli, avant,
                                        apres, "oubli", 130, "d"),
              2);
    // Unlike the form that takes a context, this one files the event under the given user and
    // writes the message without the header lines.
    const TCourrielAssistance courriel =
        TPisteAudit::PostErreurSystem(rest, signer, "Rose", 7, "Titre", "Ce qui est arrivé");
    EXPECT_EQ(courriel.Sujet, "ARDELA WEB : Titre");
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Row(rows, 0).Identifiant, "Personne.4");
    EXPECT_NE(Row(rows, 0).Data.find("State=\"rsExport\""), std::string::npos);
    EXPECT_EQ(Row(rows, 1).Code, 130);
    EXPECT_EQ(Row(rows, 1).CodeDetail, "d");
    // A value that was emptied is still a change: the old one is listed against an empty new one.
    EXPECT_NE(Row(rows, 1).Data.find("FieldName=\"Nom\" OldValue=\"Rose\" NewValue=\"\""), std::string::npos);
    EXPECT_EQ(Row(rows, 2).Description, " : Ce qui est arrivé");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(Row(rows, i).CreatedUser, "Rose");
        EXPECT_EQ(Row(rows, i).Exercice.value, 7);
    }
}

TEST_F(PisteAuditTest, ChangesOfTheGenericRecordServiceAreAudited)
{
    TSQLPersonne personne;
    personne.Nom = "Rose";
    rest.Add(personne);
    TSQLPersonne apres = personne;
    apres.Nom = "Roseau";
    // Left without an ID, this record stands for one that could not be found.
    TSQLPersonne absente;
    // When a record needed for the operation is missing, a plain message takes the place of the
    // change event, so the operation still leaves a trace. The letter for a creation works in
    // either case; "R" writes nothing.
    const struct {
        std::string fonction;
        const TSQLRecord* old;
        const TSQLRecord* record;
        std::string description; // empty: nothing written
    } cases[] = {
        {"c", nullptr, &personne,
         "L'enregistrement 1 a été ajouté à la table Personne : "
         "TSQLArDeLaRecord.EnregistreDansPisteAudit Create"},
        {"C", nullptr, &absente, " : Creation d'enregistrement sur la table Personne"},
        {"U", &personne, &apres,
         "L'enregistrement 1 de la table Personne a été modifié : "
         "TSQLArDeLaRecord.EnregistreDansPisteAudit Update"},
        {"U", nullptr, &apres,
         " : Modification d'enregistrement sur la table Personneancien enregistrement non trouvé"},
        {"U", &personne, &absente,
         " : Modification d'enregistrement sur la table Personnenouveau enregistrement non trouvé"},
        {"D", &personne, &personne,
         "L'enregistrement 1 a été supprimé de la table Personne : "
         "TSQLArDeLaRecord.EnregistreDansPisteAudit Delete"},
        {"D", nullptr, &absente, " : Effacement d'un enregistrement sur la table Personne"},
        {"R", nullptr, &personne, ""},
    };
    std::size_t count = 0;
    for (const auto& c : cases) {
        EnregistreDansPisteAudit(rest, signer, TSQLPersonne::StaticClass(), c.old, *c.record, c.fonction,
                                 "Paul", 12);
        const auto rows = Rows();
        if (c.description.empty()) {
            EXPECT_EQ(rows.size(), count) << c.fonction;
            continue;
        }
        // The counter is raised inside the check, which evaluates its arguments once: each case
        // that writes must add exactly one row to those before it.
        ASSERT_EQ(rows.size(), ++count) << c.fonction << c.description;
        EXPECT_EQ(Row(rows, count - 1).Description, c.description);
        EXPECT_EQ(Row(rows, count - 1).CreatedUser, "Paul");
        EXPECT_EQ(Row(rows, count - 1).Exercice.value, 12);
    }
    TSQLPisteAudit audit;
    audit.ID = 1;
    // The letter and the record would otherwise be enough for an event; the class of the trail is
    // what stops it.
    EnregistreDansPisteAudit(rest, signer, TSQLPisteAudit::StaticClass(), nullptr, audit, "C", "Paul", 12);
    EXPECT_EQ(Rows().size(), count) << "the trail does not audit itself";
}

} // namespace
} // namespace ardela::data
