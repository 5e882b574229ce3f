// The GDPR sub-menu that the person and family screens share: help, the access file, the
// portability file and its import, and the right to be forgotten.
#include "members/rgpd/actions_rgpd.h"
#include "session/aide/gestion_aide.h"
#include "ui/members/cadre_fiche_membre.h"
#include "ui/support/menu_aide.h"

#include <QAction>
#include <QMenu>

namespace ardela::ui {

// Adds nothing without a parent menu or a connected base. It may be called each time the menu is
// built: the actions belong to this widget and are found again by object name.
void TCadreFicheMembre::AddMenuRGPD(QMenu* Parent)
{
    if (Parent == nullptr || Base() == nullptr) {
        return;
    }
    const members::TSujetRGPD Sujet = sujet_;
    const bool personne = Sujet == members::TSujetRGPD::Personne;
    // made once, then shown in the menu each time the screen is
    const auto action = [this](const char* nom, const QString& texte, const std::function<void()>& travail) {
        // The name is the key, so it must be unique among the direct children. For an action found
        // again, the text and handler passed in are ignored; connecting again would run the work
        // several times for one click.
        auto* a = findChild<QAction*>(QString::fromUtf8(nom), Qt::FindDirectChildrenOnly);
        if (a == nullptr) {
            a = new QAction(texte, this);
            a->setObjectName(QString::fromUtf8(nom));
            connect(a, &QAction::triggered, this, travail);
        }
        return a;
    };
    // Turns a piece of work into a click handler run through Action under the given handler name.
    // The base and the current record are read at the click, not when the menu is built, so the
    // work applies to the record then shown.
    const auto lance = [this, Sujet](const char* nom, auto&& travail) {
        return [this, Sujet, nomAction = NomHandler(nom), travail] {
            Action(nomAction.c_str(), [&] {
                members::TActionsRGPD actions(*Base(), Sujet);
                travail(actions, controleur_->IDCourant());
            });
        };
    };
    // Help needs no record, so it does not go through lance.
    QAction* aide = action("actAideRGPD", QStringLiteral("Aide"), [this] {
        // the GDPR page made current for the time of the opening
        const TMenuAide page(Base(), nullptr, session::TypeEcranAide::ea_RGPD);
        TMenuAide::ChargeWikiCourant();
    });
    QAction* acces = action(
        "actExportRGPD_DroitAcces", QStringLiteral("Fichier d'export RGPD (droit à l'accés aux données)"),
        lance("actExportRGPD_DroitAccesExecute",
              [](members::TActionsRGPD& a, std::int64_t id) { a.ExporteDroitAcces(id); }));
    // Only the action and handler names depend on the subject; the work is the same call, with the
    // subject already given to TActionsRGPD.
    QAction* portabilite =
        action(personne ? "actExportRGPD_DroitPortabilite" : "actExportRGPD",
               QStringLiteral("Fichier d'export RGPD (droit à la portabilité)"),
               lance(personne ? "actExportRGPDPortabiliteExecute" : "actExportRGPDExecute",
                     [](members::TActionsRGPD& a, std::int64_t id) { a.ExporteDroitPortabilite(id); }));
    // The current record is ignored here: the import returns the identifier to show. When it
    // returns none, the screen stays on its record.
    QAction* import =
        action("actImportRGPD", QStringLiteral("Import d'un fichier d'export RGPD (droit à la portabilité)"),
               lance("actImportRGPDExecute", [this](members::TActionsRGPD& a, std::int64_t) {
                   if (const auto id = a.ImportePortabilite()) {
                       controleur_->Recharge(*id);
                   }
               }));
    QAction* oubli =
        action("actExportRGPD_DroitOubli", QStringLiteral("Effacement RGPD (droit à l'oubli)"),
               lance("actExportRGPD_DroitOubliExecute", [this](members::TActionsRGPD& a, std::int64_t id) {
                   // The same record is reloaded only if the erasure reports true, since the
                   // fields on screen then no longer match the base.
                   if (a.DroitOubli(id)) {
                       controleur_->Recharge(id);
                   }
               }));
    // The order of the entries comes from the calls below, not from the order in which the actions
    // were created.
    QMenu* menu = AddSousMenu(QStringLiteral("Règlement Général Protection des Données"),
                              QStringLiteral("RGPD"), Parent);
    CreateMenuFromAction(aide, menu);
    AddSeparteur(menu);
    CreateMenuFromAction(acces, menu);
    AddSeparteur(menu);
    CreateMenuFromAction(portabilite, menu);
    CreateMenuFromAction(import, menu);
    AddSeparteur(menu);
    CreateMenuFromAction(oubli, menu);
}

} // namespace ardela::ui
