/*
 * Turns queries into grid rows that drive a form, and gives windows a common way to run their
 * handlers. Charge runs the query, hands the new table to the grid, settles the focused row and
 * calls change_, from which the owner can call Relit to read the full record. Handlers wrapped by
 * Traitant or Action go through Traite, so the actions are re-evaluated after they have run. The
 * entries frame exists only between OuvreCadreEcriture and FermeCadreEcriture.
 */
#include "ui/accounting/editeur_maitre_detail.h"

#include "accounting/immobilisations/arbre_ecriture.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/orm/sql_rest.h"
#include "session/roles/role_comptable.h"
#include "ui/accounting/immobilisation_cadre_ecriture.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/support/menu_aide.h"

#include <QAction>
#include <QBoxLayout>
#include <QItemSelectionModel>
#include <QMenuBar>
#include <QTableView>
#include <QToolButton>

namespace ardela::ui {

ListeMaitreDetail::ListeMaitreDetail(session::IBaseComptable& base, TCadreGrille_ArDeLaFC* grille,
                                     const char* table, const char* disposition, std::function<void()> change,
                                     std::function<void()> changeParLaGrille)
    : base_(base), grille_(grille), table_(table), disposition_(disposition), change_(std::move(change)),
      changeParLaGrille_(std::move(changeParLaGrille))
{}

ListeMaitreDetail::~ListeMaitreDetail() = default;

void ListeMaitreDetail::Charge(const std::string& sql, const std::vector<foundation::Value>& params,
                               std::optional<std::int32_t> numero)
{
    auto table = base_.Connection().CreateMemory(sql, params);
    // The first load connects the grid and the row-change handler; later loads only swap the
    // dataset. Connecting again each time would make the handler run several times for one move.
    if (grille_->DataSet() == nullptr) {
        grille_->Connect(table_, table.get(), disposition_, false);
        QObject::connect(grille_->DBView()->selectionModel(), &QItemSelectionModel::currentRowChanged,
                         grille_, changeParLaGrille_);
    } else {
        grille_->SetDataset(table.get());
    }
    // the grid no longer shows the rows of the former table when it is freed
    donnees_ = std::move(table);
    // A number that no row carries falls back to row 0, so a caller can pass a number that matches
    // nothing to get the first row.
    if (numero && !champs::AllerA(*grille_, "Numero", *numero) && grille_->RecordCount() > 0) {
        grille_->SetFocusedRowIndex(0);
    }
    // Called on an empty result too, so that the owner can clear what it showed for the former
    // rows.
    change_();
}

bool ListeMaitreDetail::Selectionne(std::int32_t numero)
{
    const bool trouve = champs::AllerA(*grille_, "Numero", numero);
    change_();
    return trouve;
}

void ListeMaitreDetail::Relit(data::TSQLRecord& record) const
{
    const auto numero = grille_->FieldValue("Numero");
    if (!numero.IsNull() && grille_->FocusedRecordIndex() >= 0) {
        base_.RestClient().Retrieve("Numero=?", {numero}, record);
    }
}

TEditeurMaitreDetail::TEditeurMaitreDetail(QWidget* owner, session::IBaseComptable& Base, const char* titre)
    : QWidget(owner), FBase(Base), Disposition(new QVBoxLayout(this)), Menus(new QMenuBar(this))
{
    setWindowTitle(QString::fromUtf8(titre));
    Disposition->setMenuBar(Menus);
}

TEditeurMaitreDetail::~TEditeurMaitreDetail() = default;

void TEditeurMaitreDetail::Traite(const std::function<void()>& handler)
{
    RunHandler(handler);
    MetAJourActions();
}

// The returned function holds its own copy of the handler but only a pointer to the window, so it
// must not be called once the window is gone. Action ties it to the window as receiver, which ends
// the connection with it.
std::function<void()> TEditeurMaitreDetail::Traitant(std::function<void()> handler)
{
    return [this, handler = std::move(handler)] { Traite(handler); };
}

QAction* TEditeurMaitreDetail::Action(const char* caption, std::function<void()> handler)
{
    auto* action = new QAction(QString::fromUtf8(caption), this);
    connect(action, &QAction::triggered, this, Traitant(std::move(handler)));
    return action;
}

void TEditeurMaitreDetail::Boutons(QWidget* page, QBoxLayout* disposition,
                                   std::initializer_list<QAction*> actions)
{
    auto* ligne = new QHBoxLayout;
    for (QAction* action : actions) {
        auto* bouton = new QToolButton(page);
        bouton->setDefaultAction(action);
        ligne->addWidget(bouton);
    }
    disposition->addLayout(ligne);
}

TCadreGrille_ArDeLaFC* TEditeurMaitreDetail::Grille(QWidget* page, const char* champs)
{
    auto* grille = new TCadreGrille_ArDeLaFC(&FBase, page);
    grille->SetChampsInitiaux(champs);
    return grille;
}

void TEditeurMaitreDetail::AjouteAide(session::TypeEcranAide ecran)
{
    aide_ = std::make_unique<TMenuAide>(&FBase, Menus->addMenu(QStringLiteral("Aide")), ecran, this);
}

void TEditeurMaitreDetail::OuvreCadreEcriture(QWidget* page, std::optional<std::int32_t> numero,
                                              accounting::TTypeCadreEcriture type)
{
    FermeCadreEcriture();
    cadreEcriture_ = new TCadreEcriture(page, numero, FBase, type);
    cadreEcriture_->FActionList = [this] { MetAJourActions(); };
    cadreEcriture_->VoirMultiligne = VoirMultiligne;
    page->layout()->addWidget(cadreEcriture_);
}

// Deleting the frame also takes it out of the page and its layout. The pointer is reset so that a
// second call does nothing, which lets OuvreCadreEcriture call this whether or not a frame is
// present.
void TEditeurMaitreDetail::FermeCadreEcriture()
{
    delete cadreEcriture_;
    cadreEcriture_ = nullptr;
}

} // namespace ardela::ui
