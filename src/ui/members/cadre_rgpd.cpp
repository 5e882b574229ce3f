/*
 * Runs the screen of a base's data-protection register, with tabs for contact details, data
 * categories, data items and processing activities. On the last three, the focused grid row is
 * loaded into a record, Affiche copies it to the editors, a user's change raises the tab's edit
 * flag, and validating gathers the editors back into the record, which the register object stores
 * before the list is read again. chargement_ is raised while code fills the editors, so that this
 * does not count as a change. Lists exist while their tab is shown, and Connect must run before a
 * tab can load.
 */
#include "ui/members/cadre_rgpd.h"

#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/datasets/qd_custom_dataset.h"
#include "foundation/core/number_text.h"
#include "foundation/messages/email.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/trim.h"
#include "members/rgpd/registre_rgpd.h"
#include "session/aide/gestion_aide.h"
#include "session/config/info_config.h"
#include "session/ecrans/controleur_ecran.h"
#include "session/reference/records_reference.h"
#include "session/reference/table_format.h"
#include "session/reports/report_base.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/patience_auto.h"
#include "ui/lists/cadre_grille_ardela_fc.h"
#include "ui/lists/preview_report_of_code.h"
#include "ui/shell/fabrique_cadres.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <tuple>

namespace ardela::ui {

using data::TSQLRGPDCategorieDonnee;
using data::TSQLRGPDDonnee;
using data::TSQLRGPDTraitement;
using data::TSQLTableFormatTypeChamp;
using foundation::Value;

namespace {

QString Q(const std::string& texte)
{
    return QString::fromStdString(texte);
}

// The contact keys of a group, by the edit's caption, in the order they are shown.
struct Contact {
    // Serves both as the key in the base's configuration and as the object name of the edit, so
    // renaming it loses sight of values already stored under the old key.
    const char* Propriete;
    // An empty caption means that the field has no row of its own: CreePageInformations puts it
    // beside the field before it. Such an entry must therefore follow the one whose row it shares.
    const char* Libelle;
    bool Adresse = false;
};
const std::vector<Contact>& ContactsResponsable()
{
    static const std::vector<Contact> contacts{{"CoordRespOrganisation_Nom", "Nom : "},
                                               {"CoordRespOrganisation_Prenom", "Prénom : "},
                                               {"CoordRespOrganisation_Mail", "Email : "},
                                               {"CoordRespOrganisation_Tel", "Téléphone : "},
                                               {"CoordRespOrganisation_Adresse", "N° et rue : "},
                                               {"CoordRespOrganisation_CP", "CP / Ville : "},
                                               {"CoordRespOrganisation_Ville", ""}};
    return contacts;
}
const std::vector<Contact>& ContactsDPO()
{
    static const std::vector<Contact> contacts{
        {"CoordDPO_Nom", "Nom : "},         {"CoordDPO_Prenom", "Prénom : "},
        {"CoordDPO_Societe", "Société : "}, {"CoordDPO_Mail", "Email : "},
        {"CoordDPO_Tel", "Téléphone : "},   {"CoordDPO_Adresse", "N° et rue : "},
        {"CoordDPO_CP", "CP / Ville : "},   {"CoordDPO_Ville", ""}};
    return contacts;
}

// The seven security questions: the box, its question, its column.
struct Mesure {
    const char* Case;
    const char* Question;
    // Names the record column that holds the description of the measure. The box has no entry in
    // edTraitement_.Cases: AfficheTraitement works out its state from this text.
    const char* Colonne;
};
const std::vector<Mesure>& Mesures()
{
    static const std::vector<Mesure> mesures{
        {"chkControleAcces", "Y a t-il un contrôle d'accès des utilisateurs ?", "ControleAcces"},
        {"chkTracabilite", "Y a t-il des mesures de traçabilité ?", "MesureTracabilite"},
        {"chkProtectionLogiciel", "Y a t-il des mesures de protection des logiciels ?", "MesureProtection"},
        {"chkSauvegardeDonnees", "Y a t-il des mesures de sauvegarde des données ?", "SauvegardeDonnees"},
        {"chkChiffrementDonnees", "Y a t-il des mesures de chiffrement des données ?", "ChiffrementDonnees"},
        {"chkControleSousTraitant", "Y a t-il des mesures de contrôle des sous-traitants ?",
         "ControleSousTraitant"},
        {"chkMesureSecuAutre", "Y a t-il d'autres mesures de sécurité ?", "MesureSecuAutre"}};
    return mesures;
}

// Anything but an explicit Yes counts as a refusal, including a dialog closed without an answer.
bool Confirme(const std::string& question)
{
    return foundation::Interaction().MessageDialog(
               {question, foundation::DialogType::Confirmation,
                foundation::ButtonSet{foundation::Button::Yes, foundation::Button::No}}) ==
           foundation::Answer::Yes;
}

void Message(const std::string& texte, foundation::DialogType type = foundation::DialogType::Warning)
{
    foundation::Interaction().MessageDialog({texte, type});
}

QWidget* Page(QTabWidget* pages, const QString& titre)
{
    auto* page = new QWidget(pages);
    pages->addTab(page, titre);
    return page;
}

// The ID travels as item data in the form of a qlonglong. ChoisitCombo searches with the same
// type, so the two must change together. Clearing also loses the current choice, which the caller
// has to restore from its record.
void RemplitCombo(QComboBox* combo, const std::vector<std::pair<data::TID, std::string>>& valeurs)
{
    combo->clear();
    for (const auto& [id, texte] : valeurs) {
        combo->addItem(Q(texte), QVariant::fromValue<qlonglong>(id));
    }
}

// findData gives -1 for an ID that is not in the list, and index -1 leaves the combo without a
// choice. IdCombo then reads that state back as 0.
void ChoisitCombo(QComboBox* combo, data::TID id)
{
    combo->setCurrentIndex(combo->findData(QVariant::fromValue<qlonglong>(id)));
}

// Returns 0 when nothing is chosen, the same value that stands for "no record" elsewhere on this
// screen.
data::TID IdCombo(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toLongLong();
}

// The IDs of the selected rows of a list.
std::vector<data::TID> IdsSelectionnes(const TCadreGrille_ArDeLaFC* grille)
{
    std::vector<data::TID> ids;
    // The grids are null while their tab is closed, and ALCadreDeailUpdate asks for the selections
    // whichever tab is shown, so a missing grid has to count as an empty selection.
    if (grille == nullptr) {
        return ids;
    }
    for (const auto& id : grille->GetSelectedId()) {
        if (!id.HoldsNoValue()) {
            ids.push_back(id.ToInt64());
        }
    }
    return ids;
}

// Gives the ID of the focused row, or 0 when the list is closed, is empty or has its focus on a
// row without a key. Callers test for 0 or for "> 0" and so need no null check of their own.
data::TID IdCourant(const TCadreGrille_ArDeLaFC* grille)
{
    if (grille == nullptr || grille->RecordCount() == 0) {
        return 0;
    }
    const Value id = grille->FocusedRecordId();
    return id.HoldsNoValue() ? 0 : id.ToInt64();
}

} // namespace

// Creates the actions first and the pages second, because the pages put buttons on these actions.
// Nothing is read from a base here: that waits for Connect and, for the lists, for the first visit
// to their tab.
TCadreRGPDDetail::TCadreRGPDDetail(QWidget* owner) : TFrameCadreDetail(owner)
{
    setObjectName(QStringLiteral("CadreRGPDDetail"));
    auto* layout = new QVBoxLayout(PanelCadreGrille);
    layout->setContentsMargins(0, 0, 0, 0);
    pgcRGPD = new QTabWidget(PanelCadreGrille);
    pgcRGPD->setObjectName(QStringLiteral("pgcRGPD"));
    layout->addWidget(pgcRGPD);

    // The initialisers follow the member order Nouvelle, Duplique, Valider, Annuler, Effacer,
    // Recharge. The null entries are the commands that this tab does not offer: a category can be
    // neither duplicated nor reloaded with default values.
    ActionsCategorie = {Action("Nouvelle", [this] { CategorieNouvelle(); }),
                        nullptr,
                        Action("Valider", [this] { CategorieValider(); }),
                        Action("Annuler", [this] { CategorieAnnuler(); }),
                        Action("Effacer", [this] { CategorieEffacer(); }),
                        nullptr};
    ActionsDonnee = {Action("Nouvelle", [this] { DonneeNouvelle(); }),
                     Action("Duplique", [this] { DonneeDuplique(); }),
                     Action("Valider", [this] { DonneeValider(); }),
                     Action("Annuler", [this] { DonneeAnnuler(); }),
                     Action("Effacer", [this] { DonneeEffacer(); }),
                     Action("Recharge valeurs par défaut", [this] { DonneeRecharge(); })};
    // Duplique is null here, since a processing activity cannot be duplicated from this screen.
    // CreePageTraitements leaves it out of its row of buttons.
    ActionsTraitement = {Action("Nouveau", [this] { TraitementNouveau(); }),
                         nullptr,
                         Action("Valider", [this] { TraitementValider(); }),
                         Action("Annuler", [this] { TraitementAnnuler(); }),
                         Action("Effacer", [this] { TraitementEffacer(); }),
                         Action("Recharge valeurs par défaut", [this] { TraitementRecharge(); })};
    ActionAjoutCategorie = Action("+", [this] { AjouteCategorie(); });
    ActionAjoutCategorie->setToolTip(QStringLiteral("Ajout d'une catégorie"));
    ActionAjouteDonnees = Action(">>", [this] { AjouteDonneesTraitement(); });
    ActionAjouteDonnees->setToolTip(QStringLiteral("Ajoutez les données sélectionnées au traitement."));
    ActionRetireDonnees = Action("<<", [this] { RetireDonneesTraitement(); });
    ActionRetireDonnees->setToolTip(QStringLiteral("Supprimez les données sélectionnées du traitement."));
    ActionRecopieSecurite =
        Action("Recopier les informations de sécurité d'un autre traitement", [this] { RecopieSecurite(); });
    ActionImprimerTraitement = Action("Imprimer le traitement", [this] { ImprimerTraitement(); });
    ActionImprimerRegistre = Action("Imprimer le registre", [this] { ImprimerRegistre(); });
    ActionForceMiseAJour =
        Action("Force la mise à jour des donnéées par rapport au logiciel (champ perso and co)",
               [this] { MiseAJourRGPDDepuisBP(); });

    TSInformations = CreePageInformations();
    TSCategories = CreePageCategories();
    TSDonnees = CreePageDonnees();
    TSTraitements = CreePageTraitements();
    // Set before the signal is connected. Adding the first tab already changes the current index
    // of a QTabWidget, and PageChangee compares the new page with pageCourante_.
    pageCourante_ = TSInformations;
    connect(pgcRGPD, &QTabWidget::currentChanged, this, [this](int index) { PageChangee(index); });
}

TCadreRGPDDetail::~TCadreRGPDDetail()
{
    // the lists go before their datasets: each saves its layout on the way
    HideCategorieDonnee();
    HideDonnees();
    HideTraitements();
}

// Wraps a handler so that the state of the buttons is worked out again after it has run. This is
// why handlers such as CategorieNouvelle can set their edit flag directly without refreshing
// anything themselves. The action belongs to this screen and goes away with it.
QAction* TCadreRGPDDetail::Action(const QString& caption, std::function<void()> handler)
{
    auto* action = new QAction(caption, this);
    connect(action, &QAction::triggered, this, [this, handler = std::move(handler)] {
        handler();
        ALCadreDeailUpdate();
    });
    return action;
}

// The button takes its caption, tooltip and enabled state from the action, so enabling or
// disabling the action in ALCadreDeailUpdate is enough to update the button.
QToolButton* TCadreRGPDDetail::Bouton(QAction* action, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setDefaultAction(action);
    bouton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bouton;
}

// Creates an editor and records it under its column name. That name links three things: Affiche
// and Recueille look up the record's property by it, and Marque finds the widget by it as object
// name. A misspelt column gives no error, just an editor that stays empty and is not saved.
QLineEdit* TCadreRGPDDetail::Ligne(Editeurs& editeurs, const std::string& colonne, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(Q(colonne));
    editeurs.Lignes[colonne] = edit;
    return edit;
}

QPlainTextEdit* TCadreRGPDDetail::Memo(Editeurs& editeurs, const std::string& colonne, QWidget* parent)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(Q(colonne));
    // Tab moves on to the next control instead of entering a tab character in the text.
    memo->setTabChangesFocus(true);
    editeurs.Memos[colonne] = memo;
    return memo;
}

