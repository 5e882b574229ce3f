/*
 * Follows audit events from the moment they are written to their display in the history frame. A
 * test changes records through datasets, logs them in the audit trail under a clock it controls,
 * then gives the frame a table name and an ID. The upper grid lists the events by date, and the
 * lower one shows the fields of the current event with their values before and after. Grid and
 * dataset move together, so clicking a row and moving the dataset must have the same effect. The
 * frame reads when its ID changes or when Reload is called, not when a new event is written.
 */
#include "ui/data/record_change_frame.h"

#include "data/audit/piste_audit_action.h"
#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection_datasets.h"
#include "data/connection/qd_session.h"
#include "data/model/model_ardela.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/stores/sql_rest_local.h"
#include "foundation/serialisation/xml_serializer.h"
#include "server/dispatch/service_registry.h"
#include "server/registration.h"
#include "session/base/base.h"
#include "session/contexts/contexte_utilisateur.h"
#include "testing/foundation/process_state.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/session_builders.h"

#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::Value;

// Names both the database seeded directly and the base opened on it, so the two work on the same
// data.
constexpr const char* kBase = "membres";

// A cell without an item reads as an empty text, so a row always has as many texts as the grid has
// columns.
std::vector<std::string> Ligne(const QTableWidget& grille, int ligne)
{
    std::vector<std::string> textes;
    for (int colonne = 0; colonne < grille.columnCount(); ++colonne) {
        const QTableWidgetItem* item = grille.item(ligne, colonne);
        textes.push_back(item != nullptr ? item->text().toStdString() : std::string());
    }
    return textes;
}

std::vector<std::vector<std::string>> Lignes(const QTableWidget& grille)
{
    std::vector<std::vector<std::string>> lignes;
    for (int ligne = 0; ligne < grille.rowCount(); ++ligne) {
        lignes.push_back(Ligne(grille, ligne));
    }
    return lignes;
}

// Unlike Ligne it expects an item in each cell of the column, so use it only for columns the frame
// always fills.
std::vector<std::string> Colonne(const QTableWidget& grille, int colonne)
{
    std::vector<std::string> textes;
    for (int ligne = 0; ligne < grille.rowCount(); ++ligne) {
        textes.push_back(grille.item(ligne, colonne)->text().toStdString());
    }
    return textes;
}

// Sends a real click to the middle of the row's first cell. The position comes from the grid's
// layout, so the frame must be on screen first.
void Clique(QTableWidget& grille, int ligne)
{
    QTest::mouseClick(grille.viewport(), Qt::LeftButton, {},
                      grille.visualItemRect(grille.item(ligne, 0)).center());
}

// A local base of the user "rose" with the fiscal years 2024 (current) and 2025, and the person
// Rose, opened as the base manager opens it.
class RecordChangeFrameTest : public ::testing::Test {
protected:
    // The steps depend on each other: the server layer and the signature settings come first, then
    // the tables and their rows are created through the seed store, and only then is the base
    // opened on them.
    RecordChangeFrameTest()
    {
        server::RegisterServerLayer();
        data::SetSignatureSettings({"clé de test"});
        session_.Protocol = data::TProtocol::SynopseLocal;
        session_.SetCheminBase(folder_.str());
        session_.User = "rose";
        seed_ = std::make_unique<data::TSQLRestLocal>(session_.RealBaseName(kBase),
                                                      data::CreateModelArdela(kBase));
        seed_->CreateMissingTables();
        ardela::testing::AddUser(*seed_, session_.User);
        ardela::testing::AddSector(*seed_);
        // Added in this order so that 2024 gets the ID 1, the current year opened below, and 2025
        // the ID 2 that the fiscal year test uses.
        for (int annee : {2024, 2025}) {
            ardela::testing::AddFiscalYear(*seed_, annee);
        }
        data::TSQLPersonne rose;
        rose.Nom = "Rose";
        rose.Prenom = "Alice";
        rose_ = seed_->Add(rose);
        base_ = std::make_unique<session::TBase>(kBase, "Paroisse du Lys", session_);
        // The clock reads now_ at each call, so a test dates its events simply by changing that
        // member.
        base_->SetClock([this] { return now_; });
        base_->ContexteUtilisateur().SetMembreAssistance({});
        base_->MetAJourContexteAndCo(1, 1, false, nullptr);
    }
    ~RecordChangeFrameTest() override
    {
        // The base is closed while the signature settings are still in place; they are cleared
        // afterwards, so that no key or registration leaks into the next test.
        base_.reset();
        data::SetSignatureSettings({});
        ardela::testing::ResetProcessState();
    }

