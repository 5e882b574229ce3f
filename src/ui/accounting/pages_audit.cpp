/*
 * Shows the audit trail, ledger lines and generation messages of one row in three tabs. Rafraichit
 * does the work for the tab on display only, so the owner has to call it again when the row or the
 * tab changes. The history frame and the ledger grid are built once and then reused, while the
 * messages frame is rebuilt on each refresh.
 */
#include "ui/accounting/pages_audit.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_connection_datasets.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/accounting/log_generation_frame.h"
#include "ui/data/record_change_frame.h"
#include "ui/lists/cadre_grille_ardela_fc.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace ardela::ui {

using foundation::Value;

PagesAudit::PagesAudit(session::IBaseComptable& Base, const std::string& Table, bool ToutesAnnees,
                       QWidget* parent)
    : QObject(parent), base_(Base), table_(Table), toutesAnnees_(ToutesAnnees)
{
    pgcAudit_ = new QTabWidget(parent);
    pgcAudit_->setObjectName(QStringLiteral("pgcAudit"));
    const auto page = [this](const QString& titre, const char* nom) {
        auto* p = new QWidget(pgcAudit_);
        p->setObjectName(QString::fromUtf8(nom));
        new QVBoxLayout(p);
        pgcAudit_->addTab(p, titre);
        return p;
    };
    // The order of these three calls fixes the tab indexes; Rafraichit relies on Messages being
    // tab 2.
    pageHistorique_ = page(QStringLiteral("Historique"), "TSHistorique");
    pageEcritures_ = page(QStringLiteral("Ecritures"), "tsEcriture");
    pageMessages_ = page(QStringLiteral("Messages"), "tsMessage");
}

// Defined here, where the grid's full type is known, because the header only declares it and a
// unique_ptr needs the full type to delete it.
PagesAudit::~PagesAudit() = default;

void PagesAudit::Rafraichit(const Etat& E)
{
    // Done before the current page is read, so that a change of tab caused by hiding Messages is
    // taken into account.
    pgcAudit_->setTabVisible(2, E.Messages);
    QWidget* page = pgcAudit_->currentWidget();
    if (page == pageHistorique_) {
        if (historique_ == nullptr) {
            historique_ = new TRecordChangeFrame(pageHistorique_, base_);
            historique_->SetTableName(table_);
            historique_->SetAllExercice(toutesAnnees_);
            pageHistorique_->layout()->addWidget(historique_);
        }
        // the same number again forces a reload
        if (historique_->id() == E.ID) {
            historique_->SetId(0);
        }
        historique_->SetId(E.ID);
    } else if (page == pageEcritures_) {
        if (!grilleEcriture_) {
            ecriture_ = data::CreateTable(base_.Connection(), "Ecriture", "Exercice=:exo",
                                          {Value(base_.AnneeExercice())});
            grilleEcriture_ = std::make_unique<TCadreGrille_ArDeLaFC>(&base_, pageEcritures_);
            grilleEcriture_->SetConfiguration(TGrilleConfiguration::gcEcriture);
            grilleEcriture_->SetExportDirDefault(base_.Fichiers().CheminExportDefault());
            grilleEcriture_->SetChampsInitiaux(
                "Numero,DateOperation,Compte,Libelle,MontantDebit,MontantCredit,Journal");
            pageEcritures_->layout()->addWidget(grilleEcriture_.get());
            // The grid gets a plain pointer to the table. Since grilleEcriture_ is declared after
            // ecriture_, it is destroyed first and does not outlive its data.
            grilleEcriture_->Connect("ecriture", ecriture_.get(), "CadreEcriture_Ecriture", false);
        }
        ecriture_->Refresh();
        ecriture_->SetFilter(E.FiltreEcritures);
        ecriture_->SetFiltered(true);
    } else if (page == pageMessages_ && E.Messages) {
        // The frame receives its filter in its constructor, so a new row means a new frame. The
        // old one is deleted first, otherwise frames would pile up in the layout.
        for (auto* ancien : pageMessages_->findChildren<TLogGenerationFrame*>(Qt::FindDirectChildrenOnly)) {
            delete ancien;
        }
        // The two values are positional: year first, then sector, as FiltreMessages expects them.
        auto* cadre =
            new TLogGenerationFrame(base_, {Value(base_.AnneeExercice()), Value(base_.SecteurCourant())},
                                    E.FiltreMessages, pageMessages_);
        pageMessages_->layout()->addWidget(cadre);
    }
}

} // namespace ardela::ui
