/*
 * Builds the form for one party of a cost-sharing group and moves its values between the controls
 * and a shared TObjetMutualisation, which it points to but does not own. The object and the index
 * must be set before Connect fills the controls; Sauve later writes them back under the same
 * index. After that an edit goes through ValueChange, which rechecks the form and then notifies
 * the owner through OnChangeValue. FInited keeps this path closed while Connect is filling the
 * controls.
 */
#include "ui/accounting/mutualisation_partenaire.h"

#include "accounting/mutualisation/objet_mutualisation.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/records_member_base.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_text.h"
#include "ui/widgets/spin_angle_edit.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ardela::ui {

TPartenaireMutualisation::TPartenaireMutualisation(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    auto* grille = new QGridLayout(this);
    LbTitre = new QLabel(this);
    Indicateur = new QLabel(this);
    Indicateur->setStyleSheet(QStringLiteral("color: red"));
    EdAbrege = new QLineEdit(this);
    EdPourcentage = new TSpinAngleEdit(this);
    EdPourcentage->SetDataType(TSpinAngleEditDataType::dtDouble);
    EdPourcentage->SetMinMax(0, 100);
    EdPourcentage->SetIncrement(1);
    EdPourcentage->SetFormatAffichage(QStringLiteral("0.00 %"));
    EdPourcentage->installEventFilter(this);
    LbFamille = new QLabel(QStringLiteral("Organisation"), this);
    CbFamille = new QComboBox(this);
    LbBanque = new QLabel(QStringLiteral("Banque"), this);
    EdBanque = new QLineEdit(this);
    LbCompteTiers = new QLabel(this);
    LbFondRoulement = new QLabel(this);
    LbAna1 = new QLabel(QStringLiteral("Analytique \"Animation\""), this);
    EdAna1 = new QLineEdit(this);
    LbAna2 = new QLabel(QStringLiteral("Analytique \"Lieu\""), this);
    EdAna2 = new QLineEdit(this);
    BtSupprimer = new QPushButton(QStringLiteral("Supprimer"), this);

    grille->addWidget(LbTitre, 0, 0, 1, 3);
    grille->addWidget(Indicateur, 0, 3);
    grille->addWidget(new QLabel(QStringLiteral("Abrégé"), this), 1, 0);
    grille->addWidget(EdAbrege, 1, 1);
    grille->addWidget(new QLabel(QStringLiteral("Pourcentage"), this), 1, 2);
    grille->addWidget(EdPourcentage, 1, 3);
    grille->addWidget(LbFamille, 2, 0);
    grille->addWidget(CbFamille, 2, 1, 1, 3);
    grille->addWidget(LbBanque, 3, 0);
    grille->addWidget(EdBanque, 3, 1);
    grille->addWidget(LbCompteTiers, 3, 2);
    grille->addWidget(LbFondRoulement, 3, 3);
    grille->addWidget(LbAna1, 4, 0);
    grille->addWidget(EdAna1, 4, 1);
    grille->addWidget(LbAna2, 4, 2);
    grille->addWidget(EdAna2, 4, 3);
    grille->addWidget(BtSupprimer, 5, 3);

    // Typing and the setText calls in Connect both emit textChanged, so ValueChange relies on
    // FInited to tell them apart.
    for (auto* edit : {EdAbrege, EdBanque, EdAna1, EdAna2}) {
        connect(edit, &QLineEdit::textChanged, this, [this] { ValueChange(); });
    }
    connect(EdPourcentage, &TSpinAngleEdit::OnChange, this, [this] { ValueChange(); });
    connect(CbFamille, &QComboBox::currentIndexChanged, this, [this] { ValueChange(); });
    // The index is read from the button at the moment of the click, so a panel rebound to another
    // party reports its present index. The test is needed because calling an empty std::function
    // throws.
    connect(BtSupprimer, &QPushButton::clicked, this, [this] {
        if (OnSupprimer) {
            OnSupprimer(BtSupprimer->property("Tag").toInt());
        }
    });
}

// The object and the index may arrive in either order: the setter that completes the pair calls
// InitComptes. The index starts at -1, so giving the object first creates no accounts yet.
void TPartenaireMutualisation::SetMutualisation(accounting::TObjetMutualisation* Value)
{
    FMutualisation = Value;
    if (FMutualisation != nullptr && FNumeroFichier >= 0) {
        FMutualisation->InitComptes(FNumeroFichier);
    }
}

// After a rebinding the controls still hold the former party's values until Connect runs again; a
// Sauve in between would write them under the new index.
void TPartenaireMutualisation::SetNumeroFichier(int Value)
{
    FNumeroFichier = Value;
    if (FMutualisation != nullptr && FNumeroFichier >= 0) {
        FMutualisation->InitComptes(FNumeroFichier);
    }
}

