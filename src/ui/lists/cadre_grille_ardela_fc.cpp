/*
 * Configures a list from its kind: a static table gives the fields, marks, options, lookups and
 * default reports, and AppliqueConfiguration copies them into the frame. The archive and deleted
 * switches shape the default filter, which UpdateInternalFilter writes on the dataset; a change to
 * those switches shows once that filter has been recomputed. The row delegate reads the same mark
 * fields through StyleDeLigne while painting. Mailing actions raise events, and report actions
 * build clauses from the focused row or from the shown rows, using report codes that are saved
 * inside the layout stream.
 */
#include "ui/lists/cadre_grille_ardela_fc.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/core/error_ardela.h"
#include "foundation/core/scope_guard.h"
#include "foundation/log/ardela_log_manager.h"
#include "foundation/messages/gestion_erreur.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_extract.h"
#include "session/config/info_config.h"
#include "session/contexts/contexte_utilisateur.h"
#include "session/reference/setting_base.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "ui/foundation/run_handler.h"
#include "ui/lists/option_cadre_grille.h"
#include "ui/lists/preview_report_of_code.h"
#include "ui/reports/select_fast_report_etat.h"
#include "ui/shell/frame_cadre_detail.h"
#include "ui/widgets/grid_group_model.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace ardela::ui {

using foundation::Value;

namespace {

using O = TGrilleOption;
using K = TGrilleConfiguration;

constexpr const char* kArchive = "Archive";
constexpr const char* kErreur = "StatusErreur";
constexpr const char* kStatus = "Status";
constexpr int kSecteur = 13;

// One row per kind, in the order of the kinds.
const std::array<TConfigurationGrille, 20>& Configurations()
{
    using E = foundation::TEtatDefaut;
    const std::vector<std::pair<std::string, E>> fichierP = {{"EtatEnveloppe", E::C_DEFAUT_ETAT_ENVELOPPE_P},
                                                             {"EtatEtiquette", E::C_DEFAUT_ETAT_ETIQUETTE_P}};
    // An empty set is not the same as no set. AppliqueConfiguration applies this one and so hides
    // the optional actions, whereas a row without Options, such as gcNone, leaves the current
    // options alone.
    const TGrilleOptionSet aucune;
    // The table is built on the first call and then shared. The rows are found by the numeric
    // value of the kind, so a kind inserted in the middle of the enum needs its row at the same
    // place, and the array size must follow.
    static const std::array<TConfigurationGrille, 20> table = {{
        /* gcNone */ {},
        /* gcPersonne */
        {.Lookups = {{"Sexe", 14}, {"Secteur", kSecteur}},
         .ArchiveChamp = kArchive,
         .ErreurChamp = kErreur,
         .Options = aucune,
         .ChampsConfig = "Grille_Personne_ChampDefaut",
         .Vue = TVueGrille::GridFichier,
         .Etats = fichierP},
        /* gcFamille */
        {.Lookups = {{"Secteur", kSecteur}},
         .ArchiveChamp = kArchive,
         .ErreurChamp = kErreur,
         .Options = aucune,
         .ChampsConfig = "Grille_Famille_ChampDefaut",
         .Vue = TVueGrille::GridFichier,
         .Etats = {{"EtatEnveloppe", E::C_DEFAUT_ETAT_ENVELOPPE_F},
                   {"EtatEtiquette", E::C_DEFAUT_ETAT_ETIQUETTE_F}}},
        /* gcCompta */
        {.Lookups = {{"formedon", 1}, {"naturedon", 2}, {"Status", 11}, {"Secteur", kSecteur}},
         .StatusChamp = kStatus,
         .ErreurChamp = kErreur,
         .Options = TGrilleOptionSet{O::goSupprime},
         .ChampsConfig = "Grille_SaisieSimple_ChampDefaut",
         .Vue = TVueGrille::GridCompta},
        /* gcMultiligne */
        {.Lookups = {{"TypeMultiligne", 12}, {"Status", 11}, {"Secteur", kSecteur}},
         .StatusChamp = kStatus,
         .ErreurChamp = kErreur,
         .Options = TGrilleOptionSet{O::goSupprime},
         .ChampsConfig = "Grille_MultiLignes_ChampDefaut",
         .Vue = TVueGrille::GridCompta,
         .Etats = {{"EtatFacture", E::C_DEFAUT_ETAT_FACTURE},
                   {"EtatDevis", E::C_DEFAUT_ETAT_DEVIS},
                   {"EtatBordereau", E::C_DEFAUT_ETAT_BORDEREAU},
                   {"EtatAutre", E::C_DEFAUT_ETAT_MULTILIGNE}}},
        /* gcPointage */
        {.Lookups = {{"Journal", 5}, {"Status", 11}, {"Secteur", kSecteur}},
         .StatusChamp = kStatus,
         .Options = aucune,
         .ChampsConfig = "Grille_Pointage_ChampDefaut",
         .Vue = TVueGrille::GridCompta},
        /* gcPlan */
        {.KeyFieldNames = "Numero",
         .Lookups = {{"Secteur", kSecteur}},
         .Options = aucune,
         .ChampsConfig = "Grille_Plan_ChampDefaut",
         .Vue = TVueGrille::GridCompta},
        /* gcGroupe */
        {.Lookups = {{"Secteur", kSecteur}},
         .Options = aucune,
         .ChampsConfig = "Grille_Groupe_ChampDefaut",
         .Vue = TVueGrille::GridFichier},
        /* gcMailing */
        {.Lookups = {{"Secteur", kSecteur}},
         .Options = aucune,
         .ChampsConfig = "Grille_Mailing_ChampDefaut",
         .Vue = TVueGrille::GridFichier},
        /* gcEcriture */
        {.KeyFieldNames = "Numero",
         .Lookups =
             {{"FormeDon", 1}, {"NatureDon", 2}, {"Status", 11}, {"Secteur", kSecteur}, {"Adherent", 16}},
         .Options = aucune,
         .ChampsConfig = "Grille_Ecriture_ChampDefaut",
         .Vue = TVueGrille::GridCompta},
        /* gcDefaultCompta */
        {.ChampsInitiaux = "ID", .KeyFieldNames = "ID", .Options = aucune, .Vue = TVueGrille::GridCompta},
        /* gcDefaultFichier */
        {.ChampsInitiaux = "ID", .KeyFieldNames = "ID", .Options = aucune, .Vue = TVueGrille::GridFichier},
        /* gcLoGMessageGeneration */
        {.ChampsInitiaux = "Numero,Libelle,Erreur",
         .KeyFieldNames = "IDReference",
         .ErreurChamp = kErreur,
         .Options = aucune,
         .Vue = TVueGrille::GridCompta},
        /* gcGroupeMembre */
        {.Lookups = {{"Sexe", 14}, {"Secteur", kSecteur}},
         .ArchiveChamp = kArchive,
         .ErreurChamp = kErreur,
         .Options = TGrilleOptionSet{O::goMailingTous},
         .ChampsConfig = "Grille_Personne_ChampDefaut",
         .Vue = TVueGrille::GridFichier},
        /* gcPointeuse */
        {.ChampsInitiaux = "Jour,IdPersonne,idProjet,Value",
         .KeyFieldNames = "ID",
         .Options = aucune,
         .Vue = TVueGrille::GridCompta},
        /* gcTache */
        {.ChampsInitiaux = "Titre,IDPersonneEmetteur,IDPersonneRealisateur,PourcentageRealise",
         .KeyFieldNames = "ID",
         .Options = aucune,
         .Vue = TVueGrille::GridCompta},
        /* gcCerfa */
        {.ChampsInitiaux = "ClasserSous,Intitule,CodePostal,Ville,MontantTotal,Fixe,Emis",
         .Lookups = {{"FormeDon", 1}, {"NatureDon", 2}},
         .Options = aucune,
         .Vue = TVueGrille::GridFichier},
        /* gcDetailCerfa */
        {.ChampsInitiaux = "DateOperation,Libelle,Montant",
         .KeyFieldNames = "ID",
         .Lookups = {{"FormeDon", 1}, {"NatureDon", 2}},
         .Options = aucune,
         .Vue = TVueGrille::GridFichier},
        /* gcPrevisionnel */
        {.ChampsInitiaux = "DateReference,Libelle,Periode",
         .KeyFieldNames = "ID",
         .Lookups = {{"Periode", 18}, {"Adherent", 16}},
         .Options = aucune},
        /* gcMailingContact */
        {.ChampsInitiaux = "Email,Adresse,Envoye,Erreur",
         .ErreurChamp = kErreur,
         .Options = aucune,
         .Vue = TVueGrille::GridFichier},
    }};
    return table;
}

// The clause is wrapped in parentheses so that an OR inside it stays apart from the joining AND.
// Adding "B=2" to "A=1" gives "A=1 AND (B=2)", and to an empty filter "(B=2)". Text already in the
// filter is not wrapped, so it must hold together by itself.
void Ajoute(std::string& filtre, const std::string& clause)
{
    filtre += (filtre.empty() ? "" : " AND ") + ("(" + clause + ")");
}

// A quote inside the text is doubled, as SQL literals need: l'eau becomes 'l''eau'.
std::string Quote(const std::string& texte)
{
    return "'" + foundation::ReplaceAll(texte, "'", "''") + "'";
}

// Paints each cell after the marks of its row.
class DelegueLignes : public QStyledItemDelegate {
public:
    // The grid is given as parent because a view does not take ownership of its delegate; the
    // parent deletes it.
    explicit DelegueLignes(TCadreGrille_ArDeLaFC& grille) : QStyledItemDelegate(&grille), grille_(grille) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the option from the model, so it must come before the changes below
        // or it would overwrite them.
        QStyledItemDelegate::initStyleOption(option, index);
        const TStyleLigne style = grille_.StyleDeLigne(index.row());
        // A selected row keeps its selection colour, which the archive background would otherwise
        // hide; the strike-out still applies to it.
        if (style.Fond && !option->state.testFlag(QStyle::State_Selected)) {
            // A QColor made from a QRgb ignores the alpha byte, so colours written as 0xRRGGBB are
            // painted opaque.
            option->backgroundBrush = QColor(QRgb(*style.Fond));
        }
        if (style.Barre) {
            option->font.setStrikeOut(true);
        }
        if (style.Texte) {
            option->palette.setColor(QPalette::Text, QColor(QRgb(*style.Texte)));
        }
    }

private:
    TCadreGrille_ArDeLaFC& grille_;
};

} // namespace

