/*
 * Lets the user choose an existing mailing and a way of sending, then adds one record or a whole
 * dataset to it. The dialog turns its radio buttons into a single sending mode; one free function
 * runs it and hands back the choices, and another passes them to the mailing manager while showing
 * progress. Paper and e-mail are two exclusive modes kept opposite by one method. The family or
 * person flag runs through all of it: it filters the mailings, limits the buttons and sets up the
 * manager.
 */
#include "ui/exchange/dialog_mailing.h"

#include "data/datasets/qd_custom_dataset.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/form_progress.h"
#include "ui/widgets/vortan_group_box.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

QString Q(const std::string& texte)
{
    return QString::fromStdString(texte);
}

// Builds a group box with a check box in its title. The caption is decoded as UTF-8 because it may
// hold accents, while the object name is plain ASCII.
TVortanGroupBox* Boite(const char* titre, const char* nom, QWidget* parent)
{
    auto* boite = new TVortanGroupBox(parent);
    boite->setObjectName(QString::fromLatin1(nom));
    boite->SetCaption(QString::fromUtf8(titre));
    boite->SetCheckBoxVisible(true);
    return boite;
}

// The button group is passed explicitly because radio buttons with the same parent would otherwise
// exclude one another. This lets one widget hold two independent choices.
QRadioButton* Bouton(const char* texte, const char* nom, QWidget* parent, QButtonGroup& groupe,
                     QLayout* layout)
{
    auto* bouton = new QRadioButton(QString::fromUtf8(texte), parent);
    bouton->setObjectName(QString::fromLatin1(nom));
    groupe.addButton(bouton);
    layout->addWidget(bouton);
    return bouton;
}

} // namespace

