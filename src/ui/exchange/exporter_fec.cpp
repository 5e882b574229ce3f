/*
 * Runs a step-by-step dialog that checks the accounts, builds the FEC accounting export, writes it
 * and, in signed mode, sends it to the server for signature. Suivant does the work of the page
 * being left and moves on only when it succeeded; Affiche then sets the title and buttons, using
 * the results kept in nbErr_, equilibre_ and prepare_. The checks, the table and the files are
 * made by export_, in the order of the pages. In signed mode the files go to a temporary folder
 * that the destructor removes, unless a failed sending leaves the only copy there.
 */
#include "ui/exchange/exporter_fec.h"

#include "data/audit/piste_audit_dataset.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_session.h"
#include "exchange/fec/export_fec.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/files/file_util.h"
#include "foundation/messages/email.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/program_folders.h"
#include "session/aide/gestion_aide.h"
#include "session/config/info_config.h"
#include "session/rights/verif_droit.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_fichiers.h"
#include "session/services/client_rest_service_ardela.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/qt_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>

namespace ardela::ui {

namespace {

constexpr const char* kFonction = "TExporterFEC.";

void Remplit(QPlainTextEdit* memo, const std::vector<std::string>& lignes)
{
    QStringList texte;
    for (const auto& ligne : lignes) {
        texte << ToQString(ligne);
    }
    memo->setPlainText(texte.join('\n'));
}

// Reads back what Remplit wrote, one string for each line; an empty memo gives one empty string,
// not an empty list.
std::vector<std::string> Lignes(const QPlainTextEdit* memo)
{
    std::vector<std::string> lignes;
    for (const auto& ligne : memo->toPlainText().split('\n')) {
        lignes.push_back(ToStdString(ligne));
    }
    return lignes;
}

QPlainTextEdit* Memo(QWidget* page)
{
    auto* memo = new QPlainTextEdit(page);
    memo->setReadOnly(true);
    page->layout()->addWidget(memo);
    return memo;
}

// Starts hidden; the checks show or hide it once they know their result. The page must already
// have its layout, which NouvellePage sets.
QLabel* Erreur(QWidget* page, const QString& texte)
{
    auto* label = new QLabel(texte, page);
    label->setStyleSheet(QStringLiteral("color: #b00020; font-weight: bold;"));
    label->hide();
    page->layout()->addWidget(label);
    return label;
}

// The page name is appended as it stands, so the configured address must end with its own
// separator. An empty result means no help page, and the constructor then leaves out the "Aide"
// button.
std::string AdresseAide()
{
    const auto& wiki = session::ReglagesAide().AdresseWiki;
    return wiki.empty() ? std::string() : wiki + "fec";
}

} // namespace

// The order of the blocks below fixes the page numbers: NouvellePage appends, and PageCourante and
// Affiche take the index in pages_ as a Page value. Adding, removing or moving a block needs the
// same change in the Page enumeration, otherwise the button rules and the switch in Suivant apply
// to the wrong page.
TExporterFEC::TExporterFEC(session::IBaseComptable& Base, bool Signe, QWidget* parent)
    : QDialog(parent), FBase(Base), fSignedFEC(Signe), export_(std::make_unique<exchange::TExportFec>(Base))
{
    setWindowTitle(QStringLiteral("Export comptable au format FEC (Fichier Ecriture Comptable)"));
    resize(900, 620);
    auto* principal = new QVBoxLayout(this);
    titre_ = new QLabel(this);
    titre_->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    principal->addWidget(titre_);
    pages_ = new QStackedWidget(this);
    principal->addWidget(pages_, 1);

    // first page: the period and the advanced options
    {
        auto* page = NouvellePage({});
        auto* grille = new QLabel(page);
        grille->setText(QStringLiteral("Début de l'exercice : %1")
                            .arg(ToQString(foundation::FormatDateTime("dd/mm/yyyy", FBase.DebutExercice(),
                                                                      foundation::FrenchFormatSettings()))));
        page->layout()->addWidget(grille);
        LabelFin = new QLabel(page);
        page->layout()->addWidget(LabelFin);
        MemoPeriode = Memo(page);
        auto* avance = new QGroupBox(QStringLiteral("Options avancées"), page);
        auto* options = new QVBoxLayout(avance);
        CBPasserOutre = new QCheckBox(QStringLiteral("Passer outre les messages d'erreur"), avance);
        CBEffaceNumeroFec = new QCheckBox(
            QStringLiteral("Effacer les anciennes valeurs de NumeroFec (table \"ecriture\")"), avance);
        CBEffaceNumeroFec->setChecked(true);
        CBEffaceNumeroFec->setEnabled(false);
        CBToutesEcritures = new QCheckBox(
            QStringLiteral("Genérez le FEC sur toutes les écritures (y compris les non cloturées)"), avance);
        for (auto* box : {CBPasserOutre, CBEffaceNumeroFec, CBToutesEcritures}) {
            options->addWidget(box);
        }
        page->layout()->addWidget(avance);
        // Ticking this box can lift the block set when nothing is closed, and unticking it can set
        // the block again, so the period is judged anew on each click.
        connect(CBToutesEcritures, &QCheckBox::clicked, this, [this] { EvalueDatePeriode(); });
    }
    // the account check
    {
        auto* page = NouvellePage(QStringLiteral("Vérification des comptes"));
        GrilleComptes = new QTableWidget(0, 3, page);
        GrilleComptes->setHorizontalHeaderLabels(
            {QStringLiteral("N° compte"), QStringLiteral("Intitulé"), QStringLiteral("Message")});
        GrilleComptes->setColumnWidth(0, 60);
        GrilleComptes->setColumnWidth(1, 300);
        GrilleComptes->setColumnWidth(2, 200);
        GrilleComptes->setEditTriggers(QAbstractItemView::NoEditTriggers);
        page->layout()->addWidget(GrilleComptes);
        LabelErreurComptes =
            Erreur(page, QStringLiteral("Export impossible au regard des erreurs ci-dessus"));
        auto* liste = new QPushButton(QStringLiteral("Enregistrer la liste"), page);
        page->layout()->addWidget(liste);
        // The lambda reads rapportComptes_ at the moment of the click, so it saves the report of
        // the latest check. The other list buttons read the text of their memo instead.
        connect(liste, &QPushButton::clicked, this, [this] { EnregistreListe(rapportComptes_); });
    }
    {
        auto* page = NouvellePage(QStringLiteral("Vérification des équilibres"));
        MemoEquilibre = Memo(page);
        LabelErreurEquilibre =
            Erreur(page, QStringLiteral("Export impossible au regard des erreurs ci-dessus"));
        auto* liste = new QPushButton(QStringLiteral("Enregistrer la liste"), page);
        page->layout()->addWidget(liste);
        connect(liste, &QPushButton::clicked, this, [this] { EnregistreListe(Lignes(MemoEquilibre)); });
    }
    {
        auto* page = NouvellePage(QStringLiteral("Choix du type de structure"));
        auto* type1 = new QRadioButton(QStringLiteral("IS-BIC"), page);
        type1->setChecked(true);
        page->layout()->addWidget(type1);
        // Shown but disabled, which leaves IS-BIC as the only possible choice; Suivant therefore
        // has no work to do on this page and just advances.
        for (const char* autre : {"BNC ou BA (droit commercial)", "BA (comptabilité de trésorerie)",
                                  "BC (comptabilité de trésorerie)"}) {
            auto* bouton = new QRadioButton(ToQString(autre), page);
            bouton->setEnabled(false);
            page->layout()->addWidget(bouton);
        }
        auto* explication = new QPlainTextEdit(page);
        explication->setReadOnly(true);
        explication->setPlainText(QStringLiteral(
            "Les associations soumises aux impôts commerciaux (impôt sur les sociétés, bénéfices industriels "
            "et "
            "commerciaux) tenant une comptabilité d'engagement produisent un FEC de type IS-BIC.\n"
            "Les structures relevant des bénéfices non commerciaux ou agricoles, ou tenant une comptabilité "
            "de "
            "trésorerie, utilisent les autres structures, qui ne sont pas proposées ici."));
        page->layout()->addWidget(explication);
    }
    {
        auto* page = NouvellePage(QStringLiteral("Paramétrage"));
        auto* piece = new QGroupBox(QStringLiteral("Numèro de pièce justificative"), page);
        auto* couche = new QVBoxLayout(piece);
        RBPiece = new QRadioButton(QStringLiteral("Prendre le champ numéro de pièce"), piece);
        RBPiece->setChecked(true);
        auto* vide = new QGroupBox(QStringLiteral("Si elle n'est pas initailisée"), piece);
        auto* coucheVide = new QHBoxLayout(vide);
        // Qt makes radio buttons exclusive among those with the same parent, so this pair inside
        // vide works apart from the three whose parent is piece.
        RBVideEcriture = new QRadioButton(QStringLiteral("Prendre le n° de l'écriture"), vide);
        RBVideEcriture->setChecked(true);
        RBVideCloture = new QRadioButton(QStringLiteral("Prendre le n° d'ordre de clôture"), vide);
        coucheVide->addWidget(RBVideEcriture);
        coucheVide->addWidget(RBVideCloture);
        RBPieceEcriture = new QRadioButton(QStringLiteral("Prendre le numéro de l'écriture"), piece);
        RBPieceCloture = new QRadioButton(QStringLiteral("Prendre le numéro d'ordre de clôture"), piece);
        couche->addWidget(RBPiece);
        couche->addWidget(vide);
        couche->addWidget(RBPieceEcriture);
        couche->addWidget(RBPieceCloture);
        // The fallback matters only when the piece field is the source. RBPiece is checked before
        // this connection is made and vide starts enabled, so the two agree from the start.
        connect(RBPiece, &QRadioButton::toggled, vide, &QWidget::setEnabled);
        page->layout()->addWidget(piece);
        auto* date = new QGroupBox(QStringLiteral("Date de comptabilisation de l'écriture"), page);
        auto* coucheDate = new QVBoxLayout(date);
        auto* creation = new QRadioButton(QStringLiteral("Prendre la date de création (Engagement)"), date);
        creation->setChecked(true);
        coucheDate->addWidget(creation);
        coucheDate->addWidget(new QRadioButton(QStringLiteral("Prendre la date de valeur (Paiement)"), date));
        date->setEnabled(false);
        page->layout()->addWidget(date);
        static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    }
    {
        auto* page = NouvellePage(QStringLiteral("Vérification des données"));
        MemoDonnees = Memo(page);
        auto* liste = new QPushButton(QStringLiteral("Enregistrer la liste"), page);
        page->layout()->addWidget(liste);
        connect(liste, &QPushButton::clicked, this, [this] { EnregistreListe(Lignes(MemoDonnees)); });
    }
    {
        auto* page = NouvellePage(QStringLiteral("Présentation du FEC"));
        GrilleFec = new QTableWidget(page);
        GrilleFec->setEditTriggers(QAbstractItemView::NoEditTriggers);
        page->layout()->addWidget(GrilleFec);
    }
    {
        auto* page = NouvellePage(QStringLiteral("Enregistrement du FEC"));
        page->layout()->addWidget(new QLabel(QStringLiteral("Numéro SIREN :"), page));
        EditSiren = new QLineEdit(page);
        page->layout()->addWidget(EditSiren);
        page->layout()->addWidget(new QLabel(
            fSignedFEC
                ? QStringLiteral(
                      "Adresse e-mail de contact (adresse sur laquelle vous souhaitez recevoir l'export) :")
                : QStringLiteral("Dossier de l'export :"),
            page));
        // The same field holds an e-mail address in signed mode and a folder otherwise;
        // ValideEnregistre and Enregistre tell the two apart by fSignedFEC.
        EditDestination = new QLineEdit(page);
        page->layout()->addWidget(EditDestination);
        if (!fSignedFEC) {
            auto* choisir = new QPushButton(QStringLiteral("Choisir..."), page);
            page->layout()->addWidget(choisir);
            connect(choisir, &QPushButton::clicked, this, [this] {
                const auto dossier =
                    foundation::Interaction().ChooseFile({foundation::FileChoiceRequest::Mode::Folder,
                                                          {},
                                                          {},
                                                          ToStdString(EditDestination->text()),
                                                          {}});
                if (dossier) {
                    EditDestination->setText(ToQString(*dossier));
                }
            });
        }
        // Created without text: ValideEnregistre fills in the message of the test that failed.
        ErreurEnregistre = Erreur(page, {});
        static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    }
    {
        auto* page = NouvellePage(QStringLiteral("Rapport de la génération"));
        MemoFinal = Memo(page);
    }
    {
        auto* page = NouvellePage(QStringLiteral("Test du fichier généré"));
        MemoTest = Memo(page);
    }
    {
        auto* page = NouvellePage({});
        LabelSignature = new QLabel(page);
        LabelSignature->setWordWrap(true);
        page->layout()->addWidget(LabelSignature);
        static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    }

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    btnPrecedent = new QPushButton(QStringLiteral("< Précédent"), this);
    btnSuivant = new QPushButton(QStringLiteral("Suivant >"), this);
    btnSuivant->setDefault(true);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnFermer = new QPushButton(QStringLiteral("&Fermer"), this);
    for (auto* bouton : {btnPrecedent, btnSuivant, btnAnnuler, btnFermer}) {
        boutons->addWidget(bouton);
    }
    if (!AdresseAide().empty()) {
        auto* aide = new QPushButton(QStringLiteral("&Aide"), this);
        boutons->addWidget(aide);
        connect(aide, &QPushButton::clicked, this, [] { foundation::Interaction().OpenUrl(AdresseAide()); });
    }
    principal->addLayout(boutons);
    connect(btnSuivant, &QPushButton::clicked, this, [this] { Suivant(); });
    connect(btnPrecedent, &QPushButton::clicked, this, [this] { Precedent(); });
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFermer, &QPushButton::clicked, this, &QDialog::accept);
    // Has to come once the pages and the four buttons exist, since Affiche uses the buttons,
    // titre_ and the widgets of the first page.
    Affiche(PageDatePeriode);
    EvalueDatePeriode();
}

