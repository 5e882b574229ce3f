/*
 * Draws the bands of a report template and edits the objects on them by mouse and keyboard. The
 * widget keeps no copy: it changes the caller's template in place through modele_, which must
 * outlive it, and code that changes the template elsewhere calls Actualise afterwards.
 * OrigineBande converts a band's place to pixels, and drawing, hit testing and dragging all rely
 * on it, so that what is seen and what is clicked agree. The selection is a pair of indices,
 * checked again by Actualise. A drag runs from press to release and is computed from the rectangle
 * recorded at the press.
 */
#include "ui/reports/designer/page_designer.h"

#include "ui/reports/report_painter.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ardela::ui {

namespace {

// Both in pixels of the widget: the border around the page, and the side of the square drawn as
// resize handle.
constexpr int kMarge = 10;
constexpr double kPoignee = 6;
// the reader's bounds of a place or a size
constexpr double kMaxMm = 2000;

// Rounds to a tenth of a millimetre, then clamps: 12.34 gives 12.3 and 2500 gives 2000.
double Arrondi(double mm)
{
    return std::clamp(std::round(mm * 10) / 10, -kMaxMm, kMaxMm);
}

} // namespace

PageDesigner::PageDesigner(session::ReportTemplate& Modele, QWidget* parent)
    : QWidget(parent), modele_(Modele)
{
    setObjectName(QStringLiteral("PageDesigner"));
    // Arrow keys reach the widget only if it can hold the focus.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    Actualise();
}

void PageDesigner::Actualise()
{
    // Two bands of 20 and 50 mm give 20 + (16 + 60) + (16 + 150) = 262 pixels. The widget is never
    // less than 200 high.
    double hauteur = kMarge * 2;
    for (const auto& band : modele_.Bands) {
        hauteur += kBandeTitre + band.Height * kEchelle;
    }
    setFixedSize(static_cast<int>(modele_.PageWidth * kEchelle) + 2 * kMarge,
                 std::max(static_cast<int>(hauteur), 200));
    // Indices left over from a removed band or object would read past the vectors, so the
    // selection is emptied. The casts to int matter: against an unsigned size, the Objet of -1
    // that stands for a band alone would compare as past the end.
    if (selection_.Bande >= static_cast<int>(modele_.Bands.size()) ||
        (selection_.Bande >= 0 &&
         selection_.Objet >= static_cast<int>(modele_.Bands[selection_.Bande].Objects.size()))) {
        selection_ = {};
        emit SelectionChangee();
    }
    update();
}

// The point lies below the band's own strip, and x includes the left margin. After a first band of
// 20 mm, the second starts at 10 + (16 + 60) + 16 = 102 pixels.
QPointF PageDesigner::OrigineBande(int bande) const
{
    double y = kMarge;
    for (int i = 0; i < bande; ++i) {
        y += kBandeTitre + modele_.Bands[i].Height * kEchelle;
    }
    return {kMarge + modele_.LeftMargin * kEchelle, y + kBandeTitre};
}

// A negative Width or Height is turned round, so bottomRight is the lower right corner on screen,
// where the handle sits.
QRectF PageDesigner::RectangleObjet(int bande, int objet) const
{
    const auto& o = modele_.Bands[bande].Objects[objet].Object;
    const QPointF origine = OrigineBande(bande);
    return QRectF(origine.x() + o.Left * kEchelle, origine.y() + o.Top * kEchelle, o.Width * kEchelle,
                  o.Height * kEchelle)
        .normalized();
}

// An unchanged selection emits nothing, so a listener that sets the same selection again does not
// loop. The indices are not checked here: they must exist in the template, or be -1.
void PageDesigner::Selectionne(SelectionDesigner selection)
{
    if (selection == selection_) {
        return;
    }
    selection_ = selection;
    update();
    emit SelectionChangee();
}

