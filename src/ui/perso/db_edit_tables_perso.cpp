/*
 * Edits the definitions of the user-defined fields of the Famille and Personne tables, together
 * with the RGPD record that goes with each field. Picking a table fills the list from a cache read
 * once per table; picking a field reads its definition again from the database and AfficheChamp
 * spreads it over the editors. A user's change goes through Change, which switches the dialog from
 * browsing to editing, and MiseAJour enables the widgets that fit that state. ValiderClick then
 * checks and saves copies, while AnnulerClick goes back to the stored values. Programmatic updates
 * raise fAffichageEnCours first, so that the widgets' signals are not taken for edits. Rows of the
 * field list and elements of the cached definitions must stay in the same order, since a row
 * number serves as index into both.
 */
#include "ui/perso/db_edit_tables_perso.h"

#include "data/audit/piste_audit.h"
#include "data/connection/qd_connection.h"
#include "data/files/db_file_provider.h"
#include "data/model/sql_table_with_perso.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/date_time.h"
#include "foundation/messages/interaction.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "session/reference/records_reference.h"
#include "session/reference/table_format.h"
#include "session/rights/base_droits.h"
#include "session/roles/role_comptable.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"
#include "ui/perso/edit_enum.h"
#include "ui/perso/perso_editeurs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ardela::ui {

namespace {

using data::TFieldType;

constexpr const char* kErgoDefaut = "Informations spécifiques";
// These numbers are positions in CatalogueTypes, counted from 0: 1 is the text line, 5 the check
// box, 10 the drop-down list. Inserting or moving a catalogue entry means changing them too, along
// with the masks given as dataTypeAllowed.
constexpr int kEntreeTexte = 1;
constexpr int kEntreeCoche = 5;
constexpr int kEntreeHeure = 8;
constexpr int kEntreeDate = 9;
constexpr int kEntreeListe = 10;
constexpr int kEntreeZone = 11;

// A text line may also be given values: once it is saved with a non-empty Memo, EntreeDe reads it
// back as a drop-down list.
bool AvecListe(int entree)
{
    return entree == kEntreeTexte || entree == kEntreeListe;
}

// Entries whose emptiness can be tested when a record is validated. ValiderClick stores
// TMessage_Non and an empty text for the other entries, whatever the radio buttons show.
bool AvecMessage(int entree)
{
    return entree == kEntreeTexte || entree == kEntreeHeure || entree == kEntreeDate ||
           entree == kEntreeListe;
}

// MatchFixedString without the case flag ignores case. When nothing matches, findText gives -1 and
// the combo box ends up with no selection.
void Choisit(QComboBox& liste, const std::string& texte)
{
    liste.setCurrentIndex(liste.findText(ToQString(texte), Qt::MatchFixedString));
}

} // namespace

// The position of an entry is its identity: it is the bit tested in dataTypeAllowed and the data
// kept by the items of the type combo box. ftString stands at 1 and again at 10, so the type alone
// does not tell a text line from a drop-down list.
const std::vector<TEntreeCatalogue>& CatalogueTypes()
{
    static const std::vector<TEntreeCatalogue> catalogue{
        {"numéro automatique", TFieldType::ftAutoInc},
        {"Ligne de texte", TFieldType::ftString},
        {"Petit nombre entier", TFieldType::ftSmallint},
        {"Nombre entier", TFieldType::ftInteger},
        {"Petit nombre entier non signé", TFieldType::ftWord},
        {"Case à cocher", TFieldType::ftBoolean},
        {"Nombre décimal", TFieldType::ftFloat},
        {"Monétaire", TFieldType::ftCurrency},
        {"Heure", TFieldType::ftTime},
        {"Date", TFieldType::ftDateTime},
        {"Liste déroulante", TFieldType::ftString},
        {"Zone de texte", TFieldType::ftMemo},
        {"Etiquette", TFieldType::ftFixedChar},
    };
    return catalogue;
}

// Takes the first catalogue entry of the stored type, then lets Memo decide between text and list.
// An ftString definition stops at entry 1: with an empty Memo it stays 1, with values it becomes
// 10. ftMemo gives 11 or 10 in the same way. A type absent from the catalogue gives -1, which
// leaves the type combo box without a selection.
int EntreeDe(const data::TSQLTableFormat& definition)
{
    const auto& catalogue = CatalogueTypes();
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        if (static_cast<int>(catalogue[i].Type) == definition.DataType) {
            const int entree = static_cast<int>(i);
            return (entree == kEntreeTexte || entree == kEntreeZone) && !definition.Memo.empty()
                       ? kEntreeListe
                       : entree;
        }
    }
    return -1;
}

