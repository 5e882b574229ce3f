// The support menus of the main window on the demonstration base of a fresh local server: filled
// and shown for a member of the support team, once per run whatever base is opened next, hidden
// for anyone else; and the mapping analysis opened from its item, closed with the base.
#include "ui/window/gestion_assistance.h"

#include "session/aide/gestion_aide.h"
#include "session/base/base.h"
#include "session/services/record_proprietaire.h"
#include "testing/data/standin_fixture.h"
#include "ui/accounting/analyse_bilan_et_cr_form.h"
#include "ui/screens/shell_frames.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/support/requete_sql_form.h"
#include "ui/window/ecran_ardela.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ardela::ui {
namespace {

using namespace login_steps;

// Checks the support menus by reading their captions and triggering their items on a window opened
// on the demonstration base. A second server, central_, holds the staff records that decide
// whether the user gets the menus, so Personnel has to run before Ouvre. The staff, owner and help
// settings are shared by the whole process and are put back after use. Captions flattens a menu
// into a list that can be compared in one go, and Item finds the entry to trigger.
constexpr const char* kLogon = "marie@exemple.fr";
constexpr const char* kMotDePasse = "mot de passe";

class GestionAssistanceTest : public LocalServerStartupTest {
protected:
    GestionAssistanceTest()
    {
        // The body runs after the members are built, so central_ already has its port. Owner
        // lookups are thereby directed to this test's server.
        session::TSQLProprietaire::SetReglages({"exemple.fr", "127.0.0.1", central_.port});
    }
    ~GestionAssistanceTest() override
    {
        // The window is destroyed before the settings are emptied, so it never lives with a
        // directory it was not opened on.
        window_.reset();
        session::TSQLProprietaire::SetReglages({});
    }

    // Records the user who logs in as staff; the flag says whether that person belongs to the
    // support team. Without this call the user is not staff at all.
    void Personnel(bool assistance) { AjoutePersonnel(central_.port, kLogon, assistance); }

    TEcranArDeLa& Ouvre()
    {
        FabriqueCadres fabrique;
        RegisterShellFrames(fabrique);
        // The new window is built before the assignment destroys the old one. A test that opens
        // twice therefore resets window_ first, to avoid having two alive.
        window_ = FenetreSurDemo(kLogon, kMotDePasse, std::move(fabrique));
        return *window_;
    }

    QMenu* Menu(const char* titre) const { return window_->Menus().Menu(QString::fromUtf8(titre)); }

    // The captions under a menu, a sub-menu's title followed by its items between brackets.
    static std::vector<std::string> Captions(const QMenu& menu)
    {
        std::vector<std::string> captions;
        for (const QAction* item : menu.actions()) {
            if (item->isSeparator()) {
                captions.emplace_back("-");
            } else if (const QMenu* sous = item->menu()) {
                captions.push_back(sous->title().toStdString() + " [");
                const auto items = Captions(*sous);
                captions.insert(captions.end(), items.begin(), items.end());
                captions.emplace_back("]");
            } else {
                captions.push_back(item->text().toStdString());
            }
        }
        return captions;
    }

    // Looks at the direct entries only, and the first match wins. The entry of a sub-menu carries
    // its title, so "Secteur" finds that entry and its menu() gives the next level to search. A
    // missing caption fails the test and names the menu searched.
    static QAction* Item(const QMenu& menu, const std::string& caption)
    {
        for (QAction* item : menu.actions()) {
            if (item->text().toStdString() == caption) {
                return item;
            }
        }
        ADD_FAILURE() << caption << " is not in " << menu.title().toStdString();
        return nullptr;
    }

