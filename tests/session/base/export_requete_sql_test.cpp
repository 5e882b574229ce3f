// The export of a query file's rows into a CSV file on a local member base: the query run in a
// transaction that is undone, the purpose asked and the export recorded with what identifies it.
#include "session/base/export_requete_sql.h"

#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/stores/sql_rest_local.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/member_base_session.h"
#include "testing/session/session_builders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ardela::session {
namespace {

constexpr const char* kCle = "clé de test";
constexpr const char* kBase = "membres";

class ExportRequeteSQL : public ::testing::Test {
protected:
    // Called by each test rather than by the constructor, because the rights must be stored before
    // the base is opened and they differ from test to test.
    void Prepare(const ardela::testing::Rights& droits)
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({kCle});
        const std::string chemin =
            testing::PrepareSessionMembre(false, kBase, kCle, folder_, standin_, session_);
        // A second access to the same base, used to fill it beforehand and later to look at what
        // was really stored, without going through the base under test.
        seed_ = ardela::testing::CreateMemberBase(chemin, kBase);
        ardela::testing::AddMemberBaseUser(*seed_, session_.User, droits);
        ardela::testing::AddFiscalYear(*seed_, 2024);
        // The table is new, so Rose and Lys get the IDs 1 and 2. The audit check on "1,2" depends
        // on these two being the first people added.
        for (const char* nom : {"Rose", "Lys"}) {
            data::TSQLPersonne personne;
            personne.Nom = nom;
            personne.Email = std::string(nom) + "@exemple.fr";
            seed_->Add(personne);
        }
        base_ = std::make_unique<TBase>(kBase, "Paroisse du Lys", session_);
        base_->ContexteUtilisateur().SetMembreAssistance({});
        base_->MetAJourContexteAndCo(1, 1, false, nullptr);
        base_->OuvreBase();
    }
    ~ExportRequeteSQL() override
    {
        // The base goes first, while the process-wide state it was opened with is still there;
        // left to the members' own destruction, it would outlive the reset.
        base_.reset();
        data::testing::ResetProcessState();
    }
    // Each call overwrites the same file, so a test must run one query before it writes the next.
    // Binary mode keeps the text byte for byte.
    std::string Requete(const std::string& texte)
    {
        const auto chemin = folder_.path() / "requete.sql";
        std::ofstream(chemin, std::ios::binary) << texte;
        return chemin.string();
    }
    std::vector<data::TSQLPisteAudit> Exports()
    {
        return seed_->RetrieveRows<data::TSQLPisteAudit>("Action=?", {foundation::Value("TPADataExport")});
    }
    // A file that cannot be opened reads as an empty text, so the caller's search for expected
    // content fails instead of raising.
    static std::string Lit(const std::filesystem::path& chemin)
    {
        std::ifstream f(chemin, std::ios::binary);
        std::stringstream texte;
        texte << f.rdbuf();
        return texte.str();
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::testing::StandinFixture> standin_;
    data::TQDSession session_;
    std::unique_ptr<data::TSQLRestLocal> seed_;
    std::unique_ptr<TBase> base_;
};

// The right to export data is what sets this user apart from the one in the last test, whose file
// and accounting rights are the same.
const ardela::testing::Rights kExporteur{.Fichier = {data::TDroitFichier::dfLecture},
                                         .Compta = {data::TDroitCompta::dcLecture},
                                         .Admin = {data::TDroitAdmin::daExportData}};

TEST_F(ExportRequeteSQL, TheRowsAreWrittenAndTheExportRecordedByTheirIdsNotTheirValues)
{
    Prepare(kExporteur);
    ardela::testing::ScriptedInteraction interaction;
    // Chosen without an extension on purpose: the rows are read back from sortie.csv, so the
    // export has to add it.
    const auto csv = folder_.path() / "sortie";
    // The file answers are served in the order queued, the query to read first and the CSV to
    // write second. Swapping them would make the export read its own target.
    interaction.QueueFile(Requete("SELECT ID, Nom, Email FROM Personne ORDER BY ID"));
    interaction.QueueFile(csv.string());
    interaction.QueueInput(std::optional<std::string>("Relance \"annuelle\""));
    ActionExportSQLExecute(*base_);

    const std::string ecrit = Lit(folder_.path() / "sortie.csv");
    EXPECT_NE(ecrit.find("Rose@exemple.fr"), std::string::npos) << ecrit;
    const auto traces = Exports();
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_NE(traces[0].Description.find("EXPORT SQL \"SELECT ID, Nom, Email FROM Personne"),
              std::string::npos)
        << traces[0].Description;
    // The trace identifies the rows by their IDs and columns. Finding "1,2" and "ID,Nom,Email"
    // without "Rose" shows that the export can be followed up without a copy of the personal data.
    EXPECT_EQ(traces[0].Data.find("Rose"), std::string::npos)
        << "no value exported is copied: " << traces[0].Data;
    for (const std::string& attendu : {std::string("1,2"), std::string("ID,Nom,Email"),
                                       std::string("Relance"), std::string("sortie.csv"), session_.User}) {
        EXPECT_NE(traces[0].Data.find(attendu), std::string::npos) << attendu << " in " << traces[0].Data;
    }
    // With no answer left over, the query file, the target and the purpose were each asked for.
    EXPECT_TRUE(interaction.AllAnswersUsed());
}

TEST_F(ExportRequeteSQL, WhatTheQueryWritesIsUndoneAndAFailureOrACancelWritesNothing)
{
    Prepare(kExporteur);
    const auto csv = folder_.path() / "sortie.csv";
    // The first two cases stop at the query, so no target or purpose is queued for them. The third
    // one returns rows and goes on to the purpose, where the empty optional stands for a cancel.
    const struct Case {
        std::string requete;
        bool choisitCsv;
        std::optional<std::string> finalite;
        std::string message;
    } cases[] = {
        {"SELECT * FROM Personne WHERE Nom='Personne'", false, {}, "Requette sans résultat"},
        {"SELECT * FROM TableAbsente", false, {}, "Requette incorrecte : "},
        {"UPDATE Personne SET Nom='Effacé'; SELECT Nom FROM Personne", true, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so that the last message examined belongs to this query and not
        // to the one before.
        ardela::testing::ScriptedInteraction interaction;
        interaction.QueueFile(Requete(c.requete));
        if (c.choisitCsv) {
            interaction.QueueFile(csv.string());
            interaction.QueueInput(c.finalite);
        }
        ActionExportSQLExecute(*base_);
        if (!c.message.empty()) {
            ASSERT_FALSE(interaction.asked().empty()) << c.requete;
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. The message for an incorrect query goes on after the colon, so its
            // whole text is not compared.
            EXPECT_EQ(interaction.asked().back().text.rfind(c.message, 0), 0u)
                << c.requete << ": " << interaction.asked().back().text;
        }
        EXPECT_FALSE(std::filesystem::exists(csv)) << c.requete;
        EXPECT_TRUE(Exports().empty()) << c.requete;
    }
    // The third query renames everybody before it selects, and its rows were read. Reading through
    // the separate access shows that the new name did not stay in the base.
    EXPECT_EQ(seed_->RetrieveRows<data::TSQLPersonne>("Nom=?", {foundation::Value("Effacé")}).size(), 0u)
        << "the query's writes are rolled back";
}

TEST_F(ExportRequeteSQL, AUserWithoutTheExportRightIsNotAskedAnything)
{
    Prepare({.Fichier = {data::TDroitFichier::dfLecture}, .Compta = {data::TDroitCompta::dcLecture}});
    ardela::testing::ScriptedInteraction interaction;
    ActionExportSQLExecute(*base_);
    // Other messages may be shown, so the test rules out the file choice alone: the right is
    // checked before the user has to pick a query.
    for (const auto& demande : interaction.asked()) {
        EXPECT_NE(demande.kind, ardela::testing::ScriptedInteraction::Kind::FileChoice);
    }
    EXPECT_TRUE(Exports().empty());
}

} // namespace
} // namespace ardela::session
