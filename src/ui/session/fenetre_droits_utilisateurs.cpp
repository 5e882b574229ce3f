/*
 * Shows the users of an open base and edits their rights sector by sector, and also adds users and
 * changes passwords. The selected user's SUID and the selected sector's ID together designate the
 * rights record on display. AfficheDroits loads that record into four groups of check boxes, and
 * EnregistreDroits builds a record from the boxes and writes it. In each group, the box at
 * position n stands for the enum value n, so the order of creation must not change.
 */
#include "ui/session/fenetre_droits_utilisateurs.h"

#include "data/model/sql_droits_secteur.h"
#include "data/model/sql_utilisateur_base.h"
#include "foundation/crypto/scoped_wipe.h"
#include "foundation/messages/interaction.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/login/local_server.h"
#include "session/rights/droits_secteur.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/users/utilisateurs_locaux.h"
#include "ui/foundation/run_handler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

using foundation::Value;

void Affiche(const std::string& texte, foundation::DialogType type = foundation::DialogType::Information)
{
    foundation::Interaction().MessageDialog({texte, type, foundation::kButtonsOk});
}

// A box of check boxes, one per member of the set, captioned with the right's text.
template <typename E>
QGroupBox* Groupe(QWidget* parent, const char* titre, const std::string& (*texte)(E),
                  std::vector<QCheckBox*>& cases)
{
    // Qt owns the boxes through their parent; the vector only keeps pointers to them, valid as
    // long as the window lives.
    auto* groupe = new QGroupBox(QString::fromUtf8(titre), parent);
    auto* layout = new QVBoxLayout(groupe);
    // Relies on enum values that run without a gap from 0 to LastMember, whose argument only
    // selects the enum type. A last member of value 3 gives four boxes, 0 to 3.
    for (int n = 0; n <= static_cast<int>(LastMember(E{})); ++n) {
        auto* caseDroit = new QCheckBox(QString::fromStdString(texte(static_cast<E>(n))), groupe);
        layout->addWidget(caseDroit);
        cases.push_back(caseDroit);
    }
    return groupe;
}

// Sets every box of the group, ticked or not, so that nothing remains from the user or sector
// shown before. The enum type must be the one with which Groupe filled the vector.
template <typename E>
void Coche(const std::vector<QCheckBox*>& cases, foundation::EnumSet<E> droits)
{
    for (std::size_t n = 0; n < cases.size(); ++n) {
        cases[n]->setChecked(droits.Contains(static_cast<E>(n)));
    }
}

// The inverse of Coche: with only boxes 0 and 2 ticked, the set holds the enum values 0 and 2.
template <typename E>
foundation::EnumSet<E> Coches(const std::vector<QCheckBox*>& cases)
{
    foundation::EnumSet<E> droits;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        if (cases[n]->isChecked()) {
            droits.Include(static_cast<E>(n));
        }
    }
    return droits;
}

} // namespace

TFenetreDroitsUtilisateurs::TFenetreDroitsUtilisateurs(session::IBaseComptable& base, QWidget* parent)
    : QDialog(parent), base_(base)
{
    setObjectName(QStringLiteral("FenetreDroitsUtilisateurs"));
    setWindowTitle(QStringLiteral("Gestion des droits utilisateurs"));

    Utilisateurs = new QListWidget(this);
    Utilisateurs->setObjectName(QStringLiteral("Utilisateurs"));
    BtAjouter = new QPushButton(QStringLiteral("Ajouter un utilisateur..."), this);
    BtMotDePasse = new QPushButton(QStringLiteral("Nouveau mot de passe..."), this);
    auto* gauche = new QVBoxLayout;
    gauche->addWidget(new QLabel(QStringLiteral("Utilisateurs de la base :"), this));
    gauche->addWidget(Utilisateurs, 1);
    gauche->addWidget(BtAjouter);
    gauche->addWidget(BtMotDePasse);

    Secteur = new QComboBox(this);
    Secteur->setObjectName(QStringLiteral("Secteur"));
    // The first sector added becomes the current one, so a base with sectors opens with one
    // chosen. The change signal is connected further down, as AfficheDroits needs the check boxes,
    // which do not exist yet.
    for (const auto& secteur :
         base_.RestClient().RetrieveRows<data::TSQLSecteur>("ID>? ORDER BY ID", {Value(std::int64_t{0})})) {
        Secteur->addItem(QString::fromStdString(secteur.Nom), QVariant::fromValue<qlonglong>(secteur.ID));
    }
    auto* ligneSecteur = new QHBoxLayout;
    ligneSecteur->addWidget(new QLabel(QStringLiteral("Droits sur le secteur :"), this));
    ligneSecteur->addWidget(Secteur, 1);
    // one tab per set: the rights' texts are long
    auto* droits = new QTabWidget(this);
    droits->addTab(Groupe(droits, "Droits sur les fiches", &session::GetTextDroitFichier, Fichier),
                   QStringLiteral("Fiches"));
    droits->addTab(Groupe(droits, "Droits sur la comptabilité", &session::GetTextDroitCompta, Compta),
                   QStringLiteral("Comptabilité"));
    droits->addTab(Groupe(droits, "Les droits du secteur principal valent pour tous les secteurs",
                          &session::GetTextDroitAdmin, Admin),
                   QStringLiteral("Administration"));
    droits->addTab(Groupe(droits, "Droits particuliers", &session::GetTextDroitSpecifique, Specifique),
                   QStringLiteral("Spécifique"));
    BtEnregistrer = new QPushButton(QStringLiteral("Enregistrer les droits"), this);
    auto* droite = new QVBoxLayout;
    droite->addLayout(ligneSecteur);
    droite->addWidget(droits, 1);
    droite->addWidget(BtEnregistrer, 0, Qt::AlignRight);

    auto* corps = new QHBoxLayout;
    corps->addLayout(gauche, 1);
    corps->addLayout(droite, 3);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    boutons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fermer"));
    // Closing writes nothing: boxes changed since the last "Enregistrer les droits" are dropped.
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(corps, 1);
    layout->addWidget(boutons);

    connect(BtAjouter, &QPushButton::clicked, this, Guarded([this] { AjouteUtilisateur(); }));
    connect(BtMotDePasse, &QPushButton::clicked, this, Guarded([this] { NouveauMotDePasse(); }));
    connect(BtEnregistrer, &QPushButton::clicked, this, Guarded([this] { EnregistreDroits(); }));
    // A change of user or of sector reloads the boxes from the base, which replaces ticks that
    // were not saved for the previous pair.
    connect(Utilisateurs, &QListWidget::currentRowChanged, this, Guarded([this] { AfficheDroits(); }));
    connect(Secteur, &QComboBox::currentIndexChanged, this, Guarded([this] { AfficheDroits(); }));
    // The window opens on the logged-on user. Without one, the empty SUID makes ChargeUtilisateurs
    // fall back to the first row.
    const auto* moi = base_.Utilisateur();
    ChargeUtilisateurs(moi != nullptr ? moi->SUID : std::string());
}