    // Declared before window_, hence destroyed after it, so the server is still there while the
    // window closes.
    data::testing::StandinFixture central_{session::TSQLProprietaire::Model(), true};
    std::unique_ptr<TEcranArDeLa> window_;
};

// Parentheses matter here: with braces the string would be made of the two characters 72 and '*'
// and not of 72 asterisks.
const std::string kEtoiles(72, '*');

TEST_F(GestionAssistanceTest, ASupportMemberGetsBothMenusWithoutTheirPlaceholdersAndOnlyOnce)
{
    Personnel(true);
    auto& window = Ouvre();
    ASSERT_NE(window.GestionAssistance(), nullptr);
    EXPECT_TRUE(window.Menus().Action("SeparateurAssistance")->isVisible());
    EXPECT_TRUE(Menu("Assistance (niv1)")->menuAction()->isVisible());
    EXPECT_TRUE(Menu("Assistance (niv2)")->menuAction()->isVisible());
    // The comparison covers order and number as well as text, so a placeholder left in the menu or
    // an entry added twice makes it fail.
    const std::vector<std::string> niveau1{
        "Wiki sur ce menu",
        kEtoiles,
        "Audit complet de la base : résultats par mail",
        "-",
        "Efface les plans officiel utilisateurs (exercice courant) et les reconstruit",
        "Efface le plan INTERNE des utilisateurs (exercice courant) et le reconstruit",
        "Efface les plans ANALYTIQUES (1, 2 et 3) des utilisateurs (exercice courant) et les reconstruits",
        "-",
        "Analyse Bilan/Compte de résultat Kelvra"};
    const std::vector<std::string> niveau2{
        "Wiki sur ce menu",
        kEtoiles,
        "Requetteur SQL",
        "-",
        "Secteur [",
        "Efface les comptes du plan analytique d'un secteur",
        "]",
        "CorrigeSensMontantDansEcriture(FSQLRestMain,FContexte);",
        "-",
        "Efface le plan comptable OFFICIEL de l'exercice courant et reprends celui du n-1",
        "Efface le plan comptable OFFICIEL de l'exercice courant et reprends celui du n+1",
        "Efface le plan comptable INTERNE de l'exercice courant et reprends celui du n-1",
        "Efface le plan comptable ANALYTIQUE 1 de l'exercice courant etr reprends celui du n-1",
        "Efface le plan comptable ANALYTIQUE 2 de l'exercice courant etr reprends celui du n-1",
        "Efface le plan comptable ANALYTIQUE 3 de l'exercice courant etr reprends celui du n-1"};
    EXPECT_THAT(Captions(*Menu("Assistance (niv1)")), ::testing::ElementsAreArray(niveau1));
    EXPECT_THAT(Captions(*Menu("Assistance (niv2)")), ::testing::ElementsAreArray(niveau2));

    // a second opening in the same run leaves the menus as they are
    interaction_.QueueInput(kMotDePasse);
    LogIn("Demo", "Tous les secteurs", Type(kLogon, kMotDePasse));
    // Another base session starts in the same window. If the menus were filled again, the first
    // level would hold 18 entries and not 9.
    window.ActionOuvrirBaseExecute();
    ASSERT_NE(window.Base(), nullptr);
    EXPECT_THAT(Captions(*Menu("Assistance (niv1)")), ::testing::ElementsAreArray(niveau1));
    EXPECT_THAT(Captions(*Menu("Assistance (niv2)")), ::testing::ElementsAreArray(niveau2));

    // the sub-menu's item runs the module's handler
    const auto avant = interaction_.asked().size();
    QMenu* secteur = Item(*Menu("Assistance (niv2)"), "Secteur")->menu();
    ASSERT_NE(secteur, nullptr);
    // trigger() runs the handler at once, so the message can be read on the next line.
    Item(*secteur, "Efface les comptes du plan analytique d'un secteur")->trigger();
    ASSERT_EQ(interaction_.asked().size(), avant + 1);
    EXPECT_EQ(interaction_.asked().back().text, "Non utilisable");

    // the console waits for the backup of the base, which this server does not make: it stays closed
    const auto avantConsole = interaction_.asked().size();
    Item(*Menu("Assistance (niv2)"), "Requetteur SQL")->trigger();
    // Exactly one message is expected, and it names the call that failed; this ties the refusal to
    // the backup and not to some other error.
    ASSERT_EQ(interaction_.asked().size(), avantConsole + 1);
    EXPECT_NE(interaction_.asked().back().text.find("SendSauvegarde"), std::string::npos)
        << interaction_.asked().back().text;
    // Hidden windows are looked at too, so a console created but not shown would also fail the
    // test.
    for (QWidget* fenetre : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<TRequetteSQL*>(fenetre), nullptr) << "no console without its backup";
    }

