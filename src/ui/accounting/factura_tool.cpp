/*
 * Bills client interventions held on a server and turns each invoice number into a report, either
 * previewed or saved as a PDF. Choosing a client reads its record into the form and its unbilled
 * interventions into a grid; billing gives those interventions the next invoice number, then
 * builds the report. Previewing an old number goes through the same preparation, so both paths
 * fill the same tables and variables. fClientDB carries the current client list and interventions
 * from one handler to the next, so a list must be loaded before it is billed. The grids and the
 * report are handed raw pointers to tables that the window owns, which fixes the order in which
 * tables are detached, replaced and freed.
 */
#include "ui/accounting/factura_tool.h"

#include "data/connection/qd_memory_table.h"
#include "data/orm/sql_rest.h"
#include "foundation/core/date_time.h"
#include "foundation/core/format_date_time.h"
#include "foundation/core/format_settings.h"
#include "foundation/core/number_text.h"
#include "foundation/core/scope_guard.h"
#include "foundation/files/disk_file_provider.h"
#include "foundation/format/format.h"
#include "foundation/messages/interaction.h"
#include "foundation/platform/program_folders.h"
#include "session/reference/donnees_reference.h"
#include "session/reports/fast_report.h"
#include "ui/foundation/qt_text.h"
#include "ui/widgets/grid_dataset_model.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

namespace ardela::ui {

namespace {

using foundation::Money;

// In the unit of Duree, which Heures() shows as minutes: 9000 is 150 h. The comparisons are
// strict, so 8999 is kept and 9000 is left out. The grid of interventions and the invoice's table
// both use this limit, and must keep the same one to show the same rows.
constexpr std::int32_t kDureeMaxFacturable = 9000;

// Two decimals are written even for a whole amount, and the French settings are used whatever the
// current ones are.
std::string Tarif(Money montant)
{
    return foundation::FormatCurr("0.00", montant, foundation::FrenchFormatSettings());
}

// Minutes as "02 h 05".
QString Heures(std::int64_t minutes)
{
    std::array<char, 32> texte{};
    // 125 gives 2 and 5, hence "02 h 05". The width of two is a minimum, so 6000 minutes come out
    // as "100 h 00" and not cut.
    std::snprintf(texte.data(), texte.size(), "%02lld h %02lld", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60));
    return QString::fromLatin1(texte.data());
}

// Only an explicit Ok counts as consent; any other answer is a refusal.
bool Confirme(const std::string& texte)
{
    return foundation::Interaction().MessageDialog({texte,
                                                    foundation::DialogType::Confirmation,
                                                    {foundation::Button::Ok, foundation::Button::Cancel}}) ==
           foundation::Answer::Ok;
}

void Message(const std::string& texte)
{
    foundation::Interaction().ShowMessage(texte);
}

// The row goes into the form's layout, whose widget takes ownership of the field; the returned
// pointer is only for access. The label is read as UTF-8 because of its accents.
QLineEdit* Champ(QFormLayout* forme, const char* nom, const char* libelle)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(nom));
    forme->addRow(QString::fromUtf8(libelle), edit);
    return edit;
}

// The client folder was typed under Windows: its backslashes are separators.
std::string DossierClient(std::string client)
{
    // "A\B" becomes "A/B", so the path splits into the same parts on every platform.
    std::replace(client.begin(), client.end(), '\\', '/');
    return client;
}

// root/client/Facture/, each separator added only when missing.
std::string DossierFactureClient(const std::string& racine, const std::string& client)
{
    using foundation::AvecSeparateurFinal;
    // With the root "/srv" and the client "A\B" this gives "/srv/A/B/Facture/". The final
    // separator matters, as the caller appends the file name directly.
    return AvecSeparateurFinal(AvecSeparateurFinal(AvecSeparateurFinal(racine) + DossierClient(client)) +
                               "Facture");
}

// A client folder comes from the server: it must stay below the root of the client folders,
// which it is appended to.
bool SortDeLaRacine(const std::string& client)
{
    // The path is compared part by part after its backslashes are converted: "..\x" is refused,
    // while a folder named "a..b" is accepted. "a/../b" is refused too, although it would end
    // below the root.
    const std::filesystem::path relatif(DossierClient(client));
    return std::any_of(relatif.begin(), relatif.end(),
                       [](const std::filesystem::path& part) { return part == ".."; });
}

