/*
 * Shows a prepared report page by page in a dialog, and prints or exports it from the same data.
 * The navigator, the page box, the zoom list and window resizes all end in Actualise, which sets
 * the buttons, works out the scale through Echelle and hands the current page to the view. The
 * view keeps only a pointer into report_, which the dialog owns and leaves unchanged after
 * construction. Pages count from 0 in the code and from 1 on screen and in the printer's range.
 */
#include "ui/reports/report_preview.h"

#include "foundation/files/file_util.h"
#include "foundation/messages/interaction.h"
#include "ui/reports/pdf_export.h"
#include "ui/reports/report_painter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace ardela::ui {

namespace {

// Turns a resolution in dots per inch into pixels per millimetre.
constexpr double kMmPerInch = 25.4;
// Floor of the scale: a view narrower than its two margins would otherwise give a negative one.
constexpr double kEchelleMin = 0.05;
// Offered in this order after the two whole-page entries, so 100 sits at list index 2 + 3 = 5.
// SetZoom and ZoomChoisi both rely on that offset.
constexpr std::array<int, 7> kPourcents{25, 50, 75, 100, 150, 200, 400};
// the two whole-page entries come first in the zoom list
constexpr int kPremierPourcent = 2;

} // namespace

// The page shown: white paper on the grey of the view, drawn by the painter of print and PDF.
class ReportPageView : public QWidget {
public:
    explicit ReportPageView(QWidget* parent) : QWidget(parent) {}

    // Keeps the pointer without copying the page, so the page must outlive its display. The widget
    // takes the scaled size plus a margin on each side: 210 x 297 mm at 4 pixels per millimetre
    // gives 860 x 1208 pixels.
    void Montre(const session::ReportPage* page, double echelle)
    {
        page_ = page;
        echelle_ = echelle;
        const QSizeF taille = page == nullptr ? QSizeF() : QSizeF(page->Width, page->Height) * echelle;
        setFixedSize(qRound(taille.width()) + 2 * ReportPreview::kMarge,
                     qRound(taille.height()) + 2 * ReportPreview::kMarge);
        // Two pages of the same size leave the widget's size unchanged, so the repaint has to be
        // asked for.
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().dark());
        if (page_ == nullptr) {
            return;
        }
        // PaintReportPage draws from the painter's origin, so the origin moves to the paper's
        // corner first.
        painter.translate(ReportPreview::kMarge, ReportPreview::kMarge);
        painter.fillRect(QRectF(0, 0, page_->Width * echelle_, page_->Height * echelle_), Qt::white);
        PaintReportPage(painter, *page_, echelle_);
    }

private:
    const session::ReportPage* page_ = nullptr;
    double echelle_ = 1;
};

