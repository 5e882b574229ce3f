// Every screen of the menus opened in a main window of 1280 x 800 on the demonstration base: the
// screen asks no more room than the window has, so nothing of it is cut on the right or below.
#include "ui/accounting/multi_ligne.h"
#include "ui/members/cadre_mailing_detail.h"
#include "ui/members/cadre_table_detail.h"
#include "ui/session/session_startup_fixture.h"
#include "ui/shell/frame_cadre_detail.h"
#include "ui/startup/session_startup.h"
#include "ui/widgets/frm_rv_simple_editor.h"
#include "ui/window/ecran_ardela.h"
#include "ui/window/menus_ecran.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace ardela::ui {
namespace {

using namespace login_steps;

// The widgets that ask more width than `largeur`, the deepest first: what makes a screen too wide.
std::string TropLarges(const QWidget& racine, int largeur, int profondeur = 0)
{
    std::string texte;
    for (const auto* enfant : racine.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        texte += TropLarges(*enfant, largeur, profondeur + 1);
    }
    const QSize demande = racine.minimumSizeHint().expandedTo(racine.minimumSize());
    if (demande.width() > largeur) {
        texte += std::string(static_cast<std::size_t>(profondeur), ' ') + racine.metaObject()->className() +
                 " " + racine.objectName().toStdString() + " " + std::to_string(demande.width()) +
                 (racine.isHidden() ? " hidden\n" : "\n");
    }
    return texte;
}

class DispositionEcransTest : public LocalServerStartupTest {};

TEST_F(DispositionEcransTest, EveryScreenOfTheMenusFitsAWindowOf1280By800)
{
    FabriqueCadres fabrique;
    RegisterProgramScreens(fabrique);
    auto fenetre = FenetreSurDemo("marie@exemple.fr", "mot de passe", std::move(fabrique));
    fenetre->resize(1280, 800);
    // the mailing screen's page "Texte" opens its editor at once: closed as it shows
    QTimer fermeEditeur;
    QObject::connect(&fermeEditeur, &QTimer::timeout, [] {
        if (auto* editeur = qobject_cast<TfrmRVSimpleEditor*>(QApplication::activeModalWidget())) {
            editeur->reject();
        }
    });
    fermeEditeur.start(0);
    const auto verifie = [&fenetre](const char* etape) {
        SCOPED_TRACE(etape);
        QApplication::processEvents();
        const QSize demande = fenetre->minimumSizeHint().expandedTo(fenetre->minimumSize());
        EXPECT_LE(demande.width(), 1280) << TropLarges(*fenetre, 1000);
        EXPECT_LE(demande.height(), 800);
        EXPECT_EQ(fenetre->size(), QSize(1280, 800));
    };
    // the entries of the menu "Ecrans" that the demonstration base offers and that open a screen
    // ("actGenere" asks its dialog first)
    for (const char* action :
         {"actAccueil", "actFamille", "actPersonne", "actGroupe", "actMailing", "actNominative", "actRecette",
          "actDepense", "actVirement", "actMultiLigne", "actEcriture", "actPrevisionnel", "actPointage",
          "actTache", "actEtat", "actTableau", "actPointeuse", "actRGPD", "ActCalendrier"}) {
        SCOPED_TRACE(action);
        fenetre->resize(1280, 800);
        QAction* menu = fenetre->Menus().Action(action);
        ASSERT_NE(menu, nullptr);
        if (!menu->isVisible()) {
            continue;
        }
        menu->trigger();
        QApplication::processEvents();
        ASSERT_NE(fenetre->CadreEnCours(), nullptr);
        verifie("ouvert");
        // the kind of a new multi-line entry, which its dialog asks
        if (auto* multiligne = dynamic_cast<TMultiLigne*>(fenetre->CadreEnCours())) {
            multiligne->ChoixType = [](const std::string&, foundation::TMultiLigneTypeOption) {
                return std::optional<foundation::TMultiLigneType>(
                    foundation::TMultiLigneType::MultiLigneClassique);
            };
        }
        // a new row shows the screen's detail
        for (auto* bouton : fenetre->CadreEnCours()->findChildren<QPushButton*>()) {
            if (bouton->text() == QStringLiteral("Nouveau") && bouton->isVisible() && bouton->isEnabled()) {
                QTest::mouseClick(bouton, Qt::LeftButton);
                verifie("Nouveau");
                // each page of the detail in its turn, the pages made on first showing included
                for (auto* pages : fenetre->CadreEnCours()->findChildren<QTabWidget*>()) {
                    for (int page = 0; page < pages->count(); ++page) {
                        if (pages->isVisible() && pages->isTabVisible(page)) {
                            pages->setCurrentIndex(page);
                            verifie(pages->tabText(page).toUtf8().constData());
                        }
                    }
                }
                break;
            }
        }
        for (auto* bouton : fenetre->CadreEnCours()->findChildren<QPushButton*>()) {
            if (bouton->text() == QStringLiteral("Annuler") && bouton->isVisible() && bouton->isEnabled()) {
                // these screens ask before they drop what is typed
                // (the mailing screen's "Annuler" asks nothing)
                if (dynamic_cast<TCadreTableDetail*>(fenetre->CadreEnCours()) != nullptr &&
                    dynamic_cast<TCadreMailingDetail*>(fenetre->CadreEnCours()) == nullptr) {
                    interaction_.QueueAnswer(foundation::Answer::Yes);
                }
                QTest::mouseClick(bouton, Qt::LeftButton);
                break;
            }
        }
    }
}

} // namespace
} // namespace ardela::ui
