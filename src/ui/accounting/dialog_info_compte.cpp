/*
 * Shows the bank details of one account in a modal box and writes them back when validated.
 * Execute drives it all: it reads the record, copies its properties into the edits by name, runs
 * the dialog, then copies the texts back and stores the record signed for the audit trail. Champs
 * is the single table that both copies go through.
 */
#include "ui/accounting/dialog_info_compte.h"

#include "data/audit/piste_audit_dataset.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/text/trim.h"
#include "session/config/suppression_base_ini.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_text.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace ardela::ui {

namespace {

// The edits by the name of the field they hold.
std::array<std::pair<const char*, QLineEdit*>, 11> Champs(TDialog_InfoCompte& d)
{
    // The names are the keys of the property lookup in Execute and must match the properties of
    // TInfoBanque exactly. A new edit needs its entry here to be both loaded and stored.
    return {{{"CodeBanque", d.CodeBanque},
             {"CodeAgence", d.CodeAgence},
             {"NumCompte", d.NumCompte},
             {"ClefRib", d.ClefRib},
             {"CentreBanque", d.CentreBanque},
             {"InfoBanque1", d.InfoBanque1},
             {"InfoBanque2", d.InfoBanque2},
             {"InfoBanque3", d.InfoBanque3},
             {"InfoBanque4", d.InfoBanque4},
             {"Bic", d.Bic},
             {"Iban", d.Iban}}};
}

} // namespace

TDialog_InfoCompte::TDialog_InfoCompte(QWidget* owner, const std::string& Compte) : QDialog(owner)
{
    setObjectName(QStringLiteral("Dialog_InfoCompte"));
    std::string numero;
    for (const char c : foundation::Trim(Compte)) {
        // Drops control characters from the title. The cast keeps accented letters: "é" is the
        // bytes C3 A9 in UTF-8, and C3 read as a signed char is -61, which would fall below 0x20.
        if (static_cast<unsigned char>(c) >= 0x20) {
            numero += c;
        }
    }
    setWindowTitle(ToQString("POUR LE COMPTE : " + numero));
    auto* colonne = new QVBoxLayout(this);
    auto* banque =
        new QGroupBox(QStringLiteral("Informations bancaires pour les bordereaux de remise de chéque"), this);
    auto* champs = new QFormLayout(banque);
    // Adds one labelled row; the order of the calls is the order on screen and the tab order.
    const auto edit = [this](QFormLayout* f, const char* libelle) {
        auto* e = new QLineEdit(this);
        f->addRow(QString::fromUtf8(libelle), e);
        return e;
    };
    CodeBanque = edit(champs, "Code banque");
    CodeAgence = edit(champs, "Code agence");
    NumCompte = edit(champs, "N° de compte");
    ClefRib = edit(champs, "Cléf RIB");
    CentreBanque = edit(champs, "Centre");
    Iban = edit(champs, "Iban");
    Bic = edit(champs, "BIC");
    colonne->addWidget(banque);
    auto* nom = new QGroupBox(QStringLiteral("Nom, prénom ou raison social"), this);
    auto* lignes = new QFormLayout(nom);
    InfoBanque1 = edit(lignes, "");
    InfoBanque2 = edit(lignes, "");
    InfoBanque3 = edit(lignes, "");
    InfoBanque4 = edit(lignes, "");
    colonne->addWidget(nom);
    auto* boutons = new QHBoxLayout;
    auto* aide = new QPushButton(QStringLiteral("&Aide"), this);
    aide->setEnabled(false);
    boutons->addWidget(aide);
    boutons->addStretch();
    BPValider = new QPushButton(QStringLiteral("VALIDER"), this);
    BPValider->setDefault(true);
    BPAnnuler = new QPushButton(QStringLiteral("ANNULER"), this);
    boutons->addWidget(BPValider);
    boutons->addWidget(BPAnnuler);
    colonne->addLayout(boutons);
    // Execute looks at Sauve and not at the result of exec, so the flag has to be set before the
    // box closes.
    connect(BPValider, &QPushButton::clicked, this, [this] {
        Sauve = true;
        accept();
    });
    connect(BPAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

bool TDialog_InfoCompte::Execute(QWidget* owner, session::IBaseComptable& Base, const std::string& Compte)
{
    TDialog_InfoCompte dialogue(owner, Compte);
    // A local copy: the edits change it only after validation, and a cancelled box just lets it
    // go.
    auto info = session::TInfoBanque::Lit(Base.RestClient(), Compte);
    const auto& proprietes = session::TInfoBanque::StaticClass();
    for (const auto& [nom, champ] : Champs(dialogue)) {
        champ->setText(ToQString(proprietes.FindProperty(nom)->GetValue(info).ToText()));
    }
    dialogue.exec();
    // Cancel, Escape and the window's close button all leave Sauve false, and nothing is written.
    if (!dialogue.Sauve) {
        return false;
    }
    // The texts go into the record read earlier, so a property without an edit is stored with the
    // value it had.
    for (const auto& [nom, champ] : Champs(dialogue)) {
        proprietes.FindProperty(nom)->SetValue(info, foundation::Value(ToStdString(champ->text())));
    }
    const auto* utilisateur = Base.Utilisateur();
    // The record is written under the user's SUID, or under an empty one when the base has no
    // current user.
    info.Ecrit(Base.RestClient(), Base.PisteAuditDataset().Signer(), Compte,
               utilisateur != nullptr ? utilisateur->SUID : std::string());
    return true;
}

} // namespace ardela::ui
