/*
 * Builds the two menu templates of the support staff, copies them into the main window's menus,
 * and runs the chosen item. A click on a copy triggers the template's own action, whose handler
 * runs under RunHandler, so the templates must live as long as the copies are to work. Some
 * handlers open a window, which is remembered so that it can be closed before the base goes.
 * Others call the support functions through an environment object that gives them the open base,
 * the closing and reopening of the hosted screen, and progress windows. Nothing about the base is
 * kept here: it is asked for again at each run.
 */
#include "ui/window/gestion_assistance.h"

#include "accounting/corrections/correction_compta.h"
#include "foundation/core/error_ardela.h"
#include "foundation/errors/error.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/aide/gestion_aide.h"
#include "session/base/base.h"
#include "session/mail/relais_mail.h"
#include "session/roles/role_comptable.h"
#include "support/assistance/commande_assistance.h"
#include "support/assistance/plans_assistance.h"
#include "support/audit/audit_base.h"
#include "ui/accounting/analyse_bilan_et_cr_form.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/support/requete_sql_form.h"
#include "ui/window/ecran_ardela.h"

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
    // A local static is initialised at the first call, whichever thread makes it, so the flag does
    // not depend on the order in which the program's globals are built.
    static std::atomic<bool> cree{false};
    return cree;
}

// Does nothing while no wiki address is set. The page name is appended as it is, without a
// separator, so the setting must already end with the one it needs.
void OuvrePageAssistance(const char* page)
{
    if (const auto& site = session::ReglagesAide().AdresseWikiAssistance; !site.empty()) {
        foundation::Interaction().OpenUrl(site + page);
    }
}

// The main window the items run from: its open base, its screen, its progress windows.
class EnvironnementFenetre : public support::IEnvironnementAssistance {
public:
    // Built while the module's constructor is still running, so it may only keep the reference
    // here and must not call the module yet.
    EnvironnementFenetre(TGestionAssistance& module, QWidget* fenetre) : module_(module), fenetre_(fenetre) {}

    // Null both when no base is open and when the open one is not a session::TBase; callers have
    // this single test for the two cases.
    session::TBase* BaseCourante() override { return dynamic_cast<session::TBase*>(module_.BaseCourante()); }
    void FermeEcran() override
    {
        // A module hosted by another kind of widget gets a null cast, and the request is then
        // dropped without an error.
        if (auto* ecran = qobject_cast<TEcranArDeLa*>(fenetre_)) {
            ecran->FermeEcran();
        }
    }
    bool BeginFermeEcran() override
    {
        // The test comes before the bracket is opened: on false nothing was counted in the window,
        // so no RouvreEcran may follow. On true the bracket stays open until RouvreEcran ends it.
        if (BaseCourante() == nullptr) {
            return false;
        }
        if (auto* ecran = qobject_cast<TEcranArDeLa*>(fenetre_)) {
            ecran->BeginFermeEcran(true);
        }
        return true;
    }
    void RouvreEcran() override
    {
        if (auto* ecran = qobject_cast<TEcranArDeLa*>(fenetre_)) {
            ecran->EndFermeEcran();
        }
    }
    std::shared_ptr<foundation::TProgress> OuvreProgress(const std::string& titre) override
    {
        auto fenetre = std::make_shared<TFormProgress>(fenetre_);
        fenetre->SetTitre(ToQString(titre));
        fenetre->show();
        // The result points to the progress object but shares ownership of the whole window. The
        // window thus stays up until the last copy of this pointer is released, and the caller
        // needs to know nothing of it.
        return {fenetre, &fenetre->Progress()};
    }

private:
    TGestionAssistance& module_;
    QWidget* fenetre_;
};

} // namespace

