// The login window offscreen against the directory stand-in: the server and login rules, the
// connect, the base list and its filter, opening a base, the inactivity time-out.
#include "ui/session/connection_dialog.h"

#include "data/connection/qd_session.h"
#include "session/login/base_manager.h"
#include "session/login/reglages_connexion.h"
#include "standin_users.h"
#include "testing/data/directory_standin.h"
#include "testing/foundation/scripted_interaction.h"
#include "ui/shell/messages_ecran.h"
#include "ui/support/remote_assist_form.h"
#include "ui/test_scope.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace ardela::ui {
namespace {

using ardela::testing::ScriptedInteraction;
using ::testing::ElementsAre;

// Thrown where the program would otherwise end, so that a test can catch the exit. It unwinds out
// of the method that asked for it, and no statement after that point in the method runs.
struct FinProgramme {
    int code;
};

// The server list in memory; what the window saved is counted.
class ServeursEnMemoire : public IServeursConnexion {
public:
    // The order of the logins carries meaning: the first is the one used last, and the window
    // proposes it when the server is chosen.
    struct Serveur {
        std::string name;
        std::string uri;
        std::vector<TLoginConnexion> logins;
    };
    // The position in this vector is the server number used throughout the interface. The
    // accessors go through at(), so a number out of range throws instead of reading past the end.
    std::vector<Serveur> servers;
    std::string last;
    // Changes to the list take effect in memory at once, with or without Save(), so the tests
    // check this count separately from the content.
    int saves = 0;

    int Count() const override { return static_cast<int>(servers.size()); }
    std::string Name(int server) const override { return servers.at(server).name; }
    std::string URI(int server) const override { return servers.at(server).uri; }
    void Add(const std::string& name, const std::string& uri) override { servers.push_back({name, uri, {}}); }
    std::string LastServer() const override { return last; }
    void SetLastServer(const std::string& name) override { last = name; }
    std::vector<std::string> Logins(int server) const override
    {
        std::vector<std::string> emails;
        for (const auto& login : servers.at(server).logins) {
            emails.push_back(login.Email);
        }
        return emails;
    }
    // Compares letter for letter, so "ALICE" does not find "alice". It returns a copy, or nullopt
    // when the login is not saved.
    std::optional<TLoginConnexion> FindLogin(int server, const std::string& email) const override
    {
        for (const auto& login : servers.at(server).logins) {
            if (login.Email == email) {
                return login;
            }
        }
        return std::nullopt;
    }
    // Keeps one entry per e-mail, the latest in front: adding "bob" to {alice, bob} gives {bob,
    // alice}. References to entries taken before this call are no longer valid.
    void AddLogins(int server, const TLoginConnexion& login) override
    {
        auto& logins = servers.at(server).logins;
        // The old entry is erased before the insertion; the other way round, the new entry would
        // match and be erased too.
        std::erase_if(logins, [&](const TLoginConnexion& l) { return l.Email == login.Email; });
        logins.insert(logins.begin(), login);
    }
    void Save() override { ++saves; }
    bool Editer(QWidget*) override { return false; }
};

class ConnexionFormTest : public ::testing::Test {
protected:
    // The settings and the bases are in place before the window is built at the end. The settings
    // and the end-of-program function are shared by the whole process, which is why the destructor
    // resets them.
    ConnexionFormTest()
    {
        session::TReglagesConnexion reglages;
        reglages.NomSiteWeb = "Site Web";
        reglages.AdresseSiteWeb = "https://site.test";
        reglages.AdresseAssistance = "https://aide.test/assistance";
        reglages.AdresseServeurEnLigne = "https://bases.test";
        session::SetReglagesConnexion(reglages);
        session::SetFinDuProgramme([](int code) { throw FinProgramme{code}; });
        // The bases are added out of alphabetical order so that the sorting can be seen. The
        // clause below keeps structure 7, which leaves out "Autre structure" with its 8. "Club" is
        // the base that opening refuses as under maintenance.
        directory_.Base("Zèbre", "zebre", 7);
        directory_.Base("Abbaye", "abbaye", 7);
        directory_.Base("Club", "club", 7, true, "");
        directory_.Base("Autre structure", "autre", 8);
        directory_.SetClause("IDStructure=:(7):");
        auto servers = std::make_unique<ServeursEnMemoire>();
        // No last server is set, so the window has to fall back on the first one. Alice has a
        // password and a last base, bob has neither, which gives both cases on one server.
        servers->servers = {{"Local", directory_.Uri(), {{"alice", "secret", "Club"}, {"bob", "", ""}}},
                            {"Autre", "https://autre.test", {{"carol", "pw", ""}}}};
        // The address is taken before ownership moves to the window. It can be used only while
        // that window keeps the list.
        servers_ = servers.get();
        form_ = std::make_unique<TConnexionForm>(std::move(servers));
    }