// The folder is set only by Enregistre, in signed mode. EnvoieSigne clears the name when that
// folder holds the only copy left, which keeps it from being deleted here.
TExporterFEC::~TExporterFEC()
{
    if (!dossierTemporaire_.empty()) {
        foundation::SupprimeDossier(dossierTemporaire_);
    }
}

// Keeps titres_ and pages_ in step, one title for each page at the same index. An empty title is
// stored too, and Affiche hides the heading for it.
QWidget* TExporterFEC::NouvellePage(const QString& titre)
{
    auto* page = new QWidget(pages_);
    new QVBoxLayout(page);
    pages_->addWidget(page);
    titres_.push_back(titre);
    return page;
}

TExporterFEC::Page TExporterFEC::PageCourante() const
{
    return static_cast<Page>(pages_->currentIndex());
}

// Sets the four buttons from scratch for the page shown, so nothing carries over from the page
// before. Results must be stored before the call, because the switch reads them: Suivant runs
// VerifieComptes first, and nbErr_ then decides whether PageCompte can be left.
void TExporterFEC::Affiche(Page page)
{
    pages_->setCurrentIndex(page);
    titre_->setText(titres_.at(static_cast<std::size_t>(page)));
    titre_->setVisible(!titres_.at(static_cast<std::size_t>(page)).isEmpty());
    // From PageFinal on the files are written: going back and cancelling are closed off and
    // "Fermer" appears. "Suivant" remains on PageFinal, to reach the test page, and is hidden from
    // PageTestFec on.
    const bool fin = page >= PageFinal;
    btnPrecedent->setEnabled(page > PageDatePeriode && !fin);
    btnSuivant->setVisible(page < PageTestFec);
    btnAnnuler->setVisible(!fin);
    btnFermer->setVisible(fin);
    btnSuivant->setEnabled(true);
    switch (page) {
    case PageDatePeriode:
        EvalueDatePeriode();
        break;
    case PageCompte:
        // CBPasserOutre only enables the button; Suivant still asks for confirmation through
        // PasseOutre. With 3 errors and the box unticked, the user can only go back or cancel.
        btnSuivant->setEnabled(nbErr_ == 0 || CBPasserOutre->isChecked());
        break;
    case PageEquilibre:
        btnSuivant->setEnabled(equilibre_ || CBPasserOutre->isChecked());
        break;
    case PageTestDonnee:
        // an incomplete FEC is never written nor sent
        btnSuivant->setEnabled(prepare_);
        break;
    default:
        break;
    }
}

