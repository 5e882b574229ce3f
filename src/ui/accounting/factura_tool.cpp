#include "ui/accounting/factura_tool.h"

#include "data/datasets/qd_memory_table.h"
#include "data/stores/sql_rest.h"
#include "foundation/format/format.h"
#include "foundation/format/format_settings.h"
#include "foundation/format/number_text.h"
#include "foundation/messages/interaction.h"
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

#include <array>
#include <cstdio>

namespace ardela::ui {

namespace {

using foundation::Money;

constexpr std::int32_t kDureeMaxFacturable = 9000;

QString Q(const std::string& texte)
{
    return QString::fromStdString(texte);
}

std::string S(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

std::string Tarif(Money montant)
{
    return foundation::FormatCurr("0.00", montant, foundation::FrenchFormatSettings());
}

// Minutes as "02 h 05".
QString Heures(std::int64_t minutes)
{
    std::array<char, 32> texte{};
    std::snprintf(texte.data(), texte.size(), "%02lld h %02lld", static_cast<long long>(minutes / 60),
                  static_cast<long long>(minutes % 60));
    return QString::fromLatin1(texte.data());
}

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

QLineEdit* Champ(QFormLayout* forme, const char* nom, const char* libelle)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(nom));
    forme->addRow(QString::fromUtf8(libelle), edit);
    return edit;
}

// The window takes no input while the server works.
class TVerrouFenetre {
public:
    explicit TVerrouFenetre(QWidget* fenetre) : fenetre_(fenetre) { fenetre_->setEnabled(false); }
    ~TVerrouFenetre() { fenetre_->setEnabled(true); }
    TVerrouFenetre(const TVerrouFenetre&) = delete;
    TVerrouFenetre& operator=(const TVerrouFenetre&) = delete;

private:
    QWidget* fenetre_;
};

} // namespace

TFacturaTool::TFacturaTool(std::unique_ptr<accounting::TClientDoduzE3> ClientDB,
                           std::string CheminClientExport, QWidget* parent)
    : QDialog(parent), fClientDB(std::move(ClientDB)), fCheminClientExport(std::move(CheminClientExport))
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

    connect(lstStructures, &QListWidget::itemClicked, this, [this] { lstStructuresClick(); });
    connect(maj, &QPushButton::clicked, this, [this] { btnEditInfosStructureClick(); });
    connect(facturer, &QPushButton::clicked, this, [this] { btnFactGoClick(); });
    connect(marquer, &QPushButton::clicked, this, [this] { btnFactDummyClick(); });
    connect(pgCtrlMain, &QTabWidget::currentChanged, this, [this] { pgCtrlMainChange(); });
}

TFacturaTool::~TFacturaTool()
{
    modeleInterventions_->SetDataSet(nullptr);
    modeleFactures_->SetDataSet(nullptr);
}

void TFacturaTool::Execute(const accounting::TReglagesServeurInterventions& Reglages,
                           const std::string& UserName, const std::string& PasswordHash,
                           const std::string& CheminClientExport, QWidget* parent)
{
    auto client = std::make_unique<accounting::TClientDoduzE3>(Reglages, UserName, PasswordHash);
    TFacturaTool fenetre(std::move(client), CheminClientExport, parent);
    fenetre.pgCtrlMain->setCurrentIndex(0);
    fenetre.tsFacturationShow();
    fenetre.exec();
}

void TFacturaTool::tsFacturationShow()
{
    lstStructures->clear();
    fClientDB->FacturationLoadData();
    for (const auto& structure : fClientDB->FactStructs()) {
        auto* item =
            new QListWidgetItem(Q(std::to_string(structure.ID) + " - " + structure.Nom), lstStructures);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(structure.ID));
    }
    modeleInterventions_->SetDataSet(nullptr);
    fDatasetInterventions.reset();
}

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