// The window takes no input while the server works.
class TVerrouFenetre {
public:
    // Tied to a scope, so that an early return or an exception also gives the window back.
    explicit TVerrouFenetre(QWidget* fenetre) : fenetre_(fenetre) { fenetre_->setEnabled(false); }
    // Enables the window without looking at its former state, so two locks must not be nested on
    // one window: the inner one would release it too early.
    ~TVerrouFenetre() { fenetre_->setEnabled(true); }
    // A copy would enable the window when it died, while the original still meant to hold it.
    TVerrouFenetre(const TVerrouFenetre&) = delete;
    TVerrouFenetre& operator=(const TVerrouFenetre&) = delete;

private:
    QWidget* fenetre_;
};

} // namespace

// Takes ownership of the server client and creates the one report object that every invoice of
// this window reuses. Nothing is read from the server here; Execute() does the first load.
TFacturaTool::TFacturaTool(std::unique_ptr<accounting::TClientDoduzE3> ClientDB,
                           std::string CheminClientExport, QWidget* parent)
    : QDialog(parent), fClientDB(std::move(ClientDB)), fCheminClientExport(std::move(CheminClientExport)),
      fReport(std::make_unique<session::TFastReport>())
{
    setObjectName(QStringLiteral("FacturaTool"));
    setWindowTitle(QStringLiteral("FacturaTool"));
    pgCtrlMain = new QTabWidget(this);
    pgCtrlMain->setObjectName(QStringLiteral("pgCtrlMain"));

    auto* facturation = new QWidget;
    facturation->setObjectName(QStringLiteral("tsFacturation"));
    auto* colonnes = new QHBoxLayout(facturation);
    auto* gauche = new QVBoxLayout;
    gauche->addWidget(new QLabel(QStringLiteral("Clients nécessitant une facturation")));
    lstStructures = new QListWidget;
    lstStructures->setObjectName(QStringLiteral("lstStructures"));
    gauche->addWidget(lstStructures);
    colonnes->addLayout(gauche);

    auto* droite = new QVBoxLayout;
    droite->addWidget(new QLabel(QStringLiteral("Liste des interventions à facturer pour ce client")));
    grdInterventions = new QTableView;
    grdInterventions->setObjectName(QStringLiteral("grdInterventions"));
    modeleInterventions_ = new TGridDataSetModel(grdInterventions);
    grdInterventions->setModel(modeleInterventions_);
    droite->addWidget(grdInterventions);

    auto* boiteFacturation = new QGroupBox(QStringLiteral("Facturation"));
    auto* formeFacturation = new QFormLayout(boiteFacturation);
    edtNTiers = Champ(formeFacturation, "edtNTiers", "NTiers :");
    edtCheminClient = Champ(formeFacturation, "edtCheminClient", "Chemin Client :");
    lblTotalHeures = new QLabel(QStringLiteral("0 h"));
    lblTotalHeures->setObjectName(QStringLiteral("lblTotalHeures"));
    formeFacturation->addRow(QStringLiteral("Total heures à facturer: "), lblTotalHeures);
    lblHorsForfait = new QLabel(QStringLiteral("0 h"));
    lblHorsForfait->setObjectName(QStringLiteral("lblHorsForfait"));
    formeFacturation->addRow(QStringLiteral("Dont hors forfait:"), lblHorsForfait);
    auto* facturer = new QPushButton(QStringLiteral("Facturer ces interventions"));
    facturer->setObjectName(QStringLiteral("btnFactGo"));
    auto* marquer = new QPushButton(QStringLiteral("Marquer comme facturées"));
    marquer->setObjectName(QStringLiteral("btnFactDummy"));
    formeFacturation->addRow(facturer);
    formeFacturation->addRow(marquer);
    droite->addWidget(boiteFacturation);
    auto* visualiser = new QPushButton(QStringLiteral("Visualiser une facture"));
    visualiser->setObjectName(QStringLiteral("btn1"));
    droite->addWidget(visualiser);

    auto* boiteStructure = new QGroupBox(QStringLiteral("Informations de la structure"));
    auto* formeStructure = new QFormLayout(boiteStructure);
    edtCourrielInfogerance = Champ(formeStructure, "edtCourrielInfogerance", "Courriel infogérance :");
    edtCourrielCorrespondant = Champ(formeStructure, "edtCourrielCorrespondant", "Courriel correspondant :");
    edtCourrielStructure = Champ(formeStructure, "edtCourrielStructure", "Courriel structure :");
    edtCourrielFacturation = Champ(formeStructure, "edtCourrielFacturation", "Courriel facturation :");
    edtTarifDeplacement = Champ(formeStructure, "edtTarifDeplacement", "Tarif déplacement :");
    edtTarifForfaitaire = Champ(formeStructure, "edtTarifForfaitaire", "Tarif forfaitaire / Trimestre :");
    edtTarifHoraireHF = Champ(formeStructure, "edtTarifHoraireHF", "Tarif hors forfait / Heure :");
    edtTarifHoraire = Champ(formeStructure, "edtTarifHoraire", "Tarif horaire :");
    auto* maj = new QPushButton(QStringLiteral("Mettre à jour"));
    maj->setObjectName(QStringLiteral("btnEditInfosStructure"));
    formeStructure->addRow(maj);
    droite->addWidget(boiteStructure);
    colonnes->addLayout(droite);
    pgCtrlMain->addTab(facturation, QStringLiteral("Facturation"));

    auto* factures = new QWidget;
    factures->setObjectName(QStringLiteral("tsFactures"));
    auto* panneau = new QVBoxLayout(factures);
    grdFactures = new QTableView;
    grdFactures->setObjectName(QStringLiteral("grdFactures"));
    modeleFactures_ = new TGridDataSetModel(grdFactures);
    grdFactures->setModel(modeleFactures_);
    panneau->addWidget(grdFactures);
    pgCtrlMain->addTab(factures, QStringLiteral("Liste des factures emissent"));

    auto* principal = new QVBoxLayout(this);
    principal->addWidget(pgCtrlMain);

    // The signals are connected last because adding the first tab already emits currentChanged,
    // which would query the server from the constructor. The list reacts to clicks, not to a
    // change of the current item.
    connect(lstStructures, &QListWidget::itemClicked, this, [this] { lstStructuresClick(); });
    connect(maj, &QPushButton::clicked, this, [this] { btnEditInfosStructureClick(); });
    connect(facturer, &QPushButton::clicked, this, [this] { btnFactGoClick(); });
    connect(marquer, &QPushButton::clicked, this, [this] { btnFactDummyClick(); });
    connect(visualiser, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(pgCtrlMain, &QTabWidget::currentChanged, this, [this] { pgCtrlMainChange(); });
}

// The tables are members and die before the dialog's child widgets, which Qt deletes in the base
// destructor. Detaching them first keeps the models from pointing at freed tables in between.
TFacturaTool::~TFacturaTool()
{
    modeleInterventions_->SetDataSet(nullptr);
    modeleFactures_->SetDataSet(nullptr);
}

// Blocks until the window is closed; the window and its server client live on this stack frame.
void TFacturaTool::Execute(const accounting::TReglagesServeurInterventions& Reglages,
                           const std::string& UserName, const std::string& PasswordHash,
                           const std::string& CheminClientExport, QWidget* parent)
{
    auto client = std::make_unique<accounting::TClientDoduzE3>(Reglages, UserName, PasswordHash);
    TFacturaTool fenetre(std::move(client), CheminClientExport, parent);
    fenetre.pgCtrlMain->setCurrentIndex(0);
    // Called explicitly because the first tab is already current: setting index 0 again emits no
    // signal, so pgCtrlMainChange() would not load the list.
    fenetre.tsFacturationShow();
    fenetre.exec();
}

// Rebuilds the client list from the server and empties the grid, since the former selection is
// gone. It runs on opening, on return to the first tab and after each billing, as billed clients
// may have to leave the list.
void TFacturaTool::tsFacturationShow()
{
    lstStructures->clear();
    fClientDB->FacturationLoadData();
    for (const auto& structure : fClientDB->FactStructs()) {
        auto* item = new QListWidgetItem(ToQString(std::to_string(structure.ID) + " - " + structure.Nom),
                                         lstStructures);
        // The identifier travels with the item, so StructureChoisie() never has to parse it out of
        // the displayed text.
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(structure.ID));
    }
    // The model lets go of the table before the table is freed.
    modeleInterventions_->SetDataSet(nullptr);
    fDatasetInterventions.reset();
}

