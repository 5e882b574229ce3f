/*
 * Exercises the generated edit form on a real local database, from the keystroke in an editor to
 * the row stored and the audit record written. A test seeds rows or field descriptions, builds the
 * form, types or triggers its actions, then compares the dataset's state with the list of audit
 * descriptions. The order matters throughout: what the form should show must be stored before it
 * is built, and an audit record may appear only once the change has really been written.
 * Confirmations and errors go to a scripted interaction instead of the screen.
 */
#include "ui/data/auto_edition_table_form.h"

#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_query.h"
#include "data/model/model_ardela.h"
#include "data/model/records_immobilisations.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "data/signatures/signature_service.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <QAction>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::Value;

// The inventory of goods of a local member base, edited through the form, with its audit trail.
class AutoEditionTableFormTest : public ::testing::Test {
protected:
    // The model is set before connecting, and the audit trail comes last because it works on the
    // REST client of the open connection.
    AutoEditionTableFormTest()
    {
        connection_ = data::TQDConnection::CreateLocal((folder_.path() / "base.s3db").string());
        connection_->Model = data::CreateModelArdela("test");
        connection_->Connect();
        piste_ = std::make_unique<data::TPisteAudit>(*connection_->RestClient(), signer_, "rose", 2024);
    }

    // Call it after seeding the database: the captions and the rows are taken from what is stored
    // when the form is built.
    std::unique_ptr<TAutoEditiontable_Form> Form()
    {
        return std::make_unique<TAutoEditiontable_Form>(*connection_, *piste_,
                                                        data::TSQLInventairebien::StaticClass(), "Inventaire",
                                                        connection_->RestClient());
    }
    // Reads the trail back from the database with no filter, so a record counts only if it was
    // stored. The cast holds because the list is requested for that very class.
    std::vector<std::string> Audit()
    {
        std::vector<std::string> descriptions;
        for (const auto& row :
             connection_->RestClient()->RetrieveList(data::TSQLPisteAudit::StaticClass(), {}, {})) {
            descriptions.push_back(static_cast<const data::TSQLPisteAudit&>(*row).Description);
        }
        return descriptions;
    }
    // Selects the old text first so that the keys replace it. Real key events are sent rather than
    // setText, as typing is what moves the dataset into editing. A field without an editor makes
    // at() throw.
    static void Tape(TAutoEditiontable_Form& form, const std::string& field, const QString& text)
    {
        QLineEdit* editeur = form.Editeurs.at(field);
        editeur->selectAll();
        QTest::keyClicks(editeur, text);
    }

    // Members are destroyed in reverse order: the audit trail goes first, then the connection,
    // then the signer it was given, and the folder holding the database file last.
    ardela::testing::TempFolder folder_;
    ardela::testing::ScriptedInteraction interaction_;
    data::THmacSignatureService signer_{"clé"};
    std::unique_ptr<data::TQDConnection> connection_;
    std::unique_ptr<data::TPisteAudit> piste_;
};

TEST_F(AutoEditionTableFormTest, AnEmptyTableShowsNoEditorUntilNouveauAndEachChangeIsRecordedOnceWritten)
{
    const auto form = Form();
    // Needed for the expectations below, because isVisible is false for a child of a window that
    // has not been shown.
    form->show();
    EXPECT_FALSE(form->pgc1->isVisible());
    EXPECT_TRUE(form->ActionNouveau->isEnabled());
    EXPECT_FALSE(form->ActionEffacer->isEnabled()) << "nothing to delete";
    EXPECT_FALSE(form->ActionValider->isEnabled());

    form->ActionNouveau->trigger();
    EXPECT_TRUE(form->pgc1->isVisible());
    EXPECT_TRUE(form->ActionValider->isEnabled());
    EXPECT_FALSE(form->btnQuitter->isEnabled());
    Tape(*form, "Designation", "Orgue");
    form->ActionValider->trigger();
    ASSERT_EQ(form->Table().RecordCount(), 1);
    // Read after the post, when the new row has received its ID; the audit text must contain this
    // same value.
    const std::string id = form->Table().FieldValue("ID").ToText();
    ASSERT_EQ(Audit().size(), 1u);
    EXPECT_NE(Audit()[0].find("ajouté"), std::string::npos) << Audit()[0];
    EXPECT_NE(Audit()[0].find(id), std::string::npos) << "the record names the row's new ID";

    Tape(*form, "Designation", "Grand orgue");
    // Typing alone opens the edit, with no action triggered beforehand.
    EXPECT_EQ(form->Table().State(), data::TDataSetState::dsEdit);
    form->ActionValider->trigger();
    ASSERT_EQ(Audit().size(), 2u);
    EXPECT_NE(Audit()[1].find("modifié"), std::string::npos) << Audit()[1];

    // "Nouveau" while editing validates first
    Tape(*form, "Designation", "Harmonium");
    form->Nouveau();
    // The pending "Harmonium" has been posted, which accounts for the third record, and a new row
    // is open.
    EXPECT_EQ(form->Table().State(), data::TDataSetState::dsInsert);
    EXPECT_EQ(Audit().size(), 3u);
    // Cancelling the new row writes nothing, so the trail still has three records.
    form->ActionAnnuler->trigger();
    EXPECT_EQ(form->Table().State(), data::TDataSetState::dsBrowse);
    EXPECT_EQ(Audit().size(), 3u);
}

