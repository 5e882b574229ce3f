/*
 * Lets the user put a person in a group or edit such an inscription, including its optional
 * validity period. TBDInscriptionGroupe puts the module's inscription dataset in insert or edit,
 * and its widgets then write straight into that record until PostInscription saves it or
 * CancelInscription drops it. TFrameDuree holds the period and works both ways: dates read from
 * the dataset become a kind and a count, while a changed kind, count or start becomes a new end
 * date. The FUpdating counters stop one direction from setting off the other, and fini_ stops
 * writes by the dialog once the record is saved or cancelled.
 */
#include "ui/members/inscription_groupe.h"

#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/gestion_erreur.h"
#include "members/groupes/periode_groupe.h"
#include "ui/perso/perso_editeurs.h"
#include "ui/widgets/grid_dataset_model.h"
#include "ui/widgets/vortan_group_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace ardela::ui {

using foundation::TGenrePeriode;
using foundation::Value;

// Shows the end again and the period when a date of the inscription changes from elsewhere.
class TFrameDuree::Suivi : private data::TDataLink {
public:
    // Registers with the dataset for as long as this object lives. The destructor uses the
    // reference again, so the dataset has to outlive it, or the frame must first be given another
    // source.
    Suivi(TFrameDuree& Frame, data::TQDCustomDataSet& DataSet) : frame_(Frame), dataSet_(DataSet)
    {
        dataSet_.AddDataLink(*this);
    }
    ~Suivi() override { dataSet_.RemoveDataLink(*this); }
    Suivi(const Suivi&) = delete;
    Suivi& operator=(const Suivi&) = delete;

private:
    // Both notifications end in DateVersPeriode, which returns at once while the frame itself is
    // writing, so the frame's own write of the end does not come back as a change from elsewhere.
    void ActiveChanged(data::TQDCustomDataSet&) override { frame_.DateVersPeriode(); }
    void DataChanged(data::TQDCustomDataSet&, int) override { frame_.DateVersPeriode(); }
    void DataSetDestroyed(data::TQDCustomDataSet&) override {}

    TFrameDuree& frame_;
    data::TQDCustomDataSet& dataSet_;
};

TFrameDuree::TFrameDuree(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameDuree"));
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    SGBDureeDate = new TVortanGroupBox(this);
    SGBDureeDate->setObjectName(QStringLiteral("SGBDureeDate"));
    SGBDureeDate->SetCaption(QStringLiteral("Période de validité"));
    auto* grille = new QGridLayout(SGBDureeDate);
    grille->setContentsMargins(8, 24, 8, 8);
    CBPeriode = new QComboBox(SGBDureeDate);
    CBPeriode->setObjectName(QStringLiteral("CBPeriode"));
    // The order of these items is part of the logic: the index is cast to TGenrePeriode in
    // SEPeriodeChange and back in DateVersPeriode, so an item moved or inserted here changes the
    // unit that is calculated.
    CBPeriode->addItems({QStringLiteral("Jour(s)"), QStringLiteral("Semaine(s)"), QStringLiteral("Mois"),
                         QStringLiteral("Année(s)")});
    SEPeriode = new QSpinBox(SGBDureeDate);
    SEPeriode->setObjectName(QStringLiteral("SEPeriode"));
    SEPeriode->setAlignment(Qt::AlignCenter);
    SEPeriode->setRange(1, 100000);
    DateDebut = new DBDateEdit(SGBDureeDate);
    DateDebut->setObjectName(QStringLiteral("DateDebut"));
    DateDebut->SetDataField("DateDebut");
    DateFin = new QLabel(SGBDureeDate);
    DateFin->setObjectName(QStringLiteral("DateFin"));
    DateFin->setAlignment(Qt::AlignCenter);
    QFont gras = DateFin->font();
    gras.setBold(true);
    DateFin->setFont(gras);
    grille->addWidget(SEPeriode, 0, 0);
    grille->addWidget(CBPeriode, 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("Début :"), SGBDureeDate), 1, 0);
    grille->addWidget(DateDebut, 1, 1);
    grille->addWidget(new QLabel(QStringLiteral("Fin :"), SGBDureeDate), 2, 0);
    grille->addWidget(DateFin, 2, 1);
    disposition->addWidget(SGBDureeDate);
    // Kind, count and start all lead to the same calculation, so moving the start keeps the
    // duration and shifts the end with it.
    connect(CBPeriode, &QComboBox::currentIndexChanged, this, &TFrameDuree::SEPeriodeChange);
    connect(SEPeriode, &QSpinBox::valueChanged, this, &TFrameDuree::SEPeriodeChange);
    connect(DateDebut, &QDateEdit::dateChanged, this, &TFrameDuree::SEPeriodeChange);
}