    data::TPisteAuditDataset& Piste() { return base_->PisteAuditDataset(); }
    // The person's row changed through a table dataset, logged before the post.
    void Change(TID id, const char* champ, const char* valeur)
    {
        // Dates are counted in days, so this moves one hour on: from 9:00 the first change is
        // dated 10:00 and the second 11:00. Each change therefore has a date of its own and a
        // known place in the list.
        now_ = now_ + 1.0 / 24;
        const auto table = data::CreateTable(base_->Connection(), "Personne", "ID=:ID", {Value(id)});
        table->Edit();
        table->SetFieldValue(champ, Value(valeur));
        // Logged between the edit and the post, while the dataset can still give the former value
        // beside the new one.
        Piste().RecordUpdate("Personne", *table, "");
        table->Post();
    }

    ardela::testing::TempFolder folder_;
    data::TQDSession session_;
    std::unique_ptr<data::TSQLRestLocal> seed_;
    std::unique_ptr<session::TBase> base_;
    // The start of the test's time. Change advances it before writing, so no event made that way
    // is dated 9:00.
    foundation::TDateTime now_ = foundation::EncodeDateTime(2024, 3, 10, 9, 0, 0, 0);
    TID rose_ = 0;
};

TEST_F(RecordChangeFrameTest, TheHistoryOfARecordShowsEachChangeWithItsValuesBeforeAndAfter)
{
    Change(rose_, "Nom", "Roseau");
    Change(rose_, "Prenom", "Alicia");
    data::TSQLPersonne autre;
    autre.Nom = "Paul";
    // The person is added first and the new ID passed on. This event concerns the same table, so
    // only the filter on the ID keeps it out of the list.
    Change(seed_->Add(autre), "Nom", "Paulin"); // another person's history

    TRecordChangeFrame frame(nullptr, *base_);
    // Entries have the form "field=label". A field without an entry keeps its own name, as "Nom"
    // does below.
    frame.SetFieldDisplayNames([](const std::string& table, foundation::StringList& liste) {
        if (table == "Personne") {
            liste.push_back("Prenom=Prénom");
        }
    });
    frame.resize(900, 400);
    frame.show();
    // The click further down needs a window that is really laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.Label1->text().toStdString(), "Vous pouvez consulter ci-dessous l'historique des "
                                                  "modifications de l'enregistrement sélectionné.");

    frame.SetTableName("Personne");
    // A table name alone loads nothing: there is no dataset, the list is empty and the grid of
    // values is hidden until an ID is given.
    EXPECT_EQ(frame.Historique(), nullptr) << "no ID yet";
    EXPECT_EQ(frame.cxGrid1DBTableView1->rowCount(), 0);
    EXPECT_TRUE(frame.DBGrid1->isHidden());
    frame.SetId(rose_);
    QTableWidget& historique = *frame.cxGrid1DBTableView1;
    QTableWidget& valeurs = *frame.DBGrid1;
    const std::string id = std::to_string(rose_);
    EXPECT_EQ(Colonne(historique, 0),
              (std::vector<std::string>{"10/03/2024 10:00:00", "10/03/2024 11:00:00"}));
    EXPECT_EQ(Colonne(historique, 1), (std::vector<std::string>{"rose", "rose"}));
    EXPECT_EQ(Colonne(historique, 2),
              (std::vector<std::string>{"L'enregistrement " + id + " de la table Personne a été modifié",
                                        "L'enregistrement " + id + " de la table Personne a été modifié"}));
    EXPECT_EQ(historique.horizontalHeaderItem(0)->text().toStdString(), "Date de création");
    EXPECT_EQ(valeurs.horizontalHeaderItem(1)->text().toStdString(), "Valeur initiale");
    EXPECT_FALSE(valeurs.isHidden());
    // The person has other columns, but an update lists only the fields that changed. The first
    // event is selected on loading.
    EXPECT_EQ(Lignes(valeurs), (std::vector<std::vector<std::string>>{{"Nom", "Rose", "Roseau"}}));

    Clique(historique, 1);
    // RecNo counts from 1 and grid rows from 0, so row 1 is record 2.
    EXPECT_EQ(frame.Historique()->RecNo(), 2);
    EXPECT_EQ(Lignes(valeurs), (std::vector<std::vector<std::string>>{{"Prénom", "Alice", "Alicia"}}));
    EXPECT_EQ(historique.currentRow(), 1);
    // The opposite direction: the dataset moves and both grids must follow.
    frame.Historique()->First();
    EXPECT_EQ(Lignes(valeurs), (std::vector<std::vector<std::string>>{{"Nom", "Rose", "Roseau"}}))
        << "the values follow the history's current event";
    EXPECT_EQ(historique.currentRow(), 0);

    // An empty result means that no break was found in the signed chain of records.
    EXPECT_TRUE(Piste().TestIntegrite(data::TSQLPisteAudit::StaticClass(), "rose").empty())
        << "the trail read back is one valid chain";
}