// Reads the chosen client afresh on each call, so callers work on the server's present values and
// not on those of the last click. Without a current item it answers nothing in silence; an
// identifier that is not found is reported first. Callers have only to stop when it is empty.
std::optional<data::TSQLStructure> TFacturaTool::StructureChoisie()
{
    const auto* item = lstStructures->currentItem();
    if (item == nullptr) {
        return std::nullopt;
    }
    data::TSQLStructure structure;
    const data::TID id = item->data(Qt::UserRole).toLongLong();
    if (!fClientDB->Client().Retrieve(id, structure)) {
        Message("ERREUR - la structure ID:" + std::to_string(id) + " n'a pas été trouvée");
        return std::nullopt;
    }
    return structure;
}

// Overwrites whatever was typed in these fields and not yet saved.
void TFacturaTool::AfficheStructure(const data::TSQLStructure& structure)
{
    edtNTiers->setText(ToQString(structure.NumCompteTiers));
    edtCheminClient->setText(ToQString(structure.CheminDossierClient));
    edtCourrielInfogerance->setText(ToQString(structure.EmailInfogerance));
    edtCourrielCorrespondant->setText(ToQString(structure.EmailCorrespondant));
    edtCourrielFacturation->setText(ToQString(structure.EmailFacturation));
    edtCourrielStructure->setText(ToQString(structure.Email));
    edtTarifDeplacement->setText(ToQString(Tarif(structure.TarifDeplacement)));
    edtTarifForfaitaire->setText(ToQString(Tarif(structure.TarifForfaitaire)));
    edtTarifHoraireHF->setText(ToQString(Tarif(structure.TarifHoraireHF)));
    edtTarifHoraire->setText(ToQString(Tarif(structure.TarifHoraire)));
}