    // each level's wiki page, on the support staff's wiki
    session::TReglagesAide reglages;
    reglages.AdresseWikiAssistance = "https://support.exemple.fr/doku.php?id=";
    session::SetReglagesAide(reglages);
    for (const char* niveau : {"1", "2"}) {
        Item(*Menu((std::string("Assistance (niv") + niveau + ")").c_str()), "Wiki sur ce menu")->trigger();
        // The address is recorded by the scripted interaction under its own kind, which lets the
        // test compare the page asked for without a browser.
        EXPECT_EQ(interaction_.asked().back().kind, ScriptedInteraction::Kind::Url);
        EXPECT_EQ(interaction_.asked().back().text,
                  std::string("https://support.exemple.fr/doku.php?id=version:web:menucache:niv") + niveau);
    }
    session::SetReglagesAide({});

    // no base, no support menus
    window.ActionFermerBaseExecute();
    // The entries stay in the menus after the closing; what is checked is that the menus and their
    // separator are no longer shown.
    EXPECT_FALSE(Menu("Assistance (niv1)")->menuAction()->isVisible());
    EXPECT_FALSE(window.Menus().Action("SeparateurAssistance")->isVisible());
}

TEST_F(GestionAssistanceTest, AnyoneElseHasTheMenusHiddenAndNoToolbox)
{
    // The order matters, because the staff record stays on central_ once added: the case without a
    // record has to come first.
    for (const bool enregistre : {false, true}) {
        SCOPED_TRACE(enregistre ? "staff, not of the support team" : "not staff");
        if (enregistre) {
            Personnel(false);
        }
        auto& window = Ouvre();
        EXPECT_EQ(window.GestionAssistance(), nullptr);
        EXPECT_FALSE(window.Menus().Action("SeparateurAssistance")->isVisible());
        EXPECT_FALSE(Menu("Assistance (niv1)")->menuAction()->isVisible());
        EXPECT_FALSE(Menu("Assistance (niv2)")->menuAction()->isVisible());
        // Hiding is not enough: the first menu must also hold no entry, so its items cannot be
        // reached some other way.
        EXPECT_TRUE(Menu("Assistance (niv1)")->actions().isEmpty());
        window_.reset();
    }
}

TEST_F(GestionAssistanceTest, TheMappingAnalysisOpensOnTheOpenBaseAndGoesWithIt)
{
    Personnel(true);
    auto& window = Ouvre();
    // Counts only visible windows, so a closed analysis is gone for this test whether it was
    // destroyed or merely hidden. The list is built afresh at each call, and no pointer is kept
    // across the closing of the base.
    const auto analyses = [] {
        std::vector<TAnalyseBilanEtCR*> fenetres;
        for (QWidget* fenetre : QApplication::topLevelWidgets()) {
            if (auto* analyse = qobject_cast<TAnalyseBilanEtCR*>(fenetre);
                analyse != nullptr && analyse->isVisible()) {
                fenetres.push_back(analyse);
            }
        }
        return fenetres;
    };
    ASSERT_TRUE(analyses().empty());
    Item(*Menu("Assistance (niv1)"), "Analyse Bilan/Compte de résultat Kelvra")->trigger();
    ASSERT_EQ(analyses().size(), 1u);
    EXPECT_EQ(analyses().front()->windowTitle(), "AnalyseBilanEtCR");
    window.ActionFermerBaseExecute();
    EXPECT_TRUE(analyses().empty()) << "no window is left on a closed base";
}

TEST(GestionAssistance, ThereIsOneModulePerProcess)
{
    // The first module is a named object so that it is still alive when the second is built; a
    // temporary would be gone by then. The second construction has to throw and leave the first in
    // place.
    const TGestionAssistance premier([] { return nullptr; }, nullptr);
    EXPECT_THROW(TGestionAssistance([] { return nullptr; }, nullptr), foundation::Error);
}

} // namespace
} // namespace ardela::ui