void TFacturaTool::AfficheStructure(const data::TSQLStructure& structure)
{
    edtNTiers->setText(Q(structure.NumCompteTiers));
    edtCheminClient->setText(Q(structure.CheminDossierClient));
    edtCourrielInfogerance->setText(Q(structure.EmailInfogerance));
    edtCourrielCorrespondant->setText(Q(structure.EmailCorrespondant));
    edtCourrielFacturation->setText(Q(structure.EmailFacturation));
    edtCourrielStructure->setText(Q(structure.Email));
    edtTarifDeplacement->setText(Q(Tarif(structure.TarifDeplacement)));
    edtTarifForfaitaire->setText(Q(Tarif(structure.TarifForfaitaire)));
    edtTarifHoraireHF->setText(Q(Tarif(structure.TarifHoraireHF)));
    edtTarifHoraire->setText(Q(Tarif(structure.TarifHoraire)));
}

void TFacturaTool::lstStructuresClick()
{
    const TVerrouFenetre verrou(this);
    const auto structure = StructureChoisie();
    if (!structure) {
        return;
    }
    AfficheStructure(*structure);
    fClientDB->FactUpdateDataInterventions(structure->ID);
    std::int64_t duree = 0;
    std::int64_t dureeHF = 0;
    for (const auto& intervention : fClientDB->FactInters()) {
        duree += intervention.Duree;
        dureeHF += intervention.DureeHF;
    }
    lblTotalHeures->setText(Heures(duree));
    lblHorsForfait->setText(Heures(dureeHF));
    modeleInterventions_->SetDataSet(nullptr);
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
    auto structure = StructureChoisie();
    if (!structure) {
        return;
    }
    structure->EmailInfogerance = S(edtCourrielInfogerance);
    structure->EmailCorrespondant = S(edtCourrielCorrespondant);
    structure->EmailFacturation = S(edtCourrielFacturation);
    structure->Email = S(edtCourrielStructure);
    structure->TarifDeplacement = foundation::StrToCurr(S(edtTarifDeplacement));
    structure->TarifForfaitaire = foundation::StrToCurr(S(edtTarifForfaitaire));
    structure->TarifHoraireHF = foundation::StrToCurr(S(edtTarifHoraireHF));
    structure->TarifHoraire = foundation::StrToCurr(S(edtTarifHoraire));
    structure->NumCompteTiers = S(edtNTiers);
    structure->CheminDossierClient = S(edtCheminClient);
    try {
        fClientDB->Client().Update(*structure);
        Message("Mise à jour des information de la structure ok");
    } catch (const foundation::Error&) {
        Message("Une erreur est survenue lors de la mise à jour des informations");
    }
    AfficheStructure(*structure);
}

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
            if (structure->TarifForfaitaire.IsZero() && structure->TarifHoraire.IsZero()) {
                Message("Ce client ne possède aucun tarif, facturation annulée");
                return;
            }
            if (structure->NumCompteTiers != S(edtNTiers) ||
                structure->CheminDossierClient != S(edtCheminClient)) {
                structure->NumCompteTiers = S(edtNTiers);
                structure->CheminDossierClient = S(edtCheminClient);
                fClientDB->Client().Update(*structure);
            }
            try {
                fClientDB->FactSetInfosFacturation(*structure, numero);
            } catch (const foundation::Error&) {
                Message("Une erreur est survenue lors de la préparation des factures");
            }
        }
    }
    tsFacturationShow();
}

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

void TFacturaTool::pgCtrlMainChange()
{
    if (pgCtrlMain->currentIndex() == 0) {
        tsFacturationShow();
        return;
    }
    modeleFactures_->SetDataSet(nullptr);
    fMemFacturation = fClientDB->GetDatasetFrom(data::TSQLFacturationIntervention::StaticClass(), "(ID > ?)",
                                                {foundation::Value(std::int64_t{0})});
    modeleFactures_->SetDataSet(fMemFacturation.get());
}

} // namespace ardela::ui