TFrameDuree::~TFrameDuree() = default;

void TFrameDuree::Connect(data::TQDCustomDataSet* DataSource)
{
    // The old link is dropped before dataSet_ changes, so the former dataset can no longer call
    // this frame. Passing nullptr detaches the frame, and the closing DateVersPeriode then does
    // nothing.
    suivi_.reset();
    dataSet_ = DataSource;
    DateDebut->SetDataSource(DataSource);
    if (DataSource != nullptr) {
        suivi_ = std::make_unique<Suivi>(*this, *DataSource);
    }
    DateVersPeriode();
}

void TFrameDuree::DateVersPeriode()
{
    if (FUpdating != 0 || dataSet_ == nullptr || !dataSet_->Active()) {
        return;
    }
    // Setting the combo and the spin box emits their change signals. Without the counter, going
    // from 3 months to 1 year would pass through "3 years" after the first setter and write that
    // end into the record.
    ++FUpdating;
    const foundation::ScopeGuard leve([this] { --FUpdating; });
    const Value debut = dataSet_->FieldValue("DateDebut");
    const Value fin = dataSet_->FieldValue("DateFin");
    DateFin->setText(fin.HoldsNoValue() ? QString()
                                        : QString::fromStdString(foundation::DateToStr(
                                              fin.ToDateTime(), foundation::FrenchFormatSettings())));
    // With either date empty there is no duration to work out, so the kind and count keep their
    // last values; only the end label is refreshed.
    if (!debut.HoldsNoValue() && !fin.HoldsNoValue()) {
        const auto type = foundation::DetermineTypePeriode(debut.ToDateTime(), fin.ToDateTime());
        CBPeriode->setCurrentIndex(static_cast<int>(type.genre));
        SEPeriode->setValue(static_cast<int>(type.n));
    }
}

void TFrameDuree::SEPeriodeChange()
{
    // An unchecked or disabled box means the period does not apply or may not be changed, so a
    // signal from its editors must not put an end date in the record.
    if (FUpdating != 0 || dataSet_ == nullptr || !SGBDureeDate->Checked() || !SGBDureeDate->isEnabled()) {
        return;
    }
    // The end is written only into a record already in insert or edit; merely showing a stored
    // inscription leaves it untouched.
    const auto etat = dataSet_->State();
    if (etat != data::TDataSetState::dsEdit && etat != data::TDataSetState::dsInsert) {
        return;
    }
    const Value debut = dataSet_->FieldValue("DateDebut");
    if (debut.HoldsNoValue()) {
        return;
    }
    // Held during the write so that the dataset's notification does not recalculate the kind and
    // count the user is setting. With "Mois" (index 2) and 3, the end is that of three months from
    // the start, and the boxes stay at 3 months.
    ++FUpdating;
    const foundation::ScopeGuard leve([this] { --FUpdating; });
    dataSet_->SetFieldValue(
        "DateFin", Value(members::FinPeriodeDuree(static_cast<TGenrePeriode>(CBPeriode->currentIndex()),
                                                  debut.ToDateTime(), SEPeriode->value())));
    // DateVersPeriode is blocked at this point, so the label is refreshed here, from the value the
    // dataset now holds.
    DateFin->setText(QString::fromStdString(foundation::DateToStr(
        dataSet_->FieldValue("DateFin").ToDateTime(), foundation::FrenchFormatSettings())));
}