void TExporterFEC::EvalueDatePeriode()
{
    const auto debut = FBase.DebutExercice();
    const auto fin = FBase.DateFinPeriodeCloture();
    // Equal dates count as nothing closed: for a year starting on 01/01/2024, a closing date of
    // 01/01/2024 blocks the export and 31/03/2024 allows it. CBToutesEcritures lifts the
    // condition, because unclosed entries are then taken too.
    if (debut >= fin && !CBToutesEcritures->isChecked()) {
        LabelFin->setText(QStringLiteral("Aucune écritures cloturées sur cet exercice"));
        LabelFin->setStyleSheet(QStringLiteral("color: #b00020;"));
        MemoPeriode->setPlainText(QStringLiteral(
            "Remarque : L'export vers le FEC ne peut se faire que sur des periodes cloturées.Vous "
            "ne pouvez donc pas continuer"));
        btnSuivant->setEnabled(false);
        return;
    }
    LabelFin->setText(QStringLiteral("Fin de la période clôturée : %1")
                          .arg(ToQString(foundation::FormatDateTime("dd/mm/yyyy", fin,
                                                                    foundation::FrenchFormatSettings()))));
    LabelFin->setStyleSheet({});
    MemoPeriode->clear();
    btnSuivant->setEnabled(true);
}

