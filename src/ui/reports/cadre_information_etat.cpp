/*
 * Edits one stored report row in a modal dialog. The constructor builds the controls and needs a
 * connected reference base; SetIDEtat then reads the row into fEtatCourant, and AfficheEtat and
 * AfficheFichier spread it over the controls. Sauvegarde works by difference: it copies
 * fEtatCourant, lays the controls over the copy and writes the columns that differ, with the
 * file's text as a separate write. typesModifies_ and fichierEditable_ record whether the type
 * list and the text may be written back, so every programmatic fill has to leave them right.
 */
#include "ui/reports/cadre_information_etat.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_synopse_statement_http.h"
#include "data/orm/sql_rest.h"
#include "foundation/messages/interaction.h"
#include "session/reference/reference_tables.h"
#include "session/reports/etats_serveur.h"
#include "session/reports/information_etat.h"
#include "session/reports/report_template.h"
#include "ui/foundation/qt_text.h"
#include "ui/foundation/run_handler.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <chrono>
#include <map>

namespace ardela::ui {

namespace {

// The position in this table is the button's id and the value kept in the row's Defaut: "FACTURE"
// is 1, "DEVIS" is 12. Inserting or reordering entries would change the meaning of rows already
// stored, so a new kind goes at the end.
constexpr const char* kDefauts[] = {
    "Sans objet",         "FACTURE",           "MULTILIGNE", "ENVELOPPE Personne",  "ETIQUETTE Personne",
    "ENVELOPPE Famille",  "ETIQUETTE Famille", "MAILING",    "MUTUALISATION_BILAN", "MUTUALISATION_ DDR ",
    "ETAT_RAPPROCHEMENT", "EMPRUNT",           "DEVIS",      "ETAT_BORDEREAU",      "PLANOFFICIEL",
    "ENVELOPPE Groupe",   "ETIQUETTE Groupe",  "CERFA",      "MAILING_Etiquette"};

// A popup entry; a null Texte makes a separator. Image is the number stored in the row, so the
// order of the entries is free.
struct EntreeImage {
    const char* Texte;
    int Image;
};
constexpr EntreeImage kImages[] = {
    {"Dossier \"normal\" ouvert", 44}, {"Dossier \"normal\" fermé", 43}, {nullptr, 0},
    {"Etat type \"Famille\"", 38},     {"Etat type \"Personne\"", 39},   {"Etat \"Fichier\"", 41},
    {"Etat \"Compta\"", 42},           {"Etat \"paramétrage\"", 40}};

// Dynamic property of the two image buttons that holds the chosen number; the caption merely
// repeats it for the eye.
constexpr const char* kProprieteImage = "image";

// Turns a missing REST client into an error the user can read, so callers use the reference
// without a null test. It is asked for again at each use rather than kept.
data::TSQLRest& Rest(data::TQDConnection& connexion)
{
    auto* rest = connexion.RestClient();
    if (rest == nullptr) {
        throw session::EInformationEtat("La base de paramétrage n'est pas connectée");
    }
    return *rest;
}

} // namespace

// Reads the names of the base types at the end, so building the dialog already raises when the
// reference base is not connected.
TCadreInformationEtat::TCadreInformationEtat(QWidget* AOwner, data::TQDConnection& Connexion)
    : QDialog(AOwner), connexion_(Connexion)
{
    setObjectName(QStringLiteral("CadreInformationEtat"));
    setWindowTitle(QStringLiteral("Information sur les états"));
    auto* colonne = new QVBoxLayout(this);
    auto* menus = new QMenuBar(this);
    ActionLoadToBDD = menus->addMenu(QStringLiteral("Actions"))
                          ->addAction(QStringLiteral("Charger un état dans la base de donnéée"));
    colonne->setMenuBar(menus);
    PageControl = new QTabWidget(this);
    colonne->addWidget(PageControl, 1);

    auto* informations = new QWidget(PageControl);
    auto* formulaire = new QFormLayout(informations);
    EdNom = new QLineEdit(informations);
    EdID = new QLineEdit(informations);
    EdID->setEnabled(false);
    EdPere = new QLineEdit(informations);
    EdPere->setReadOnly(true);
    EDImageIndex = new QPushButton(informations);
    EDImageSelectedIndex = new QPushButton(informations);
    EdIsDesactive = new QCheckBox(QStringLiteral("Désactivé"), informations);
    EdIsComptable =
        new QCheckBox(QStringLiteral("Lié à la comptabilité (necessite droit comptable)"), informations);
    EdDescriptif = new QPlainTextEdit(informations);
    EdFiltrage = new QPlainTextEdit(informations);
    EdArchiveFisacal = new QCheckBox(QStringLiteral("Insérer dans l'archive fiscale"), informations);
    Label8 = new QLabel(informations);
    // the full name places the row in the tree: it changes through the tree's rename only
    EdNom->setReadOnly(true);
    formulaire->addRow(QStringLiteral("Nom complet"), EdNom);
    formulaire->addRow(QStringLiteral("ID"), EdID);
    formulaire->addRow(QStringLiteral("Dossier"), EdPere);
    formulaire->addRow(QStringLiteral("Image"), EDImageIndex);
    formulaire->addRow(QStringLiteral("Image ouvert"), EDImageSelectedIndex);
    formulaire->addRow(EdIsDesactive);
    formulaire->addRow(EdIsComptable);
    formulaire->addRow(QStringLiteral("Descriptif"), EdDescriptif);
    formulaire->addRow(QStringLiteral("Filtrage possible"), EdFiltrage);
    formulaire->addRow(EdArchiveFisacal);
    formulaire->addRow(QStringLiteral("Informations techniques"), Label8);
    PageControl->addTab(informations, QStringLiteral("Informations"));

    auto* types = new QWidget(PageControl);
    auto* colonneTypes = new QVBoxLayout(types);
    CbListeEtatTypeBase = new QListWidget(types);
    Tous = new QPushButton(QStringLiteral("Tous"), types);
    colonneTypes->addWidget(CbListeEtatTypeBase, 1);
    colonneTypes->addWidget(Tous);
    PageControl->addTab(types, QStringLiteral("Accès par type de base"));

    auto* defaut = new QGroupBox(QStringLiteral("Etat par défaut pour : "), PageControl);
    auto* grille = new QGridLayout(defaut);
    RG_ETATDefaut = new QButtonGroup(defaut);
    int rang = 0;
    for (const char* item : kDefauts) {
        auto* bouton = new QRadioButton(QString::fromUtf8(item), defaut);
        RG_ETATDefaut->addButton(bouton, rang);
        // Half the entries, rounded up, fill the first column: 19 entries give 10 rows, so rank 12
        // lands in row 2 of column 1.
        constexpr int kLignes = (std::size(kDefauts) + 1) / 2;
        grille->addWidget(bouton, rang % kLignes, rang / kLignes);
        ++rang;
    }
    PageControl->addTab(defaut, QStringLiteral("Etat par défaut"));

    cxRichEdit1 = new QPlainTextEdit(PageControl);
    PageControl->addTab(cxRichEdit1, QStringLiteral("Etat"));

    Button1 = new QPushButton(QStringLiteral("Sauvegarde"), this);
    colonne->addWidget(Button1);

    PopupMenuImages = new QMenu(this);
    for (const auto& entree : kImages) {
        if (entree.Texte == nullptr) {
            PopupMenuImages->addSeparator();
            continue;
        }
        const int image = entree.Image;
        connect(PopupMenuImages->addAction(QString::fromUtf8(entree.Texte)), &QAction::triggered, this,
                [this, image] { ChoisitImage(image); });
    }
    for (QPushButton* bouton : {EDImageIndex, EDImageSelectedIndex}) {
        connect(bouton, &QPushButton::clicked, this, [this, bouton] {
            // Both buttons share one popup, so the button that opened it is remembered for
            // ChoisitImage.
            fSenderImage = bouton;
            PopupMenuImages->popup(bouton->mapToGlobal(QPoint(0, bouton->height())));
        });
    }
    // Ticking through the items fires itemChanged, so this button also marks the types as
    // modified.
    connect(Tous, &QPushButton::clicked, this, [this] {
        for (int ligne = 0; ligne < CbListeEtatTypeBase->count(); ++ligne) {
            CbListeEtatTypeBase->item(ligne)->setCheckState(Qt::Checked);
        }
    });
    // itemChanged stands for an edit by the user, which is why each fill of the list by code
    // blocks the list's signals.
    connect(CbListeEtatTypeBase, &QListWidget::itemChanged, this, [this] { typesModifies_ = true; });
    connect(Button1, &QPushButton::clicked, this, Guarded([this] { Sauvegarde(); }));
    connect(ActionLoadToBDD, &QAction::triggered, this, Guarded([this] { ActionLoadToBDDExecute(); }));

    // the names of the base types come from the reference base; a type without one shows its number
    std::map<data::TID, std::string> noms;
    for (const auto& ligne : Rest(connexion_).RetrieveRows<session::TSQLTypeBase>("", {})) {
        noms[ligne.ID] = ligne.Nom;
    }
    // Creating and unticking the items would otherwise count as an edit. The blocker holds until
    // the constructor ends.
    const QSignalBlocker bloque(CbListeEtatTypeBase);
    // The row of an item is its base type number; AfficheEtat and Sauvegarde address the items by
    // position, so the list must not be sorted or filtered.
    for (int type = 0; type < session::kNombreTypesBase; ++type) {
        const std::string nom = type == 0 ? "Toutes les bases" : noms[type];
        auto* item = new QListWidgetItem(ToQString(std::to_string(type) + " : " + nom), CbListeEtatTypeBase);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    SetIsModifiable(false);
}

TCadreInformationEtat::~TCadreInformationEtat() = default;

void TCadreInformationEtat::Execute(QWidget* AOwner, data::TQDConnection& Connexion, bool Modifiable,
                                    data::TID IDEtat)
{
    // The dialog lives on the stack and the result of exec is dropped, so the caller is not told
    // whether anything was saved.
    TCadreInformationEtat editeur(AOwner, Connexion);
    editeur.SetIsModifiable(Modifiable);
    editeur.SetIDEtat(IDEtat);
    editeur.exec();
}

void TCadreInformationEtat::SetIsModifiable(bool Value)
{
    fIsModifiable = Value;
    for (QWidget* controle : std::initializer_list<QWidget*>{
             EdNom, EDImageIndex, EdIsComptable, EdIsDesactive, EdDescriptif, EdFiltrage, EdArchiveFisacal}) {
        controle->setEnabled(Value);
    }
    Button1->setEnabled(Value);
    ActionLoadToBDD->setEnabled(Value);
    // The text needs both conditions, the right to modify and a file that is editable text.
    // AfficheFichier applies the same rule, so the right and the row may be set in either order.
    cxRichEdit1->setReadOnly(!Value || !fichierEditable_);
}

// An ID of 0 means that no row has been read yet.
std::string TCadreInformationEtat::NomEtat() const
{
    return fEtatCourant.ID != 0 ? fEtatCourant.Nom : std::string("Pas d'état courant");
}

// Number and caption are set together so that what is shown matches what Sauvegarde reads back.
void TCadreInformationEtat::Image(QPushButton& bouton, int image)
{
    bouton.setProperty(kProprieteImage, image);
    bouton.setText(QString::number(image));
}

// A button that was never given an image has no property, which reads as 0.
int TCadreInformationEtat::Image(const QPushButton& bouton)
{
    return bouton.property(kProprieteImage).toInt();
}

// Does nothing until one of the image buttons has been clicked.
void TCadreInformationEtat::ChoisitImage(int image)
{
    if (fSenderImage != nullptr) {
        Image(*fSenderImage, image);
    }
}

void TCadreInformationEtat::SetIDEtat(data::TID Value)
{
    // Reads into a local row: when the ID is refused or missing, fEtatCourant and the controls
    // keep what they had. Zero and negative IDs are refused without asking the base.
    session::TSQLEtats etat;
    if (Value <= 0 || !Rest(connexion_).Retrieve(Value, etat)) {
        throw session::EInformationEtat("Etat numero " + std::to_string(Value) +
                                        " non trouvé en base serveur");
    }
    fEtatCourant = std::move(etat);
    AfficheEtat();
}

void TCadreInformationEtat::AfficheEtat()
{
    const auto& etat = fEtatCourant;
    EdNom->setText(ToQString(etat.Nom));
    EdID->setText(QString::number(etat.ID));
    EdPere->setText(QString::number(etat.IdPere));
    Image(*EDImageIndex, etat.ImageIndex);
    Image(*EDImageSelectedIndex, etat.ImageSelectedIndex);
    EdIsComptable->setChecked(etat.IsComptable);
    EdIsDesactive->setChecked(etat.Desactive);
    EdArchiveFisacal->setChecked(etat.ArchiveFiscale);
    EdDescriptif->setPlainText(ToQString(etat.Descriptif));
    EdFiltrage->setPlainText(ToQString(etat.Filtrage));
    // Buttons exist for 0 to 18; for another number the lookup gives null and no button is ticked
    // here.
    if (QAbstractButton* bouton = RG_ETATDefaut->button(etat.Defaut)) {
        bouton->setChecked(true);
    }
    // Starts with nothing ticked, which is what remains when the stored text cannot be read.
    session::TTypesBaseCoches coches{};
    try {
        coches = session::TypesBaseCoches(etat.TypeBase);
    } catch (const session::EInformationEtat& e) {
        // shown with nothing ticked; the text stays as stored unless the list is changed
        foundation::Interaction().ShowMessage(e.what());
    }
    {
        // Showing the stored types is not an edit, so the list stays silent while it is filled.
        const QSignalBlocker bloque(CbListeEtatTypeBase);
        for (int type = 0; type < session::kNombreTypesBase; ++type) {
            CbListeEtatTypeBase->item(type)->setCheckState(
                coches[static_cast<std::size_t>(type)] ? Qt::Checked : Qt::Unchecked);
        }
    }
    // From here on, a change in the list comes from the user or from "Tous".
    typesModifies_ = false;

    // The clock covers the reading of the file alone, not that of the row. A row without a file
    // skips the read and gets empty bytes.
    const auto debut = std::chrono::steady_clock::now();
    const auto fichier =
        etat.IsFichier ? Rest(connexion_).RetrieveBlob(session::TSQLEtats::StaticClass(), etat.ID, "Fichier")
                       : foundation::Bytes{};
    const auto duree =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut);
    fEtatStream.assign(fichier.begin(), fichier.end());
    // With no bytes there is no load worth timing, so neither time nor size is given.
    if (fEtatStream.empty()) {
        Label8->setText(QStringLiteral("Temps de chargement depuis le serveur : Inconnu"));
    } else {
        // The size is in units of 1024 bytes: 1536 bytes show as 1.5 Ko.
        Label8->setText(
            QStringLiteral("Temps de chargement depuis le serveur : %1 ms\nTaille de l'état :%2 Ko")
                .arg(duree.count())
                .arg(static_cast<double>(fEtatStream.size()) / 1024.0));
    }
    AfficheFichier();
}

void TCadreInformationEtat::AfficheFichier()
{
    // Decided from the bytes at each display, because loading another file can turn an editable
    // text into a compressed one or the reverse.
    fichierEditable_ = session::FichierEditable(fEtatStream);
    // a compressed or binary template is never turned into lines: its bytes stay as they are
    cxRichEdit1->setPlainText(fichierEditable_
                                  ? ToQString(fEtatStream)
                                  : QStringLiteral("Cet état est compressé ou n'est pas un texte : "
                                                   "il ne se modifie pas ici."));
    // Sauvegarde takes the document's modified flag as proof that the user typed, so it has to be
    // clear after each fill.
    cxRichEdit1->document()->setModified(false);
    cxRichEdit1->setReadOnly(!fIsModifiable || !fichierEditable_);
}

void TCadreInformationEtat::Sauvegarde()
{
    if (!fIsModifiable || fEtatCourant.ID == 0) {
        return;
    }
    // Starting from the stored row keeps the fields the dialog does not edit, such as the name and
    // the parent, equal on both sides of the comparison below.
    session::TSQLEtats saisi = fEtatCourant;
    saisi.ImageIndex = Image(*EDImageIndex);
    saisi.ImageSelectedIndex = Image(*EDImageSelectedIndex);
    saisi.IsComptable = EdIsComptable->isChecked();
    saisi.Desactive = EdIsDesactive->isChecked();
    saisi.Descriptif = ToStdString(EdDescriptif->toPlainText());
    saisi.Filtrage = ToStdString(EdFiltrage->toPlainText());
    saisi.ArchiveFiscale = EdArchiveFisacal->isChecked();
    // The ticks are turned back into text after a real change only. Otherwise the stored text goes
    // through as it was, even one that could not be read and was shown unticked.
    if (typesModifies_) {
        session::TTypesBaseCoches coches{};
        for (int type = 0; type < session::kNombreTypesBase; ++type) {
            coches[static_cast<std::size_t>(type)] =
                CbListeEtatTypeBase->item(type)->checkState() == Qt::Checked;
        }
        saisi.TypeBase = session::TexteTypesBase(coches);
    }
    // checkedId gives -1 when no button is ticked; that becomes 0, "Sans objet".
    saisi.Defaut = std::max(0, RG_ETATDefaut->checkedId());
    const auto colonnes = session::ColonnesModifiees(fEtatCourant, saisi);
    // When the file is not editable the control shows a notice instead of the content, and that
    // notice must never be written as the report.
    const bool fichierModifie = fichierEditable_ && cxRichEdit1->document()->isModified();
    // With nothing to write, the dialog closes before the operator is identified and the base is
    // touched.
    if (colonnes.empty() && !fichierModifie) {
        accept();
        return;
    }
    data::IdentifieOperateur(connexion_);
    data::TSQLRest& rest = Rest(connexion_);
    if (fichierModifie) {
        // The text is parsed before either write and the result is not used: a parse that raises
        // leaves row and file as they were, with the dialog still open.
        const std::string texte = ToStdString(cxRichEdit1->toPlainText());
        // a text that is no report would replace one that runs
        session::ReadReportTemplate(texte);
        session::UpdateFileContent(rest, texte, saisi.ID);
    }
    // only what was changed: the file's date and state that the write above stored stay
    if (!colonnes.empty()) {
        rest.Update(saisi, colonnes);
    }
    // Reached after the writes have gone through, so a failed one leaves the old row as the basis
    // of the next comparison.
    fEtatCourant = saisi;
    accept();
}

// Writes the chosen file at once, without waiting for "Sauvegarde", and leaves the dialog open;
// edits pending in the other controls stay pending.
void TCadreInformationEtat::ActionLoadToBDDExecute()
{
    if (!fIsModifiable || fEtatCourant.ID == 0) {
        return;
    }
    foundation::FileChoiceRequest choix;
    choix.mode = foundation::FileChoiceRequest::Mode::Open;
    choix.title = "Charger un état dans la base de donnéée";
    choix.filter = "Etat|*.fr3|Tous les fichiers|*";
    const auto fichier = foundation::Interaction().ChooseFile(choix);
    if (!fichier) {
        return;
    }
    // The disk file is read before the base is touched, so one that raises here replaces nothing.
    const std::string contenu = session::LitEtatDisque(*fichier);
    data::IdentifieOperateur(connexion_);
    session::UpdateFileContent(Rest(connexion_), contenu, fEtatCourant.ID);
    // The new content takes the place of the displayed text, unsaved typing included.
    // AfficheFichier clears the modified flag, so a later "Sauvegarde" does not write the same
    // file again.
    fEtatStream = contenu;
    AfficheFichier();
}

} // namespace ardela::ui
