/*
 * Lets the user pick a report from a tree with two roots, the server's store and the user's own.
 * The constructor lays out only the buttons; the tree and its stores are built at the first show,
 * so the base and the panel mode must be set before then. The dialog owns both stores and the tree
 * works on plain pointers to them. The selection is read back as a full name and as a code whose
 * first letter tells the store.
 */
#include "ui/reports/select_fast_report_etat.h"

#include "foundation/files/disk_file_provider.h"
#include "foundation/text/text_extract.h"
#include "session/reports/disk_serveur_etat_provider.h"
#include "session/reports/report_tree.h"
#include "session/roles/role_comptable.h"
#include "session/roles/role_etats.h"
#include "ui/reports/cadre_tree_report.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardela::ui {

TSelectFastReportEtat::TSelectFastReportEtat(QWidget* AOwner) : QDialog(AOwner)
{
    setWindowTitle(QStringLiteral("Choisir un état"));
    auto* colonne = new QVBoxLayout(this);
    auto* Panel1 = new QWidget(this);
    auto* boutons = new QHBoxLayout(Panel1);
    boutons->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), Panel1);
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Annuler"), Panel1);
    boutons->addWidget(OKBtn);
    boutons->addWidget(CancelBtn);
    colonne->addWidget(Panel1);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 520);
}

// The tree goes before the stores it shows.
TSelectFastReportEtat::~TSelectFastReportEtat()
{
    // Left to Qt, this child would be deleted in the base class destructor, after the unique_ptr
    // members had already freed the stores. The pointer is null if the tree was never built, and
    // deleting null does nothing.
    delete FCadreTreeReport;
}

void TSelectFastReportEtat::showEvent(QShowEvent* event)
{
    if (FCadreTreeReport == nullptr) {
        FormShow();
    }
    QDialog::showEvent(event);
}

void TSelectFastReportEtat::FormShow()
{
    // Without a base nothing is built, and a later show tries again; a second call keeps the
    // existing tree.
    if (FBase == nullptr || FCadreTreeReport != nullptr) {
        return;
    }
    FCadreTreeReport = new TCadreTreeReport(this);
    FCadreTreeReport->SetBase(FBase);
    // Puts the tree above the button row and gives it the spare height. The cast relies on the
    // constructor having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, FCadreTreeReport, 1);
    serveur_ = FBase->Etats().ExtractReportDefautServeur();
    FCadreTreeReport->SetRacineEtatDefautServeur(serveur_.get());
    utilisateur_ = session::MagasinUtilisateur(FBase->Etats());
    FCadreTreeReport->SetRacineMesEtat(utilisateur_.get());
    FCadreTreeReport->SetModeSansPanneau(fModeSansPanneau);
    // Sorted last, once both roots are in place.
    FCadreTreeReport->TrieArbre();
}

std::string TSelectFastReportEtat::ExpandFileName() const
{
    const auto* noeud = FCadreTreeReport != nullptr ? FCadreTreeReport->SelectedNode() : nullptr;
    return noeud != nullptr ? noeud->fichier : std::string();
}

// Cuts the root's path off the selected node's. With a user root "/etats", the node
// "/etats/Dons/a" gives "P\Dons\a"; a node of the server's store keeps its separators after "L". A
// selected root gives the letter alone.
std::string TSelectFastReportEtat::CodeFileName() const
{
    const auto* noeud = FCadreTreeReport != nullptr ? FCadreTreeReport->SelectedNode() : nullptr;
    if (noeud == nullptr) {
        return {};
    }
    const auto* racine = FCadreTreeReport->RacineSelection();
    // The min keeps the start within the string, as substr throws when it lies past the end.
    const std::string relatif =
        noeud->fichier.substr(std::min(racine->fichier.size(), noeud->fichier.size()));
    if (noeud->Provider == utilisateur_.get()) {
        // codes carry the separator of the server's store, whatever the disk's
        return "P" + foundation::ReplaceAll(relatif, utilisateur_->PathDelim(), "\\");
    }
    if (noeud->Provider == serveur_.get()) {
        return "L" + relatif;
    }
    return {};
}

// OK with nothing selected also answers true and leaves both strings empty, so a caller has to
// test them.
bool ChoisirEtatFastReport(session::IBaseComptable& Base, std::string& FullName, std::string& Code)
{
    TSelectFastReportEtat dialogue(QApplication::activeWindow());
    dialogue.SetBase(&Base);
    dialogue.SetModeSansPanneau(true);
    if (dialogue.exec() != QDialog::Accepted) {
        return false;
    }
    FullName = dialogue.ExpandFileName();
    Code = dialogue.CodeFileName();
    return true;
}

} // namespace ardela::ui