void TPartenaireMutualisation::Connect(session::IBaseComptable& Base)
{
    auto& m = *FMutualisation;
    const int i = FNumeroFichier;
    // Closed first, because clear, addItem and setText below fire the change signals and the owner
    // would otherwise be told of a half-filled panel.
    FInited = false;
    fPivot = accounting::TObjetMutualisation::GetIsPivot(i);
    CbFamille->clear();
    // This entry carries the number 0, meaning that no family is chosen; the check reports it for
    // a partner.
    CbFamille->addItem(QString(), QVariant::fromValue<qlonglong>(0));
    const auto familles = Base.Connection().CreateMemory(
        "SELECT Numero,Intitule  From famille WHERE IsEntreprise=:Is", {foundation::Value(true)});
    for (familles->First(); !familles->Eof(); familles->Next()) {
        CbFamille->addItem(ToQString(familles->FieldValue("Intitule").ToTextOr("")),
                           QVariant::fromValue<qlonglong>(familles->FieldValue("Numero").ToInt64Or(0)));
    }
    BtSupprimer->setProperty("Tag", i);
    EdPourcentage->SetValue(m.GetPourcentage(i));
    // findData gives -1 for a family that is not in the list, and max turns that into the blank
    // entry 0. The number is wrapped as qlonglong, like the data of the items it is compared with.
    CbFamille->setCurrentIndex(
        std::max(0, CbFamille->findData(QVariant::fromValue<qlonglong>(m.GetNumeroFamille(i)))));
    EdBanque->setText(ToQString(m.GetCompteBanque(i)));
    LbCompteTiers->setText(ToQString(m.GetCompteTiers(i)));
    LbFondRoulement->setText(ToQString(m.GetFondRoulement(i)));
    EdAbrege->setText(ToQString(m.GetAbrege(i)));
    EdAna1->setText(ToQString(m.GetAna1(i)));
    EdAna2->setText(ToQString(m.GetAna2(i)));
    LbTitre->setText(ToQString("Partenaire de mutualisation n° " + std::to_string(i)));
    // The support replaces part of what was just loaded. The hidden analytic edits keep their
    // loaded text, so Sauve writes it back as it was.
    if (fPivot) {
        LbTitre->setText(QStringLiteral("Information sur le Support"));
        CbFamille->hide();
        const auto* secteur = Base.Secteur();
        LbFamille->setText(secteur != nullptr ? ToQString(secteur->NomStructureOfficiel) : QString());
        LbBanque->setText(QStringLiteral("Banque du support (pas de la mutualisation)"));
        EdAbrege->setText(QStringLiteral("SUPPORT"));
        EdAbrege->setReadOnly(true);
        for (QWidget* cache : std::initializer_list<QWidget*>{BtSupprimer, EdAna1, EdAna2, LbAna1, LbAna2}) {
            cache->hide();
        }
    }
    // The signals fired during the filling were ignored, so the check has to be called directly to
    // set the mark and the error state.
    FInited = true;
    VerifierValeursPartenaire();
}

// Copies the controls without checking them, so incomplete values go into the object too. Storing
// the object is left to the owner, which calls Enregistre.
void TPartenaireMutualisation::Sauve()
{
    auto& m = *FMutualisation;
    const int i = FNumeroFichier;
    m.SetNumeroFamille(i, CbFamille->currentData().toLongLong());
    m.SetPourcentage(i, EdPourcentage->Value());
    m.SetAbrege(i, ToStdString(EdAbrege->text()));
    m.SetCompteBanque(i, ToStdString(EdBanque->text()));
    m.SetCompteTiers(i, ToStdString(LbCompteTiers->text()));
    m.SetFondRoulement(i, ToStdString(LbFondRoulement->text()));
    m.SetAna1(i, ToStdString(EdAna1->text()));
    m.SetAna2(i, ToStdString(EdAna2->text()));
}

// Checks the controls and not the object, so edits not yet saved count. A partner with a short
// name but 0 %, no bank and no family gives three messages, one per line in the tooltip. FEnErreur
// keeps the outcome for EnErreur.
std::vector<std::string> TPartenaireMutualisation::VerifierValeursPartenaire()
{
    std::vector<std::string> erreurs;
    if (EdAbrege->text().isEmpty()) {
        erreurs.emplace_back("Abrégé obligatoire");
    }
    if (EdPourcentage->Value() == 0) {
        erreurs.emplace_back("% non initialisé");
    }
    if (EdBanque->text().isEmpty()) {
        erreurs.emplace_back("Compte de banque obligatoire");
    }
    if (!fPivot && CbFamille->currentData().toLongLong() == 0) {
        erreurs.emplace_back("Choisir une organisation");
    }
    std::string texte;
    for (const auto& erreur : erreurs) {
        texte += (texte.empty() ? "" : "\n") + erreur;
    }
    Indicateur->setText(erreurs.empty() ? QString() : QStringLiteral("!"));
    Indicateur->setToolTip(ToQString(texte));
    FEnErreur = !erreurs.empty();
    return erreurs;
}

// The sign is removed at once on entry, but its return is queued so that the edit handles the
// focus loss first. The event is passed on to the base class and not consumed here, so the edit
// still receives it.
bool TPartenaireMutualisation::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EdPourcentage) {
        if (event->type() == QEvent::FocusIn) {
            EdPourcentage->SetFormatAffichage(QStringLiteral("0.00"));
        } else if (event->type() == QEvent::FocusOut) {
            // the edit reads what was typed first, then shows it with the sign
            QMetaObject::invokeMethod(
                this, [this] { EdPourcentage->SetFormatAffichage(QStringLiteral("0.00 %")); },
                Qt::QueuedConnection);
        }
    }
    return QFrame::eventFilter(watched, event);
}

void TPartenaireMutualisation::ValueChange()
{
    if (!FInited) {
        return;
    }
    // the window's check reads the panel's state: it is brought up to date first
    VerifierValeursPartenaire();
    if (OnChangeValue) {
        OnChangeValue(*this);
    }
}

} // namespace ardela::ui
