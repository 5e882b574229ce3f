#include "ui/support/remote_assist_form.h"

#include "foundation/messages/interaction.h"
#include "session/login/reglages_connexion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

TRemoteAssistForm::TRemoteAssistForm(QWidget* parent)
    : QDialog(parent),
      FText("Cet écran vous permet de lancer le programme de prise en main à distance. Avant de continuer, "
            "merci de prendre contact avec l'assistance en composant le numéro suivant :"),
      FPhone(session::ReglagesConnexion().TelephoneAssistance)
{
    setWindowTitle(QStringLiteral("Assistance à distance"));
    auto* colonne = new QVBoxLayout(this);
    LabelTexte = new QLabel(QString::fromStdString(FText), this);
    LabelTexte->setWordWrap(true);
    colonne->addWidget(LabelTexte);
    LabelTelephone = new QLabel(QString::fromStdString(FPhone), this);
    LabelTelephone->setAlignment(Qt::AlignCenter);
    LabelTelephone->setStyleSheet(QStringLiteral("font-weight: bold; color: blue;"));
    colonne->addWidget(LabelTelephone);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    BtContinuer = new QPushButton(QStringLiteral("Continuer"), this);
    BtContinuer->setDefault(true);
    BtAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    boutons->addWidget(BtContinuer);
    boutons->addWidget(BtAnnuler);
    boutons->addStretch();
    colonne->addLayout(boutons);
    connect(BtContinuer, &QPushButton::clicked, this, [this] { Continuer(); });
    connect(BtAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

void TRemoteAssistForm::Execute(QWidget* parent)
{
    TRemoteAssistForm fenetre(parent);
    fenetre.exec();
}

void TRemoteAssistForm::Continuer()
{
    const auto& adresse = session::ReglagesConnexion().AdresseAssistance;
    if (adresse.empty()) {
        // nothing to reach the assistance with: said, not left silent
        foundation::Interaction().MessageDialog(
            {"Erreur: Il semblerait que le fichier d'assistance ne soit pas présent dans votre dossier "
             "d'installation. Merci de communiquer ce message à la personne vous prêtant assistance",
             foundation::DialogType::Error, foundation::kButtonsOk});
        return;
    }
    foundation::Interaction().OpenUrl(adresse);
}

} // namespace ardela::ui
