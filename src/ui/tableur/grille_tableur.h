#pragma once

// The spreadsheet control of the user spreadsheets: the cells of a workbook's sheets in a table
// view, with one tab per sheet, the cell formats of its context menu (number, currency, bold,
// alignment), column widths by the header, and the printing of a sheet's print area.

#include "reports/tableur/classeur.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QMenu;
class QPagedPaintDevice;
class QTabBar;
class QTableView;

namespace ardela::ui {

class ModeleFeuille : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ModeleFeuille(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetFeuille(reports::Feuille* feuille);
    reports::Feuille* Feuille() const { return feuille_; }
    // Every cell shown again, after a recalculation.
    void Rafraichit();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // What a person typed in a cell; the control recalculates the workbook.
    std::function<void()> OnSaisie;

private:
    // The rows and columns offered; a sheet shown grows and never shrinks.
    std::pair<int, int> Dimensions() const;

    reports::Feuille* feuille_ = nullptr;
    int lignes_ = 0;
    int colonnes_ = 0;
};

class TGrilleTableur : public QWidget {
    Q_OBJECT
public:
    explicit TGrilleTableur(QWidget* parent = nullptr);

    // The workbook shown, and the functions of its formulas; the control keeps neither.
    void SetClasseur(reports::Classeur* classeur, const reports::RepertoireFonctions* fonctions);
    reports::Classeur* Classeur() const { return classeur_; }
    // The sheets' tabs and widths from the workbook, after it was replaced.
    void Recharge();
    // Every formula evaluated again and shown.
    void Recalcule();
    reports::Feuille* FeuilleActive() const;
    int CelluleLigne() const;
    int CelluleColonne() const;
    void SetCelluleActive(int ligne, int colonne);
    // The selected rectangle of the active sheet; none without selection.
    std::optional<reports::Plage> Selection() const;
    // Sets what a cell holds as a person types it.
    void Saisit(int ligne, int colonne, const std::string& saisie);
    // The format of the selected cells changed by `change`.
    void ChangeFormat(const std::function<void(reports::FormatCellule&)>& change);

    QTableView* Vue() const { return vue_; }
    QTabBar* Onglets() const { return onglets_; }

    // Called before every recalculation (the account functions refresh their cache there).
    std::function<void()> AvantRecalcul;

signals:
    void DonneesModifiees();
    void CelluleActiveChangee(int ligne, int colonne);

private:
    void ChangeFeuille(int index);
    void AppliqueLargeurs();
    void MenuContextuel(const QPoint& position);

    reports::Classeur* classeur_ = nullptr;
    const reports::RepertoireFonctions* fonctions_ = nullptr;
    ModeleFeuille* modele_;
    QTableView* vue_;
    QTabBar* onglets_;
    bool chargement_ = false;
};

// The print area of the sheet (else the cells it holds) on pages: columns by their widths,
// shrunk to the page's width, lines spread over as many pages as they need.
void DessineFeuille(const reports::Feuille& feuille, QPagedPaintDevice& device);

} // namespace ardela::ui