void TFacturaTool::lstStructuresClick()
{
    const TVerrouFenetre verrou(this);
    const auto structure = StructureChoisie();
    if (!structure) {
        return;
    }
    AfficheStructure(*structure);
    // Must come before the sums below, which read the interventions that this call loads for the
    // client. btnFactGoClick() later tests the same list to know whether there is anything to
    // bill.
    fClientDB->FactUpdateDataInterventions(structure->ID);
    std::int64_t duree = 0;
    std::int64_t dureeHF = 0;
    for (const auto& intervention : fClientDB->FactInters()) {
        duree += intervention.Duree;
        dureeHF += intervention.DureeHF;
    }
    lblTotalHeures->setText(Heures(duree));
    lblHorsForfait->setText(Heures(dureeHF));
    // The assignment below frees the former table, so the model is detached first and attached to
    // the new one afterwards.
    modeleInterventions_->SetDataSet(nullptr);
    // The values are bound to the question marks in order: the unbilled marker, the duration
    // limit, then the client.
    fDatasetInterventions = fClientDB->GetDatasetFrom(
        data::TSQLIntervention::StaticClass(),
        "(PseudoNumeroFacture = ?) AND (Duree < ?) AND (IDStructure=?)",
        {foundation::Value(std::int64_t{data::kNonFacturee}),
         foundation::Value(std::int64_t{kDureeMaxFacturable}), foundation::Value(structure->ID)});
    modeleInterventions_->SetDataSet(fDatasetInterventions.get());
}

