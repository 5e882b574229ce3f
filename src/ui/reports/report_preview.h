#pragma once
// The preview window of a built report: one page at a time at the chosen zoom, the page
// navigator, printing and the PDF export.
#include "session/reports/prepared_report.h"

#include <QDialog>
#include <QSize>
#include <QSizeF>

#include <functional>
#include <utility>

class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace ardela::ui {

// How the page fills the view; zmDefault is the zoom in percent.
enum class ZoomMode { zmWholePage, zmPageWidth, zmDefault };

class ReportPageView;

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // Called once the person has chosen the PDF file and before it is written, with the report
    // (the purpose of the export asked and recorded); an exception from it stops the export.
    using AvantExport = std::function<void(const session::PreparedReport&)>;

    explicit ReportPreview(session::PreparedReport Report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    void SetAvantExport(AvantExport hook) { avantExport_ = std::move(hook); }
    // Shows the button "Modifier", which closes the window for the designer.
    void SetModifiable(bool value);
    // The person pressed "Modifier".
    bool ModificationDemandee() const { return modificationDemandee_; }

    // The page shown, from 0; the page count.
    int PageCourante() const { return page_; }
    int NombrePages() const;
    // Shows that page, kept within the report.
    void AllerPage(int index);
    void PremierePage() { AllerPage(0); }
    void PagePrecedente() { AllerPage(page_ - 1); }
    void PageSuivante() { AllerPage(page_ + 1); }
    void DernierePage() { AllerPage(NombrePages() - 1); }

    ZoomMode Zoom() const { return zoom_; }
    int ZoomPourcent() const { return pourcent_; }
    // The percent is kept between kZoomMin and kZoomMax.
    void SetZoom(ZoomMode mode, int pourcent = 100);
    // Pixels per millimetre of the page shown in the view at the current zoom.
    double Echelle() const;
    // Pixels per millimetre that a zoom gives to a page of that size in a view of that size,
    // on a screen of that resolution; the page keeps a margin on each side.
    static double Echelle(ZoomMode mode, int pourcent, QSizeF pageMm, QSize vue, double dpi);

    // The print dialog, then the printing of the pages it chose.
    void Imprimer();
    // The pages (from 0) that the printer's range chooses, the page shown for "current page".
    std::pair<int, int> PagesAImprimer(const QPrinter& printer) const;
    // Prints the chosen pages; false when the printer refused them.
    bool ImprimeSur(QPrinter& printer) const;
    // The file choice, the hook, then the file; false when cancelled or not written (the person
    // is told).
    bool ExporterPdf();

    static constexpr int kZoomMin = 10;
    static constexpr int kZoomMax = 800;
    static constexpr int kMarge = 10;

    QPushButton* btnImprimer = nullptr;
    QPushButton* btnExporter = nullptr;
    QPushButton* btnModifier = nullptr;
    QComboBox* cbbZoom = nullptr;
    QPushButton* btnPremiere = nullptr;
    QPushButton* btnPrecedente = nullptr;
    QSpinBox* edPage = nullptr;
    QLabel* lblNombrePages = nullptr;
    QPushButton* btnSuivante = nullptr;
    QPushButton* btnDerniere = nullptr;
    QScrollArea* zone = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Actualise();
    void ZoomChoisi(int index);

    session::PreparedReport report_;
    AvantExport avantExport_;
    int page_ = 0;
    bool modificationDemandee_ = false;
    ZoomMode zoom_ = ZoomMode::zmDefault;
    int pourcent_ = 100;
    ReportPageView* vue_ = nullptr;
};

} // namespace ardela::ui
