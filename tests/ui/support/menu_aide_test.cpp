// The help menus of the windows: the items of a screen under a window's "Aide" menu beside the
// menu's own items, what an item opens, the items replaced by a reload and taken out with their
// manager; the remote-assistance window; the help of the fixed-assets, loans and cost-sharing
// windows while they are open.
#include "ui/support/menu_aide.h"

#include "accounting/mutualisation/partage_fixture.h"
#include "session/login/reglages_connexion.h"
#include "testing/foundation/scripted_interaction.h"
#include "ui/accounting/ecran_cadre_paiement_facture.h"
#include "ui/accounting/emprunt_fenetre.h"
#include "ui/accounting/immobilisation_fenetre.h"
#include "ui/accounting/mutualisation_util.h"
#include "ui/support/remote_assist_form.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

using ardela::testing::ScriptedInteraction;
using session::TypeEcranAide;

// Ends with "id=", so a page's address is this text with the page's name put straight after it:
// "faq" gives the address ending in "id=faq". Alone, it is the current address when no page is
// open.
constexpr const char* kWiki = "https://wiki.exemple.fr/ardela/doku.php?id=";

// Sets the two addresses that the help items open here: wiki pages are built on the first, the
// home page is the second as it stands.
session::TReglagesAide Reglages()
{
    session::TReglagesAide reglages;
    reglages.AdresseWiki = kWiki;
    reglages.AdresseAccueil = "https://www.exemple.fr/";
    return reglages;
}

// Separators are written as "-", so that one comparison covers the captions, the lines and their
// order.
std::vector<std::string> Captions(const QMenu& menu)
{
    std::vector<std::string> captions;
    for (const QAction* item : menu.actions()) {
        captions.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    }
    return captions;
}

// The menu starts with one item of its own, as a window's menu may. The tests use it to see that
// the manager adds after it and never removes it.
class MenuAideTest : public ::testing::Test {
protected:
    MenuAideTest()
    {
        session::SetReglagesAide(Reglages());
        menu_.addAction(QStringLiteral("Aller sur l'interface web pour envoyer un message à l'assistance"));
    }
    // The help settings are shared by the whole process and would otherwise reach the next test.
    ~MenuAideTest() override { session::SetReglagesAide({}); }

    ScriptedInteraction interaction_;
    QMenu menu_;
};