// Builds the widgets, names them, connects them, and loads the first table last, when the editors
// that the loading fills exist. fURLAide reads services_ rather than the parameter, which has been
// moved from by then.
TDBEditTablesPerso::TDBEditTablesPerso(TEditTablesPersoServices services, std::string cheminRessources,
                                       int dataTypeAllowed, QWidget* parent)
    : QDialog(parent), services_(std::move(services)), FCheminRessources(std::move(cheminRessources)),
      FDataTypeAllowed(dataTypeAllowed),
      fURLAide(services_.AdresseDocumentation +
               "ardela/doku.php?id=clientlourd:administration:table:gestionchampersonnefamille")
{
    setWindowTitle("Edition des tables");
    auto* principal = new QHBoxLayout(this);
    auto* gauche = new QVBoxLayout;
    principal->addLayout(gauche);
    listeTables_ = new QListWidget(this);
    listeTables_->setObjectName("ListeTables");
    listeTables_->addItems({"Famille", "Personne"});
    gauche->addWidget(listeTables_);
    listeChamps_ = new QListWidget(this);
    listeChamps_->setObjectName("ListeChamps");
    gauche->addWidget(listeChamps_);

    edition_ = new QWidget(this);
    principal->addWidget(edition_);
    auto* formulaire = new QFormLayout(edition_);
    nomChamp_ = new QLineEdit(edition_);
    nomChamp_->setReadOnly(true);
    formulaire->addRow("Nom du champ interne", nomChamp_);
    libelle_ = new QLineEdit(edition_);
    formulaire->addRow("Libellé", libelle_);
    typeChamp_ = new QComboBox(edition_);
    const auto& catalogue = CatalogueTypes();
    // Bit i of the mask offers entry i. A mask of 34 (bits 1 and 5) gives two rows, text line and
    // check box, whose data are 1 and 5: rows and catalogue positions differ as soon as an entry
    // is skipped, so code must read the item data and not the row.
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        if ((FDataTypeAllowed & (1 << i)) != 0) {
            typeChamp_->addItem(QString::fromUtf8(catalogue[i].Texte), static_cast<int>(i));
        }
    }
    formulaire->addRow("Type de champ", typeChamp_);

    auto* defaut = new QWidget(edition_);
    auto* ligneDefaut = new QHBoxLayout(defaut);
    ligneDefaut->setContentsMargins(0, 0, 0, 0);
    defautTexte_ = new QLineEdit(defaut);
    defautCoche_ = new QComboBox(defaut);
    defautCoche_->addItems({QString::fromUtf8("Cochée"), QString::fromUtf8("Pas cochée")});
    defautDateCoche_ = new QCheckBox(defaut);
    defautDate_ = new QDateEdit(defaut);
    defautDate_->setDisplayFormat("dd/MM/yyyy");
    defautDate_->setCalendarPopup(true);
    defautListe_ = new QComboBox(defaut);
    // The five editors share one form row; DefaultValue hides them and shows those that suit the
    // chosen type.
    for (QWidget* w : std::initializer_list<QWidget*>{defautTexte_, defautCoche_, defautDateCoche_,
                                                      defautDate_, defautListe_}) {
        ligneDefaut->addWidget(w);
    }
    formulaire->addRow("Valeur par défaut", defaut);

    listeValeurs_ = new QPushButton("Liste des valeurs", edition_);
    ajouteValeurs_ = new QPushButton("Ajouter la liste des valeurs existante dans la liste", edition_);
    formulaire->addRow(listeValeurs_, ajouteValeurs_);
    comptable_ = new QCheckBox("Comptable", edition_);
    nonModifiable_ = new QCheckBox("Non modifiable", edition_);
    formulaire->addRow(comptable_, nonModifiable_);
    commentaire_ = new QLineEdit(edition_);
    formulaire->addRow("Commentaire", commentaire_);
    auto* ligneErgo = new QHBoxLayout;
    ergo_ = new QComboBox(edition_);
    nouvelErgo_ = new QPushButton("+", edition_);
    ligneErgo->addWidget(ergo_);
    ligneErgo->addWidget(nouvelErgo_);
    formulaire->addRow("Nom de l'ergo d'affichage", ligneErgo);

    auto* messages = new QGroupBox(
        QString::fromUtf8("Test à la validation de la saisie si une valeur n'est pas indiquée"), edition_);
    groupeMessage_ = messages;
    auto* ligneMessage = new QVBoxLayout(messages);
    pasDeTest_ = new QRadioButton("pas de test", messages);
    avertissement_ = new QRadioButton("message non bloquant", messages);
    bloquant_ = new QRadioButton("message bloquant", messages);
    texteMessage_ = new QLineEdit(messages);
    for (QWidget* w : std::initializer_list<QWidget*>{pasDeTest_, avertissement_, bloquant_, texteMessage_}) {
        ligneMessage->addWidget(w);
    }
    formulaire->addRow(messages);
    dependance_ = new QCheckBox("Actif si", edition_);
    champControle_ = new QComboBox(edition_);
    formulaire->addRow(dependance_, champControle_);
    finalite_ = new QLineEdit(edition_);
    formulaire->addRow(QString::fromUtf8("Finalité"), finalite_);
    isNominative_ = new QCheckBox("Nominative", edition_);
    isSensible_ = new QCheckBox("Sensible", edition_);
    isObligatoire_ = new QCheckBox("Obligatoire", edition_);
    auto* drapeaux = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{isNominative_, isSensible_, isObligatoire_}) {
        drapeaux->addWidget(w);
    }
    formulaire->addRow(drapeaux);
    categorieCNIL_ = new QComboBox(edition_);
    // The identifier travels as item data, typed qlonglong here and in the findData of
    // AfficheChamp, so that the two variants compare equal.
    for (const auto& [id, nom] : services_.CategoriesCNIL) {
        categorieCNIL_->addItem(ToQString(nom), QVariant::fromValue<qlonglong>(id));
    }
    formulaire->addRow(QString::fromUtf8("Catégorie CNIL"), categorieCNIL_);

    auto* boutons = new QHBoxLayout;
    gauche->addLayout(boutons);
    // The pointer to member must return void, which is why Valider, whose handler returns a bool,
    // is connected by hand below. The slot copies action because this lambda's parameters are gone
    // when the click comes.
    const auto bouton = [&](const char* texte, void (TDBEditTablesPerso::*action)()) {
        auto* b = new QPushButton(texte, this);
        b->setObjectName(texte);
        boutons->addWidget(b);
        connect(b, &QPushButton::clicked, this,
                [this, action] { RunHandler([this, action] { (this->*action)(); }); });
        return b;
    };
    nouveau_ = bouton("Nouveau", &TDBEditTablesPerso::NouveauClick);
    valider_ = new QPushButton("Valider", this);
    valider_->setObjectName("Valider");
    boutons->addWidget(valider_);
    connect(valider_, &QPushButton::clicked, this, [this] { RunHandler([this] { ValiderClick(); }); });
    annuler_ = bouton("Annuler", &TDBEditTablesPerso::AnnulerClick);
    effacer_ = bouton("Effacer", &TDBEditTablesPerso::EffacerClick);
    fermer_ = new QPushButton("FERMER", this);
    boutons->addWidget(fermer_);
    connect(fermer_, &QPushButton::clicked, this, &QDialog::accept);
    auto* aide = new QPushButton("Aide", this);
    boutons->addWidget(aide);
    // The action is copied into a local before the connection, since the list of pairs lives no
    // longer than the loop.
    for (const auto& lien : std::initializer_list<std::pair<QPushButton*, void (TDBEditTablesPerso::*)()>>{
             {aide, &TDBEditTablesPerso::AideClick},
             {nouvelErgo_, &TDBEditTablesPerso::NouvelErgoClick},
             {listeValeurs_, &TDBEditTablesPerso::ListeValeursClick},
             {ajouteValeurs_, &TDBEditTablesPerso::AjouteValeursExistantesClick}}) {
        const auto action = lien.second;
        connect(lien.first, &QPushButton::clicked, this,
                [this, action] { RunHandler([this, action] { (this->*action)(); }); });
    }

    const std::vector<std::pair<QWidget*, const char*>> noms{{nomChamp_, "NomChamp"},
                                                             {libelle_, "Libelle"},
                                                             {typeChamp_, "TypeChamp"},
                                                             {defautTexte_, "DefautTexte"},
                                                             {defautCoche_, "DefautCoche"},
                                                             {defautDate_, "DefautDate"},
                                                             {defautDateCoche_, "DefautDateCoche"},
                                                             {defautListe_, "DefautListe"},
                                                             {comptable_, "Comptable"},
                                                             {nonModifiable_, "NonModifiable"},
                                                             {commentaire_, "Commentaire"},
                                                             {ergo_, "Ergo"},
                                                             {pasDeTest_, "PasDeTest"},
                                                             {avertissement_, "Avertissement"},
                                                             {bloquant_, "Bloquant"},
                                                             {texteMessage_, "TexteMessage"},
                                                             {dependance_, "Dependance"},
                                                             {champControle_, "ChampControle"},
                                                             {finalite_, "Finalite"},
                                                             {isNominative_, "IsNominative"},
                                                             {isSensible_, "IsSensible"},
                                                             {isObligatoire_, "IsObligatoire"},
                                                             {categorieCNIL_, "CategorieCNIL"},
                                                             {fermer_, "FERMER"}};
    for (const auto& [controle, nom] : noms) {
        controle->setObjectName(nom);
    }

    // The guard lets the constructor select the first row without starting a load from the signal.
    connect(listeTables_, &QListWidget::currentRowChanged, this, [this] {
        if (!fAffichageEnCours) {
            RunHandler([this] { ListeTablesChange(); });
        }
    });
    // itemClicked comes from the user's click and not from setCurrentRow. Code that changes the
    // row must therefore call ListeChampsClick itself when the field has to be loaded, as
    // EffacerClick does.
    connect(listeChamps_, &QListWidget::itemClicked, this,
            [this] { RunHandler([this] { ListeChampsClick(); }); });
    // The internal name follows the label while the definition has no FieldName. After the first
    // save the name is fixed, and renaming the label leaves it as it is.
    connect(libelle_, &QLineEdit::textChanged, this, [this](const QString& texte) {
        if (!fAffichageEnCours && fChampCourant && fChampCourant->FieldName.empty()) {
            nomChamp_->setText(ToQString(NomChampInterne(ToStdString(texte))));
        }
        Change();
    });
    // Carries the default value over to the editor of the new type. The inner call still reads the
    // old editor, because entreeDefaut_ changes only inside the outer one: a text "1" turned into
    // a check box shows as checked, another text as unchecked.
    connect(typeChamp_, &QComboBox::currentIndexChanged, this, [this] {
        if (!fAffichageEnCours && fChampCourant && fChampCourant->ID == 0) {
            DefaultValue(DefaultValue());
        }
        Change();
    });
    for (QLineEdit* e : {defautTexte_, commentaire_, texteMessage_, finalite_}) {
        connect(e, &QLineEdit::textChanged, this, [this] { Change(); });
    }
    for (QComboBox* c : {defautCoche_, defautListe_, ergo_, champControle_, categorieCNIL_}) {
        connect(c, &QComboBox::currentIndexChanged, this, [this] { Change(); });
    }
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             defautDateCoche_, comptable_, nonModifiable_, pasDeTest_, avertissement_, bloquant_, dependance_,
             isNominative_, isSensible_, isObligatoire_}) {
        connect(b, &QAbstractButton::toggled, this, [this] { Change(); });
    }
    connect(defautDate_, &QDateEdit::dateChanged, this, [this] { Change(); });

    // The row is selected under the flag and the load then called directly, so that it runs once.
    fAffichageEnCours = true;
    listeTables_->setCurrentRow(0);
    fAffichageEnCours = false;
    ListeTablesChange();
}

