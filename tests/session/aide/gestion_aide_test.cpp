// The help items of the screens and the program-wide current help page: what each screen offers,
// which page becomes current with and without a menu, and the page given back when a screen's
// help goes.
#include "session/aide/gestion_aide.h"

#include "testing/foundation/scripted_interaction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace ardela::session {
namespace {

using ardela::testing::ScriptedInteraction;
using E = TypeEcranAide;
using M = TypeMenuAide;

// Both wiki addresses end in "id=", so a page name is simply appended. kSite has no final slash
// because the paths added to it begin with one.
constexpr const char* kWiki = "https://wiki.exemple.fr/ardela/doku.php?id=";
constexpr const char* kAncien = "https://ancien.exemple.fr/doku.php?id=";
constexpr const char* kAccueil = "https://www.exemple.fr/";
constexpr const char* kSite = "https://site.exemple.fr";

// The help settings and the current page belong to the whole program, not to a TGestionAide. The
// constructor sets them for each test and the destructor puts empty settings back, so no address
// leaks into the next test.
class GestionAideTest : public ::testing::Test {
protected:
    GestionAideTest()
    {
        TReglagesAide reglages;
        reglages.AdresseWiki = kWiki;
        reglages.AdresseWikiAncien = kAncien;
        reglages.AdresseAccueil = kAccueil;
        reglages.AdresseSiteWeb = kSite;
        SetReglagesAide(reglages);
    }
    ~GestionAideTest() override { SetReglagesAide({}); }