// True only when the box is ticked and the user also answers "Yes"; the question comes back at
// each passage over a page with errors.
bool TExporterFEC::PasseOutre(const std::string& quoi)
{
    if (!CBPasserOutre->isChecked()) {
        return false;
    }
    if (foundation::Interaction().MessageDialog(
            {"Des erreurs ont été trouvées (" + quoi +
                 ").\nLe FEC produit risque d'être refusé par l'administration fiscale.\n"
                 "Voulez-vous passer outre et continuer l'export ?",
             foundation::DialogType::Confirmation,
             {foundation::Button::Yes, foundation::Button::No}}) != foundation::Answer::Yes) {
        return false;
    }
    // Recorded before the page is left: if the audit trail throws, Suivant shows the error and the
    // user stays on the page.
    FBase.PisteAuditMessageSystem("Export FEC : erreurs passées outre par l'utilisateur (" + quoi + ")");
    return true;
}

// The switch does the work of the page being left, then Affiche opens the next one. A return or an
// exception in the switch keeps the user on the same page, free to correct something and try
// again.
void TExporterFEC::Suivant()
{
    const Page page = PageCourante();
    // Repeats the button's own condition for calls that do not come from a click. isVisibleTo asks
    // whether the button would show inside the dialog, so the test also works while the dialog
    // itself is not on screen.
    if (!btnSuivant->isEnabled() || !btnSuivant->isVisibleTo(this)) {
        return;
    }
    try {
        switch (page) {
        case PageDatePeriode:
            VerifieComptes();
            break;
        case PageCompte:
            if (nbErr_ != 0 && !PasseOutre("comptes")) {
                return;
            }
            VerifieEquilibre();
            break;
        case PageEquilibre:
            if (!equilibre_ && !PasseOutre("équilibre des écritures")) {
                return;
            }
            break;
        case PageParametrage:
            Prepare();
            break;
        case PageTestDonnee:
            if (!prepare_) {
                return;
            }
            MontreFec();
            break;
        case PageFEC:
            // The SIREN is reloaded from the settings on each arrival, while the destination is
            // filled in only when empty, so an address or folder typed earlier survives a trip
            // back.
            EditSiren->setText(ToQString(FBase.Fichiers().InfoConfig().Base_SIREN()));
            if (EditDestination->text().isEmpty()) {
                // the user name of the maker's server is the user's e-mail address
                const auto* session = FBase.Session();
                EditDestination->setText(ToQString(fSignedFEC
                                                       ? (session != nullptr ? session->User : std::string())
                                                       : FBase.Fichiers().CheminExportDefault()));
            }
            break;
        case PageEnregistre:
            if (!ValideEnregistre()) {
                return;
            }
            Enregistre();
            break;
        default:
            break;
        }
    } catch (const std::exception& e) {
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Error});
        return;
    }
    // Relies on Page values that follow each other without gaps, in the order in which the
    // constructor made the pages.
    Affiche(static_cast<Page>(page + 1));
    // Here page is still the page that was left, so this runs on arrival at PageTestFec. If the
    // sending succeeds, EnvoieSigne moves on to PageSignature; if it fails, the test report stays
    // on screen.
    if (page == PageFinal) {
        Remplit(MemoTest, testFec_);
        if (fSignedFEC) {
            EnvoieSigne();
        }
    }
}