QCheckBox* TCadreRGPDDetail::Case(Editeurs& editeurs, const std::string& colonne, const QString& caption,
                                  QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(Q(colonne));
    editeurs.Cases[colonne] = box;
    return box;
}

void TCadreRGPDDetail::Aide(const std::string& page)
{
    const std::string& wiki = session::ReglagesAide().AdresseWiki;
    // The page name is appended to the configured address. Without a configured address the URL is
    // left empty, rather than being reduced to a page name on its own.
    session::SetURLWikiCourant(wiki.empty() ? std::string() : wiki + page);
    session::TGestionAide::ChargeWikiCourant();
}

QWidget* TCadreRGPDDetail::CreePageInformations()
{
    QWidget* page = Page(pgcRGPD, QStringLiteral("Informations générales"));
    auto* layout = new QVBoxLayout(page);
    // Builds one group of contact edits from its table and stores them in the map it is given, by
    // configuration key. These edits have no change handler and no edit flag: they are saved when
    // their own "Enregistrer" button is pressed, so leaving the tab asks nothing about them.
    const auto groupe = [&](const QString& titre, const QString& note, const std::vector<Contact>& contacts,
                            std::map<std::string, QLineEdit*>& edits, std::function<void()> enregistre) {
        auto* box = new QGroupBox(titre, page);
        auto* form = new QFormLayout(box);
        form->addRow(new QLabel(note, box));
        for (std::size_t i = 0; i < contacts.size(); ++i) {
            const auto cree = [&](const Contact& contact) {
                auto* edit = new QLineEdit(box);
                edit->setObjectName(QString::fromUtf8(contact.Propriete));
                edits[contact.Propriete] = edit;
                return edit;
            };
            QLineEdit* edit = cree(contacts[i]);
            // Looks one entry ahead for an empty caption. For the organisation, entry 5 (postal
            // code) is followed by entry 6 (town) with no caption, so at i = 5 both edits go on
            // one row with a 1 to 3 width ratio.
            if (i + 1 < contacts.size() && *contacts[i + 1].Libelle == '\0') {
                // the town beside its postal code
                auto* ligne = new QHBoxLayout;
                ligne->addWidget(edit, 1);
                ligne->addWidget(cree(contacts[++i]), 3);
                // The index was advanced while the second edit was created, so the caption of the
                // shared row is now at i - 1. In the example above i is 6 and the caption comes
                // from entry 5.
                form->addRow(QString::fromUtf8(contacts[i - 1].Libelle), ligne);
                continue;
            }
            form->addRow(QString::fromUtf8(contacts[i].Libelle), edit);
        }
        auto* boutons = new QHBoxLayout;
        boutons->addStretch();
        boutons->addWidget(Bouton(Action("Enregistrer", std::move(enregistre)), box));
        form->addRow(boutons);
        layout->addWidget(box);
    };
    groupe(QStringLiteral("Coordonnées du responsable de l'organisme"),
           QStringLiteral("(responsable de traitement ou son représentant si le\r\nresponsable est situé en "
                          "dehors de l’UE)"),
           ContactsResponsable(), responsable_, [this] { EnregistreResponsable(); });
    groupe(QStringLiteral("Coordonnées du délégué à la protection des données (DPO) "),
           QStringLiteral("Remplir les informations suivantes si un DPO a été désigné."), ContactsDPO(), dpo_,
           [this] { EnregistreDPO(); });
    auto* aide = new QHBoxLayout;
    aide->addStretch();
    aide->addWidget(
        Bouton(Action("Aide en ligne", [this] { Aide("clientlourd:fichier:generalrgpd"); }), page));
    layout->addLayout(aide);
    layout->addStretch();
    return page;
}

// Lays out the empty panel that will receive the list, the detail editors and the buttons. The
// grid itself is created by ShowCategorieDonnee, which finds the panel by its object name, so that
// name must match on both sides.
QWidget* TCadreRGPDDetail::CreePageCategories()
{
    QWidget* page = Page(pgcRGPD, QStringLiteral("Liste des catégories"));
    auto* layout = new QVBoxLayout(page);
    auto* liste = new QWidget(page);
    liste->setObjectName(QStringLiteral("PanelGrilleCategorie"));
    liste->setLayout(new QVBoxLayout);
    liste->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(liste, 2);
    PanelDetailCategorie = new QGroupBox(QStringLiteral("Détails de la catégorie des données :"), page);
    auto* form = new QFormLayout(PanelDetailCategorie);
    form->addRow(QStringLiteral("Nom de la catégorie des données : "),
                 Ligne(edCategorie_, "Nom", PanelDetailCategorie));
    form->addRow(QStringLiteral("Description de la catégorie des données : "),
                 Memo(edCategorie_, "Description", PanelDetailCategorie));
    // The retention period is a number and is not part of edCategorie_. Each place that shows or
    // gathers a category therefore has to handle this spin box in addition to Affiche and
    // Recueille.
    DureeConservation = new QSpinBox(PanelDetailCategorie);
    DureeConservation->setObjectName(QStringLiteral("DureeConservation"));
    DureeConservation->setRange(0, 100000);
    DureeConservation->setSuffix(QStringLiteral(" jours"));
    form->addRow(QStringLiteral("Durée de conservation des données de la catégorie : "), DureeConservation);
    form->addRow(QStringLiteral("Commentaire facultatif :"),
                 Memo(edCategorie_, "Commentaire", PanelDetailCategorie));
    layout->addWidget(PanelDetailCategorie, 1);
    auto* boutons = new QHBoxLayout;
    for (QAction* action : {ActionsCategorie.Nouvelle, ActionsCategorie.Valider, ActionsCategorie.Annuler,
                            ActionsCategorie.Effacer}) {
        boutons->addWidget(Bouton(action, page));
    }
    boutons->addStretch();
    boutons->addWidget(
        Bouton(Action("Aide en ligne", [this] { Aide("clientlourd:fichier:categoriergpd"); }), page));
    layout->addLayout(boutons);
    // The flag is handed to EntreEdition by reference, so one function serves three tabs while
    // each tab keeps its own pending state.
    const auto change = [this] { EntreEdition(categorieEdition_); };
    for (const auto& [nom, edit] : edCategorie_.Lignes) {
        // textEdited fires for typing and not for setText. The memos and the spin box below have
        // no such signal and also report changes made by code, which is what chargement_ filters
        // out in EntreEdition.
        connect(edit, &QLineEdit::textEdited, this, change);
    }
    for (const auto& [nom, memo] : edCategorie_.Memos) {
        connect(memo, &QPlainTextEdit::textChanged, this, change);
    }
    connect(DureeConservation, &QSpinBox::valueChanged, this, change);
    return page;
}

