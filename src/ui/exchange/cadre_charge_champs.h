#pragma once

// The mapping rows of one CSV file (one row per column of the file) and the error list that
// the import wizard and its rows share.

#include "exchange/import_membres/charge_champs.h"

#include <QDialog>
#include <QWidget>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;

namespace ardela::data {
class TQDMemoryTable;
}

namespace ardela::ui {

// The wizard's list of errors: each line, and the control it marks (a red frame and the line
// as its tip) until the list is cleared.
class TDialogErreur : public QDialog {
    Q_OBJECT

public:
    explicit TDialogErreur(QWidget* parent);

    void ResetErreur();
    // The line is `Erreur` itself when `TexteErreurCharge`, else the message of that code.
    void AjouteErreur(const std::string& Erreur, QWidget* Composant, bool TexteErreurCharge);
    void Clear();
    // Shown (not modal) when it holds an error.
    void Montre();
    int Count() const { return fCount; }
    QTreeWidget* Tree = nullptr;

private:
    std::vector<QWidget*> marques_;
    int fCount = 0;
};

// One mapping row.
class TFrameChargeChamp : public QWidget {
    Q_OBJECT

public:
    TFrameChargeChamp(QWidget* parent, const data::TQDMemoryTable& structureBase);

    exchange::TField_CadreChargeChamps Champ() const;
    void SetChamp(const exchange::TField_CadreChargeChamps& champ);
    exchange::TEtatLigneMapping Etat() const;
    QWidget* Controle(exchange::TControleLigne controle) const;

    QCheckBox* IValide = nullptr;
    QLabel* INomOrigine = nullptr;
    QComboBox* ITypeChamp = nullptr;
    QComboBox* INomInterneCombo = nullptr;
    QLineEdit* INomInterne = nullptr;
    QLineEdit* INomAffichage = nullptr;
    QComboBox* Itype = nullptr;
    QSpinBox* ISize = nullptr;

private:
    void TypeChampChange();
    void NomInterneComboChange();
    void ItypeChange();
    void ValideChange();

    const data::TQDMemoryTable& structureBase_;
    std::string fNomInterne;
    std::string FNomDansFichier;
};

// The rows of one file.
class TFrameChargeChamps : public QWidget {
    Q_OBJECT

public:
    TFrameChargeChamps(QWidget* parent, const data::TQDMemoryTable& structureBase,
                       std::vector<std::string> obligatoires);

    void Connect(const exchange::TMappingFichier& mapping);
    // Checks every row into the error list; true when it found errors (the list is then shown).
    bool IsInitValid(TDialogErreur& erreurs);
    exchange::TMappingFichier GetMapping() const;
    int RecordCount() const { return static_cast<int>(ListCadreChamp.size()); }
    std::vector<TFrameChargeChamp*> ListCadreChamp;

private:
    const data::TQDMemoryTable& structureBase_;
    std::vector<std::string> FListChampObligatoire;
    QWidget* contenu_ = nullptr;
};

} // namespace ardela::ui
