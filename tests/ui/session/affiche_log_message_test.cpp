// The home-screen message editor over a local reference base: what reaches the base when the
// user moves between messages, adds one or closes, and who may open it.
#include "ui/session/affiche_log_message.h"

#include "data/stores/sql_rest_local.h"
#include "foundation/core/date_time.h"
#include "session/reference/model_base_parametrage.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using ardela::testing::ScriptedInteraction;
using ardela::testing::TempFolder;
using session::TMessageAccueil;
using ::testing::HasSubstr;
using ::testing::Not;

// Four messages "v1" to "v4" and two base types.
class AfficheLogMessageTest : public ::testing::Test {
protected:
    // The tables have to exist before rows are added. The IDs are kept in insertion order, so
    // message number n, counted from 1, has its ID in ids_[n - 1].
    void SetUp() override
    {
        rest_ = std::make_unique<data::TSQLRestLocal>((folder_.path() / "bp.s3db").string(),
                                                      session::CreateModelBaseParametrage("BP"));
        rest_->CreateMissingTables();
        for (const char* nom : {"Association", "Eglise"}) {
            session::TSQLTypeBase type;
            type.Nom = nom;
            rest_->Add(type);
        }
        for (int n = 1; n <= 4; ++n) {
            session::TSQLFichierMessage message;
            message.Build = "v" + std::to_string(n);
            ids_.push_back(rest_->Add(message));
        }
    }

    // The lambda reads membre_ at the moment of the call, so changing the field also changes the
    // answer given to an editor that is already open.
    session::TTestMembreAssistance Membre()
    {
        return [this] { return membre_; };
    }

    // Loads a fresh list from the base at each call, so it shows what was written and not what an
    // editor still holds in its fields. The list gets the same membership test, which is why
    // membre_ is set back to true before reading.
    TMessageAccueil Stocke(std::size_t numero)
    {
        session::TListeMessagesAccueil liste(*rest_, Membre());
        liste.Charge();
        return liste.Lit(numero);
    }

    // The folder is declared before the store whose file it holds, so it is destroyed after it.
    TempFolder folder_;
    std::unique_ptr<data::TSQLRestLocal> rest_;
    std::vector<data::TID> ids_;
    bool membre_ = true;
    ScriptedInteraction interaction_;
};

TEST_F(AfficheLogMessageTest, OpensOnTheLastMessageWithTheNavigationOfItsPlace)
{
    TAfficheLogMessage editeur(*rest_, Membre());
    EXPECT_EQ(editeur.NumeroRowMessageCourant(), 4U);
    EXPECT_EQ(editeur.edtNumeroVersion->text(), "v4");
    EXPECT_EQ(editeur.lblID->text(), QString::number(ids_[3]));
    EXPECT_EQ(editeur.cbTypeBase->count(), 2);
    // The trailing spaces belong to the expected item text.
    EXPECT_EQ(editeur.cbTypeMessage->itemText(2), "Lettre ArDeLa   ");
    EXPECT_TRUE(editeur.btnFirst->isEnabled());
    EXPECT_FALSE(editeur.btnNext->isEnabled());
    QTest::mouseClick(editeur.btnFirst, Qt::LeftButton);
    EXPECT_EQ(editeur.edtNumeroVersion->text(), "v1");
    EXPECT_FALSE(editeur.btnPrevious->isEnabled());
    EXPECT_TRUE(editeur.btnLast->isEnabled());
}

TEST_F(AfficheLogMessageTest, MovingOnWritesTheEditsOfTheMessageLeftBeforeTheNextIsShown)
{
    TAfficheLogMessage editeur(*rest_, Membre());
    // Numbers count from 1, so this is "v3", and the Next button will leave it for "v4".
    editeur.AfficheRow(3);
    editeur.edtNumeroVersion->setText("9.5.0.5");
    // The combo index counts from 0 while the stored value is the ID of the base type: index 1 is
    // "Eglise", the second row added, and is expected back as ID 2.
    editeur.cbTypeBase->setCurrentIndex(1);
    editeur.cbTypeMessage->setCurrentIndex(1);
    editeur.EdtDate->setText("15/02/2025");
    editeur.edt1->setText("https://ardela.fr");
    editeur.chkFondamentalCompta->setChecked(true);
    editeur.EDITOR->setHtml("<p>Une <b>nouvelle</b> version</p>");
    QTest::mouseClick(editeur.btnNext, Qt::LeftButton);

    EXPECT_EQ(editeur.edtNumeroVersion->text(), "v4");
    // Message 4 has no base type, so the combo must drop the choice made for message 3 and show no
    // selection.
    EXPECT_EQ(editeur.cbTypeBase->currentIndex(), -1);
    const TMessageAccueil trois = Stocke(3);
    EXPECT_EQ(trois.Build, "9.5.0.5");
    EXPECT_EQ(trois.IdTypeBase, std::optional<std::int64_t>(2));
    EXPECT_EQ(trois.TypePublication, session::TTypePublication::InfoGeneral);
    EXPECT_EQ(trois.DatePublication, foundation::EncodeDate(2025, 2, 15));
    EXPECT_EQ(trois.AdresseLienInternet, "https://ardela.fr");
    EXPECT_TRUE(trois.FondamentalCompta);
    // Just one word is looked for, because QTextEdit writes out a whole HTML document of its own
    // and the bold tag splits the sentence.
    EXPECT_THAT(trois.Html, HasSubstr("nouvelle"));

    // the message shown again is the one saved
    QTest::mouseClick(editeur.btnPrevious, Qt::LeftButton);
    EXPECT_EQ(editeur.edtNumeroVersion->text(), "9.5.0.5");
    EXPECT_EQ(editeur.cbTypeBase->currentText(), "Eglise");
    EXPECT_THAT(editeur.EDITOR->toPlainText().toStdString(), HasSubstr("Une nouvelle version"));
    // Going back also left message 4, so this checks that none of the edits made to message 3 were
    // carried into it.
    EXPECT_EQ(Stocke(4).Build, "v4");
}