// Builds the tab of the data items. The line edits, memos and check boxes go through edDonnee_,
// while the combos and the type are handled by hand in AfficheDonnee and RecueilleDonnee, because
// they hold IDs or derived text.
QWidget* TCadreRGPDDetail::CreePageDonnees()
{
    QWidget* page = Page(pgcRGPD, QStringLiteral("Liste des Données"));
    auto* layout = new QVBoxLayout(page);
    auto* liste = new QWidget(page);
    liste->setObjectName(QStringLiteral("PanelGrilleDonnee"));
    liste->setLayout(new QVBoxLayout);
    liste->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(liste, 2);
    PanelDetailDonnee = new QWidget(page);
    auto* colonnes = new QHBoxLayout(PanelDetailDonnee);
    auto* form = new QFormLayout;
    colonnes->addLayout(form, 3);
    TypeChamp = new QLineEdit(PanelDetailDonnee);
    TypeChamp->setObjectName(QStringLiteral("TypeChamp"));
    TypeChamp->setReadOnly(true);
    form->addRow(QStringLiteral("Type de champ : "), TypeChamp);
    CategorieDonnee = new QComboBox(PanelDetailDonnee);
    CategorieDonnee->setObjectName(QStringLiteral("IDRGPDCategorieDonnee"));
    auto* categorie = new QHBoxLayout;
    categorie->addWidget(CategorieDonnee, 1);
    categorie->addWidget(Bouton(ActionAjoutCategorie, PanelDetailDonnee));
    form->addRow(QStringLiteral("Nom de la table / logiciel / catégorie : "), categorie);
    form->addRow(QStringLiteral("Nom interne du champ : "), Ligne(edDonnee_, "NomChamp", PanelDetailDonnee));
    // Being read-only has a second effect: Recueille skips such edits, so the internal field name
    // in the record is never overwritten from the screen.
    edDonnee_.Lignes["NomChamp"]->setReadOnly(true);
    form->addRow(QStringLiteral("Nom affiché du champ : "),
                 Ligne(edDonnee_, "NomChampAffichage", PanelDetailDonnee));
    Origine = new QComboBox(PanelDetailDonnee);
    Origine->setObjectName(QStringLiteral("Origine"));
    // Free text is allowed beside the proposed origins. The value is therefore read as text and
    // not as an ID.
    Origine->setEditable(true);
    form->addRow(QStringLiteral("Origine de la donnée : "), Origine);
    form->addRow(QStringLiteral("Finalité de la donnée : "), Memo(edDonnee_, "Finalite", PanelDetailDonnee));
    CategorieR90 = new QComboBox(PanelDetailDonnee);
    CategorieR90->setObjectName(QStringLiteral("IdRGPDCategorieR90"));
    form->addRow(QStringLiteral("Catégorie R90 :"), CategorieR90);
    CategorieCNIL = new QComboBox(PanelDetailDonnee);
    CategorieCNIL->setObjectName(QStringLiteral("IdRGPDCategorieCnil"));
    form->addRow(QStringLiteral("Catégorie CNIL :"), CategorieCNIL);
    auto* classification = new QGroupBox(QStringLiteral("Classification de la donnée "), PanelDetailDonnee);
    auto* cases = new QVBoxLayout(classification);
    cases->addWidget(
        Case(edDonnee_, "IsNominative", QStringLiteral("La donnée est-elle nominative ?"), classification));
    cases->addWidget(
        Case(edDonnee_, "IsSensible", QStringLiteral("La donnée est-elle sensible ?"), classification));
    cases->addWidget(
        Case(edDonnee_, "IsObligatoire", QStringLiteral("La donnée est-elle obligatoire ?"), classification));
    cases->addWidget(Case(edDonnee_, "IsPersonnalise", QStringLiteral("La donnée est-elle personnalisée ?"),
                          classification));
    // The user sees this flag but cannot change it. Recueille ignores disabled boxes, so the value
    // set on the record by DonneeNouvelle or read from the base is kept.
    edDonnee_.Cases["IsPersonnalise"]->setEnabled(false);
    cases->addStretch();
    colonnes->addWidget(classification, 1);
    layout->addWidget(PanelDetailDonnee, 2);
    auto* boutons = new QHBoxLayout;
    for (QAction* action : {ActionsDonnee.Nouvelle, ActionsDonnee.Duplique, ActionsDonnee.Valider,
                            ActionsDonnee.Annuler, ActionsDonnee.Effacer, ActionsDonnee.Recharge}) {
        boutons->addWidget(Bouton(action, page));
    }
    boutons->addStretch();
    boutons->addWidget(
        Bouton(Action("Aide en ligne", [this] { Aide("clientlourd:fichier:donneesregpd"); }), page));
    layout->addLayout(boutons);
    const auto change = [this] { EntreEdition(donneeEdition_); };
    connect(edDonnee_.Lignes["NomChampAffichage"], &QLineEdit::textEdited, this, change);
    connect(edDonnee_.Memos["Finalite"], &QPlainTextEdit::textChanged, this, change);
    // Refilling a combo fires this signal too, since clearing it and adding the first item change
    // the current text. RemplitCombos and AfficheDonnee raise chargement_ for that reason.
    for (QComboBox* combo : {CategorieDonnee, Origine, CategorieR90, CategorieCNIL}) {
        connect(combo, &QComboBox::currentTextChanged, this, change);
    }
    for (const auto& [nom, box] : edDonnee_.Cases) {
        connect(box, &QCheckBox::toggled, this, change);
    }
    return page;
}

// Builds one row per security question: the box, a label and the text. The memos are registered in
// edTraitement_, so this page must be created before CreePageTraitements connects the change
// handler to the memos of that map.
QWidget* TCadreRGPDDetail::CreeSousPageSecurite()
{
    auto* page = new QWidget(pgcRGPDTraitement);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(
        new QLabel(QStringLiteral("Cochez et décrivez les mesures de sécurité organisationnelles et "
                                  "techniques prévues pour préserver la confidentialité des données."),
                   page));
    auto* grille = new QGridLayout;
    int ligne = 0;
    for (const auto& mesure : Mesures()) {
        auto* box = new QCheckBox(QString::fromUtf8(mesure.Question), page);
        box->setObjectName(QString::fromUtf8(mesure.Case));
        // Kept apart from edTraitement_.Cases, because the box is not a column: the column of that
        // name holds the text of the memo.
        mesures_[mesure.Colonne] = box;
        QPlainTextEdit* memo = Memo(edTraitement_, mesure.Colonne, page);
        memo->setMaximumHeight(48);
        grille->addWidget(box, ligne, 0);
        // The first row carries the full label and the six others a short one.
        grille->addWidget(new QLabel(ligne == 0 ? QStringLiteral("Décrivez\r\nles mesures :")
                                                : QStringLiteral("Lesquelles ?"),
                                     page),
                          ligne, 1);
        grille->addWidget(memo, ligne, 2);
        // the answer is the text: unchecking keeps it, but a measure without text is no measure
        connect(box, &QCheckBox::toggled, memo, &QWidget::setEnabled);
        ++ligne;
    }
    layout->addLayout(grille);
    auto* copie = new QHBoxLayout;
    copie->addWidget(Bouton(ActionRecopieSecurite, page));
    copie->addStretch();
    layout->addLayout(copie);
    layout->addStretch();
    return page;
}

// Builds the list panel and the six sub-pages of a processing activity. Their editors share the
// single map set edTraitement_, so one call to Affiche or Recueille covers them whichever sub-page
// is in front.
QWidget* TCadreRGPDDetail::CreePageTraitements()
{
    QWidget* page = Page(pgcRGPD, QStringLiteral("Traitements"));
    auto* layout = new QVBoxLayout(page);
    auto* liste = new QWidget(page);
    liste->setObjectName(QStringLiteral("PanelGrilleTraitement"));
    liste->setLayout(new QVBoxLayout);
    liste->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(liste, 1);
    pgcRGPDTraitement = new QTabWidget(page);
    pgcRGPDTraitement->setObjectName(QStringLiteral("pgcRGPDTraitement"));
    layout->addWidget(pgcRGPDTraitement, 2);

    auto* generales = new QWidget(pgcRGPDTraitement);
    auto* form = new QFormLayout(generales);
    form->addRow(QStringLiteral("Nom du traitement :"), Memo(edTraitement_, "NomTraitement", generales));
    form->addRow(QStringLiteral("Date de création :"), Ligne(edTraitement_, "DateCreation", generales));
    form->addRow(QStringLiteral("Date de la dernière modification :"),
                 Ligne(edTraitement_, "DateModification", generales));
    // The dates are shown and not typed. Read-only edits are skipped by Recueille, so a date
    // formatted for display is not written back over the real one.
    edTraitement_.Lignes["DateCreation"]->setReadOnly(true);
    edTraitement_.Lignes["DateModification"]->setReadOnly(true);
    form->addRow(QStringLiteral("Finalité du traitement :"), Memo(edTraitement_, "Finalite", generales));
    form->addRow(QStringLiteral("Nom du logiciel ou de l'application : "),
                 Ligne(edTraitement_, "NomLogiciel", generales));
    form->addRow(QStringLiteral("Nom du responsable conjoint du traitement : "),
                 Ligne(edTraitement_, "NomResponsable", generales));
    form->addRow(QStringLiteral("Catégorie de personnes concernées : "),
                 Memo(edTraitement_, "CatPersonneConcerne", generales));
    form->addRow(Case(edTraitement_, "IsEnCours",
                      QStringLiteral("Le traitement est-il intégré au registre ?"), generales));
    for (QPlainTextEdit* memo : {edTraitement_.Memos["NomTraitement"], edTraitement_.Memos["Finalite"],
                                 edTraitement_.Memos["CatPersonneConcerne"]}) {
        memo->setMaximumHeight(60);
    }
    pgcRGPDTraitement->addTab(generales, QStringLiteral("Informations Générales"));

    auto* destinataires = new QWidget(pgcRGPDTraitement);
    auto* dest = new QVBoxLayout(destinataires);
    TransfertHorsUE = new QCheckBox(
        QStringLiteral("Y a t-il un transfert des données hors de l'Union Européenne ?"), destinataires);
    dest->addWidget(TransfertHorsUE);
    auto* pays = new QFormLayout;
    pays->addRow(QStringLiteral("Vers quel Pays ?"), Ligne(edTraitement_, "TransfertHorsUE", destinataires));
    dest->addLayout(pays);
    auto* note =
        new QLabel(QStringLiteral("Un transfert vers un pays tiers doit être encadré (décision d'adéquation, "
                                  "garanties appropriées ou dérogations de l'article 49 du RGPD)."),
                   destinataires);
    note->setWordWrap(true);
    dest->addWidget(note);
    auto* categories =
        new QGroupBox(QStringLiteral("Catégorie des destinataires des données "), destinataires);
    auto* categoriesLayout = new QVBoxLayout(categories);
    auto* sousPages = new QTabWidget(categories);
    // One sub-tab for each kind of recipient. The first string is the record column and also the
    // object name of the memo, so it must match a property of the record exactly.
    for (const auto& [colonne, titre, exemple] :
         std::vector<std::tuple<const char*, const char*, const char*>>{
             {"CatDestInterne", "Internes", "Exemple : les membres du bureau, le trésorier"},
             {"CatDestExterne", "Externes", "Exemple : la fédération, l'assureur"},
             {"CatDestSousTraitant", "Sous-traitants",
              "Exemple : l'hébergeur de la base, le routeur des courriels"}}) {
        auto* sousPage = new QWidget(sousPages);
        auto* sousLayout = new QVBoxLayout(sousPage);
        sousLayout->addWidget(new QLabel(QString::fromUtf8(exemple), sousPage));
        sousLayout->addWidget(Memo(edTraitement_, colonne, sousPage));
        sousPages->addTab(sousPage, QString::fromUtf8(titre));
    }
    categoriesLayout->addWidget(sousPages);
    dest->addWidget(categories);
    pgcRGPDTraitement->addTab(destinataires, QStringLiteral("Destinataires"));

    auto* donnees = new QWidget(pgcRGPDTraitement);
    auto* donneesLayout = new QHBoxLayout(donnees);
    // Two empty panels with the arrows between them. RafraichitDonneesTraitement finds them by
    // object name and fills them: the items still available on the left, the linked ones on the
    // right.
    auto* dispo = new QWidget(donnees);
    dispo->setObjectName(QStringLiteral("PanelDonneesDispo"));
    dispo->setLayout(new QVBoxLayout);
    auto* fleches = new QVBoxLayout;
    fleches->addStretch();
    fleches->addWidget(Bouton(ActionAjouteDonnees, donnees));
    fleches->addWidget(Bouton(ActionRetireDonnees, donnees));
    fleches->addStretch();
    auto* liees = new QWidget(donnees);
    liees->setObjectName(QStringLiteral("PanelTraitementDonnee"));
    liees->setLayout(new QVBoxLayout);
    donneesLayout->addWidget(dispo, 1);
    donneesLayout->addLayout(fleches);
    donneesLayout->addWidget(liees, 1);
    pgcRGPDTraitement->addTab(donnees, QStringLiteral("Données"));

    pgcRGPDTraitement->addTab(CreeSousPageSecurite(), QStringLiteral("Sécurité"));

    auto* duree = new QWidget(pgcRGPDTraitement);
    auto* dureeLayout = new QVBoxLayout(duree);
    dureeLayout->addWidget(
        Case(edTraitement_, "UtiliseDureeConservationCategorie",
             QStringLiteral("Voulez-vous utiliser les durées de conservation des catégories de "
                            "données ?"),
             duree));
    dureeLayout->addWidget(
        new QLabel(QStringLiteral("Sinon, quelle est la durée de conservation des données ?"), duree));
    dureeLayout->addWidget(Memo(edTraitement_, "DureeConservation", duree));
    pgcRGPDTraitement->addTab(duree, QStringLiteral("Durée de conservation"));

    auto* commentaires = new QWidget(pgcRGPDTraitement);
    auto* commentairesLayout = new QVBoxLayout(commentaires);
    commentairesLayout->addWidget(Memo(edTraitement_, "Commentaire", commentaires));
    pgcRGPDTraitement->addTab(commentaires, QStringLiteral("Commentaires"));

    auto* boutons = new QHBoxLayout;
    for (QAction* action :
         {ActionsTraitement.Nouvelle, ActionsTraitement.Valider, ActionsTraitement.Annuler,
          ActionsTraitement.Effacer, ActionsTraitement.Recharge, ActionImprimerTraitement}) {
        boutons->addWidget(Bouton(action, page));
    }
    boutons->addStretch();
    boutons->addWidget(
        Bouton(Action("Aide en ligne", [this] { Aide("clientlourd:fichier:traitementrgpd"); }), page));
    layout->addLayout(boutons);

    // Connected at the end, once the maps hold the editors of all the sub-pages. An editor
    // registered after these loops would be saved but would not put the screen in edit mode.
    const auto change = [this] { EntreEdition(traitementEdition_); };
    for (const auto& [nom, edit] : edTraitement_.Lignes) {
        connect(edit, &QLineEdit::textEdited, this, change);
    }
    for (const auto& [nom, memo] : edTraitement_.Memos) {
        connect(memo, &QPlainTextEdit::textChanged, this, change);
    }
    for (const auto& [nom, box] : edTraitement_.Cases) {
        connect(box, &QCheckBox::toggled, this, change);
    }
    return page;
}

