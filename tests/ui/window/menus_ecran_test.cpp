// The main window's menus and bars on a bare window: what each base type shows, what an absent
// action leaves, and the Alt shortcuts against the menu bar's mnemonics.
#include "ui/window/menus_ecran.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace ardela::ui {
namespace {

// The top-level items shown, by their titles with their mnemonics.
std::set<std::string> Hauts(const TMenusEcran& menus)
{
    // The titles double as lookup keys and as the values returned, so a set holds "Editio&n" even
    // though that menu displays "Edition". Visibility is read from the action's own flag, which
    // works without the window ever being shown.
    std::set<std::string> hauts;
    for (const char* titre : {"Base", "P&lan", "Ecrans", "Editio&n", "Action", "Utilitaires", "Spécifique",
                              "&Administration", "A&ide"}) {
        if (menus.Menu(QString::fromUtf8(titre))->menuAction()->isVisible()) {
            hauts.insert(titre);
        }
    }
    // This item is reached as an action rather than as a menu. The label inserted for it is fixed
    // here and is not read from the action's text.
    if (menus.Action("AideAPropos")->isVisible()) {
        hauts.insert("A Propos ...");
    }
    return hauts;
}

// Hauts is compared as a whole, while Montres and Caches are samples: an action named in neither
// list is not checked for that case.
struct CasVisibilite {
    const char* Nom;
    EtatMenus Etat;
    std::set<std::string> Hauts;
    std::vector<const char*> Montres;
    std::vector<const char*> Caches;
};

void PrintTo(const CasVisibilite& cas, std::ostream* os)
{
    *os << cas.Nom;
}

// "Spécifique" is left out on purpose: among the cases below, only BaseBrenmoor expects it, and
// adds it through Avec.
const std::set<std::string> kTousLesHauts{"Base",        "P&lan",           "Ecrans", "Editio&n",    "Action",
                                          "Utilitaires", "&Administration", "A&ide",  "A Propos ..."};
constexpr const char* kBrenmoor = "BrenmoorCalculdescotisationsrestantespayer1";

class MenusEcranTest : public ::testing::TestWithParam<CasVisibilite> {
protected:
    // The window must stay declared before the menus built on it, so that it is constructed first
    // and destroyed last. Each case gets a fresh pair.
    QMainWindow fenetre_;
    TMenusEcran menus_{fenetre_};
};

TEST_P(MenusEcranTest, TheMenusFollowTheTypeOfTheOpenBase)
{
    const auto& cas = GetParam();
    // the rule sets every item again: what an earlier base showed does not stay
    menus_.GereVisibiliteMenuByTypeBase({true, 13, TMenusEcran::kSUIDBrenmoor});
    // a base served with its portal, whose page is the only item of "A&ide" here
    EtatMenus etat = cas.Etat;
    // This overwrites whatever the case held. SansBase therefore runs without a portal and expects
    // no "A&ide", while every case with an open base has one.
    etat.Portail = etat.BaseOuverte;
    menus_.GereVisibiliteMenuByTypeBase(etat);
    // Set equality catches an item shown too many as well as one missing.
    EXPECT_EQ(Hauts(menus_), cas.Hauts);
    for (const char* nom : cas.Montres) {
        EXPECT_TRUE(menus_.Action(nom)->isVisible()) << nom;
    }
    for (const char* nom : cas.Caches) {
        EXPECT_FALSE(menus_.Action(nom)->isVisible()) << nom;
    }
}

// The set is taken by value, so the shared constant passed in stays unchanged for the other cases.
std::set<std::string> Avec(std::set<std::string> hauts, const std::string& plus)
{
    hauts.insert(plus);
    return hauts;
}

// Erasing a title that is not in the set does nothing, so the spelling must match the constant
// exactly, ampersand included, as in "P&lan".
std::set<std::string> Sans(std::set<std::string> hauts, const std::string& moins)
{
    hauts.erase(moins);
    return hauts;
}

// Fields left out of a state keep their defaults. Some cases are meant to be read in pairs: the
// two MembreAssistance states differ only in their seventh value, and InterventionFacturation1
// goes from shown to hidden with it. Likewise, four actions hidden for Association (type 1) are
// the ones Type13 expects to see. Each case's name becomes part of the test's name, so it must be
// unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(
    TypesDeBase, MenusEcranTest,
    ::testing::Values(
        CasVisibilite{"SansBase",
                      {},
                      // the menu items without an action keep theirs
                      {"Base", "Utilitaires", "&Administration", "A Propos ..."},
                      {"ActionOuvrirBase", "ActionQuitterArdela", "UnenouvelleinstancedeArDeLa1"},
                      {"ActionFermerBase", "actFamille", "actRGPD", "PlanEditSimplifie", kBrenmoor}},
        CasVisibilite{
            "Association",
            {true, 1, "AUTRE"},
            kTousLesHauts,
            {"actFamille", "actNominative", "PlanEditSimplifie", "ActionUtilitaireGestionImmobilisation",
             "ActionImportPersonne", "AdminImportFEC", "ActionCloturerBase"},
            {"actRGPD", "ActionEditEtatRecapInventaireBien", "ActionEditEtatRecapAlienation",
             "ActionPublicationArdelaUnion", "ActionImportKELVRADon", kBrenmoor, "InterventionFacturation1"}},
        CasVisibilite{"MembreAssistance",
                      {true, 1, "AUTRE", true, false, false, true},
                      kTousLesHauts,
                      {"InterventionFacturation1", "ActionUtilMutualisation"},
                      {kBrenmoor}},
        // the billing tool waits for the address of its server
        CasVisibilite{"MembreAssistanceSansServeurInterventions",
                      {true, 1, "AUTRE", true},
                      kTousLesHauts,
                      {"ActionUtilMutualisation"},
                      {"InterventionFacturation1"}},
        CasVisibilite{"Type13",
                      {true, 13, ""},
                      kTousLesHauts,
                      {"ActionEditEtatRecapInventaireBien", "ActionEditEtatRecapAlienation",
                       "ActionPublicationArdelaUnion", "ActionImportKELVRADon", "actNominative"},
                      {"actRGPD"}},
        CasVisibilite{
            "Type16", {true, 16, ""}, kTousLesHauts, {"actRGPD", "actFamille"}, {"ActionImportKELVRADon"}},
        CasVisibilite{"Type8SansComptabilite",
                      {true, 8, ""},
                      Sans(kTousLesHauts, "P&lan"),
                      {"actFamille", "actEtat", "actEditePlanAnterieur", "ActionImportPersonne"},
                      {"PlanEditSimplifie", "PlanEditAnalytiqueLucr", "actNominative", "actRecette",
                       "actGenere", "actPointage", "actPrevisionnel", "ActionUtilitaireGestionImmobilisation",
                       "ActionUtilMutualisation", "ActionAffectionResultat"}},
        CasVisibilite{
            "Type18SeulementRGPD",
            {true, 18, ""},
            {"Base", "Ecrans", "Editio&n", "Action", "Utilitaires", "&Administration", "A Propos ..."},
            {"actRGPD", "ActionOuvrirBase", "ActionQuitterArdela", "AideAPropos"},
            {"actFamille", "ActionFermerBase", "ActionChangerContexte", "actAccueil",
             "ActionMessageAssistance", "ActionImportPersonne"}},
        CasVisibilite{"BaseBrenmoor",
                      {true, 1, TMenusEcran::kSUIDBrenmoor},
                      Avec(kTousLesHauts, "Spécifique"),
                      {kBrenmoor},
                      {}}),
    [](const ::testing::TestParamInfo<CasVisibilite>& cas) { return std::string(cas.param.Nom); });