// The three marks are independent and can add up. With the deleted and error marks on, Status 1
// and Erreur 3 give struck-out text in 0xFF0000; Erreur 2 gives 0xFF8000, and other levels leave
// the text colour unset.
TStyleLigne StyleLigne(const TMarquesLigne& ligne, bool marqueArchive, bool marqueSupprime, bool marqueErreur,
                       std::uint32_t ArchiveColor)
{
    TStyleLigne style;
    // The kind is tested before the conversion, so a null or a value of another kind gives no mark
    // instead of being converted.
    if (marqueArchive && ligne.Archive.Kind() == foundation::ValueKind::Boolean &&
        ligne.Archive.ToBoolean()) {
        style.Fond = ArchiveColor;
    }
    const auto entier = [](const Value& value) -> std::optional<std::int64_t> {
        if (value.Kind() != foundation::ValueKind::Int64) {
            return std::nullopt;
        }
        return value.ToInt64();
    };
    // An empty optional is not equal to 1, so a status that is missing or not an integer does not
    // strike the row.
    if (marqueSupprime && entier(ligne.Status) == 1) {
        style.Barre = true;
    }
    if (marqueErreur) {
        const auto niveau = entier(ligne.Erreur);
        if (niveau == 2) {
            style.Texte = 0xFF8000;
        } else if (niveau == 3) {
            style.Texte = 0xFF0000;
        }
    }
    return style;
}

const TConfigurationGrille& ConfigurationGrille(TGrilleConfiguration kind)
{
    // at() throws std::out_of_range for a kind beyond the table instead of reading past its end.
    return Configurations().at(static_cast<std::size_t>(kind));
}