// The entry point of the change signals. It does nothing while code is filling the editors, nor
// when the tab is already in edit, so the buttons are worked out once at the first change and not
// at each keystroke.
void TCadreRGPDDetail::EntreEdition(bool& edition)
{
    if (chargement_ || edition) {
        return;
    }
    edition = true;
    ALCadreDeailUpdate();
}

// Runs some work and turns its errors into a message; the return value tells the caller whether it
// may go on. Callers lower their edit flag and read the list again only on true, so a refused save
// leaves the input on screen. Refusals by the register appear as warnings and other errors of the
// program as errors; exceptions of other types pass through.
bool TCadreRGPDDetail::Tente(const std::function<void()>& travail)
{
    try {
        travail();
        return true;
    } catch (const members::ERegistreRGPD& e) {
        Message(e.what());
    } catch (const foundation::Error& e) {
        Message(e.what(), foundation::DialogType::Error);
    }
    return false;
}

// Copies a record to the editors by looking up each property under its column name. A column that
// the record does not have, or one without a value, shows as empty. Callers raise chargement_
// around it, otherwise filling a memo or a box would start an edit.
void TCadreRGPDDetail::Affiche(const Editeurs& editeurs, const data::TSQLRecord& row)
{
    const auto valeur = [&](const std::string& colonne) {
        const auto* propriete = row.ClassType().FindProperty(colonne);
        return propriete == nullptr ? Value() : propriete->GetValue(row);
    };
    for (const auto& [colonne, edit] : editeurs.Lignes) {
        const Value v = valeur(colonne);
        edit->setText(v.HoldsNoValue() ? QString() : Q(v.ToText()));
        // setText leaves the cursor at the end, so a long value would show its tail. Going back to
        // 0 shows its beginning.
        edit->setCursorPosition(0);
    }
    for (const auto& [colonne, memo] : editeurs.Memos) {
        const Value v = valeur(colonne);
        memo->setPlainText(v.HoldsNoValue() ? QString() : Q(v.ToText()));
    }
    for (const auto& [colonne, box] : editeurs.Cases) {
        // A boolean property may give its text as "1" or as "True", and both count as checked. A
        // missing value falls back to "0" in the first test and to empty text in the second, so
        // the box is unchecked.
        box->setChecked(valeur(colonne).ToTextOr("0") == "1" || valeur(colonne).ToTextOr("") == "True");
    }
}

// The reverse of Affiche, with a filter: read-only edits and disabled boxes are left out, so the
// record keeps the values that the user was not allowed to change. Memos are written even when
// disabled, so the text of an unchecked security measure still reaches the record. Nothing is
// validated or stored here.
void TCadreRGPDDetail::Recueille(const Editeurs& editeurs, data::TSQLRecord& row) const
{
    const auto ecrit = [&](const std::string& colonne, const Value& v) {
        const auto* propriete = row.ClassType().FindProperty(colonne);
        if (propriete != nullptr) {
            propriete->SetValue(row, v);
        }
    };
    for (const auto& [colonne, edit] : editeurs.Lignes) {
        if (!edit->isReadOnly()) {
            ecrit(colonne, Value(edit->text().toStdString()));
        }
    }
    for (const auto& [colonne, memo] : editeurs.Memos) {
        ecrit(colonne, Value(memo->toPlainText().toStdString()));
    }
    for (const auto& [colonne, box] : editeurs.Cases) {
        if (box->isEnabled()) {
            ecrit(colonne, Value(box->isChecked()));
        }
    }
}

// Shows the result of a validation: a red border and the reason as tooltip on each control found
// by its column name, and then a single message however many marks there are. Earlier marks are
// cleared first, so a corrected field does not stay red.
void TCadreRGPDDetail::Marque(const std::vector<members::MarqueErreur>& marques)
{
    EffaceMarques();
    for (const auto& marque : marques) {
        if (auto* controle = findChild<QWidget*>(Q(marque.Champ))) {
            controle->setStyleSheet(QStringLiteral("border: 2px solid red;"));
            controle->setToolTip(Q(marque.Message));
            // Remembered so that EffaceMarques can restore these controls. They belong to the form
            // and outlive the lists, so the pointers stay valid when a tab is hidden.
            marques_.push_back(controle);
        }
    }
    if (!marques.empty()) {
        Message(members::kChampsEnErreur);
    }
}

void TCadreRGPDDetail::EffaceMarques()
{
    for (QWidget* controle : marques_) {
        controle->setStyleSheet({});
        controle->setToolTip({});
    }
    marques_.clear();
}

// Attaches the screen to a base. The order counts: the inherited Connect comes first because later
// steps use Base(), the register object exists before CreeLookups asks it for categories and
// origins, and the connected state is set last.
void TCadreRGPDDetail::Connect(session::IBaseComptable* Base,
                               const foundation::TArrayVarRec& InfoComplementaire)
{
    if (Connecter()) {
        // A screen that is still connected is detached first, which offers to keep a pending
        // change and releases the lists and lookups of the previous base.
        DeConnect(false);
    }
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    fTraitementConnected = false;
    registre_ = std::make_unique<members::TRegistreRGPD>(Base->RestClient(), Base->RestBaseParametrage(),
                                                         Base->PisteAuditDataset());
    if (Base->TypeBaseNum() != members::kTypeBaseSansRegistre) {
        auto& config = Base->Fichiers().InfoConfig();
        // Dates are counted in days, so 1.0 is 24 hours. If the last update was on Monday at
        // 10:00, opening the screen on Tuesday at 09:00 skips it and opening it at 10:01 runs it.
        // MiseAJourRGPDDepuisBP moves this date forward when it succeeds.
        if (config.DateHeure("RGPDLastMiseAJourData") < Base->Maintenant() - 1.0) {
            MiseAJourRGPDDepuisBP();
        }
    }
    auto& config = Base->Fichiers().InfoConfig();
    for (auto* edits : {&responsable_, &dpo_}) {
        for (const auto& [propriete, edit] : *edits) {
            edit->setText(Q(config.Texte(propriete)));
        }
    }
    CreeLookups();
    // PageChangee may fire here, but it returns at once because the screen is not yet connected.
    // That is why pageCourante_ is set by hand on the next line.
    pgcRGPD->setCurrentWidget(TSInformations);
    pageCourante_ = TSInformations;
    show();
    // From here on PageChangee and ALCadreDeailUpdate do their work; before this both return
    // immediately. The refresh below has to come after it.
    SetConnecter(true);
    ALCadreDeailUpdate();
}

