#include "ui/support/menu_aide.h"

#include "foundation/messages/interaction.h"
#include "ui/support/remote_assist_form.h"

#include <QAction>
#include <QMenu>

namespace ardela::ui {

using session::TypeMenuAide;

TMenuAide::TMenuAide(session::IBaseComptable* Base, QMenu* MenuAide, session::TypeEcranAide IdEcran,
                     QWidget* fenetre)
    : fRacineMenuAide(MenuAide), fenetre_(fenetre),
      gestion_(std::make_unique<session::TGestionAide>(Base, MenuAide != nullptr, IdEcran))
{
    CreeItems();
}

TMenuAide::~TMenuAide()
{
    VideItems();
}

void TMenuAide::ReloadItems(session::IBaseComptable* Base, session::TypeEcranAide IdEcran)
{
    VideItems();
    gestion_->ReloadItems(Base, IdEcran);
    CreeItems();
}

void TMenuAide::VideItems()
{
    // the items are this object's: freeing one takes it out of the menu
    while (!items_.empty()) {
        delete items_.back();
        items_.pop_back();
    }
}

void TMenuAide::CreeItems()
{
    if (fRacineMenuAide.isNull()) {
        return;
    }
    const auto& table = gestion_->TableMenu();
    for (std::size_t tag = 0; tag < table.size(); ++tag) {
        const bool separateur = table[tag].TypeMenu == TypeMenuAide::ma_titre;
        // a title written "-" is a plain line: the menu's style would print the dash beside it
        auto* item = new QAction(
            separateur && table[tag].Caption == "-" ? QString() : QString::fromStdString(table[tag].Caption),
            this);
        item->setSeparator(separateur);
        // a page whose site is not set opens nothing: not offered
        item->setVisible(table[tag].TypeMenu != TypeMenuAide::ma_LienWiki || !table[tag].Lien.empty());
        const int index = static_cast<int>(tag);
        item->setData(index);
        connect(item, &QAction::triggered, this, [this, index] { ClicItem(index); });
        fRacineMenuAide->addAction(item);
        items_.push_back(item);
    }
}

void TMenuAide::ClicItem(int Tag)
{
    const auto& table = gestion_->TableMenu();
    if (Tag < 0 || static_cast<std::size_t>(Tag) >= table.size()) {
        return;
    }
    const auto& entree = table[static_cast<std::size_t>(Tag)];
    switch (entree.TypeMenu) {
    case TypeMenuAide::ma_LienWiki:
        if (!entree.Lien.empty()) {
            foundation::Interaction().OpenUrl(entree.Lien);
        }
        break;
    case TypeMenuAide::ma_RemoteAssist:
        TRemoteAssistForm::Execute(fenetre_);
        break;
    default:
        // separators; no item of the other kinds is made
        break;
    }
}

} // namespace ardela::ui
