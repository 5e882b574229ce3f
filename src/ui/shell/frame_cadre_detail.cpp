/*
 * Gives a hosted screen its panels, its validate and cancel actions, its entries in the main
 * window's menus and its handling of Enter and Escape. `SetMenus` and `SetMainGrille` supply what
 * `AddDefaultMenu` works with. The methods that add entries record them through `Enregistre`, so
 * that `removeDefaultMenu` or the destructor can free them. For a key, `AECadreDeailShortCut`
 * first asks whether the focused control needs it, then has the control hand over its value where
 * required, and only then triggers the action.
 */
#include "ui/shell/frame_cadre_detail.h"

#include "foundation/log/ardela_log_manager.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <exception>

namespace ardela::ui {

TDetailAction::TDetailAction(QObject* owner) : QAction(owner)
{
    connect(this, &QAction::triggered, this, [this] { Execute(); });
    // With neither control nor handler yet, the action starts disabled.
    Update();
}

void TDetailAction::SetControl(QWidget* value)
{
    // Drops the watch on the former control, whose destruction would otherwise clear the new one.
    disconnect(destroyed_);
    FControl = value;
    if (value != nullptr) {
        destroyed_ = connect(value, &QObject::destroyed, this, [this] {
            FControl = nullptr;
            Update();
        });
    }
    Update();
}

bool TDetailAction::Execute()
{
    if (onExecute_) {
        onExecute_();
        return true;
    }
    // The control may have been disabled since the last `Update`, so the state is computed again
    // before it is relied on.
    Update();
    if (FControl == nullptr || !isEnabled()) {
        return false;
    }
    FControl->setFocus(Qt::ShortcutFocusReason);
    return true;
}

void TDetailAction::Update()
{
    if (onExecute_) {
        // With a handler the control no longer matters, and the enabled state is left as it is.
        return;
    }
    setEnabled(FControl != nullptr && FControl->isEnabled() && FControl->focusPolicy() != Qt::NoFocus);
}

TFrameCadreDetail::TFrameCadreDetail(QWidget* owner) : QWidget(owner)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->Log(foundation::TSynLogInfo::sllEnter, "TFrameCadreDetail.Create");
    }
    QFont police(QStringLiteral("Arial"));
    police.setPixelSize(11);
    setFont(police);
    PanelCadreGrille = new QWidget(this);
    PanelCadreGrille->setObjectName(QStringLiteral("PanelCadreGrille"));
    PanelBoutton = new QWidget(this);
    PanelBoutton->setObjectName(QStringLiteral("PanelBoutton"));
    // Without this the panel would not paint the background colour set below.
    PanelBoutton->setAutoFillBackground(true);
    QPalette fond = PanelBoutton->palette();
    // 16776176 is the colour as the system stores it, blue first
    fond.setColor(QPalette::Window, QColor(0xF0, 0xFB, 0xFF));
    PanelBoutton->setPalette(fond);
    auto* boutons = new QHBoxLayout(PanelBoutton);
    boutons->setContentsMargins(0, 5, 0, 5);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelCadreGrille, 1);
    layout->addWidget(PanelBoutton);
    ActionValider = new QAction(QStringLiteral("Valider"), this);
    ActionValider->setObjectName(QStringLiteral("ActionValider"));
    ActionValider->setToolTip(QStringLiteral("Enregistrer les modifications"));
    ActionAnnuler = new QAction(QStringLiteral("Annuler"), this);
    ActionAnnuler->setObjectName(QStringLiteral("ActionAnnuler"));
    ActionAnnuler->setToolTip(QStringLiteral("Annuler les modifications"));
}

TFrameCadreDetail::~TFrameCadreDetail()
{
    // what the frame placed under other menus goes with it
    for (auto& objet : FListObj) {
        // A `QPointer` reads null once its object is gone, so an entry freed earlier is not
        // deleted twice.
        delete objet.data();
    }
}

void TFrameCadreDetail::Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec&)
{
    FBase = Base;
}

void TFrameCadreDetail::AddDefaultMenu()
{
    if (FMainGrille != nullptr) {
        FMainGrille->AddMenuEdition(*this, FMenuEdition);
        FMainGrille->AddMenuAction(*this, FMenuAction);
    }
}

