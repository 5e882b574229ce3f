/*
 * Shows the table format rows of two bases in four lists on tabs, and lets the user delete an
 * override or remove duplicated rows of the reference base. Connect goes through ConnecteSur,
 * which checks the user, takes down the previous lists, then creates the datasets and the grids
 * over them. LibereListes does the taking down for reconnection, disconnection and destruction
 * alike. ConnecteSur also keeps the connections, the base and the membership test for Effacer and
 * Dedoublonne, so the objects behind them must outlive that use.
 */
#include "ui/screens/cadre_bp_table_format.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/connection/qd_synopse_statement_http.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/interaction.h"
#include "session/reference/admin_base_parametrage.h"
#include "session/roles/role_comptable.h"
#include "ui/lists/cadre_grille_ardela_fc.h"

#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ardela::ui {

namespace {

const char* const kCR = "\r";

// The page gets an empty layout, which the callers reach again through layout() to add their
// widgets.
QWidget* Onglet(QTabWidget* pages, const QString& titre)
{
    auto* onglet = new QWidget(pages);
    auto* layout = new QVBoxLayout(onglet);
    layout->setContentsMargins(0, 0, 0, 0);
    pages->addTab(onglet, titre);
    return onglet;
}

// Only Ok counts as consent; any other answer leaves the data as it is.
bool Confirme(const std::string& question)
{
    return foundation::Interaction().MessageDialog(
               {question, foundation::DialogType::Confirmation,
                foundation::ButtonSet{foundation::Button::Ok, foundation::Button::Cancel}}) ==
           foundation::Answer::Ok;
}

} // namespace

