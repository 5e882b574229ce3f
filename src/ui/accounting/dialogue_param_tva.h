#pragma once

// The VAT accounts that the VAT lines of the multi-line edit screen use.

#include "session/config/config_keys.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QComboBox;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

class TDialogueParamTVA : public QDialog {
    Q_OBJECT
public:
    // Each combo with the terminal accounts of its pattern in the exercise, then the stored
    // settings shown.
    TDialogueParamTVA(session::IBaseComptable& Base, QWidget* parent = nullptr);
    ~TDialogueParamTVA() override;

    // The first item that begins with the account, whatever the case; -1 for none.
    static int IndexCompte(const std::vector<std::string>& Items, const std::string& Compte);
    // The account of an item: its text up to the first ":", trimmed; empty without one.
    static std::string CompteDe(const std::string& Texte);

    const session::TTVAConfig& TVA() const { return *fTVA; }
    void SetTVA(std::unique_ptr<session::TTVAConfig> Valeur);
    // "Valider": the combos into the settings, stored for the user in the exercise.
    void Valider();

    static void Execute(session::IBaseComptable& Base, QWidget* parent = nullptr);

    QComboBox* cbbVenteFrance = nullptr;
    QComboBox* cbbAchatFrance = nullptr;
    QComboBox* cbbAchatEuropeCredit = nullptr;
    QComboBox* cbbAchatEuropeDebit = nullptr;
    QComboBox* cbbAchatMondeCredit = nullptr;
    QComboBox* cbbAchatMondeDebit = nullptr;

private:
    struct Champ;
    std::vector<Champ> Champs() const;

    session::IBaseComptable& base_;
    std::unique_ptr<session::TTVAConfig> fTVA;
};

} // namespace ardela::ui
