/*
 * Edits a parsed report template in a modal dialog and shows, beside the page being laid out, the
 * first page the report builds from it. The toolbar, the property forms, the dataset list and the
 * script box write straight into the shared model modele_, set modifie_ and restart a timer; when
 * it fires, the model is written as text, given to the report and painted. Structural changes go
 * through Change(), which also rebuilds the panels, while typed fields use lighter handlers that
 * leave their form standing. Previews overwrite the report's own text, so origine_ keeps the last
 * loaded or saved one and done() puts it back. The closing functions name and write a backup copy
 * and install the designer as the session's handler while a scoped object lives.
 */
#include "ui/reports/designer/designer_etat.h"

#include "foundation/core/format_date_time.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/file_provider.h"
#include "foundation/files/file_util.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/program_folders.h"
#include "foundation/text/text_case.h"
#include "foundation/text/trim.h"
#include "reports/script/moteur_script.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/reports/report_base.h"
#include "session/reports/report_tree.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "ui/foundation/run_handler.h"
#include "ui/reports/designer/editeur_sql.h"
#include "ui/reports/designer/page_designer.h"
#include "ui/reports/report_painter.h"
#include "ui/reports/report_preview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

namespace ardela::ui {

namespace {

using session::ReportBandKind;
using session::ReportObjectKind;

// Every edit restarts this delay, so a run of keystrokes costs one rebuild of the report, after
// the typing pauses.
constexpr int kDelaiApercu = 500; // ms after the last change
// Upper bound of an object's place and size fields; its negative is the lower bound of Left and
// Top, so an object may start outside its band.
constexpr double kMaxMm = 2000;
// Width given to a new image; AjouteImage derives the height from it.
constexpr double kLargeurImage = 40;

// The order matters twice: it is the order of the toolbar's menu, and AjouteBande uses the
// position in this table as the rank that places a new band. A kind missing here would rank 9,
// after all the others.
constexpr std::array<std::pair<ReportBandKind, const char*>, 9> kBandes{{
    {ReportBandKind::ReportTitle, "Titre de l'état"},
    {ReportBandKind::PageHeader, "En-tête de page"},
    {ReportBandKind::GroupHeader, "En-tête de groupe"},
    {ReportBandKind::MasterData, "Données maître"},
    {ReportBandKind::DetailData, "Données détail"},
    {ReportBandKind::MasterFooter, "Pied des données maître"},
    {ReportBandKind::GroupFooter, "Pied de groupe"},
    {ReportBandKind::ReportSummary, "Résumé de l'état"},
    {ReportBandKind::PageFooter, "Pied de page"},
}};

// The range is set before the value because setValue clamps: with the spin box's default maximum
// of 99.99, a height of 150 would be cut. The value shown is rounded to one decimal, but the model
// keeps its own until the user edits. With keyboard tracking off, valueChanged comes when the
// number is committed, not at each digit.
QDoubleSpinBox* Nombre(QWidget* parent, double valeur, double mini, double maxi)
{
    auto* champ = new QDoubleSpinBox(parent);
    champ->setDecimals(1);
    champ->setRange(mini, maxi);
    champ->setSingleStep(1);
    champ->setValue(valeur);
    champ->setKeyboardTracking(false);
    return champ;
}

// Accepts the row of a list as it is, including the -1 of an empty selection, and answers null for
// it. The pointer goes stale as soon as a dataset is added to or removed from the vector.
session::ReportDataSetDef* DataSetDe(session::ReportTemplate& modele, int index)
{
    return index < 0 || index >= static_cast<int>(modele.DataSets.size()) ? nullptr : &modele.DataSets[index];
}

// A panel's widget may be the one whose signal asks for the panel again: it goes once the signal
// is over, and out of the panel at once.
void Retire(QLayoutItem* item)
{
    // A form row that spans both columns has one item, so the other side of the taken row comes as
    // null.
    if (item == nullptr) {
        return;
    }
    if (QWidget* widget = item->widget()) {
        widget->hide();
        // Without a parent the widget leaves the panel now, while deleteLater keeps the object
        // alive until control is back in the event loop.
        widget->setParent(nullptr);
        widget->deleteLater();
    } else if (QLayout* layout = item->layout()) {
        // A row may hold a nested layout, such as the one with the SQL and parameter buttons: its
        // children are taken out one by one and retired in the same way.
        while (QLayoutItem* enfant = layout->takeAt(0)) {
            Retire(enfant);
        }
    }
    // For a widget this frees the wrapper alone, as a layout item does not own its widget. For a
    // nested layout the item is the layout itself, empty by now.
    delete item;
}

// Uses takeRow rather than removeRow, which would delete the widgets at once, even the one whose
// signal is still running. Row 0 is taken each time because the rows below move up.
void VideFormulaire(QFormLayout& form)
{
    while (form.rowCount() > 0) {
        const QFormLayout::TakeRowResult rang = form.takeRow(0);
        Retire(rang.labelItem);
        Retire(rang.fieldItem);
    }
}

// A name the store takes for a file of the folder: no folder in it.
bool NomSimple(const foundation::TFileProvider& magasin, const std::string& nom)
{
    // Both slashes are refused whatever the platform, then the store applies its own rule on file
    // names.
    return !nom.empty() && nom != "." && nom != ".." && nom.find_first_of("/\\") == std::string::npos &&
           magasin.isValideFileName(nom);
}

} // namespace

// MesEtats is borrowed and may be null; it must outlive the dialog. The model is parsed with its
// geometry resolved, whereas origine_ keeps the raw text, so a report that is opened and left
// alone can be given back unchanged. A template that cannot be read throws here, before any widget
// exists.
TDesignerEtat::TDesignerEtat(session::TFastReport& Report, foundation::TFileProvider* MesEtats,
                             bool MagasinServeur, QWidget* parent)
    : QDialog(parent), report_(Report), mesEtats_(MesEtats), magasinServeur_(MagasinServeur),
      modele_(Report.GeometrieResolue(session::ReadReportTemplate(Report.TemplateText()))),
      origine_(Report.TemplateText())
{
    setObjectName(QStringLiteral("TDesignerEtat"));
    setWindowTitle(QStringLiteral("Conception de l'état ") + QString::fromStdString(Report.ReportName()));
    setModal(true);

    ToolBar = new QToolBar(this);
    // Makes one toolbar command; an empty shortcut means none. The work is wrapped by Guarded
    // before it is connected, so the lambdas passed in need no error handling of their own.
    const auto action = [this](const QString& texte, const QString& raccourci, auto&& travail) {
        auto* a = ToolBar->addAction(texte);
        if (!raccourci.isEmpty()) {
            a->setShortcut(QKeySequence(raccourci));
        }
        // a store's refusal is told, the designer stays open
        connect(a, &QAction::triggered, this, Guarded(std::forward<decltype(travail)>(travail)));
        return a;
    };
    actEnregistrer =
        action(QStringLiteral("Enregistrer"), QStringLiteral("Ctrl+S"), [this] { Enregistrer(false); });
    actEnregistrerSous = action(QStringLiteral("Enregistrer sous"), {}, [this] { Enregistrer(true); });
    ToolBar->addSeparator();
    actTexte = action(QStringLiteral("Texte"), {}, [this] { AjouteTexte(); });
    actChamp = action(QStringLiteral("Champ"), {}, [this] { AjouteChamp(); });
    actImage = action(QStringLiteral("Image"), {}, [this] { AjouteImage(); });
    actLigne = action(QStringLiteral("Ligne"), {}, [this] { AjouteObjet(ReportObjectKind::Line); });
    actCadre = action(QStringLiteral("Cadre"), {}, [this] { AjouteObjet(ReportObjectKind::Frame); });
    auto* bandes = new QToolButton(ToolBar);
    bandes->setText(QStringLiteral("Bande"));
    bandes->setPopupMode(QToolButton::InstantPopup);
    auto* menuBandes = new QMenu(bandes);
    for (const auto& [kind, nom] : kBandes) {
        // A structured binding cannot be captured by name in every language mode, so the kind is
        // copied into the lambda, which outlives the loop.
        connect(menuBandes->addAction(QString::fromUtf8(nom)), &QAction::triggered, this,
                [this, kind = kind] { AjouteBande(kind); });
    }
    bandes->setMenu(menuBandes);
    ToolBar->addWidget(bandes);
    actSupprimer = action(QStringLiteral("Supprimer"), {}, [this] { Supprime(); });
    ToolBar->addSeparator();
    actApercu = action(QStringLiteral("Aperçu"), QStringLiteral("F9"), [this] { Apercu(); });

    Onglets = new QTabWidget(this);
    // the page, its properties and the first page built
    auto* ongletPage = new QSplitter(Qt::Horizontal, Onglets);
    auto* defile = new QScrollArea(ongletPage);
    // The page works on modele_ itself: the objects it hands back through ObjetSelectionne() are
    // the ones the toolbar commands then fill in.
    Page = new PageDesigner(modele_, defile);
    defile->setWidget(Page);
    Proprietes = new QWidget(ongletPage);
    Proprietes->setObjectName(QStringLiteral("Proprietes"));
    Proprietes->setMinimumWidth(260);
    // The layout installs itself on the widget. RemplitProprietes fetches it back with a
    // static_cast, so no other layout type may be put there; the same holds for ProprietesDataSet.
    new QFormLayout(Proprietes);
    auto* droite = new QWidget(ongletPage);
    auto* colonneDroite = new QVBoxLayout(droite);
    ApercuDirect = new QLabel(droite);
    ApercuDirect->setObjectName(QStringLiteral("ApercuDirect"));
    ApercuDirect->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    ApercuDirect->setMinimumWidth(300);
    LblErreur = new QLabel(droite);
    LblErreur->setWordWrap(true);
    LblErreur->setStyleSheet(QStringLiteral("color: #b00000"));
    colonneDroite->addWidget(new QLabel(QStringLiteral("Première page"), droite));
    colonneDroite->addWidget(ApercuDirect, 1);
    colonneDroite->addWidget(LblErreur);
    ongletPage->addWidget(defile);
    ongletPage->addWidget(Proprietes);
    ongletPage->addWidget(droite);
    ongletPage->setStretchFactor(0, 3);
    Onglets->addTab(ongletPage, QStringLiteral("Page"));

    // the datasets
    auto* ongletDonnees = new QWidget(Onglets);
    auto* donnees = new QHBoxLayout(ongletDonnees);
    auto* gauche = new QVBoxLayout;
    DataSets = new QListWidget(ongletDonnees);
    DataSets->setObjectName(QStringLiteral("DataSets"));
    gauche->addWidget(DataSets, 1);
    auto* boutonsDonnees = new QHBoxLayout;
    auto* ajouteRequete = new QPushButton(QStringLiteral("Requête"), ongletDonnees);
    auto* ajouteMemoire = new QPushButton(QStringLiteral("Table"), ongletDonnees);
    auto* supprimeDataSet = new QPushButton(QStringLiteral("Supprimer"), ongletDonnees);
    boutonsDonnees->addWidget(ajouteRequete);
    boutonsDonnees->addWidget(ajouteMemoire);
    boutonsDonnees->addWidget(supprimeDataSet);
    gauche->addLayout(boutonsDonnees);
    donnees->addLayout(gauche, 1);
    ProprietesDataSet = new QWidget(ongletDonnees);
    new QFormLayout(ProprietesDataSet);
    donnees->addWidget(ProprietesDataSet, 2);
    Onglets->addTab(ongletDonnees, QStringLiteral("Données"));
    // Adds a dataset under a free name. The search starts at the count plus one and climbs: with
    // DataSet1 and DataSet3 present it tries DataSet3, finds it taken and settles on DataSet4. A
    // table dataset takes that name as its TableName too, while a query leaves it empty.
    const auto ajoute = [this](session::ReportDataSetKind kind) {
        session::ReportDataSetDef ds;
        ds.Kind = kind;
        int numero = static_cast<int>(modele_.DataSets.size()) + 1;
        while (modele_.DataSet("DataSet" + std::to_string(numero)) != nullptr) {
            ++numero;
        }
        ds.Name = "DataSet" + std::to_string(numero);
        ds.TableName = kind == session::ReportDataSetKind::Memory ? ds.Name : std::string();
        modele_.DataSets.push_back(std::move(ds));
        Change();
        // The row exists only after Change() has refilled the list, so it is selected afterwards;
        // the row change then fills the property form.
        DataSets->setCurrentRow(static_cast<int>(modele_.DataSets.size()) - 1);
    };
    connect(ajouteRequete, &QPushButton::clicked, this,
            [ajoute] { ajoute(session::ReportDataSetKind::Query); });
    connect(ajouteMemoire, &QPushButton::clicked, this,
            [ajoute] { ajoute(session::ReportDataSetKind::Memory); });
    connect(supprimeDataSet, &QPushButton::clicked, this, [this] {
        const int ligne = DataSets->currentRow();
        // Rows of the list and positions in modele_.DataSets are the same numbers, which
        // RemplitDataSets maintains. With nothing selected the row is -1 and the click does
        // nothing.
        if (DataSetDe(modele_, ligne) != nullptr) {
            modele_.DataSets.erase(modele_.DataSets.begin() + ligne);
            Change();
        }
    });
    connect(DataSets, &QListWidget::currentRowChanged, this, [this] { RemplitProprietesDataSet(); });

    // the script and the functions it may call
    auto* ongletScript = new QSplitter(Qt::Horizontal, Onglets);
    Script = new QPlainTextEdit(ongletScript);
    Script->setObjectName(QStringLiteral("Script"));
    Script->setFont(QFont(QStringLiteral("Monospace")));
    Script->setPlainText(QString::fromStdString(modele_.Script));
    auto* aide = new QWidget(ongletScript);
    auto* colonneAide = new QVBoxLayout(aide);
    Fonctions = new QTreeWidget(aide);
    Fonctions->setObjectName(QStringLiteral("Fonctions"));
    Fonctions->setHeaderLabel(QStringLiteral("Fonctions"));
    AideFonction = new QLabel(aide);
    AideFonction->setWordWrap(true);
    colonneAide->addWidget(Fonctions, 1);
    colonneAide->addWidget(AideFonction);
    ongletScript->addWidget(Script);
    ongletScript->addWidget(aide);
    ongletScript->setStretchFactor(0, 2);
    Onglets->addTab(ongletScript, QStringLiteral("Script"));
    // Connected after the script has been loaded into the box, so the loading itself does not mark
    // the report as modified. The handler uses minuterie_, created further down: the text must not
    // be changed between here and there.
    connect(Script, &QPlainTextEdit::textChanged, this, [this] {
        modele_.Script = Script->toPlainText().toStdString();
        modifie_ = true;
        minuterie_->start();
    });
    // The help text was stored on the item by RemplitFonctions. A category has none, so choosing
    // one empties the label.
    connect(Fonctions, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        AideFonction->setText(item == nullptr ? QString() : item->data(0, Qt::UserRole).toString());
    });
    connect(Fonctions, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Top-level items are categories; only a function's name goes into the script, at the
        // cursor.
        if (item->parent() != nullptr) {
            Script->insertPlainText(item->text(0));
        }
    });

    auto* colonne = new QVBoxLayout(this);
    colonne->addWidget(ToolBar);
    colonne->addWidget(Onglets, 1);

    minuterie_ = new QTimer(this);
    // Single shot, so one pause gives one preview; calling start() again while it runs begins the
    // delay anew.
    minuterie_->setSingleShot(true);
    minuterie_->setInterval(kDelaiApercu);
    connect(minuterie_, &QTimer::timeout, this, [this] { RafraichitApercu(); });
    connect(Page, &PageDesigner::SelectionChangee, this, [this] { RemplitProprietes(); });
    // A change made on the page refreshes the object's form and the preview, but skips Change(),
    // which would also rebuild the dataset panel.
    connect(Page, &PageDesigner::Modifie, this, [this] {
        modifie_ = true;
        RemplitProprietes();
        minuterie_->start();
    });
    auto* supprime = new QAction(this);
    supprime->setShortcut(QKeySequence::Delete);
    // The shortcut works only while the page has the focus. With a wider context, pressing Delete
    // in the memo or in the script could remove the selected band.
    supprime->setShortcutContext(Qt::WidgetShortcut);
    Page->addAction(supprime);
    connect(supprime, &QAction::triggered, this, [this] { Supprime(); });

    // The panels are filled once all the widgets and the timer exist, as these methods use them
    // without checking.
    RemplitProprietes();
    RemplitDataSets();
    RemplitFonctions();
    resize(1280, 800);
    // The first preview waits for the timer like the later ones, which gives the dialog time to be
    // shown and its preview panel time to get the width that sets the scale.
    minuterie_->start();
}