void TFacturaTool::btnEditInfosStructureClick()
{
    const TVerrouFenetre verrou(this);
    // The record is read again and only the edited columns are replaced, so the columns without a
    // field here go back to the server unchanged.
    auto structure = StructureChoisie();
    if (!structure) {
        return;
    }
    structure->EmailInfogerance = ToStdString(edtCourrielInfogerance->text());
    structure->EmailCorrespondant = ToStdString(edtCourrielCorrespondant->text());
    structure->EmailFacturation = ToStdString(edtCourrielFacturation->text());
    structure->Email = ToStdString(edtCourrielStructure->text());
    // The amounts are converted before Update(), so a conversion error leaves the handler with
    // nothing sent.
    structure->TarifDeplacement = foundation::StrToCurr(ToStdString(edtTarifDeplacement->text()));
    structure->TarifForfaitaire = foundation::StrToCurr(ToStdString(edtTarifForfaitaire->text()));
    structure->TarifHoraireHF = foundation::StrToCurr(ToStdString(edtTarifHoraireHF->text()));
    structure->TarifHoraire = foundation::StrToCurr(ToStdString(edtTarifHoraire->text()));
    structure->NumCompteTiers = ToStdString(edtNTiers->text());
    structure->CheminDossierClient = ToStdString(edtCheminClient->text());
    try {
        fClientDB->Client().Update(*structure);
        Message("Mise à jour des information de la structure ok");
    } catch (const foundation::Error&) {
        Message("Une erreur est survenue lors de la mise à jour des informations");
    }
    // Shows the amounts as they were understood: a whole number typed without decimals comes back
    // with two.
    AfficheStructure(*structure);
}

// Bills the loaded interventions under a new number, then produces the PDF. The checks and the
// confirmation come first, since nothing is written before them. Billing and printing are separate
// steps: a failed billing prevents the invoice, but a failed invoice does not undo the billing.
void TFacturaTool::btnFactGoClick()
{
    if (edtNTiers->text().isEmpty() || edtCheminClient->text().isEmpty()) {
        Message("Les champs NTiers et Chemin Client doivent être remplis.");
        return;
    }
    if (fClientDB->FactInters().empty()) {
        Message("Il n'y a aucune intervention a facturer.");
        return;
    }
    // One above the highest number in use: after 41 comes 42. The same value is shown in the
    // question, written on the interventions and used to find them again for the report.
    const std::int32_t numero = fClientDB->FactGetMaxNumFacture() + 1;
    if (!Confirme(
            "Êtes-vous sûr de vouloir facturer toutes les interventions actuellement sélectionnées ?\n\nSi "
            "vous continuez, toutes les interventions sélectionnées vont être mises au numéro " +
            std::to_string(numero))) {
        Message("La facturation a été abandonnée. Aucun changement n'a été fait.");
        return;
    }
    {
        const TVerrouFenetre verrou(this);
        auto structure = StructureChoisie();
        if (structure) {
            // One of the two rates is enough; the client is refused only when both are zero, and
            // before any write.
            if (structure->TarifForfaitaire.IsZero() && structure->TarifHoraire.IsZero()) {
                Message("Ce client ne possède aucun tarif, facturation annulée");
                return;
            }
            // The fields may have been edited without being saved. They must reach the server
            // before the invoice is built, because PrepareFacture() reads the client again from
            // there and the PDF's folder comes from that reading. When nothing differs, the update
            // is spared.
            if (structure->NumCompteTiers != ToStdString(edtNTiers->text()) ||
                structure->CheminDossierClient != ToStdString(edtCheminClient->text())) {
                structure->NumCompteTiers = ToStdString(edtNTiers->text());
                structure->CheminDossierClient = ToStdString(edtCheminClient->text());
                fClientDB->Client().Update(*structure);
            }
            // Stays false when billing raises an error, so no invoice is produced for a number
            // that was not fully assigned.
            bool facturee = false;
            try {
                fClientDB->FactSetInfosFacturation(*structure, numero);
                facturee = true;
            } catch (const foundation::Error&) {
                Message("Une erreur est survenue lors de la préparation des factures");
            }
            if (facturee) {
                // the interventions are billed: the list shows it even when the invoice fails
                foundation::ScopeGuard rafraichit([this] { tsFacturationShow(); });
                ProduitFacture(numero, TModeFacture::PDF);
                // Reached only when no exception was thrown; the refresh at the end of the method
                // then does the work, and the list is not loaded twice.
                rafraichit.Dismiss();
            }
        }
    }
    tsFacturationShow();
}

