#pragma once

#include "ui/shell/frame_cadre_detail.h"

namespace ardela::ui {

// The calendar screen, reserved for the maker's shared calendar: it keeps no base and shows
// nothing, so it is connected as soon as it is made.
class TCalendrierArDeLa : public TFrameCadreDetail {
    Q_OBJECT
public:
    static constexpr int kNumeroEcran = 26;

    explicit TCalendrierArDeLa(QWidget* parent = nullptr);

    void Connect(session::IBaseComptable* /*Base*/,
                 const foundation::TArrayVarRec& /*InfoComplementaire*/) override
    {}
    void DeConnect(bool /*Forcee*/) override {}
};

} // namespace ardela::ui