TDesignerEtat::~TDesignerEtat() = default;

// An unmodified report gives back its original text byte for byte instead of a rewritten one, so a
// plain open and save does not alter how the template was written.
std::string TDesignerEtat::Texte() const
{
    return modifie_ ? session::WriteReportTemplate(modele_) : origine_;
}

// To be called after modele_ has been changed in structure: bands, objects or datasets added,
// removed or replaced. The page is brought up to date before the form, which reads the page's
// selection. Handlers of typed fields must not call it, as rebuilding the panels would replace the
// field under the cursor.
void TDesignerEtat::Change()
{
    modifie_ = true;
    Page->Actualise();
    RemplitProprietes();
    RemplitDataSets();
    minuterie_->start();
}

// Writes the model and reads it back, so that a template the reader refuses is told to the user
// before it reaches a store or a preview. The text is filled in even when the answer is false.
// Exceptions other than EReportTemplate go on to the caller.
bool TDesignerEtat::Valide(std::string& texte) const
{
    texte = Texte();
    try {
        session::ReadReportTemplate(texte);
        return true;
    } catch (const session::EReportTemplate& e) {
        foundation::Interaction().MessageDialog(
            {"L'état ne peut être enregistré ainsi.\n" + std::string(e.what()),
             foundation::DialogType::Error});
        return false;
    }
}

