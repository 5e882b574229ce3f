// The support staff's billing tool against an intervention server: the structures waiting, the
// totals, the billing under the next invoice number, the refusals, the update of a structure and
// the list of invoices issued.
#include "ui/accounting/factura_tool.h"

#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "testing/data/standin_fixture.h"
#include "testing/foundation/scripted_interaction.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using ardela::testing::ScriptedInteraction;
using foundation::Money;

class FacturaTool : public ::testing::Test {
protected:
    FacturaTool()
    {
        auto& base = Serveur();
        base.CreateMissingTables();
        data::TSQLStructure structure;
        structure.ID = 4;
        structure.Nom = "Paroisse Saint-Jean";
        structure.TarifHoraire = Money::FromUnits(60);
        structure.NumCompteTiers = "411007";
        structure.CheminDossierClient = "Saint-Jean";
        base.Add(structure, true, true);
        data::TSQLUtilisateur technicien;
        technicien.LogonName = "tech1";
        technicien.NumIntervenantCompta = 1;
        base.Add(technicien);
        for (const std::int32_t duree : {60, 65}) {
            data::TSQLIntervention intervention;
            intervention.IDStructure.value = 4;
            intervention.Duree = duree;
            intervention.Intervenant1 = 1;
            base.Add(intervention);
        }
        data::TSQLIntervention ancienne;
        ancienne.IDStructure.value = 4;
        ancienne.Duree = 30;
        ancienne.PseudoNumeroFacture = 41;
        base.Add(ancienne);

        data::TSQLRestHttp probe(data::CreateModelDuvovoredeviD3("DuvovoredeviD3"), "127.0.0.1",
                                 standin_.port, false);
        auto client = std::make_unique<accounting::TClientDoduzE3>(
            accounting::TReglagesServeurInterventions{"127.0.0.1", standin_.port, false}, "alice",
            probe.GetHassPassword("alice", "secret").value_or(""));
        fenetre_ = std::make_unique<TFacturaTool>(std::move(client), "/clients");
        fenetre_->tsFacturationShow();
    }

    data::TSQLRestLocal& Serveur() { return *standin_.server.Base("DuvovoredeviD3"); }

    void Choisit()
    {
        fenetre_->lstStructures->setCurrentRow(0);
        fenetre_->lstStructuresClick();
    }

    data::testing::StandinFixture standin_{data::CreateModelDuvovoredeviD3("DuvovoredeviD3")};
    std::unique_ptr<TFacturaTool> fenetre_;
};

TEST_F(FacturaTool, AStructureShowsItsWaitingInterventionsAndIsBilledUnderTheNextNumber)
{
    ASSERT_EQ(fenetre_->lstStructures->count(), 1);
    EXPECT_EQ(fenetre_->lstStructures->item(0)->text(), QStringLiteral("4 - Paroisse Saint-Jean"));
    Choisit();
    EXPECT_EQ(fenetre_->lblTotalHeures->text(), QStringLiteral("02 h 05"));
    EXPECT_EQ(fenetre_->edtTarifHoraire->text(), QStringLiteral("60,00"));
    EXPECT_EQ(fenetre_->grdInterventions->model()->rowCount(), 2);

    ScriptedInteraction personne;
    fenetre_->edtNTiers->setText(QStringLiteral("411009"));
    personne.QueueAnswer(foundation::Answer::Ok);
    fenetre_->btnFactGoClick();
    ASSERT_FALSE(personne.asked().empty());
    EXPECT_NE(personne.asked()[0].text.find("mises au numéro 42"), std::string::npos)
        << personne.asked()[0].text;

    data::TSQLStructure lue;
    ASSERT_TRUE(Serveur().Retrieve(4, lue));
    EXPECT_EQ(lue.NumCompteTiers, "411009") << "the edited counterparty is stored before billing";
    EXPECT_EQ(Serveur()
                  .RetrieveRows<data::TSQLIntervention>("PseudoNumeroFacture=?", {foundation::Value(42)})
                  .size(),
              2u);
    const auto lignes = Serveur().RetrieveRows<data::TSQLFacturationIntervention>("1=1", {});
    ASSERT_EQ(lignes.size(), 1u);
    EXPECT_EQ(lignes[0].TotalPrestation, Money::FromUnits(125)) << "125 minutes at 60.00";
    EXPECT_EQ(fenetre_->lstStructures->count(), 0) << "nothing left to bill";

    fenetre_->pgCtrlMain->setCurrentIndex(1);
    EXPECT_EQ(fenetre_->grdFactures->model()->rowCount(), 1);
}

TEST_F(FacturaTool, RefusalsChangeNothing)
{
    Choisit();
    ScriptedInteraction personne;
    personne.QueueAnswer(foundation::Answer::Cancel);
    fenetre_->btnFactGoClick();
    ASSERT_EQ(personne.asked().size(), 2u);
    EXPECT_EQ(personne.asked()[1].text, "La facturation a été abandonnée. Aucun changement n'a été fait.");

    fenetre_->edtCheminClient->clear();
    fenetre_->btnFactGoClick();
    EXPECT_EQ(personne.asked().back().text, "Les champs NTiers et Chemin Client doivent être remplis.");

    fenetre_->edtCheminClient->setText(QStringLiteral("Saint-Jean"));
    fenetre_->edtTarifHoraire->setText(QStringLiteral("0"));
    fenetre_->btnEditInfosStructureClick();
    EXPECT_EQ(personne.asked().back().text, "Mise à jour des information de la structure ok");
    personne.QueueAnswer(foundation::Answer::Ok);
    fenetre_->btnFactGoClick();
    EXPECT_EQ(personne.asked().back().text, "Ce client ne possède aucun tarif, facturation annulée");
    EXPECT_TRUE(Serveur()
                    .RetrieveRows<data::TSQLIntervention>("PseudoNumeroFacture=?", {foundation::Value(42)})
                    .empty());
    EXPECT_TRUE(Serveur().RetrieveRows<data::TSQLFacturationIntervention>("1=1", {}).empty());
}

TEST_F(FacturaTool, UpdatingAStructureWritesItsEditedValues)
{
    Choisit();
    ScriptedInteraction personne;
    fenetre_->edtTarifDeplacement->setText(QStringLiteral("12,50"));
    fenetre_->edtCourrielFacturation->setText(QStringLiteral("compta@saint-jean.fr"));
    fenetre_->btnEditInfosStructureClick();
    data::TSQLStructure lue;
    ASSERT_TRUE(Serveur().Retrieve(4, lue));
    EXPECT_EQ(lue.TarifDeplacement, Money::Parse("12.5"));
    EXPECT_EQ(lue.EmailFacturation, "compta@saint-jean.fr");
    EXPECT_EQ(fenetre_->edtTarifDeplacement->text(), QStringLiteral("12,50"));
}

TEST_F(FacturaTool, MarkingAsInvoicedAsksFirst)
{
    Choisit();
    ScriptedInteraction personne;
    personne.QueueAnswer(foundation::Answer::Cancel);
    fenetre_->btnFactDummyClick();
    EXPECT_EQ(Serveur().RetrieveRows<data::TSQLIntervention>("PseudoNumeroFacture=0", {}).size(), 0u);
    personne.QueueAnswer(foundation::Answer::Ok);
    fenetre_->btnFactDummyClick();
    EXPECT_EQ(personne.asked().back().text, "Les interventions ont bien été marquées comme facturées");
    EXPECT_EQ(Serveur().RetrieveRows<data::TSQLIntervention>("PseudoNumeroFacture=0", {}).size(), 2u);
}

} // namespace
} // namespace ardela::ui
