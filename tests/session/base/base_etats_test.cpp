// The reports of the open base on a local base: the script engine and the report module made on
// first use, the read-only templates of the reference base, and the report SQL run read-only.
#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/stores/sql_rest_local.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/base/base_parts.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/reports/report_base.h"
#include "session/reports/script_base.h"
#include "session/reports/virtuel_base_memoire.h"
#include "testing/data/process_state.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/member_base_session.h"
#include "testing/session/session_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace ardela::session {
namespace {

using foundation::EncodeDate;
using foundation::Value;
using ::testing::ElementsAre;

constexpr const char* kCle = "clé de test";
constexpr const char* kBase = "membres";

// A local member base with its user, two sectors and the fiscal year 2024, and the reference
// base of the same server.
class BaseEtats : public ::testing::Test {
protected:
    // The session is prepared before the reference base is created, since RealBaseName gives its
    // path. On the new tables the sectors "Unique" and "Chorale" get the IDs 1 and 2 and the
    // fiscal year gets 1, the IDs used by Ouvre.
    BaseEtats()
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({kCle});
        const std::string chemin =
            testing::PrepareSessionMembre(false, kBase, kCle, folder_, standin_, session_);
        seed_ = ardela::testing::CreateMemberBase(chemin, kBase);
        // The user is added with an empty SUID; the test that needs rights gives it one later.
        ardela::testing::AddUser(*seed_, session_.User, {});
        for (const char* nom : {"Unique", "Chorale"}) {
            ardela::testing::AddSector(*seed_, nom);
        }
        ardela::testing::AddFiscalYear(*seed_, 2024);
        bp_ = std::make_unique<data::TSQLRestLocal>(session_.RealBaseName("BP"),
                                                    CreateModelBaseParametrage("BP"));
        bp_->CreateMissingTables();
    }
    // The base is closed before the process-wide settings it may still use are reset.
    ~BaseEtats() override
    {
        base_.reset();
        data::testing::ResetProcessState();
    }

    // The context, year ID 1 and sector ID 1, is set before the opening. The reference stays valid
    // until base_ is replaced or reset.
    TBase& Ouvre()
    {
        base_ = std::make_unique<TBase>(kBase, "Paroisse du Lys", session_);
        base_->ContexteUtilisateur().SetMembreAssistance({});
        base_->MetAJourContexteAndCo(1, 1, false, nullptr);
        base_->OuvreBase();
        return *base_;
    }
    // One row of the report store; a report gets its file.
    data::TID Etat(const std::string& nom, TID pere, const std::string& fichier = {},
                   const std::string& types = "0", bool desactive = false)
    {
        TSQLEtats etat;
        etat.Nom = nom;
        etat.IdPere = pere;
        // The last character decides: "Compta\\" is a folder, "Compta\\Bilan.fr3" a report. The
        // name must not be empty, since back() needs a character.
        etat.IsFichier = nom.back() != '\\';
        etat.TypeBase = types;
        etat.Desactive = desactive;
        const data::TID id = bp_->Add(etat);
        // Without a text the row exists but has no file content, which is how "Vide.fr3" comes to
        // be listed yet impossible to read.
        if (!fichier.empty()) {
            bp_->UpdateBlob(TSQLEtats::StaticClass(), id, "Fichier",
                            foundation::Bytes(fichier.begin(), fichier.end()));
        }
        return id;
    }

    ardela::testing::TempFolder folder_;
    std::unique_ptr<data::testing::StandinFixture> standin_;
    data::TQDSession session_;
    std::unique_ptr<data::TSQLRestLocal> seed_;
    // Stays open during the whole test, so rows can still be added before the base is opened and
    // the store checked after a refused write.
    std::unique_ptr<data::TSQLRestLocal> bp_;
    std::unique_ptr<TBase> base_;
};

TEST_F(BaseEtats, AScriptEventLeavesTheResultAsTheCallerGaveIt)
{
    TBase& base = Ouvre();
    TScriptBase& script = base.Script();
    EXPECT_EQ(&base.Script(), &script) << "made once";
    EXPECT_EQ(&script.Base(), &base);
    for (const Value& donne :
         {Value(), Value::Null(), Value(true), Value(false), Value(42), Value("refus")}) {
        // Each run works on a copy, so the given value remains to compare with. The kind is
        // checked as well as the value, so that a result turned into another type is caught even
        // if the two compare equal.
        Value Result = donne;
        script.RunEvent("BeforePersonnePost", Result);
        EXPECT_EQ(Result, donne) << donne.ToText();
        EXPECT_EQ(Result.Kind(), donne.Kind()) << donne.ToText();
    }
}