TCadreBP_TableFormat::TCadreBP_TableFormat(QWidget* owner) : TFrameCadreDetail(owner)
{
    setObjectName(QStringLiteral("CadreBP_TableFormat"));
    auto* layout = new QVBoxLayout(PanelCadreGrille);
    layout->setContentsMargins(0, 0, 0, 0);
    PCTypeTableFormat = new QTabWidget(PanelCadreGrille);
    TSServeur =
        Onglet(PCTypeTableFormat, QStringLiteral("\"TableFormat\" dans BaseParametre.S3DB sur serveur"));
    TSServeurOverride = Onglet(
        PCTypeTableFormat, QStringLiteral("\"TableFormat-OVERLOAD\" dans BaseParametre.S3DB sur serveur"));
    TSArDeLa = Onglet(PCTypeTableFormat, QStringLiteral("\"TableFormat\" dans la base ArDeLa Web ouverte"));
    TSSynthese = Onglet(PCTypeTableFormat, QStringLiteral("\"TableFormat\" exploité en local (synthése)"));
    PCTypeTableFormat->setCurrentWidget(TSArDeLa);
    layout->addWidget(PCTypeTableFormat, 3);

    PageControl1 = new QTabWidget(PanelCadreGrille);
    Onglet(PageControl1, QStringLiteral("Informations"));
    QWidget* correctif = Onglet(PageControl1, QStringLiteral("Correctif"));
    Button1 = new QPushButton(QStringLiteral("Dédoublonne \"TableFormat\" du serveur"), correctif);
    correctif->layout()->addWidget(Button1);
    PageControl1->setCurrentWidget(correctif);
    layout->addWidget(PageControl1, 1);

    ActionEffacer = new QAction(QStringLiteral("Effacer"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Effacer"), PanelBoutton);
    if (PanelBoutton->layout() != nullptr) {
        PanelBoutton->layout()->addWidget(BitBtn1);
    }
    connect(BitBtn1, &QPushButton::clicked, ActionEffacer, &QAction::trigger);
    connect(ActionEffacer, &QAction::triggered, this, [this] { Effacer(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Dedoublonne(); });
}

// The lists have to go here: the datasets are members, destroyed as soon as this body ends, while
// the grids are Qt children, deleted later by the base class. Left to that order, the grids would
// still be there after their datasets had gone.
TCadreBP_TableFormat::~TCadreBP_TableFormat()
{
    LibereListes();
}

void TCadreBP_TableFormat::Connect(session::IBaseComptable* Base,
                                   const foundation::TArrayVarRec& InfoComplementaire)
{
    TFrameCadreDetail::Connect(Base, InfoComplementaire);
    try {
        // The lambda is kept in estMembre_ for the later deletions and holds the bare pointer, so
        // Base must stay alive as long as the screen can run them.
        ConnecteSur(Base->ConnexionBaseParametrage(), Base->Connection(), Base,
                    [Base] { return Base->IsMembreAssistance(); });
    } catch (const session::EAdminBaseParametrage& e) {
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Warning});
    }
}

void TCadreBP_TableFormat::ConnecteSur(data::TQDConnection& ConnectionBP,
                                       data::TQDConnection& ConnectionArDeLa, session::IBaseComptable* Base,
                                       session::TTestMembre estMembre)
{
    // Checked before anything is touched, so a refusal leaves the lists already shown in place.
    session::VerifieMembreAssistance(estMembre, "TCadreBP_TableFormat.Connect");
    LibereListes();
    fBase = Base;
    fConnectionBP = &ConnectionBP;
    FConnectionArDeLa = &ConnectionArDeLa;
    // Dedoublonne passes estMembre_ itself; the parameter is a copy, so moving it back here loses
    // nothing.
    estMembre_ = std::move(estMembre);
    fTableFormatBP = ConnectionBP.CreateDatasetTable("TableFormat", "", {});
    fTableFormatBPOverride = ConnectionBP.CreateDatasetTable("TableFormatOverride", "", {});
    fTableFormatArDeLa = ConnectionArDeLa.CreateDatasetTable("TableFormat", "", {});
    // Created empty: the fourth list shows the open base's rows, as the third does.
    fTableFormatSynthese = std::make_unique<data::TQDMemoryTable>();
    // Opens the dataset and puts a grid over it on the tab. The grid is given the dataset's
    // address, not a share in it, so the dataset must be released after the grid.
    const auto liste = [this](QWidget* onglet, data::TQDCustomDataSet& table, const std::string& nomTable,
                              const std::string& cle) {
        table.Open();
        auto* grille = new TCadreGrille_ArDeLaFC(fBase, onglet);
        onglet->layout()->addWidget(grille);
        grille->Connect(nomTable, &table, cle, true);
        return grille;
    };
    GrilleTableFormatBP = liste(TSServeur, *fTableFormatBP, "TableFormat", "fTableFormatBP");
    GrilleTableFormatBPOverride =
        liste(TSServeurOverride, *fTableFormatBPOverride, "TableFormatOverride", "fTableFormatBPOverride");
    GrilleTableFormatArDeLa = liste(TSArDeLa, *fTableFormatArDeLa, "TableFormat", "fTableFormatArDeLa");
    GrilleTableFormatSynthese = liste(TSSynthese, *fTableFormatArDeLa, "TableFormat", "fTableFormatSynthese");
    show();
    SetConnecter(true);
}

void TCadreBP_TableFormat::LibereListes()
{
    // The lists go first: each saves its layout while its dataset is still there.
    for (TCadreGrille_ArDeLaFC** grille : {&GrilleTableFormatBP, &GrilleTableFormatBPOverride,
                                           &GrilleTableFormatArDeLa, &GrilleTableFormatSynthese}) {
        // Deleting a null pointer does nothing, so this also works before the first connection;
        // setting the pointer to null afterwards lets the method run twice in a row.
        delete *grille;
        *grille = nullptr;
    }
    fTableFormatBP.reset();
    fTableFormatBPOverride.reset();
    fTableFormatArDeLa.reset();
    fTableFormatSynthese.reset();
}

void TCadreBP_TableFormat::DeConnect(bool)
{
    LibereListes();
    SetConnecter(false);
}

void TCadreBP_TableFormat::Effacer()
{
    // The null test stands before IsEmpty because there is no dataset while the screen is not
    // connected.
    if (PCTypeTableFormat->currentWidget() != TSServeurOverride || !fTableFormatBPOverride ||
        fTableFormatBPOverride->IsEmpty()) {
        foundation::Interaction().MessageDialog(
            {"Cette opération n'est pas possible", foundation::DialogType::Information});
        return;
    }
    const foundation::Value id = GrilleTableFormatBPOverride->FocusedRecordId();
    // The table can have rows and still no focused one, so there may be no number to delete.
    if (id.HoldsNoValue()) {
        foundation::Interaction().MessageDialog(
            {"Cette opération n'est pas possible", foundation::DialogType::Information});
        return;
    }
    if (!Confirme("Vous allez effacer l'entegistrement n° " + id.ToText() + kCR +
                  " de la table \"Override TableFormat\" dans la base de paramétrage sur  serveur" + kCR +
                  " voulez-vous continuer ?")) {
        return;
    }
    try {
        data::IdentifieOperateur(*fConnectionBP);
        // The membership test is handed over with the deletion as well, in addition to the check
        // made on connection.
        session::EffaceTableFormatOverride(*fConnectionBP->RestClient(), id.ToInt64(), estMembre_);
    } catch (const foundation::Error& e) {
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Error});
        return;
    }
    // Only the override rows have changed, so this dataset alone is read again and its grid stays
    // in place. After a failure the method has already returned and the list is not reloaded.
    fTableFormatBPOverride->Close();
    fTableFormatBPOverride->Open();
}

void TCadreBP_TableFormat::Dedoublonne()
{
    if (fConnectionBP == nullptr) {
        return;
    }
    // The explicit std::string is needed: two plain character arrays cannot be joined with +.
    if (!Confirme(std::string("Vous allez effacer les doublons de la table \"TableFormat\" dans la base de "
                              "paramétrage sur  serveur") +
                  kCR + " voulez-vous continuer ?")) {
        return;
    }
    try {
        // The guard refers to the dataset behind fTableFormatBP and ends with the try block,
        // before ConnecteSur releases that dataset. Declared outside the block, it would end after
        // the release.
        const foundation::UpdateGuard<data::TQDCustomDataSet> fin(*fTableFormatBP);
        data::IdentifieOperateur(*fConnectionBP);
        session::DedoublonneTableFormat(*fConnectionBP->RestClient(), estMembre_);
    } catch (const foundation::Error& e) {
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Error});
        return;
    }
    // Every list reads its rows again.
    ConnecteSur(*fConnectionBP, *FConnectionArDeLa, fBase, estMembre_);
    // Reached only when both the removal and the new reading went through.
    foundation::Interaction().MessageDialog({"Fait", foundation::DialogType::Information});
}

} // namespace ardela::ui