// Prepares what the lists and combos need to show names instead of IDs. Several copies of the same
// lookup are made because the two lists of the "Données" sub-page are open together, and each is
// given its own type and category tables.
void TCadreRGPDDetail::CreeLookups()
{
    auto& connexion = Base()->Connection();
    // An in-memory table of the three field types. The IDs must agree with the numeric values
    // stored in the TypeChamp column, and the texts with those in AfficheDonnee.
    const auto typesChamp = [] {
        auto table = std::make_unique<data::TQDMemoryTable>();
        table->AddFieldDef("ID", data::TFieldType::ftInteger);
        table->AddFieldDef("value", data::TFieldType::ftString, 255);
        table->Open();
        for (const auto& [id, texte] : std::vector<std::pair<int, const char*>>{
                 {0, "Champ natif"}, {1, "Champ personnalisé"}, {2, "Champ externe"}}) {
            table->Append();
            table->SetFieldValue("ID", Value(static_cast<std::int64_t>(id)));
            table->SetFieldValue("value", Value(std::string(texte)));
            table->Post();
        }
        return table;
    };
    flookupTypeChamp1 = typesChamp();
    flookupTypeChamp2 = typesChamp();
    registre_->PremiereCategorie();
    const std::string sql = "SELECT ID,Nom as value FROM RGPDCategorieDonnee";
    flookupCategorieeDonnee = connexion.CreateMemory(sql, {});
    flookupCategorieeDonnee1 = connexion.CreateMemory(sql, {});
    flookupCategorieeDonnee2 = connexion.CreateMemory(sql, {});
    // Joins name and description in one text for the combo: a row with name "A" and description
    // "B" is shown as "A ; B". The ID stays beside it as the value to save.
    const auto classification = [](auto lignes) {
        std::vector<std::pair<data::TID, std::string>> valeurs;
        for (const auto& ligne : lignes) {
            valeurs.emplace_back(ligne.ID, ligne.Nom + " ; " + ligne.Description);
        }
        return valeurs;
    };
    auto& bp = Base()->RestBaseParametrage();
    fRGPDCategorieR90 = classification(bp.RetrieveRows<session::TSQLRGPDCategorieR90>("1=1 ORDER BY ID", {}));
    fRGPDCategorieCNIL =
        classification(bp.RetrieveRows<session::TSQLRGPDCategorieCNIL>("1=1 ORDER BY ID", {}));
    RemplitCombos();
}

// Refills the combos of the data item tab, which clears their choices. A caller with an item on
// screen must display it again afterwards, as DonneeValider does through AfterDonneeScrol.
void TCadreRGPDDetail::RemplitCombos()
{
    // The previous value is saved and put back at the end instead of being reset to false. If the
    // caller was already loading, its protection is still in place when this function returns.
    const bool chargement = std::exchange(chargement_, true);
    std::vector<std::pair<data::TID, std::string>> categories;
    for (const auto& categorie :
         Base()->RestClient().RetrieveRows<TSQLRGPDCategorieDonnee>("1=1 ORDER BY Nom", {})) {
        categories.emplace_back(categorie.ID, categorie.Nom);
    }
    RemplitCombo(CategorieDonnee, categories);
    RemplitCombo(CategorieR90, fRGPDCategorieR90);
    RemplitCombo(CategorieCNIL, fRGPDCategorieCNIL);
    Origine->clear();
    for (const auto& origine : registre_->Origines()) {
        Origine->addItem(Q(origine));
    }
    chargement_ = chargement;
}

void TCadreRGPDDetail::DeConnect(bool Forcee)
{
    if (!Connecter()) {
        return;
    }
    // A forced disconnection drops pending changes without a question. Otherwise the user is asked
    // about the current tab, and the Hide functions below clear the edit flags in either case.
    if (Forcee) {
        categorieEdition_ = donneeEdition_ = traitementEdition_ = false;
    } else {
        QuittePage(pageCourante_);
    }
    // The lists go first, then the lookups they were given, then the register object. Releasing
    // the lookups earlier would leave open grids referring to tables that no longer exist.
    HideCategorieDonnee();
    HideDonnees();
    HideTraitements();
    flookupTypeChamp1.reset();
    flookupTypeChamp2.reset();
    flookupCategorieeDonnee.reset();
    flookupCategorieeDonnee1.reset();
    flookupCategorieeDonnee2.reset();
    fRGPDCategorieR90.clear();
    fRGPDCategorieCNIL.clear();
    registre_.reset();
    SetConnecter(false);
}

void TCadreRGPDDetail::AddDefaultMenu()
{
    TFrameCadreDetail::AddDefaultMenu();
    // Without a menu there is nothing to add to. The two print commands and the forced update are
    // placed after the entries of the base class.
    if (MenuAction() == nullptr) {
        return;
    }
    CreateMenuFromAction(ActionImprimerTraitement, MenuAction());
    CreateMenuFromAction(ActionImprimerRegistre, MenuAction());
    AddSeparteur(MenuAction());
    CreateMenuFromAction(ActionForceMiseAJour, MenuAction());
}

// Brings the register up to date from the settings base. It is called by Connect when the last
// update is over a day old, and by the menu on demand. In the first case no list is open yet, so
// the two refresh blocks at the end do nothing.
void TCadreRGPDDetail::MiseAJourRGPDDepuisBP()
{
    auto* base = Base();
    if (base == nullptr) {
        return;
    }
    const TPatienceAuto patience(
        QStringLiteral("Mise à jour des données du RGPD en cours, veuillez patienter ..."), this);
    Tente([&] {
        foundation::TProgress progression(1);
        members::MiseAJourRegistreDepuisBP(base->RestClient(), base->RestBaseParametrage(),
                                           base->PisteAuditDataset(), base->TypeBaseNum(), &progression);
        // Recorded after the update and inside the same Tente: if the update throws, the old date
        // stays and the next Connect tries again.
        base->Fichiers().InfoConfig().SetDateHeure("RGPDLastMiseAJourData", base->Maintenant());
    });
    // the lists shown read the register again
    if (fRGPDDonnee) {
        HideDonnees();
        ShowDonnees();
    }
    if (fTraitementConnected) {
        HideTraitements();
        ShowTraitements();
    }
}

void TCadreRGPDDetail::EnregistreResponsable()
{
    EnregistreContacts(responsable_, "CoordRespOrganisation_Mail");
}

void TCadreRGPDDetail::EnregistreDPO()
{
    EnregistreContacts(dpo_, "CoordDPO_Mail");
}

// Saves the edits of one contact group in the configuration. The address key is set aside and
// checked at the end, so the other fields are saved even when the address is refused. cleMail must
// be a key of the map, since at() throws when it is missing.
void TCadreRGPDDetail::EnregistreContacts(const std::map<std::string, QLineEdit*>& edits,
                                          const std::string& cleMail)
{
    auto& config = Base()->Fichiers().InfoConfig();
    for (const auto& [propriete, edit] : edits) {
        if (propriete != cleMail) {
            config.SetTexte(propriete, edit->text().toStdString());
        }
    }
    // an invalid address leaves the stored one
    const std::string mail = edits.at(cleMail)->text().toStdString();
    if (foundation::EmailValide(mail)) {
        config.SetTexte(cleMail, mail);
    } else {
        Message(
            "L'adresse email est invalide.\r\nSi vous souhaitez changer l'email, veuillez saisir un email "
            "valide et enregistrer.");
    }
}

// Creates a grid in its panel, opens the dataset and binds the two. The dataset must outlive the
// grid, so the Hide functions delete the grid first. The store name identifies the saved layout,
// which is why lists over the same table still have different names. The panel needs a layout
// beforehand.
TCadreGrille_ArDeLaFC* TCadreRGPDDetail::CreeGrille(QWidget* panel, const std::string& table,
                                                    data::TQDCustomDataSet& dataset,
                                                    const std::string& champs, const std::string& store,
                                                    const std::vector<Lookup>& lookups,
                                                    const std::function<void()>& apresDeplacement)
{
    auto* grille = new TCadreGrille_ArDeLaFC(Base(), panel);
    grille->setObjectName(Q(store));
    grille->SetChampsInitiaux(champs);
    grille->SetKeyFieldNames("ID");
    for (const auto& [champ, valeurs] : lookups) {
        grille->AddLookupField(champ, *valeurs);
    }
    panel->layout()->addWidget(grille);
    dataset.Open();
    grille->Connect(table, &dataset, store, false);
    // An empty list has no row 0 to focus, and IdCourant then returns 0.
    if (grille->RecordCount() > 0) {
        grille->SetFocusedRowIndex(0);
    }
    // Installed after the first row has the focus. The caller has not yet stored the returned
    // pointer at that point, so a callback during the connection would see a null member. The Show
    // functions therefore call their scroll handler themselves once the grid is assigned.
    grille->OnSelectionChanger = [this, apresDeplacement](TCadreGrilleQuantumGrid&) {
        apresDeplacement();
        ALCadreDeailUpdate();
    };
    return grille;
}

// Reads the list again after a change and goes back to the row with the given ID; 0 leaves the
// position to the grid. Callers lower their edit flag first, because a selection change on the way
// runs the scroll handler, which does nothing during an edit. The ID is taken by value, so
// reloading the caller's record meanwhile does not alter the target.
void TCadreRGPDDetail::Relit(TCadreGrille_ArDeLaFC* grille, data::TQDCustomDataSet& dataset, data::TID id)
{
    dataset.Close();
    dataset.Open();
    grille->RechargeGrille();
    if (id > 0) {
        grille->AllerAIndex(Value(id));
    }
}