// ---- what is added and removed ------------------------------------------------------------

int TDesignerEtat::BandeCible()
{
    // A selected object counts as well, since its selection carries its band. Without a selection
    // the first band is used, and a report with no band gets a title first, which then stands at
    // index 0. Callers can therefore index modele_.Bands with the result.
    if (Page->Selection().Bande >= 0) {
        return Page->Selection().Bande;
    }
    if (modele_.Bands.empty()) {
        AjouteBande(ReportBandKind::ReportTitle);
    }
    return 0;
}

// Adds an object of the given kind to the target band and leaves it selected.
void TDesignerEtat::AjouteObjet(session::ReportObjectKind Kind)
{
    const int bande = BandeCible();
    session::ReportObjectDef objet;
    objet.Object.Kind = Kind;
    objet.Object.Width = Kind == ReportObjectKind::Line ? 50 : 40;
    // A line starts flat, 50 wide and 0 high. Other objects are 40 wide and at most 6 high, cut to
    // the band: in a band of height 4 a new frame is 4 high.
    objet.Object.Height = Kind == ReportObjectKind::Line ? 0 : std::min(6.0, modele_.Bands[bande].Height);
    objet.Object.BorderWidth = Kind == ReportObjectKind::Text ? 0 : 0.2;
    auto& objets = modele_.Bands[bande].Objects;
    objets.push_back(std::move(objet));
    Change();
    // AjouteTexte, AjouteChamp and AjouteImage dereference ObjetSelectionne() right after this
    // call, so the new object has to be the selection on return. The index is the last one, as the
    // object was appended.
    Page->Selectionne({bande, static_cast<int>(objets.size()) - 1});
}

void TDesignerEtat::AjouteTexte()
{
    AjouteObjet(ReportObjectKind::Text);
    Page->ObjetSelectionne()->Object.Content = "Texte";
    // AjouteObjet has already refreshed everything once, but before the content was set; this
    // second call brings the text into the form and the page.
    Change();
}

void TDesignerEtat::AjouteChamp()
{
    const int bande = BandeCible();
    std::string dataSet = modele_.Bands[bande].DataSet;
    // The band's own dataset comes first; a band without one, such as a title, falls back on the
    // first dataset of the report.
    if (dataSet.empty() && !modele_.DataSets.empty()) {
        dataSet = modele_.DataSets.front().Name;
    }
    if (dataSet.empty()) {
        foundation::Interaction().MessageDialog(
            {"Ajoutez d'abord un dataset à l'état.", foundation::DialogType::Information});
        return;
    }
    const auto champ = foundation::Interaction().InputBox(
        {"Ajouter un champ", "Champ du dataset \"" + dataSet + "\" :", std::string(), false});
    // Quotes and brackets delimit the expression built below, so a field name holding one of them
    // would break it. Such a name, a blank one or a cancelled box adds nothing.
    if (!champ || foundation::Trim(*champ).empty() || champ->find_first_of("\"[]") != std::string::npos) {
        return;
    }
    AjouteObjet(ReportObjectKind::Text);
    // For the dataset DataSet1 and the typed text " Nom ", the content becomes [DataSet1."Nom"].
    Page->ObjetSelectionne()->Object.Content = "[" + dataSet + ".\"" + foundation::Trim(*champ) + "\"]";
    Change();
}