TDBEditTablesPerso::~TDBEditTablesPerso() = default;

// Runs the dialog modally and returns true when it was accepted and the list of fields has
// changed, which is the caller's cue to act on the new definitions. The services point into base,
// which outlives the dialog since both calls end here.
bool TDBEditTablesPerso::Execute(session::IBaseComptable& base, const std::string& adresseDocumentation)
{
    TEditTablesPersoServices services;
    services.Rest = &base.RestClient();
    services.PisteAudit = base.Autorisations().PisteAudit();
    services.FileProvider = &base.Connection().FileProvider();
    services.AdresseDocumentation = adresseDocumentation;
    data::TSQLRest& bp = base.RestBaseParametrage();
    // The categories come from the settings database, not from the one that holds the definitions.
    for (const auto& categorie : bp.RetrieveRows<session::TSQLRGPDCategorieCNIL>("1=1 ORDER BY ID", {})) {
        services.CategoriesCNIL.emplace_back(categorie.ID, categorie.Nom);
    }
    TDBEditTablesPerso dialogue(std::move(services), "ressources\\", kTypesOfferts);
    return dialogue.exec() == QDialog::Accepted && dialogue.IsModifiedListeChamps();
}

// The names must stay in the order of the rows added to listeTables_. With no selection the row is
// -1, which clamp turns into 0, that is Famille.
const std::string& TDBEditTablesPerso::TableCourante() const
{
    static const std::string tables[] = {"Famille", "Personne"};
    return tables[std::clamp(listeTables_->currentRow(), 0, 1)];
}