TGestionAssistance::TGestionAssistance(std::function<session::IBaseComptable*()> BaseCourante,
                                       QWidget* fenetre)
    : baseCourante_(std::move(BaseCourante)), fenetre_(fenetre),
      environnement_(std::make_unique<EnvironnementFenetre>(*this, fenetre))
{
    // Reads and sets the flag in one step, so two constructions cannot both see false. The throw
    // comes before the menus are made, and since the destructor does not run for a failed
    // construction, the flag of the first module stays set.
    if (ModuleCree().exchange(true)) {
        throw foundation::Error("[DEV] Seulement une instance de DevModule");
    }
    // The templates hold only the items whose work the program has.
    AssistanceNiveau1 = new QMenu(QStringLiteral("Assistance - niveau 1"));
    // This separator is the placeholder that CopieMenu skips at the root. Without it the first
    // real item would be missing from the main window's menu.
    AssistanceNiveau1->addSeparator();
    Item(AssistanceNiveau1, "Wiki sur ce menu", &TGestionAssistance::Wikisurcemenu1Click);
    // A row of 72 asterisks used as a visual rule; it is disabled so that it cannot be chosen, and
    // CopieMenu carries that state over to the copy.
    const QString etoiles(72, QLatin1Char('*'));
    AssistanceNiveau1->addAction(etoiles)->setEnabled(false);
    Item(AssistanceNiveau1, "Audit complet de la base : résultats par mail",
         &TGestionAssistance::Auditduplancomptableofficiel1Click);
    AssistanceNiveau1->addSeparator();
    Item(AssistanceNiveau1, "Efface les plans officiel utilisateurs (exercice courant) et les reconstruit",
         &TGestionAssistance::EffacePlanOfficielUserexercicecourantetlerenconstruittoutuser1Click);
    Item(AssistanceNiveau1, "Efface le plan INTERNE des utilisateurs (exercice courant) et le reconstruit",
         &TGestionAssistance::miEffacePlanInterneUserClick);
    Item(AssistanceNiveau1,
         "Efface les plans ANALYTIQUES (1, 2 et 3) des utilisateurs (exercice courant) et les reconstruits",
         &TGestionAssistance::miEffacePlanAnaUserClick);
    AssistanceNiveau1->addSeparator();
    Item(AssistanceNiveau1, "Analyse Bilan/Compte de résultat Kelvra",
         &TGestionAssistance::AnalyseBilanComptedersultat1Click);

    AssistanceNiveau2 = new QMenu(QStringLiteral("Asssitance - niveau 2"));
    AssistanceNiveau2->addSeparator();
    Item(AssistanceNiveau2, "Wiki sur ce menu", &TGestionAssistance::Wikisurcemenu2Click);
    AssistanceNiveau2->addAction(etoiles)->setEnabled(false);
    Item(AssistanceNiveau2, "Requetteur SQL", &TGestionAssistance::RequetteurSQLClick);
    AssistanceNiveau2->addSeparator();
    // A nested menu has no placeholder of its own: CopieMenu copies its children from the first
    // one.
    QMenu* secteur = AssistanceNiveau2->addMenu(QStringLiteral("Secteur"));
    Item(secteur, "Efface les comptes du plan analytique d'un secteur",
         &TGestionAssistance::Effacelescompteduplananalytiquedunsecreur1Click);
    Item(AssistanceNiveau2, "CorrigeSensMontantDansEcriture(FSQLRestMain,FContexte);",
         &TGestionAssistance::CorrigeSensMontantDansEcritureFSQLRestMainFContexte1Click);
    AssistanceNiveau2->addSeparator();
    Item(AssistanceNiveau2,
         "Efface le plan comptable OFFICIEL de l'exercice courant et reprends celui du n-1",
         &TGestionAssistance::RecopiePlanNMoins1Click);
    Item(AssistanceNiveau2,
         "Efface le plan comptable OFFICIEL de l'exercice courant et reprends celui du n+1",
         &TGestionAssistance::RecopiePlanNPlus1Click);
    Item(AssistanceNiveau2, "Efface le plan comptable INTERNE de l'exercice courant et reprends celui du n-1",
         &TGestionAssistance::EffaceleplancomptableINTERNEdelexercicecourantetreprendsce1Click);
    Item(AssistanceNiveau2,
         "Efface le plan comptable ANALYTIQUE 1 de l'exercice courant etr reprends celui du n-1",
         &TGestionAssistance::RecopieAna1Click);
    Item(AssistanceNiveau2,
         "Efface le plan comptable ANALYTIQUE 2 de l'exercice courant etr reprends celui du n-1",
         &TGestionAssistance::RecopieAna2Click);
    Item(AssistanceNiveau2,
         "Efface le plan comptable ANALYTIQUE 3 de l'exercice courant etr reprends celui du n-1",
         &TGestionAssistance::RecopieAna3Click);
}

// Closes the opened windows first, while the rest of the module still exists. The templates were
// made without a parent, so they are deleted by hand. The flag is released last, after which
// another module can be made.
TGestionAssistance::~TGestionAssistance()
{
    FermeFenetres();
    delete AssistanceNiveau1;
    delete AssistanceNiveau2;
    ModuleCree() = false;
}