// Marks interventions as billed without assigning an invoice number here and without producing a
// report. The list is reloaded even after an error, so that it shows what the server really holds.
void TFacturaTool::btnFactDummyClick()
{
    if (!Confirme("En validant, vous allez marquer toutes les interventions cochées comme étant "
                  "facturées.\nÊtes-vous "
                  "sûr de vouloir continuer? ATTENTION: NON REVERSIBLE")) {
        return;
    }
    {
        const TVerrouFenetre verrou(this);
        try {
            fClientDB->FactSetInfosfacturationDummy();
            Message("Les interventions ont bien été marquées comme facturées");
        } catch (const foundation::Error&) {
            Message("Une erreur est survenue pendant les modifications - merci de vérifier la cohérence des "
                    "données");
        }
    }
    tsFacturationShow();
}

void TFacturaTool::btn1Click()
{
    const std::string defaut = std::to_string(fClientDB->FactGetMaxNumFacture());
    std::int32_t numero = 0;
    // Zero and negative numbers ask again: "0" and "-3" reopen the box, "12" goes on to the
    // preview. Cancelling is the way out without a number.
    while (numero <= 0) {
        const auto texte = foundation::Interaction().InputBox(
            {"Numéro de facture", "Numéro de facture à visualiser:", defaut});
        if (!texte) {
            return;
        }
        // a text that is no number raises the conversion error and ends the action
        numero = foundation::StrToInt(*texte);
    }
    ProduitFacture(numero, TModeFacture::Apercu);
}

// Gives the report the new table under the name Nom, while Membre keeps it alive for as long as
// the report may read it. The report is switched to the new table before the assignment frees the
// former one, so it is not left with a dangling pointer.
void TFacturaTool::RemplitDataset(std::unique_ptr<data::TQDMemoryTable>& Membre, const std::string& Nom,
                                  std::unique_ptr<data::TQDMemoryTable> Table)
{
    fReport->SetUserDataSet(Nom, Table.get());
    Membre = std::move(Table);
}

// Both modes share the preparation, so the preview and the PDF are built from the same data. An
// empty answer has already been reported to the user.
void TFacturaTool::ProduitFacture(std::int32_t N, TModeFacture Mode)
{
    const auto structure = PrepareFacture(N);
    if (!structure) {
        return;
    }
    if (Mode == TModeFacture::Apercu) {
        fReport->Preview(true);
        return;
    }
    EnregistreFacturePdf(N, *structure);
}