TBDInscriptionGroupe::TBDInscriptionGroupe(members::TDMGroupe& Module, data::TID Adherent,
                                           TIGModeExecution Mode, bool CanModify, QWidget* parent)
    : QDialog(parent), module_(Module), mode_(Mode), FCanModify(CanModify)
{
    setObjectName(QStringLiteral("BDInscriptionGroupe"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setMinimumSize(448, 379);
    resize(440, 345);
    // Raised for the whole construction so that filling the check boxes does not run their
    // handlers; DureeCheck would otherwise replace the dates of an edited inscription with those
    // of the group. When the constructor ends, the guard lowers it and sets the period box's state
    // once from "Active".
    ++FUpdating;
    const foundation::ScopeGuard fin([this] {
        --FUpdating;
        ActiveFrame();
    });
    auto* disposition = new QVBoxLayout(this);
    disposition->addWidget(new QLabel(QStringLiteral("Liste des groupes :"), this));
    SDBGroupe = new QTableView(this);
    SDBGroupe->setObjectName(QStringLiteral("SDBGroupe"));
    SDBGroupe->setSelectionBehavior(QAbstractItemView::SelectRows);
    SDBGroupe->setSelectionMode(QAbstractItemView::SingleSelection);
    SDBGroupe->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SDBGroupe->horizontalHeader()->setStretchLastSection(true);
    modele_ = new TGridDataSetModel(SDBGroupe);
    modele_->SetDataSet(&module_.TableGroupe());
    modele_->SetColumns({{.FieldName = "intitule", .Caption = "Intitulé", .Width = 200},
                         {.FieldName = "nbinscrit", .Caption = "Inscrits", .Width = 70},
                         {.FieldName = "nbplace", .Caption = "Places", .Width = 70}});
    SDBGroupe->setModel(modele_);
    SDBGroupe->setColumnWidth(0, 200);
    disposition->addWidget(SDBGroupe, 1);
    DBCBActive = new DBCheckBox(this);
    DBCBActive->setObjectName(QStringLiteral("DBCBActive"));
    DBCBActive->setText(QStringLiteral("L'inscription est active :"));
    DBCBActive->setLayoutDirection(Qt::RightToLeft);
    disposition->addWidget(DBCBActive, 0, Qt::AlignLeft);
    FFrameDuree = new TFrameDuree(this);
    FFrameDuree->SGBDureeDate->SetCheckBoxVisible(true);
    FFrameDuree->SGBDureeDate->SetCaption(QStringLiteral("Période de validité"));
    FFrameDuree->SGBDureeDate->SetChecked(false);
    FFrameDuree->SGBDureeDate->SetOnClickCheckBox([this](TVortanGroupBox&) { DureeCheck(); });
    disposition->addWidget(FFrameDuree);
    auto* bas = new QHBoxLayout;
    bas->addStretch(1);
    BPValider = new QPushButton(
        Mode == TIGModeExecution::igNouveau ? QStringLiteral("Inscrire") : QStringLiteral("Valider"), this);
    BPValider->setObjectName(QStringLiteral("BPValider"));
    BPValider->setDefault(true);
    BPAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BPAnnuler->setObjectName(QStringLiteral("BPAnnuler"));
    bas->addWidget(BPValider);
    bas->addWidget(BPAnnuler);
    disposition->addLayout(bas);
    setWindowTitle(Mode == TIGModeExecution::igNouveau ? QStringLiteral("Nouvelle inscription")
                                                       : QStringLiteral("Edition d'une inscription"));
    connect(BPValider, &QPushButton::clicked, this, [this] {
        if (BPValiderClick()) {
            accept();
        }
    });
    connect(BPAnnuler, &QPushButton::clicked, this, &TBDInscriptionGroupe::reject);
    connect(DBCBActive, &DBCheckBox::Coche, this, [this] {
        if (FUpdating == 0) {
            ActiveFrame();
        }
    });

    auto& inscriptions = module_.TableInscription();
    DBCBActive->SetDataSource(&inscriptions);
    DBCBActive->SetDataField("Active");
    // An edited inscription keeps its group, hence the disabled grid. A new one offers only the
    // active groups and starts as active; the row handler is connected after the append because
    // GroupeChange writes only into a record in insert.
    if (Mode == TIGModeExecution::igEdition) {
        module_.InscriptionMasterGroupe();
        SDBGroupe->setEnabled(false);
        module_.EditInscription();
    } else {
        module_.FiltreGroupesActifs(true);
        module_.AppendInscription(Adherent);
        inscriptions.SetFieldValue("Active", Value(true));
        connect(SDBGroupe->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this](const QModelIndex& index) {
                    // Grid rows are mapped to records before use, and record indexes start at 0
                    // while RecNo starts at 1: a row showing record index 4 moves the dataset to
                    // RecNo 5.
                    if (index.isValid()) {
                        module_.TableGroupe().SetRecNo(modele_->RecordIndex(index.row()) + 1);
                    }
                    GroupeChange();
                });
    }
    FFrameDuree->Connect(&inscriptions);
    // The box stays unchecked until the frame is connected, so SEPeriodeChange cannot alter the
    // end while the editors receive the stored dates. It is then checked only if both dates are
    // present.
    FFrameDuree->SGBDureeDate->SetChecked(!inscriptions.FieldValue("DateDebut").HoldsNoValue() &&
                                          !inscriptions.FieldValue("DateFin").HoldsNoValue());
    if (Mode == TIGModeExecution::igNouveau && !module_.TableGroupe().IsEmpty()) {
        // The reverse mapping: RecNo 5 is looked up as record index 4. GroupeChange is also called
        // directly because selectRow emits no row change when that row is already current; a
        // second run writes the same values.
        SDBGroupe->selectRow(modele_->ViewRowOfRecord(module_.TableGroupe().RecNo() - 1));
        GroupeChange();
    }
}

TBDInscriptionGroupe::~TBDInscriptionGroupe()
{
    // The widgets are detached first, so cancelling and lifting the filter no longer notify a
    // dialog being destroyed. CancelInscription also runs here after a save or an earlier cancel,
    // so it must accept having nothing pending.
    FFrameDuree->Connect(nullptr);
    DBCBActive->SetDataSource(nullptr);
    modele_->SetDataSet(nullptr);
    module_.CancelInscription();
    module_.FiltreGroupesActifs(false);
    module_.DisabledAllMaster();
}

void TBDInscriptionGroupe::ActiveFrame()
{
    // An empty "Active" counts as inactive. Disabling the box also stops SEPeriodeChange, which
    // tests isEnabled.
    const bool actif = FCanModify && module_.TableInscription().FieldValue("Active").ToBooleanOr(false);
    FFrameDuree->SGBDureeDate->SetEnabled(actif);
}

void TBDInscriptionGroupe::GroupeChange()
{
    auto& groupes = module_.TableGroupe();
    auto& inscriptions = module_.TableInscription();
    // once saved or cancelled, nothing of the dialog writes any more
    if (fini_ || mode_ != TIGModeExecution::igNouveau || groupes.IsEmpty() ||
        inscriptions.State() != data::TDataSetState::dsInsert) {
        return;
    }
    // The end follows the start, so any end recalculated in answer to the new start is overwritten
    // by the group's own.
    inscriptions.SetFieldValue("DateDebut", groupes.FieldValue("DateDebut"));
    inscriptions.SetFieldValue("DateFin", groupes.FieldValue("DateFin"));
    inscriptions.SetFieldValue("Groupe", groupes.FieldValue("ID"));
    FFrameDuree->SGBDureeDate->SetChecked(!inscriptions.FieldValue("DateDebut").HoldsNoValue() &&
                                          !inscriptions.FieldValue("DateFin").HoldsNoValue());
    FFrameDuree->DateVersPeriode();
    ActiveFrame();
}

void TBDInscriptionGroupe::DureeCheck()
{
    if (FUpdating != 0 || fini_) {
        return;
    }
    auto& inscriptions = module_.TableInscription();
    const bool coche = FFrameDuree->SGBDureeDate->Checked();
    const auto& groupes = module_.TableGroupe();
    // Checking the box takes the current group's dates, not those typed earlier: unchecking and
    // checking again loses a period entered by hand. Unchecking empties both dates, which is how
    // an inscription without a period is stored.
    inscriptions.SetFieldValue("DateDebut", coche ? groupes.FieldValue("DateDebut") : Value::Null());
    inscriptions.SetFieldValue("DateFin", coche ? groupes.FieldValue("DateFin") : Value::Null());
    FFrameDuree->DateVersPeriode();
}

bool TBDInscriptionGroupe::BPValiderClick()
{
    // The exception is stopped here because this runs from a button's slot, and Qt does not
    // support exceptions leaving a slot. fini_ is set only after a successful post, so a refused
    // record can still be changed.
    try {
        module_.PostInscription();
        fini_ = true;
        return true;
    } catch (const std::exception& e) {
        // the inscription stays as typed: the person can mend it or cancel
        foundation::AfficheException(e);
        return false;
    }
}

void TBDInscriptionGroupe::reject()
{
    // Set before the cancel, so that a change notified while the record is dropped cannot write
    // into it again. Escape and the window's close button also come through here.
    fini_ = true;
    module_.CancelInscription();
    QDialog::reject();
}

} // namespace ardela::ui