// Only changes the page. Stored results are kept, and the work of a page is done again when the
// user leaves it with "Suivant". Going back ends at PageFinal, once the files are written.
void TExporterFEC::Precedent()
{
    if (PageCourante() > PageDatePeriode && PageCourante() < PageFinal) {
        Affiche(static_cast<Page>(PageCourante() - 1));
    }
}

// Stores the number of errors for Affiche and Suivant, and the report for the list button and for
// Enregistre. The grid is emptied first, as the check runs again each time the first page is left.
void TExporterFEC::VerifieComptes()
{
    const auto verification = export_->VerifieComptes();
    nbErr_ = verification.NbErr;
    rapportComptes_ = verification.Rapport();
    GrilleComptes->setRowCount(0);
    for (const auto& compte : verification.Comptes) {
        const int ligne = GrilleComptes->rowCount();
        GrilleComptes->insertRow(ligne);
        GrilleComptes->setItem(ligne, 0, new QTableWidgetItem(ToQString(compte.Numero)));
        GrilleComptes->setItem(ligne, 1, new QTableWidgetItem(ToQString(compte.Intitule)));
        GrilleComptes->setItem(ligne, 2, new QTableWidgetItem(ToQString(compte.Message)));
    }
    LabelErreurComptes->setVisible(nbErr_ != 0);
}

