/*
 * Asks for the options and the destination of a CSV export, then writes the dataset. Execute runs
 * the dialog modally; its OK button calls Valide, which accepts only once a file has been chosen.
 * Execute then copies the checkboxes into the encoding settings and lets TExportCSV write the file
 * while a progress window follows it.
 */
#include "ui/data/export_csv_form.h"

#include "data/csv/export_csv.h"
#include "foundation/messages/interaction.h"
#include "ui/foundation/form_progress.h"
#include "ui/foundation/run_handler.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

namespace ardela::ui {

TExportCsvForm::TExportCsvForm(std::string dossier, QWidget* parent)
    : QDialog(parent), dossier_(std::move(dossier))
{
    setWindowTitle(QString::fromUtf8(kCaption));
    setObjectName("ExportCsvForm");
    auto* disposition = new QVBoxLayout(this);
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* cases = new QVBoxLayout(options);
    CBOnlyColumn = new QCheckBox(QStringLiteral("Exporter uniquement les colonnes visibles"), options);
    CBEncodeRL = new QCheckBox(QStringLiteral("Remplacer les retours à la ligne par %RL%"), options);
    CBEncodeSP = new QCheckBox(QStringLiteral("Remplacer le séparateur par %SP%"), options);
    for (auto* boite : {CBOnlyColumn, CBEncodeRL, CBEncodeSP}) {
        boite->setChecked(true);
        cases->addWidget(boite);
    }
    disposition->addWidget(options);
    auto* boutons = new QDialogButtonBox(this);
    auto* ok = boutons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    boutons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole);
    disposition->addWidget(boutons);
    connect(boutons, &QDialogButtonBox::accepted, this, Guarded([this] { Valide(); }));
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Leaving the file chooser without a choice returns without accept, so the options stay as they
// were set.
void TExportCsvForm::Valide()
{
    const auto choisi = foundation::Interaction().ChooseFile(
        {foundation::FileChoiceRequest::Mode::Save,
         kTitreFichier,
         kFiltre,
         dossier_,
         {},
         [](const std::string& nom) {
             // Accepts a name only when its folder exists. A bare name such as "table.csv" has an
             // empty parent path and fails the test.
             return std::filesystem::is_directory(std::filesystem::path(nom).parent_path());
         }});
    if (!choisi) {
        return;
    }
    std::filesystem::path fichier(*choisi);
    // Only a name without extension is completed: "clients" becomes "clients.csv", while
    // "clients.txt" is kept.
    if (fichier.extension().empty()) {
        fichier += ".csv";
    }
    fichier_ = fichier.string();
    accept();
}

bool TExportCsvForm::Execute(data::TQDCustomDataSet& DataSet, const std::string& Dossier, QWidget* parent)
{
    TExportCsvForm dialogue(Dossier, parent);
    // a dataset has no hidden columns: every field goes
    dialogue.CBOnlyColumn->setChecked(false);
    // Shown unticked and locked, as its state is not read below.
    dialogue.CBOnlyColumn->setEnabled(false);
    if (dialogue.exec() != QDialog::Accepted) {
        return false;
    }
    data::TEncodingCSV format;
    format.EncodeRL = dialogue.CBEncodeRL->isChecked();
    format.EncodeSP = dialogue.CBEncodeSP->isChecked();
    data::TExportCSV writer(DataSet);
    // The writer receives a pointer to a local, so format must live until SaveToFile has returned.
    writer.EncodingCSV = &format;
    TFormProgress progression(parent);
    progression.SetTitre(QStringLiteral("Exportation de la table"));
    // The callback holds progression by reference, which is valid because the writing takes place
    // within this scope.
    writer.OnProgress = [&progression](int position, int maximum, const std::string& msg) {
        progression.ProgressEvent(position, maximum, msg);
    };
    // Fichier is filled by now, since Valide sets it just before accepting the dialog.
    writer.SaveToFile(dialogue.Fichier());
    return true;
}

} // namespace ardela::ui