// With both options set, neither kind of row shown, and the fields Archive and Status, an empty
// filter becomes "((Archive <> 1)) AND ((Status <> 1))". An option needs its field name to be set
// beforehand, since the name goes into the clause unchecked.
std::string FiltreDefaut(std::string filtre, TGrilleOptionSet options, const std::string& ArchiveChamp,
                         bool ShowArchive, const std::string& StatusChamp, bool ShowSupprime)
{
    if (options.Contains(O::goArchivage) && !ShowArchive) {
        Ajoute(filtre, "(" + ArchiveChamp + " <> 1)");
    }
    if (options.Contains(O::goSupprime) && !ShowSupprime) {
        Ajoute(filtre, "(" + StatusChamp + " <> 1)");
    }
    return filtre;
}

// Keys 12 and 15 on "Numero" give "Numero IN ('12','15')". The keys are quoted as text, whatever
// their type, and no key gives an empty list between the parentheses.
std::string FiltreCles(const std::string& KeyFieldNames, const std::vector<std::string>& cles)
{
    std::string liste;
    for (const auto& cle : cles) {
        liste += (liste.empty() ? "" : ",") + Quote(cle);
    }
    return KeyFieldNames + " IN (" + liste + ")";
}

std::string NomLigne(const Value& nom, const Value& Intitule, const Value& Prenom)
{
    // Intitule replaces nom when nom is null, not when it is an empty text. With nom "B" and
    // Prenom "A" the result is "A B"; without a Prenom it is "B", with no leading space.
    const std::string nomTexte = nom.IsNull() ? Intitule.ToTextOr("") : nom.ToTextOr("");
    const std::string prenom = Prenom.ToTextOr("");
    return prenom.empty() ? nomTexte : prenom + " " + nomTexte;
}

// The names returned here are looked up by ChampEtat, which throws on a name it does not know. A
// name added to either list needs its field there too.
const std::vector<std::string>& ProprietesVue(TVueGrille vue)
{
    static const std::vector<std::string> fichier = {"EtatEtiquette", "EtatEnveloppe"};
    static const std::vector<std::string> compta = {"EtatFacture", "EtatDevis", "EtatBordereau", "EtatAutre"};
    return vue == TVueGrille::GridFichier ? fichier : compta;
}

std::string FiltreUneLigne(const std::string& KeyFieldNames, const Value& cle)
{
    // The key is converted to an integer and written without quotes, as in "ID=42", so this suits
    // whole-number keys; FiltreCles is the one that quotes.
    return KeyFieldNames + "=" + std::to_string(cle.ToInt64());
}