    // The window goes first, while the managers and settings it works with still exist. Without
    // the resets, the next test would start from the values left by this one.
    ~ConnexionFormTest() override
    {
        form_.reset();
        session::LibereGestionnaires();
        session::SetReglagesConnexion({});
        session::SetFinDuProgramme({});
        session::SetCreeBase({});
    }

    // Gives the texts in the order shown, so comparisons check the sorting as well as the content.
    std::vector<std::string> Lignes() const
    {
        std::vector<std::string> lignes;
        for (int i = 0; i < form_->lstListeBases->count(); ++i) {
            lignes.push_back(form_->lstListeBases->item(i)->text().toStdString());
        }
        return lignes;
    }

    ScriptedInteraction interaction_;
    data::testing::DirectoryStandin directory_;
    ServeursEnMemoire* servers_;
    std::unique_ptr<TConnexionForm> form_;
};

// This test does without the fixture, whose list already has two servers, and so cleans up the
// shared settings itself.
TEST(ConnexionForm, AnEmptyServerListOffersTheOnlineServerAlone)
{
    session::TReglagesConnexion reglages;
    reglages.AdresseServeurEnLigne = "https://bases.test";
    session::SetReglagesConnexion(reglages);
    auto servers = std::make_unique<ServeursEnMemoire>();
    auto* list = servers.get();
    {
        // The inner block destroys the window before the managers are released. The pointer to the
        // list is used inside it for the same reason: the window owns the list.
        TConnexionForm form(std::move(servers));
        EXPECT_EQ(form.cbbServeurs->count(), 1);
        EXPECT_EQ(form.cbbServeurs->currentText(), "En ligne");
        EXPECT_FALSE(form.cbbServeurs->isEnabled());
        // The online server is added to the stored list too, not just displayed in the combo.
        ASSERT_EQ(list->servers.size(), 1U);
        EXPECT_EQ(list->servers[0].uri, "https://bases.test");
        EXPECT_EQ(form.cbbLogin->count(), 0);
        EXPECT_FALSE(form.SurListeBases());
    }
    session::LibereGestionnaires();
    session::SetReglagesConnexion({});
}

// an unset contact is left out rather than shown empty
TEST_F(ConnexionFormTest, TheHelpTextShowsOnlyTheContactsThatAreSet)
{
    // The cases remove one contact, then both: without the e-mail its line disappears, and without
    // either the whole text is hidden, so there is nothing to compare.
    const struct {
        const char* telephone;
        const char* email;
        bool visible;
        const char* texte;
    } cas[] = {
        {"01 02 03 04 05", "aide@site.test", true,
         "Besoin d'aide ?\nContactez-nous au 01 02 03 04 05\nou aide@site.test"},
        {"01 02 03 04 05", "", true, "Besoin d'aide ?\nContactez-nous au 01 02 03 04 05"},
        {"", "", false, nullptr},
    };
    for (const auto& c : cas) {
        // Works on a copy of the current settings, so the site and server addresses set by the
        // fixture are kept when the copy is put back.
        auto reglages = session::ReglagesConnexion();
        reglages.TelephoneAssistance = c.telephone;
        reglages.EmailAssistance = c.email;
        session::SetReglagesConnexion(reglages);
        // The window was built before these settings changed, so its text has to be brought up to
        // date when it is shown. Hiding it at the end of each turn makes the next show() a real
        // one.
        form_->show();
        EXPECT_EQ(form_->txtAide->isVisible(), c.visible) << c.telephone << c.email;
        if (c.texte != nullptr) {
            EXPECT_EQ(form_->txtAide->toPlainText().toStdString(), c.texte);
        }
        form_->hide();
    }
}

TEST_F(ConnexionFormTest, ThePasswordIsOfferedToBeSavedOnlyWithTheKeyThatEnciphersIt)
{
    for (const std::string& cle : {std::string(), std::string(63, 'k')}) {
        auto reglages = session::ReglagesConnexion();
        reglages.CleConnexion = cle;
        session::SetReglagesConnexion(reglages);
        // In Qt a child of a hidden window is not visible whatever its own state, so the window
        // has to be shown before the checkbox can be judged.
        form_->show();
        EXPECT_EQ(form_->chkEnregistrer->isVisible(), !cle.empty()) << cle.size();
        form_->hide();
    }
}

TEST_F(ConnexionFormTest, TheServerAndTheLoginBringTheirSavedPassword)
{
    // the last server is chosen at start; else the first
    EXPECT_EQ(form_->cbbServeurs->currentText(), "Local");
    EXPECT_TRUE(form_->cbbServeurs->isEnabled());
    EXPECT_EQ(form_->cbbLogin->currentText(), "alice");
    EXPECT_TRUE(form_->chkEnregistrer->isChecked());
    EXPECT_EQ(form_->edPassword->text(), "secret");
    // a login saved without password
    form_->cbbLogin->setCurrentIndex(1);
    EXPECT_FALSE(form_->chkEnregistrer->isChecked());
    EXPECT_EQ(form_->edPassword->text(), "");
    // a typed login that is not saved (letter case counts)
    form_->cbbLogin->setCurrentText("ALICE");
    EXPECT_FALSE(form_->chkEnregistrer->isChecked());
    EXPECT_EQ(form_->edPassword->text(), "");
    // another server: its first login and its password
    form_->edPassword->setText("tapé");
    // The password typed just before must not survive the change of server: the new server's first
    // login brings its own.
    form_->cbbServeurs->setCurrentIndex(1);
    EXPECT_THAT(form_->cbbLogin->currentText().toStdString(), "carol");
    EXPECT_EQ(form_->edPassword->text(), "pw");
    EXPECT_TRUE(form_->chkEnregistrer->isChecked());
}

TEST_F(ConnexionFormTest, ConnectingListsTheBasesSortedAndSelectsTheLastOne)
{
    form_->Connecter();
    ASSERT_TRUE(form_->SurListeBases());
    // Three of the four bases appear, because the fourth belongs to another structure. They are
    // sorted although they were added in another order.
    EXPECT_THAT(Lignes(), ElementsAre("Abbaye", "Club", "Zèbre"));
    // The selection is the second line and not the first, because alice's saved login names "Club"
    // as her last base.
    EXPECT_EQ(form_->lstListeBases->currentItem()->text(), "Club");
    EXPECT_EQ(form_->BaseChoisie()->DBName, "club");
    EXPECT_EQ(form_->lUtilisateur->text(), "Utilisateur : alice");
    EXPECT_TRUE(form_->btnOuvrir->isEnabled());
    EXPECT_TRUE(form_->btnOuvrir->isDefault());
    EXPECT_EQ(servers_->last, "Local");
    EXPECT_EQ(servers_->saves, 1);
    EXPECT_EQ(directory_.Tentatives().size(), 1U);
    EXPECT_TRUE(interaction_.asked().empty());

    form_->SeDeconnecter();
    EXPECT_FALSE(form_->SurListeBases());
    EXPECT_EQ(form_->lstListeBases->count(), 0);
    EXPECT_EQ(form_->lUtilisateur->text(), "Utilisateur : ");
    // The default button goes back with the page, so that Enter connects again instead of trying
    // to open a base.
    EXPECT_TRUE(form_->btnConnecter->isDefault());
}

TEST_F(ConnexionFormTest, AConnectWithoutSavingThePasswordRemovesTheSavedOne)
{
    form_->chkEnregistrer->setChecked(false);
    form_->Connecter();
    ASSERT_TRUE(form_->SurListeBases());
    // The reference is taken after connecting, because saving the login erases its entry and
    // inserts a new one.
    const auto& login = servers_->servers[0].logins[0];
    EXPECT_EQ(login.Email, "alice");
    EXPECT_EQ(login.Password, "");
    // Dropping the password must not drop the remembered base along with it.
    EXPECT_EQ(login.Base, "Club");
}

TEST_F(ConnexionFormTest, TheLoginUsedComesFirstWithThePasswordToSave)
{
    // The directory has to know bob with this password; the saved login alone would not let him
    // in.
    standin::StandinUsers(directory_.standin.folder.path()).Add("bob", "pw2");
    form_->cbbLogin->setCurrentIndex(1);
    // Choosing a login replaces the password and the checkbox with the saved values, so both are
    // set after the choice.
    form_->edPassword->setText("pw2");
    form_->chkEnregistrer->setChecked(true);
    form_->Connecter();
    ASSERT_TRUE(form_->SurListeBases());
    const auto& logins = servers_->servers[0].logins;
    // Still two entries: bob was moved to the front, not added a second time.
    ASSERT_EQ(logins.size(), 2U);
    EXPECT_EQ(logins[0].Email, "bob");
    EXPECT_EQ(logins[0].Password, "pw2");
    EXPECT_EQ(logins[1].Email, "alice");
    // no base opened yet with bob: the first line
    EXPECT_EQ(form_->lstListeBases->currentRow(), 0);
}

TEST_F(ConnexionFormTest, ARefusedLogonShowsItsTextAndStaysOnTheLoginPage)
{
    form_->edPassword->setText("faux");
    form_->Connecter();
    EXPECT_FALSE(form_->SurListeBases());
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_THAT(interaction_.asked()[0].text,
                ::testing::HasSubstr("Impossible d'identifier l'utilisateur sur le serveur"));
    // A failed logon must not save anything, so the wrong password does not replace the stored
    // one.
    EXPECT_EQ(servers_->saves, 0);
}

TEST_F(ConnexionFormTest, AUserWithoutBasesIsTold)
{
    // No base belongs to structure 99, so the logon itself is accepted but the list comes back
    // empty.
    directory_.SetClause("IDStructure=:(99):");
    form_->Connecter();
    EXPECT_FALSE(form_->SurListeBases());
    EXPECT_FALSE(form_->btnOuvrir->isEnabled());
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_EQ(interaction_.asked()[0].text,
              "Utilisateur inconnu, mot de passe incorrect ou aucune base accessible pour cet utilisateur");
}

TEST_F(ConnexionFormTest, ASixthAttemptEndsTheProgramFromTheConnectButton)
{
    directory_.SetTentative(standin::ServiceAnswer::Text("6"));
    EXPECT_THROW(form_->Connecter(), FinProgramme);
    EXPECT_FALSE(form_->SurListeBases());
}

TEST_F(ConnexionFormTest, ALockedBaseStaysClosedAndAnOpenOneIsRemembered)
{
    form_->Connecter();
    // The locked base is the one selected after connecting, so the first opening needs no choice
    // in the list.
    ASSERT_EQ(form_->BaseChoisie()->Titre, "Club");
    form_->Ouvrir();
    EXPECT_NE(form_->result(), QDialog::Accepted);
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_EQ(interaction_.asked()[0].text,
              "La base est en cours de maintenance\rMerci de contacter l'assistance si l'arrêt persiste");

    // Rows count from 0 in the sorted list: Abbaye 0, Club 1, Zèbre 2.
    form_->lstListeBases->setCurrentRow(2);
    form_->Ouvrir();
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    // Opening replaces "Club" with the new base in the login's entry, which is how the next
    // session will select it.
    EXPECT_EQ(servers_->servers[0].logins[0].Base, "Zèbre");
}

TEST_F(ConnexionFormTest, ADoubleClickOnABaseOpensItAsTheButtonDoes)
{
    form_->show();
    form_->Connecter();
    // Lets the pending layout and paint events run, so that the rectangle of the line is the one
    // really on screen.
    QApplication::processEvents();
    auto* liste = form_->lstListeBases;
    const QPoint centre = liste->visualItemRect(liste->item(2)).center();
    // The click is sent to the native window and not to the list, so it travels the way real input
    // does. Its position therefore has to be converted from the list's viewport to the window.
    QTest::mouseDClick(form_->windowHandle(), Qt::LeftButton, {},
                       liste->viewport()->mapTo(form_.get(), centre));
    EXPECT_EQ(form_->result(), QDialog::Accepted);
    EXPECT_EQ(servers_->servers[0].logins[0].Base, "Zèbre");
}

TEST_F(ConnexionFormTest, EachChangeOfTheFilterAsksTheServerAgain)
{
    form_->Connecter();
    // The count is relative because connecting has already asked for the list. Two keys typed give
    // two more requests, one per change of the text.
    const int avant = directory_.ListesDemandees();
    QTest::keyClicks(form_->edtFiltre, "ab");
    EXPECT_EQ(directory_.ListesDemandees(), avant + 2);
    // The filter ignores case here: "ab" keeps "Abbaye", while the other two names do not contain
    // it.
    EXPECT_THAT(Lignes(), ElementsAre("Abbaye"));
    form_->edtFiltre->clear();
    EXPECT_THAT(Lignes(), ElementsAre("Abbaye", "Club", "Zèbre"));
}

TEST_F(ConnexionFormTest, AnyInputRestartsTheInactivityCountThatEndsOnTheLoginPage)
{
    form_->show();
    form_->Connecter();
    ASSERT_TRUE(form_->SurListeBases());
    // Starting at 1 gives one tick fewer than the limit, so the list must still be shown.
    for (int i = 1; i < TConnexionForm::kTicksInactivite; ++i) {
        form_->Tick();
    }
    EXPECT_TRUE(form_->SurListeBases());
    QTest::mouseMove(form_->lstListeBases);
    EXPECT_EQ(form_->Inactivite(), 0);
    // As many ticks again: without the restart by the mouse, the two runs together would have
    // passed the limit.
    for (int i = 1; i < TConnexionForm::kTicksInactivite; ++i) {
        form_->Tick();
    }
    // a key pressed counts as much as a mouse moved
    QTest::keyClick(form_->edtFiltre, Qt::Key_Shift);
    EXPECT_EQ(form_->Inactivite(), 0);
    // Starting at 0 this time, the loop reaches the full limit and the window returns to the login
    // page.
    for (int i = 0; i < TConnexionForm::kTicksInactivite; ++i) {
        form_->Tick();
    }
    EXPECT_FALSE(form_->SurListeBases());
    // Although alice has a saved password, it is not filled in again after a time-out.
    EXPECT_EQ(form_->edPassword->text(), "");
    EXPECT_TRUE(form_->btnConnecter->isDefault());
}

TEST_F(ConnexionFormTest, TheHelpLinksOpenPagesAndTheLogSwitchAsksFirst)
{
    // the remote assistance goes through its window, whose "Continuer" opens the page
    bool fenetre = false;
    // Declared before it is assigned, because the lambda has to name itself in order to be
    // scheduled again.
    std::function<void()> continuer;
    continuer = [&] {
        if (auto* assistance = qobject_cast<TRemoteAssistForm*>(QApplication::activeModalWidget())) {
            fenetre = true;
            // The click opens the page; the rejection then ends the assistance window's own event
            // loop, without which the click on the assistance button would not return.
            assistance->BtContinuer->click();
            assistance->reject();
        } else {
            QTimer::singleShot(0, &ardela::testing::TestScope(), continuer);
        }
    };
    // Scheduled before the click, because the click blocks as long as the modal window is open. If
    // that window is not active yet, the function posts itself again and looks on the next turn.
    QTimer::singleShot(0, &ardela::testing::TestScope(), continuer);
    form_->btnAssistance->click();
    EXPECT_TRUE(fenetre);
    form_->MotDePasseOublie();
    // The answer is queued just before the log switch, the one step here that depends on it.
    // Cancelling has to put the checkbox back to unchecked.
    interaction_.QueueAnswer(foundation::Answer::Cancel);
    form_->chkLog->click();
    EXPECT_FALSE(form_->chkLog->isChecked());
    const auto& asked = interaction_.asked();
    // In order: the assistance page, the notice about the reset, the page for the reset, and the
    // question about the log.
    ASSERT_EQ(asked.size(), 4U);
    EXPECT_EQ(asked[0].text, "https://aide.test/assistance");
    EXPECT_EQ(asked[1].text, "Vous allez être redirigé sur le site Site Web, vous cliquerez sur le bouton\r "
                             "\"SE CONNECTER\" en haut à droite de l'écran et suivrez les étapes de "
                             "réinitialisation.");
    EXPECT_EQ(asked[2].text, "https://site.test/vkr/Identification#ResetPass");
    EXPECT_THAT(asked[3].text,
                ::testing::StartsWith("Vous avez demandez de mettre en place le log avancé.\r"));
}

// What the main window is sent by the login window.
class FenetrePrincipale : public QWidget {
public:
    // Type and first parameter of the messages received, in order of arrival, so that a test can
    // check both what was sent and that nothing else was.
    std::vector<std::pair<int, std::int64_t>> recus;

protected:
    // Events from QEvent::User upward are taken to be MessageEcran and recorded without going
    // further, so nothing else of that range may be sent to this window. The others get the normal
    // Qt treatment.
    bool event(QEvent* e) override
    {
        if (e->type() >= QEvent::User) {
            recus.emplace_back(e->type(), static_cast<MessageEcran*>(e)->WParam);
            return true;
        }
        return QWidget::event(e);
    }
};

TEST_F(ConnexionFormTest, AForgottenPasswordOnTheWebClosesTheWindowAndAsksTheMainWindowToEndTheProgram)
{
    FenetrePrincipale principale;
    // The flags are passed again because setParent() with a parent alone would clear them and turn
    // the dialog into a plain child inside the main window.
    form_->setParent(&principale, form_->windowFlags());
    form_->show();
    form_->MotDePasseOublie();
    // the window's own message, then the one it sends on
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(form_->result(), QDialog::Rejected);
    // Exactly one message must arrive, with the parameter 1.
    EXPECT_THAT(principale.recus, ElementsAre(std::pair<int, std::int64_t>{kMsgConnexionFermee, 1}));
    // the web version line would be empty: it is not shown
    EXPECT_TRUE(form_->lblVersion1->isHidden());
    // The main window is a local object and would delete its children at the end of the test,
    // while form_ also owns the dialog. Detaching it first avoids a double deletion.
    form_->setParent(nullptr);
}

TEST_F(ConnexionFormTest, ExecuteOpensTheChosenBaseAfterItsMount)
{
    std::vector<std::string> opened;
    // Records what would be opened and returns no base, so no real one is needed; this is also why
    // Execute() is expected to return null.
    session::SetCreeBase([&](const std::string& DBName, data::TQDSession& session, const std::string& Titre) {
        opened.push_back(DBName + "|" + Titre + "|" + session.User);
        return std::shared_ptr<session::TBase>();
    });
    // Execute() builds its own window, so the fixture's is removed first. From here on servers_
    // must not be used, as its list went with that window.
    form_.reset();
    auto servers = std::make_unique<ServeursEnMemoire>();
    servers->servers = {{"Local", directory_.Uri(), {{"alice", "secret", "Abbaye"}}}};
    // Posted before Execute(), which blocks in its modal loop; the steps run once that loop has
    // started. Opening needs no selection, because the saved login names "Abbaye" as the last
    // base.
    QTimer::singleShot(0, &ardela::testing::TestScope(), [] {
        auto* form = qobject_cast<TConnexionForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->Connecter();
        form->Ouvrir();
    });
    EXPECT_EQ(TConnexionForm::Execute(std::move(servers)), nullptr);
    EXPECT_THAT(opened, ElementsAre("abbaye|Abbaye|alice"));
    // A single mount is expected, for the database name and not for the title.
    EXPECT_THAT(directory_.Montages(), ElementsAre("abbaye"));
}

} // namespace
} // namespace ardela::ui