// The lines are kept in memoEquilibre_ as well as shown, because Enregistre hands them to export_
// several pages later.
void TExporterFEC::VerifieEquilibre()
{
    memoEquilibre_ = export_->VerifieEquilibre();
    equilibre_ = export_->Equilibre();
    Remplit(MemoEquilibre, memoEquilibre_);
    LabelErreurEquilibre->setVisible(!equilibre_);
}

// The options are set before InitialiseTableFec, so that the table is built after the choices of
// this page are known. A choice changed after going back takes effect at the next passage, which
// prepares the table again.
void TExporterFEC::Prepare()
{
    // Two of the three exclusive buttons are tested; the last case stands for RBPieceCloture.
    export_->Options.Piece = RBPiece->isChecked()           ? exchange::TSourcePiece::ChampPiece
                             : RBPieceEcriture->isChecked() ? exchange::TSourcePiece::NumeroEcriture
                                                            : exchange::TSourcePiece::NumeroCloture;
    export_->Options.PieceVideNumeroCloture = RBVideCloture->isChecked();
    // A local object, so the progress window goes away on return and also when the preparation
    // throws.
    TFormProgress progression(this);
    progression.SetTitre(QStringLiteral("Préparation du FEC"));
    progression.show();
    // The flag is the opposite of the box: a ticked CBToutesEcritures passes false. The result
    // alone opens the page after the data check; CBPasserOutre has no effect there.
    prepare_ = export_->InitialiseTableFec(!CBToutesEcritures->isChecked(), &progression.Progress());
    Remplit(MemoDonnees, export_->MemoDonnees());
}

// Needs the table made by Prepare, since TableFec is dereferenced at once; Suivant calls this only
// when prepare_ is true.
void TExporterFEC::MontreFec()
{
    auto& table = *export_->TableFec();
    GrilleFec->clear();
    GrilleFec->setColumnCount(table.FieldCount());
    GrilleFec->setRowCount(table.RecordCount());
    QStringList entetes;
    for (int colonne = 0; colonne < table.FieldCount(); ++colonne) {
        const auto& nom = table.FieldDefs()[static_cast<std::size_t>(colonne)].Name;
        entetes << ToQString(nom);
        // Widths are matched by field name, not by position; a column whose name is not in
        // Structure is given no width here.
        for (const auto& champ : export_->Structure()) {
            if (champ.FieldName == nom) {
                GrilleFec->setColumnWidth(colonne, champ.TailleEcran);
            }
        }
    }
    GrilleFec->setHorizontalHeaderLabels(entetes);
    for (int ligne = 0; ligne < table.RecordCount(); ++ligne) {
        for (int colonne = 0; colonne < table.FieldCount(); ++colonne) {
            // The grid takes ownership of the items. One is made for each cell, so 1000 records of
            // 10 fields mean 10000 items, and showing a large table takes time and memory.
            GrilleFec->setItem(ligne, colonne,
                               new QTableWidgetItem(ToQString(table.CellAt(ligne, colonne).ToTextOr(""))));
        }
    }
}