// The module is the context of the connection, so the handler can no longer be called once the
// module is destroyed.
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
    // The flag ignores the arguments: after the first call, other menus passed here stay as they
    // are. Filling the same menus twice would double every item.
    if (fIsInitialized) {
        return;
    }
    CopieMenu(AssistanceNiveau1, MenuNiv1, true);
    CopieMenu(AssistanceNiveau2, MenuNiv2, true);
    fIsInitialized = true;
    MenuNiv1->menuAction()->setVisible(true);
    MenuNiv2->menuAction()->setVisible(true);
}

// Walks the template in order and rebuilds each entry in the target, calling itself for sub-menus.
// Text, separator and enabled state are read once, so a later change to the template does not
// reach a copy already made.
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
        // Separators and sub-menu entries are recorded too; the entries of a sub-menu come before
        // the sub-menu's own, because the recursion has already returned.
        FIgnoreMenu.push_back(copie);
    }
}

// The list is emptied before the first deletion, so a call made again during a deletion finds
// nothing left to delete. A window that was already destroyed has left a null pointer, and
// deleting null has no effect.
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
        // Remembered so that FermeFenetres can close it before the base it works on goes.
        fenetres_.emplace_back(TAnalyseBilanEtCR::Execute(*base, fenetre_));
    }
}

void TGestionAssistance::Auditduplancomptableofficiel1Click()
{
    if (auto* base = environnement_->BaseCourante()) {
        // The progress window and the mail relay are locals: both go when the handler ends, also
        // when the audit throws, and RunHandler then deals with the error.
        TFormProgress fenetre(fenetre_);
        fenetre.SetTitre(QStringLiteral("Chargement en cours, veuillez patienter ..."));
        fenetre.show();
        session::TEnvoiMailAssistanceParRelais relais;
        support::AuditCompletBase(*base, relais, &fenetre.Progress());
    }
}

void TGestionAssistance::RequetteurSQLClick()
{
    OuvreConsoleSQL();
}

void TGestionAssistance::OuvreConsoleSQL()
{
    // Needs a session::TBase, hence the environment's cast rather than the module's own
    // BaseCourante. Without one, no console opens.
    if (auto* base = environnement_->BaseCourante()) {
        fenetres_.emplace_back(TRequetteSQL::Connect(*base, fenetre_));
    }
}

void TGestionAssistance::EffacePlanOfficielUserexercicecourantetlerenconstruittoutuser1Click()
{
    support::EffacePlanOfficielUser(*environnement_);
}

void TGestionAssistance::miEffacePlanInterneUserClick()
{
    support::EffacePlanInterneUser(*environnement_);
}

void TGestionAssistance::miEffacePlanAnaUserClick()
{
    support::EffacePlanAnaUser(*environnement_);
}

void TGestionAssistance::RecopiePlanNMoins1Click()
{
    // The last argument is the offset from the current fiscal year to the year copied: -1 takes
    // n-1, and 1, in the next handler, takes n+1.
    support::RecopiePlanOfficiel(*environnement_, -1);
}

void TGestionAssistance::RecopiePlanNPlus1Click()
{
    support::RecopiePlanOfficiel(*environnement_, 1);
}

void TGestionAssistance::EffaceleplancomptableINTERNEdelexercicecourantetreprendsce1Click()
{
    support::RecopiePlanInterne(*environnement_);
}

void TGestionAssistance::RecopieAna1Click()
{
    // Here the number chooses which of the analytical plans 1 to 3 is replaced; it is not a year
    // offset as in RecopiePlanOfficiel.
    support::RecopiePlanAnalytique(*environnement_, 1);
}

void TGestionAssistance::RecopieAna2Click()
{
    support::RecopiePlanAnalytique(*environnement_, 2);
}

void TGestionAssistance::RecopieAna3Click()
{
    support::RecopiePlanAnalytique(*environnement_, 3);
}

void TGestionAssistance::Effacelescompteduplananalytiquedunsecreur1Click()
{
    // Only tells the user that the item cannot be used; no data is touched.
    foundation::Interaction().MessageDialog(
        {"Non utilisable", foundation::DialogType::Information, foundation::kButtonsOk});
}

void TGestionAssistance::CorrigeSensMontantDansEcritureFSQLRestMainFContexte1Click()
{
    // Limited to the fiscal year of the open base. It goes straight to the base's REST client,
    // without the environment, so the hosted screen is not closed around it.
    if (auto* base = BaseCourante()) {
        accounting::CorrigeSensMontantEcriture(base->RestClient(), base->AnneeExercice());
    }
}

} // namespace ardela::ui