TEST_F(RecordChangeFrameTest, TheHistoryKeepsToTheCurrentFiscalYearUnlessAllAreAsked)
{
    Change(rose_, "Nom", "Roseau");
    data::TPisteAudit::TOptions exercice2025;
    // The ID of the fiscal year 2025, not the year itself.
    exercice2025.Exercice = 2;
    auto ancienne = std::make_unique<data::TPARecordChange>();
    ancienne->TableName = "Personne";
    ancienne->Id = std::to_string(rose_);
    ancienne->State = data::TPisteAuditRecordState::rsUpdate;
    ancienne->Add("Nom", "Rosier", "Rose");
    // Half a day back from 10:00 gives 22:00 the evening before. The event is written second but
    // dated first, which separates sorting by date from sorting by ID.
    now_ = now_ - 0.5; // listed first, although written after
    Piste().PostAction(std::move(ancienne), "", exercice2025);
    // Restores the clock so that the next change is dated 11:00, after the two others.
    now_ = now_ + 0.5;

    TRecordChangeFrame frame(nullptr, *base_);
    frame.SetTableName("Personne");
    frame.SetId(rose_);
    // Two events exist, but the one of 2025 is left out by default.
    EXPECT_EQ(frame.cxGrid1DBTableView1->rowCount(), 1);
    Change(rose_, "Nom", "Rosa");
    frame.SetId(rose_);
    EXPECT_EQ(frame.cxGrid1DBTableView1->rowCount(), 1) << "the same ID does not reload";
    // Only stores the option; the list keeps its contents until Reload.
    frame.SetAllExercice(true);
    EXPECT_EQ(frame.cxGrid1DBTableView1->rowCount(), 1) << "read at the next reload";
    frame.Reload();
    // In order of date: Rosier to Rose, Rose to Roseau, then Roseau to Rosa.
    ASSERT_EQ(frame.cxGrid1DBTableView1->rowCount(), 3);
    EXPECT_EQ(Lignes(*frame.DBGrid1), (std::vector<std::vector<std::string>>{{"Nom", "Rosier", "Rose"}}))
        << "the events are listed by date";
    frame.Historique()->Last();
    EXPECT_EQ(Lignes(*frame.DBGrid1), (std::vector<std::vector<std::string>>{{"Nom", "Roseau", "Rosa"}}));
}