ReportPreview::ReportPreview(session::PreparedReport Report, QWidget* parent)
    : QDialog(parent), report_(std::move(Report))
{
    // Checks the member, since the parameter has been moved from. An unfit report raises here,
    // before any button or view exists.
    CheckReport(report_);
    setWindowTitle(QString::fromStdString(report_.Title));
    setModal(true);

    btnImprimer = new QPushButton(QStringLiteral("Imprimer"), this);
    btnExporter = new QPushButton(QStringLiteral("Exporter en PDF"), this);
    btnModifier = new QPushButton(QStringLiteral("Modifier"), this);
    btnModifier->hide();
    cbbZoom = new QComboBox(this);
    cbbZoom->addItem(QStringLiteral("Page entière"));
    cbbZoom->addItem(QStringLiteral("Largeur de page"));
    for (const int pourcent : kPourcents) {
        cbbZoom->addItem(QStringLiteral("%1 %").arg(pourcent));
    }
    btnPremiere = new QPushButton(QStringLiteral("|<"), this);
    btnPremiere->setToolTip(QStringLiteral("Première page"));
    btnPrecedente = new QPushButton(QStringLiteral("<"), this);
    btnPrecedente->setToolTip(QStringLiteral("Page précédente"));
    edPage = new QSpinBox(this);
    lblNombrePages = new QLabel(this);
    btnSuivante = new QPushButton(QStringLiteral(">"), this);
    btnSuivante->setToolTip(QStringLiteral("Page suivante"));
    btnDerniere = new QPushButton(QStringLiteral(">|"), this);
    btnDerniere->setToolTip(QStringLiteral("Dernière page"));

    auto* barre = new QHBoxLayout;
    for (QWidget* outil :
         std::initializer_list<QWidget*>{btnImprimer, btnExporter, btnModifier, cbbZoom, btnPremiere,
                                         btnPrecedente, edPage, lblNombrePages, btnSuivante, btnDerniere}) {
        barre->addWidget(outil);
    }
    barre->addStretch();

    zone = new QScrollArea(this);
    zone->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    zone->setBackgroundRole(QPalette::Dark);
    vue_ = new ReportPageView(zone);
    zone->setWidget(vue_);

    auto* colonne = new QVBoxLayout(this);
    colonne->addLayout(barre);
    colonne->addWidget(zone, 1);

    const int nombre = NombrePages();
    // An empty report gets the range 0 to 0, as a minimum of 1 would be above the maximum.
    edPage->setRange(nombre == 0 ? 0 : 1, nombre);
    lblNombrePages->setText(QStringLiteral("/ %1").arg(nombre));

    connect(btnImprimer, &QPushButton::clicked, this, &ReportPreview::Imprimer);
    connect(btnExporter, &QPushButton::clicked, this, &ReportPreview::ExporterPdf);
    connect(btnModifier, &QPushButton::clicked, this, [this] {
        modificationDemandee_ = true;
        accept();
    });
    connect(btnPremiere, &QPushButton::clicked, this, &ReportPreview::PremierePage);
    connect(btnPrecedente, &QPushButton::clicked, this, &ReportPreview::PagePrecedente);
    connect(btnSuivante, &QPushButton::clicked, this, &ReportPreview::PageSuivante);
    connect(btnDerniere, &QPushButton::clicked, this, &ReportPreview::DernierePage);
    // Connected after setRange, whose move of the value from 0 to 1 would otherwise already call
    // AllerPage.
    connect(edPage, &QSpinBox::valueChanged, this, [this](int numero) { AllerPage(numero - 1); });
    // The activated signal comes only from the user's choice, so the setCurrentIndex in SetZoom
    // does not come back through ZoomChoisi.
    connect(cbbZoom, &QComboBox::activated, this, &ReportPreview::ZoomChoisi);
    // Runs the first Actualise, which needs the buttons, the scroll area and the view to be in
    // place.
    SetZoom(ZoomMode::zmDefault, 100);
    resize(900, 1000);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::SetModifiable(bool value)
{
    btnModifier->setVisible(value);
}

int ReportPreview::NombrePages() const
{
    return static_cast<int>(report_.Pages.size());
}

// Out-of-range requests stop at the nearest page, so "previous" on the first page stays there. The
// inner max keeps the upper bound at 0 for an empty report, where NombrePages() - 1 is -1 and
// std::clamp would get crossed bounds.
void ReportPreview::AllerPage(int index)
{
    page_ = std::clamp(index, 0, std::max(NombrePages() - 1, 0));
    Actualise();
}

// The percent is stored in every mode, though only zmDefault uses it. A percent missing from the
// list, such as 120, leaves index -1 and the zoom box blank; 1000 is first cut to 800, which is
// not listed either.
void ReportPreview::SetZoom(ZoomMode mode, int pourcent)
{
    zoom_ = mode;
    pourcent_ = std::clamp(pourcent, kZoomMin, kZoomMax);
    int index = -1;
    if (mode == ZoomMode::zmWholePage) {
        index = 0;
    } else if (mode == ZoomMode::zmPageWidth) {
        index = 1;
    } else if (const auto* trouve = std::find(kPourcents.begin(), kPourcents.end(), pourcent_);
               trouve != kPourcents.end()) {
        index = kPremierPourcent + static_cast<int>(trouve - kPourcents.begin());
    }
    cbbZoom->setCurrentIndex(index);
    Actualise();
}

void ReportPreview::ZoomChoisi(int index)
{
    if (index == 0) {
        SetZoom(ZoomMode::zmWholePage, pourcent_);
    } else if (index == 1) {
        SetZoom(ZoomMode::zmPageWidth, pourcent_);
    } else if (index >= kPremierPourcent) {
        SetZoom(ZoomMode::zmDefault, kPourcents.at(static_cast<std::size_t>(index - kPremierPourcent)));
    }
}

// In a view of 860 x 614 pixels, a page of 210 x 297 mm allows (860 - 20) / 210 = 4 across and
// (614 - 20) / 297 = 2 down: the whole page takes 2, the page width takes 4. At 100 % and 96 dpi
// the scale is 96 / 25.4, about 3.78, whatever the view. The page's sides are divisors, so neither
// may be zero.
double ReportPreview::Echelle(ZoomMode mode, int pourcent, QSizeF pageMm, QSize vue, double dpi)
{
    const double largeur = (vue.width() - 2.0 * kMarge) / pageMm.width();
    const double hauteur = (vue.height() - 2.0 * kMarge) / pageMm.height();
    double echelle = 0;
    switch (mode) {
    case ZoomMode::zmWholePage:
        echelle = std::min(largeur, hauteur);
        break;
    case ZoomMode::zmPageWidth:
        echelle = largeur;
        break;
    case ZoomMode::zmDefault:
        echelle = std::clamp(pourcent, kZoomMin, kZoomMax) / 100.0 * dpi / kMmPerInch;
        break;
    }
    return std::max(echelle, kEchelleMin);
}

double ReportPreview::Echelle() const
{
    if (NombrePages() == 0) {
        // With no page to measure, a 1 x 1 page stands in so that the divisions hold; zmDefault
        // ignores their results.
        return Echelle(ZoomMode::zmDefault, pourcent_, {1, 1}, {}, logicalDpiX());
    }
    const session::ReportPage& page = report_.Pages[static_cast<std::size_t>(page_)];
    // The maximum viewport size leaves scroll bars out of account, so a fitted scale does not
    // change as they appear or vanish.
    return Echelle(zoom_, pourcent_, QSizeF(page.Width, page.Height), zone->maximumViewportSize(),
                   logicalDpiX());
}

void ReportPreview::Actualise()
{
    const int nombre = NombrePages();
    btnPremiere->setEnabled(page_ > 0);
    btnPrecedente->setEnabled(page_ > 0);
    // With no pages this compares 0 with -1, so the forward buttons are off as well.
    btnSuivante->setEnabled(page_ < nombre - 1);
    btnDerniere->setEnabled(page_ < nombre - 1);
    btnImprimer->setEnabled(nombre > 0);
    btnExporter->setEnabled(nombre > 0);
    if (nombre > 0) {
        // Without the blocker, a new value would call AllerPage and run this method a second time.
        const QSignalBlocker bloque(edPage);
        edPage->setValue(page_ + 1);
    }
    vue_->Montre(nombre == 0 ? nullptr : &report_.Pages[static_cast<std::size_t>(page_)], Echelle());
}

// The two fitting modes depend on the view's size, so the scale is worked out again; a percent
// zoom comes out the same.
void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Actualise();
}

