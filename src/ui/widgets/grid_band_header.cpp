/*
 * Paints a row of band captions above a table view's columns, merging neighbouring columns of the
 * same band into one span. SetBands stores the bands and shows the widget only when there are
 * some; each paint then calls Spans, which reads the view's header and the model's columns afresh,
 * so no geometry is cached and the signals connected in the constructor only ask for a repaint.
 * The view and the model are held by reference and must stay alive while the widget can paint.
 */
#include "ui/widgets/grid_band_header.h"

#include "ui/widgets/grid_dataset_model.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTableView>

namespace ardela::ui {

TGridBandHeader::TGridBandHeader(QTableView& view, const TGridDataSetModel& model, QWidget* parent)
    : QWidget(parent), view_(view), model_(model)
{
    setObjectName("BandHeader");
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QHeaderView* header = view_.horizontalHeader();
    const auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(header, &QHeaderView::sectionCountChanged, this, repaint);
    connect(view_.horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    hide();
}

void TGridBandHeader::SetBands(std::vector<TGridBand> bands)
{
    bands_ = std::move(bands);
    setVisible(!bands_.empty());
    update();
}

std::vector<TGridBandSpan> TGridBandHeader::Spans() const
{
    std::vector<TGridBandSpan> spans;
    const QHeaderView* header = view_.horizontalHeader();
    const TGridColumns& columns = model_.Columns();
    // Section positions start at the header's viewport, so the frame and a visible row header are
    // added: with a frame of 1 and a row header of 20, a section at 0 is drawn at x 21.
    const int origin =
        view_.frameWidth() + (view_.verticalHeader()->isVisible() ? view_.verticalHeader()->width() : 0);
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical) || logical >= static_cast<int>(columns.size())) {
            continue;
        }
        const int band = columns[static_cast<std::size_t>(logical)].Band;
        if (band < 0 || band >= static_cast<int>(bands_.size()) ||
            !bands_[static_cast<std::size_t>(band)].Visible) {
            continue;
        }
        const int left = origin + header->sectionViewportPosition(logical);
        const int width = header->sectionSize(logical);
        // A span grows only while the next section touches it: left 21 and width 100 take in a
        // section at 121. A hidden section has no width and does not split a run.
        if (!spans.empty() && spans.back().Band == band && spans.back().Left + spans.back().Width == left) {
            spans.back().Width += width;
            continue;
        }
        spans.push_back({band, bands_[static_cast<std::size_t>(band)].Caption, left, width});
    }
    return spans;
}

QSize TGridBandHeader::sizeHint() const
{
    return {QWidget::sizeHint().width(), view_.horizontalHeader()->sizeHint().height()};
}

void TGridBandHeader::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    for (const TGridBandSpan& span : Spans()) {
        QStyleOptionHeader option;
        option.initFrom(this);
        option.rect = QRect(span.Left, 0, span.Width, height());
        option.text = QString::fromStdString(span.Caption);
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
}

} // namespace ardela::ui
