/*
 * Lets the user see, choose or reset the report used for envelopes and the one used for labels.
 * Each report is held twice: as a code in a field and as a full name in a read-only edit. The
 * setters change both, looking the name up from the code through NomComplet; Parcourir takes both
 * from the callback given to SetChoisirEtat. The default buttons go through Defaut and then the
 * setters. FBase must be set before a code, or the name shown is empty.
 */
#include "ui/lists/option_cadre_grille.h"

#include "foundation/core/ardela_consts.h"
#include "session/reference/setting_base.h"
#include "session/roles/role_comptable.h"
#include "ui/lists/code_etat.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

TOptionCadreGrille::TOptionCadreGrille(QWidget* AOwner) : QDialog(AOwner, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Options"));
    setSizeGripEnabled(true);
    auto* colonne = new QVBoxLayout(this);
    auto* grille = new QGridLayout();
    colonne->addLayout(grille);
    // Each rank takes two grid rows, the label above its controls: rank 1 fills rows 2 and 3. The
    // pointers are passed by reference so that the helper fills the dialog's own fields, which the
    // connections below then use.
    const auto ligne = [&](int rang, const QString& libelle, QLineEdit*& edit, QPushButton*& parcourir,
                           QPushButton*& defaut) {
        grille->addWidget(new QLabel(libelle, this), rang * 2, 0, 1, 3);
        edit = new QLineEdit(this);
        edit->setReadOnly(true);
        grille->addWidget(edit, rang * 2 + 1, 0);
        parcourir = new QPushButton(QStringLiteral("Parcourir"), this);
        // Hidden until SetChoisirEtat supplies a way to choose a report.
        parcourir->hide();
        grille->addWidget(parcourir, rang * 2 + 1, 1);
        defaut = new QPushButton(QStringLiteral("Défaut"), this);
        defaut->setToolTip(QStringLiteral("Restaurer la valeur par défaut"));
        grille->addWidget(defaut, rang * 2 + 1, 2);
    };
    ligne(0, QStringLiteral("Etat à utiliser pour la création d'enveloppe :"), FichierEnveloppe,
          ParcourirEnveloppe, DefautEnveloppe);
    ligne(1, QStringLiteral("Etat à utiliser pour la création d'étiquette :"), FichierEtiquette,
          ParcourirEtiquette, DefautEtiquette);
    auto* boutons = new QHBoxLayout();
    boutons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Annuler"), this);
    boutons->addWidget(OKBtn);
    boutons->addWidget(CancelBtn);
    colonne->addLayout(boutons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The code is passed by reference, so a choice made at click time changes the dialog's field
    // itself.
    connect(ParcourirEnveloppe, &QPushButton::clicked, this,
            [this] { Parcourir(FcoderEnveloppe, *FichierEnveloppe); });
    connect(ParcourirEtiquette, &QPushButton::clicked, this,
            [this] { Parcourir(FCoderEtiquette, *FichierEtiquette); });
    connect(DefautEnveloppe, &QPushButton::clicked, this, [this] { RestaureEnveloppe(); });
    connect(DefautEtiquette, &QPushButton::clicked, this, [this] { RestaureEtiquette(); });
}

std::string TOptionCadreGrille::NomComplet(const std::string& code) const
{
    return FBase != nullptr ? FindExpandFileName(FBase->Etats(), code) : std::string();
}

// Stores the code even when no name can be found for it; only the text shown depends on the base.
void TOptionCadreGrille::SetCoderEtatEnveloppe(const std::string& value)
{
    FcoderEnveloppe = value;
    FichierEnveloppe->setText(QString::fromStdString(NomComplet(value)));
}

void TOptionCadreGrille::SetCoderEtatEtiquette(const std::string& value)
{
    FCoderEtiquette = value;
    FichierEtiquette->setText(QString::fromStdString(NomComplet(value)));
}

// Answers the full name on display, not the code kept in FcoderEnveloppe.
std::string TOptionCadreGrille::EtatEnveloppe() const
{
    return FichierEnveloppe->text().toStdString();
}

std::string TOptionCadreGrille::EtatEtiquette() const
{
    return FichierEtiquette->text().toStdString();
}

std::string TOptionCadreGrille::Defaut(bool enveloppe) const
{
    using E = foundation::TEtatDefaut;
    // Both the base and its settings may be absent. The default is then an empty code, which the
    // restore methods store like any other.
    session::TSettingBase* setting = FBase != nullptr ? FBase->BaseParametrageServeur() : nullptr;
    if (setting == nullptr) {
        return {};
    }
    // The kind of list and the flag pick one of six defaults: te_Famille with enveloppe true gives
    // C_DEFAUT_ETAT_ENVELOPPE_F. Groups leave the switch and take the final return, as would a
    // kind added later without its own case.
    const E etat = [&] {
        switch (FTypeEtat) {
        case TTypeEtat::te_Famille:
            return enveloppe ? E::C_DEFAUT_ETAT_ENVELOPPE_F : E::C_DEFAUT_ETAT_ETIQUETTE_F;
        case TTypeEtat::te_Personne:
            return enveloppe ? E::C_DEFAUT_ETAT_ENVELOPPE_P : E::C_DEFAUT_ETAT_ETIQUETTE_P;
        case TTypeEtat::te_Groupe:
            break;
        }
        return enveloppe ? E::C_DEFAUT_ETAT_ENVELOPPE_G : E::C_DEFAUT_ETAT_ETIQUETTE_G;
    }();
    return setting->GetEtatDefaut(static_cast<std::int32_t>(etat));
}

void TOptionCadreGrille::RestaureEnveloppe()
{
    SetCoderEtatEnveloppe(Defaut(true));
}

void TOptionCadreGrille::RestaureEtiquette()
{
    SetCoderEtatEtiquette(Defaut(false));
}

void TOptionCadreGrille::SetChoisirEtat(TChoisirEtat value)
{
    choisirEtat_ = std::move(value);
    // An empty callback hides both buttons again, so they are visible only while there is
    // something to call.
    ParcourirEnveloppe->setVisible(static_cast<bool>(choisirEtat_));
    ParcourirEtiquette->setVisible(static_cast<bool>(choisirEtat_));
}

void TOptionCadreGrille::Parcourir(std::string& code, QLineEdit& edit)
{
    if (!choisirEtat_ || FBase == nullptr) {
        return;
    }
    // The callback works on copies, so a refused choice leaves the code and the text as they were,
    // whatever it wrote into them.
    std::string nom = edit.text().toStdString();
    std::string choisi = code;
    if (choisirEtat_(*FBase, nom, choisi)) {
        // The name comes straight from the callback and is not looked up again from the code, so
        // the callback has to return a matching pair.
        edit.setText(QString::fromStdString(nom));
        code = choisi;
    }
}

} // namespace ardela::ui