TEST_F(BaseEtats, TheReportModuleIsMadeOnceAndReleasedByFreeReportAndTheClosing)
{
    TBase& base = Ouvre();
    int liberes = 0;
    // Captures a local by reference, so the modules must be released before the test body ends.
    // FermeBase does this below, ahead of the fixture's destructor.
    const auto compte = [&](TReportBase&) { ++liberes; };
    TReportBase& report = base.Report();
    EXPECT_EQ(&base.Report(), &report) << "made once";
    EXPECT_EQ(&report.Base(), &base);
    EXPECT_FALSE(report.ForceCompression()) << "the base saves its templates uncompressed";
    report.SetOnDestroy(compte);
    base.FreeReport();
    EXPECT_EQ(liberes, 1);
    base.FreeReport();
    EXPECT_EQ(liberes, 1) << "freeing again frees nothing";

    // The earlier module is gone and its handler with it, so this call makes a new one and the
    // handler has to be set again.
    base.Report().SetOnDestroy(compte);
    bool scriptLibere = false;
    base.Script().SetOnDestroy([&](TScriptBase&) { scriptLibere = true; });
    base.FermeBase();
    EXPECT_EQ(liberes, 2) << "a module made again is released by the closing";
    EXPECT_TRUE(scriptLibere);
    base.FermeBase();
    EXPECT_EQ(liberes, 2);
}

// The report store of the reference base: folders end with "\".
class BaseEtatsServeur : public BaseEtats {
protected:
    BaseEtatsServeur()
    {
        // The first row of the store, hence ID 1, which a later test relies on. Its ID is passed
        // on as the parent of the rows inside it.
        const data::TID compta = Etat("Compta\\", 0);
        // Keeps the default types "0", which suit every base type tested. The next rows differ by
        // one trait each: disabled, a list of two types, a single type.
        Etat("Compta\\Bilan.fr3", compta, "<bilan/>");
        Etat("Compta\\Ancien.fr3", compta, "<ancien/>", "0", true);
        Etat("Compta\\Paroisse.fr3", compta, "<paroisse/>", ";3;7;");
        Etat("Compta\\Cinq.fr3", compta, "<cinq/>", "5");
        const data::TID detail = Etat("Compta\\Detail\\", compta);
        Etat("Compta\\Detail\\Grand livre.fr3", detail, "<gl/>");
        Etat("Accueil.fr3", 0, "<accueil/>");
        Etat("Vide.fr3", 0);
    }
};

TEST_F(BaseEtatsServeur, TheTemplatesOfTheReferenceBaseAreListedByFolderAndBaseType)
{
    TBase& base = Ouvre();
    const auto etats = base.ExtractReportDefautServeur();
    EXPECT_EQ(etats->IsUtilisateurComptable(), base.IsComptable());
    EXPECT_THAT(etats->GetFiles(false, ""), ElementsAre("Accueil.fr3", "Vide.fr3"));
    EXPECT_THAT(etats->GetDirectory(false, ""), ElementsAre("Compta"));
    // The walk gives the files of a folder before it goes down into its subfolders, so the two top
    // reports come before "Compta", whose row was added earlier. Without the filter the disabled
    // report is listed too.
    EXPECT_THAT(etats->GetFileTree(),
                ElementsAre("Accueil.fr3", "Vide.fr3", "Compta\\Bilan.fr3", "Compta\\Ancien.fr3",
                            "Compta\\Paroisse.fr3", "Compta\\Cinq.fr3", "Compta\\Detail\\Grand livre.fr3"));
    EXPECT_THAT(etats->GetDirectoryTree(), ElementsAre("Compta", "Compta\\Detail"));
    EXPECT_EQ(etats->CurrentDir(), "") << "the walk comes back to where it began";

    // A folder is found whatever its case. The current folder keeps the spelling it was given and
    // gains the final separator.
    etats->SetCurrentDir("compta");
    EXPECT_EQ(etats->CurrentDir(), "compta\\");
    struct Cas {
        bool valides;
        std::string type;
        std::vector<std::string> noms;
    };
    // With the filter on, "Ancien" drops out as disabled and the rest must suit the type. Types
    // are compared as whole numbers: 13 does not match the 3 in ";3;7;", so only "Bilan" is left.
    for (const auto& [valides, type, noms] :
         {Cas{false, "", {"Bilan.fr3", "Ancien.fr3", "Paroisse.fr3", "Cinq.fr3"}},
          Cas{true, "7", {"Bilan.fr3", "Paroisse.fr3"}}, Cas{true, "5", {"Bilan.fr3", "Cinq.fr3"}},
          Cas{true, "3", {"Bilan.fr3", "Paroisse.fr3"}}, Cas{true, "13", {"Bilan.fr3"}}}) {
        EXPECT_EQ(etats->GetFiles(valides, type), noms) << valides << " " << type;
    }
    // Folder names are relative to the current folder, so "Detail" comes without its parent,
    // whereas FileExists below is given the full path from the top.
    EXPECT_THAT(etats->GetDirectory(true, "7"), ElementsAre("Detail"));
    EXPECT_TRUE(etats->DirectoryExists("Detail"));
    EXPECT_FALSE(etats->DirectoryExists("Bilan.fr3"));
    EXPECT_TRUE(etats->FileExists("COMPTA\\bilan.FR3")) << "names are found whatever their case";
    EXPECT_FALSE(etats->FileExists("Compta\\"));

    std::ostringstream bilan;
    EXPECT_TRUE(etats->FileToStream("Compta\\Bilan.fr3", bilan));
    EXPECT_EQ(bilan.str(), "<bilan/>");
    // A report without content is refused like one that does not exist, so a caller never mistakes
    // it for an empty template.
    for (const std::string absent : {"Compta\\Absent.fr3", "Vide.fr3"}) {
        std::ostringstream rien;
        EXPECT_THROW(etats->FileToStream(absent, rien), foundation::EQDFileProvider) << absent;
    }
}

