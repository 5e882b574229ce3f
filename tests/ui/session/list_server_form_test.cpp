/*
 * Checks the editor of the server list: adding, deleting and typing, the check of an address when
 * its field loses the focus, and the result of OK and Cancel. Some tests drive a form directly,
 * reading its lines or calling ApplyTo; the last goes through the blocking Execute, with steps
 * queued beforehand by OnceShown. The form works apart from the list it was given, which changes
 * only when the edit is accepted.
 */
#include "ui/session/list_server_form.h"

#include "ui/test_scope.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace ardela::ui {
namespace {

std::vector<std::string> Lines(const TListServerForm& form)
{
    std::vector<std::string> lines;
    for (int i = 0; i < form.lstServers->count(); ++i) {
        lines.push_back(form.lstServers->item(i)->text().toStdString());
    }
    return lines;
}

std::vector<std::string> Names(const session::TServerList& list)
{
    std::vector<std::string> names;
    for (const auto& server : list.Servers) {
        // A server without an address leaves a trailing space, which is why a test below expects
        // "Nouveau serveur 3 ".
        names.push_back(server->Name + " " + server->URI);
    }
    return names;
}

// Runs the steps on the editor once it is shown modally.
void OnceShown(const std::function<void(TListServerForm&)>& steps)
{
    // The steps are captured by copy, because the caller's temporary function is gone by the time
    // the timer fires.
    QTimer::singleShot(0, &ardela::testing::TestScope(), [steps] {
        auto* form = qobject_cast<TListServerForm*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        steps(*form);
    });
}

// Sends real key events, since QLineEdit emits textEdited for typing but not for setText. Deleting
// the selection first replaces the old text instead of adding to it.
void Retype(QLineEdit* edit, const char* text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromUtf8(text));
}

class ListServerFormTest : public ::testing::Test {
protected:
    ListServerFormTest()
    {
        // The login and its password serve the last test, which checks that they survive an edit
        // of the list. This server is row 0 and "Test" is row 1.
        list_.Add("Serveur local", session::kLocalServerUri).AddLogins("a@asso.fr").Password = "p";
        list_.Add("Test", "https://test.example.org");
    }
    session::TServerList list_;
};

TEST_F(ListServerFormTest, NewServersAreNumberedAfterTheLinesAndShowTheirFields)
{
    session::TServerList one;
    one.Add("Seul", "https://seul");
    TListServerForm form(one);
    QTest::mouseClick(form.btnAjouter, Qt::LeftButton);
    QTest::mouseClick(form.btnAjouter, Qt::LeftButton);
    // The number is the count of lines plus one: with "Seul" alone the first new server gets 2,
    // and the next one 3.
    EXPECT_EQ(Lines(form), (std::vector<std::string>{"Seul", "Nouveau serveur 2", "Nouveau serveur 3"}));
    EXPECT_EQ(form.lstServers->currentRow(), 2);
    EXPECT_EQ(form.edNom->text(), "Nouveau serveur 3");
    EXPECT_EQ(form.edURI->text(), "");
    form.lstServers->setCurrentRow(0);
    EXPECT_EQ(form.edNom->text(), "Seul");
    EXPECT_EQ(form.edURI->text(), "https://seul");
    // Row -1 means no selection, so the fields must be emptied and not keep the last server shown.
    form.lstServers->setCurrentRow(-1);
    EXPECT_EQ(form.edNom->text(), "");
    EXPECT_EQ(form.edURI->text(), "");
}

TEST_F(ListServerFormTest, TypingChangesTheServerAndARefusedAddressShowsTheIcon)
{
    TListServerForm form(list_);
    form.show();
    form.activateWindow();
    // Focus events need an active window, and the address is checked when its field loses the
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.lstServers->setCurrentRow(1);
    Retype(form.edNom, "Production");
    EXPECT_EQ(Lines(form)[1], "Production") << "the line follows at once";
    struct Case {
        const char* uri;
        bool refused;
    };
    // Refused are an address without a scheme and a scheme without a host; a port is accepted, and
    // so is "local:" without a host. Refused and accepted alternate, so the flag has to be cleared
    // as well as set.
    for (const Case& c : {Case{"bases.example.org", true}, Case{"https://bases.example.org:8443", false},
                          Case{"https://", true}, Case{"local:", false}}) {
        Retype(form.edURI, c.uri);
        form.edNom->setFocus(); // leaving the field checks it
        EXPECT_EQ(form.AdresseRefusee(), c.refused) << c.uri;
        EXPECT_EQ(form.edURI->text(), c.uri) << "the text typed stays";
    }
    Retype(form.edURI, "pas une adresse");
    form.edNom->setFocus();
    session::TServerList edited;
    // Applied to an empty list, so what it holds afterwards comes entirely from the form. A
    // refused address does not prevent this.
    form.ApplyTo(edited);
    EXPECT_EQ(Names(edited), (std::vector<std::string>{"Serveur local local:", "Production pas une adresse"}))
        << "the server keeps the text typed so far";
}

TEST_F(ListServerFormTest, OkTakesTheLinesInOrderAndCancelChangesNothing)
{
    const auto before = Names(list_);
    OnceShown([](TListServerForm& form) {
        QTest::mouseClick(form.btnAjouter, Qt::LeftButton);
        form.lstServers->setCurrentRow(1);
        QTest::mouseClick(form.btnSupprimer, Qt::LeftButton);
        Retype(form.edNom, "Renomme");
        QTest::mouseClick(form.btnAnnuler, Qt::LeftButton);
    });
    EXPECT_FALSE(TListServerForm::Execute(list_));
    // The line added, the one deleted and the new name must all be dropped with the form.
    EXPECT_EQ(Names(list_), before);

    OnceShown([](TListServerForm& form) {
        QTest::mouseClick(form.btnAjouter, Qt::LeftButton);
        // The lines are now "Serveur local", "Test" and "Nouveau serveur 3". Deleting row 1
        // removes "Test", and the new server moves up into its row and stays selected.
        form.lstServers->setCurrentRow(1);
        QTest::mouseClick(form.btnSupprimer, Qt::LeftButton);
        EXPECT_EQ(form.lstServers->currentRow(), 1);
        EXPECT_EQ(form.edNom->text(), "Nouveau serveur 3") << "the next line is shown";
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
    });
    EXPECT_TRUE(TListServerForm::Execute(list_));
    EXPECT_EQ(Names(list_), (std::vector<std::string>{"Serveur local local:", "Nouveau serveur 3 "}));
    // Checked before indexing, as Logins[0] on an empty list would be undefined.
    ASSERT_EQ(list_.GetServer(0)->Logins.size(), 1u);
    EXPECT_EQ(list_.GetServer(0)->Logins[0]->Password, "p") << "the logins come with their server";
}

} // namespace
} // namespace ardela::ui