TEST_F(MenuAideTest, TheItemsFollowTheMenusOwnAndAReloadReplacesOnlyThem)
{
    // The part that every screen gets. It begins with a separator, which divides it from whatever
    // stands before: the screen's own items, or the menu's own item when the screen has none.
    const std::vector<std::string> communs{"-", "Aide en ligne (Wiki)",  "Questions fréquentes",
                                           "-", "Assistance à distance", "Page d'accueil Corbelin"};
    const std::string propre = "Aller sur l'interface web pour envoyer un message à l'assistance";
    {
        // The block bounds the manager's life, so that the menu can be looked at again after its
        // destructor has run.
        TMenuAide aide(nullptr, &menu_, TypeEcranAide::ea_Personne);
        std::vector<std::string> attendus{propre, "Aide sur l'écran en cours (wiki)",
                                          "Démarche RGPD : Règlement Général sur la Protection des Données"};
        attendus.insert(attendus.end(), communs.begin(), communs.end());
        EXPECT_THAT(Captions(menu_), ::testing::ElementsAreArray(attendus));
        for (const QAction* item : menu_.actions()) {
            EXPECT_TRUE(!item->isSeparator() || item->text().isEmpty()) << "no dash drawn beside a line";
        }
        // Separators count as items too, so an index in Items() is also an index in the manager's
        // table.
        ASSERT_EQ(aide.Items().size(), aide.Gestion().TableMenu().size());

        struct Cas {
            // The position in Items(), separators included and the menu's own item left out: 0 and
            // 1 are the screen's pages, 2 a line, 3 the wiki, 4 the questions, 5 a line, 6 the
            // assistance and 7 the home page. In the menu itself each stands one place further.
            std::size_t Tag;
            const char* Adresse;
        };
        for (const Cas& cas :
             {Cas{0, "https://wiki.exemple.fr/ardela/doku.php?id=clientlourd:fichier:personne"},
              Cas{1, "https://wiki.exemple.fr/ardela/doku.php?id=clientlourd:fichier:rgpd"},
              Cas{4, "https://wiki.exemple.fr/ardela/doku.php?id=faq"}, Cas{7, "https://www.exemple.fr/"}}) {
            // trigger() does what a click does without opening the menu. The address is caught by
            // the scripted interaction, so no browser starts.
            aide.Items()[cas.Tag]->trigger();
            ASSERT_FALSE(interaction_.asked().empty());
            EXPECT_EQ(interaction_.asked().back().kind, ScriptedInteraction::Kind::Url);
            EXPECT_EQ(interaction_.asked().back().text, cas.Adresse);
        }
        const auto avant = interaction_.asked().size();
        aide.Items()[2]->trigger();
        EXPECT_EQ(interaction_.asked().size(), avant) << "a separator opens nothing";

        // This screen has no pages of its own, so only the common part comes back. The item that
        // was in the menu before the manager must still be first and appear once.
        aide.ReloadItems(nullptr, TypeEcranAide::ea_acceuil);
        attendus = {propre};
        attendus.insert(attendus.end(), communs.begin(), communs.end());
        EXPECT_THAT(Captions(menu_), ::testing::ElementsAreArray(attendus));
    }
    EXPECT_THAT(Captions(menu_), ::testing::ElementsAre(propre)) << "the items go with their manager";
    // Opening the manager made the person page current; its destructor must undo that as well as
    // take its items out.
    EXPECT_EQ(session::URLWikiCourant(), kWiki) << "and the page current before is current again";
}

TEST_F(MenuAideTest, AManagerOutlivingItsMenuLetsGoOfNothingTwice)
{
    auto menu = std::make_unique<QMenu>();
    const TMenuAide aide(nullptr, menu.get(), TypeEcranAide::ea_Emprunt);
    ASSERT_FALSE(aide.Items().empty());
    // The menu dies first, the reverse of the usual order. The items must still be readable
    // afterwards, which shows that the menu did not own them, and the manager's destructor then
    // runs with no menu left to take them from.
    menu.reset();
    EXPECT_EQ(aide.Items().front()->text(), QStringLiteral("Aide sur l'écran en cours (wiki)"));
}

TEST(RemoteAssistForm, ContinueOpensTheRemoteAssistancePageOrSaysThereIsNone)
{
    ScriptedInteraction interaction;
    session::TReglagesConnexion reglages;
    reglages.TelephoneAssistance = "01 23 45 67 89";
    // With an address and no command, Continue opens this page instead of starting a program.
    reglages.AdresseAssistance = "https://assistance.exemple.fr/";
    session::SetReglagesConnexion(reglages);
    {
        TRemoteAssistForm fenetre;
        EXPECT_EQ(fenetre.windowTitle(), QStringLiteral("Assistance à distance"));
        EXPECT_EQ(fenetre.LabelTelephone->text(), QStringLiteral("01 23 45 67 89"));
        EXPECT_THAT(fenetre.LabelTexte->text().toStdString(),
                    ::testing::StartsWith("Cet écran vous permet de lancer le programme"));
        EXPECT_TRUE(fenetre.BtContinuer->isDefault());
        // Needed for the visibility checks below, since a dialog that was never shown would count
        // as closed from the start.
        fenetre.show();
        fenetre.BtContinuer->click();
        ASSERT_EQ(interaction.asked().size(), 1u);
        EXPECT_EQ(interaction.asked().front().kind, ScriptedInteraction::Kind::Url);
        EXPECT_EQ(interaction.asked().front().text, "https://assistance.exemple.fr/");
        // Opening the page leaves the window up, with the telephone number still in view; only
        // Cancel closes it, as a rejection.
        EXPECT_TRUE(fenetre.isVisible());
        fenetre.BtAnnuler->click();
        EXPECT_FALSE(fenetre.isVisible());
        EXPECT_EQ(fenetre.result(), QDialog::Rejected);
    }
    // Empties the settings for the second half, where there is neither page nor command to use,
    // and leaves nothing behind for the tests that follow.
    session::SetReglagesConnexion({});
    TRemoteAssistForm sansAdresse;
    // Called directly, without showing the window: the message must come from the action itself.
    // It is the second entry, after the page opened above.
    sansAdresse.Continuer();
    ASSERT_EQ(interaction.asked().size(), 2u);
    EXPECT_EQ(interaction.asked().back().kind, ScriptedInteraction::Kind::Message);
    EXPECT_THAT(
        interaction.asked().back().text,
        ::testing::StartsWith("Erreur: Il semblerait que le fichier d'assistance ne soit pas présent"));
}

