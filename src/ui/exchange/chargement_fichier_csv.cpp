/*
 * Drives a French-language wizard that carries one import from file names to a final log. Each
 * page is a generic page whose hooks call back into the wizard, and the engine behind import_ does
 * the parsing, checking and writing. Data moves in page order: file names, then a column mapping,
 * then a loaded table for each file, then the coherence test, the import and the log. Each step
 * reads what an earlier one left in import_, so the handlers rely on running in that order. The
 * engine's class has the same name as the wizard's but lives in the exchange namespace.
 */
#include "ui/exchange/chargement_fichier_csv.h"

#include "data/connection/qd_memory_table.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/messages/interaction.h"
#include "session/base/base.h"
#include "session/base/sauvegarde_base.h"
#include "ui/exchange/cadre_charge_champs.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWizardPage>

#include <filesystem>
#include <functional>

namespace ardela::ui {

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// Gives the one-line notices of the wizard a single path through the application's interaction
// service, so they appear the same way as its other dialogs.
void Message(const std::string& texte, foundation::DialogType type)
{
    foundation::Interaction().MessageDialog({texte, type});
}

} // namespace

// A page whose behaviour comes from three optional functions instead of a subclass per page. An
// unset function means the neutral answer: nothing happens on entry, leaving is allowed and the
// page counts as complete. It declares no signals of its own, so it does without Q_OBJECT.
class TChargementFichierCSV::TPage : public QWizardPage {
public:
    using QWizardPage::QWizardPage;
    // Run when the page is reached with Next. Going Back to a page does not run it, but going
    // forward again does, so an entry handler must cope with being called several times.
    std::function<void()> Entre;
    // Run when Next is pressed; returning false keeps the user on the page.
    std::function<bool()> Suivant;
    // Tells whether Next may be enabled. It is evaluated on demand, so it should only read state
    // and have no side effects.
    std::function<bool()> Complet;

    void initializePage() override
    {
        if (Entre) {
            Entre();
        }
    }
    bool validatePage() override { return !Suivant || Suivant(); }
    bool isComplete() const override { return !Complet || Complet(); }
    // The wizard asks isComplete again only when told to. Call this after changing state that a
    // Complet function reads while its page is on screen, or the buttons keep their old state.
    void Change() { emit completeChanged(); }
};

// Builds a page with an empty vertical layout and registers it under its id. The wizard becomes
// the owner of the page. Without a nextId override, the order of the ids is the order of the
// pages, so the Pages enum fixes the sequence. Callers add their widgets to this layout and some
// cast it to QVBoxLayout, so its type must stay the same.
TChargementFichierCSV::TPage* TChargementFichierCSV::AjoutePage(int id, const QString& titre)
{
    auto* page = new TPage(this);
    page->setTitle(titre);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    setPage(id, page);
    return page;
}