// Reads the definitions of a table on the first request and gives back the kept list afterwards.
// ValiderClick and EffacerClick must therefore update this list themselves, or the dialog would go
// on showing the old fields.
TDefinitions& TDBEditTablesPerso::ListeCourante()
{
    auto [place, nouvelle] = definitions_.try_emplace(TableCourante());
    if (nouvelle) {
        place->second =
            LitDefinitions(*services_.Rest, data::TSQLTableFormat::StaticClass(), TableCourante(), {}, false);
    }
    return place->second;
}

// Rebuilds the field list and the ergo choices of the selected table. Clearing the list leaves no
// current row, so the closing call to ListeChampsClick selects the first field. The flag is
// lowered before that call because AfficheChamp manages it on its own.
void TDBEditTablesPerso::ListeTablesChange()
{
    fAffichageEnCours = true;
    listeChamps_->clear();
    for (const auto& definition : ListeCourante()) {
        listeChamps_->addItem(ToQString(definition->DisplayLabel));
    }
    ergo_->clear();
    for (const std::string& nom : session::GetErgoList(*services_.Rest, TableCourante(), kErgoDefaut)) {
        ergo_->addItem(ToQString(nom));
    }
    ergo_->setCurrentIndex(0);
    fAffichageEnCours = false;
    ListeChampsClick();
}

// Loads the selected field into fresh objects, read from the database rather than copied from the
// list. An empty list gives a blank definition with ID 0 that carries just its table name;
// RemplitChampsControle needs that name for its query.
void TDBEditTablesPerso::ListeChampsClick()
{
    if (listeChamps_->count() > 0 && listeChamps_->currentRow() < 0) {
        listeChamps_->setCurrentRow(0);
    }
    const int ligne = listeChamps_->currentRow();
    fChampCourant = std::make_unique<data::TSQLTableFormat>();
    fChampCourantRGPD = std::make_unique<data::TSQLRGPDDonnee>();
    if (ligne >= 0 && ligne < static_cast<int>(ListeCourante().size())) {
        services_.Rest->Retrieve(ListeCourante()[static_cast<std::size_t>(ligne)]->ID, *fChampCourant);
        services_.Rest->Retrieve("(IdTableFormat=?)", {foundation::Value(fChampCourant->ID)},
                                 *fChampCourantRGPD);
    } else {
        fChampCourant->NomTable = TableCourante();
    }
    AfficheChamp();
}

