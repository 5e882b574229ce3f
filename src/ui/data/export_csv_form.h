#pragma once

#include <QDialog>

#include <string>

class QCheckBox;

namespace ardela::data {
class TQDCustomDataSet;
}

namespace ardela::ui {

// "Export de table": the escapes of one CSV export and its file, then every row of a dataset.
class TExportCsvForm : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Export de table";
    static constexpr const char* kTitreFichier = "Exporter une table";
    static constexpr const char* kFiltre = "Fichier cvs|*.csv";

    // Asks the options and the file (the file dialog opens in the folder); every field of the
    // dataset is written. False when the person cancelled.
    static bool Execute(data::TQDCustomDataSet& DataSet, const std::string& Dossier,
                        QWidget* parent = nullptr);

    TExportCsvForm(std::string dossier, QWidget* parent);

    QCheckBox* CBOnlyColumn;
    QCheckBox* CBEncodeRL;
    QCheckBox* CBEncodeSP;

    // The file chosen by "OK"; empty before.
    const std::string& Fichier() const { return fichier_; }
    // "OK": the file first; without one the options stay open.
    void Valide();

private:
    std::string dossier_;
    std::string fichier_;
};

} // namespace ardela::ui
