/*
 * Builds a settings form from a static table of property names and labels, picking each widget
 * from the type the configuration declares for that property. The constructor reads the current
 * values and files each widget in Champs under its property name. Enregistre later walks that same
 * map, compares each widget with the stored value and writes only the differences. The right is
 * tested in Execute, before the dialog exists; the constructor makes no such test itself.
 */
#include "ui/session/fenetre_options_base.h"

#include "data/model/sql_droits_secteur.h"
#include "foundation/errors/error.h"
#include "foundation/messages/interaction.h"
#include "session/config/config_keys.h"
#include "session/config/info_config.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/run_handler.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

// One line of the form. The property name serves three times: as the configuration key, as the
// widget's object name and as the key in Champs.
struct Option {
    const char* propriete;
    const char* libelle;
};

struct Groupe {
    const char* titre;
    std::vector<Option> options;
};

// The settings a treasurer sets for the whole base, grouped as they are used.
const std::vector<Groupe>& Groupes()
{
    // Built on the first call and kept for the life of the process. A new entry needs a property
    // that ConfigKeyOf can resolve; its widget and its saving then follow without other code.
    // Labels hold accents, so they are read with fromUtf8.
    static const std::vector<Groupe> groupes{
        {"L'organisation",
         {{"Base_SIREN", "Numéro SIREN :"},
          {"Cerfa_Objet", "Objet (reçus fiscaux) :"},
          {"Structure_Reviseur", "Réviseur aux comptes :"}}},
        {"Ce que l'organisation gère",
         {{"Base_UtiliseCerfa", "Les reçus fiscaux"},
          {"Base_UtiliseImmo", "Les immobilisations"},
          {"Base_UtiliseEmprunt", "Les emprunts"},
          {"Base_UtiliseSalaire", "Les salaires"},
          {"Base_BilanParSecteur", "Un bilan par secteur"}}},
        {"RGPD : responsable de l'organisation",
         {{"CoordRespOrganisation_Nom", "Nom :"},
          {"CoordRespOrganisation_Prenom", "Prénom :"},
          {"CoordRespOrganisation_Adresse", "Adresse :"},
          {"CoordRespOrganisation_CP", "Code postal :"},
          {"CoordRespOrganisation_Ville", "Ville :"},
          {"CoordRespOrganisation_Tel", "Téléphone :"},
          {"CoordRespOrganisation_Mail", "Courriel :"},
          {"DureeConsentement", "Durée du consentement (mois) :"}}},
        {"RGPD : délégué à la protection des données",
         {{"CoordDPO_Nom", "Nom :"},
          {"CoordDPO_Prenom", "Prénom :"},
          {"CoordDPO_Societe", "Société :"},
          {"CoordDPO_Adresse", "Adresse :"},
          {"CoordDPO_CP", "Code postal :"},
          {"CoordDPO_Ville", "Ville :"},
          {"CoordDPO_Tel", "Téléphone :"},
          {"CoordDPO_Mail", "Courriel :"}}},
    };
    return groupes;
}

// The longest consent the form takes: ten years, in months.
constexpr int kDureeMax = 120;

} // namespace