// Lists the mailings, builds the paper and e-mail choices and sets their defaults. Row i of the
// grid corresponds to entry i of FNumeros, so the grid must not be sorted or have rows removed
// without updating that list.
TDialogMailing::TDialogMailing(const std::vector<data::TSQLMailing>& Mailings, bool IsFamille,
                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogMailing"));
    setWindowTitle(QStringLiteral("Mailing"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Choix du mailing :"), this));
    Grille = new QTableWidget(static_cast<int>(Mailings.size()), 2, this);
    Grille->setObjectName(QStringLiteral("Grille"));
    Grille->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Sujet")});
    Grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grille->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grille->setSelectionMode(QAbstractItemView::SingleSelection);
    Grille->verticalHeader()->hide();
    Grille->setColumnWidth(0, 130);
    Grille->setColumnWidth(1, 400);
    for (std::size_t i = 0; i < Mailings.size(); ++i) {
        const auto& m = Mailings[i];
        const int ligne = static_cast<int>(i);
        Grille->setItem(ligne, 0,
                        new QTableWidgetItem(Q(foundation::FormatDateTime(
                            "dd/mm/yyyy hh:nn", m.DateCreation, foundation::FrenchFormatSettings()))));
        Grille->setItem(ligne, 1, new QTableWidgetItem(Q(m.Sujet)));
        // A mailing without a number of its own is identified by its record ID.
        FNumeros.push_back(m.Numero != 0 ? m.Numero : m.ID);
    }
    if (!Mailings.empty()) {
        // The last mailing of the list is preselected: with three mailings, row 2. An empty list
        // selects nothing.
        Grille->selectRow(static_cast<int>(Mailings.size()) - 1);
    }
    layout->addWidget(Grille);
    auto* note =
        new QLabel(QStringLiteral("NB: Quelque soit vos choix ArDeLa n'ajoutera pas deux fois le même mail "
                                  "ou la même adresse postal à un mailing "),
                   this);
    note->setWordWrap(true);
    layout->addWidget(note);

    EnvoiPapier = Boite("Envoyez par courrier papier", "EnvoiPapier", this);
    auto* papier = new QVBoxLayout(EnvoiPapier);
    papier->setContentsMargins(12, 24, 12, 8);
    auto* groupePapier = new QButtonGroup(this);
    RBPapierPersonne =
        Bouton("A l'adresse de la personne", "RBPapierPersonne", EnvoiPapier, *groupePapier, papier);
    RBPapierFamille =
        Bouton("A l'adresse de la famille", "RBPapierFamille", EnvoiPapier, *groupePapier, papier);
    RBPapierPersonnes = Bouton("A toute les personnes de la famille ", "RBPapierPersonnes", EnvoiPapier,
                               *groupePapier, papier);
    layout->addWidget(EnvoiPapier);

    EnvoiEmail = Boite("Envoyez par Internet, si possible", "EnvoiEmail", this);
    auto* email = new QVBoxLayout(EnvoiEmail);
    email->setContentsMargins(12, 24, 12, 8);
    // All e-mail choices sit in one inner widget, so they can be disabled together while the check
    // box in the group's title stays usable for switching back.
    FCibles = new QWidget(EnvoiEmail);
    auto* cibles = new QVBoxLayout(FCibles);
    cibles->setContentsMargins(0, 0, 0, 0);
    auto* groupeCible = new QButtonGroup(this);
    RBEmailPersonne =
        Bouton("A l'adresse email de la personne", "RBEmailPersonne", FCibles, *groupeCible, cibles);
    RBEmailFamille =
        Bouton("A l'adresse email de la famille", "RBEmailFamille", FCibles, *groupeCible, cibles);
    RBEmailPersonnes = Bouton("A tous les emails des personnes de la famille ", "RBEmailPersonnes", FCibles,
                              *groupeCible, cibles);
    RBEmailPersonneSinonFamille = Bouton(
        "A l'adresse email de la personne mais si elle n'existe pas ou est invalide, l'envoyer à l'adresse "
        "email de la famille",
        "RBEmailPersonneSinonFamille", FCibles, *groupeCible, cibles);
    cibles->addWidget(new QLabel(QStringLiteral("sinon"), FCibles));
    // A second group, so that the fallback for a missing e-mail is chosen independently of the
    // recipient above it.
    auto* groupeRepli = new QButtonGroup(this);
    RBEmailPasPapier = Bouton("Ne pas envoyer", "RBEmailPasPapier", FCibles, *groupeRepli, cibles);
    RBEmailPapierPersonne = Bouton("Envoyer par courrier papier à la personne", "RBEmailPapierPersonne",
                                   FCibles, *groupeRepli, cibles);
    RBEmailPapierFamille = Bouton("Envoyer par courrier papier à la famille", "RBEmailPapierFamille", FCibles,
                                  *groupeRepli, cibles);
    email->addWidget(FCibles);
    layout->addWidget(EnvoiEmail);

    // One button of each group is checked from the start, so each group has an answer even if the
    // user changes nothing.
    RBPapierPersonne->setChecked(true);
    RBEmailPersonne->setChecked(true);
    RBEmailPasPapier->setChecked(true);
    // From a family there is no single person to address, so the choices naming one are disabled.
    // The two checked by default move to their family counterparts, as a disabled button must not
    // stay selected. The choices for all persons of the family remain available, and the fallback
    // stays on not sending.
    if (IsFamille) {
        for (QRadioButton* personne :
             {RBPapierPersonne, RBEmailPersonne, RBEmailPapierPersonne, RBEmailPersonneSinonFamille}) {
            personne->setEnabled(false);
        }
        RBPapierFamille->setChecked(true);
        RBEmailFamille->setChecked(true);
    }
    // Both boxes end in the same call, each giving its state as "paper or not". Unticking one
    // therefore ticks the other, and the dialog is never left without a mode.
    EnvoiPapier->SetOnClickCheckBox([this](TVortanGroupBox& boite) { Bascule(boite.Checked()); });
    EnvoiEmail->SetOnClickCheckBox([this](TVortanGroupBox& boite) { Bascule(!boite.Checked()); });
    // The dialog opens in e-mail mode. This runs after the groups are filled, because it also sets
    // the enabled state of FCibles.
    Bascule(false);

    auto* boutons = new QDialogButtonBox(this);
    boutons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(boutons);
}

// The one place that sets the mode: the two check marks are written as opposites, and the e-mail
// choices follow theirs.
void TDialogMailing::Bascule(bool papier)
{
    EnvoiPapier->SetChecked(papier);
    EnvoiEmail->SetChecked(!papier);
    FCibles->setEnabled(!papier);
}

// Numbers each choice by its button's position in its group, with 0 for the first. For a family
// sent by e-mail, with paper to the family as fallback and the other defaults kept, the call is
// ModeEnvoiDesChoix(false, 1, 1, 2). All the indexes are passed whichever mode is ticked, so the
// first argument says which ones matter. Reordering buttons must not change these numbers.
exchange::TTypEnvoiMailing TDialogMailing::Mode() const
{
    const int papier = RBPapierFamille->isChecked() ? 1 : RBPapierPersonnes->isChecked() ? 2 : 0;
    const int cible = RBEmailFamille->isChecked()                ? 1
                      : RBEmailPersonnes->isChecked()            ? 2
                      : RBEmailPersonneSinonFamille->isChecked() ? 3
                                                                 : 0;
    const int repli = RBEmailPapierPersonne->isChecked() ? 1 : RBEmailPapierFamille->isChecked() ? 2 : 0;
    return exchange::ModeEnvoiDesChoix(EnvoiPapier->Checked(), papier, cible, repli);
}

// Returns 0 when no row is current, since currentRow is then -1. Callers read 0 as no mailing
// chosen.
data::TID TDialogMailing::NumeroMailing() const
{
    const int ligne = Grille->currentRow();
    return ligne >= 0 && ligne < static_cast<int>(FNumeros.size()) ? FNumeros[static_cast<std::size_t>(ligne)]
                                                                   : 0;
}

// Returns true only when a mailing was chosen and OK pressed. Mode and NumeroMailing are written
// only in that case, so on false the caller's values are unchanged.
bool DemandeUnMailing(session::IBaseComptable& Base, bool IsFamille, exchange::TTypEnvoiMailing& Mode,
                      data::TID& NumeroMailing, QWidget* parent)
{
    // Excludes the other kind instead of asking for its own: 1 is left out for a family and 0 for
    // a person. A mailing of type 2 would be offered in both cases.
    const auto mailings = Base.RestClient().RetrieveRows<data::TSQLMailing>(
        "TypeMailing<>?", {foundation::Value(std::int64_t{IsFamille ? 1 : 0})});
    if (mailings.empty()) {
        foundation::Interaction().MessageDialog(
            {"Impossible aucun mailing n'existe. Commencez par en créer un dans "
             "l'écran \"Mailing\"",
             foundation::DialogType::Warning});
        return false;
    }
    TDialogMailing dialogue(mailings, IsFamille, parent);
    // Pressing OK without a selected row counts as cancelling. The choices can still be read after
    // exec because the dialog is only hidden by then.
    if (dialogue.exec() != QDialog::Accepted || dialogue.NumeroMailing() == 0) {
        return false;
    }
    Mode = dialogue.Mode();
    NumeroMailing = dialogue.NumeroMailing();
    return true;
}

void AjouteAUnMailing(session::IBaseComptable& Base, data::TQDCustomDataSet& DataSet, bool IsFamille,
                      bool Tous, QWidget* parent)
{
    exchange::TTypEnvoiMailing mode{};
    data::TID numero = 0;
    if (!DemandeUnMailing(Base, IsFamille, mode, numero, parent)) {
        return;
    }
    // The mode and the family flag are set before any record is added, since they govern how the
    // manager treats what it receives.
    exchange::TGereMailing gere(Base.RestClient(), Base.SecteurCourant(), numero);
    gere.SetModeEnvoiMaling(mode);
    gere.SetIsNumeroFamille(IsFamille);
    TFormProgress fenetre(parent);
    fenetre.SetTitre(QStringLiteral("Ajout au mailing"));
    fenetre.show();
    // The callback holds fenetre by reference, so it may only be used while this function is
    // running.
    gere.SetOnProgress([&](int position, int maximum, const std::string& texte) {
        fenetre.ProgressEvent(position, maximum, texte);
    });
    std::vector<std::string> refus;
    // Both calls collect into refus the labels of the records that were turned away, so one report
    // serves the single record and the whole dataset.
    if (Tous) {
        gere.AddDataSet(DataSet, refus);
    } else {
        gere.AddRecord(DataSet, refus);
    }
    // Closed before the report, so the progress window does not stay on screen behind the message.
    fenetre.close();
    // Nothing is shown when no record was refused. Otherwise the text opens with the number of
    // refusals and lists each label on its own line.
    if (!refus.empty()) {
        std::string texte =
            std::to_string(refus.size()) +
            " adresses n'ont pas été prises en compte car les fiches n'autorise pas l'envoi de "
            "mailing\r";
        for (const auto& libelle : refus) {
            texte += libelle + "\r\n";
        }
        foundation::Interaction().MessageDialog({texte, foundation::DialogType::Information});
    }
}

} // namespace ardela::ui