void TDesignerEtat::AjouteImage()
{
    foundation::FileChoiceRequest choix;
    choix.title = "Choisir une image";
    choix.filter = "Images|*.png;*.jpg;*.jpeg;*.bmp;*.gif";
    const auto fichier = foundation::Interaction().ChooseFile(choix);
    if (!fichier) {
        return;
    }
    // The bytes are kept exactly as they are in the file, hence the binary mode; the decoded
    // QImage serves to check them and to measure the picture. A file that cannot be opened gives
    // no bytes, which fail to decode and lead to the same message as a file that is no image.
    std::ifstream flux(std::filesystem::path(*fichier), std::ios::binary);
    const std::string octets{std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>()};
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(octets.data()), static_cast<int>(octets.size()))) {
        foundation::Interaction().MessageDialog(
            {"Le fichier \"" + *fichier + "\" n'est pas une image lisible.", foundation::DialogType::Error});
        return;
    }
    // The object is added after the decoding has succeeded, so a refused file leaves the report as
    // it was.
    AjouteObjet(ReportObjectKind::Image);
    auto& o = Page->ObjetSelectionne()->Object;
    o.Content = octets;
    o.BorderWidth = 0;
    o.Width = kLargeurImage;
    // Keeps the proportions: a picture of 200 by 100 pixels becomes 40 wide and 20 high. The
    // product starts from a double, so nothing is lost to integer division.
    o.Height = kLargeurImage * image.height() / std::max(1, image.width());
    Change();
}

void TDesignerEtat::AjouteBande(session::ReportBandKind Kind)
{
    // A report holds at most one band of each kind, and a second one is refused with a message.
    if (modele_.Band(Kind) != nullptr) {
        foundation::Interaction().MessageDialog(
            {std::string("L'état a déjà une bande ") + session::NomBande(Kind) + ".",
             foundation::DialogType::Information});
        return;
    }
    session::ReportBandDef band;
    band.Kind = Kind;
    band.Height = 10;
    const auto* master = modele_.Band(ReportBandKind::MasterData);
    // Finds the dataset the new band will run through. Master data take the first dataset without
    // a master; detail data take the first one whose master is the dataset of the master band,
    // ignoring case. If DataSet2 names DataSet1 as its master and the master band uses DataSet1,
    // the detail band gets DataSet2.
    for (const auto& ds : modele_.DataSets) {
        const bool maitre = Kind == ReportBandKind::MasterData && ds.Master.empty();
        const bool detail = Kind == ReportBandKind::DetailData && master != nullptr &&
                            foundation::SameText(ds.Master, master->DataSet);
        if (band.DataSet.empty() && (maitre || detail)) {
            band.DataSet = ds.Name;
        }
    }
    const bool avecDataSet = Kind == ReportBandKind::MasterData || Kind == ReportBandKind::DetailData;
    // These two kinds are not added without a dataset. Detail data are thus refused too while the
    // report has no master band, as no dataset can then match.
    if (avecDataSet && band.DataSet.empty()) {
        foundation::Interaction().MessageDialog(
            {Kind == ReportBandKind::MasterData
                 ? std::string("Ajoutez d'abord un dataset sans maître à l'état.")
                 : std::string("Ajoutez d'abord un dataset dont le maître est celui des données maître."),
             foundation::DialogType::Information});
        return;
    }
    // Merely a starting value, which the user changes in the Condition field of the band's form.
    if (Kind == ReportBandKind::GroupHeader && master != nullptr) {
        band.Condition = "ID";
    }
    // the bands stand in the order they print
    const auto rang = [](ReportBandKind k) {
        return std::find_if(kBandes.begin(), kBandes.end(), [k](const auto& b) { return b.first == k; }) -
               kBandes.begin();
    };
    // The new band goes before the first one of higher rank. With a title (0), master data (3) and
    // a page footer (8), a group header (2) lands at index 1; a kind that outranks all those
    // present goes to the end.
    const auto place = std::find_if(modele_.Bands.begin(), modele_.Bands.end(),
                                    [&](const auto& b) { return rang(b.Kind) > rang(Kind); });
    // The index is taken before the insertion, which invalidates the iterator.
    const int index = static_cast<int>(place - modele_.Bands.begin());
    modele_.Bands.insert(place, std::move(band));
    // The stored geometry is told of the index once the band is in the list; Supprime makes the
    // matching call after an erasure. Changing the list without it would leave the two out of
    // step.
    session::GeometrieBandeInseree(modele_, index);
    Change();
    Page->Selectionne({index, -1});
}

void TDesignerEtat::Supprime()
{
    // Copied, because the selection of the page is changed below while the old indexes are still
    // needed.
    const SelectionDesigner selection = Page->Selection();
    if (selection.Bande < 0) {
        return;
    }
    auto& band = modele_.Bands[selection.Bande];
    if (selection.Objet >= 0) {
        band.Objects.erase(band.Objects.begin() + selection.Objet);
        session::GeometrieSupprimee(modele_, selection.Bande, selection.Objet);
        // The selection leaves the removed object before Change() refills the form, which would
        // otherwise index an object that is gone. The band stays selected, whereas removing a
        // band, with all its objects, leaves nothing selected.
        Page->Selectionne({selection.Bande, -1});
    } else {
        modele_.Bands.erase(modele_.Bands.begin() + selection.Bande);
        session::GeometrieSupprimee(modele_, selection.Bande, -1);
        Page->Selectionne({});
    }
    Change();
}

// ---- the panels ---------------------------------------------------------------------------