// The pointer goes into the template's own vector, so it must not be kept once bands or objects
// are added or removed.
session::ReportObjectDef* PageDesigner::ObjetSelectionne()
{
    if (selection_.Bande < 0 || selection_.Objet < 0) {
        return nullptr;
    }
    return &modele_.Bands[selection_.Bande].Objects[selection_.Objet];
}

void PageDesigner::FixeTaillesDeplacees(bool Redimensionne)
{
    // Only the pair about to change is passed on: a move names Left and Top, a resize Width and
    // Height. An object must be selected.
    if (Redimensionne) {
        session::FixeGeometrie(modele_, selection_.Bande, selection_.Objet, {"Width", "Height"});
    } else {
        session::FixeGeometrie(modele_, selection_.Bande, selection_.Objet, {"Left", "Top"});
    }
}

void PageDesigner::Deplace(double dx, double dy, bool Redimensionne)
{
    auto* objet = ObjetSelectionne();
    if (objet == nullptr) {
        return;
    }
    auto& o = objet->Object;
    FixeTaillesDeplacees(Redimensionne);
    if (Redimensionne) {
        // A size stops at zero, so 0.5 mm less 1 gives 0, whereas a place may go negative.
        o.Width = std::max(0.0, Arrondi(o.Width + dx));
        o.Height = std::max(0.0, Arrondi(o.Height + dy));
    } else {
        o.Left = Arrondi(o.Left + dx);
        o.Top = Arrondi(o.Top + dy);
    }
    update();
    emit Modifie();
}

std::optional<SelectionDesigner> PageDesigner::Touche(QPointF point) const
{
    // All objects are tried before any band, so an object that overflows onto the next band is
    // still found there.
    for (int b = 0; b < static_cast<int>(modele_.Bands.size()); ++b) {
        // the last drawn is on top
        for (int o = static_cast<int>(modele_.Bands[b].Objects.size()) - 1; o >= 0; --o) {
            // The two extra pixels on each side make a line of no height or width possible to
            // click.
            if (RectangleObjet(b, o).adjusted(-2, -2, 2, 2).contains(point)) {
                return SelectionDesigner{b, o};
            }
        }
    }
    for (int b = 0; b < static_cast<int>(modele_.Bands.size()); ++b) {
        const QPointF origine = OrigineBande(b);
        const QRectF zone(kMarge, origine.y() - kBandeTitre, modele_.PageWidth * kEchelle,
                          kBandeTitre + modele_.Bands[b].Height * kEchelle);
        if (zone.contains(point)) {
            return SelectionDesigner{b, -1};
        }
    }
    return std::nullopt;
}

