#pragma once
// The envelope and label format wizards: a first page to choose a format of the base, a second to
// customise it, save it under a name and print a test; what is chosen becomes the open base's
// current envelope or label values, which its reports read.
#include "session/reports/formats_impression.h"

#include <QWizard>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace ardela::ui {

// The paper codes of the envelope list: the current printer's sizes but the custom one, sorted by
// name, then "Personnalisé" (256), then the lines of "FormatPapier.ini" ("code name") not yet
// listed. Connu: the printer knows the size.
struct PapierListe {
    int Code;
    std::string Nom;
    bool Connu;
};
std::vector<PapierListe> ListePapiers(const std::vector<PapierListe>& Imprimante,
                                      const std::string& FormatPapier);
// The sizes of the default printer, by their printer paper codes.
std::vector<PapierListe> PapiersImprimante();

class TAssistEnveloppes : public QWizard {
    Q_OBJECT
public:
    TAssistEnveloppes(session::IBaseComptable& Base, QWidget* parent = nullptr);
    ~TAssistEnveloppes() override;

    // The selected format into the base's current envelope values.
    void ChargeParametreDefaut();
    // What the buttons do, callable from tests.
    void Personnaliser();
    void Enregistrer();
    void Effacer();
    void Reseter();
    void Tester();
    // The edited values as the test print takes them.
    session::TParametresEnveloppe Edites() const;

    QListWidget* FormatEnveloppe = nullptr;
    QPushButton* BoutonEffacer = nullptr;
    QLineEdit* Nom = nullptr;
    QComboBox* PaperSizeCB = nullptr;
    QSpinBox* FontSize = nullptr;
    QCheckBox* SGLogo = nullptr;
    QCheckBox* SGAdresseAssos = nullptr;
    // L1 L2 L3 L4 of the logo, L1 L2 L5 L4 of the address, A1 to A4.
    std::vector<QDoubleSpinBox*> Logo;
    std::vector<QDoubleSpinBox*> Adresse;
    std::vector<QDoubleSpinBox*> Destinataire;

    // Loads the format on OK, then writes the base's formats back with the one used last.
    void done(int result) override;

protected:
    bool validateCurrentPage() override;

private:
    void Remplit(const std::string& Selection);
    void AppliqueSelection();
    void Miroir(int Champ, bool DepuisLogo);
    void MetAJourImage();

    session::IBaseComptable& FBase;
    std::unique_ptr<session::TFormatsBase> formats_;
    bool FOnChangeValue = false;
    QWidget* image_ = nullptr;
};

class TAssistEtiquettes : public QWizard {
    Q_OBJECT
public:
    TAssistEtiquettes(session::IBaseComptable& Base, QWidget* parent = nullptr);
    ~TAssistEtiquettes() override;

    void ChargeParametreDefaut();
    void Personnaliser();
    void Enregistrer();
    void Reseter();
    void Tester();
    session::TParametresEtiquette Edites() const;

    QListWidget* FormatEtiquette = nullptr;
    QLineEdit* Nom = nullptr;
    // M1 M2 M3 M4 NBC NBH L H Z1 Z2 FontSize.
    std::vector<QDoubleSpinBox*> Champs;

    // Loads the format on OK, then writes the base's formats back with the one used last.
    void done(int result) override;

protected:
    bool validateCurrentPage() override;

private:
    void Remplit(const std::string& Selection);

    session::IBaseComptable& FBase;
    std::unique_ptr<session::TFormatsBase> formats_;
    QWidget* image_ = nullptr;
};

// Installs the wizards that the reports run while no format is chosen, for its lifetime.
class AssistantsFormatsQt {
public:
    AssistantsFormatsQt();
    ~AssistantsFormatsQt();
    AssistantsFormatsQt(const AssistantsFormatsQt&) = delete;
    AssistantsFormatsQt& operator=(const AssistantsFormatsQt&) = delete;

private:
    session::TParametresImpression::TAssistant previous_;
};

} // namespace ardela::ui