TEST_F(RecordChangeFrameTest, AddedRowsShowTheirValuesAndEventsWithoutViewableDataHideThem)
{
    const auto table = data::CreateTable(base_->Connection(), "Personne");
    table->Insert();
    table->SetFieldValue("Nom", Value("Lys"));
    table->Post();
    // The ID exists only after the post, which is why an addition is logged after it, whereas an
    // update is logged before.
    const TID lys = table->FieldValue("ID").ToInt64();
    Piste().RecordAdd("Personne", *table, "fiche");
    // One day later, so that the consultation is listed after the addition.
    now_ = now_ + 1;
    Piste().RecordInfo("Personne", *table, "consultation");

    TRecordChangeFrame frame(nullptr, *base_);
    frame.SetTableName("Personne");
    frame.SetId(lys);
    ASSERT_EQ(frame.cxGrid1DBTableView1->rowCount(), 2);
    const auto ajout = Lignes(*frame.DBGrid1);
    // An added row has no former value, so the middle column is empty and the new value stands in
    // the third.
    EXPECT_NE(std::find(ajout.begin(), ajout.end(), std::vector<std::string>{"Nom", "", "Lys"}), ajout.end());
    for (const auto& ligne : ajout) {
        EXPECT_FALSE(ligne[2].empty()) << ligne[0] << ": an empty column of an added row is not shown";
    }
    frame.Historique()->Next();
    EXPECT_EQ(frame.DBGrid1->rowCount(), 0) << "a consultation lists no value";
    // Empty but shown: the event has no values to list, which differs from data that may not be
    // seen, where the grid itself is hidden.
    EXPECT_FALSE(frame.DBGrid1->isHidden());

    // The addition was the first event written, hence ID 1. The flag is changed directly in the
    // database, so the frame sees it only after a reload, which also returns to the first event.
    seed_->Execute("UPDATE PisteAudit SET IsDataConsultable=0 WHERE ID=1");
    frame.Reload();
    EXPECT_TRUE(frame.DBGrid1->isHidden()) << "the data of that event may not be shown";
    frame.Historique()->Next();
    // The hiding belongs to one event: moving to the next brings the grid back.
    EXPECT_FALSE(frame.DBGrid1->isHidden());
}

TEST_F(RecordChangeFrameTest, AnEventWhoseDataCannotBeReadSaysWhyAndShowsNoValues)
{
    Change(rose_, "Nom", "Roseau");
    Change(rose_, "Nom", "Rosa");
    // Cuts the XML of the second event short and leaves the first readable, so the frame opens
    // normally and fails only when that row is selected.
    seed_->Execute("UPDATE PisteAudit SET Data='<TPARecordChange' WHERE ID=2");
    TRecordChangeFrame frame(nullptr, *base_);
    frame.SetTableName("Personne");
    frame.SetId(rose_);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    ASSERT_EQ(frame.DBGrid1->rowCount(), 1);

    // Created just before the click so that it collects the dialogs of the click alone.
    ardela::testing::ScriptedInteraction interaction;
    Clique(*frame.cxGrid1DBTableView1, 1);
    ASSERT_EQ(interaction.Dialogs().size(), 1u);
    EXPECT_EQ(interaction.Dialogs()[0].type, foundation::DialogType::Error);
    EXPECT_EQ(interaction.Dialogs()[0].text.rfind("XML incorrect", 0), 0u) << interaction.Dialogs()[0].text;
    // The values of the previous event are cleared, so they cannot be taken for those of the
    // unreadable one.
    EXPECT_EQ(frame.DBGrid1->rowCount(), 0);
    // Called directly, the method lets the exception through; on a click the same error becomes
    // the dialog seen above.
    EXPECT_THROW(frame.AfficheValeurs(), foundation::EXmlSerializer) << "the rule itself raises";
}

TEST_F(RecordChangeFrameTest, OnlyTheEventsOfThatVeryTableAreListed)
{
    // "_" is a wildcard of LIKE: the identifier must match only itself
    for (const char* nom : {"Utilisateur_groupe", "UtilisateurXgroupe"}) {
        // Both events have the same ID and differ only by one character of the table name. They
        // are posted directly, as the filter on the name needs no real rows.
        auto change = std::make_unique<data::TPARecordChange>();
        change->TableName = nom;
        change->Id = "1";
        change->State = data::TPisteAuditRecordState::rsUpdate;
        change->Add("Nom", "a", "b");
        Piste().PostAction(std::move(change), "");
    }
    TRecordChangeFrame frame(nullptr, *base_);
    frame.SetTableName("Utilisateur_groupe");
    frame.SetId(1);
    // A filter using an unescaped LIKE pattern would list two events here, because "_" also
    // matches the "X".
    EXPECT_EQ(Colonne(*frame.cxGrid1DBTableView1, 2),
              std::vector<std::string>{"L'enregistrement 1 de la table Utilisateur_groupe a été modifié"});
}

} // namespace
} // namespace ardela::ui