TEST(MenusEcran, AnAbsentActionIsNeverShownAndAMenuLeftWithoutItemsGoes)
{
    QMainWindow fenetre;
    TMenusEcran menus(fenetre);
    for (const char* nom :
         {"ActionUtilitaireGestionImmobilisation", "ActionUtilitaireEmprunt", "ActionUtilMutualisation",
          "ActionEditEtatRecapInventaireBien", "ActionEditEtatRecapAlienation", "Listedeslieuxdeculte1",
          "ActionPublicationArdelaUnion", "ActionDepenseavecTiers", "ActionTEcranCadrePaiementFacture",
          "ActionAffectionResultat", "actEditePlanAnterieur", "ActionImportKELVRADon", "actFamille"}) {
        // The mark is set before the rule runs and has to outlast it: the calls below recompute
        // visibility and must not bring these actions back.
        menus.SetPresente(menus.Action(nom), false);
    }
    menus.GereVisibiliteMenuByTypeBase({true, 13, ""});
    EXPECT_FALSE(menus.Action("actFamille")->isVisible());
    // An action left present serves as the control: its neighbours' absence must not hide it.
    EXPECT_TRUE(menus.Action("actPersonne")->isVisible());
    // The Type13 case expects this menu shown. Here it has to go because too few of its actions
    // remain present.
    EXPECT_FALSE(menus.Menu(QStringLiteral("Utilitaires"))->menuAction()->isVisible());

    // the bars go with their last item
    menus.GereVisibiliteMenuByTypeBase({true, 8, ""});
    // The window is never shown, so isVisible would be false for every bar. isVisibleTo asks
    // whether the bar would appear if the window did.
    EXPECT_FALSE(menus.Barre("XPBarCompta")->isVisibleTo(&fenetre));
    EXPECT_TRUE(menus.Barre("XPBarFichier")->isVisibleTo(&fenetre));
    menus.GereVisibiliteMenuByTypeBase({true, 1, ""});
    // Going from type 8 back to type 1 checks that a hidden bar returns once it has items again.
    EXPECT_TRUE(menus.Barre("XPBarCompta")->isVisibleTo(&fenetre));
    // Because an unknown name throws, a misspelt one in the lists above fails its test instead of
    // passing as a hidden action.
    EXPECT_THROW(menus.Action("ActionInconnue"), std::exception);
}

