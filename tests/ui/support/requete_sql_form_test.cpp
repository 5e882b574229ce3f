// The SQL console on an open local base: its lists follow the chosen base, a run asks first and
// tells its outcome in the status bar, a cancelled question runs nothing, and a user outside the
// support team is refused by the server whatever the window lets him type.
#include "ui/support/requete_sql_form.h"

#include "data/model/records_member_base.h"
#include "data/stores/sql_rest_local.h"
#include "server/registration.h"
#include "server/services/assistance.h"
#include "session/base/base.h"
#include "testing/data/process_state.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "testing/session/member_base_session.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

// Opens the temporary base together with kBase; both go to OuvreBaseLocale for each test.
constexpr const char* kCle = "clé de test";
constexpr const char* kBase = "membres";

// Each test gets its own base in a temporary folder and a console built on it without a parent
// widget. Rows are counted through the seed store, so a check does not depend on what the console
// displays.
class RequetteSQLTest : public ::testing::Test {
protected:
    RequetteSQLTest()
    {
        server::RegisterServerLayer();
        // ouverte_ owns the base, the session and the seed store; seed_ is a borrowed pointer,
        // valid only while ouverte_ lives.
        ouverte_ = session::testing::OuvreBaseLocale(folder_, kBase, kCle, {2024});
        seed_ = ouverte_->Seed.get();
        console_ = std::make_unique<TRequetteSQL>(*ouverte_->Base, nullptr);
    }
    ~RequetteSQLTest() override
    {
        // The console holds a reference to the base, so it goes before ouverte_. The membership
        // test and the process state are global and are put back for the next test.
        console_.reset();
        ouverte_.reset();
        server::SetTestMembreAssistanceServeur({});
        data::testing::ResetProcessState();
    }

    std::size_t Secteurs() { return seed_->RetrieveRows<data::TSQLSecteur>("", {}).size(); }

    // Declared first and so destroyed last, after the base whose files it holds.
    ardela::testing::TempFolder folder_;
    std::unique_ptr<session::testing::BaseLocaleOuverte> ouverte_;
    data::TSQLRestLocal* seed_ = nullptr;
    ardela::testing::ScriptedInteraction interaction_;
    // Declared after interaction_, so it is destroyed while the object it refers to still exists.
    foundation::ScopedInteraction installe_{interaction_};
    std::unique_ptr<TRequetteSQL> console_;
};

TEST_F(RequetteSQLTest, TheListsFollowTheChosenBaseAndADoubleClickAddsTheColumn)
{
    EXPECT_EQ(console_->cbb2->currentText(), "Base Courante");
    ASSERT_GT(console_->Cbb1->count(), 10);
    const int secteur = console_->Cbb1->findText("Secteur");
    ASSERT_GE(secteur, 0);
    // Choosing a table is what fills lst1 with its columns.
    console_->Cbb1->setCurrentIndex(secteur);
    const auto noms = console_->lst1->findItems("Nom", Qt::MatchExactly);
    ASSERT_EQ(noms.size(), 1);
    emit console_->lst1->itemDoubleClicked(noms.front());
    EXPECT_EQ(console_->mmo1->toPlainText(), " Nom ");
}

TEST_F(RequetteSQLTest, ARunAsksFirstAndTellsItsOutcome)
{
    // The lambda reads ouverte_ through this, so it must not outlive the fixture; the destructor
    // replaces it.
    server::SetTestMembreAssistanceServeur(
        [this](const std::string& logon) { return logon == ouverte_->Session.User; });
    const auto avant = Secteurs();
    // One semicolon sits in a literal and one in a comment, so cutting at semicolons would break
    // the statement. The question below shows both kept and just the last line break gone.
    console_->mmo1->setPlainText("INSERT INTO Secteur (Nom) VALUES ('Nord;Est');\n-- fin ;\n");
    console_->edt1->setText("essai");

    // The answer is queued before the click, because the question is asked and answered inside it.
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    console_->btn1->click();
    EXPECT_EQ(Secteurs(), avant) << "cancelled: nothing runs";
    ASSERT_FALSE(interaction_.asked().empty());
    EXPECT_EQ(interaction_.asked().back().text,
              "Sur \"Base Courante\" vous aller executer la requette \rINSERT INTO Secteur (Nom) VALUES "
              "('Nord;Est');\n-- fin ;\ravec la description \"essai\"\rVoulez-vous continuer?");

    interaction_.QueueAnswer(foundation::Answer::Ok);
    console_->btn1->click();
    EXPECT_EQ(Secteurs(), avant + 1);
    EXPECT_EQ(console_->stat1->text(), "Execution OK");
    EXPECT_EQ(interaction_.asked().back().text, "Fait");

    interaction_.QueueAnswer(foundation::Answer::Ok);
    // The unknown table makes the run fail after the person has agreed: the status bar tells the
    // error and "Fait" is not announced.
    console_->mmo1->setPlainText("INSERT INTO Absente VALUES (1)");
    console_->btn1->click();
    EXPECT_TRUE(console_->stat1->text().startsWith("Erreur")) << console_->stat1->text().toStdString();
    EXPECT_NE(interaction_.asked().back().text, "Fait");
}

TEST_F(RequetteSQLTest, AUserOutsideTheSupportTeamIsRefusedByTheServer)
{
    // The window still accepts the text and the Ok; the unchanged count shows that the refusal
    // comes before any row is deleted.
    server::SetTestMembreAssistanceServeur([](const std::string&) { return false; });
    const auto avant = Secteurs();
    console_->mmo1->setPlainText("DELETE FROM Secteur");
    interaction_.QueueAnswer(foundation::Answer::Ok);
    console_->btn1->click();
    EXPECT_EQ(Secteurs(), avant);
    EXPECT_NE(console_->stat1->text().indexOf("réservé aux membres de l'assistance"), -1)
        << console_->stat1->text().toStdString();
}

} // namespace
} // namespace ardela::ui
