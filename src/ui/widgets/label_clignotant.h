#pragma once

#include <QLabel>
#include <QTimer>

namespace ardela::ui {

// A label that blinks while it is shown and blinking is on: its text fades in and out every
// half second, its place kept in the layout.
class TLabelClignotant : public QLabel {
    Q_OBJECT
public:
    explicit TLabelClignotant(const QString& texte, QWidget* parent = nullptr);

    bool Clignote() const { return timer_.isActive(); }
    void SetClignote(bool value);
    // The text is drawn in this phase of the blinking.
    bool Allume() const { return allume_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QTimer timer_;
    bool allume_ = true;
    bool demande_ = false;
};

} // namespace ardela::ui