TCadreGrille_ArDeLaFC::TCadreGrille_ArDeLaFC(session::IBaseComptable* ABase, QWidget* AOwner)
    : TCadreGrilleArDeLaCustom(ABase, AOwner)
{
    ActionAjouteMailingCourant = new QAction(this);
    ActionAjouteMailingTous = new QAction(QStringLiteral("Les ajouter tous à un mailing"), this);
    ActionSendMailCourant = new QAction(QStringLiteral("Envoyer un email"), this);
    for (QAction* action : {ActionAjouteMailingCourant, ActionAjouteMailingTous, ActionSendMailCourant}) {
        // The actions start hidden, and SetOptions shows those that the grid's options name.
        action->setVisible(false);
        PopupMenu1->addAction(action);
    }
    connect(ActionAjouteMailingCourant, &QAction::triggered, this,
            [this] { Mailing(OnAddOneMailing, "TCadreGrille_ArDeLaFC.ActionAjouteMailingCourantExecute"); });
    connect(ActionAjouteMailingTous, &QAction::triggered, this,
            [this] { Mailing(OnAddManyMailing, "TCadreGrille_ArDeLaFC.ActionAjouteMailingTousExecute"); });
    connect(ActionSendMailCourant, &QAction::triggered, this, [this] {
        if (OnSendMail) {
            OnSendMail(*this);
        }
    });
    // The report code is passed as a member function and read when the action is triggered.
    // Passing its value would freeze the code of construction time, while the configuration, the
    // saved layout and the options dialog change it later.
    const auto etat = [this](const char* caption, void (TCadreGrille_ArDeLaFC::*apercu)(const std::string&),
                             const std::string& (TCadreGrille_ArDeLaFC::*code)() const) {
        auto* action = new QAction(QString::fromUtf8(caption), this);
        action->setVisible(false);
        PopupMenu1->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, apercu, code] { RunHandler([&] { (this->*apercu)((this->*code)()); }); });
        return action;
    };
    PopupMenu1->addSeparator();
    // The caption is empty because MiseAJourActions writes it, with the name of the focused row.
    FaireEnveloppeCourant =
        etat("", &TCadreGrille_ArDeLaFC::ReportPreviewOneRecord, &TCadreGrille_ArDeLaFC::EtatEnveloppe);
    FaireEnveloppeTous =
        etat("Faire des enveloppes pour tous", &TCadreGrille_ArDeLaFC::ReportPreviewAnyRecord,
             &TCadreGrille_ArDeLaFC::EtatEnveloppe);
    PopupMenu1->addSeparator();
    FaireEtiquetteCourant =
        etat("", &TCadreGrille_ArDeLaFC::ReportPreviewOneRecord, &TCadreGrille_ArDeLaFC::EtatEtiquette);
    FaireEtiquetteTous =
        etat("Faire des etiquettes pour tous", &TCadreGrille_ArDeLaFC::ReportPreviewAnyRecord,
             &TCadreGrille_ArDeLaFC::EtatEtiquette);
    PopupMenu1->addSeparator();
    ActionShowSupprime = new QAction(QStringLiteral("Afficher les éléments supprimés"), this);
    ActionShowArchiver = new QAction(QStringLiteral("Afficher les éléments archivés"), this);
    for (QAction* action : {ActionShowSupprime, ActionShowArchiver}) {
        action->setCheckable(true);
        action->setVisible(false);
        PopupMenu1->addAction(action);
    }
    Desarchiverlelementcourant = new QAction(QStringLiteral("Desarchiver l'element courant"), this);
    Desarchiverlelementcourant->setVisible(false);
    PopupMenu1->addAction(Desarchiverlelementcourant);

    ActionOption = new QAction(QStringLiteral("Options"), this);
    connect(ActionOption, &QAction::triggered, this, [this] { ActionOptionExecute(); });
    ActionShowGroup = new QAction(QStringLiteral("Afficher la zone de groupement"), this);
    ActionShowGroup->setCheckable(true);
    // The new state comes from the box and not from the action, whose mark Qt has already flipped
    // by now. SetGroupBoxVisible then brings the two into agreement.
    connect(ActionShowGroup, &QAction::triggered, this, [this] { SetGroupBoxVisible(!GroupBoxVisible()); });

    GroupBox = new QWidget(this);
    GroupBox->setObjectName("GroupBox");
    auto* groupes = new QHBoxLayout(GroupBox);
    groupes->setContentsMargins(2, 2, 2, 2);
    groupes->addWidget(new QLabel(QStringLiteral("Grouper par :"), GroupBox));
    GroupBoxChamps = new QComboBox(GroupBox);
    groupes->addWidget(GroupBoxChamps, 1);
    GroupBoxEfface = new QPushButton(QStringLiteral("Aucun groupement"), GroupBox);
    groupes->addWidget(GroupBoxEfface);
    GroupBox->hide();
    if (auto* colonne = qobject_cast<QVBoxLayout*>(layout())) {
        colonne->insertWidget(0, GroupBox);
    }
    connect(GroupBoxChamps, &QComboBox::activated, this, [this](int index) {
        // Item 0 is the title line and carries no field name, so choosing it groups nothing.
        if (index > 0) {
            AjouteGroupe(GroupBoxChamps->itemData(index).toString().toStdString());
        }
    });
    connect(GroupBoxEfface, &QPushButton::clicked, this, [this] {
        SetGrouping({}, {});
        MiseAJourGroupBox();
    });
    // A reset can bring other columns, and the choices offered by the box come from them.
    connect(&Model(), &QAbstractItemModel::modelReset, this, [this] { MiseAJourGroupBox(); });

    // the empty list says so; the navigator tells where the focused row is
    ListeVide = new QLabel(QStringLiteral("<Aucune données à afficher>"), DBView()->viewport());
    ListeVide->setTextFormat(Qt::PlainText);
    Navigateur = new QLabel(this);
    Navigateur->setObjectName("Navigateur");
    if (auto* colonne = qobject_cast<QVBoxLayout*>(layout())) {
        colonne->addWidget(Navigateur);
    }
    // The position text depends on the number of rows, their order and the focused row, so resets,
    // layout changes, insertions, removals and focus moves lead to the same update.
    connect(&Model(), &QAbstractItemModel::modelReset, this, [this] { MiseAJourNavigateur(); });
    connect(&Model(), &QAbstractItemModel::layoutChanged, this, [this] { MiseAJourNavigateur(); });
    connect(&Model(), &QAbstractItemModel::rowsInserted, this, [this] { MiseAJourNavigateur(); });
    connect(&Model(), &QAbstractItemModel::rowsRemoved, this, [this] { MiseAJourNavigateur(); });
    // This binds to the selection model the view has now. Giving the view another model replaces
    // it, and the connections made on it would have to be made again.
    connect(DBView()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { MiseAJourNavigateur(); });
    MiseAJourNavigateur();

    // The initial view goes through its setter so that the date grouping of the group model is set
    // along with the field.
    SetVue(fVue);
    DBView()->setItemDelegate(new DelegueLignes(*this));
    connect(DBView()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { MiseAJourActions(); });
    connect(&Model(), &QAbstractItemModel::modelReset, this, [this] { MiseAJourActions(); });
    MiseAJourActions();
    connect(ActionShowArchiver, &QAction::triggered, this, [this] { ActionShowArchiverExecute(); });
    connect(ActionShowSupprime, &QAction::triggered, this, [this] { ActionShowSupprimeExecute(); });
    // the list's export names its own origin in the rights check
    disconnect(ActionExporter, &QAction::triggered, this, nullptr);
    // The disconnection above has to come first: with two connections left on this action, one
    // trigger would run both handlers.
    connect(ActionExporter, &QAction::triggered, this, [this] {
        if (Base() != nullptr &&
            session::TVerifDroit::TestDroitAdmin(Base()->Autorisations(),
                                                 data::TDroitsAdmin{data::TDroitAdmin::daExportData},
                                                 "TCadreGrille_ArDeLaFC.ActionExporterExecute")) {
            Exporter();
        }
    });
}

void TCadreGrille_ArDeLaFC::Connect(const std::string& Nomtable, data::TQDCustomDataSet* Table,
                                    const std::string& IniStore, bool InitField_DisplayLabel)
{
    InternalConnect(Nomtable, Table, IniStore, InitField_DisplayLabel);
}

void TCadreGrille_ArDeLaFC::SetDataset(data::TQDCustomDataSet* Value)
{
    TCadreGrilleArDeLaCustom::SetDataset(Value);
    // The default filter lives on the dataset itself, so a newly bound one must receive it. With a
    // null dataset this call returns at once.
    UpdateInternalFilter();
}

void TCadreGrille_ArDeLaFC::Mailing(const TNotifyEvent& event, const char* origine)
{
    // Without a base, or without the mailing right, the event is not raised. An event that nobody
    // has set is accepted, and the action then does nothing.
    if (Base() == nullptr ||
        !session::TVerifDroit::TestDroitFichier(
            Base()->Autorisations(), data::TDroitsFichier{data::TDroitFichier::dfMailing}, origine, true)) {
        return;
    }
    if (event) {
        event(*this);
    }
}

void TCadreGrille_ArDeLaFC::MiseAJourActions()
{
    // Enabling follows the selection, while the captions below follow the focused row, so a
    // caption can name a row although nothing is selected.
    const bool selection = SelectedCount() > 0;
    for (QAction* action : {ActionAjouteMailingCourant, ActionAjouteMailingTous, FaireEnveloppeCourant,
                            FaireEnveloppeTous, FaireEtiquetteCourant, FaireEtiquetteTous}) {
        action->setEnabled(selection);
    }
    const std::string nom = NomCourant();
    FaireEnveloppeCourant->setText(QString::fromStdString(
        nom.empty() ? "Faire une enveloppe" : "Faire une enveloppe pour \"" + nom + "\""));
    FaireEtiquetteCourant->setText(QString::fromStdString(
        nom.empty() ? "Faire une etiquette" : "Faire une etiquette pour \"" + nom + "\""));
    ActionAjouteMailingCourant->setText(QString::fromStdString(
        nom.empty() ? "Ajouter à un mailing" : "Ajouter \"" + nom + "\" à un mailing"));
}