// Shows the current definition, and the order matters: the type and the working Memo come before
// DefaultValue, which picks its editor from the type and fills the drop-down list from the Memo.
// The label comes before RemplitChampsControle, which leaves out the field bearing that label.
void TDBEditTablesPerso::AfficheChamp()
{
    fAffichageEnCours = true;
    const data::TSQLTableFormat& champ = *fChampCourant;
    nomChamp_->setText(ToQString(champ.FieldName));
    libelle_->setText(ToQString(champ.DisplayLabel));
    typeChamp_->setCurrentIndex(typeChamp_->findData(EntreeDe(champ)));
    fChampCourantMemo = champ.Memo;
    DefaultValue(champ.DefaultExpression);
    comptable_->setChecked(champ.Comptable);
    nonModifiable_->setChecked(champ.NonModifiable);
    commentaire_->setText(ToQString(champ.Commentaire));
    // A definition may name an ergo that the list lacks; it is added so that validating does not
    // replace it with another one.
    if (!champ.Ergo.empty() && ergo_->findText(ToQString(champ.Ergo), Qt::MatchFixedString) < 0) {
        ergo_->addItem(ToQString(champ.Ergo));
    }
    if (champ.Ergo.empty()) {
        ergo_->setCurrentIndex(0);
    } else {
        Choisit(*ergo_, champ.Ergo);
    }
    // In an exclusive group Qt ignores unchecking the button that is checked, so the button that
    // receives true is the one that clears the others.
    pasDeTest_->setChecked(champ.TypeMessage == data::TTypeMessage::TMessage_Non);
    avertissement_->setChecked(champ.TypeMessage == data::TTypeMessage::TMessage_Avertissement);
    bloquant_->setChecked(champ.TypeMessage == data::TTypeMessage::TMessage_Bloquant);
    texteMessage_->setText(ToQString(champ.TexteMessage));
    RemplitChampsControle();
    dependance_->setChecked(champ.ActifIfCheck > 0);
    champControle_->setCurrentIndex(-1);
    if (champ.ActifIfCheck > 0) {
        data::TSQLTableFormat controle;
        if (services_.Rest->Retrieve("ID=?", {foundation::Value(champ.ActifIfCheck)}, controle)) {
            Choisit(*champControle_, controle.DisplayLabel);
        }
    }
    const data::TSQLRGPDDonnee& rgpd = *fChampCourantRGPD;
    finalite_->setText(ToQString(rgpd.Finalite));
    isNominative_->setChecked(rgpd.IsNominative);
    isSensible_->setChecked(rgpd.IsSensible);
    isObligatoire_->setChecked(rgpd.IsObligatoire);
    int cnil = categorieCNIL_->findData(QVariant::fromValue<qlonglong>(rgpd.IdRGPDCategorieCnil));
    categorieCNIL_->setCurrentIndex(cnil);
    // Change did nothing during the display, so the state is reset and the widgets refreshed here
    // by hand.
    isModifiedChamp_ = false;
    fAffichageEnCours = false;
    MiseAJour();
}

// Lists the fields that can enable this one: check boxes and drop-down lists. The query also
// brings plain strings and memos, since a list is stored under those types; EntreeDe then drops
// the ones whose Memo is empty. The field itself is recognised by its label, case ignored.
// ValiderClick stores the item data, a definition ID, in ActifIfCheck.
void TDBEditTablesPerso::RemplitChampsControle()
{
    champControle_->clear();
    const auto type = [](TFieldType t) { return foundation::Value(static_cast<std::int64_t>(t)); };
    for (const auto& row : services_.Rest->RetrieveList(
             data::TSQLTableFormat::StaticClass(),
             "(NomTable=?) and ((DataType=?)or(DataType=?)or(DataType=?))",
             {foundation::Value(fChampCourant->NomTable), type(TFieldType::ftBoolean),
              type(TFieldType::ftMemo), type(TFieldType::ftString)})) {
        const auto& definition = static_cast<const data::TSQLTableFormat&>(*row);
        const int entree = EntreeDe(definition);
        if ((entree == kEntreeCoche || entree == kEntreeListe) &&
            !foundation::SameText(definition.DisplayLabel, ToStdString(libelle_->text()))) {
            champControle_->addItem(ToQString(definition.DisplayLabel),
                                    QVariant::fromValue<qlonglong>(definition.ID));
        }
    }
}

int TDBEditTablesPerso::EntreeChoisie() const
{
    return typeChamp_->currentIndex() < 0 ? -1 : typeChamp_->currentData().toInt();
}

// Shows a stored default in the editor of the chosen type and records that type in entreeDefaut_,
// so that the reading overload knows which editor holds the value even after the combo box has
// moved on.
void TDBEditTablesPerso::DefaultValue(const std::string& valeur)
{
    // The former flag is put back at the end instead of false, because AfficheChamp calls this in
    // the middle of its own display and must stay silent afterwards.
    const bool affichage = fAffichageEnCours;
    fAffichageEnCours = true;
    for (QWidget* w : std::initializer_list<QWidget*>{defautTexte_, defautCoche_, defautDateCoche_,
                                                      defautDate_, defautListe_}) {
        w->hide();
    }
    entreeDefaut_ = EntreeChoisie();
    switch (entreeDefaut_) {
    case kEntreeCoche:
        defautCoche_->setCurrentIndex(valeur == "1" ? 0 : 1);
        defautCoche_->show();
        break;
    case kEntreeDate: {
        // An empty or unreadable date shows today's date with the box unchecked. The box tells
        // whether there is a default, since a date editor cannot be empty.
        const auto date = foundation::TryISO8601ToDateTime(valeur);
        const bool donnee = date.has_value() && !date->IsNoDate();
        const foundation::DateParts jour = foundation::DecodeDate(donnee ? *date : foundation::Date());
        defautDate_->setDate(QDate(jour.Year, jour.Month, jour.Day));
        defautDateCoche_->setChecked(donnee);
        defautDate_->show();
        defautDateCoche_->show();
        break;
    }
    case kEntreeListe: {
        defautListe_->clear();
        // The first line names the image: a blank stands in its place.
        defautListe_->addItem(" ");
        for (const std::string& ligne : LitListeValeurs(fChampCourantMemo).Valeurs) {
            defautListe_->addItem(ToQString(ligne));
        }
        // Row 0 means no default. With the values A and B, "B" selects row 2, while a default that
        // is no longer among the values falls back to row 0.
        const int choisi = valeur.empty() ? -1 : defautListe_->findText(ToQString(valeur), Qt::MatchExactly);
        defautListe_->setCurrentIndex(choisi < 0 ? 0 : choisi);
        defautListe_->show();
        break;
    }
    default:
        defautTexte_->setText(ToQString(valeur));
        defautTexte_->show();
        break;
    }
    fAffichageEnCours = affichage;
}