TEST(MenusEcran, ThePortalsPagesAreOfferedOnlyWhereThereIsAPortal)
{
    QMainWindow fenetre;
    TMenusEcran menus(fenetre);
    // The same menus go through both states, so the second pass also proves that pages hidden by
    // the first can come back.
    for (const bool portail : {false, true}) {
        EtatMenus etat{true, 1, ""};
        etat.Portail = portail;
        menus.GereVisibiliteMenuByTypeBase(etat);
        for (const char* nom : {"ActionMessageAssistance", "AdminGestionParamDefaut"}) {
            EXPECT_EQ(menus.Action(nom)->isVisible(), portail) << nom;
        }
    }
}

TEST(MenusEcran, TheBillingMenuIsTheSupportStaffsOnly)
{
    QMainWindow fenetre;
    TMenusEcran menus(fenetre);
    // The menu is found through an action whose parent it is. The cast gives null if that parent
    // is not a QMenu, hence the assertion before it is dereferenced.
    const auto* menu = qobject_cast<QMenu*>(menus.Action("KelvrapartirdIntervention1")->parent());
    ASSERT_NE(menu, nullptr);
    // The closing false checks that the menu is withdrawn after having been shown, not merely
    // hidden at the start.
    for (const bool assistance : {false, true, false}) {
        menus.GereVisibiliteMenuByTypeBase({true, 1, "", assistance});
        EXPECT_EQ(menu->menuAction()->isVisible(), assistance);
    }
    menus.GereVisibiliteMenuByTypeBase({false, 0, "", true});
    EXPECT_FALSE(menu->menuAction()->isVisible()) << "no base, no billing";
}

TEST(MenusEcran, TheScreenShortcutsWinOverTheMenuBarMnemonics)
{
    QMainWindow fenetre;
    const TMenusEcran menus(fenetre);
    std::set<QKeySequence> raccourcis;
    for (QAction* action : fenetre.findChildren<QAction*>()) {
        // Empty shortcuts must be skipped: a title without a mnemonic yields an empty sequence
        // too, and would then count as a clash below.
        if (!action->shortcut().isEmpty()) {
            raccourcis.insert(action->shortcut());
        }
    }
    // These two shortcuts are the ones that collide with "Editio&n" (Alt+N) and "&Administration"
    // (Alt+A). Qt treats a key sequence claimed twice as ambiguous, so the titles have to give
    // theirs up.
    EXPECT_EQ(menus.Action("actNominative")->shortcut(), QKeySequence(QStringLiteral("Alt+N")));
    EXPECT_EQ(menus.Action("actMailing")->shortcut(), QKeySequence(QStringLiteral("Alt+A")));
    std::set<QString> mnemoniques;
    // The visibility rule has not been called here, so the titles are checked as the constructor
    // leaves them, hidden items included.
    for (QAction* haut : fenetre.menuBar()->actions()) {
        const QKeySequence mnemonique = QKeySequence::mnemonic(haut->text());
        EXPECT_EQ(raccourcis.count(mnemonique), 0u) << haut->text().toStdString();
        if (!mnemonique.isEmpty()) {
            mnemoniques.insert(mnemonique.toString());
        }
    }
    // the mnemonics that clash with nothing stay
    EXPECT_THAT(mnemoniques, ::testing::UnorderedElementsAre("Alt+L", "Alt+I"));
    // The menu is still looked up by its original title, although the displayed one has lost its
    // ampersand.
    EXPECT_EQ(menus.Menu(QStringLiteral("Editio&n"))->title(), QStringLiteral("Edition"));
}

} // namespace
} // namespace ardela::ui