// Turns the printer's 1-based range into 0-based bounds, both included: pages 2 to 4 become {1,
// 3}, and numbers beyond the report are pulled back to its ends. A selection prints everything,
// like "all pages". The report must have a page, or the clamp's upper bound would be -1; Imprimer
// returns before that.
std::pair<int, int> ReportPreview::PagesAImprimer(const QPrinter& printer) const
{
    const int dernier = NombrePages() - 1;
    switch (printer.printRange()) {
    case QPrinter::PageRange:
        return {std::clamp(printer.fromPage() - 1, 0, dernier), std::clamp(printer.toPage() - 1, 0, dernier)};
    case QPrinter::CurrentPage:
        return {page_, page_};
    case QPrinter::AllPages:
    case QPrinter::Selection:
        break;
    }
    return {0, dernier};
}

bool ReportPreview::ImprimeSur(QPrinter& printer) const
{
    // the report places its objects from the sheet's corner, not from the printer's margins
    printer.setFullPage(true);
    const auto [premiere, derniere] = PagesAImprimer(printer);
    return PrintReportPages(printer, report_, premiere, derniere);
}

void ReportPreview::Imprimer()
{
    if (NombrePages() == 0) {
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(windowTitle());
    printer.setFromTo(1, NombrePages());
    QPrintDialog dialogue(&printer, this);
    // Adds the choice that comes back as QPrinter::CurrentPage, which PagesAImprimer maps to the
    // page shown.
    dialogue.setOption(QAbstractPrintDialog::PrintCurrentPage);
    dialogue.setMinMax(1, NombrePages());
    if (dialogue.exec() != QDialog::Accepted) {
        return;
    }
    if (!ImprimeSur(printer)) {
        foundation::Interaction().MessageDialog(
            {"Impossible d'imprimer l'état \"" + report_.Title + "\"", foundation::DialogType::Error});
    }
}

bool ReportPreview::ExporterPdf()
{
    if (NombrePages() == 0) {
        return false;
    }
    const std::string& nom = report_.Title;
    foundation::FileChoiceRequest choix;
    choix.mode = foundation::FileChoiceRequest::Mode::Save;
    choix.title = "Exporter en PDF";
    choix.filter = "Fichier PDF|*.pdf";
    // An untitled report proposes no name rather than a bare ".pdf".
    choix.defaultName = nom.empty() ? std::string() : foundation::NomFichierDepuisTexte(nom) + ".pdf";
    const std::optional<std::string> fichier = foundation::Interaction().ChooseFile(choix);
    if (!fichier) {
        return false;
    }
    // The hook is optional, and calling an empty std::function would throw.
    if (avantExport_) {
        avantExport_(report_);
    }
    if (!ExportReportPdf(report_, *fichier)) {
        foundation::Interaction().MessageDialog(
            {"Impossible d'enregistrer le fichier \"" + *fichier + "\"", foundation::DialogType::Error});
        return false;
    }
    return true;
}

} // namespace ardela::ui
