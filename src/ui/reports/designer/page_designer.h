#pragma once
// The page of the report designer: the bands stacked down the page as they print, each under
// a strip with its name, and their objects, which the mouse selects, moves and resizes (the
// corner handle) and the arrow keys move (with Shift, resize) by one millimetre.
#include "session/reports/report_template.h"

#include <QWidget>

#include <optional>

namespace ardela::ui {

// What is selected: a band, and one of its objects or none.
struct SelectionDesigner {
    int Bande = -1;
    int Objet = -1;
    friend bool operator==(const SelectionDesigner&, const SelectionDesigner&) = default;
};

class PageDesigner : public QWidget {
    Q_OBJECT
public:
    PageDesigner(session::ReportTemplate& Modele, QWidget* parent);

    // Pixels per millimetre.
    static constexpr double kEchelle = 3.0;
    // The strip above each band, in pixels.
    static constexpr int kBandeTitre = 16;

    const SelectionDesigner& Selection() const { return selection_; }
    void Selectionne(SelectionDesigner selection);
    // The object selected, nullptr when a band alone (or nothing) is.
    session::ReportObjectDef* ObjetSelectionne();
    // The model changed elsewhere: sizes and drawing follow it.
    void Actualise();

    // Where the band's top-left corner stands on the widget, in pixels.
    QPointF OrigineBande(int bande) const;
    // An object's rectangle on the widget, in pixels.
    QRectF RectangleObjet(int bande, int objet) const;
    // Moves (or, with Redimensionne, resizes) the selected object by that many millimetres.
    void Deplace(double dx, double dy, bool Redimensionne);
    // The sizes a move or a resize sets are numbers from then on, no longer script calls.
    void FixeTaillesDeplacees(bool Redimensionne);

signals:
    void SelectionChangee();
    // An object moved or changed size.
    void Modifie();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<SelectionDesigner> Touche(QPointF point) const;

    session::ReportTemplate& modele_;
    SelectionDesigner selection_;
    // While the mouse drags: where it started and the object's place then.
    bool glisse_ = false;
    bool redimensionne_ = false;
    QPointF depart_;
    QRectF origine_;
};

} // namespace ardela::ui