TEST_F(BaseEtatsServeur, RowsThatNameNothingInsideTheirFolderAreLeftOut)
{
    // The ID of the "Compta" row, the first one added by the fixture's constructor; adding a row
    // before it there would break this test.
    const data::TID compta = 1;
    Etat("Compta\\", compta);                    // a folder inside itself
    Etat("Ailleurs\\Perdu.fr3", compta, "<x/>"); // a report named outside its folder
    TBase& base = Ouvre();
    const auto etats = base.ExtractReportDefautServeur();
    EXPECT_THAT(etats->GetFileTree(),
                ElementsAre("Accueil.fr3", "Vide.fr3", "Compta\\Bilan.fr3", "Compta\\Ancien.fr3",
                            "Compta\\Paroisse.fr3", "Compta\\Cinq.fr3", "Compta\\Detail\\Grand livre.fr3"));
    // Going to a missing folder does not throw. The mistake shows only in the empty lists that
    // follow.
    etats->SetCurrentDir("Absent");
    EXPECT_TRUE(etats->GetFiles(false, "").empty()) << "a missing folder is not the top of the store";
    EXPECT_TRUE(etats->GetDirectory(false, "").empty());
}

TEST_F(BaseEtatsServeur, NoWriteReachesTheTemplatesOfTheReferenceBase)
{
    TBase& base = Ouvre();
    const auto etats = base.ExtractReportDefautServeur();
    // Counted in the store itself, so that a write passing by the provider's own lists would still
    // be seen.
    const auto avant = bp_->RetrieveList(TSQLEtats::StaticClass(), "", {}).size();
    const std::vector<std::function<void()>> ecritures{
        [&] {
            std::istringstream contenu("<pirate/>");
            etats->FileFromStream("Compta\\Bilan.fr3", contenu);
        },
        [&] {
            std::istringstream contenu("<neuf/>");
            etats->FileFromStream("Neuf.fr3", contenu);
        },
        [&] { etats->CreateFile("Neuf.fr3"); },
        [&] { etats->CreateDir("Neuf"); },
        [&] { etats->DeleteFile("Accueil.fr3"); },
        [&] { etats->RemoveDir("Compta\\", true); },
        [&] { etats->RenameFile("Accueil.fr3", "Autre.fr3"); },
        [&] { etats->RenameFolder("Compta\\", "Autre\\"); },
        [&] { etats->CopyFile("Accueil.fr3", "Copie.fr3"); },
    };
    // The calls run only here, one by one, so that a failure names the position of the write that
    // got through.
    for (std::size_t i = 0; i < ecritures.size(); ++i) {
        EXPECT_THROW(ecritures[i](), foundation::EQDFileProvider) << "write " << i;
    }
    etats->ResetMemoryTable();
    EXPECT_EQ(bp_->RetrieveList(TSQLEtats::StaticClass(), "", {}).size(), avant);
    EXPECT_TRUE(etats->FileExists("Accueil.fr3"));
    EXPECT_TRUE(etats->DirectoryExists("Compta"));
    // The row count reveals an added or deleted row and the names a renamed one, but an
    // overwritten template shows only in its text.
    std::ostringstream bilan;
    etats->FileToStream("Compta\\Bilan.fr3", bilan);
    EXPECT_EQ(bilan.str(), "<bilan/>");
}