void TCadreGrille_ArDeLaFC::SetOptions(TGrilleOptionSet value)
{
    // This changes what the menu shows and does not touch the dataset. The archive and deleted
    // options also count in GetDefaultFilter, so options given after binding act on the rows when
    // the filter is next recomputed.
    FOptions = value;
    ActionAjouteMailingCourant->setVisible(FOptions.Contains(O::goMailing));
    ActionAjouteMailingTous->setVisible(FOptions.Contains(O::goMailingTous));
    ActionSendMailCourant->setVisible(FOptions.Contains(O::goSendMail));
    FaireEnveloppeCourant->setVisible(FOptions.Contains(O::goEnveloppe));
    FaireEnveloppeTous->setVisible(FOptions.Contains(O::goEnveloppeAll));
    FaireEtiquetteCourant->setVisible(FOptions.Contains(O::goEtiquette));
    FaireEtiquetteTous->setVisible(FOptions.Contains(O::goEtiquetteAll));
    ActionShowArchiver->setVisible(FOptions.Contains(O::goArchivage));
    ActionShowSupprime->setVisible(FOptions.Contains(O::goSupprime));
}

bool TCadreGrille_ArDeLaFC::ShowArchive() const
{
    return ActionShowArchiver->isChecked();
}

// setChecked does not emit triggered, so ActionShowArchiverExecute is not entered and
// OnShowArchiveChange stays silent: that event reports the user's own switch.
void TCadreGrille_ArDeLaFC::SetShowArchive(bool value)
{
    // a screen never shows archives to a user who may not see them
    ActionShowArchiver->setChecked(value && PeutVoirArchives());
    if (!FArchiveChamp.empty()) {
        Refiltre();
    }
}

bool TCadreGrille_ArDeLaFC::ShowSupprime() const
{
    return ActionShowSupprime->isChecked();
}

void TCadreGrille_ArDeLaFC::SetShowSupprime(bool value)
{
    // nor deleted rows to a user who may not delete them
    ActionShowSupprime->setChecked(value && PeutVoirSupprimes());
    if (!FStatusChamp.empty()) {
        Refiltre();
    }
}

void TCadreGrille_ArDeLaFC::ActionShowArchiverExecute()
{
    // the action has already toggled its mark: a refusal puts it back
    const bool voulu = ActionShowArchiver->isChecked();
    if (Base() == nullptr ||
        !session::TVerifDroit::TestDroitFichier(Base()->Autorisations(),
                                                data::TDroitsFichier{data::TDroitFichier::dfVoirArchive},
                                                "TCadreGrille_ArDeLaFC.ActionShowArchiverExecute", true)) {
        // Putting the mark back does not emit triggered, so the handler does not enter itself
        // again. The right is asked in both directions here, for hiding archives as well as for
        // showing them.
        ActionShowArchiver->setChecked(!voulu);
        return;
    }
    if (!FArchiveChamp.empty() && DataSet() != nullptr) {
        Refiltre();
        if (OnShowArchiveChange) {
            OnShowArchiveChange(*this);
        }
    }
}

void TCadreGrille_ArDeLaFC::ActionShowSupprimeExecute()
{
    const bool voulu = ActionShowSupprime->isChecked();
    // The right is tested just for switching on; hiding the deleted rows again needs none. A
    // refusal can thus come only from the checked state, which is why the mark is set to false
    // outright.
    if (voulu && (Base() == nullptr ||
                  !session::TVerifDroit::TestDroitCompta(
                      Base()->Autorisations(), data::TDroitsCompta{data::TDroitCompta::dcSuppression},
                      "TCadreGrille_ArDeLaFC.ActionShowSupprimeExecute", true))) {
        ActionShowSupprime->setChecked(false);
        return;
    }
    if (!FStatusChamp.empty()) {
        Refiltre();
    }
}

// Reads the right directly from the user's context, for the setter that screens call. The menu
// handler asks TVerifDroit instead and gives it an origin.
bool TCadreGrille_ArDeLaFC::PeutVoirSupprimes() const
{
    return Base() != nullptr &&
           Base()->ContexteUtilisateur().Droits().DroitsCompta.Contains(data::TDroitCompta::dcSuppression);
}

bool TCadreGrille_ArDeLaFC::PeutVoirArchives() const
{
    return Base() != nullptr &&
           Base()->ContexteUtilisateur().Droits().DroitsFichier.Contains(data::TDroitFichier::dfVoirArchive);
}

TStyleLigne TCadreGrille_ArDeLaFC::StyleDeLigne(int viewRow) const
{
    const data::TQDCustomDataSet* dataSet = DataSet();
    // Painting may ask for a row while the dataset is not browsing, or after rows have gone. The
    // plain style is returned then, and no cell is read.
    if (dataSet == nullptr || dataSet->State() != data::TDataSetState::dsBrowse || viewRow < 0 ||
        viewRow >= RecordFilterCount()) {
        return {};
    }
    // viewRow is a position in the sorted and filtered view, and cells are addressed by record, so
    // it must be converted first.
    const int record = Model().RecordIndex(viewRow);
    // the stored value, not the text of a lookup column showing it
    const auto valeur = [&](const std::string& champ) {
        const int field = champ.empty() ? -1 : dataSet->FindField(champ);
        return field >= 0 ? dataSet->CellAt(record, field) : Value();
    };
    // The archive and deleted marks need their switch on as well as a field name; the error mark
    // needs just the field name.
    return StyleLigne({valeur(FArchiveChamp), valeur(FStatusChamp), valeur(FErreurChamp)},
                      !FArchiveChamp.empty() && ShowArchive(), !FStatusChamp.empty() && ShowSupprime(),
                      !FErreurChamp.empty(), FArchiveColor);
}