void TDesignerEtat::RemplitProprietes()
{
    // Rebuilds the whole form for what is selected: a hint, a band's fields or an object's. In
    // each case the widget is given its value first and connected second, so filling the form does
    // not mark the report as modified.
    auto* form = static_cast<QFormLayout*>(Proprietes->layout());
    VideFormulaire(*form);
    const SelectionDesigner selection = Page->Selection();
    if (selection.Bande < 0) {
        form->addRow(new QLabel(QStringLiteral("Choisissez une bande ou un objet de la page."), Proprietes));
        return;
    }
    // every edit finds its band and object again: the lists may have moved since
    const auto bande = [this, selection]() -> session::ReportBandDef& {
        return modele_.Bands[selection.Bande];
    };
    // The light counterpart of Change() for a field being edited: it repaints the page and plans a
    // preview, but leaves the form alone so that the focus and the cursor stay in place.
    const auto touche = [this] {
        modifie_ = true;
        Page->update();
        minuterie_->start();
    };
    if (selection.Objet < 0) {
        form->addRow(new QLabel(QString::fromLatin1(session::NomBande(bande().Kind)), Proprietes));
        // A band can be at most as high as the page between its margins: a page of 297 with
        // margins of 10 allows 277.
        auto* hauteur = Nombre(Proprietes, bande().Height, 0,
                               modele_.PageHeight - modele_.TopMargin - modele_.BottomMargin);
        connect(hauteur, &QDoubleSpinBox::valueChanged, this, [this, bande, hauteur, touche, selection] {
            // Edits of geometry call FixeGeometrie with the attribute's name before the new value
            // is written. The fields for colour, text and style do not need it.
            session::FixeGeometrie(modele_, selection.Bande, -1, {"Height"});
            bande().Height = hauteur->value();
            // The height of a band affects the layout of the page, so the page is brought up to
            // date and not just repainted as for an object.
            Page->Actualise();
            touche();
        });
        form->addRow(QStringLiteral("Hauteur"), hauteur);
        const auto kind = bande().Kind;
        if (kind == ReportBandKind::MasterData || kind == ReportBandKind::DetailData) {
            auto* dataSet = new QComboBox(Proprietes);
            for (const auto& ds : modele_.DataSets) {
                dataSet->addItem(QString::fromStdString(ds.Name));
            }
            dataSet->setCurrentText(QString::fromStdString(bande().DataSet));
            connect(dataSet, &QComboBox::currentTextChanged, this, [bande, touche](const QString& texte) {
                bande().DataSet = texte.toStdString();
                touche();
            });
            form->addRow(QStringLiteral("Dataset"), dataSet);
        }
        if (kind == ReportBandKind::GroupHeader) {
            auto* condition = new QLineEdit(QString::fromStdString(bande().Condition), Proprietes);
            connect(condition, &QLineEdit::textEdited, this, [bande, touche](const QString& texte) {
                bande().Condition = texte.trimmed().toStdString();
                touche();
            });
            form->addRow(QStringLiteral("Condition"), condition);
        }
        return;
    }
    const auto objet = [bande, selection]() -> session::ReportObjectDef& {
        return bande().Objects[selection.Objet];
    };
    // One builder for the five measures, the pointer to member telling which one it edits. The
    // inner handler copies what it uses, as it outlives this method; attribut is copied as a bare
    // pointer, so callers must pass a string literal.
    const auto place = [&](const QString& libelle, double session::ReportObject::*membre, double mini,
                           const char* attribut) {
        auto* champ = Nombre(Proprietes, objet().Object.*membre, mini, kMaxMm);
        connect(champ, &QDoubleSpinBox::valueChanged, this,
                [this, objet, touche, champ, membre, attribut, selection] {
                    session::FixeGeometrie(modele_, selection.Bande, selection.Objet, {attribut});
                    objet().Object.*membre = champ->value();
                    touche();
                });
        form->addRow(libelle, champ);
    };
    place(QStringLiteral("Gauche"), &session::ReportObject::Left, -kMaxMm, "Left");
    place(QStringLiteral("Haut"), &session::ReportObject::Top, -kMaxMm, "Top");
    place(QStringLiteral("Largeur"), &session::ReportObject::Width, 0, "Width");
    place(QStringLiteral("Hauteur"), &session::ReportObject::Height, 0, "Height");
    place(QStringLiteral("Bordure"), &session::ReportObject::BorderWidth, 0, "BorderWidth");
    const auto couleur = [&](const QString& libelle, std::string session::ReportObject::*membre) {
        auto* champ = new QLineEdit(QString::fromStdString(objet().Object.*membre), Proprietes);
        champ->setPlaceholderText(QStringLiteral("#RRGGBB"));
        // The colour is stored at each keystroke and may be incomplete for a moment, as in "#12".
        // The delay before the preview lets the user finish, and an error raised by then is shown
        // in LblErreur.
        connect(champ, &QLineEdit::textEdited, this, [objet, touche, membre](const QString& texte) {
            objet().Object.*membre = texte.trimmed().toStdString();
            touche();
        });
        form->addRow(libelle, champ);
    };
    couleur(QStringLiteral("Couleur"), &session::ReportObject::Color);
    couleur(QStringLiteral("Fond"), &session::ReportObject::FillColor);
    // The fields below concern text; a line, a frame or an image ends its form here. For an image
    // this also keeps the raw bytes in Content out of a text box.
    if (objet().Object.Kind != ReportObjectKind::Text) {
        return;
    }
    auto* memo = new QPlainTextEdit(QString::fromStdString(objet().Object.Content), Proprietes);
    memo->setObjectName(QStringLiteral("Memo"));
    memo->setMaximumHeight(90);
    connect(memo, &QPlainTextEdit::textChanged, this, [objet, touche, memo] {
        objet().Object.Content = memo->toPlainText().toStdString();
        touche();
    });
    form->addRow(QStringLiteral("Texte"), memo);
    auto* police = new QLineEdit(QString::fromStdString(objet().Object.FontName), Proprietes);
    connect(police, &QLineEdit::textEdited, this, [objet, touche](const QString& texte) {
        // Clearing the field to type another name does not clear the font: the model keeps the
        // last name that was not blank.
        if (!texte.trimmed().isEmpty()) {
            objet().Object.FontName = texte.trimmed().toStdString();
            touche();
        }
    });
    form->addRow(QStringLiteral("Police"), police);
    auto* taille = Nombre(Proprietes, objet().Object.FontSize, 1, 500);
    connect(taille, &QDoubleSpinBox::valueChanged, this, [this, objet, touche, taille, selection] {
        session::FixeGeometrie(modele_, selection.Bande, selection.Objet, {"FontSize"});
        objet().Object.FontSize = taille->value();
        touche();
    });
    form->addRow(QStringLiteral("Taille"), taille);
    const auto coche = [&](const QString& libelle, bool session::ReportObject::*membre) {
        auto* champ = new QCheckBox(libelle, Proprietes);
        champ->setChecked(objet().Object.*membre);
        connect(champ, &QCheckBox::toggled, this, [objet, touche, membre](bool valeur) {
            objet().Object.*membre = valeur;
            touche();
        });
        form->addRow(champ);
    };
    coche(QStringLiteral("Gras"), &session::ReportObject::Bold);
    coche(QStringLiteral("Italique"), &session::ReportObject::Italic);
    coche(QStringLiteral("Souligné"), &session::ReportObject::Underline);
    coche(QStringLiteral("Retour à la ligne"), &session::ReportObject::WordWrap);
    auto* alignement = new QComboBox(Proprietes);
    // The position in this list is cast to ReportAlignment and back, so the entries must follow
    // the order of the enumeration. The list of formats below has the same tie with
    // DisplayFormatKind.
    alignement->addItems({QStringLiteral("Gauche"), QStringLiteral("Centré"), QStringLiteral("Droite"),
                          QStringLiteral("Justifié")});
    alignement->setCurrentIndex(static_cast<int>(objet().Object.Alignment));
    connect(alignement, &QComboBox::currentIndexChanged, this, [objet, touche](int index) {
        objet().Object.Alignment = static_cast<session::ReportAlignment>(index);
        touche();
    });
    form->addRow(QStringLiteral("Alignement"), alignement);
    auto* format = new QComboBox(Proprietes);
    format->addItems({QStringLiteral("Aucun"), QStringLiteral("Nombre"), QStringLiteral("Date")});
    format->setCurrentIndex(static_cast<int>(objet().FormatKind));
    auto* picture = new QLineEdit(QString::fromStdString(objet().DisplayFormat), Proprietes);
    connect(format, &QComboBox::currentIndexChanged, this, [objet, touche](int index) {
        objet().FormatKind = static_cast<session::DisplayFormatKind>(index);
        touche();
    });
    connect(picture, &QLineEdit::textEdited, this, [objet, touche](const QString& texte) {
        // Unlike the colours and the condition, the mask is not trimmed: its spaces are kept as
        // typed.
        objet().DisplayFormat = texte.toStdString();
        touche();
    });
    form->addRow(QStringLiteral("Format"), format);
    form->addRow(QStringLiteral("Masque"), picture);
}

