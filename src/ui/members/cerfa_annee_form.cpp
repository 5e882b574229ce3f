/*
 * Asks for the civil year of a batch of tax receipts and launches their creation. Ticking the
 * consent box opens the year list, and consent plus a year enables the create button. Execute then
 * passes the year and its period to the creation, with a progress window made on demand. The
 * registered action runs Execute from inside FinaliseAnnee.
 */
#include "ui/members/cerfa_annee_form.h"

#include "session/roles/role_comptable.h"
#include "ui/foundation/form_progress.h"
#include "ui/shell/fabrique_cadres.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

TCerfaAnneeForm::TCerfaAnneeForm(foundation::TDateTime DebutExercice, foundation::TDateTime FinExercice,
                                 QWidget* parent)
    : QDialog(parent), debut_(DebutExercice), fin_(FinExercice)
{
    setObjectName(QStringLiteral("CerfaAnneeForm"));
    setWindowTitle(QStringLiteral("Création de reçus fiscaux"));
    auto* disposition = new QVBoxLayout(this);
    auto* alerte =
        new QLabel(QStringLiteral("Si vous continuez toutes les saisies concernant les dons seront "
                                  "verrouillées !"),
                   this);
    alerte->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    disposition->addWidget(alerte);
    disposition->addWidget(
        new QLabel(QStringLiteral("Si vous souhaitez simplement consulter les reçus fiscaux, vous "
                                  "devez utilisez l'écran Etat."),
                   this));
    disposition->addWidget(new QLabel(QStringLiteral("Voulez-vous continuer ?"), this));
    CBOk = new QCheckBox(QStringLiteral("Oui, je veux continuer."), this);
    CBOk->setObjectName(QStringLiteral("CBOk"));
    disposition->addWidget(CBOk);
    auto* ligne = new QHBoxLayout;
    ligne->addWidget(new QLabel(QStringLiteral("Année des reçus fiscaux"), this));
    ListAnnee = new QComboBox(this);
    ListAnnee->setObjectName(QStringLiteral("ListAnnee"));
    // The year is also stored as item data, so Annee reads a number without parsing the text.
    for (const int annee : members::AnneesCerfa(DebutExercice, FinExercice)) {
        ListAnnee->addItem(QString::number(annee), annee);
    }
    // A single year is preselected. With two, say 2023 and 2024, the index is -1 and the user has
    // to choose.
    ListAnnee->setCurrentIndex(ListAnnee->count() == 1 ? 0 : -1);
    ligne->addWidget(ListAnnee, 1);
    disposition->addLayout(ligne);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    BPCancel = new QPushButton(QStringLiteral("Annuler"), this);
    BPCancel->setObjectName(QStringLiteral("BPCancel"));
    BPMake = new QPushButton(QStringLiteral("Créer les reçus"), this);
    BPMake->setObjectName(QStringLiteral("BPMake"));
    boutons->addWidget(BPCancel);
    boutons->addWidget(BPMake);
    disposition->addLayout(boutons);
    connect(BPCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BPMake, &QPushButton::clicked, this, &QDialog::accept);
    // clicked is emitted for user clicks, not for setChecked: code that ticks the box must call
    // MetAJourEtat itself.
    connect(CBOk, &QCheckBox::clicked, this, [this] { MetAJourEtat(); });
    connect(ListAnnee, &QComboBox::currentIndexChanged, this, [this] { MetAJourEtat(); });
    MetAJourEtat();
}

void TCerfaAnneeForm::MetAJourEtat()
{
    // Unticking greys the list but keeps the year chosen, so ticking again enables the button at
    // once.
    ListAnnee->setEnabled(CBOk->isChecked());
    BPMake->setEnabled(CBOk->isChecked() && ListAnnee->currentIndex() >= 0);
}

int TCerfaAnneeForm::Annee() const
{
    // With debut_ in September 2023 and nothing chosen, this gives 2023. DateDebut and DateFin go
    // through here, so they follow the same fallback.
    return ListAnnee->currentIndex() >= 0 ? ListAnnee->currentData().toInt() : foundation::YearOf(debut_);
}

foundation::TDateTime TCerfaAnneeForm::DateDebut() const
{
    return members::PeriodeAnneeCerfa(Annee(), debut_, fin_).Debut;
}

foundation::TDateTime TCerfaAnneeForm::DateFin() const
{
    return members::PeriodeAnneeCerfa(Annee(), debut_, fin_).Fin;
}

bool TCerfaAnneeForm::Execute(session::IBaseComptable& Base, QWidget* parent)
{
    TCerfaAnneeForm dialogue(Base.DebutExercice(), Base.FinExercice(), parent);
    if (dialogue.exec() != QDialog::Accepted) {
        return false;
    }
    // Owns the progress window, which therefore closes when Execute is left, even by an exception.
    // The callback captures this local by reference and must not be kept beyond the call.
    std::unique_ptr<TFormProgress> fenetre;
    return members::TGestionCERFA::CreeRecusAnnee(
        Base, dialogue.Annee(), {dialogue.DateDebut(), dialogue.DateFin()},
        [&] { return &FenetreCreationRecus(fenetre, parent).Progress(); });
}

TFormProgress& FenetreCreationRecus(std::unique_ptr<TFormProgress>& Fenetre, QWidget* parent)
{
    // Later calls return the same window, without showing it or setting its title again.
    if (!Fenetre) {
        Fenetre = std::make_unique<TFormProgress>(parent);
        Fenetre->SetTitre(QStringLiteral("Calcul en cours, veuillez patienter ..."));
        Fenetre->show();
    }
    return *Fenetre;
}

void RegisterCerfaAnnee(FabriqueCadres& fabrique)
{
    fabrique.EnregistreUtilitaire(
        "ActionGenererRecuFiscaux",
        [](session::IBaseComptable& Base, QWidget* parent) -> std::optional<std::int64_t> {
            // A cancelled dialog reaches FinaliseAnnee as false. The inner lambda holds references
            // to this call's arguments, so it is valid only until the call returns.
            members::TGestionCERFA::FinaliseAnnee(Base,
                                                  [&] { return TCerfaAnneeForm::Execute(Base, parent); });
            return std::nullopt;
        });
}

} // namespace ardela::ui