TEST_F(BaseEtats, AReportSQLRunsOnTheBaseWithItsClausesAndTheWorkingContext)
{
    // the sectors are read with the administration's right
    auto utilisateurs = seed_->RetrieveRows<data::TSQLUtilisateurBase>("", {});
    ASSERT_EQ(utilisateurs.size(), 1u);
    // The rights added below name no user, so the user takes the SUID shared by the test helpers
    // for them to apply.
    utilisateurs[0].SUID = ardela::testing::kTestSuid;
    seed_->Update(utilisateurs[0]);
    ardela::testing::AddRights(*seed_, 1, {.Admin = data::TDroitsAdmin{data::TDroitAdmin::daPisteAudit}});
    TBase& base = Ouvre();
    std::string SQLFinal;
    // The query has no clause of its own, so the condition and the order are simply appended, and
    // its line break becomes a space. "Chorale" comes first by the order asked for, although it
    // was added second.
    auto table = base.OnGetDataSet("SELECT Nom\r\nFROM Secteur", "ID>=1", "Nom", SQLFinal);
    EXPECT_EQ(SQLFinal, " SELECT Nom FROM Secteur  WHERE ID>=1 ORDER BY Nom");
    ASSERT_EQ(table->RecordCount(), 2);
    table->First();
    EXPECT_EQ(table->Cell(table->FieldIndex("Nom")).ToText(), "Chorale");

    // "%%secteur%%" becomes 1, the sector of the context. As the query already has a WHERE, a
    // second one cannot be appended; inside the wrapping SELECT both conditions apply and one row
    // is left.
    table =
        base.OnGetDataSet("SELECT Nom FROM Secteur WHERE ID=%%secteur%%", "Nom<>''", "Nom DESC", SQLFinal);
    EXPECT_EQ(SQLFinal,
              "SELECT * FROM ( SELECT Nom FROM Secteur WHERE ID=1 ) WHERE Nom<>'' ORDER BY Nom DESC")
        << "a query with its own clause is wrapped";
    ASSERT_EQ(table->RecordCount(), 1);

    table =
        base.OnGetDataSet("SELECT %%Exercice%% AS Y, %%ExerciceAnterieur%% AS P, ';' AS S", "", "", SQLFinal);
    ASSERT_EQ(table->RecordCount(), 1);
    // The expected years come from the base itself, and the former year is that one less 1.
    EXPECT_EQ(table->Cell(table->FieldIndex("Y")).ToText(), std::to_string(base.AnneeExercice()));
    EXPECT_EQ(table->Cell(table->FieldIndex("P")).ToText(), std::to_string(base.AnneeExercice() - 1));
    EXPECT_EQ(table->Cell(table->FieldIndex("S")).ToText(), ";") << "a quoted \";\" ends nothing";
}

TEST_F(BaseEtats, AReportSQLThatIsNotASingleSelectIsRefusedAndChangesNothing)
{
    TBase& base = Ouvre();
    struct Cas {
        std::string sql;
        std::string where;
        std::string mot;
    };
    // Each row hides the forbidden word differently: behind a comment, after a separator, after
    // WITH, or in the added condition. In "'a'';'" the doubled quote is part of the string, so its
    // semicolon ends nothing and the next one does.
    for (const auto& [sql, where, mot] : {
             Cas{"DELETE FROM Secteur", "", "DELETE"},
             Cas{" /* état */ UPDATE Secteur SET Nom='x'", "", "UPDATE"},
             Cas{"SELECT 1; DELETE FROM Secteur", "", "DELETE"},
             Cas{"SELECT 1 /* ; */ ; /* fin */ DROP TABLE Secteur", "", "DROP"},
             Cas{"WITH t AS (SELECT 1) DELETE FROM Secteur", "", "WITH"},
             Cas{"SELECT Nom FROM Secteur", "1=1; DELETE FROM Secteur", "DELETE"},
             Cas{"SELECT 'a'';' ; INSERT INTO Secteur(Nom) VALUES('x')", "", "INSERT"},
             Cas{"", "", ""},
         }) {
        // The final text is an output of the call. A marker in it shows that a refused query
        // leaves the caller's variable untouched.
        std::string SQLFinal = "avant";
        try {
            base.OnGetDataSet(sql, where, "", SQLFinal);
            ADD_FAILURE() << sql << " was run";
        } catch (const EVirtuelBaseMemoire& e) {
            // The empty query is refused too, but blames no keyword, so its message is not
            // compared.
            if (!mot.empty()) {
                EXPECT_EQ(std::string(e.what()),
                          "Le mot clef \"" + mot + "\" est interdit dans ce type de requette")
                    << sql;
            }
        }
        EXPECT_EQ(SQLFinal, "avant") << sql;
    }
    // Read directly from the store: two rows with their first names rule out that any DELETE,
    // UPDATE, INSERT or DROP above took effect.
    const auto secteurs = seed_->RetrieveRows<data::TSQLSecteur>("", {});
    ASSERT_EQ(secteurs.size(), 2u);
    EXPECT_EQ(secteurs[0].Nom, "Unique");
    EXPECT_EQ(secteurs[1].Nom, "Chorale");
}

} // namespace
} // namespace ardela::session
