#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

// "Informations liées à l'application du RGPD": what a user must keep in mind when he writes
// about the members, the consent duration of the base and the colours of the GDPR classes of
// the entry fields.
class TEcranInfoRGPD : public QDialog {
    Q_OBJECT
public:
    TEcranInfoRGPD(session::IBaseComptable& Base, QWidget* parent = nullptr);

    // Shows the screen modally for the open base.
    static void Affiche(session::IBaseComptable& Base, QWidget* parent = nullptr);

    // The sixteen lines of the memo, the consent duration in place.
    static std::vector<std::string> Lignes(std::int64_t DureeConsentement);

    QPlainTextEdit* JvMemo1 = nullptr;
    QWidget* pnlCouleurObligatoire = nullptr;
    QWidget* pnlCouleurNominative = nullptr;
    QWidget* pnlCouleurNominativeObligatoire = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* btnFermer = nullptr;
};

} // namespace ardela::ui