// Reads the editor last shown, in the form stored in DefaultExpression. A check box gives "0" and
// not an empty text when unchecked; ValiderClick accepts this because check boxes carry no
// empty-value test for a default to conflict with.
std::string TDBEditTablesPerso::DefaultValue() const
{
    switch (entreeDefaut_) {
    case kEntreeCoche:
        return defautCoche_->currentIndex() == 0 ? "1" : "0";
    case kEntreeDate: {
        if (!defautDateCoche_->isChecked()) {
            return {};
        }
        const QDate date = defautDate_->date();
        return foundation::DateToISO8601(foundation::EncodeDate(date.year(), date.month(), date.day()));
    }
    case kEntreeListe:
        return defautListe_->currentIndex() <= 0 ? std::string() : ToStdString(defautListe_->currentText());
    default:
        return ToStdString(defautTexte_->text());
    }
}

// Common end of the editors' signals. The test on the flag keeps a display from being counted as
// an edit.
void TDBEditTablesPerso::Change()
{
    if (fAffichageEnCours) {
        return;
    }
    isModifiedChamp_ = true;
    MiseAJour();
}

// Two states: while browsing, the lists, Nouveau, Effacer and FERMER are available; while editing,
// just Valider and Annuler are, so the selection cannot change under unsaved input. The type can
// be chosen for a new field (ID 0) and is locked once the field is stored.
void TDBEditTablesPerso::MiseAJour()
{
    const bool libre = !isModifiedChamp_;
    nouveau_->setEnabled(libre);
    valider_->setEnabled(isModifiedChamp_);
    annuler_->setEnabled(isModifiedChamp_);
    effacer_->setEnabled(libre);
    fermer_->setEnabled(libre);
    listeTables_->setEnabled(libre);
    listeChamps_->setEnabled(libre && listeChamps_->count() > 0);
    edition_->setEnabled(listeChamps_->count() > 0 || isModifiedChamp_);
    typeChamp_->setEnabled(fChampCourant && fChampCourant->ID == 0);
    const int entree = EntreeChoisie();
    listeValeurs_->setEnabled(AvecListe(entree));
    ajouteValeurs_->setEnabled(AvecListe(entree));
    groupeMessage_->setEnabled(AvecMessage(entree));
    texteMessage_->setEnabled(!pasDeTest_->isChecked());
    champControle_->setEnabled(dependance_->isChecked());
}

void TDBEditTablesPerso::Message(const std::string& texte)
{
    foundation::Interaction().MessageDialog({texte, foundation::DialogType::Warning, foundation::kButtonsOk});
}

// Prepares a definition with ID 0, which marks it as new until it is saved. The label spans 10 to
// 131 and the editor starts at 141, both at the height kept in topLabelMax_.
void TDBEditTablesPerso::NouveauClick()
{
    fChampCourant = std::make_unique<data::TSQLTableFormat>();
    data::TSQLTableFormat& champ = *fChampCourant;
    champ.NomTable = TableCourante();
    champ.LeftLabel = 10;
    champ.TopLabel = topLabelMax_;
    champ.WidthLabel = 121;
    champ.HeightLabel = 21;
    champ.LeftObjet = 141;
    champ.TopObjet = topLabelMax_;
    champ.WidthObjet = 121;
    champ.HeightObjet = 21;
    champ.Droit = 255;
    champ.PositionInitialiser = false;
    fChampCourantRGPD = std::make_unique<data::TSQLRGPDDonnee>();
    AfficheChamp();
    // Set after AfficheChamp, which has just cleared it: a new field starts in the editing state
    // even before a key is pressed.
    isModifiedChamp_ = true;
    MiseAJour();
    libelle_->setFocus();
}

