#pragma once

#include <QDialog>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// The dialog that asks where and under which name the current grid configuration is saved.
// Support members may also save it in the reference base for one base type or for all.
class TSauveFiltre : public QDialog {
    Q_OBJECT

public:
    TSauveFiltre(bool membreAssistance, QWidget* parent = nullptr);

    // Modal; on OK answers the place (1 reference base, 2 the whole base, 3 the user's own),
    // the base type (0 for users outside support) and the typed name.
    static bool Affiche(session::IBaseComptable& Base, int& TypeSauvegarde, int& TypeBase,
                        std::string& NomFiltre);

    // The places and base types offered, each item's data its number.
    void AjouteTypeBase(const std::string& nom, long long numero);
    int TypeSauvegarde() const;
    int TypeBase() const;
    std::string NomFiltre() const;

    QLabel* Label3 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};

} // namespace ardela::ui
