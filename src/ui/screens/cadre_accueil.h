#pragma once

// The home screen as the main window hosts it: the published messages of the reference base
// for the open base's type and the user's rights.

#include "ui/shell/frame_cadre_detail.h"

namespace ardela::ui {

class TFrameAccueil;

class TCadreAccueil : public TFrameCadreDetail {
    Q_OBJECT
public:
    explicit TCadreAccueil(QWidget* owner = nullptr);

    void Connect(session::IBaseComptable* Base, const foundation::TArrayVarRec& InfoComplementaire) override;
    void DeConnect(bool Forcee) override;

    TFrameAccueil& Accueil() const { return *accueil_; }

private:
    TFrameAccueil* accueil_;
};

} // namespace ardela::ui
