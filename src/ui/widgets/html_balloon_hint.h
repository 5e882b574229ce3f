#pragma once

#include <QObject>
#include <QString>

namespace ardela::ui {

// The application's hints with simple HTML markup (bold, italic, colours, line breaks…): every
// hint is shown as rich text, and its line breaks are kept. The main program makes one; it
// watches the whole application while it lives.
class THTMLBalloonHint : public QObject {
    Q_OBJECT
public:
    THTMLBalloonHint();
    ~THTMLBalloonHint() override;

    static QString HintHtml(const QString& hint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ardela::ui