// Keys are compared as text, so integer and text keys go through the same path. The shown rows are
// read in view order, and the first match wins.
bool TCadreGrille_ArDeLaFC::Localise(const std::string& cle)
{
    for (int row = 0; row < RecordFilterCount(); ++row) {
        if (FieldValueIndex(Model().RecordIndex(row), KeyFieldNames()).ToTextOr("") == cle) {
            // The focus moves first because SelectFocuced selects the focused row; clearing in
            // between leaves that row as the sole selection.
            SetFocusedRowIndex(row);
            SelectedClear();
            SelectFocuced();
            return true;
        }
    }
    return false;
}

// Widens the view in steps and stops at the first match: the view as it is, then with archives,
// then without the view's filter, then with archives and without that filter. SetShowArchive
// refilters before it returns, so the next Localise sees the new rows. When the row is found among
// the archives they stay shown, since hiding them would hide the row again.
bool TCadreGrille_ArDeLaFC::AllerAIndex(const foundation::Value& Numero)
{
    const std::string cle = Numero.ToTextOr("");
    // An empty key and "0" are taken as no record, and the view is left untouched.
    if (cle.empty() || cle == "0") {
        return false;
    }
    try {
        if (Localise(cle)) {
            return true;
        }
        const bool archives = !FArchiveChamp.empty() && PeutVoirArchives();
        if (archives) {
            SetShowArchive(true);
            if (Localise(cle)) {
                return true;
            }
            // With a view filter on, the archives are hidden again, so that the next step tries
            // the rows without that filter before both are widened together.
            if (Filtered()) {
                SetShowArchive(false);
            }
        }
        DeFiltre();
        if (Localise(cle)) {
            return true;
        }
        if (archives) {
            SetShowArchive(true);
            if (Localise(cle)) {
                return true;
            }
            SetShowArchive(false);
        }
    } catch (const foundation::Error& e) {
        // An error while searching is logged and answered as not found, so the caller gets false
        // and no exception of this type.
        foundation::LogDebug("TCadreGrille_ArDeLaFC.AllerAIndex %", {Value(std::string(e.what()))});
    }
    return false;
}

void TCadreGrille_ArDeLaFC::Refiltre()
{
    if (DataSet() != nullptr) {
        UpdateInternalFilter();
    }
}

void TCadreGrille_ArDeLaFC::GetDefaultFilter(std::string& Filter)
{
    // The parent's clauses come first and the switches' clauses are joined to them, so the
    // argument serves as both input and output.
    TCadreGrilleArDeLaCustom::GetDefaultFilter(Filter);
    Filter = FiltreDefaut(Filter, FOptions, FArchiveChamp, ShowArchive(), FStatusChamp, ShowSupprime());
}

void TCadreGrille_ArDeLaFC::UpdateInternalFilter()
{
    data::TQDCustomDataSet* dataSet = DataSet();
    if (dataSet == nullptr) {
        return;
    }
    std::string filtre;
    GetDefaultFilter(filtre);
    // An unchanged text ends here, which spares the dataset a new filtering and the view a
    // refresh.
    if (filtre == dataSet->Filter()) {
        return;
    }
    {
        // The guard groups the two changes, so that the new text is not seen with the old
        // filtering state. The inner block ends it before the model is refreshed.
        const foundation::UpdateGuard<data::TQDCustomDataSet> fin(*dataSet);
        dataSet->SetFilter(filtre);
        dataSet->SetFiltered(!filtre.empty());
    }
    // a dataset tells its views of new rows, not of a new filter
    Model().Refresh();
}

// Parentheses keep an OR in either part from reaching the other: "A=1 OR B=2" with "C=3" gives
// "(A=1 OR B=2) AND (C=3)". The const_cast is needed because GetDefaultFilter is not const, so an
// override of it must not change the frame.
std::string TCadreGrille_ArDeLaFC::GetFilter() const
{
    const std::string vue = TCadreGrilleArDeLaCustom::GetFilter();
    std::string defaut;
    const_cast<TCadreGrille_ArDeLaFC*>(this)->GetDefaultFilter(defaut);
    if (!vue.empty() && !defaut.empty()) {
        return "(" + vue + ") AND (" + defaut + ")";
    }
    return vue.empty() ? defaut : vue;
}

// Describes the shown rows by their keys rather than by the text of the view's filter, so a report
// gets the same rows without having to understand that text. The clause grows with the number of
// rows.
std::string TCadreGrille_ArDeLaFC::GetFilterClean() const
{
    std::vector<std::string> cles;
    for (int row = 0; row < RecordFilterCount(); ++row) {
        cles.push_back(FieldValueIndex(Model().RecordIndex(row), KeyFieldNames()).ToTextOr(""));
    }
    return FiltreCles(KeyFieldNames(), cles);
}

std::string TCadreGrille_ArDeLaFC::GetOrder() const
{
    std::string ordre;
    // The order of the columns gives the priority and the sign of SortOrder the direction: Nom
    // with 1, then Ville with -1, give "Nom ASC, Ville DESC". Columns at 0 are left out.
    for (const auto& column : CurrentColumns()) {
        if (column.SortOrder != 0) {
            ordre +=
                (ordre.empty() ? "" : ", ") + column.FieldName + (column.SortOrder > 0 ? " ASC" : " DESC");
        }
    }
    return ordre;
}

std::string TCadreGrille_ArDeLaFC::NomCourant() const
{
    // This is already a record index, so it goes to FieldValueIndex without the conversion that
    // view rows need.
    const int row = FocusedRecordIndex();
    if (row < 0) {
        return {};
    }
    const auto champ = [&](const char* nom) {
        // A field the dataset lacks counts as null. NomLigne then falls back on the others, and a
        // list with none of the three gets an empty name.
        return DataSet() != nullptr && DataSet()->FindField(nom) >= 0 ? FieldValueIndex(row, nom)
                                                                      : Value::Null();
    };
    return NomLigne(champ("nom"), champ("Intitule"), champ("Prenom"));
}