// Refills the list from the model, then the form of the current dataset. The signals of the list
// are blocked meanwhile, otherwise clearing and filling it would rebuild the form at intermediate
// states; it is rebuilt once, by the explicit call at the end.
void TDesignerEtat::RemplitDataSets()
{
    const int courant = DataSets->currentRow();
    const QSignalBlocker bloque(DataSets);
    DataSets->clear();
    for (const auto& ds : modele_.DataSets) {
        const bool requete = ds.Kind == session::ReportDataSetKind::Query;
        DataSets->addItem(QString::fromStdString(ds.Name) +
                          (requete ? QStringLiteral(" (requête)") : QStringLiteral(" (table)")));
    }
    // Keeps the row that was current, or the last one left: after row 2 of three is deleted, row 1
    // becomes current. An empty list gives -1, which the form takes as no dataset.
    DataSets->setCurrentRow(std::min(courant, DataSets->count() - 1));
    RemplitProprietesDataSet();
}

// Collects the field names of a dataset that the report already mentions, without asking a
// database. They serve as suggestions in the SQL and parameter editors. Names that differ only in
// case count as one, in the spelling met first.
std::vector<std::string> TDesignerEtat::ChampsConnus(const std::string& DataSet) const
{
    std::vector<std::string> champs;
    const auto ajoute = [&champs](const std::string& champ) {
        if (std::none_of(champs.begin(), champs.end(),
                         [&champ](const std::string& c) { return foundation::SameText(c, champ); })) {
            champs.push_back(champ);
        }
    };
    for (const auto& band : modele_.Bands) {
        for (const auto& objet : band.Objects) {
            if (objet.Object.Kind != ReportObjectKind::Text) {
                continue;
            }
            try {
                // For DataSet1, a memo holding [DataSet1."Nom"] yields Nom; plain text and
                // expressions on other datasets are passed over.
                for (const auto& part : session::SplitMemo(objet.Object.Content)) {
                    if (part.Expression && foundation::SameText(part.Expression->DataSet, DataSet)) {
                        ajoute(part.Expression->Name);
                    }
                }
            } catch (const session::EReportTemplate&) {
                // a memo being typed: its fields come once it is whole
            }
        }
    }
    for (const auto& ds : modele_.DataSets) {
        for (const auto& p : ds.Parameters) {
            // The field of a parameter is read from the master of the dataset that owns it, so the
            // parameters of the details of DataSet add to its fields.
            if (foundation::SameText(ds.Master, DataSet)) {
                ajoute(p.Field);
            }
        }
    }
    return champs;
}

void TDesignerEtat::RemplitProprietesDataSet()
{
    auto* form = static_cast<QFormLayout*>(ProprietesDataSet->layout());
    VideFormulaire(*form);
    const int index = DataSets->currentRow();
    // With no dataset selected the form stays empty.
    if (DataSetDe(modele_, index) == nullptr) {
        return;
    }
    // Looked up by index at each edit rather than held as a reference, which would dangle once the
    // vector has grown or shrunk.
    const auto ds = [this, index]() -> session::ReportDataSetDef& { return modele_.DataSets[index]; };
    const auto touche = [this] {
        modifie_ = true;
        minuterie_->start();
    };
    const auto texte = [&](const QString& libelle, std::string session::ReportDataSetDef::*membre) {
        auto* champ = new QLineEdit(QString::fromStdString(ds().*membre), ProprietesDataSet);
        connect(champ, &QLineEdit::textEdited, this, [ds, touche, membre](const QString& valeur) {
            ds().*membre = valeur.trimmed().toStdString();
            touche();
        });
        // Leaving the field refreshes the list, where a new name must show. That also rebuilds the
        // form holding this very field while its signal runs, which works because Retire defers
        // the deletion.
        connect(champ, &QLineEdit::editingFinished, this, [this] { RemplitDataSets(); });
        form->addRow(libelle, champ);
    };
    const auto coche = [&](const QString& libelle, bool session::ReportDataSetDef::*membre) {
        auto* champ = new QCheckBox(libelle, ProprietesDataSet);
        champ->setChecked(ds().*membre);
        connect(champ, &QCheckBox::toggled, this, [ds, touche, membre](bool valeur) {
            ds().*membre = valeur;
            touche();
        });
        form->addRow(champ);
    };
    texte(QStringLiteral("Nom"), &session::ReportDataSetDef::Name);
    auto* maitre = new QComboBox(ProprietesDataSet);
    maitre->addItem(QString());
    // Only the datasets standing before this one are offered as its master: the third can choose
    // the first or the second. A loop between datasets therefore cannot be made from this list.
    // The blank first entry stands for no master.
    for (int i = 0; i < index; ++i) {
        maitre->addItem(QString::fromStdString(modele_.DataSets[i].Name));
    }
    maitre->setCurrentText(QString::fromStdString(ds().Master));
    connect(maitre, &QComboBox::currentTextChanged, this, [ds, touche](const QString& valeur) {
        ds().Master = valeur.toStdString();
        touche();
    });
    form->addRow(QStringLiteral("Maître"), maitre);
    coche(QStringLiteral("Exportable"), &session::ReportDataSetDef::CanExport);
    coche(QStringLiteral("Si vrai, affiche une fenêtre de filtre avant la construction de l'état"),
          &session::ReportDataSetDef::ShowFilterDialog);
    // Created before the branch because both kinds of dataset have this button, though each puts
    // it in a different row.
    auto* parametres = new QPushButton(QStringLiteral("Paramètres"), ProprietesDataSet);
    parametres->setObjectName(QStringLiteral("BtnParametres"));
    connect(parametres, &QPushButton::clicked, this, [this, index] { EditeParametres(index); });
    if (ds().Kind == session::ReportDataSetKind::Query) {
        texte(QStringLiteral("Filtre"), &session::ReportDataSetDef::FilterName);
        texte(QStringLiteral("Famille de filtre"), &session::ReportDataSetDef::NomEtat);
        auto* sql = new QPlainTextEdit(QString::fromStdString(ds().SQL), ProprietesDataSet);
        // Shown for reading only; the query is changed in the editor opened by the button, which
        // replaces the dataset as a whole.
        sql->setReadOnly(true);
        sql->setMaximumHeight(120);
        auto* editeSql = new QPushButton(QStringLiteral("SQL"), ProprietesDataSet);
        editeSql->setObjectName(QStringLiteral("BtnSQL"));
        connect(editeSql, &QPushButton::clicked, this, [this, index] { EditeSQL(index); });
        form->addRow(QStringLiteral("SQL"), sql);
        auto* boutons = new QHBoxLayout;
        boutons->addWidget(editeSql);
        boutons->addWidget(parametres);
        form->addRow(boutons);
    } else {
        auto* table = new QComboBox(ProprietesDataSet);
        table->setObjectName(QStringLiteral("TableName"));
        // The names the report knows are suggestions: another one can be typed. An empty text is
        // ignored by the handler, so the last table name stays in the model.
        table->setEditable(true);
        for (const std::string& nom : report_.UserDataSetNames()) {
            table->addItem(QString::fromStdString(nom));
        }
        table->setCurrentText(QString::fromStdString(ds().TableName));
        connect(table, &QComboBox::currentTextChanged, this, [ds, touche](const QString& valeur) {
            if (!valeur.trimmed().isEmpty()) {
                ds().TableName = valeur.trimmed().toStdString();
                touche();
            }
        });
        form->addRow(QStringLiteral("Table"), table);
        texte(QStringLiteral("Ordre"), &session::ReportDataSetDef::OrderClause);
        form->addRow(parametres);
    }
}

