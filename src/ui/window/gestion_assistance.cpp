#include "ui/window/gestion_assistance.h"

#include "accounting/corrections/correction_compta.h"
#include "foundation/core/error_ardela.h"
#include "foundation/errors/error.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/aide/gestion_aide.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/analyse_bilan_et_cr_form.h"
#include "ui/foundation/run_handler.h"

#include <QAction>
#include <QMenu>

#include <atomic>
#include <string>
#include <utility>

namespace ardela::ui {

namespace {

// Whether a module exists: there is one per process.
std::atomic<bool>& ModuleCree()
{
    static std::atomic<bool> cree{false};
    return cree;
}

void OuvrePageAssistance(const char* page)
{
    if (const auto& site = session::ReglagesAide().AdresseWikiAssistance; !site.empty()) {
        foundation::Interaction().OpenUrl(site + page);
    }
}

} // namespace

TGestionAssistance::TGestionAssistance(std::function<session::IBaseComptable*()> BaseCourante,
                                       QWidget* fenetre)
    : baseCourante_(std::move(BaseCourante)), fenetre_(fenetre)
{
    if (ModuleCree().exchange(true)) {
        throw foundation::Error("[DEV] Seulement une instance de DevModule");
    }
    // The templates hold only the items whose work the program has.
    AssistanceNiveau1 = new QMenu(QStringLiteral("Assistance - niveau 1"));
    AssistanceNiveau1->addSeparator();
    Item(AssistanceNiveau1, "Wiki sur ce menu", &TGestionAssistance::Wikisurcemenu1Click);
    const QString etoiles(72, QLatin1Char('*'));
    AssistanceNiveau1->addAction(etoiles)->setEnabled(false);
    Item(AssistanceNiveau1, "Analyse Bilan/Compte de résultat Kelvra",
         &TGestionAssistance::AnalyseBilanComptedersultat1Click);

    AssistanceNiveau2 = new QMenu(QStringLiteral("Asssitance - niveau 2"));
    AssistanceNiveau2->addSeparator();
    Item(AssistanceNiveau2, "Wiki sur ce menu", &TGestionAssistance::Wikisurcemenu2Click);
    AssistanceNiveau2->addAction(etoiles)->setEnabled(false);
    QMenu* secteur = AssistanceNiveau2->addMenu(QStringLiteral("Secteur"));
    Item(secteur, "Efface les comptes du plan analytique d'un secteur",
         &TGestionAssistance::Effacelescompteduplananalytiquedunsecreur1Click);
    Item(AssistanceNiveau2, "CorrigeSensMontantDansEcriture(FSQLRestMain,FContexte);",
         &TGestionAssistance::CorrigeSensMontantDansEcritureFSQLRestMainFContexte1Click);
}

TGestionAssistance::~TGestionAssistance()
{
    FermeFenetres();
    delete AssistanceNiveau1;
    delete AssistanceNiveau2;
    ModuleCree() = false;
}

QAction* TGestionAssistance::Item(QMenu* Menu, const char* Caption, void (TGestionAssistance::*Handler)())
{
    QAction* item = Menu->addAction(QString::fromUtf8(Caption));
    connect(item, &QAction::triggered, this, [this, Handler] {
        // what the work raises is shown, as for any command of the menus
        RunHandler([this, Handler] { (this->*Handler)(); });
    });
    return item;
}

void TGestionAssistance::AddMenu(QMenu* MenuNiv1, QMenu* MenuNiv2)
{
    if (fIsInitialized) {
        return;
    }
    CopieMenu(AssistanceNiveau1, MenuNiv1, true);
    CopieMenu(AssistanceNiveau2, MenuNiv2, true);
    fIsInitialized = true;
    MenuNiv1->menuAction()->setVisible(true);
    MenuNiv2->menuAction()->setVisible(true);
}

void TGestionAssistance::CopieMenu(QMenu* Source, QMenu* Target, bool Racine)
{
    const auto enfants = Source->actions();
    // the first child of a template is its placeholder; a sub-menu keeps all of its own
    for (qsizetype i = Racine ? 1 : 0; i < enfants.size(); ++i) {
        QAction* enfant = enfants[i];
        QAction* copie = nullptr;
        if (QMenu* sous = enfant->menu()) {
            auto* menu = Target->addMenu(sous->title());
            CopieMenu(sous, menu, false);
            copie = menu->menuAction();
        } else {
            copie = new QAction(enfant->text(), Target);
            copie->setSeparator(enfant->isSeparator());
            copie->setEnabled(enfant->isEnabled());
            // the copy runs the handler of the module's item
            connect(copie, &QAction::triggered, enfant, &QAction::trigger);
            Target->addAction(copie);
        }
        FIgnoreMenu.push_back(copie);
    }
}

void TGestionAssistance::FermeFenetres()
{
    for (const auto& fenetre : std::exchange(fenetres_, {})) {
        delete fenetre.data();
    }
}

void TGestionAssistance::Wikisurcemenu1Click()
{
    OuvrePageAssistance("version:web:menucache:niv1");
}

void TGestionAssistance::Wikisurcemenu2Click()
{
    OuvrePageAssistance("version:web:menucache:niv2");
}

void TGestionAssistance::AnalyseBilanComptedersultat1Click()
{
    if (auto* base = BaseCourante()) {
        fenetres_.emplace_back(TAnalyseBilanEtCR::Execute(*base, fenetre_));
    }
}

void TGestionAssistance::Effacelescompteduplananalytiquedunsecreur1Click()
{
    foundation::Interaction().MessageDialog(
        {"Non utilisable", foundation::DialogType::Information, foundation::kButtonsOk});
}

void TGestionAssistance::CorrigeSensMontantDansEcritureFSQLRestMainFContexte1Click()
{
    if (auto* base = BaseCourante()) {
        accounting::CorrigeSensMontantEcriture(base->RestClient(), base->AnneeExercice());
    }
}

} // namespace ardela::ui