// The accounting windows over the cost-sharing base.
class AideFenetres : public accounting::testing::Partage {
protected:
    // Set before any window is built, because a window makes its help page current as it opens.
    AideFenetres() { session::SetReglagesAide(Reglages()); }
    ~AideFenetres() override { session::SetReglagesAide({}); }
};

TEST_F(AideFenetres, EachWindowOffersItsPageWhileItIsOpen)
{
    struct Cas {
        const char* Nom;
        // The windows take the base in different ways, with or without a parent, by reference or
        // by pointer. A function per case hides this and returns them all as QWidget, whose
        // virtual destructor lets the loop close each one properly.
        std::function<std::unique_ptr<QWidget>(session::TBase&)> Cree;
        const char* Page;
    };
    const std::vector<Cas> cas{
        {"fixed assets",
         [](session::TBase& base) { return std::make_unique<TGereImmobilisationsV2>(nullptr, base); },
         "clientlourd:compta:gestionimmobilisation"},
        {"loans", [](session::TBase& base) { return std::make_unique<TGereEmprunt>(nullptr, base); },
         "clientlourd:compta:gestionemprunts"},
        {"cost sharing", [](session::TBase& base) { return std::make_unique<TUtilMutualisation>(base); },
         "clientlourd:compta:utilitairemutualisation"},
        {"invoice payment",
         [](session::TBase& base) { return std::make_unique<TEcranCadrePaiementFacture>(&base); },
         "clientlourd:compta:enregistrementpaiement"},
    };
    for (const auto& un : cas) {
        SCOPED_TRACE(un.Nom);
        {
            // The window lives only in this block; leaving it destroys the window, which the check
            // after the block relies on.
            const auto fenetre = un.Cree(*base_);
            QMenu* aide = nullptr;
            // The help menu is looked for by its caption among the top-level menus, because its
            // place in the bar differs from what other menus a window has.
            for (QAction* haut : fenetre->findChild<QMenuBar*>()->actions()) {
                if (haut->text() == QStringLiteral("Aide")) {
                    aide = haut->menu();
                }
            }
            ASSERT_NE(aide, nullptr);
            // Checked first, as front() on an empty list is undefined.
            ASSERT_FALSE(aide->actions().isEmpty());
            EXPECT_EQ(aide->actions().front()->text(), QStringLiteral("Aide sur l'écran en cours (wiki)"));
            EXPECT_EQ(session::URLWikiCourant(), std::string(kWiki) + un.Page);
        }
        // Checked after each window, so a page left current by one case is reported under that
        // case's name and not the next one's.
        EXPECT_EQ(session::URLWikiCourant(), kWiki) << "closed, the page under it is current again";
    }

    ScriptedInteraction interaction;
    TUtilMutualisation fenetre(*base_);
    // The image button is a second way to the same help: it must open the page that the menu
    // offers for this window.
    fenetre.img9->click();
    ASSERT_EQ(interaction.asked().size(), 1u);
    EXPECT_EQ(interaction.asked().front().text,
              std::string(kWiki) + "clientlourd:compta:utilitairemutualisation");
}

} // namespace
} // namespace ardela::ui
