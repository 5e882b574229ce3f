/*
 * Drives a screen where the rows of one table are typed under their list. The derived screen
 * registers its editors first; OuvreTable then opens the table, binds those editors and attaches
 * the follower, and ConnecteGrille lays the list over the same table. From there, row changes and
 * list moves lead to ActionUpdate, which the derived screen supplies. FermeTable takes it all
 * down, unless the user keeps the row being typed, in which case it raises EAbort and leaves the
 * screen as it was.
 */
#include "ui/members/cadre_table_detail.h"

#include "data/connection/qd_query.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "session/ecrans/controleur_ecran.h"
#include "session/roles/role_comptable.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/perso/perso_editeurs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace ardela::ui {

using data::TDataSetState;
using foundation::Value;

namespace {

bool Demande(const std::string& Question)
{
    // Any answer other than Yes counts as a refusal.
    return foundation::Interaction().MessageDialog({Question,
                                                    foundation::DialogType::Confirmation,
                                                    {foundation::Button::Yes, foundation::Button::No}}) ==
           foundation::Answer::Yes;
}

} // namespace

// Follows the row: each change of its data or state updates the actions; closing over a row
// being typed asks question 103.
class TCadreTableDetail::Suivi : public session::ControleurEcran, private data::TDataLink {
public:
    Suivi(session::IBaseComptable& Base, TCadreTableDetail& Ecran) : ControleurEcran(Base), ecran_(Ecran)
    {
        // table_ must already be set here, so OuvreTable stores the table before it makes this
        // object.
        ecran_.table_->AddDataLink(*this);
    }
    // Reaches the table through the frame, so the follower has to go before table_ is released.
    ~Suivi() override { ecran_.table_->RemoveDataLink(*this); }
    Suivi(const Suivi&) = delete;
    Suivi& operator=(const Suivi&) = delete;

    bool EnSaisie() const override { return ecran_.EnSaisie(); }
    bool EnInsertion() const override { return ecran_.EnInsertion(); }
    // A row in edit or insert counts as modified even if no value has changed yet.
    bool Modifie() const override { return EnSaisie(); }
    bool Valide() override { return ecran_.Valider(); }
    void Annule() override
    {
        ecran_.table_->Cancel();
        ecran_.EffaceMarques();
    }

protected:
    bool AllerA(const session::MouvementListe& Mouvement) override
    {
        auto& table = *ecran_.table_;
        // Last() moves the cursor and the comma expression then yields true; a move to an ID
        // instead reports whether Locate found the row.
        return Mouvement.Dernier ? (table.Last(), true) : table.Locate("ID", {Value(Mouvement.ID)});
    }

private:
    void ActiveChanged(data::TQDCustomDataSet&) override {}
    void DataChanged(data::TQDCustomDataSet& dataSet, int) override
    {
        // Nothing is queued while the table's controls are disabled. The queued call runs from the
        // event loop, once the table has finished its own change, so it may arrive after
        // FermeTable: ActionUpdate must cope with a null table_.
        if (!dataSet.ControlsDisabled()) {
            QMetaObject::invokeMethod(&ecran_, &TCadreTableDetail::ActionUpdate, Qt::QueuedConnection);
        }
    }
    void DataSetDestroyed(data::TQDCustomDataSet&) override {}

    TCadreTableDetail& ecran_;
};

TCadreTableDetail::TCadreTableDetail(QWidget* owner, const char* NomPages) : TFrameCadreDetail(owner)
{
    auto* disposition = new QVBoxLayout(PanelCadreGrille);
    disposition->setContentsMargins(0, 0, 0, 0);
    auto* separation = new QSplitter(Qt::Vertical, PanelCadreGrille);
    disposition->addWidget(separation);
    panelGrille_ = new QWidget(separation);
    panelGrille_->setObjectName(QStringLiteral("PanelCadreGrille"));
    auto* liste = new QVBoxLayout(panelGrille_);
    liste->setContentsMargins(4, 4, 4, 4);
    separation->addWidget(panelGrille_);
    pages_ = new QTabWidget(separation);
    pages_->setObjectName(QString::fromUtf8(NomPages));
    separation->addWidget(pages_);
    separation->setStretchFactor(0, 1);
    separation->setStretchFactor(1, 1);
}

TCadreTableDetail::~TCadreTableDetail()
{
    // Members are destroyed in reverse order of declaration, which would release table_ before the
    // list. The list, the editors' links and the follower are therefore dropped here, while the
    // table is still held.
    FCadreGrille.reset();
    Lie(nullptr);
    suivi_.reset();
}

void TCadreTableDetail::Lie(data::TQDCustomDataSet* Table)
{
    // Reaches only the editors registered so far, so one added after OuvreTable stays without a
    // source. Null unbinds them.
    for (auto* lien : lies_) {
        lien->SetDataSource(Table);
    }
}

QPushButton* TCadreTableDetail::Bouton(QAction* Action, const char* Nom)
{
    auto* b = new QPushButton(Action->text(), PanelBoutton);
    b->setObjectName(QString::fromUtf8(Nom));
    b->setToolTip(Action->toolTip());
    connect(b, &QPushButton::clicked, Action, &QAction::trigger);
    // the button follows its action's state
    connect(Action, &QAction::changed, b, [b, Action] { b->setEnabled(Action->isEnabled()); });
    // The cast is unchecked: PanelBoutton must already carry a QHBoxLayout.
    static_cast<QHBoxLayout*>(PanelBoutton->layout())->addWidget(b);
    return b;
}

