/*
 * Lets the person pick a workbook reference, either one to load or a place to save to, on a single
 * form whose FChargement flag selects the behaviour. Charge and Sauve build the dialog, call
 * Demarre to fill the controls, then run it modally. The controls write into FNomFichier as they
 * are used, so the reference is built step by step and Valider completes and checks it.
 * ChoixStockage is the centre of that path: it sets the source and folder, then shows the list,
 * shows the name edit or opens the file chooser. Callers receive the reference by value and must
 * read Valide before using it.
 */
#include "ui/tableur/dialog_choix_tableau.h"

#include "data/files/record_fichier_texte.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/messages/confirm.h"
#include "foundation/messages/interaction.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace ardela::ui {

namespace {

using reports::TypeSheetTableau;

// Only the format that is written and read here is offered.
constexpr const char* kFiltre = "MS Excel 2007-2013|*.xlsx";

std::string SUID(session::IBaseComptable& base)
{
    // The base may have no current user, so the pointer is tested before SUID is read.
    const data::TSQLUtilisateurBase* u = base.Utilisateur();
    return u != nullptr ? u->SUID : std::string();
}

} // namespace

TDialogChoixTableauForm::TDialogChoixTableauForm(session::IBaseComptable& aBase, bool Chargement,
                                                 QWidget* parent)
    : QDialog(parent), FBase(aBase), FChargement(Chargement)
{
    setObjectName(QStringLiteral("DialogChoixTableauForm"));
    setWindowTitle(Chargement ? QStringLiteral("Chargement d'un tableau")
                              : QStringLiteral("Sauvegarde d'un tableau"));
    auto* colonne = new QVBoxLayout(this);
    auto* nom = new QGridLayout;
    nom->addWidget(new QLabel(QStringLiteral("Nom du fichier :"), this), 0, 0);
    ComboFichiers = new QComboBox(this);
    EditNom = new QLineEdit(this);
    // the edit lies exactly over the list: one shows at a time
    nom->addWidget(ComboFichiers, 0, 1);
    nom->addWidget(EditNom, 0, 1);
    nom->setColumnStretch(1, 1);
    colonne->addLayout(nom);
    auto* groupe = new QGroupBox(QStringLiteral("Le fichier est stocké sur : "), this);
    auto* radios = new QVBoxLayout(groupe);
    Stockage = new QButtonGroup(this);
    // The order of these labels is a contract: the position becomes the button id, and
    // ChoixStockage reads 0 as the common space, 1 as the personal one and anything else as the
    // disk.
    const QString items[] = {QStringLiteral("L'espace commun à tous les utilisateurs"),
                             QStringLiteral("Mon espace personnel (") + ToQString(FBase.NomUtilisateur()) +
                                 QStringLiteral(")"),
                             QStringLiteral("Sur le disque ou un périphérique de mon ordinateur")};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(items[i], groupe);
        radios->addWidget(radio);
        Stockage->addButton(radio, i);
    }
    // Checking a button from code does not emit idClicked, so this runs no storage choice; Demarre
    // makes the first one explicitly.
    Stockage->button(0)->setChecked(true);
    colonne->addWidget(groupe);
    auto* boutons = new QDialogButtonBox(this);
    boutons->addButton(QStringLiteral("Valider"), QDialogButtonBox::AcceptRole)->setDefault(true);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    colonne->addWidget(boutons);
    connect(boutons, &QDialogButtonBox::accepted, this, [this] {
        RunHandler([this] {
            // accept() runs only when Valider returns true, so a refusal or an exception leaves
            // the dialog open with what was typed.
            if (Valider()) {
                accept();
            }
        });
    });
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Stockage, &QButtonGroup::idClicked, this,
            [this](int id) { RunHandler([&] { ChoixStockage(id); }); });
    // The activated signal comes from the person's choice only, not from filling the list, which
    // is why ChoixStockage calls ChoixFichier itself after loading it.
    connect(ComboFichiers, &QComboBox::activated, this, [this](int index) { ChoixFichier(index); });
    resize(460, sizeHint().height());
}

// Must run before exec, since it makes one control visible and gives FNomFichier its source. The
// name of the starting reference is kept as the suggestion, but its source and folder are replaced
// by those of the checked button.
void TDialogChoixTableauForm::Demarre(const reports::TypeNomFichierTableau& depart)
{
    FNomFichier = depart;
    EditNom->setText(ToQString(depart.Nomfichier));
    ChoixStockage(Stockage->checkedId());
}