void TCadreGrille_ArDeLaFC::AppliqueConfiguration(TGrilleConfiguration value)
{
    // Setting the same kind again would add its lookups a second time and put the initial fields
    // back, so it does nothing.
    if (value == Configuration()) {
        return;
    }
    TCadreGrilleArDeLaCustom::AppliqueConfiguration(value);
    const TConfigurationGrille& configuration = ConfigurationGrille(value);
    if (configuration.ChampsInitiaux) {
        SetChampsInitiaux(*configuration.ChampsInitiaux);
    }
    if (!configuration.KeyFieldNames.empty()) {
        SetKeyFieldNames(configuration.KeyFieldNames);
    }
    // Mark names are copied even when empty, so a kind without marks clears those of the kind
    // before it. gcNone leaves them in place.
    if (value != TGrilleConfiguration::gcNone) {
        FArchiveChamp = configuration.ArchiveChamp;
        FStatusChamp = configuration.StatusChamp;
        FErreurChamp = configuration.ErreurChamp;
    }
    if (configuration.Options) {
        SetOptions(*configuration.Options);
    }
    if (configuration.Vue) {
        SetVue(*configuration.Vue);
    }
    // What follows reads the base's settings. Without a base the frame keeps the static part of
    // the configuration, set above.
    if (Base() == nullptr) {
        return;
    }
    if (!configuration.ChampsConfig.empty()) {
        SetChampsInitiaux(Base()->Fichiers().InfoConfig().Texte(configuration.ChampsConfig));
    }
    session::TSettingBase* setting = Base()->BaseParametrageServeur();
    if (setting == nullptr) {
        return;
    }
    // These are defaults. A layout read later by CreateStreamStorage replaces the codes it
    // contains.
    for (const auto& [nom, etat] : configuration.Etats) {
        *ChampEtat(nom) = setting->GetEtatDefaut(static_cast<std::int32_t>(etat));
    }
    for (const auto& [champ, serie] : configuration.Lookups) {
        // The handle goes into lookups_ first and the column is bound to what it points to, so the
        // entries have to stay for as long as the columns use them.
        lookups_.push_back(setting->GetConstanteDataSet(serie));
        AddLookupField(champ, *lookups_.back());
    }
}

void TCadreGrille_ArDeLaFC::MiseAJourNavigateur()
{
    const int lignes = Model().rowCount();
    const int courante = FocusedRowIndex();
    // The position is shown from 1: row 0 of 12 reads "1 sur 12", and without a focused row the
    // text is "0 sur 12".
    Navigateur->setText(QStringLiteral("%1 sur %2").arg(courante >= 0 ? courante + 1 : 0).arg(lignes));
    ListeVide->setVisible(lignes == 0);
    // The label lies on the viewport outside a layout, so nothing else would give it the size of
    // its text.
    ListeVide->adjustSize();
}

void TCadreGrille_ArDeLaFC::SetVue(TVueGrille value)
{
    // Besides the date step, this value decides through ProprietesVue which report codes are read
    // from the layout and written to it. It should therefore be set before the layout is restored.
    fVue = value;
    GroupModel().SetDateGrouping(value == TVueGrille::GridFichier ? TGridDateGrouping::Year
                                                                  : TGridDateGrouping::Month);
}

// The pointer leads to a member of this frame and is not null, so callers dereference it directly.
// Names must match exactly, and an unknown one throws.
std::string* TCadreGrille_ArDeLaFC::ChampEtat(const std::string& nom)
{
    const std::pair<const char*, std::string*> champs[] = {
        {"EtatEtiquette", &FEtatEtiquette}, {"EtatEnveloppe", &FEtatEnveloppe},
        {"EtatFacture", &FEtatFacture},     {"EtatAutre", &FEtatAutre},
        {"EtatBordereau", &FEtatBordereau}, {"EtatDevis", &FEtatDevis}};
    for (const auto& [cle, champ] : champs) {
        if (nom == cle) {
            return champ;
        }
    }
    throw foundation::Error("Propriété de vue inconnue : " + nom);
}

std::optional<std::string> TCadreGrille_ArDeLaFC::CreateStreamStorage(const std::string& Name)
{
    std::optional<std::string> stream = TCadreGrilleArDeLaCustom::CreateStreamStorage(Name);
    // The layout goes back to the caller unchanged; the report codes are just read from it on the
    // way. Streams under another name carry none and are left alone.
    if (stream && Name == StorageName()) {
        for (const auto& [nom, valeur] : LitProprietesVue(*stream, ProprietesVue(fVue))) {
            *ChampEtat(nom) = valeur;
        }
    }
    return stream;
}

void TCadreGrille_ArDeLaFC::SaveStreamStorage(const std::string& Name, const std::string& Stream)
{
    // Streams under another name go straight to the parent, without the report codes.
    if (Name != StorageName()) {
        TCadreGrilleArDeLaCustom::SaveStreamStorage(Name, Stream);
        return;
    }
    TProprietesVue proprietes;
    for (const std::string& nom : ProprietesVue(fVue)) {
        proprietes.emplace_back(nom, *ChampEtat(nom));
    }
    // as the layout itself, references that cannot be kept never stop the screen from closing
    std::string avec = Stream;
    try {
        avec = AvecProprietesVue(Stream, proprietes);
    } catch (const foundation::Error& e) {
        foundation::LogDebug("TCadreGrille_ArDeLaFC.SaveStreamStorage %", {Value(std::string(e.what()))});
    }
    // When adding the codes failed, the assignment did not take place and avec still holds the
    // plain layout, which is saved without them.
    TCadreGrilleArDeLaCustom::SaveStreamStorage(Name, avec);
}

TClausesEtat TCadreGrille_ArDeLaFC::ClausesUneLigne() const
{
    const int record = FocusedRecordIndex();
    // Without a focused row there is no key to build a clause from, so this throws instead of
    // returning clauses.
    if (record < 0) {
        throw foundation::Error("Aucune ligne courante");
    }
    return {FiltreUneLigne(KeyFieldNames(), FieldValueIndex(record, KeyFieldNames())), ""};
}

TClausesEtat TCadreGrille_ArDeLaFC::ClausesToutes() const
{
    // The filter lists the keys of the rows shown at this moment, so the report covers the list as
    // the user sees it.
    return {GetFilterClean(), GetOrderClean()};
}