    // As a member it exists before the constructor body runs and outlives the destructor body, so
    // it is in place during both changes of the settings. Page openings and messages end up in
    // asked().
    ScriptedInteraction interaction_;
};

// The help items shown as "caption -> address" ("-" for a separator, "assistance" for the remote
// assistance).
std::vector<std::string> Items(const TGestionAide& aide)
{
    std::vector<std::string> items;
    // The items keep the order of the menu, which the tests compare too. A separator needs no case
    // of its own: it is a ma_titre item whose caption is "-".
    for (const auto& item : aide.TableMenu()) {
        switch (item.TypeMenu) {
        case M::ma_titre:
            items.push_back(item.Caption);
            break;
        case M::ma_RemoteAssist:
            items.push_back(item.Caption + " -> assistance");
            break;
        // An item without an address still ends in " -> ", so a lost link shows up as a difference
        // in the comparison.
        default:
            items.push_back(item.Caption + " -> " + item.Lien);
            break;
        }
    }
    return items;
}

// The items that close the menu of the screens that offer help. The list opens with a separator,
// which divides it from the screen's own pages, and the home screen shows it alone.
std::vector<std::string> Communs()
{
    return {"-",
            std::string("Aide en ligne (Wiki) -> ") + kWiki,
            std::string("Questions fréquentes -> ") + kWiki + "faq",
            "-",
            "Assistance à distance -> assistance",
            std::string("Page d'accueil Corbelin -> ") + kAccueil};
}

// Takes its list by value, so it can be extended and returned without touching the caller's.
// Avec({Page("x")}) gives seven items: the page, then the six common ones.
std::vector<std::string> Avec(std::vector<std::string> avant)
{
    const auto communs = Communs();
    avant.insert(avant.end(), communs.begin(), communs.end());
    return avant;
}

// Serves only pages of the present wiki. Cases on the old wiki write the same caption out with
// kAncien.
std::string Page(const std::string& id)
{
    return "Aide sur l'écran en cours (wiki) -> " + std::string(kWiki) + id;
}

// One screen and what it must offer. Courante can stay empty because the test then expects the
// address that it set beforehand.
struct CasEcran {
    const char* Nom;
    E Ecran;
    std::vector<std::string> Items;
    // The current page once the items are made; empty: the one before.
    std::string Courante;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CasEcran. Without it a failure would print the raw bytes of the case.
void PrintTo(const CasEcran& cas, std::ostream* os)
{
    *os << cas.Nom;
}

class ItemsEcran : public GestionAideTest, public ::testing::WithParamInterface<CasEcran> {};

TEST_P(ItemsEcran, EachScreenOffersItsPagesThenTheCommonItems)
{
    const auto& cas = GetParam();
    // This address belongs to no screen, so a screen that leaves the current page alone can be
    // told from one that sets it.
    SetURLWikiCourant("https://avant.exemple.fr/");
    // The constructor makes the items and sets the current page. The checks must run while the
    // object lives, because its end gives the previous page back.
    const TGestionAide aide(nullptr, true, cas.Ecran);
    EXPECT_THAT(Items(aide), ::testing::ElementsAreArray(cas.Items));
    EXPECT_EQ(URLWikiCourant(), cas.Courante.empty() ? "https://avant.exemple.fr/" : cas.Courante);
}

// Stands before the instantiation that uses it: objects of one source file are initialised in the
// order of their definitions.
const std::string kRGPD = std::string("Démarche RGPD : Règlement Général sur la Protection des Données -> ") +
                          kWiki + "clientlourd:fichier:rgpd";

// Three shapes of screen appear. The home screen has the common items and sets no page; the last
// two have no items whatever, not even the common ones; the others put their own pages first.
// Where a screen has two pages, as with Personne or Pointage, the first becomes current and the
// second is only offered. The names feed the test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Ecrans, ItemsEcran,
    ::testing::Values(CasEcran{"Accueil", E::ea_acceuil, Communs(), ""},
                      CasEcran{"Immobilisation", E::ea_Immobilisation,
                               Avec({Page("clientlourd:compta:gestionimmobilisation")}),
                               std::string(kWiki) + "clientlourd:compta:gestionimmobilisation"},
                      CasEcran{"Emprunt", E::ea_Emprunt, Avec({Page("clientlourd:compta:gestionemprunts")}),
                               std::string(kWiki) + "clientlourd:compta:gestionemprunts"},
                      CasEcran{"Mutualisation", E::ea_Mutualisation,
                               Avec({Page("clientlourd:compta:utilitairemutualisation")}),
                               std::string(kWiki) + "clientlourd:compta:utilitairemutualisation"},
                      CasEcran{"Signature", E::ea_ArdelaSignature,
                               Avec({Page("clientlourd:administration:signature")}),
                               std::string(kWiki) + "clientlourd:administration:signature"},
                      CasEcran{"PersonneAvecRGPD", E::ea_Personne,
                               Avec({Page("clientlourd:fichier:personne"), kRGPD}),
                               std::string(kWiki) + "clientlourd:fichier:personne"},
                      CasEcran{"NominativeSurLAncienWiki", E::ea_Nominative,
                               Avec({std::string("Aide sur l'écran en cours (wiki) -> ") + kAncien +
                                     "version:web:menu:ecran:nominative"}),
                               std::string(kAncien) + "version:web:menu:ecran:nominative"},
                      CasEcran{"PlanSimplifie", E::ea_PlanEditionDuPlanSimplife,
                               Avec({Page("clientlourd:compta:planofficiel"),
                                     std::string("   Gestion des options liées aux comptes -> ") + kAncien +
                                         "version:web:menu:plan:editionduplansimplifie:options"}),
                               std::string(kWiki) + "clientlourd:compta:planofficiel"},
                      CasEcran{"PointageEtSaLettre", E::ea_Pointage,
                               Avec({Page("clientlourd:compta:pointage"),
                                     std::string("La lettre ArDeLa sur le rapprochement bancaire -> ") +
                                         kSite + "/wp-content/uploads/2018/07/lettre2016-04-22.pdf"}),
                               std::string(kWiki) + "clientlourd:compta:pointage"},
                      CasEcran{"Cerfa", E::ea_Cerfa, Avec({Page("clientlourd:compta:recufiscalavance")}),
                               std::string(kWiki) + "clientlourd:compta:recufiscalavance"},
                      CasEcran{"PrevisionnelSansAide", E::ea_Previsionnel, {}, ""},
                      CasEcran{"QuestionnaireSansAide", E::ea_Questionnaire, {}, ""}),
    [](const ::testing::TestParamInfo<CasEcran>& cas) { return std::string(cas.param.Nom); });

TEST_F(GestionAideTest, WithoutAMenuOnlyTheGDPRAndThirdPartyExpenseScreensChangeTheCurrentPage)
{
    struct Cas {
        E Ecran;
        std::string Courante;
    };
    // Immobilisation is the telling case: with a menu it sets its own page, as the parameterised
    // test shows, but without one the wiki's start page must stay. The last two entries set theirs
    // even so.
    for (const Cas& cas :
         {Cas{E::ea_Immobilisation, kWiki}, Cas{E::ea_acceuil, kWiki},
          Cas{E::ea_RGPD, std::string(kWiki) + "clientlourd:fichier:rgpd"},
          Cas{E::ea_CreationMultiligne_Dep, std::string(kWiki) + "clientlourd:compta:saisiedepensetiers"}}) {
        SCOPED_TRACE(static_cast<int>(cas.Ecran));
        // Set again on each pass so that a page left by the previous screen cannot pass for the
        // result of this one.
        SetURLWikiCourant(kWiki);
        const TGestionAide aide(nullptr, false, cas.Ecran);
        // The screens that change the current page without a menu must have an empty item table as
        // well.
        EXPECT_TRUE(aide.TableMenu().empty());
        EXPECT_EQ(URLWikiCourant(), cas.Courante);
    }
}

TEST_F(GestionAideTest, AScreenOpenedOverAnotherGivesItsPageBackWhenItsHelpGoes)
{
    ASSERT_EQ(URLWikiCourant(), kWiki) << "the settings start on the wiki's start page";
    // Lives to the end of the test, as the main screen does under the one opened over it.
    const TGestionAide principale(nullptr, true, E::ea_Ecriture);
    const std::string ecriture = std::string(kWiki) + "clientlourd:compta:ecriture";
    {
        const TGestionAide dessus(nullptr, true, E::ea_Emprunt);
        // Asked inside the block, while the upper screen's help still exists. The closing brace
        // destroys that help and restores the page, so the same call after it must open the ledger
        // entry page.
        TGestionAide::ChargeWikiCourant();
    }
    TGestionAide::ChargeWikiCourant();
    // An ASSERT, because the lines below index the two entries and would read past the end if one
    // were missing.
    ASSERT_EQ(interaction_.asked().size(), 2u);
    EXPECT_EQ(interaction_.asked()[0].kind, ScriptedInteraction::Kind::Url);
    EXPECT_EQ(interaction_.asked()[0].text, std::string(kWiki) + "clientlourd:compta:gestionemprunts");
    EXPECT_EQ(interaction_.asked()[1].text, ecriture);
}

TEST_F(GestionAideTest, AReloadReplacesTheItemsWithThoseOfTheNewScreen)
{
    TGestionAide aide(nullptr, true, E::ea_Famille);
    // The reload works on the same object: the family page's item goes and only the common items
    // remain. The current page is not reset, so it still points to the family screen.
    aide.ReloadItems(nullptr, E::ea_acceuil);
    EXPECT_EQ(aide.EcranCourant(), E::ea_acceuil);
    EXPECT_THAT(Items(aide), ::testing::ElementsAreArray(Communs()));
    EXPECT_EQ(URLWikiCourant(), std::string(kWiki) + "clientlourd:fichier:famille")
        << "the home page sets no page of its own";
}

TEST_F(GestionAideTest, WithoutSettingsNoAddressIsMadeUpAndNothingIsOpened)
{
    // Replaces the settings made by the fixture before the help is built, so its items are made
    // without base addresses. An address joined without this check would be a bare page name and
    // not an empty string.
    SetReglagesAide({});
    const TGestionAide aide(nullptr, true, E::ea_Recette);
    for (const auto& item : aide.TableMenu()) {
        EXPECT_TRUE(item.Lien.empty()) << item.Caption << " -> " << item.Lien;
    }
    // the help button tells why nothing opens
    TGestionAide::ChargeWikiCourant();
    // Exactly one request is expected, and it must be something other than an address to open. The
    // test leaves the kind open and fixes the text.
    ASSERT_EQ(interaction_.asked().size(), 1u);
    EXPECT_NE(interaction_.asked()[0].kind, ScriptedInteraction::Kind::Url);
    EXPECT_EQ(interaction_.asked()[0].text,
              "Aucune page d'aide n'est disponible : l'adresse de l'aide en ligne n'est pas réglée.");
}

} // namespace
} // namespace ardela::session