TFenetreDroitsUtilisateurs::~TFenetreDroitsUtilisateurs() = default;

// The user management right is tested before the window is built, so a refused user never reaches
// its queries or its buttons.
void TFenetreDroitsUtilisateurs::Execute(session::IBaseComptable& base, QWidget* parent)
{
    if (!session::TVerifDroit::TestDroitAdmin(base.Autorisations(), {data::TDroitAdmin::daGestionUtilisateur},
                                              "TEcranArDeLa.actGestionDroit1Click")) {
        return;
    }
    TFenetreDroitsUtilisateurs fenetre(base, parent);
    fenetre.exec();
}

// Rebuilds the list from the base in logon order and selects the user with the given SUID. It runs
// last in the constructor, since it ends by filling the boxes and setting the buttons.
void TFenetreDroitsUtilisateurs::ChargeUtilisateurs(const std::string& choisi)
{
    Utilisateurs->clear();
    for (const auto& utilisateur : base_.RestClient().RetrieveRows<data::TSQLUtilisateurBase>(
             "ID>? ORDER BY LogonName", {Value(std::int64_t{0})})) {
        auto* item = new QListWidgetItem(QString::fromStdString(utilisateur.LogonName), Utilisateurs);
        // The row shows the logon but carries the SUID, the key under which rights are read and
        // written.
        item->setData(Qt::UserRole, QString::fromStdString(utilisateur.SUID));
        if (utilisateur.SUID == choisi) {
            Utilisateurs->setCurrentItem(item);
        }
    }
    // No row has the wanted SUID: the first one is taken. An empty list stays without a selection.
    if (Utilisateurs->currentRow() < 0 && Utilisateurs->count() > 0) {
        Utilisateurs->setCurrentRow(0);
    }
    // Called directly because an empty list has no row change to trigger it, and the boxes and
    // buttons must still be brought up to date.
    AfficheDroits();
}

// An empty string means that no row is selected; callers test for it before they use the result as
// a key.
std::string TFenetreDroitsUtilisateurs::SUIDChoisi() const
{
    const auto* item = Utilisateurs->currentItem();
    return item != nullptr ? item->data(Qt::UserRole).toString().toStdString() : std::string();
}

std::string TFenetreDroitsUtilisateurs::LogonChoisi() const
{
    const auto* item = Utilisateurs->currentItem();
    return item != nullptr ? item->text().toStdString() : std::string();
}