// Builds all pages at once but loads nothing: the mapping frames and the grid contents come later,
// from the entry hooks. The hooks capture this, which is sound because the wizard owns the pages
// that hold them.
TChargementFichierCSV::TChargementFichierCSV(session::TBase& Base, QWidget* parent)
    : QWizard(parent), import_(std::make_unique<exchange::TChargementFichierCSV>(Base))
{
    setWindowTitle(QStringLiteral("Import de personnes et de familles"));
    setWizardStyle(QWizard::ClassicStyle);
    // Once the log page is shown, the user cannot step back to the import page.
    setOption(QWizard::NoBackButtonOnLastPage);
    setButtonText(QWizard::BackButton, QStringLiteral("< Précedent"));
    setButtonText(QWizard::NextButton, QStringLiteral("&Suivant >"));
    setButtonText(QWizard::FinishButton, QStringLiteral("&Terminer"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Annuler"));
    Erreurs = new TDialogErreur(this);

    // Files.
    auto* fichiers = AjoutePage(SelectFichiers, QStringLiteral("SELECTION DES FICHIERS A IMPORTER"));
    // The backslashes split the question marks, because two of them followed by a closing
    // parenthesis form a trigraph that some compilers would turn into a bracket.
    fichiers->setSubTitle(QStringLiteral(
        "Ci-dessous sélectionnez les fichiers que vous voulez importer, ceux-ci doivent être dans l'un des "
        "formats suivants (CSV, ?\?\?), pour ce faire cliquez sur l'icone en fin de ligne. Si vous ne "
        "souhaitez "
        "pas importer l'un des fichiers laissez le nom vide"));
    auto* formulaire = new QFormLayout;
    // Adds one row made of an edit and a browse button. The edit is taken by reference to the
    // member pointer, so the call also fills in NomFamille or NomPersonne. The widgets start as
    // children of the wizard and move to the page when the form layout is added to it.
    const auto ligneFichier = [this, formulaire](QLineEdit*& edit, const QString& libelle) {
        edit = new QLineEdit(this);
        auto* choix = new QToolButton(this);
        choix->setText(QStringLiteral("…"));
        auto* ligne = new QHBoxLayout;
        ligne->addWidget(edit, 1);
        ligne->addWidget(choix);
        formulaire->addRow(libelle, ligne);
        // The edit is captured by copy, so the click handler keeps the pointer itself and not a
        // reference to the parameter, which is gone by then.
        connect(choix, &QToolButton::clicked, this, [this, edit] {
            const QString nom = QFileDialog::getOpenFileName(this, {}, edit->text(),
                                                             QStringLiteral("Fichier CSV (*.csv);;Tous (*)"));
            // A cancelled file dialog returns an empty name; the path already typed is then kept.
            // To leave a file out, the user clears the edit.
            if (!nom.isEmpty()) {
                edit->setText(nom);
            }
        });
    };
    ligneFichier(NomFamille, QStringLiteral("Nom du fichier contenant les nouvelles familles :"));
    ligneFichier(NomPersonne, QStringLiteral("Nom du fichier contenant les nouvelles personnes :"));
    static_cast<QVBoxLayout*>(fichiers->layout())->addLayout(formulaire);
    static_cast<QVBoxLayout*>(fichiers->layout())->addStretch();
    fichiers->Suivant = [this] { return SelectFichiersNextButtonClick(); };

    // Mapping and pre-loading of each file.
    auto* familleChamp =
        AjoutePage(PageFamilleChamp, QStringLiteral("PARAMETRAGE DES CHAMPS DE LA TABLE FAMILLE"));
    familleChamp->Entre = [this] { PageTableEnterPageFamille(); };
    // The handler returns true when there are errors, the reverse of what Suivant expects, hence
    // the negation.
    familleChamp->Suivant = [this] { return !PageFamilleChampNextButtonClick(); };
    auto* familleTable = AjoutePage(PageFamilleTable, QStringLiteral("PRE-CHARGEMENT DE LA TABLE FAMILLE"));
    GrilleFamille = new QTableWidget(familleTable);
    familleTable->layout()->addWidget(GrilleFamille);
    familleTable->Entre = [this] { PageFamilleTableEnterPage(); };
    // Next stays disabled until the engine holds a table, so a failed load blocks the wizard here
    // and the user has to go back.
    familleTable->Complet = [this] { return import_->TableFamille() != nullptr; };
    auto* personneChamp =
        AjoutePage(PagePersonneChamp, QStringLiteral("PARAMETRAGE DES CHAMPS DE LA TABLE PERSONNE"));
    personneChamp->Entre = [this] { PagePersonneChampEnterPage(); };
    // Checked like the family file's: its mandatory fields are Numero, Famille and Nom.
    personneChamp->Suivant = [this] { return !ChampPersonne->IsInitValid(*Erreurs); };
    auto* personneTable =
        AjoutePage(PagePersonneTable, QStringLiteral("PRE-CHARGEMENT DE LA TABLE PERSONNE"));
    GrillePersonne = new QTableWidget(personneTable);
    personneTable->layout()->addWidget(GrillePersonne);
    personneTable->Entre = [this] { PagePersonneTableEnterPage(); };
    personneTable->Complet = [this] { return import_->TablePersonne() != nullptr; };

    // Test.
    auto* test = AjoutePage(PageTest, QStringLiteral("TEST DE LA COHERANCE DE VOS TABLES"));
    MemoErr = new QPlainTextEdit(test);
    MemoErr->setReadOnly(true);
    MemoErr->setObjectName(QStringLiteral("MemoErr"));
    test->layout()->addWidget(MemoErr);
    test->Entre = [this] { PageTestEnterPage(); };
    // Starts false and is set again each time the page is entered, so a failed test stops the user
    // before the import page.
    test->Complet = [this] { return testReussi_; };

    // Import.
    auto* chargement = AjoutePage(PageChargement, {});
    auto* explication = new QLabel(chargement);
    explication->setWordWrap(true);
    explication->setText(QStringLiteral(
        "Pour chaque fiche personne de l'import si il existe une fiche dans la base en ligne une fiche ayant "
        "le "
        "même \nCOURRIEL ou (les mêmes NOM, PRENOM, CODEPOSTAL et VILLE)\n   ALORS on la met à jour (dans la "
        "base "
        "ligne) cet fiche avec les informations de l'import  (recopie de tous les champs sauf information "
        "comptable) \n              et on fait de même avec la fiche de la famille correspondante (si pas "
        "déjà "
        "fait)\n   SINON on cherche dans les familles de la base en ligne si on trouve une famille ayant la "
        "même "
        "ADRESSE\n         SI ON TROUVE une tel famille on ajoute la personne de l'import  à la famille "
        "(mais on "
        "ne met pas à jour celle-ci au cas ou on se tromperais de famille.\n         SINON on ajoute une "
        "fiche "
        "personne et une fiche famille\n\nSi une famille est vide, elle est comparée par rapport à "
        "ClasserSous "
        "et Adresse"));
    chargement->layout()->addWidget(explication);
    auto* fusion = new QRadioButton(chargement);
    fusion->setChecked(true);
    auto* sansTest = new QRadioButton(
        QStringLiteral("Import de toutes les fiches personnes et familles sans test de dédoublonnage"),
        chargement);
    sansTest->setEnabled(false);
    chargement->layout()->addWidget(fusion);
    chargement->layout()->addWidget(sansTest);
    Button1 = new QPushButton(QStringLiteral("Importer les enregistrements dans la base"), chargement);
    chargement->layout()->addWidget(Button1);
    static_cast<QVBoxLayout*>(chargement->layout())->addStretch();
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Next is opened by the import itself and not by a choice on the page: it stays disabled until
    // the engine reports that it has imported.
    chargement->Complet = [this] { return import_->DejaImporte(); };

    auto* info = AjoutePage(JVInfo, {});
    MemoInfo = new QPlainTextEdit(info);
    MemoInfo->setReadOnly(true);
    info->layout()->addWidget(MemoInfo);
    info->setFinalPage(true);
    resize(1100, 640);
}

TChargementFichierCSV::~TChargementFichierCSV() = default;

// Copies the trimmed names into the engine before asking it to check them, since the check reads
// them from there. Old errors are cleared first, so only the current names decide whether the page
// may be left.
bool TChargementFichierCSV::SelectFichiersNextButtonClick()
{
    import_->NomFamille = NomFamille->text().trimmed().toStdString();
    import_->NomPersonne = NomPersonne->text().trimmed().toStdString();
    Erreurs->ResetErreur();
    for (const auto& code : import_->VerifieFichiers()) {
        // Only this code belongs to the family file; any other code is attached to the edit of the
        // person file. A new code about families would need its own case here.
        Erreurs->AjouteErreur(code, code == "ac_errFicheFamille" ? NomFamille : NomPersonne, false);
    }
    Erreurs->Montre();
    return Erreurs->Count() == 0;
}

void TChargementFichierCSV::ErreurChargement(const std::exception& e)
{
    Message("Le fichier ne peut pas être chargé : " + std::string(e.what()), foundation::DialogType::Error);
}

// Rebuilds the mapping frame on each entry, because the user may have gone back and chosen another
// file with other columns. The first time the pointer is null and the delete does nothing; later
// it also takes the old frame out of the page's layout. If no mapping can be proposed, the error
// is shown and the new frame stays without a connection.
void TChargementFichierCSV::PageTableEnterPageFamille()
{
    delete Champfamille;
    Champfamille = new TFrameChargeChamps(page(PageFamilleChamp), import_->StructureBaseFamille(),
                                          {"Numero", "Intitule", "ClasserSous"});
    page(PageFamilleChamp)->layout()->addWidget(Champfamille);
    try {
        Champfamille->Connect(import_->MappingPropose(import_->NomFamille, true));
    } catch (const std::exception& e) {
        ErreurChargement(e);
    }
}

// Returns true when the mapping has errors. The mapping reaches the engine only when it is valid,
// so the load on the next page never starts from a rejected one.
bool TChargementFichierCSV::PageFamilleChampNextButtonClick()
{
    const bool erreurs = Champfamille->IsInitValid(*Erreurs);
    if (!erreurs) {
        import_->MappingFamille = Champfamille->GetMapping();
    }
    return erreurs;
}

// Copies a table into a grid as read-only text. The grid is emptied first, so a null table after a
// failed load leaves no rows from an earlier file on screen.
void TChargementFichierCSV::AfficheTable(QTableWidget* grille, const data::TQDMemoryTable* table)
{
    grille->clear();
    grille->setRowCount(0);
    if (table == nullptr) {
        return;
    }
    grille->setColumnCount(table->FieldCount());
    QStringList titres;
    for (int c = 0; c < table->FieldCount(); ++c) {
        const auto& label = table->FieldMarks(c).DisplayLabel;
        // A field without a display label is headed by its field name, so no column goes untitled
        // for want of a label.
        titres << Q(label.empty() ? table->FieldDefs()[static_cast<std::size_t>(c)].Name : label);
    }
    grille->setHorizontalHeaderLabels(titres);
    grille->setRowCount(table->RecordCount());
    for (int r = 0; r < table->RecordCount(); ++r) {
        for (int c = 0; c < table->FieldCount(); ++c) {
            // The grid takes ownership of each item and deletes it at the next clear.
            grille->setItem(r, c, new QTableWidgetItem(Q(table->CellAt(r, c).ToText())));
        }
    }
    grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// Loads with the mapping stored when the previous page was left. The grid is refreshed after a
// failure too, so it shows what the engine really holds.
void TChargementFichierCSV::PageFamilleTableEnterPage()
{
    try {
        import_->ChargeFamilles();
    } catch (const std::exception& e) {
        ErreurChargement(e);
    }
    AfficheTable(GrilleFamille, import_->TableFamille());
}

// Works like the family handler, with the person structure and its own mandatory fields; the false
// argument asks for the person mapping.
void TChargementFichierCSV::PagePersonneChampEnterPage()
{
    delete ChampPersonne;
    ChampPersonne = new TFrameChargeChamps(page(PagePersonneChamp), import_->StructureBasePersonne(),
                                           {"Numero", "Famille", "Nom"});
    page(PagePersonneChamp)->layout()->addWidget(ChampPersonne);
    try {
        ChampPersonne->Connect(import_->MappingPropose(import_->NomPersonne, false));
    } catch (const std::exception& e) {
        ErreurChargement(e);
    }
}

void TChargementFichierCSV::PagePersonneTableEnterPage()
{
    // Unlike the family mapping, this one is stored on arrival here: the previous page's Next only
    // validates it. It must be set before ChargePersonnes, and ChampPersonne exists because that
    // page was entered first.
    import_->MappingPersonne = ChampPersonne->GetMapping();
    try {
        import_->ChargePersonnes();
    } catch (const std::exception& e) {
        ErreurChargement(e);
    }
    AfficheTable(GrillePersonne, import_->TablePersonne());
}

void TChargementFichierCSV::PageTestEnterPage()
{
    std::vector<std::string> lignes;
    // The order of the conditions matters: the coherence test runs only when both tables exist. If
    // one is missing, the result is false and the memo stays empty.
    testReussi_ = import_->TableFamille() != nullptr && import_->TablePersonne() != nullptr &&
                  import_->TestCoherence(lignes);
    QString texte;
    for (const auto& ligne : lignes) {
        texte += Q(ligne) + QLatin1Char('\n');
    }
    MemoErr->setPlainText(texte);
    static_cast<TPage*>(page(PageTest))->Change();
}

// Asks how to import, runs the import once and moves to the log page. Every return before Importe
// leaves the base untouched and the button usable, so the user can try again.
void TChargementFichierCSV::Button1Click()
{
    if (import_->DejaImporte()) {
        return;
    }
    // Columns mapped to custom fields are announced one by one before the question, so the user
    // can still cancel on learning that they will be ignored.
    for (const auto& colonne :
         exchange::TChargementFichierCSV::ColonnesPersonnalisees(import_->MappingPersonne)) {
        Message("Pas d'importation de \"champ spécifique\" dans cette version colonne \"" + colonne +
                    "\" ignorée",
                foundation::DialogType::Information);
    }
    // Yes replaces the members of the base, No merges with them, Cancel imports nothing.
    const auto reponse = foundation::Interaction().MessageDialog(
        {"Voulez-vous effacer les Personnes et Famille existante?",
         foundation::DialogType::Confirmation,
         {foundation::Button::Yes, foundation::Button::No, foundation::Button::Cancel}});
    // Tests for the two accepted answers instead of for Cancel, so any other way of closing the
    // dialog also imports nothing.
    if (reponse != foundation::Answer::Yes && reponse != foundation::Answer::No) {
        return;
    }
    const bool remplacer = reponse == foundation::Answer::Yes;
    std::string sauvegarde;
    if (remplacer) {
        // The backup goes next to the imported file, the family file if there is one and otherwise
        // the person file. For "C:/import/familles.csv" the folder is "C:/import".
        const auto dossier =
            std::filesystem::path(import_->NomFamille.empty() ? import_->NomPersonne : import_->NomFamille)
                .parent_path();
        // Here nn stands for minutes, mm being the month. Hyphens separate the time parts because
        // a colon is not allowed in Windows file names.
        std::string quand = foundation::FormatDateTime("yyyy-mm-dd hh-nn-ss", import_->Base().Maintenant(),
                                                       foundation::FrenchFormatSettings());
        sauvegarde =
            (dossier / ("Sauvegarde avant import " + quand + session::kExtensionSauvegarde)).string();
    }
    std::vector<std::string> journal;
    exchange::TChargementFichierCSV::TResultat resultat;
    try {
        // When merging, sauvegarde is still empty: a backup path is built only for a replacement.
        resultat = import_->Importe(remplacer, sauvegarde, journal);
    } catch (const exchange::EChargementFichierCSV& e) {
        // Refused before anything was done: the user may go back or close.
        Message(e.what(), foundation::DialogType::Error);
        return;
    }
    // An error reported in the result does not stop here, unlike the exception above: the log is
    // still shown and the button disabled, because the import was started.
    if (!resultat.Erreur.empty()) {
        Message(resultat.Erreur, foundation::DialogType::Error);
    }
    QString texte;
    for (const auto& ligne : journal) {
        texte += Q(ligne) + QLatin1Char('\n');
    }
    MemoInfo->setPlainText(texte);
    Button1->setEnabled(false);
    // DejaImporte has changed while this page is on screen, so the wizard must be told to read it
    // again.
    static_cast<TPage*>(page(PageChargement))->Change();
    next();
}

void TChargementFichierCSV::ExecuteChargementFichierCSV(session::IBaseComptable& Base, QWidget* parent)
{
    // The wizard needs the concrete base, not just the interface. Any other implementation makes
    // the command end silently.
    auto* base = dynamic_cast<session::TBase*>(&Base);
    if (base == nullptr) {
        return;
    }
    std::unique_ptr<TChargementFichierCSV> assistant;
    try {
        // Building the engine may throw, so construction is guarded and the user gets a message
        // instead of a wizard. The unique_ptr destroys the wizard on return, before its parent
        // could.
        assistant = std::make_unique<TChargementFichierCSV>(*base, parent);
    } catch (const std::exception& e) {
        Message(e.what(), foundation::DialogType::Error);
        return;
    }
    assistant->exec();
}

} // namespace ardela::ui
