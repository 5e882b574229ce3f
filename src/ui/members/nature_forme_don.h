#pragma once

// The small dialog in which the form and the nature of a donation are chosen, the two values a
// tax receipt states.

#include <QDialog>

class QListWidget;
class QPushButton;

namespace ardela::session {
class TSettingBase;
}

namespace ardela::ui {

class TNatureFormeDon : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kChoixIncomplet = "Vous devez sélectionez une forme et une nature de don";

    explicit TNatureFormeDon(QWidget* parent = nullptr);

    // Both lists from the reference base's constants (series 1 the forms, 2 the natures).
    void Connect(session::TSettingBase& Reglages);

    // The value of the selected item; -1 when none is selected or it is the empty value 0.
    int FormeDon() const;
    int NatureDon() const;
    // Selects the first item of that value, none for 0 or a value no item holds.
    void SetFormeDon(int Valeur);
    void SetNatureDon(int Valeur);

    // "OK": both values into the variables; the dialog closes only when both are chosen, else it
    // says so and stays.
    void Confirme();

    // The dialog on the variables, with "Annuler": true when both were chosen and confirmed; a
    // cancel leaves the variables with the values of the last "OK", if any.
    static bool ChoisirFormeNatureDon(session::TSettingBase& Reglages, int& FormeDon, int& NatureDon);

    QListWidget* LB_FormeDon = nullptr;
    QListWidget* LB_NatureDon = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

private:
    int* formeDon_ = nullptr;
    int* natureDon_ = nullptr;
};

} // namespace ardela::ui