TEST_F(AfficheLogMessageTest, FermerAndAddingWriteTheMessageOnScreen)
{
    {
        // The editor lives in this inner block so that it is destroyed before the last read of the
        // base.
        TAfficheLogMessage editeur(*rest_, Membre());
        editeur.edtNumeroVersion->setText("v4 corrigée");
        QTest::mouseClick(editeur.btnAjoute, Qt::LeftButton);
        // The message on screen is saved first, then an empty one is appended: four messages
        // become five and the new one is shown.
        EXPECT_EQ(editeur.NumeroRowMessageCourant(), 5U);
        EXPECT_EQ(editeur.edtNumeroVersion->text(), "");
        EXPECT_TRUE(editeur.btnPrevious->isEnabled());
        EXPECT_EQ(Stocke(4).Build, "v4 corrigée");

        editeur.edtNumeroVersion->setText("v5");
        // Without show(), isVisible() would be false from the start and the check after closing
        // would prove nothing.
        editeur.show();
        QTest::mouseClick(editeur.btnFermer, Qt::LeftButton);
        EXPECT_FALSE(editeur.isVisible());
    }
    EXPECT_EQ(Stocke(5).Build, "v5");
}

TEST_F(AfficheLogMessageTest, ADateThatIsNoDateKeepsTheEditorOpenAndWritesNothing)
{
    TAfficheLogMessage editeur(*rest_, Membre());
    editeur.show();
    editeur.edtNumeroVersion->setText("v4 bis");
    editeur.EdtDate->setText("bientôt");
    QTest::mouseClick(editeur.btnFermer, Qt::LeftButton);
    EXPECT_TRUE(editeur.isVisible());
    // The refusal is an error dialog, and the version typed before it must not have been written
    // without the date.
    ASSERT_FALSE(interaction_.asked().empty());
    EXPECT_EQ(interaction_.asked().back().type, foundation::DialogType::Error);
    EXPECT_EQ(Stocke(4).Build, "v4");
    // An empty date is accepted, unlike an unreadable one. The version typed earlier is still in
    // its field and is saved by this second attempt.
    editeur.EdtDate->clear();
    QTest::mouseClick(editeur.btnFermer, Qt::LeftButton);
    EXPECT_FALSE(editeur.isVisible());
    EXPECT_EQ(Stocke(4).Build, "v4 bis");
}

TEST_F(AfficheLogMessageTest, WithoutAnyMessageOnlyAddingAndClosingAreOffered)
{
    for (const auto id : ids_) {
        rest_->Delete(session::TSQLFichierMessage::StaticClass(), id);
    }
    TAfficheLogMessage editeur(*rest_, Membre());
    // Number 0 stands for no current message, since real messages start at 1.
    EXPECT_EQ(editeur.NumeroRowMessageCourant(), 0U);
    // The element type is spelled out because the controls are pointers to different widget
    // classes, from which no common type could be deduced.
    for (QWidget* controle :
         std::initializer_list<QWidget*>{editeur.btnFirst, editeur.btnPrevious, editeur.btnNext,
                                         editeur.btnLast, editeur.EDITOR, editeur.btn1}) {
        EXPECT_FALSE(controle->isEnabled());
    }
    EXPECT_TRUE(editeur.btnAjoute->isEnabled());
    QTest::mouseClick(editeur.btnAjoute, Qt::LeftButton);
    EXPECT_EQ(editeur.NumeroRowMessageCourant(), 1U);
    EXPECT_TRUE(editeur.EDITOR->isEnabled());
}

TEST_F(AfficheLogMessageTest, AUserOutsideTheSupportTeamIsRefusedAndNothingIsWritten)
{
    membre_ = false;
    // This entry point turns the refusal into a message. The part below builds the editor
    // directly, so that it is already open when the right is lost.
    TAfficheLogMessage::Affiche(*rest_, Membre());
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_THAT(interaction_.asked()[0].text, HasSubstr("Fonction réservée aux membres de l'assistance"));

    // a member who leaves the team while the editor is open cannot write any more
    membre_ = true;
    TAfficheLogMessage editeur(*rest_, Membre());
    membre_ = false;
    editeur.edtNumeroVersion->setText("intrus");
    QTest::mouseClick(editeur.btnFirst, Qt::LeftButton);
    // Moving requires the current message to be saved first; as that is refused, the editor stays
    // on number 4 instead of going to 1.
    EXPECT_EQ(editeur.NumeroRowMessageCourant(), 4U);
    membre_ = true;
    EXPECT_EQ(Stocke(4).Build, "v4");
    // The typed text must not have reached the message the user was heading for either.
    EXPECT_THAT(Stocke(1).Build, Not(HasSubstr("intrus")));
}

} // namespace
} // namespace ardela::ui