// Works from the number alone: the client is found through the interventions that bear it. Fills
// the report's tables, loads the template, then sets the address and the amounts. Answers the
// client for the PDF's name and folder, or nothing when the number leads to no client; a template
// that fails to load raises an error instead.
std::optional<data::TSQLStructure> TFacturaTool::PrepareFacture(std::int32_t N)
{
    using foundation::Value;
    const Value numero(std::int64_t{N});
    const Value zero(std::int64_t{0});
    auto& client = fClientDB->Client();
    const auto facturees = client.RetrieveRows<data::TSQLIntervention>("PseudoNumeroFacture = ?", {numero});
    data::TSQLStructure structure;
    // The first intervention decides the client for the whole invoice. The emptiness test must
    // stay on the left, as front() is not allowed on an empty list.
    if (facturees.empty() || !client.Retrieve(facturees.front().IDStructure.value, structure)) {
        Message("Erreur: aucune structure n'est associée avec ce numéro de facture (" + std::to_string(N) +
                ")");
        return std::nullopt;
    }
    data::TSQLAdresse adresse;
    if (structure.IDAdresse.value == 0 || !client.Retrieve(structure.IDAdresse.value, adresse)) {
        // A missing address does not stop the invoice; the blank record makes every address line
        // empty.
        adresse = data::TSQLAdresse();
    }

    RemplitDataset(
        fMemStruct, "TableStruct",
        fClientDB->GetDatasetFrom(data::TSQLStructure::StaticClass(), "(ID = ?)", {Value(structure.ID)}));
    RemplitDataset(fMemIntervention, "TableIntervention",
                   fClientDB->GetDatasetFrom(data::TSQLIntervention::StaticClass(),
                                             "(PseudoNumerofacture = ?) AND (Duree < ?)",
                                             {numero, Value(std::int64_t{kDureeMaxFacturable})}));
    RemplitDataset(fMemIntervenant, "TableIntervenant",
                   fClientDB->GetDatasetFrom(data::TSQLUtilisateur::StaticClass(),
                                             "(NumIntervenantCompta > ?)", {zero}));
    RemplitDataset(fMemTache, "TableTache",
                   fClientDB->GetDatasetFrom(data::TSQLTravail::StaticClass(), "(ID > ?)", {zero}));
    RemplitDataset(fMemMachine, "TableMachine",
                   fClientDB->GetDatasetFrom(data::TSQLMachine::StaticClass(), "(ID > ?)", {zero}));
    RemplitDataset(
        fMemFacturation, "TableFacturation",
        fClientDB->GetDatasetFrom(data::TSQLFacturationIntervention::StaticClass(), "(ID > ?)", {zero}));

    const std::string dossierEtats = session::DossierDonneesLivrees("report");
    // Created at the first invoice and kept for the following ones; it is passed to the report as
    // a raw pointer, so the window keeps it alive.
    if (!fEtats) {
        fEtats = std::make_unique<foundation::TDiskFileProvider>(dossierEtats);
    }
    // Any flat rate above zero selects the flat-rate template, even if the client also has an
    // hourly rate. With a flat rate of 0 and an hourly rate of 50, the other one is used.
    const std::string etat =
        structure.TarifForfaitaire > foundation::Money() ? kEtatForfait : kEtatHorsForfait;
    if (!fReport->LoadFromFileProvider(fEtats.get(), fEtats.get(), false, etat)) {
        // Thrown rather than shown, so that it leaves ProduitFacture() as a failure; in
        // btnFactGoClick() the scope guard then still refreshes the list.
        throw foundation::Error("L'état de facture \"" + dossierEtats + etat + "\" n'a pas pu être chargé");
    }
    // the template's own syntax quoted these texts; here a variable is its text
    const std::array<const std::string*, 6> lignes{&adresse.add1,    &adresse.add2, &adresse.add3,
                                                   &adresse.LieuDit, &adresse.CP,   &adresse.Ville};
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        if (!lignes[i]->empty()) {
            // The number follows the position in the array and not the count of filled lines: CP
            // is AdresseStruct5 and Ville is AdresseStruct6, even when an earlier line is blank.
            fReport->SetVariableValue("AdresseStruct" + std::to_string(i + 1), Value(*lignes[i]));
        }
    }
    MetMontantsFactures(N);
    fReport->SetTitle("Facturation " + structure.Nom);
    return structure;
}

// Needs the "TableFacturation" table already in place, so PrepareFacture() calls it after filling
// the tables. Rows of invoice N with 100, 20 and 5 in the three columns give those three totals
// and a TotalFacture of 125.
void TFacturaTool::MetMontantsFactures(std::int32_t N)
{
    // the billing rows of every invoice are handed to the report; its amounts are those of N
    data::TQDMemoryTable& lignes = *fMemFacturation;
    const int facture = lignes.FindField("PseudoFacture");
    const std::array<const char*, 3> colonnes{"TotalPrestation", "TotalDeplacement", "TotalFrais"};
    std::array<int, 3> champs{};
    std::transform(colonnes.begin(), colonnes.end(), champs.begin(),
                   [&](const char* nom) { return lignes.FindField(nom); });
    std::array<foundation::Money, 3> totaux{};
    // A negative index means that the column was not found. Without the invoice column no row can
    // be matched, so the loop is skipped and the totals stay at zero; a missing amount column
    // leaves only its own total at zero.
    for (int ligne = 0; facture >= 0 && ligne < lignes.RecordCount(); ++ligne) {
        if (lignes.CellAt(ligne, facture).ToInt64() != N) {
            continue;
        }
        for (std::size_t i = 0; i < champs.size(); ++i) {
            if (champs[i] < 0) {
                continue;
            }
            const foundation::Value& montant = lignes.CellAt(ligne, champs[i]);
            // An empty cell counts as zero instead of being converted.
            if (!montant.IsNull() && !montant.IsUnassigned()) {
                totaux[i] += montant.ToMoney();
            }
        }
    }
    for (std::size_t i = 0; i < colonnes.size(); ++i) {
        fReport->SetVariableValue(colonnes[i], foundation::Value(totaux[i]));
    }
    fReport->SetVariableValue("TotalFacture", foundation::Value(totaux[0] + totaux[1] + totaux[2]));
}