bool TCadreTableDetail::EnSaisie() const
{
    return table_ && (table_->State() == TDataSetState::dsEdit || table_->State() == TDataSetState::dsInsert);
}

bool TCadreTableDetail::EnInsertion() const
{
    return table_ && table_->State() == TDataSetState::dsInsert;
}

void TCadreTableDetail::OuvreTable(std::shared_ptr<data::TQDTable> Table)
{
    table_ = std::move(Table);
    if (!table_->Active()) {
        table_->Open();
    }
    Lie(table_.get());
    suivi_ = std::make_unique<Suivi>(*Base(), *this);
}

void TCadreTableDetail::ConnecteGrille(
    TGrilleConfiguration Configuration,
    const std::vector<std::pair<std::string, data::TQDCustomDataSet*>>& Lookups, const std::string& NomVue,
    const std::string& Reglages)
{
    // OuvreTable must have run, since the list is connected to table_ as it stands now. The lookup
    // pointers are dereferenced and may not be null.
    FCadreGrille = std::make_unique<TCadreGrille_ArDeLaFC>(Base(), panelGrille_);
    FCadreGrille->SetConfiguration(Configuration);
    for (const auto& [champ, liste] : Lookups) {
        FCadreGrille->AddLookupField(champ, *liste);
    }
    FCadreGrille->Connect(NomVue, table_.get(), Reglages, false);
    panelGrille_->layout()->addWidget(FCadreGrille.get());
    connect(FCadreGrille->DBView()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        const std::int64_t id = FCadreGrille->FocusedRecordId().ToInt64Or(0);
        // Keeps the table on the row focused in the list. With the table on ID 12, focusing 15
        // locates 15, while focusing 12 again moves nothing. No usable ID gives 0 and is ignored,
        // and a row being typed is not left.
        if (id > 0 && !EnSaisie() && table_->FieldValue("ID").ToInt64Or(0) != id) {
            table_->Locate("ID", {Value(id)});
        }
        ActionUpdate();
    });
}

void TCadreTableDetail::FermeTable(bool Forcee, const std::function<void()>& Libere)
{
    // A call made while a close is already under way returns at once; the guard below lowers the
    // flag on every exit, EAbort included.
    if (FDeconnecting || !Connecter()) {
        return;
    }
    FDeconnecting = true;
    const foundation::ScopeGuard fin([this] { FDeconnecting = false; });
    // A base that is no longer valid closes as if forced. The refusal is raised before anything is
    // freed, so the screen stays usable.
    if (suivi_ && table_->Active() && !suivi_->PeutFermer(Forcee || !Base()->Valide())) {
        throw foundation::EAbort();
    }
    hide();
    FCadreGrille.reset();
    Lie(nullptr);
    suivi_.reset();
    table_.reset();
    // The table and the list are gone by now, so Libere can free the lookups the list used but
    // must not rely on Table().
    Libere();
    EffaceMarques();
    SetConnecter(false);
}

void TCadreTableDetail::Action(const char* Nom, const std::function<void()>& Travail)
{
    // Runs after a failure too. The test covers work that closed the screen itself, where there is
    // nothing left to update.
    const foundation::ScopeGuard fin([this] {
        if (Connecter()) {
            ActionUpdate();
        }
    });
    // EAbort ends the work silently, as when FermeTable is refused; other standard exceptions are
    // shown under Nom.
    try {
        Travail();
    } catch (const foundation::EAbort&) {
    } catch (const std::exception& e) {
        foundation::AfficheException(e, Nom);
    }
}

bool TCadreTableDetail::Marque(const std::vector<members::TErreurChamp>& Erreurs)
{
    EffaceMarques();
    for (const auto& [champ, message] : Erreurs) {
        // A field listed twice keeps its last message. One without a registered editor gets no
        // border, but its message is kept for Erreur and it still counts for the warning.
        erreurs_[champ] = message;
        if (const auto trouve = editeurs_.find(champ); trouve != editeurs_.end()) {
            trouve->second->setToolTip(QString::fromStdString(message));
            trouve->second->setStyleSheet(QStringLiteral("border: 1px solid red;"));
        }
    }
    if (Erreurs.empty()) {
        return false;
    }
    foundation::Interaction().MessageDialog({"Veuillez vérifier les valeurs des champs en erreur.",
                                             foundation::DialogType::Warning,
                                             {foundation::Button::Ok}});
    return true;
}

void TCadreTableDetail::EffaceMarques()
{
    for (const auto& [champ, message] : erreurs_) {
        if (const auto trouve = editeurs_.find(champ); trouve != editeurs_.end()) {
            // Tooltip and style are emptied, not restored, so a registered editor should not rely
            // on its own.
            trouve->second->setToolTip({});
            trouve->second->setStyleSheet({});
        }
    }
    erreurs_.clear();
}

std::string TCadreTableDetail::Erreur(const std::string& Champ) const
{
    const auto trouve = erreurs_.find(Champ);
    return trouve != erreurs_.end() ? trouve->second : std::string();
}

void TCadreTableDetail::Annule(const std::string& Question)
{
    Action("TCadreTableDetail.ActionAnnulerExecute", [&] {
        // The question comes last in the test, so it is put only when there is a row to cancel.
        if (EnSaisie() && Demande(Question)) {
            table_->Cancel();
            EffaceMarques();
        }
    });
}

void TCadreTableDetail::Supprime(const std::string& Question)
{
    Action("TCadreTableDetail.ActionSupprimerExecute", [&] {
        if (table_ && !EnSaisie() && !table_->IsEmpty() && Demande(Question)) {
            table_->Delete();
        }
    });
}

} // namespace ardela::ui