// Checks the input, saves it, then brings the cached list and the widgets into line. A refusal
// returns false before the save, with the dialog still in the editing state and the user's input
// in place.
bool TDBEditTablesPerso::ValiderClick()
{
    if (foundation::Trim(ToStdString(finalite_->text())).empty()) {
        Message("Il est obligatoire de remplir la finalité du champ");
        return false;
    }
    // The copies as stored, for the audit trail; the new values go into copies too, so that a
    // refusal leaves the definition being edited as it was.
    const data::TSQLTableFormat ancien = *fChampCourant;
    const data::TSQLRGPDDonnee ancienRGPD = *fChampCourantRGPD;
    data::TSQLTableFormat champ = ancien;
    data::TSQLRGPDDonnee rgpd = ancienRGPD;
    const int entree = EntreeChoisie();

    champ.DisplayLabel = ToStdString(libelle_->text());
    // The internal name is made once. A stored field keeps its own under a new label, and
    // AjouteValeursExistantesClick uses it to find the values in the rows.
    if (champ.FieldName.empty()) {
        champ.FieldName = NomChampInterne(champ.DisplayLabel);
    }
    if (entree >= 0) {
        champ.DataType = static_cast<std::int32_t>(CatalogueTypes()[static_cast<std::size_t>(entree)].Type);
    }
    champ.DefaultExpression = DefaultValue();
    champ.Comptable = comptable_->isChecked();
    champ.NonModifiable = nonModifiable_->isChecked();
    champ.Ergo = ToStdString(ergo_->currentText());
    champ.Memo = fChampCourantMemo;
    champ.Commentaire = ToStdString(commentaire_->text());
    champ.TypeMessage = data::TTypeMessage::TMessage_Non;
    champ.TexteMessage.clear();
    if (AvecMessage(entree)) {
        if (avertissement_->isChecked()) {
            champ.TypeMessage = data::TTypeMessage::TMessage_Avertissement;
        } else if (bloquant_->isChecked()) {
            champ.TypeMessage = data::TTypeMessage::TMessage_Bloquant;
        }
        champ.TexteMessage = ToStdString(texteMessage_->text());
    }
    // 0 stands for no dependency, whether the box is unchecked or no controlling field is chosen;
    // AfficheChamp tests for a value above 0.
    champ.ActifIfCheck = dependance_->isChecked() && champControle_->currentIndex() >= 0
                             ? champControle_->currentData().toLongLong()
                             : 0;
    rgpd.Finalite = ToStdString(finalite_->text());
    rgpd.IsNominative = isNominative_->isChecked();
    rgpd.IsSensible = isSensible_->isChecked();
    rgpd.IsObligatoire = isObligatoire_->isChecked();
    if (categorieCNIL_->currentIndex() >= 0) {
        rgpd.IdRGPDCategorieCnil = categorieCNIL_->currentData().toLongLong();
    }
    rgpd.TypeChamp = data::TSQLTableFormatTypeChamp::ftc_Perso;
    rgpd.NomChamp = champ.FieldName;
    rgpd.NomChampAffichage = champ.DisplayLabel;

    // The comparison of IDs keeps a stored field from being its own duplicate. A new one, with ID
    // 0, is compared with the stored fields of the table. Case is ignored.
    const bool doublon = std::any_of(ListeCourante().begin(), ListeCourante().end(), [&](const auto& autre) {
        return autre->ID != champ.ID && foundation::SameText(autre->FieldName, champ.FieldName);
    });
    if (doublon) {
        Message("Le nom du champ interne existe déjà");
        return false;
    }
    if (entree < 0) {
        Message("Vous devez sélectionner un type de champ avant de valider vos modifications");
        return false;
    }
    // A default would fill the value in, so a test for an empty value contradicts it.
    if (!champ.DefaultExpression.empty() && champ.TypeMessage != data::TTypeMessage::TMessage_Non) {
        Message("Vous ne pouvez pas avoir en même temps, \rune \"Valeur par défaut\" et un \"Test à la "
                "validation de "
                "la saisie si une valeur n'est pas indiquée\"");
        return false;
    }

    // Read before the save, while an ID of 0 still marks a new field.
    const bool nouveau = champ.ID == 0;
    session::EnregistreChampPerso(*services_.Rest, services_.PisteAudit, TableCourante(), ancien, champ,
                                  ancienRGPD, rgpd);

    *fChampCourant = champ;
    *fChampCourantRGPD = rgpd;
    TDefinitions& liste = ListeCourante();
    if (nouveau) {
        // Appended to the list and to the widget alike, which keeps row and index equal. Selecting
        // the row does not reload the field, as only a click does.
        liste.push_back(std::make_unique<data::TSQLTableFormat>(champ));
        listeChamps_->addItem(ToQString(champ.DisplayLabel));
        listeChamps_->setCurrentRow(listeChamps_->count() - 1);
        // The next new field goes 41 lower: after a label at 10 it starts at 51, leaving 20 under
        // an element 21 high.
        topLabelMax_ = champ.TopLabel + 41;
    } else {
        for (std::size_t i = 0; i < liste.size(); ++i) {
            if (liste[i]->ID == champ.ID) {
                *liste[i] = champ;
                listeChamps_->item(static_cast<int>(i))->setText(ToQString(champ.DisplayLabel));
            }
        }
    }
    nomChamp_->setText(ToQString(champ.FieldName));
    isModifiedListeChamps_ = true;
    isModifiedChamp_ = false;
    MiseAJour();
    return true;
}

// A field not yet saved is dropped and the selected row shown again. For a stored one the
// definition is read again; the RGPD record needs no reading, because the widgets' values reach it
// only through a successful ValiderClick.
void TDBEditTablesPerso::AnnulerClick()
{
    if (fChampCourant->ID == 0) {
        ListeChampsClick();
        return;
    }
    services_.Rest->Retrieve(fChampCourant->ID, *fChampCourant);
    AfficheChamp();
}