// Settles the folder, creates it, asks before replacing a file, then exports and opens the PDF.
// Each way out before the export leaves the billing as it is: the invoice can still be viewed by
// its number.
void TFacturaTool::EnregistreFacturePdf(std::int32_t N, const data::TSQLStructure& structure)
{
    // Invoice 42 gives the day's date followed by "-Facture42-", the client's name and ".pdf". The
    // date is that of the export.
    std::string fichier =
        foundation::FormatDateTime("yyyy-mm-dd", foundation::Date(), foundation::CurrentFormatSettings()) +
        "-Facture" + std::to_string(N) + "-" + structure.Nom + ".pdf";
    // The client's name is free text: a separator in it would be taken for a subfolder, so "A/B"
    // becomes "A-B".
    std::replace(fichier.begin(), fichier.end(), '/', '-');
    std::replace(fichier.begin(), fichier.end(), '\\', '-');
    std::replace(fichier.begin(), fichier.end(), ':', ' ');
    std::string dossier = DossierFactureClient(fCheminClientExport, structure.CheminDossierClient);
    const auto invalide = [N](const std::string& chemin) {
        Message("Le chemin '" + chemin +
                "' est invalide. Le fichier PDF n'a pas été enregistré.\nSi vous "
                "souhaitez le visualiser, le numéro de facture est \"" +
                std::to_string(N) + "\"");
    };
    // Tested before any question is asked or any folder created. It covers the path stored with
    // the client, not a folder that the user picks below.
    if (SortDeLaRacine(structure.CheminDossierClient)) {
        invalide(dossier + fichier);
        return;
    }
    // Refusing here does not give up the PDF but leads to a choice of folder; only cancelling that
    // second dialog ends without a file.
    if (!Confirme(
            "En validant, la facture va être enregistrée dans le dossier suivant:\n\"" + dossier + "\"\n" +
            "Si le dossier n'existe pas, il va être créé.\nSi vous annulez, il vous sera demandé ou vous "
            "souhaitez l'enregistrer.")) {
        foundation::FileChoiceRequest choix;
        choix.mode = foundation::FileChoiceRequest::Mode::Folder;
        choix.title = "Dossier de la facture";
        choix.initialFolder = fCheminClientExport;
        const auto choisi = foundation::Interaction().ChooseFile(choix);
        if (!choisi) {
            return;
        }
        dossier = foundation::AvecSeparateurFinal(*choisi);
    }
    const std::string chemin = dossier + fichier;
    std::error_code erreur;
    // The error-code form reports a failure without throwing, and a folder that already exists is
    // no error. The directory test that follows also rejects a path that exists but is not a
    // folder.
    std::filesystem::create_directories(dossier, erreur);
    if (erreur || !std::filesystem::is_directory(dossier, erreur)) {
        invalide(chemin);
        return;
    }
    if (std::filesystem::exists(chemin, erreur) &&
        !Confirme("Le fichier \"" + chemin + "\" existe déjà. Voulez-vous le remplacer ?")) {
        return;
    }
    // An export that fails is reported with the invoice number, and the file is opened only after
    // a success.
    if (!fReport->ExportPDF(chemin, true)) {
        invalide(chemin);
        return;
    }
    foundation::Interaction().OpenUrl(chemin);
}

// Each change of tab queries the server again, so the invoice list includes those just produced.
void TFacturaTool::pgCtrlMainChange()
{
    if (pgCtrlMain->currentIndex() == 0) {
        tsFacturationShow();
        return;
    }
    // The model is detached before the assignment below frees the table of the previous visit.
    modeleFactures_->SetDataSet(nullptr);
    fQueryFacturationIntervention = fClientDB->GetDatasetFrom(
        data::TSQLFacturationIntervention::StaticClass(), "(ID > ?)", {foundation::Value(std::int64_t{0})});
    modeleFactures_->SetDataSet(fQueryFacturationIntervention.get());
}

} // namespace ardela::ui