void TDialogChoixTableauForm::ChoixStockage(int item)
{
    // Both controls share one grid cell, so each choice starts by hiding them and then shows the
    // one it needs. The edit is enabled again because the disk branch leaves it disabled.
    ComboFichiers->hide();
    EditNom->hide();
    EditNom->setEnabled(true);
    if (item == 0 || item == 1) {
        const auto source =
            item == 0 ? TypeSheetTableau::TableauEnLigneCommun : TypeSheetTableau::TableauEnLignePerso;
        FNomFichier.SourceFichier = source;
        FNomFichier.CheminFichier = reports::DossierTableaux(source, SUID(FBase));
        if (FChargement) {
            ComboFichiers->clear();
            for (const auto& t : reports::ListeTableaux(FBase.RestClient(), source, SUID(FBase))) {
                // The file's identifier travels as the item's data, so ChoixFichier can recover it
                // without asking the server again.
                ComboFichiers->addItem(ToQString(t.Nom), QVariant::fromValue<qlonglong>(t.ID));
            }
            ComboFichiers->show();
            // Selects the first workbook so that the reference matches what the list displays;
            // with an empty list, -1 clears the name and identifier left by the previous space.
            ChoixFichier(ComboFichiers->count() > 0 ? 0 : -1);
        } else {
            EditNom->show();
        }
        return;
    }
    FNomFichier.SourceFichier = TypeSheetTableau::TableauDisque;
    foundation::FileChoiceRequest demande;
    demande.mode =
        FChargement ? foundation::FileChoiceRequest::Mode::Open : foundation::FileChoiceRequest::Mode::Save;
    demande.title = FChargement ? "Chargement d'un tableau" : "Sauvegarde d'un tableau";
    demande.filter = kFiltre;
    demande.defaultName = FNomFichier.Nomfichier;
    auto choisi = foundation::Interaction().ChooseFile(demande);
    if (!choisi) {
        // no file: the dialog ends with nothing chosen
        FNomFichier.Valide = false;
        // Valider refuses from now on, and Charge and Sauve test the flag before exec. The
        // rejection is queued with a zero timer so that the current handler returns before the
        // dialog closes.
        annule_ = true;
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    std::filesystem::path chemin(*choisi);
    // When saving, "bilan" becomes "bilan.xlsx", while a name that already has an extension is
    // left as typed. A file to load is never renamed.
    if (!FChargement && chemin.extension().empty()) {
        chemin += ".xlsx";
    }
    // The path is split in two, with the separator kept on the folder: "/home/x/bilan.xlsx" gives
    // "/home/x/" and "bilan.xlsx".
    FNomFichier.CheminFichier = chemin.parent_path().string() + "/";
    FNomFichier.Nomfichier = chemin.filename().string();
    EditNom->setText(ToQString(FNomFichier.Nomfichier));
    // A disk name comes from the chooser and Valider does not read the edit back for it, so the
    // edit is only a display here.
    EditNom->setEnabled(false);
    EditNom->show();
}

// An index outside the list clears both the name and the identifier, so they cannot describe a
// file of the space shown before.
void TDialogChoixTableauForm::ChoixFichier(int index)
{
    if (index < 0 || index >= ComboFichiers->count()) {
        FNomFichier.Nomfichier.clear();
        FNomFichier.FichierID = 0;
        return;
    }
    ComboFichiers->setCurrentIndex(index);
    FNomFichier.Nomfichier = ToStdString(ComboFichiers->itemText(index));
    FNomFichier.FichierID = ComboFichiers->itemData(index).toLongLong();
}

bool TDialogChoixTableauForm::Valider()
{
    if (annule_) {
        return false;
    }
    if (FNomFichier.SourceFichier != TypeSheetTableau::TableauDisque) {
        if (!FChargement) {
            FNomFichier.Nomfichier = ToStdString(EditNom->text().trimmed());
            // The returned value is not used, so this check can stop the validation only by
            // throwing, before the search for an existing file.
            reports::VerifieNomTableau(FNomFichier.Nomfichier);
            // a workbook of that name in the space is replaced only when the person says so
            const std::string chemin =
                reports::DossierTableaux(FNomFichier.SourceFichier, SUID(FBase)) + FNomFichier.Nomfichier;
            if (data::TSQLFichierTexte::FindFile(FBase.RestClient(), chemin,
                                                 reports::FormatTableaux(FNomFichier.SourceFichier)) > 0 &&
                foundation::MessageConfirmer("Le tableau \"" + FNomFichier.Nomfichier +
                                                 "\" existe déjà. Voulez-vous le remplacer ?",
                                             foundation::kButtonsYesNo) != foundation::Answer::Yes) {
                return false;
            }
        } else if (FNomFichier.Nomfichier.empty()) {
            // In the load case an empty name means that the list had nothing to select.
            foundation::Interaction().ShowMessage("Aucun tableau n'est enregistré dans cet espace");
            return false;
        }
    }
    // For the disk this is the sole test: the name must not be empty.
    FNomFichier.Valide = !FNomFichier.Nomfichier.empty();
    return FNomFichier.Valide;
}

// Starts from an empty reference. The result is copied out before the local dialog is destroyed.
reports::TypeNomFichierTableau TDialogChoixTableauForm::Charge(session::IBaseComptable& aBase,
                                                               QWidget* parent)
{
    TDialogChoixTableauForm dialogue(aBase, true, parent);
    dialogue.Demarre({});
    if (dialogue.annule_ || dialogue.exec() != QDialog::Accepted) {
        return {};
    }
    return dialogue.Resultat();
}

// The current reference supplies the suggested name. The dialog is new each time, so the storage
// choice starts again on the common space wherever the workbook came from.
reports::TypeNomFichierTableau
TDialogChoixTableauForm::Sauve(session::IBaseComptable& aBase,
                               const reports::TypeNomFichierTableau& aNomFichier, QWidget* parent)
{
    TDialogChoixTableauForm dialogue(aBase, false, parent);
    dialogue.Demarre(aNomFichier);
    if (dialogue.annule_ || dialogue.exec() != QDialog::Accepted) {
        return {};
    }
    return dialogue.Resultat();
}

} // namespace ardela::ui