// With ID 0 there is no stored row, so nothing is deleted and the display is just reloaded.
void TDBEditTablesPerso::EffacerClick()
{
    const foundation::Answer reponse = foundation::Interaction().MessageDialog(
        {"Vous-voulez supprimer le champs \"" + fChampCourant->DisplayLabel + "\" ?",
         foundation::DialogType::Confirmation, foundation::kButtonsYesNo});
    if (reponse != foundation::Answer::Yes) {
        return;
    }
    if (fChampCourant->ID != 0) {
        services_.Rest->Delete(data::TSQLTableFormat::StaticClass(), fChampCourant->ID);
        TDefinitions& liste = ListeCourante();
        for (std::size_t i = 0; i < liste.size(); ++i) {
            if (liste[i]->ID == fChampCourant->ID) {
                liste.erase(liste.begin() + static_cast<std::ptrdiff_t>(i));
                // takeItem hands the item over to the caller, who must delete it. The index is the
                // one just erased from the definitions, so both lists lose the same row; the loop
                // stops there because the later positions have shifted.
                delete listeChamps_->takeItem(static_cast<int>(i));
                break;
            }
        }
        isModifiedListeChamps_ = true;
    }
    // Without a current row, ListeChampsClick falls back to the first remaining field, or to a
    // blank definition when none is left.
    listeChamps_->setCurrentRow(-1);
    ListeChampsClick();
}

// The name is added to the combo box alone and is stored when a field that uses it is validated.
// Cancelling or an empty name changes nothing, and a name that differs only in case selects the
// existing one.
void TDBEditTablesPerso::NouvelErgoClick()
{
    const auto nom =
        foundation::Interaction().InputBox({"Création d'un nouvel ergo", "Indiquez son nom", {}, false});
    if (!nom || nom->empty()) {
        return;
    }
    if (ergo_->findText(ToQString(*nom), Qt::MatchFixedString) < 0) {
        ergo_->addItem(ToQString(*nom));
    }
    Choisit(*ergo_, *nom);
}

// Replaces the working list of values; the definition receives it in ValiderClick. Passing the
// default through both overloads refills the drop-down list from the new values, and a default
// that is no longer among them becomes blank.
void TDBEditTablesPerso::SetChampCourantMemo(const std::string& memo)
{
    fChampCourantMemo = memo;
    DefaultValue(DefaultValue());
    Change();
}

void TDBEditTablesPerso::ListeValeursClick()
{
    TEditEnum dialogue(this);
    dialogue.SetFileProvider(services_.FileProvider);
    dialogue.SetCheminRessources(FCheminRessources);
    dialogue.SetValue(fChampCourantMemo);
    if (dialogue.exec() == QDialog::Accepted) {
        SetChampCourantMemo(dialogue.Value());
    }
}

// Goes through the rows of the current table and adds to the working list the values this field
// already holds there. With "Oui" in the list and rows holding "oui", "Non", "Non", the result is
// "Oui", "Non": the comparison ignores case and also covers the values just added.
void TDBEditTablesPerso::AjouteValeursExistantesClick()
{
    const foundation::Answer reponse = foundation::Interaction().MessageDialog(
        {"Cet utilitaire ajoute à la liste des énumérations \rles valeurs déjà exixtante dans la base\r "
         "voulez-vous continuer?",
         foundation::DialogType::Confirmation,
         foundation::ButtonSet{foundation::Button::Ok, foundation::Button::Cancel}});
    if (reponse != foundation::Answer::Ok) {
        return;
    }
    const data::ClassDescriptor& classe =
        TableCourante() == "Famille" ? data::TSQLFamille::StaticClass() : data::TSQLPersonne::StaticClass();
    std::vector<const data::TSQLTableFormat*> definitions;
    for (const auto& definition : ListeCourante()) {
        definitions.push_back(definition.get());
    }
    TListeValeurs liste = LitListeValeurs(fChampCourantMemo);
    // The filter is empty, so the whole table is read, limited to the ID and Data columns.
    for (auto& row : services_.Rest->RetrieveList(classe, "", {}, "ID,Data")) {
        auto& ligne = static_cast<data::TSQLTableWithPerso&>(*row);
        // The definitions are given to the row before the value is asked for by its internal name.
        ligne.PersoInitFields(definitions);
        const std::string valeur = ligne.PersoGetAsString(fChampCourant->FieldName, "");
        const bool present =
            std::any_of(liste.Valeurs.begin(), liste.Valeurs.end(),
                        [&](const std::string& v) { return foundation::SameText(v, valeur); });
        if (!present) {
            liste.Valeurs.push_back(valeur);
        }
    }
    SetChampCourantMemo(EcritListeValeurs(liste));
}

void TDBEditTablesPerso::AideClick()
{
    foundation::Interaction().OpenUrl(fURLAide);
}

// Fields already saved stay saved; what changes is the result of Execute, which needs this flag as
// well as an accepted dialog.
void TDBEditTablesPerso::closeEvent(QCloseEvent* event)
{
    // The window's close button never counts as OK: no alignment follows.
    isModifiedListeChamps_ = false;
    QDialog::closeEvent(event);
}

} // namespace ardela::ui
