/*
 * Runs the table-format screen against two local database files in a temporary folder, one
 * standing for the reference base and one for the members' base. Rows go in through the REST
 * client of a connection before the screen is bound to both, because the lists are counted
 * straight afterwards. Questions are answered from a scripted queue, so an answer has to be queued
 * before the action that asks. Results are then read back from the reference base as well as from
 * the grids, which shows that store and screen agree.
 */
#include "ui/screens/cadre_bp_table_format.h"

#include "data/connection/qd_connection.h"
#include "data/model/model_ardela.h"
#include "data/orm/sql_rest.h"
#include "session/reference/admin_base_parametrage.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/screens/shell_frames.h"
#include "ui/shell/fabrique_cadres.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::Answer;
using ::testing::ElementsAre;

class CadreBPTableFormat : public ::testing::Test {
protected:
    // The folder's path is read in the initialiser list, which works because folder_ is declared
    // ahead of both connections. Each connection then receives its model before Connect().
    CadreBPTableFormat()
        : bp_(data::TQDConnection::CreateLocal((folder_.path() / "BP.s3db").string())),
          base_(data::TQDConnection::CreateLocal((folder_.path() / "membres.s3db").string()))
    {
        bp_->Model = session::CreateModelBaseParametrage("BP");
        bp_->Connect();
        base_->Model = data::CreateModelArdela("membres");
        base_->Connect();
    }

    data::TSQLRest& BP() { return *bp_->RestClient(); }
    data::TID Format(const std::string& table, const std::string& champ)
    {
        data::TSQLTableFormat ligne;
        ligne.NomTable = table;
        ligne.FieldName = champ;
        return BP().Add(ligne);
    }
    // Takes the ID returned by Format(), so the format row has to exist first. The base type 7 is
    // an arbitrary value that no test here reads back.
    data::TID Override(data::TID format)
    {
        session::TSQLTableFormatOverride ligne;
        ligne.IDTableFormat = format;
        ligne.IDTypeBase = 7;
        ligne.DisplayLabel = "Libellé";
        return BP().Add(ligne);
    }
    // The condition "1=1" holds for any row and is there to carry the ORDER BY, so the IDs come
    // back ascending and can be compared in insertion order.
    std::vector<data::TID> IdsDe(const foundation::ClassDescriptor& table)
    {
        std::vector<data::TID> ids;
        for (const auto& ligne : BP().RetrieveList(table, "1=1 ORDER BY ID", {})) {
            ids.push_back(ligne->ID);
        }
        return ids;
    }
    // The answer is captured by value so that the predicate stays valid after this function has
    // returned. A failed ASSERT leaves this helper alone; the calling test goes on.
    void Connecte(bool membre = true)
    {
        cadre_.ConnecteSur(*bp_, *base_, nullptr, [membre] { return membre; });
        cadre_.resize(900, 600);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cadre_));
    }

    // Declaration order matters: members are destroyed in reverse, so the screen goes before the
    // connections it was given by reference, and the folder goes after the files in it are
    // released.
    ardela::testing::TempFolder folder_;
    ardela::testing::ScriptedInteraction interaction_;
    std::unique_ptr<data::TQDConnection> bp_;
    std::unique_ptr<data::TQDConnection> base_;
    TCadreBP_TableFormat cadre_;
};

TEST_F(CadreBPTableFormat, IsScreen300AndShowsTheThreeTablesOnTheirTabs)
{
    FabriqueCadres fabrique;
    RegisterShellFrames(fabrique);
    ASSERT_TRUE(fabrique.Existe(300));
    // The cast checks that number 300 produces this screen type, beyond the fact that something is
    // registered under it.
    EXPECT_NE(dynamic_cast<TCadreBP_TableFormat*>(fabrique.Cree(300, nullptr).get()), nullptr);

    Format("personne", "nom");
    // The argument is itself a newly added format, so the reference base holds two formats and one
    // override. The row added to base_ below is the single one expected in the third grid.
    Override(Format("personne", "prenom"));
    data::TSQLTableFormat perso;
    perso.NomTable = "Personne";
    perso.FieldName = "fp_Revue";
    base_->RestClient()->Add(perso);
    Connecte();
    std::vector<std::string> onglets;
    for (int i = 0; i < cadre_.PCTypeTableFormat->count(); ++i) {
        onglets.push_back(cadre_.PCTypeTableFormat->tabText(i).toStdString());
    }
    EXPECT_THAT(onglets, ElementsAre("\"TableFormat\" dans BaseParametre.S3DB sur serveur",
                                     "\"TableFormat-OVERLOAD\" dans BaseParametre.S3DB sur serveur",
                                     "\"TableFormat\" dans la base ArDeLa Web ouverte",
                                     "\"TableFormat\" exploité en local (synthése)"));
    EXPECT_EQ(cadre_.PCTypeTableFormat->currentWidget(), cadre_.TSArDeLa);
    EXPECT_EQ(cadre_.PageControl1->tabText(cadre_.PageControl1->currentIndex()), QStringLiteral("Correctif"));
    EXPECT_TRUE(cadre_.Connecter());
    EXPECT_EQ(cadre_.GrilleTableFormatBP->RecordCount(), 2);
    EXPECT_EQ(cadre_.GrilleTableFormatBPOverride->RecordCount(), 1);
    EXPECT_EQ(cadre_.GrilleTableFormatArDeLa->RecordCount(), 1);
    EXPECT_EQ(cadre_.GrilleTableFormatSynthese->RecordCount(), 1);
    // Disconnecting resets the grid pointer itself to null, so the grid must not be used after
    // this call.
    cadre_.DeConnect(false);
    EXPECT_FALSE(cadre_.Connecter());
    EXPECT_EQ(cadre_.GrilleTableFormatBP, nullptr);
}

