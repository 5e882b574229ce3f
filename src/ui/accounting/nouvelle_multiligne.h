#pragma once

// The dialog that asks which kind of multi-line entry to create.

#include "foundation/core/ardela_consts.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QRadioButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TNouvelleMultiLigne : public QDialog {
    Q_OBJECT
public:
    // The radios in the form's order, the kind each one gives.
    static const std::vector<foundation::TMultiLigneType>& Ordre();

    // Each kind of Offerts enabled; "Recopier les montants des saisies" ticked from the base's copy
    // settings.
    TNouvelleMultiLigne(session::IBaseComptable& Base, const std::string& Libelle,
                        foundation::TMultiLigneTypeOption Offerts, QWidget* parent = nullptr);

    // The first ticked radio in the form's order, classic when none is.
    foundation::TMultiLigneType Choix() const;
    // After "VALIDER": a duplicate writes the copy of the amounts back into the copy settings.
    void Enregistre();

    // The dialog shown modally; false when cancelled.
    static bool ChoisieMultiligne(session::IBaseComptable& Base, const std::string& Libelle,
                                  foundation::TMultiLigneType& Type,
                                  foundation::TMultiLigneTypeOption Offerts, QWidget* parent = nullptr);

    std::vector<QRadioButton*> Radios;
    QCheckBox* CBRecopierMontant = nullptr;

private:
    session::IBaseComptable& base_;
};

} // namespace ardela::ui
