#pragma once

#include "ui/widgets/grid_column.h"

#include <QWidget>

#include <string>
#include <vector>

class QTableView;

namespace ardela::ui {

class TGridDataSetModel;

// A band header as drawn: its caption over the run of visible columns it holds, in the view's
// coordinates (x from the left of the table view).
struct TGridBandSpan {
    int Band = -1;
    std::string Caption;
    int Left = 0;
    int Width = 0;
};

// The row of band captions of a banded view, drawn over the column headers. It follows the
// columns' widths, moves and hiding and the horizontal scroll.
class TGridBandHeader : public QWidget {
    Q_OBJECT

public:
    TGridBandHeader(QTableView& view, const TGridDataSetModel& model, QWidget* parent = nullptr);

    void SetBands(std::vector<TGridBand> bands);
    const std::vector<TGridBand>& Bands() const { return bands_; }
    // The spans in display order; a band whose columns are apart gets one span per run.
    std::vector<TGridBandSpan> Spans() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTableView& view_;
    const TGridDataSetModel& model_;
    std::vector<TGridBand> bands_;
};

} // namespace ardela::ui