// Leaves one tab and enters another. A pending change is settled first, then the old list is
// destroyed and the new one created, so the main lists are not open side by side and a tab shows
// fresh rows each time it is entered.
void TCadreRGPDDetail::PageChangee(int index)
{
    QWidget* nouvelle = pgcRGPD->widget(index);
    if (retourPage_ || nouvelle == pageCourante_ || !Connecter()) {
        return;
    }
    if (!QuittePage(pageCourante_)) {
        // the person keeps the page and its pending change
        retourPage_ = true;
        // Putting the old tab back fires this same signal again. retourPage_ makes that nested
        // call return at once, so the question is not asked twice.
        pgcRGPD->setCurrentWidget(pageCourante_);
        retourPage_ = false;
        return;
    }
    if (pageCourante_ == TSCategories) {
        HideCategorieDonnee();
    } else if (pageCourante_ == TSDonnees) {
        HideDonnees();
    } else if (pageCourante_ == TSTraitements) {
        HideTraitements();
    }
    pageCourante_ = nouvelle;
    if (nouvelle == TSCategories) {
        ShowCategorieDonnee();
    } else if (nouvelle == TSDonnees) {
        ShowDonnees();
    } else if (nouvelle == TSTraitements) {
        ShowTraitements();
    }
    ALCadreDeailUpdate();
}

// Asks what to do with a pending change and runs the matching callback. Without a pending change
// the answer is true and no question is shown. The insertion flag just selects which state is
// passed to the question.
bool TCadreRGPDDetail::ConfirmeSortie(bool edition, bool insertion, const std::function<void()>& valider,
                                      const std::function<void()>& annuler)
{
    if (!edition) {
        return true;
    }
    return session::ConfirmeAbandonSaisie(
        insertion ? session::ControleurEcran::kEtatInsertion : session::ControleurEcran::kEtatEdition, true,
        [&valider] {
            // CategorieValider and its siblings return nothing, so true is reported even when the
            // save was refused. QuittePage makes up for this by testing the edit flag afterwards.
            valider();
            return true;
        },
        annuler);
}

// Tells whether a tab may be left. Two conditions must hold: the question was not cancelled, and
// the edit flag is down. If the user chooses to save and a field is refused, the flag is still up
// and the result is false, so the tab stays. An ID of 0 marks a record that has not been stored
// yet.
bool TCadreRGPDDetail::QuittePage(QWidget* page)
{
    if (page == TSCategories) {
        return ConfirmeSortie(
                   categorieEdition_, categorie_.ID == 0, [this] { CategorieValider(); },
                   [this] { CategorieAnnuler(); }) &&
               !categorieEdition_;
    }
    if (page == TSDonnees) {
        return ConfirmeSortie(
                   donneeEdition_, donnee_.ID == 0, [this] { DonneeValider(); },
                   [this] { DonneeAnnuler(); }) &&
               !donneeEdition_;
    }
    if (page == TSTraitements) {
        return ConfirmeSortie(
                   traitementEdition_, traitement_.ID == 0, [this] { TraitementValider(); },
                   [this] { TraitementAnnuler(); }) &&
               !traitementEdition_;
    }
    // The contact tab has no edit flag, so it can be left at any time.
    return true;
}

// Categories.

void TCadreRGPDDetail::ShowCategorieDonnee()
{
    fRGPDCategorieDonnee = Base()->Connection().CreateDatasetTable("RGPDCategorieDonnee", "", {});
    fCadreGrilleCategorieDonnee =
        CreeGrille(TSCategories->findChild<QWidget*>(QStringLiteral("PanelGrilleCategorie")),
                   "RGPDCategorieDonnee", *fRGPDCategorieDonnee, "Nom,Description,DureeConservation",
                   "CadreRGPDCategorieDonnee", {}, [this] { AfterCategorieScroll(); });
    // The grid had no selection callback while it was being created, so the first row is loaded by
    // hand here. The member pointer must already be assigned, because the handler reads it.
    AfterCategorieScroll();
}

// Closes the list in the order that the grid needs, and drops the edit flag without asking.
// Callers that want to keep a pending change go through QuittePage first. It can be called when
// nothing is open, since deleting a null pointer has no effect.
void TCadreRGPDDetail::HideCategorieDonnee()
{
    delete fCadreGrilleCategorieDonnee;
    fCadreGrilleCategorieDonnee = nullptr;
    fRGPDCategorieDonnee.reset();
    categorieEdition_ = false;
}

// Loads the focused category into the record and the editors. During an edit it returns at once,
// otherwise a selection change would overwrite what the user has typed. With no row, the record is
// emptied and the detail panel hidden.
void TCadreRGPDDetail::AfterCategorieScroll()
{
    if (categorieEdition_) {
        return;
    }
    const data::TID id = IdCourant(fCadreGrilleCategorieDonnee);
    categorie_ = {};
    if (id > 0) {
        Base()->RestClient().Retrieve(id, categorie_);
    }
    PanelDetailCategorie->setVisible(id > 0);
    const bool chargement = std::exchange(chargement_, true);
    Affiche(edCategorie_, categorie_);
    DureeConservation->setValue(categorie_.DureeConservation);
    chargement_ = chargement;
}

void TCadreRGPDDetail::CategorieNouvelle()
{
    // An empty record has ID 0, which QuittePage reads as an insertion.
    categorie_ = {};
    const bool chargement = std::exchange(chargement_, true);
    Affiche(edCategorie_, categorie_);
    DureeConservation->setValue(0);
    chargement_ = chargement;
    PanelDetailCategorie->setVisible(true);
    // Set by hand, because filling the editors under chargement_ does not start an edit. The panel
    // is shown just before, as it is hidden when the list is empty.
    categorieEdition_ = true;
}

// Gathers, stores, then reads again. When the register refuses, the edit flag stays up and the
// editors keep their content. When it accepts, the flag has to go down before the list is read
// again, so that the scroll handler can load the stored row.
void TCadreRGPDDetail::CategorieValider()
{
    Recueille(edCategorie_, categorie_);
    categorie_.DureeConservation = DureeConservation->value();
    if (Tente([this] { registre_->EnregistreCategorie(categorie_); })) {
        categorieEdition_ = false;
        Relit(fCadreGrilleCategorieDonnee, *fRGPDCategorieDonnee, categorie_.ID);
        // The category combo of the data item tab shows these names, so it must follow a creation
        // or a renaming.
        RemplitCombos();
        AfterCategorieScroll();
    }
}

void TCadreRGPDDetail::CategorieAnnuler()
{
    // Lowered before the reload, which would otherwise return at once and leave the abandoned text
    // on screen.
    categorieEdition_ = false;
    AfterCategorieScroll();
}

void TCadreRGPDDetail::CategorieEffacer()
{
    const data::TID id = IdCourant(fCadreGrilleCategorieDonnee);
    if (id == 0 || !Confirme("Etes-vous sur de vouloir effacer cette donnée ?")) {
        return;
    }
    if (Tente([&] { registre_->EffaceCategorie(id); })) {
        // The row is gone, so there is no ID to go back to. AfterCategorieScroll then loads
        // whatever row has the focus, or hides the panel if none is left.
        Relit(fCadreGrilleCategorieDonnee, *fRGPDCategorieDonnee, 0);
        RemplitCombos();
        AfterCategorieScroll();
    }
}

// Data items.

void TCadreRGPDDetail::ShowDonnees()
{
    fRGPDDonnee = Base()->Connection().CreateDatasetTable("RGPDDonnee", "", {});
    fCadreGrilleDonnee = CreeGrille(
        TSDonnees->findChild<QWidget*>(QStringLiteral("PanelGrilleDonnee")), "RGPDDonnee", *fRGPDDonnee,
        "IDRGPDCategorieDonnee,NomChampAffichage,Finalite", "CadreRGPDDonnee",
        {{"TypeChamp", flookupTypeChamp1.get()}, {"IDRGPDCategorieDonnee", flookupCategorieeDonnee.get()}},
        [this] { AfterDonneeScrol(); });
    AfterDonneeScrol();
}

void TCadreRGPDDetail::HideDonnees()
{
    EffaceMarques();
    delete fCadreGrilleDonnee;
    fCadreGrilleDonnee = nullptr;
    fRGPDDonnee.reset();
    donneeEdition_ = false;
}

// Shows donnee_ and enables the controls that its field type allows. Besides the editors handled
// by Affiche, it sets the type text, the three combos and the origin, which edDonnee_ does not
// cover.
void TCadreRGPDDetail::AfficheDonnee()
{
    const bool chargement = std::exchange(chargement_, true);
    Affiche(edDonnee_, donnee_);
    // Indexed by the numeric value of the field type, so the order must stay the same as in the
    // type table of CreeLookups: 0 native, 1 custom, 2 external. A new type needs an entry in both
    // places.
    static const char* const kTypes[] = {"Champ natif", "Champ personnalisé", "Champ externe"};
    TypeChamp->setText(QString::fromUtf8(kTypes[static_cast<int>(donnee_.TypeChamp)]));
    ChoisitCombo(CategorieDonnee, donnee_.IDRGPDCategorieDonnee.value);
    ChoisitCombo(CategorieR90, donnee_.IdRGPDCategorieR90);
    ChoisitCombo(CategorieCNIL, donnee_.IdRGPDCategorieCnil);
    Origine->setCurrentText(Q(donnee_.Origine));
    // The rights depend on the type alone. A disabled origin or box is then skipped when the form
    // is gathered, so what is locked on screen is also kept unchanged in the record.
    const auto controles = members::ControlesDonneeDe(donnee_.TypeChamp);
    CategorieDonnee->setEnabled(controles.Categorie);
    edDonnee_.Lignes["NomChampAffichage"]->setEnabled(controles.Textes);
    Origine->setEnabled(controles.Textes);
    for (const char* colonne : {"IsNominative", "IsSensible", "IsObligatoire"}) {
        edDonnee_.Cases[colonne]->setEnabled(controles.Textes);
    }
    edDonnee_.Cases["IsPersonnalise"]->setVisible(controles.PersonnaliseVisible);
    chargement_ = chargement;
}

void TCadreRGPDDetail::AfterDonneeScrol()
{
    if (donneeEdition_) {
        return;
    }
    const data::TID id = IdCourant(fCadreGrilleDonnee);
    donnee_ = {};
    if (id > 0) {
        Base()->RestClient().Retrieve(id, donnee_);
    }
    PanelDetailDonnee->setVisible(id > 0);
    AfficheDonnee();
}

// A data item created by hand starts as external and customised, in the category given by the
// register. The customised flag is set on the record because its box is disabled and will not be
// gathered.
void TCadreRGPDDetail::DonneeNouvelle()
{
    donnee_ = {};
    donnee_.IDRGPDCategorieDonnee.value = registre_->PremiereCategorie();
    donnee_.IsPersonnalise = true;
    donnee_.TypeChamp = TSQLTableFormatTypeChamp::ftc_Externe;
    AfficheDonnee();
    PanelDetailDonnee->setVisible(true);
    donneeEdition_ = true;
}