void PageDesigner::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().dark());
    const double largeur = modele_.PageWidth * kEchelle;
    painter.fillRect(QRectF(kMarge, kMarge, largeur, height() - 2 * kMarge), Qt::white);
    for (int b = 0; b < static_cast<int>(modele_.Bands.size()); ++b) {
        const auto& band = modele_.Bands[b];
        const QPointF origine = OrigineBande(b);
        const QRectF titre(kMarge, origine.y() - kBandeTitre, largeur, kBandeTitre);
        const bool choisie = selection_.Bande == b;
        painter.fillRect(titre, choisie ? QColor(255, 220, 150) : QColor(220, 228, 240));
        QString nom = QString::fromLatin1(session::NomBande(band.Kind));
        if (!band.DataSet.empty()) {
            nom += QStringLiteral(" : ") + QString::fromStdString(band.DataSet);
        }
        if (!band.Condition.empty()) {
            nom += QStringLiteral(" (") + QString::fromStdString(band.Condition) + QStringLiteral(")");
        }
        painter.setPen(Qt::black);
        painter.drawText(titre.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, nom);
        painter.setPen(QPen(QColor(180, 180, 180), 1, Qt::DotLine));
        painter.drawLine(QPointF(kMarge, origine.y() + band.Height * kEchelle),
                         QPointF(kMarge + largeur, origine.y() + band.Height * kEchelle));
        // The band is wrapped as a small page so that the painter of finished reports draws it
        // too. Its objects are placed relative to the band, hence the translation, which is undone
        // before the dashed outlines because RectangleObjet already gives widget coordinates.
        session::ReportPage page;
        page.Width = modele_.PageWidth;
        page.Height = band.Height;
        for (const auto& objet : band.Objects) {
            page.Objects.push_back(objet.Object);
        }
        painter.save();
        painter.translate(origine);
        PaintReportPage(painter, page, kEchelle);
        painter.restore();
        painter.setPen(QPen(QColor(200, 200, 200), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        for (int o = 0; o < static_cast<int>(band.Objects.size()); ++o) {
            painter.drawRect(RectangleObjet(b, o));
        }
    }
    // Drawn after all the bands, so that no later band covers the selection.
    if (selection_.Bande >= 0 && selection_.Objet >= 0) {
        const QRectF r = RectangleObjet(selection_.Bande, selection_.Objet);
        painter.setPen(QPen(QColor(0, 90, 200), 1.5));
        painter.drawRect(r);
        painter.fillRect(QRectF(r.bottomRight() - QPointF(kPoignee, kPoignee), QSizeF(kPoignee, kPoignee)),
                         QColor(0, 90, 200));
    }
}

void PageDesigner::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const QPointF point = event->position();
    // A click outside every object and band empties the selection.
    Selectionne(Touche(point).value_or(SelectionDesigner{}));
    if (ObjetSelectionne() == nullptr) {
        return;
    }
    origine_ = RectangleObjet(selection_.Bande, selection_.Objet);
    // The zone that grabs is twice the side of the handle drawn. With a corner at (100, 50) the
    // handle fills 94 to 100 by 44 to 50 and the zone reaches 106 by 56, though Touche finds the
    // object only up to 2 pixels beyond its edge.
    const QRectF poignee(origine_.bottomRight() - QPointF(kPoignee, kPoignee),
                         QSizeF(kPoignee, kPoignee) * 2);
    redimensionne_ = poignee.contains(point);
    glisse_ = true;
    depart_ = point;
}

void PageDesigner::mouseMoveEvent(QMouseEvent* event)
{
    auto* objet = ObjetSelectionne();
    if (!glisse_ || objet == nullptr) {
        return;
    }
    // The distance is taken from the press, not from the previous move, so rounding does not add
    // up along the drag. Ten pixels are 3.33 mm: an object that started at 20 goes to 23.3.
    const QPointF ecart = (event->position() - depart_) / kEchelle;
    const QPointF origine = OrigineBande(selection_.Bande);
    auto& o = objet->Object;
    FixeTaillesDeplacees(redimensionne_);
    if (redimensionne_) {
        o.Width = std::max(0.0, Arrondi(origine_.width() / kEchelle + ecart.x()));
        o.Height = std::max(0.0, Arrondi(origine_.height() / kEchelle + ecart.y()));
    } else {
        // origine_ is in widget pixels, so the band's origin is taken off before converting back
        // to millimetres within the band.
        o.Left = Arrondi((origine_.left() - origine.x()) / kEchelle + ecart.x());
        o.Top = Arrondi((origine_.top() - origine.y()) / kEchelle + ecart.y());
    }
    update();
    emit Modifie();
}

void PageDesigner::mouseReleaseEvent(QMouseEvent* /*event*/)
{
    glisse_ = false;
    redimensionne_ = false;
}

void PageDesigner::keyPressEvent(QKeyEvent* event)
{
    const bool taille = (event->modifiers() & Qt::ShiftModifier) != 0;
    switch (event->key()) {
    case Qt::Key_Left:
        Deplace(-1, 0, taille);
        break;
    case Qt::Key_Right:
        Deplace(1, 0, taille);
        break;
    case Qt::Key_Up:
        Deplace(0, -1, taille);
        break;
    case Qt::Key_Down:
        Deplace(0, 1, taille);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Arrows are consumed even when no object is selected and Deplace did nothing; other keys go
    // to the base class, which lets them pass to the parent.
    event->accept();
}

} // namespace ardela::ui