void TFenetreDroitsUtilisateurs::AfficheDroits()
{
    const std::string suid = SUIDChoisi();
    const bool choisi = !suid.empty() && Secteur->currentIndex() >= 0;
    // Keeps its default sets when no user or sector is chosen, or when the base has no record for
    // the pair; the boxes are then drawn from those defaults.
    data::TSQLDroitsSecteur droits;
    if (choisi) {
        const auto lignes = base_.RestClient().RetrieveRows<data::TSQLDroitsSecteur>(
            "SUIDUtilisateurBase=? AND Secteur=?",
            {Value(suid), Value(static_cast<std::int64_t>(Secteur->currentData().toLongLong()))});
        if (!lignes.empty()) {
            droits = lignes.front();
        }
    }
    Coche(Fichier, droits.DroitsFichier);
    Coche(Compta, droits.DroitsCompta);
    Coche(Admin, droits.DroitsAdmin);
    Coche(Specifique, droits.DroitsSpecifique);
    // Saving needs both a user and a sector, while a password belongs to the user alone and stays
    // available on a base without sectors.
    BtEnregistrer->setEnabled(choisi);
    BtMotDePasse->setEnabled(!suid.empty());
}

// Asks for the password twice and returns it only if both entries are equal; a cancel at either
// prompt or a mismatch gives nullopt. The caller receives the password in clear and must wipe it
// after use.
std::optional<std::string> TFenetreDroitsUtilisateurs::DemandeMotDePasse(const std::string& pour)
{
    auto premier = foundation::Interaction().InputBox({"Mot de passe",
                                                       "Mot de passe de \"" + pour + "\" (au moins " +
                                                           std::to_string(session::kLongueurMotDePasse) +
                                                           " caractères) :",
                                                       {},
                                                       true});
    if (!premier) {
        return std::nullopt;
    }
    auto second = foundation::Interaction().InputBox({"Mot de passe", "Retapez le mot de passe :", {}, true});
    if (!second) {
        return std::nullopt;
    }
    // Placed before the comparison so that the guard covers both the mismatch return and the
    // normal one. The first entry is returned, so its guard is set up by the caller.
    const foundation::ScopedWipe efface(*second);
    if (*premier != *second) {
        Affiche("Les deux mots de passe ne sont pas identiques", foundation::DialogType::Warning);
        return std::nullopt;
    }
    return premier;
}

void TFenetreDroitsUtilisateurs::AjouteUtilisateur()
{
    const auto logon = foundation::Interaction().InputBox(
        {"Ajouter un utilisateur", "Adresse électronique du nouvel utilisateur :", {}, false});
    // A cancelled prompt and an empty address both stop here, before a password is asked for.
    if (!logon || logon->empty()) {
        return;
    }
    auto password = DemandeMotDePasse(*logon);
    if (!password) {
        return;
    }
    // The guard precedes the creation of the user, so the password is also covered if that call
    // throws.
    const foundation::ScopedWipe efface(*password);
    const std::string suid = session::AjouteUtilisateurLocal(base_, *logon, *password);
    // Selecting the new SUID makes the boxes apply to the user just created before the message
    // asks to tick them.
    ChargeUtilisateurs(suid);
    Affiche("L'utilisateur \"" + *logon +
            "\" est créé, sans aucun droit.\nCochez ci-dessous ses droits sur chaque secteur puis "
            "enregistrez-les.");
}

// Here the account is designated by its logon and not by its SUID, as ChangeMotDePasseLocal takes
// the logon.
void TFenetreDroitsUtilisateurs::NouveauMotDePasse()
{
    const std::string logon = LogonChoisi();
    if (logon.empty()) {
        return;
    }
    auto password = DemandeMotDePasse(logon);
    if (!password) {
        return;
    }
    const foundation::ScopedWipe efface(*password);
    session::ChangeMotDePasseLocal(base_, logon, *password);
    Affiche("Le mot de passe de \"" + logon + "\" est changé.");
}

// Builds the record from the boxes alone, without reading the stored one first. All four sets are
// passed on, so a tab without any tick sends an empty set rather than leaving its rights out.
void TFenetreDroitsUtilisateurs::EnregistreDroits()
{
    const std::string suid = SUIDChoisi();
    // The same condition under which AfficheDroits enables the save button, repeated because the
    // method uses the current row and sector directly.
    if (suid.empty() || Secteur->currentIndex() < 0) {
        return;
    }
    data::TSQLDroitsSecteur droits;
    droits.Secteur.value = Secteur->currentData().toLongLong();
    droits.DroitsFichier = Coches<data::TDroitFichier>(Fichier);
    droits.DroitsCompta = Coches<data::TDroitCompta>(Compta);
    droits.DroitsAdmin = Coches<data::TDroitAdmin>(Admin);
    droits.DroitsSpecifique = Coches<data::TDroitSpecifique>(Specifique);
    session::EcritDroitsLocaux(base_, suid, droits);
    // When the edited user is the one logged on, the open context is updated too. This has to
    // follow the write, so that the update comes after the new rights are in place.
    const auto* moi = base_.Utilisateur();
    if (moi != nullptr && moi->SUID == suid) {
        base_.ContexteUtilisateur().UpdateContexte();
    }
    // Reads the record back, so that the boxes show what the base holds and not merely what was
    // ticked.
    AfficheDroits();
    Affiche("Les droits de \"" + LogonChoisi() + "\" sur le secteur \"" +
            Secteur->currentText().toStdString() + "\" sont enregistrés.");
}

} // namespace ardela::ui