void TCadreRGPDDetail::DonneeDuplique()
{
    // Copied before DonneeNouvelle, which empties donnee_.
    const TSQLRGPDDonnee modele = donnee_;
    DonneeNouvelle();
    members::CopieColonnesCommunes(donnee_, modele);
    // Set again because copying the common columns can bring back the type of the model. A
    // duplicate of a native field must count as external, otherwise it would be locked and could
    // not be deleted.
    donnee_.TypeChamp = TSQLTableFormatTypeChamp::ftc_Externe;
    AfficheDonnee();
}

void TCadreRGPDDetail::RecueilleDonnee()
{
    Recueille(edDonnee_, donnee_);
    // Read even when the combo is disabled: it then still shows the category of the record, so the
    // same ID is written back.
    donnee_.IDRGPDCategorieDonnee.value = IdCombo(CategorieDonnee);
    donnee_.IdRGPDCategorieR90 = IdCombo(CategorieR90);
    donnee_.IdRGPDCategorieCnil = IdCombo(CategorieCNIL);
    if (Origine->isEnabled()) {
        donnee_.Origine = Origine->currentText().toStdString();
    }
}

// Checks the item in two stages. ValideDonnee finds faulty fields, which are marked without
// calling the register; then the register stores the item and may still refuse it. In both cases
// of failure the edit goes on with the input intact.
void TCadreRGPDDetail::DonneeValider()
{
    EffaceMarques();
    RecueilleDonnee();
    const auto marques = members::ValideDonnee(donnee_);
    if (!marques.empty()) {
        Marque(marques);
        return;
    }
    if (Tente([this] { registre_->EnregistreDonnee(donnee_); })) {
        donneeEdition_ = false;
        Relit(fCadreGrilleDonnee, *fRGPDDonnee, donnee_.ID);
        // The combos are emptied and filled again here, so AfterDonneeScrol has to come after it
        // to restore the choices of the item.
        RemplitCombos();
        AfterDonneeScrol();
    }
}

void TCadreRGPDDetail::DonneeAnnuler()
{
    EffaceMarques();
    donneeEdition_ = false;
    AfterDonneeScrol();
}

void TCadreRGPDDetail::DonneeEffacer()
{
    const data::TID id = IdCourant(fCadreGrilleDonnee);
    if (id == 0) {
        return;
    }
    // the refusals come before the question
    if (donnee_.TypeChamp == TSQLTableFormatTypeChamp::ftc_Natif) {
        Message("Impossiblee d'effacer une donnée native");
        return;
    }
    if (!Confirme("Etes-vous sur de vouloir effacer cette donnée ?")) {
        return;
    }
    if (Tente([&] { registre_->EffaceDonnee(id); })) {
        Relit(fCadreGrilleDonnee, *fRGPDDonnee, 0);
        AfterDonneeScrol();
    }
}

void TCadreRGPDDetail::DonneeRecharge()
{
    const data::TID id = IdCourant(fCadreGrilleDonnee);
    if (id > 0 && Tente([&] { registre_->RechargeDonnee(id); })) {
        // The ID is passed so that the focus returns to the same item, and the editors then show
        // the values the register has restored.
        Relit(fCadreGrilleDonnee, *fRGPDDonnee, id);
        AfterDonneeScrol();
    }
}

// Adds a category without leaving the data item being edited. The name is asked for, turned into
// an ID, and selected in the combo. Cancelling, an empty name or an error leaves the form as it
// was.
void TCadreRGPDDetail::AjouteCategorie()
{
    const auto nom = foundation::Interaction().InputBox(
        {"Ajout d'une catégorie", "Saissez le nom de la nouvelle catégorie", {}});
    if (!nom || nom->empty()) {
        return;
    }
    data::TID id = 0;
    if (!Tente([&] { id = session::GetIdCategorieByName(Base()->RestClient(), *nom, false); })) {
        return;
    }
    // Order matters. The editors are saved in the record first, because RemplitCombos clears the
    // combos; then the new ID replaces the category, and AfficheDonnee rebuilds the form from the
    // record. Without this call, unsaved choices would be lost.
    RecueilleDonnee();
    RemplitCombos();
    donnee_.IDRGPDCategorieDonnee.value = id;
    AfficheDonnee();
    // The category of the item has changed by code, under chargement_, so the edit has to be
    // declared here for "Valider" to follow.
    donneeEdition_ = true;
}

// Processing activities.

void TCadreRGPDDetail::ShowTraitements()
{
    fRGPDTraitement = Base()->Connection().CreateDatasetTable("RGPDTraitement", "", {});
    fCadreGrilleTraitement =
        CreeGrille(TSTraitements->findChild<QWidget*>(QStringLiteral("PanelGrilleTraitement")),
                   "RGPDTraitement", *fRGPDTraitement, "NomTraitement,Finalite", "CadreRGPDTraitement", {},
                   [this] { AfterTraitementScroll(); });
    pgcRGPDTraitement->setCurrentIndex(0);
    // Must be set before the call below: AfterTraitementScroll and RafraichitDonneesTraitement
    // both return while it is false.
    fTraitementConnected = true;
    AfterTraitementScroll();
}

void TCadreRGPDDetail::HideTraitements()
{
    EffaceMarques();
    fTraitementConnected = false;
    // Deletes the three grids before their datasets are released. The loop goes through the
    // addresses of the members, so that each pointer is also set back to null.
    for (TCadreGrille_ArDeLaFC** grille :
         {&fCadreGrilleTraitement, &fCadreGrilleTraitementDonnee, &fCadreGrilleDonneesDispo}) {
        delete *grille;
        *grille = nullptr;
    }
    fRGPDTraitement.reset();
    fRGPDTraitementDonnee.reset();
    fRGPDDonneesDispo.reset();
    traitementEdition_ = false;
}

// Shows traitement_ in the editors and then derives the boxes that are not columns. It must run
// after Affiche, as it reads the memo texts that Affiche has just written.
void TCadreRGPDDetail::AfficheTraitement()
{
    const bool chargement = std::exchange(chargement_, true);
    Affiche(edTraitement_, traitement_);
    for (const auto& [colonne, box] : mesures_) {
        // A measure counts as present according to its text, as judged by MesurePresente. The memo
        // is enabled or disabled explicitly because setChecked sends no signal when the state does
        // not change.
        box->setChecked(members::MesurePresente(edTraitement_.Memos[colonne]->toPlainText().toStdString()));
        edTraitement_.Memos[colonne]->setEnabled(box->isChecked());
    }
    TransfertHorsUE->setChecked(!traitement_.TransfertHorsUE.empty());
    chargement_ = chargement;
}

// Loads the focused activity, its editors and its two lists of data items. Nothing is done during
// an edit, nor while the tab is closed.
void TCadreRGPDDetail::AfterTraitementScroll()
{
    if (traitementEdition_ || !fTraitementConnected) {
        return;
    }
    const data::TID id = IdCourant(fCadreGrilleTraitement);
    traitement_ = {};
    if (id > 0) {
        Base()->RestClient().Retrieve(id, traitement_);
    }
    pgcRGPDTraitement->setVisible(id > 0);
    AfficheTraitement();
    RafraichitDonneesTraitement();
}

// Rebuilds both lists for the current activity. The grids go first, since they are bound to the
// datasets that are replaced below.
void TCadreRGPDDetail::RafraichitDonneesTraitement()
{
    if (!fTraitementConnected) {
        return;
    }
    for (TCadreGrille_ArDeLaFC** grille : {&fCadreGrilleTraitementDonnee, &fCadreGrilleDonneesDispo}) {
        delete *grille;
        *grille = nullptr;
    }
    // The second list uses the negation of this same condition, so an item is in one list or the
    // other. With items 1 to 5 and links to 2 and 4, the linked list shows 2 and 4 and the
    // available list 1, 3 and 5.
    const std::string liees =
        "ID in (SELECT IdRGPDDonnee FROM RGPDTraitementDonnee WHERE IdRGPDTraitement=:traitement)";
    const std::vector<Value> id{Value(traitement_.ID)};
    auto& connexion = Base()->Connection();
    fRGPDTraitementDonnee = connexion.CreateDatasetTable("RGPDDonnee", liees, id);
    fRGPDDonneesDispo = connexion.CreateDatasetTable("RGPDDonnee", "not(" + liees + ")", id);
    const std::string champs = "IDRGPDCategorieDonnee,NomChampAffichage,Finalite";
    // The empty callback is deliberate: choosing an item here loads nothing. CreeGrille still
    // refreshes the buttons after it, which is how the two arrows follow the selection.
    fCadreGrilleTraitementDonnee = CreeGrille(
        TSTraitements->findChild<QWidget*>(QStringLiteral("PanelTraitementDonnee")), "RGPDDonnee",
        *fRGPDTraitementDonnee, champs, "CadreRGPDTraitementDonnee",
        {{"TypeChamp", flookupTypeChamp2.get()}, {"IDRGPDCategorieDonnee", flookupCategorieeDonnee1.get()}},
        [] {});
    fCadreGrilleDonneesDispo = CreeGrille(
        TSTraitements->findChild<QWidget*>(QStringLiteral("PanelDonneesDispo")), "RGPDDonnee",
        *fRGPDDonneesDispo, champs, "CadreRGPDDonneesDispo",
        {{"TypeChamp", flookupTypeChamp1.get()}, {"IDRGPDCategorieDonnee", flookupCategorieeDonnee2.get()}},
        [] {});
}

void TCadreRGPDDetail::TraitementNouveau()
{
    traitement_ = {};
    // Dates count days, so multiplying by 86400 gives seconds, and floor drops the fraction. For a
    // time part of 0.50001, 43200.864 seconds becomes 43200 and the stored part is 0.5, exactly
    // noon.
    traitement_.DateCreation =
        foundation::TDateTime(std::floor(Base()->Maintenant().Value() * 86400.0) / 86400.0);
    AfficheTraitement();
    pgcRGPDTraitement->setVisible(true);
    pgcRGPDTraitement->setCurrentIndex(0);
    traitementEdition_ = true;
}