// Shows one message at a time, the SIREN before the destination, and saves the settings only once
// the tests have passed.
bool TExporterFEC::ValideEnregistre()
{
    const std::string siren = ToStdString(EditSiren->text().trimmed());
    const std::string destination = ToStdString(EditDestination->text().trimmed());
    QString erreur;
    if (siren.empty()) {
        erreur = QStringLiteral("Initialisez le siren");
    } else if (fSignedFEC && !foundation::IsEmailAddress(destination)) {
        erreur = QStringLiteral("Adresse e-mail pour l'envoi invalide");
    } else if (!fSignedFEC && (destination.empty() || !std::filesystem::is_directory(destination))) {
        erreur = QStringLiteral("Selectionnez un emplacement pour l'export");
    }
    ErreurEnregistre->setText(erreur);
    ErreurEnregistre->setVisible(!erreur.isEmpty());
    if (!erreur.isEmpty()) {
        return false;
    }
    FBase.Fichiers().InfoConfig().SetTexte("Base_SIREN", siren);
    // In signed mode the field holds an e-mail address, which must not become the default export
    // folder.
    if (!fSignedFEC) {
        FBase.Fichiers().SetCheminExportDefault(destination);
    }
    return true;
}

// Relies on ValideEnregistre having accepted the two fields. Its results serve later steps:
// fCheminExport is what EnvoieSigne zips, and testFec_ is what Suivant shows on PageTestFec.
void TExporterFEC::Enregistre()
{
    // the purpose is recorded even when the person gives none
    const std::string finalite =
        foundation::Interaction()
            .InputBox({"Suivi des exports (RGPD)", "Indiquez la finalité de cet export.", ""})
            .value_or("");
    std::string dossier = ToStdString(EditDestination->text().trimmed());
    if (fSignedFEC) {
        // Created once and used again when a first try failed and the user presses "Suivant" a
        // second time, so the destructor has a single folder to remove.
        if (dossierTemporaire_.empty()) {
            dossierTemporaire_ = foundation::CreeRepertoireTemporaire();
        }
        dossier = dossierTemporaire_;
    }
    // recorded first: an export the trail cannot hold is not written
    FBase.PisteAuditDataset().DataExportRGPD("FEC", finalite, "");
    const auto fait = export_->Enregistre(dossier, ToStdString(EditSiren->text().trimmed()), rapportComptes_,
                                          memoEquilibre_, AdresseAide(), FBase.Maintenant());
    fCheminExport = fait.Dossier;
    testFec_ = fait.Test;
    std::vector<std::string> memo{"Fichier FEC sauvegardé",
                                  "     " + std::to_string(fait.Lignes) + " lignes"};
    // Paths are listed only outside signed mode; in signed mode they would lead into the temporary
    // folder, which goes away with the dialog.
    if (!fSignedFEC) {
        memo.push_back("     " + fait.FichierFec);
    }
    memo.insert(memo.end(), {"", "Fichier de rapport d'erreur sauvegardé"});
    if (!fSignedFEC) {
        // The folder is joined directly to the file name, so fait.Dossier has to end with a
        // separator.
        memo.push_back("     " + fait.Dossier + "Rapport préliminaire.txt");
    }
    memo.insert(memo.end(), {"", "Fichier de rapport du paramétrage (à remettre au contrôleur) sauvegardé"});
    if (!fSignedFEC) {
        memo.push_back("     " + fait.Dossier + "Rapport paramétrage.txt");
    }
    memo.insert(memo.end(),
                {"", "Fichier de rapport de test du fichier FEC (généré à l'étape suivante) sauvegardé"});
    if (!fSignedFEC) {
        memo.push_back("     " + fait.Dossier + "Rapport de test du FEC.txt");
    }
    Remplit(MemoFinal, memo);
}