TFenetreOptionsBase::TFenetreOptionsBase(session::IBaseComptable& base, QWidget* parent)
    : QDialog(parent), base_(base)
{
    setObjectName(QStringLiteral("FenetreOptionsBase"));
    setWindowTitle(QStringLiteral("Options de la base courante"));
    auto& config = base_.Fichiers().InfoConfig();
    auto* colonnes = new QHBoxLayout;
    QVBoxLayout* colonne = nullptr;
    // Ranks 0 and 2 open a column and ranks 1 and 3 go below them, so the four groups give two
    // columns. Rank 0 being even also guarantees that colonne is set before its first use.
    int rang = 0;
    for (const auto& groupe : Groupes()) {
        // two groups per column
        if (rang++ % 2 == 0) {
            colonne = new QVBoxLayout;
            colonnes->addLayout(colonne);
        }
        auto* boite = new QGroupBox(QString::fromUtf8(groupe.titre), this);
        auto* formulaire = new QFormLayout(boite);
        for (const auto& option : groupe.options) {
            // The widget follows the type declared in the configuration, so changing a key's type
            // there changes the field here.
            const auto& cle = session::ConfigKeyOf(option.propriete);
            QWidget* champ = nullptr;
            switch (cle.Type) {
            case session::ConfigType::Boolean:
            case session::ConfigType::BooleanEqualsOne: {
                auto* caseOption = new QCheckBox(QString::fromUtf8(option.libelle), boite);
                caseOption->setChecked(config.Booleen(option.propriete));
                formulaire->addRow(caseOption);
                champ = caseOption;
                break;
            }
            case session::ConfigType::Integer: {
                auto* nombre = new QSpinBox(boite);
                // The range comes before the value because a QSpinBox starts at 0 to 99 and would
                // cut a stored 120 down to 99. It applies to every integer setting of the table,
                // and a value outside it is shown as the nearest bound.
                nombre->setRange(1, kDureeMax);
                nombre->setValue(static_cast<int>(config.Entier(option.propriete)));
                formulaire->addRow(QString::fromUtf8(option.libelle), nombre);
                champ = nombre;
                break;
            }
            case session::ConfigType::Text:
            // Dates share the text field: they are shown and written back as the string that Texte
            // gives.
            case session::ConfigType::DateTime: {
                auto* texte = new QLineEdit(QString::fromStdString(config.Texte(option.propriete)), boite);
                texte->setMaxLength(250);
                formulaire->addRow(QString::fromUtf8(option.libelle), texte);
                champ = texte;
                break;
            }
            }
            // Each case sets champ. A new ConfigType needs a case of its own, or champ would still
            // be null here.
            champ->setObjectName(QString::fromLatin1(option.propriete));
            Champs[option.propriete] = champ;
        }
        colonne->addWidget(boite);
    }
    auto* boutons = new QDialogButtonBox(this);
    boutons->addButton(QStringLiteral("Enregistrer"), QDialogButtonBox::AcceptRole);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    // Saving comes before closing: an exception from Enregistre skips accept, so the dialog stays
    // open with what was typed.
    connect(boutons, &QDialogButtonBox::accepted, this, Guarded([this] {
                Enregistre();
                accept();
            }));
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(colonnes, 1);
    layout->addWidget(boutons);
}

TFenetreOptionsBase::~TFenetreOptionsBase() = default;

void TFenetreOptionsBase::Execute(session::IBaseComptable& base, QWidget* parent)
{
    // Tested before the dialog is built, so a person without the right sees no form and no setting
    // is read for them.
    if (!session::TVerifDroit::TestDroitAdmin(base.Autorisations(), {data::TDroitAdmin::daGestionPlan},
                                              "TEcranArDeLa.AdminGestionParamDefautExecute")) {
        return;
    }
    TFenetreOptionsBase fenetre(base, parent);
    fenetre.exec();
}

void TFenetreOptionsBase::Enregistre()
{
    auto& config = base_.Fichiers().InfoConfig();
    // The map is sorted, so settings are written in order of property name, not in screen order.
    // If one is refused, those before it have already been passed to the configuration; on the
    // next attempt they compare equal and are skipped.
    for (const auto& [propriete, champ] : Champs) {
        // qobject_cast gives null for another widget class, so the chain finds the kind of field
        // without storing it. A new kind of widget needs a branch here as well as in the
        // constructor.
        if (auto* caseOption = qobject_cast<QCheckBox*>(champ)) {
            if (caseOption->isChecked() != config.Booleen(propriete)) {
                config.SetBooleen(propriete, caseOption->isChecked());
            }
        } else if (auto* nombre = qobject_cast<QSpinBox*>(champ)) {
            if (nombre->value() != config.Entier(propriete)) {
                config.SetEntier(propriete, nombre->value());
            }
        } else if (auto* texte = qobject_cast<QLineEdit*>(champ)) {
            // Trimmed before the comparison: with "75001" stored, typing "75001 " counts as no
            // change and writes nothing.
            const std::string valeur = texte->text().trimmed().toStdString();
            if (valeur != config.Texte(propriete)) {
                config.SetTexte(propriete, valeur);
            }
        }
    }
}

} // namespace ardela::ui
