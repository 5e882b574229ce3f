#pragma once

#include <QWidget>

namespace ardela::session {
class TBase;
}

namespace ardela::ui {

// The calendar screen, reserved for the maker's shared calendar: it keeps no base and shows
// nothing, so it is connected as soon as it is made.
class TCalendrierArDeLa : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNumeroEcran = 26;

    explicit TCalendrierArDeLa(QWidget* parent = nullptr);

    void Connect(session::TBase& /*base*/) {}
    void DeConnect() {}
    bool Connected() const { return connected_; }

private:
    bool connected_ = false;
};

} // namespace ardela::ui