// Answers true only if the user accepted the editor. A bad index or a table dataset answers false
// without opening anything.
bool TDesignerEtat::EditeSQL(int DataSet)
{
    auto* ds = DataSetDe(modele_, DataSet);
    if (ds == nullptr || ds->Kind != session::ReportDataSetKind::Query) {
        return false;
    }
    // The pointer ds stays good across exec(): the editor is modal, so the dataset list cannot be
    // used meanwhile, and the preview timer, which may still fire, does not resize the vector.
    TfrxQDSQLEditorForm editeur(*ds, ChampsConnus(ds->Master), this);
    if (editeur.exec() != QDialog::Accepted) {
        return false;
    }
    *ds = editeur.Query();
    Change();
    return true;
}

bool TDesignerEtat::EditeParametres(int DataSet)
{
    auto* ds = DataSetDe(modele_, DataSet);
    if (ds == nullptr) {
        return false;
    }
    const bool requete = ds->Kind == session::ReportDataSetKind::Query;
    if (requete) {
        // The parameters of a query are dictated by its SQL, the present ones being passed along
        // with it; a query that has none opens no editor. For a table the present list is edited
        // directly.
        const auto noms = ParametresDuSQL(ds->SQL, ds->Parameters);
        if (noms.empty()) {
            return false;
        }
        ds->Parameters = noms;
    }
    EditeurParametres editeur(ds->Parameters, ChampsConnus(ds->Master), !requete, this);
    if (editeur.exec() != QDialog::Accepted) {
        return false;
    }
    ds->Parameters = editeur.Parametres();
    Change();
    return true;
}

// A script engine of its own is loaded with the standard modules just to list their functions. It
// ends with this method, so everything the tree needs is copied into its items.
void TDesignerEtat::RemplitFonctions()
{
    reports::TMoteurScript moteur;
    moteur.ChargeModulesStandard();
    std::map<std::string, QTreeWidgetItem*> categories;
    for (const auto& f : moteur.Fonctions()) {
        auto& categorie = categories[f.Categorie];
        // The map yields a null pointer the first time a category is met, and that is when its
        // top-level item is created. Functions without a category are gathered under "Autres".
        if (categorie == nullptr) {
            categorie =
                new QTreeWidgetItem(Fonctions, {f.Categorie.empty() ? QStringLiteral("Autres")
                                                                    : QString::fromStdString(f.Categorie)});
        }
        auto* item = new QTreeWidgetItem(categorie, {QString::fromStdString(f.Nom)});
        item->setData(0, Qt::UserRole, QString::fromStdString(f.Signature + "\n\n" + f.Aide));
    }
}

// ---- the first page -----------------------------------------------------------------------

void TDesignerEtat::RafraichitApercu()
{
    // Drops a pending timer, so a direct call is not followed by a second, useless rebuild.
    minuterie_->stop();
    try {
        const std::string texte = Texte();
        // The text is parsed before it is handed over: if the reader refuses it, the exception
        // leaves the report with the last template that could be read.
        session::ReadReportTemplate(texte);
        report_.SetTemplateText(texte);
        // built again after each change: nothing may ask the person anything
        const bool silencieux = report_.Silencieux();
        report_.SetSilencieux(true);
        // Puts the former setting back on the early return and when Prepare throws, so the silence
        // does not leak into Apercu, which may ask questions.
        const foundation::ScopeGuard remet([this, silencieux] { report_.SetSilencieux(silencieux); });
        const auto prepare = report_.Prepare(true);
        if (!prepare || prepare->Pages.empty()) {
            ApercuDirect->clear();
            LblErreur->clear();
            return;
        }
        const auto& page = prepare->Pages.front();
        // the page fills the width of its panel
        const double echelle = std::clamp((ApercuDirect->width() - 4) / page.Width, 0.8, 3.0);
        QImage image(static_cast<int>(page.Width * echelle), static_cast<int>(page.Height * echelle),
                     QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner scope ends the painter before the image is turned into a pixmap, as an
            // image should not be read while it is still being painted on.
            QPainter painter(&image);
            PaintReportPage(painter, page, echelle);
        }
        ApercuDirect->setPixmap(QPixmap::fromImage(image));
        LblErreur->clear();
    } catch (const std::exception& e) {
        // The error appears below the picture, which stays that of the last page built.
        LblErreur->setText(QString::fromUtf8(e.what()));
    }
}

void TDesignerEtat::Apercu()
{
    // The full preview runs on demand and, unlike the live one, does not silence the report. An
    // answer of nothing from Prepare opens no window, and a failure is told without closing the
    // designer.
    std::string texte;
    if (!Valide(texte)) {
        return;
    }
    try {
        report_.SetTemplateText(texte);
        if (const auto prepare = report_.Prepare(false)) {
            ReportPreview fenetre(*prepare, this);
            fenetre.exec();
        }
    } catch (const std::exception& e) {
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Error});
    }
}

// ---- saving -------------------------------------------------------------------------------

std::string TDesignerEtat::DemandeNom(foundation::TFileProvider& Magasin, const std::string& Propose) const
{
    // Asks until the name is acceptable, proposing the refused one again so that it can be
    // corrected. An empty result therefore means that the user cancelled.
    std::string nom = Propose;
    for (;;) {
        const auto saisi =
            foundation::Interaction().InputBox({"Enregistrer sous", "Saisir le nom de l'état :", nom, false});
        if (!saisi) {
            return {};
        }
        nom = foundation::Trim(*saisi);
        if (!NomSimple(Magasin, nom)) {
            foundation::Interaction().MessageDialog(
                {"Le nom saisie est invalide", foundation::DialogType::Error});
            continue;
        }
        return nom;
    }
}