namespace {

void ApercuEtat(session::IBaseComptable* Base, const std::string& Etat, const TClausesEtat& clauses)
{
    // No base means no reports to look in, and the request ends without a message.
    if (Base == nullptr) {
        return;
    }
    if (!PreviewReportOfCode(Base->Etats(), Etat, clauses.Filter, clauses.Order)) {
        foundation::Interaction().ShowMessage(
            "Initialisez les états par défaut avec le menu \"Action\\Option\"");
    }
}

} // namespace

void TCadreGrille_ArDeLaFC::ReportPreviewOneRecord(const std::string& Etat)
{
    // The clauses are built before ApercuEtat is entered, so a missing focused row throws even
    // when there is no base.
    ApercuEtat(Base(), Etat, ClausesUneLigne());
}

void TCadreGrille_ArDeLaFC::ReportPreviewAnyRecord(const std::string& Etat)
{
    ApercuEtat(Base(), Etat, ClausesToutes());
}

void TCadreGrille_ArDeLaFC::SetDearchiverAction(QAction* value)
{
    // the hidden item runs the screen's action and shows its caption
    disconnect(dearchiver_);
    // The earlier link is cut first; otherwise one click would run both the old and the new
    // action. A null value stops there and leaves the item's caption as it was.
    FDearchiverAction = value;
    if (value != nullptr) {
        // The text is copied once, so a later change to the action's caption is not followed.
        Desarchiverlelementcourant->setText(value->text());
        dearchiver_ = connect(Desarchiverlelementcourant, &QAction::triggered, value, &QAction::trigger);
    }
}

bool TCadreGrille_ArDeLaFC::GroupBoxVisible() const
{
    // isHidden looks at the box's own state, so the answer is right even while the frame is not on
    // screen, where isVisible would say false.
    return !GroupBox->isHidden();
}

void TCadreGrille_ArDeLaFC::SetGroupBoxVisible(bool visible)
{
    GroupBox->setVisible(visible);
    // setChecked does not emit triggered, so this does not come back through the action's handler.
    ActionShowGroup->setChecked(visible);
    MiseAJourGroupBox();
}

void TCadreGrille_ArDeLaFC::AjouteGroupe(const std::string& FieldName)
{
    // The fields are copied, extended and handed back whole, with the current summaries passed
    // again so that they are not lost. A new field goes last, and one already present is not
    // repeated.
    std::vector<std::string> champs = GroupModel().GroupFields();
    if (std::find(champs.begin(), champs.end(), FieldName) == champs.end()) {
        champs.push_back(FieldName);
    }
    SetGrouping(std::move(champs), GroupModel().Summaries());
    MiseAJourGroupBox();
}

void TCadreGrille_ArDeLaFC::MiseAJourGroupBox()
{
    // the box offers the visible columns not yet grouped, after what it groups by now
    const std::vector<std::string>& groupes = GroupModel().GroupFields();
    std::string titre;
    for (const std::string& champ : groupes) {
        titre += (titre.empty() ? "" : ", ") + champ;
    }
    // Clearing and refilling the box changes its current index; the blocker keeps these steps from
    // being signalled as choices.
    const QSignalBlocker bloque(GroupBoxChamps);
    GroupBoxChamps->clear();
    GroupBoxChamps->addItem(QString::fromStdString(titre.empty() ? "Ajouter un groupement" : titre));
    for (const TGridColumn& column : CurrentColumns()) {
        // The user sees the caption, while the field name travels as item data and is what
        // AjouteGroupe receives.
        if (column.Visible && std::find(groupes.begin(), groupes.end(), column.FieldName) == groupes.end()) {
            GroupBoxChamps->addItem(QString::fromStdString(column.Caption),
                                    QString::fromStdString(column.FieldName));
        }
    }
    GroupBoxEfface->setEnabled(!groupes.empty());
}

void TCadreGrille_ArDeLaFC::AddMenuEdition(ICadreDetail& ICadre, QMenu& MenuEdition)
{
    TCadreGrilleArDeLaCustom::AddMenuEdition(ICadre, MenuEdition);
    ICadre.CreateMenuFromAction(ActionEditStyle, &MenuEdition);
    ICadre.CreateMenuFromAction(ActionParametrer, &MenuEdition);
    ICadre.AddSeparteur(&MenuEdition);
    ICadre.CreateMenuFromAction(ActionShowFullSearch, &MenuEdition);
    ICadre.CreateMenuFromAction(ActionShowGroup, &MenuEdition);
    ICadre.CreateMenuFromAction(ActionDeFiltre, &MenuEdition);
    ICadre.AddSeparteur(&MenuEdition);
}

void TCadreGrille_ArDeLaFC::ActionOptionExecute()
{
    // The lambda is called on the spot so that the type can be a constant. Kinds other than
    // gcPersonne and gcFamille, gcGroupeMembre among them, get the group reports.
    const auto type = [this] {
        switch (Configuration()) {
        case TGrilleConfiguration::gcPersonne:
            return TTypeEtat::te_Personne;
        case TGrilleConfiguration::gcFamille:
            return TTypeEtat::te_Famille;
        default:
            return TTypeEtat::te_Groupe;
        }
    }();
    TOptionCadreGrille options(this);
    options.SetTypeEtat(type);
    options.SetBase(Base());
    options.SetChoisirEtat(ChoisirEtatFastReport);
    options.SetCoderEtatEnveloppe(FEtatEnveloppe);
    options.SetCoderEtatEtiquette(FEtatEtiquette);
    // AfficheOptions, when set, takes the place of the modal dialog and answers whether the
    // choices are accepted.
    const bool accepte = AfficheOptions ? AfficheOptions(options) : options.exec() == QDialog::Accepted;
    // A refusal leaves both codes as they were. Accepted codes serve the next preview at once, and
    // in a GridFichier view they reach the user's store when the layout is next saved.
    if (accepte) {
        FEtatEnveloppe = options.CoderEtatEnveloppe();
        FEtatEtiquette = options.CoderEtatEtiquette();
    }
}

} // namespace ardela::ui