void TFrameCadreDetail::removeDefaultMenu()
{
    for (QMenu* menu : {FMenuEdition, FMenuAction}) {
        if (menu == nullptr) {
            continue;
        }
        const auto items = menu->actions();
        menu->clear();
        for (QAction* item : items) {
            if (item->parent() == this || item->parent() == menu) {
                delete item;
            }
        }
        // The emptied menu is greyed out; the next entry added to it enables it again.
        menu->setEnabled(false);
    }
    // Frees what is not a direct item of the two menus: submenus, their contents and the shortcut
    // actions. Items already deleted read as null here.
    for (auto& objet : FListObj) {
        delete objet.data();
    }
    FListObj.clear();
}

void TFrameCadreDetail::AddExceptionReport(std::vector<std::string>&) {}

void TFrameCadreDetail::Enregistre(QObject* objet)
{
    FListObj.emplace_back(objet);
}

std::vector<QObject*> TFrameCadreDetail::ObjetsMenus() const
{
    std::vector<QObject*> objets;
    for (const auto& objet : FListObj) {
        if (objet != nullptr) {
            objets.push_back(objet.data());
        }
    }
    return objets;
}

QAction* TFrameCadreDetail::CreateMenuFromAction(QAction* aAction, QMenu* MenuParent)
{
    MenuParent->setEnabled(true);
    // the item follows its action; freeing the item leaves the action alone
    auto* item = new QAction(aAction->icon(), aAction->text(), this);
    item->setToolTip(aAction->toolTip());
    item->setCheckable(aAction->isCheckable());
    // The shortcut is not copied: with the same key active on both actions, Qt would find it
    // ambiguous and trigger neither.
    const auto recopie = [item, aAction] {
        item->setText(aAction->text());
        item->setEnabled(aAction->isEnabled());
        item->setVisible(aAction->isVisible());
        item->setChecked(aAction->isChecked());
    };
    // `changed` reports later changes only, so the first state is copied by hand.
    recopie();
    connect(aAction, &QAction::changed, item, recopie);
    // A click on a checkable item toggles the item, then the trigger toggles the action: both go
    // from off to on, and `recopie` finds them equal.
    connect(item, &QAction::triggered, aAction, [aAction] { aAction->trigger(); });
    MenuParent->addAction(item);
    Enregistre(item);
    return item;
}

QAction* TFrameCadreDetail::AddSeparteur(QMenu* MenuParent)
{
    MenuParent->setEnabled(true);
    // no text: the styles draw a separator's text as a section title
    auto* item = new QAction(this);
    item->setSeparator(true);
    MenuParent->addAction(item);
    Enregistre(item);
    return item;
}

QMenu* TFrameCadreDetail::AddSousMenu(const QString& Caption, const QString& Hint, QMenu* Parent)
{
    Parent->setEnabled(true);
    auto* menu = new QMenu(Caption, this);
    menu->setToolTip(Hint);
    Parent->addMenu(menu);
    Enregistre(menu);
    return menu;
}

QAction* TFrameCadreDetail::AddDetailAction(const QString& Caption, const QString& Hint, QMenu* MenuParent,
                                            QWidget* Control, const QString& ShortCutText)
{
    MenuParent->setEnabled(true);
    auto* action = new TDetailAction(this);
    action->setText(Caption);
    action->setToolTip(Hint);
    action->setShortcut(QKeySequence::fromString(ShortCutText));
    // The shortcut works only while the focus is inside this frame, so other screens can use the
    // same key.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->SetControl(Control);
    // The menu receives a copy, so the action itself must be attached to the frame for its
    // shortcut to work.
    addAction(action);
    Enregistre(action);
    return CreateMenuFromAction(action, MenuParent);
}

// Copies entry by entry, calling itself for submenus, and returns the last entry made at this
// level. For A, a separator and a submenu holding B, that is the submenu's own action, not B. An
// empty source gives null.
QAction* TFrameCadreDetail::CopieMenu(QMenu* Source, QMenu* Parent)
{
    QAction* dernier = nullptr;
    for (QAction* item : Source->actions()) {
        if (item->menu() != nullptr) {
            QMenu* copie = AddSousMenu(item->text(), item->toolTip(), Parent);
            CopieMenu(item->menu(), copie);
            dernier = copie->menuAction();
        } else if (item->isSeparator()) {
            dernier = AddSeparteur(Parent);
        } else {
            dernier = CreateMenuFromAction(item, Parent);
        }
    }
    return dernier;
}

