/*
 * Gives the accounting entry screens their shared behaviour: buttons tied to actions, work run
 * with the screen disabled, and redraws that follow a table. Rafraichit is reached by two paths,
 * the end of an Action and the Suivi object, which listens to the followed table between Suit and
 * NeSuitPlus. The derived screen supplies the controller, the table and the list, and the
 * controller is asked for anew at each use because it may be null.
 */
#include "ui/accounting/cadre_saisie.h"

#include "data/datasets/qd_custom_dataset.h"
#include "foundation/core/scope_guard.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/ecrans/controleur_ecran.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/support/menu_aide.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace ardela::ui {

// The log manager takes the failure when there is one; the direct display is the fallback, so a
// failure goes one way or the other, not both.
void SignaleEchec(const std::string& nom, const std::exception& e)
{
    if (auto* log = foundation::TArdelaLogManager::Instance()) {
        log->LogActionErreur(nom, e);
    } else {
        foundation::AfficheException(e);
    }
}

void OuvreFichierLocal(const std::string& chemin)
{
    if (!chemin.empty()) {
        foundation::Interaction().OpenUrl(
            QUrl::fromLocalFile(QString::fromStdString(chemin)).toString().toStdString());
    }
}

QLabel* EtiquetteChamp(const QString& texte, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Ties its own lifetime to the following of one table: the constructor attaches, the destructor
// detaches. The table must outlive it, since the destructor still uses the reference.
class TCadreSaisie::Suivi : private data::TDataLink {
public:
    Suivi(TCadreSaisie& ecran, data::TQDCustomDataSet& table, std::function<bool()> enPause,
          std::function<void(data::TQDCustomDataSet&, int)> champ)
        : ecran_(ecran), table_(table), enPause_(std::move(enPause)), champ_(std::move(champ))
    {
        table_.AddDataLink(*this);
        // This assignment takes over the table's AfterScroll handler, and the destructor empties
        // it. A scroll is ignored while the table's controls are disabled, as in a bulk change, or
        // while the pause test returns true.
        table_.AfterScroll = [this](data::TQDCustomDataSet& t) {
            if (!t.ControlsDisabled() && !(enPause_ && enPause_())) {
                ecran_.Rafraichit();
            }
        };
    }
    ~Suivi() override
    {
        table_.AfterScroll = {};
        table_.RemoveDataLink(*this);
    }
    // The table and the scroll handler both hold the address of this object, so a copy would not
    // be attached.
    Suivi(const Suivi&) = delete;
    Suivi& operator=(const Suivi&) = delete;

private:
    void ActiveChanged(data::TQDCustomDataSet&) override { ecran_.Rafraichit(); }
    void DataChanged(data::TQDCustomDataSet& dataSet, int field) override
    {
        if (!dataSet.ControlsDisabled()) {
            // The field handler runs before the refresh so that whatever it alters is already
            // drawn. The pause test is not consulted here; it holds back scrolls only.
            if (champ_) {
                champ_(dataSet, field);
            }
            ecran_.Rafraichit();
        }
    }
    void DataSetDestroyed(data::TQDCustomDataSet&) override {}

    TCadreSaisie& ecran_;
    data::TQDCustomDataSet& table_;
    std::function<bool()> enPause_;
    std::function<void(data::TQDCustomDataSet&, int)> champ_;
};

TCadreSaisie::TCadreSaisie(QWidget* owner, const char* nom, int messageMouvement)
    : TFrameCadreDetail(owner), nom_(nom), messageMouvement_(messageMouvement)
{
    // The cast is unchecked: the base class must have given PanelBoutton a horizontal layout.
    static_cast<QHBoxLayout*>(PanelBoutton->layout())->setContentsMargins(6, 5, 6, 5);
}

// Defined here because Suivi is complete only in this source, and unique_ptr needs the full type
// to delete it.
TCadreSaisie::~TCadreSaisie() = default;

void TCadreSaisie::Charge(std::int64_t Numero)
{
    if (auto* controleur = ControleurSaisie()) {
        controleur->Charge(Numero);
    }
}

bool TCadreSaisie::event(QEvent* e)
{
    if (e->type() == static_cast<QEvent::Type>(messageMouvement_)) {
        if (ControleurSaisie() != nullptr && Connecter()) {
            Action(nom_ + ".WMMouvement", [this] {
                ControleurSaisie()->TraiteMouvements();
                if (CadreGrille() != nullptr && !TableSaisie().IsEmpty()) {
                    CadreGrille()->AllerAIndex(TableSaisie().FieldValue("ID"));
                }
            });
        }
        // The request counts as handled even when the screen has no controller or is not
        // connected.
        return true;
    }
    return TFrameCadreDetail::event(e);
}

void TCadreSaisie::Action(const std::string& nom, const std::function<void()>& travail)
{
    if (ControleurSaisie() == nullptr) {
        return;
    }
    setEnabled(false);
    // Declared before the try block, the guard runs after the catch clauses: a failure is reported
    // while the screen is still disabled, then the screen is enabled and redrawn on success and
    // failure alike.
    const foundation::ScopeGuard reactive([this] {
        setEnabled(true);
        Rafraichit();
    });
    try {
        travail();
    } catch (const foundation::EAbort&) {
        // the engine told the person already
    } catch (const std::exception& e) {
        SignaleEchec(nom, e);
    }
}

QAction* TCadreSaisie::CreeAction(const QString& caption, const QString& hint, const QString& raccourci)
{
    auto* action = new QAction(caption, this);
    action->setToolTip(hint);
    if (!raccourci.isEmpty()) {
        action->setShortcut(QKeySequence(raccourci));
        // The shortcut answers only while the focus is in this screen or its children, which
        // requires the action to be added to the widget as well.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    return action;
}

QPushButton* TCadreSaisie::Bouton(const QString& texte, QAction* action)
{
    auto* b = new QPushButton(texte, PanelBoutton);
    PanelBoutton->layout()->addWidget(b);
    if (action != nullptr) {
        connect(b, &QPushButton::clicked, action, &QAction::trigger);
    }
    return b;
}

QPushButton* TCadreSaisie::BoutonEffacer(QAction* supprimer, QAction* restaurer)
{
    auto* b = Bouton(QStringLiteral("Effacer"), nullptr);
    // The choice is made at each click, so one button follows the state of the current row.
    connect(b, &QPushButton::clicked, this, [this, supprimer, restaurer] {
        (ControleurSaisie() != nullptr && BoutonRestaurer() ? restaurer : supprimer)->trigger();
    });
    return b;
}

QPushButton* TCadreSaisie::BoutonAide()
{
    auto* b = Bouton(QStringLiteral("Aide"), nullptr);
    connect(b, &QPushButton::clicked, this, [] { TMenuAide::ChargeWikiCourant(); });
    return b;
}

void TCadreSaisie::FinBoutonsGauche()
{
    // Buttons added after this call land on the right of the bar.
    static_cast<QHBoxLayout*>(PanelBoutton->layout())->addStretch();
}

void TCadreSaisie::Suit(data::TQDCustomDataSet& table, std::function<bool()> enPause,
                        std::function<void(data::TQDCustomDataSet&, int)> champ)
{
    suivi_ = std::make_unique<Suivi>(*this, table, std::move(enPause), std::move(champ));
}

void TCadreSaisie::NeSuitPlus()
{
    suivi_.reset();
}

} // namespace ardela::ui