// Saves to the store the report came from when that is allowed, otherwise to the user's own. It
// answers false when the template is refused, no store is available or the user gives up; an
// exception from a store goes on to the caller, with modifie_ still set.
bool TDesignerEtat::Enregistrer(bool SaveAs)
{
    std::string texte;
    if (!Valide(texte)) {
        return false;
    }
    foundation::TFileProvider* magasin = report_.FileProvider();
    std::string nom = report_.ReportName();
    // The cast of a null store gives null, so a report without a store counts as not being on the
    // server and is caught by the first half of the next test.
    const bool serveur = dynamic_cast<session::TDiskServeurEtatProvider*>(magasin) != nullptr;
    if (magasin == nullptr || (serveur && !magasinServeur_)) {
        // the user keeps the changes in a report of their own
        if (mesEtats_ == nullptr) {
            foundation::Interaction().MessageDialog(
                {"Aucun magasin d'états où enregistrer.", foundation::DialogType::Error});
            return false;
        }
        // The folder belonged to the other store, so just the file name is proposed. SaveAs is
        // forced because the destination is new: the user confirms the name and is warned before
        // an existing report is replaced.
        nom = mesEtats_->ExtractFileName(nom.empty() ? std::string("Etat.fr3") : nom);
        magasin = mesEtats_;
        SaveAs = true;
    }
    if (SaveAs) {
        // The dialog shows a bare file name, and the folder is put back in front of it when the
        // store is unchanged: in that store, a copy of a report stays in the same folder as its
        // source.
        const std::string dossier =
            magasin == report_.FileProvider() ? magasin->ExtractFilePath(nom) : std::string();
        for (;;) {
            const std::string choisi = DemandeNom(*magasin, magasin->ExtractFileName(nom));
            if (choisi.empty()) {
                return false;
            }
            nom = dossier + choisi;
            if (!magasin->FileExists(nom)) {
                break;
            }
            const auto reponse = foundation::Interaction().MessageDialog(
                {"L'état " + choisi + " existe déjà. Voulez-vous le remplacer ?",
                 foundation::DialogType::Confirmation, foundation::kButtonsYesNoCancel});
            // Yes replaces the existing report and No asks for another name, starting from the one
            // just refused. Cancelling or closing the box abandons the save.
            if (reponse == foundation::Answer::Yes) {
                break;
            }
            if (reponse != foundation::Answer::No) {
                return false;
            }
        }
    }
    // The report writes its own text, so it must receive the new one before it is saved.
    report_.SetTemplateText(texte);
    report_.SaveToFileProvider(*magasin, nom);
    // the module now names what was written, read back from its store
    foundation::TFileProvider* modeles = report_.ProviderTemplate();
    report_.SetReportCharge(false);
    report_.LoadFromFileProvider(magasin, modeles, true, nom);
    // Taken from the report after the reload rather than from texte, so that later comparisons are
    // made with what the store really returns.
    origine_ = report_.TemplateText();
    modifie_ = false;
    enregistre_ = true;
    setWindowTitle(QStringLiteral("Conception de l'état ") + QString::fromStdString(nom));
    return true;
}

// Closing, Escape and the dialog's results all pass through here, which makes it the one place
// that asks about unsaved changes. Returning without calling QDialog::done keeps the designer
// open.
void TDesignerEtat::done(int result)
{
    // A change that was undone by hand can give the original text again, and then there is nothing
    // to ask.
    if (modifie_ && Texte() != origine_) {
        const auto reponse = foundation::Interaction().MessageDialog(
            {"L'état a été modifié. Voulez-vous l'enregistrer ?", foundation::DialogType::Confirmation,
             foundation::kButtonsYesNoCancel});
        bool enregistre = false;
        if (reponse == foundation::Answer::Yes) {
            // The flag stays false unless Enregistrer returned true, so a save that failed or was
            // cancelled leaves the dialog open with the changes intact.
            RunHandler([this, &enregistre] { enregistre = Enregistrer(false); });
        }
        if (reponse == foundation::Answer::Cancel || reponse == foundation::Answer::None ||
            (reponse == foundation::Answer::Yes && !enregistre)) {
            return;
        }
    }
    // what was not saved does not stay in the module
    if (report_.TemplateText() != origine_) {
        report_.SetTemplateText(origine_);
    }
    // One successful save is enough for Accepted, even if later changes were dropped, so the
    // caller knows that the stored report is new.
    QDialog::done(enregistre_ ? QDialog::Accepted : result);
}

// ---- the developer's copy and the installation ---------------------------------------------

std::string NomCopieEdition(const std::string& Fichier, const std::vector<std::string>& DossiersProgramme,
                            foundation::TDateTime Maintenant)
{
    // Builds the file name of a backup copy from its arguments alone; the clock and the folders
    // are passed in. A file under one of the given folders keeps its last part, so with "C:/App/"
    // the file "C:/App/Etats/Facture" gives Facture. Any other name is flattened, and
    // "Ventes/Mensuel" gives Ventes_Mensuel.
    const auto delimiteur = Fichier.find_last_of("/\\");
    const std::string dossier =
        delimiteur == std::string::npos ? std::string() : Fichier.substr(0, delimiteur + 1);
    std::string nom;
    const bool programme =
        std::any_of(DossiersProgramme.begin(), DossiersProgramme.end(), [&dossier](const auto& d) {
            // An empty folder is skipped because it would be a prefix of every path. The length is
            // checked before the comparison, which ignores case.
            return !d.empty() && dossier.size() >= d.size() &&
                   foundation::SameText(dossier.substr(0, d.size()), d);
        });
    if (programme) {
        nom = Fichier.substr(dossier.size());
    } else {
        nom = Fichier;
        std::replace(nom.begin(), nom.end(), '\\', '_');
        // a name of the disk's store must not reach another folder either
        std::replace(nom.begin(), nom.end(), '/', '_');
    }
    // The date and time in front keep the copies of one report apart. The parts are joined with
    // dashes, as Windows does not allow a colon in a file name.
    return foundation::FormatDateTime("yyyy-mm-dd hh-mm-zzz ", Maintenant,
                                      foundation::FrenchFormatSettings()) +
           nom + ".fr3";
}

std::string CopieAvantEdition(foundation::TFileProvider& Magasin, const std::string& Fichier)
{
    // Writes a copy of the report from its store to the user's backup folder and answers its path.
    // The folder is created first if needed; an existing one is no error, while one that cannot be
    // created throws and no copy is made.
    const std::string dossier = foundation::DossierUserData() + "Sauvegarde/";
    std::filesystem::create_directories(dossier);
    // the user's data stands beside the program in a writable folder of its own
    const std::string cible =
        dossier + NomCopieEdition(Fichier,
                                  {foundation::DossierProgramme(), foundation::DossierParentUserData()},
                                  foundation::Now());
    Magasin.FileToDiskFile(Fichier, cible);
    return cible;
}

// Installs the designer for the session and keeps the handler it replaces. The lambda captures
// nothing, so it does not depend on this object's address.
ScopedDesignerEtat::ScopedDesignerEtat()
    : previous_(session::InstallDesignerEtat([](session::TFastReport& Report) {
          // Only a TReportBase leads to a user's store and a role. For other reports the store is
          // null and the server flag false, so Enregistrer can write back to the report's own
          // store unless it is the server's.
          auto* base = dynamic_cast<session::TReportBase*>(&Report);
          std::unique_ptr<foundation::TFileProvider> mesEtats;
          bool serveur = false;
          if (base != nullptr) {
              mesEtats = session::MagasinUtilisateur(base->Base().Etats());
              serveur = base->Base().IsMembreAssistance();
          }
          // Declared after mesEtats, hence destroyed before it: the designer holds a bare pointer
          // to that store. Without an active window the dialog simply has no parent.
          TDesignerEtat designer(Report, mesEtats.get(), serveur, QApplication::activeWindow());
          designer.exec();
      }))
{}

ScopedDesignerEtat::~ScopedDesignerEtat()
{
    // Puts the former handler back, so nested installations must end in the reverse order of their
    // creation.
    session::InstallDesignerEtat(std::move(previous_));
}

} // namespace ardela::ui