void TFrameCadreDetail::SetMenus(QMenu* Edition, QMenu* Action)
{
    // The frame fills and empties these menus but does not delete them.
    FMenuEdition = Edition;
    FMenuAction = Action;
}

bool TFrameCadreDetail::ListeDeroulee(QWidget* actif)
{
    if (QApplication::activePopupWidget() != nullptr) {
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(actif)) {
        return combo->view() != nullptr && combo->view()->isVisible();
    }
    if (auto* date = qobject_cast<QDateTimeEdit*>(actif)) {
        return date->calendarPopup() && date->calendarWidget() != nullptr &&
               date->calendarWidget()->isVisible();
    }
    return false;
}

bool TFrameCadreDetail::LaisseEchap(QWidget* actif) const
{
    // The casts give null when no control has the focus, which leaves only the test for an open
    // list.
    const auto* controle = dynamic_cast<const IControleDetail*>(actif);
    return (controle != nullptr && controle->EstEditMontant() && controle->AnnulationPossible()) ||
           ListeDeroulee(actif);
}

bool TFrameCadreDetail::LaisseEntree(QWidget* actif, const QKeyEvent& Key) const
{
    if (qobject_cast<QAbstractButton*>(actif) != nullptr) {
        return true;
    }
    const bool memo =
        qobject_cast<QPlainTextEdit*>(actif) != nullptr || qobject_cast<QTextEdit*>(actif) != nullptr;
    // In a memo plain Enter belongs to the text, while Ctrl+Enter goes on towards validation.
    if (memo && !Key.modifiers().testFlag(Qt::ControlModifier)) {
        return true;
    }
    const auto* controle = dynamic_cast<const IControleDetail*>(actif);
    return (controle != nullptr && controle->EstEditMontant() && controle->ModeExpression()) ||
           ListeDeroulee(actif);
}

// Makes the focused control deliver its value although the focus does not move. `sendEvent`
// returns once the event is processed, so the value is in place before the caller triggers an
// action.
bool TFrameCadreDetail::NotifieSortie(QWidget* actif)
{
    if (actif == nullptr) {
        return true;
    }
    try {
        if (auto* controle = dynamic_cast<IControleDetail*>(actif)) {
            controle->Sortie();
            return true;
        }
        // a plain Qt control hands its value over when it loses the focus
        QFocusEvent sortie(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(actif, &sortie);
        // The control still has the focus, so it is told so again after the simulated exit.
        QFocusEvent retour(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(actif, &retour);
        return true;
    } catch (const std::exception& e) {
        // An exception means that the value was refused: it is logged, and the caller stops
        // without triggering its action.
        if (auto* log = foundation::TArdelaLogManager::Instance()) {
            log->LogActionErreur("TFrameCadreDetail.AECadreDeailShortCut", e);
        }
        return false;
    }
}

void TFrameCadreDetail::AECadreDeailShortCut(QKeyEvent& Key, bool& Handled)
{
    // A screen not connected, or behind another active window such as a dialog, leaves the key
    // alone.
    if (!FConnecter || QApplication::activeWindow() != window()) {
        return;
    }
    QWidget* actif = window()->focusWidget();
    const auto* controle = dynamic_cast<const IControleDetail*>(actif);
    const bool editMontant = controle != nullptr && controle->EstEditMontant();
    if (Key.key() == Qt::Key_Escape && ActionAnnuler->isEnabled()) {
        // An amount editor is not asked for its value on Escape, so a half-typed amount cannot
        // block the cancelling. While it has something to undo it keeps the key; with nothing to
        // undo and no list open, Escape triggers `ActionAnnuler`.
        if (LaisseEchap(actif) || (!editMontant && !NotifieSortie(actif))) {
            return;
        }
        Handled = true;
        ActionAnnuler->trigger();
    } else if ((Key.key() == Qt::Key_Return || Key.key() == Qt::Key_Enter) && ActionValider->isEnabled()) {
        // The order counts: a control that keeps Enter must not get an exit notification.
        // Otherwise its value has to be accepted before `ActionValider` runs, and amount editors
        // are included here, unlike for Escape.
        if (LaisseEntree(actif, Key) || !NotifieSortie(actif)) {
            return;
        }
        Handled = true;
        ActionValider->trigger();
    }
}

} // namespace ardela::ui
