/*
 * Builds two context menus for entry controls and keeps them in step with the objects behind them.
 * A click goes to the module or the mode, then Synchronise copies ticks, visibility and label text
 * back, so the state lives there and not in the QAction. The account menu also runs a single-shot
 * timer that leads to JvTimer1Timer. Module and mode are held by reference and must outlive their
 * menus.
 */
#include "ui/accounting/menu_comptes.h"

#include "foundation/core/format_settings.h"
#include "ui/foundation/menu_utils.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QWidget>

namespace ardela::ui {

using accounting::TItemMenuCompte;

namespace {

constexpr int kDelaiFiltrage = 100;

// Opens the menu where the person asked for it.
void OuvreSurDemande(QWidget* controle, QMenu* menu)
{
    // Without this policy Qt does not emit customContextMenuRequested.
    controle->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(controle, &QWidget::customContextMenuRequested, menu,
                     [controle, menu](const QPoint& pos) { menu->popup(controle->mapToGlobal(pos)); });
}

} // namespace

TMenuComptes::TMenuComptes(accounting::TGestionSaisieDM& Module, QWidget* Controle)
    : QObject(Controle), module_(Module), menu_(new QMenu(Controle))
{
    std::map<int, QActionGroup*> groupes;
    for (const auto& definition : accounting::ItemsMenuCompte()) {
        if (definition.SeparateurAvant) {
            separateurs_[definition.Item] = menu_->addSeparator();
        }
        QAction* action = menu_->addAction(QString::fromUtf8(definition.Caption));
        action->setCheckable(true);
        // Group 0 means no group; items with the same other number share one exclusive
        // QActionGroup.
        if (definition.Groupe != 0) {
            auto*& groupe = groupes[definition.Groupe];
            if (groupe == nullptr) {
                groupe = new QActionGroup(menu_);
                groupe->setExclusive(true);
            }
            groupe->addAction(action);
        }
        connect(action, &QAction::triggered, this, [this, item = definition.Item] { Clic(item); });
        actions_[definition.Item] = action;
    }
    OuvreSurDemande(Controle, menu_);
    timer_.setSingleShot(true);
    timer_.setInterval(kDelaiFiltrage);
    connect(&timer_, &QTimer::timeout, this, [this] { module_.JvTimer1Timer(); });
    Synchronise();
    timer_.start();
}

void TMenuComptes::Synchronise()
{
    for (const auto& [item, action] : actions_) {
        // setChecked emits toggled but not triggered, so this does not come back through Clic.
        action->setChecked(module_.Coche(item));
        action->setVisible(module_.ItemVisible(item));
    }
    for (const auto& [item, separateur] : separateurs_) {
        separateur->setVisible(module_.SeparateurVisible(item));
    }
    // Comes last, because it depends on the visibility just set.
    MasqueMenusVides(menu_);
}

void TMenuComptes::EtatChange()
{
    module_.DataSource1StateChange();
    // Starting a running timer restarts it: changes at 0, 40 and 80 ms give one filtering, at
    // about 180 ms.
    timer_.start();
}

void TMenuComptes::Clic(TItemMenuCompte Item)
{
    switch (Item) {
    case TItemMenuCompte::ParNumero:
        module_.Afficherrechercherlescomptesparleurnumro1Click();
        break;
    case TItemMenuCompte::ParIntitule:
        module_.Afficherrechercherlescomptesparleurintitul1Click();
        break;
    default:
        // a click inverts the item's own tick, whatever the group did to it
        module_.UpdateFilterClick(Item);
    }
    // Qt has already flipped the tick by itself before triggered, so the module's answer is put
    // back over it.
    Synchronise();
}

TMenuMontant::TMenuMontant(accounting::TModeSaisieMontant& Mode, QWidget* Montant, QLabel* Label)
    : QObject(Montant), mode_(Mode), menu_(new QMenu(Montant)),
      item_(menu_->addAction(QString::fromUtf8(accounting::TModeSaisieMontant::kItemVirgule))), label_(Label)
{
    item_->setCheckable(true);
    connect(item_, &QAction::triggered, this, [this] {
        mode_.Bascule();
        Synchronise();
    });
    OuvreSurDemande(Montant, menu_);
    Synchronise();
}

void TMenuMontant::Synchronise()
{
    item_->setChecked(mode_.AvecVirgule());
    if (label_ != nullptr) {
        label_->setText(QString::fromStdString(mode_.Libelle(foundation::FrenchFormatSettings())));
        label_->setToolTip(QString::fromStdString(mode_.Hint()));
    }
}

} // namespace ardela::ui