TEST_F(AutoEditionTableFormTest, TheEditorsAreCaptionedByTheFieldDescriptionsWithoutIdAndNumero)
{
    data::TSQLTableFormat designation;
    designation.NomTable = "Inventairebien";
    designation.FieldName = "Designation";
    designation.DisplayLabel = "Désignation du bien";
    // The description goes in before the form is built, which is when the captions are made.
    connection_->RestClient()->Add(designation);
    const auto form = Form();
    EXPECT_FALSE(form->Editeurs.contains("ID"));
    EXPECT_FALSE(form->Editeurs.contains("Numero"));
    ASSERT_TRUE(form->Editeurs.contains("Nature"));
    // Climbs from the editor to the layout that holds it, since a form layout can tell which label
    // belongs to a field.
    const auto* champs =
        qobject_cast<QFormLayout*>(form->Editeurs.at("Designation")->parentWidget()->layout());
    ASSERT_NE(champs, nullptr);
    const auto* libelle = qobject_cast<QLabel*>(champs->labelForField(form->Editeurs.at("Designation")));
    ASSERT_NE(libelle, nullptr);
    EXPECT_EQ(libelle->text().toStdString(), "Désignation du bien");
    // No description was stored for this field, so its caption falls back on the field name.
    libelle = qobject_cast<QLabel*>(champs->labelForField(form->Editeurs.at("Nature")));
    ASSERT_NE(libelle, nullptr);
    EXPECT_EQ(libelle->text().toStdString(), "Nature");
}

TEST_F(AutoEditionTableFormTest, ARefusedPostLeavesNoRecordOfTheChange)
{
    data::TSQLInventairebien bien;
    bien.Designation = "Calice";
    const data::TID id = connection_->RestClient()->Add(bien);
    const auto form = Form();
    ASSERT_EQ(form->Table().RecordCount(), 1);
    // another user deletes the row meanwhile: the update is refused
    ASSERT_TRUE(connection_->RestClient()->Delete(data::TSQLInventairebien::StaticClass(), id));
    Tape(*form, "Designation", "Ciboire");
    form->ActionValider->trigger();
    EXPECT_EQ(form->Table().State(), data::TDataSetState::dsEdit) << "the row stays unposted";
    // Shows that the record follows the post; one written beforehand would remain here for a
    // change that never took place.
    EXPECT_TRUE(Audit().empty());
    ASSERT_FALSE(interaction_.Dialogs().empty()) << "the refusal is shown";
}

TEST_F(AutoEditionTableFormTest, EffacerAsksThenDeletesAndRecordsTheDeletedRow)
{
    data::TSQLInventairebien bien;
    bien.Designation = "Cloche";
    connection_->RestClient()->Add(bien);
    const auto form = Form();
    // The answer is queued before the action, which asks and reads it within the same call.
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    form->ActionEffacer->trigger();
    EXPECT_EQ(form->Table().RecordCount(), 1);
    interaction_.QueueAnswer(foundation::Answer::Ok);
    form->ActionEffacer->trigger();
    EXPECT_EQ(form->Table().RecordCount(), 0);
    // One question for each trigger, the refused one included, while only the confirmed deletion
    // leaves an audit record.
    ASSERT_EQ(interaction_.Dialogs().size(), 2u);
    EXPECT_EQ(interaction_.Dialogs()[0].text, "Confirmer la suppression ?");
    ASSERT_EQ(Audit().size(), 1u);
    EXPECT_NE(Audit()[0].find("supprimé"), std::string::npos) << Audit()[0];
    EXPECT_TRUE(
        connection_->RestClient()->RetrieveList(data::TSQLInventairebien::StaticClass(), {}, {}).empty());
}

} // namespace
} // namespace ardela::ui
