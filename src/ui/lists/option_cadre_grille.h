#pragma once
// The options of a list: the reports used for the envelopes and the labels of its rows.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLineEdit;
class QPushButton;

namespace ardela::session {
class IBaseComptable;
}

namespace ardela::ui {

enum class TTypeEtat : std::uint8_t { te_Famille, te_Personne, te_Groupe };

class TOptionCadreGrille : public QDialog {
    Q_OBJECT

public:
    explicit TOptionCadreGrille(QWidget* AOwner);

    session::IBaseComptable* Base() const { return FBase; }
    void SetBase(session::IBaseComptable* value) { FBase = value; }
    TTypeEtat TypeEtat() const { return FTypeEtat; }
    void SetTypeEtat(TTypeEtat value) { FTypeEtat = value; }

    // Setting a code also shows the full name of its report, empty when there is none.
    const std::string& CoderEtatEnveloppe() const { return FcoderEnveloppe; }
    void SetCoderEtatEnveloppe(const std::string& value);
    const std::string& CoderEtatEtiquette() const { return FCoderEtiquette; }
    void SetCoderEtatEtiquette(const std::string& value);
    std::string EtatEnveloppe() const;
    std::string EtatEtiquette() const;

    // The default report of the dialog's kind in place of the chosen one.
    void RestaureEnveloppe();
    void RestaureEtiquette();

    // The report chooser: takes the full name and the code, true on OK. Until one is given the
    // "Parcourir" buttons are not shown.
    using TChoisirEtat =
        std::function<bool(session::IBaseComptable&, std::string& FullName, std::string& Code)>;
    void SetChoisirEtat(TChoisirEtat value);

    QLineEdit* FichierEnveloppe = nullptr;
    QLineEdit* FichierEtiquette = nullptr;
    QPushButton* ParcourirEnveloppe = nullptr;
    QPushButton* ParcourirEtiquette = nullptr;
    QPushButton* DefautEnveloppe = nullptr;
    QPushButton* DefautEtiquette = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

private:
    void Parcourir(std::string& code, QLineEdit& edit);
    std::string Defaut(bool enveloppe) const;
    std::string NomComplet(const std::string& code) const;

    std::string FcoderEnveloppe;
    std::string FCoderEtiquette;
    session::IBaseComptable* FBase = nullptr;
    TTypeEtat FTypeEtat = TTypeEtat::te_Famille;
    TChoisirEtat choisirEtat_;
};

} // namespace ardela::ui