// Deals with its own failures, because Suivant calls it outside its try block. Whatever goes wrong
// with the zip or the sending, the handler looks for a place where the finished FEC remains and
// tells the user where it is.
void TExporterFEC::EnvoieSigne()
{
    // Declared outside the try so that the handler can tell a failed zip, where it is still empty,
    // from a failed sending.
    std::string zip;
    try {
        zip = exchange::TExportFec::ZippeDossier(fCheminExport);
        const auto& config = FBase.Fichiers().InfoConfig();
        const std::string adresse = ToStdString(EditDestination->text().trimmed());
        // The year is that in which the exercise ends: one running from 01/07/2023 to 30/06/2024
        // gives a name ending in "(2024)".
        const std::string nom = "FEC " + config.Base_Titre() + " (" +
                                std::to_string(foundation::DecodeDate(FBase.FinExercice()).Year) + ")";
        if (!FBase.Services().SigneEtEnregistreFichier(zip, adresse, nom, config.Base_SUID(),
                                                       config.Texte("Structure_SUID"))) {
            // Turns a refusal by the server into an exception, so that it takes the same rescue
            // path as a failed zip or connection.
            throw exchange::EExportFec("le serveur n'a pas accepté le fichier");
        }
        LabelSignature->setText(
            QStringLiteral(
                "Le FEC est en cours de signature, vous devriez le recevoir sous peu par e-mail.\n"
                "Il sera stocké dans l'espace en ligne de votre structure et une confirmation sera "
                "envoyée à l'adresse :\n%1")
                .arg(ToQString(adresse)));
        Affiche(PageSignature);
    } catch (const std::exception& e) {
        // the FEC made is kept where the person finds it
        std::string garde;
        // The rescue can fail too, for instance when the default folder cannot be written. The
        // inner handler then empties garde, which leads to the fallback below instead of losing
        // the first error, still held in e.
        try {
            const auto cible = std::filesystem::path(FBase.Fichiers().CheminExportDefault()) /
                               std::filesystem::path(zip.empty() ? fCheminExport : zip).filename();
            if (!zip.empty()) {
                // written beside and renamed: an earlier FEC of that name is never left cut
                std::ifstream source(zip, std::ios::binary);
                foundation::EcritFichierSur(cible.string(),
                                            [&source](std::ostream& out) { out << source.rdbuf(); });
                garde = cible.string();
            }
        } catch (const std::exception&) {
            garde.clear();
        }
        // Nothing was copied, either because there is no zip or because the copy failed. The
        // export folder itself becomes the kept place, and clearing dossierTemporaire_ stops the
        // destructor from deleting it.
        if (garde.empty()) {
            garde = fCheminExport;
            dossierTemporaire_.clear();
        }
        foundation::Interaction().MessageDialog({std::string("La signature du FEC a échoué : ") + e.what() +
                                                     "\nLe FEC est conservé dans :\n" + garde,
                                                 foundation::DialogType::Error});
    }
}

// Ends each line with CR LF, the last one included: the lines "a" and "b" give "a\r\nb\r\n". A
// cancelled choice writes nothing and leaves the default folder as it was.
void TExporterFEC::EnregistreListe(const std::vector<std::string>& lignes)
{
    const auto fichier = foundation::Interaction().ChooseFile({foundation::FileChoiceRequest::Mode::Save,
                                                               {},
                                                               "Fichier texte |*.txt",
                                                               FBase.Fichiers().CheminExportDefault(),
                                                               {}});
    if (!fichier) {
        return;
    }
    std::string texte;
    for (const auto& ligne : lignes) {
        texte += ligne + "\r\n";
    }
    foundation::EcritFichierSur(*fichier, texte);
    // The folder chosen for a list also becomes the default export folder, so it is proposed later
    // as the destination when that field is still empty and the export is unsigned.
    FBase.Fichiers().SetCheminExportDefault(std::filesystem::path(*fichier).parent_path().string());
}

// Entry point: without the required rights no dialog is built. Base must outlive the call, as the
// dialog and export_ work on it until the window closes.
void TExporterFEC::Execute(session::IBaseComptable& Base, QWidget* parent)
{
    if (!session::TVerifDroit::TestDroit(Base.Autorisations(), {data::TDroitAdmin::daExportData}, {},
                                         {data::TDroitFichier::dfLecture}, {},
                                         std::string(kFonction) + "Execute", true)) {
        return;
    }
    const auto* session = Base.Session();
    // Settles the mode for the whole life of the dialog: signed over a SynopseHTTP session, a
    // plain folder export with another protocol or with no session.
    const bool signe = session != nullptr && session->Protocol == data::TProtocol::SynopseHTTP;
    std::unique_ptr<TExporterFEC> fenetre;
    // The constructor already reads the dates of the exercise from Base and may throw; the error
    // is then shown and no window opens.
    try {
        fenetre = std::make_unique<TExporterFEC>(Base, signe, parent);
    } catch (const std::exception& e) {
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Error});
        return;
    }
    // Returns when the window is closed; fenetre is destroyed after that, and the temporary folder
    // is removed with it.
    fenetre->exec();
}

} // namespace ardela::ui