// Gathers the form, then joins the marks from the field checks with those from the security
// measures, so that the user sees all of them at once. Nothing is stored while there is a mark,
// and the edit stays open.
void TCadreRGPDDetail::TraitementValider()
{
    EffaceMarques();
    Recueille(edTraitement_, traitement_);
    // The record does not hold the state of the boxes, so it is passed separately, by column, to
    // be compared with the texts.
    std::map<std::string, bool> cochees;
    for (const auto& [colonne, box] : mesures_) {
        cochees[colonne] = box->isChecked();
    }
    auto marques = members::ValideTraitement(traitement_);
    const auto mesures = members::AppliqueMesures(traitement_, cochees);
    marques.insert(marques.end(), mesures.begin(), mesures.end());
    if (!marques.empty()) {
        Marque(marques);
        return;
    }
    const auto maintenant = Base()->Maintenant();
    if (Tente([&] { registre_->EnregistreTraitement(traitement_, maintenant); })) {
        traitementEdition_ = false;
        // The record's ID brings the focus back to the activity just saved, including one that has
        // just been created.
        Relit(fCadreGrilleTraitement, *fRGPDTraitement, traitement_.ID);
        AfterTraitementScroll();
    }
}

void TCadreRGPDDetail::TraitementAnnuler()
{
    EffaceMarques();
    traitementEdition_ = false;
    AfterTraitementScroll();
}

void TCadreRGPDDetail::TraitementEffacer()
{
    const data::TID id = IdCourant(fCadreGrilleTraitement);
    if (id == 0 || !Confirme("Etes-vous sur de vouloir effacer ce traitement ?")) {
        return;
    }
    if (Tente([&] { registre_->EffaceTraitement(id); })) {
        Relit(fCadreGrilleTraitement, *fRGPDTraitement, 0);
        AfterTraitementScroll();
    }
}

void TCadreRGPDDetail::TraitementRecharge()
{
    const data::TID id = IdCourant(fCadreGrilleTraitement);
    if (id > 0 && Tente([&] { registre_->RechargeTraitement(id); })) {
        Relit(fCadreGrilleTraitement, *fRGPDTraitement, id);
        AfterTraitementScroll();
    }
}

// Links the selected available items to the current activity. An activity not yet saved has ID 0
// and cannot receive links, so nothing happens in that case.
void TCadreRGPDDetail::AjouteDonneesTraitement()
{
    const auto ids = IdsSelectionnes(fCadreGrilleDonneesDispo);
    if (traitement_.ID > 0 && Tente([&] { registre_->AjouteDonnees(traitement_.ID, ids); })) {
        // Read again so that the record held here matches the stored row after the register's
        // change. The editors are not refreshed, just the two lists.
        Base()->RestClient().Retrieve(traitement_.ID, traitement_);
        RafraichitDonneesTraitement();
    }
}

void TCadreRGPDDetail::RetireDonneesTraitement()
{
    const auto ids = IdsSelectionnes(fCadreGrilleTraitementDonnee);
    if (traitement_.ID > 0 && Tente([&] { registre_->RetireDonnees(traitement_.ID, ids); })) {
        Base()->RestClient().Retrieve(traitement_.ID, traitement_);
        RafraichitDonneesTraitement();
    }
}

// Copies the security texts of another activity, designated by its number, into the one on screen.
// Nothing is stored: the result is a pending change that the user validates or cancels.
void TCadreRGPDDetail::RecopieSecurite()
{
    const auto numero =
        foundation::Interaction().InputBox({"Question", "Indiquez le numero du traitement à reprendre", {}});
    if (!numero) {
        return;
    }
    // Surrounding spaces are accepted, so " 12 " gives 12. Text that is not an integer, such as
    // "12a" or an empty entry, is refused with a message.
    const auto source = foundation::TryStrToInt64(foundation::Trim(*numero));
    if (!source) {
        Message("\"" + *numero + "\" n'est pas un nombre entier valide", foundation::DialogType::Error);
        return;
    }
    // Saves what has been typed before the copy, since AfficheTraitement below rewrites the whole
    // form from the record.
    Recueille(edTraitement_, traitement_);
    if (!registre_->CopieSecurite(*source, traitement_)) {
        Message("Traitement non trouvé");
        return;
    }
    traitementEdition_ = true;
    AfficheTraitement();
}

// Opens the preview of the register report for the rows that match the filter, sorted by name. The
// number is passed to the report as text; it is the ID for a single activity and 0 for the whole
// register.
void TCadreRGPDDetail::Imprime(const std::string& filtre, data::TID activite)
{
    auto& etats = Base()->Etats();
    Tente([&] {
        etats.Report().SetVariableValue("Activite", Value(std::to_string(activite)));
        if (!PreviewReportOfCode(etats, kEtatRegistre, filtre, "NomTraitement")) {
            // A report that could not be found is turned into an exception, so that it leaves by
            // the same path as the errors thrown while the report is being prepared.
            throw EReportNotFound();
        }
    });
}

void TCadreRGPDDetail::ImprimerTraitement()
{
    const data::TID id = IdCourant(fCadreGrilleTraitement);
    if (id > 0) {
        Imprime("ID=" + std::to_string(id), id);
    }
}

void TCadreRGPDDetail::ImprimerRegistre()
{
    // Checked beforehand so that the user gets an explanation instead of an empty report. The
    // condition must stay equivalent to the filter passed to Imprime below.
    if (Base()->RestClient().RetrieveRows<TSQLRGPDTraitement>("IsEnCours=?", {Value(true)}).empty()) {
        Message("Aucun traitement n'est intégré au registre : cochez \"Le traitement est-il intégré au "
                "registre ?\" "
                "dans les traitements à imprimer.",
                foundation::DialogType::Information);
        return;
    }
    Imprime("IsEnCours=1", 0);
}

// Collects the state of the three tabs, lets CalculeActionsRegistre decide, and applies the result
// to the actions and grids. It holds no state of its own, so it can be called after any change.
// Closed lists report no rows, because IdCourant returns 0 for them.
void TCadreRGPDDetail::ALCadreDeailUpdate()
{
    if (!Connecter()) {
        return;
    }
    members::FaitsRegistre f;
    f.CategoriesOuvert = fCadreGrilleCategorieDonnee != nullptr;
    f.CategorieEdition = categorieEdition_;
    f.CategoriesLignes = IdCourant(fCadreGrilleCategorieDonnee) > 0;
    f.DonneesOuvert = fCadreGrilleDonnee != nullptr;
    f.DonneeEdition = donneeEdition_;
    f.DonneesLignes = IdCourant(fCadreGrilleDonnee) > 0;
    f.TypeDonnee = donnee_.TypeChamp;
    f.IdDonneeBP = donnee_.IdRGPDDonneeBP;
    f.DonneePersonnalise = donnee_.IsPersonnalise;
    f.TraitementsOuvert = fTraitementConnected;
    f.TraitementEdition = traitementEdition_;
    f.TraitementsLignes = IdCourant(fCadreGrilleTraitement) > 0;
    f.IdTraitementBP = traitement_.IdRGPDTraitementBP;
    f.TraitementPersonnalise = traitement_.IsPersonnalise;
    // Selections do not count during an edit. Linking reads the record again from the base, which
    // would replace values gathered but not yet saved.
    f.SelectionDisponibles = !traitementEdition_ && !IdsSelectionnes(fCadreGrilleDonneesDispo).empty();
    f.SelectionLiees = !traitementEdition_ && !IdsSelectionnes(fCadreGrilleTraitementDonnee).empty();
    const auto a = members::CalculeActionsRegistre(f);
    const auto active = [](QAction* action, bool enabled) {
        if (action != nullptr) {
            action->setEnabled(enabled);
        }
    };
    active(ActionsCategorie.Nouvelle, a.CategorieNouvelle);
    active(ActionsCategorie.Valider, a.CategorieValider);
    // Cancelling makes sense exactly when validating does, so both follow the same result. The
    // same holds for the two other tabs.
    active(ActionsCategorie.Annuler, a.CategorieValider);
    active(ActionsCategorie.Effacer, a.CategorieEffacer);
    active(ActionsDonnee.Nouvelle, a.DonneeNouvelle);
    // A duplicate also needs a focused row to start from.
    active(ActionsDonnee.Duplique, a.DonneeNouvelle && f.DonneesLignes);
    active(ActionsDonnee.Valider, a.DonneeValider);
    active(ActionsDonnee.Annuler, a.DonneeValider);
    active(ActionsDonnee.Effacer, a.DonneeEffacer);
    active(ActionsDonnee.Recharge, a.DonneeRecharge);
    active(ActionAjoutCategorie, a.AjoutCategorie);
    active(ActionsTraitement.Nouvelle, a.TraitementNouveau);
    active(ActionsTraitement.Valider, a.TraitementValider);
    active(ActionsTraitement.Annuler, a.TraitementValider);
    active(ActionsTraitement.Effacer, a.TraitementEffacer);
    active(ActionsTraitement.Recharge, a.TraitementRecharge);
    active(ActionAjouteDonnees, a.AjouteDonnees);
    active(ActionRetireDonnees, a.RetireDonnees);
    active(ActionRecopieSecurite, f.TraitementsOuvert && f.TraitementsLignes);
    active(ActionImprimerTraitement, a.ImprimerTraitement);
    // A list is locked while its record is being edited, so the focus cannot move to another row
    // before the change is saved or cancelled. Each grid is matched with the flag of its own tab.
    for (auto* grille : {fCadreGrilleCategorieDonnee, fCadreGrilleDonnee, fCadreGrilleTraitement}) {
        if (grille != nullptr) {
            grille->setEnabled(!(grille == fCadreGrilleCategorieDonnee ? categorieEdition_
                                 : grille == fCadreGrilleDonnee        ? donneeEdition_
                                                                       : traitementEdition_));
        }
    }
}

void RegisterCadreRGPD(FabriqueCadres& fabrique)
{
    // Registers a creator and not a screen: the widget is built when the factory calls it, with
    // the owner supplied then.
    fabrique.Enregistre(TCadreRGPDDetail::kNumeroEcran,
                        [](QWidget* owner) { return std::make_unique<TCadreRGPDDetail>(owner); });
}

} // namespace ardela::ui