// Rows with one "table.field", case ignored: the first by ID stays, in one go after the question.
TEST_F(CadreBPTableFormat, DuplicatesOfTheReferenceGoAfterConfirmation)
{
    const data::TID premier = Format("personne", "nom");
    Format("Personne", "Nom");
    // With case folded, rows 1, 2 and 4 all read "personne.nom". This row has the same field under
    // another table, so it must survive: four rows become two, and the field name alone is not the
    // key.
    const data::TID autre = Format("Famille", "Nom");
    Format("PERSONNE", "NOM");
    Connecte();

    interaction_.QueueAnswer(Answer::Cancel);
    QTest::mouseClick(cadre_.Button1, Qt::LeftButton);
    // A cancelled question must leave all four rows in place.
    EXPECT_EQ(IdsDe(data::TSQLTableFormat::StaticClass()).size(), 4U);

    interaction_.QueueAnswer(Answer::Ok);
    QTest::mouseClick(cadre_.Button1, Qt::LeftButton);
    EXPECT_THAT(IdsDe(data::TSQLTableFormat::StaticClass()), ElementsAre(premier, autre));
    EXPECT_EQ(cadre_.GrilleTableFormatBP->RecordCount(), 2);
    ASSERT_FALSE(interaction_.Dialogs().empty());
    EXPECT_EQ(interaction_.Dialogs().back().text, "Fait");
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

TEST_F(CadreBPTableFormat, DeletesTheFocusedOverrideOnItsTabOnly)
{
    const data::TID format = Format("personne", "nom");
    const data::TID premier = Override(format);
    const data::TID second = Override(format);
    Connecte();

    // On another tab: the refusal, nothing asked.
    cadre_.ActionEffacer->trigger();
    // The exact count proves that the refusal was not followed by a question; it also protects the
    // index on the next line.
    ASSERT_EQ(interaction_.Dialogs().size(), 1U);
    EXPECT_EQ(interaction_.Dialogs()[0].text, "Cette opération n'est pas possible");

    cadre_.PCTypeTableFormat->setCurrentWidget(cadre_.TSServeurOverride);
    // The grid focuses by view row, whereas 1 is a zero-based record number, hence the
    // translation. Record 1 is the second override, whose ID the question must quote.
    cadre_.GrilleTableFormatBPOverride->SetFocusedRowIndex(
        cadre_.GrilleTableFormatBPOverride->Model().ViewRowOfRecord(1));
    interaction_.QueueAnswer(Answer::Cancel);
    QTest::mouseClick(cadre_.BitBtn1, Qt::LeftButton);
    ASSERT_EQ(interaction_.Dialogs().size(), 2U);
    EXPECT_EQ(interaction_.Dialogs()[1].text,
              "Vous allez effacer l'entegistrement n° " + std::to_string(second) +
                  "\r de la table \"Override TableFormat\" dans la base de paramétrage sur  serveur\r"
                  " voulez-vous continuer ?");
    EXPECT_EQ(IdsDe(session::TSQLTableFormatOverride::StaticClass()).size(), 2U);

    interaction_.QueueAnswer(Answer::Ok);
    // The focus is not set again, so this also shows that the cancelled attempt left the second
    // override as the target.
    cadre_.Effacer();
    EXPECT_THAT(IdsDe(session::TSQLTableFormatOverride::StaticClass()), ElementsAre(premier));
    EXPECT_EQ(cadre_.GrilleTableFormatBPOverride->RecordCount(), 1);
}

// Another user gets no lists, and the corrections refuse him where they run.
TEST_F(CadreBPTableFormat, OnlySupportMembers)
{
    // Two rows that differ only in case give the duplicate removal something to delete, so the
    // final count of 2 shows that the refusal came before any deletion.
    Format("personne", "nom");
    Format("Personne", "Nom");
    EXPECT_THROW(cadre_.ConnecteSur(*bp_, *base_, nullptr, [] { return false; }),
                 session::EAdminBaseParametrage);
    EXPECT_FALSE(cadre_.Connecter());
    EXPECT_EQ(cadre_.GrilleTableFormatBP, nullptr);

    EXPECT_THROW(session::DedoublonneTableFormat(BP(), [] { return false; }), session::EAdminBaseParametrage);
    EXPECT_THROW(session::EffaceTableFormatOverride(BP(), 1, [] { return false; }),
                 session::EAdminBaseParametrage);
    EXPECT_EQ(IdsDe(data::TSQLTableFormat::StaticClass()).size(), 2U);
}

} // namespace
} // namespace ardela::ui
