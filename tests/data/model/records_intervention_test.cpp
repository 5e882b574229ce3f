/*
 * Runs the creation, change, transfer and deletion calls for interventions, their tasks and
 * machines against a local store, and checks the results, the French messages and the rows left
 * behind. The fixture's helpers create an intervention, hang tasks on it and set its invoice
 * number. A task needs the identifier of an intervention, so the intervention always comes first.
 * That link carries the main rules tested: undone tasks follow to the structure's next
 * intervention, an invoice number blocks deletion, and deleting an intervention removes its tasks.
 */
#include "data/model/records_intervention.h"

#include "data/stores/sql_rest_local.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::data {
namespace {

class Interventions : public ::testing::Test {
protected:
    Interventions()
        : rest_((folder_.path() / "inter.s3db").string(), CreateModelDuvovoredeviD3("DuvovoredeviD3"))
    {
        rest_.CreateMissingTables();
    }

    // The default structure puts successive calls under the same structure 4, which is what makes
    // undone tasks carry over from one call to the next. A duration under 30 would give 0 instead
    // of an identifier.
    TID Intervention(std::int32_t duree, TID structure = 4)
    {
        TSQLIntervention::TChampsIntervention champs;
        champs.Duree = duree;
        champs.DateIntervention = foundation::EncodeDate(2026, 3, 2);
        champs.Intervenant1 = 1;
        std::string message;
        return TSQLIntervention::AjouterIntervention(rest_, structure, message, champs);
    }

    TID Tache(TID intervention, const char* titre, bool fait = false)
    {
        TSQLTravail::TChampsTache champs;
        champs.Titre = titre;
        champs.Fait = fait;
        std::string message;
        return TSQLTravail::AjouterTache(rest_, intervention, message, champs);
    }

    std::vector<TSQLTravail> Taches(TID intervention)
    {
        // Sorting by ID returns the tasks in the order they were created, so tests can address
        // them by index.
        return rest_.RetrieveRows<TSQLTravail>("IdIntervention=? order by ID",
                                               {foundation::Value(intervention)});
    }

    // Returns void because ASSERT_TRUE can only be used in a function without a return value.
    void Facture(TID intervention, std::int32_t numero)
    {
        TSQLIntervention row;
        // The whole row is read first, so that Update writes the other columns back with their
        // stored values.
        ASSERT_TRUE(rest_.Retrieve(intervention, row));
        row.PseudoNumeroFacture = numero;
        rest_.Update(row);
    }

    ardela::testing::TempFolder folder_;
    TSQLRestLocal rest_;
};

TEST_F(Interventions, ThirtyMinutesAtLeastOnCreationAndChange)
{
    TSQLIntervention::TChampsIntervention champs;
    std::string message;
    // 29 and 30 sit on either side of the limit: the first is refused with identifier 0 and a
    // message, the second is created.
    champs.Duree = 29;
    EXPECT_EQ(TSQLIntervention::AjouterIntervention(rest_, 4, message, champs), 0);
    EXPECT_EQ(message, "Echec de la création: Une intervention doit avoir une durée minimum de 30mn");
    champs.Duree = 30;
    const TID id = TSQLIntervention::AjouterIntervention(rest_, 4, message, champs);
    EXPECT_NE(id, 0);
    EXPECT_EQ(message, "Elément créé");
    // The limit holds for changes too, with its own message prefix. The record was valid at 30, so
    // only the new duration can cause the refusal.
    champs.Duree = 29;
    EXPECT_FALSE(TSQLIntervention::EditerIntervention(rest_, id, message, champs, 4));
    EXPECT_EQ(message, "Echec de la modification: Une intervention doit avoir une durée minimum de 30mn");
    champs.Duree = 45;
    champs.Intervenant2 = 3;
    // The last argument is the structure, so this call moves the intervention from 4 to 5 while
    // changing its fields.
    EXPECT_TRUE(TSQLIntervention::EditerIntervention(rest_, id, message, champs, 5));
    TSQLIntervention relue;
    ASSERT_TRUE(rest_.Retrieve(id, relue));
    EXPECT_EQ(relue.Duree, 45);
    EXPECT_EQ(relue.Intervenant2, 3);
    EXPECT_EQ(relue.IDStructure.value, 5);
    // A new intervention starts as not invoiced and without a report date, and the change above
    // leaves both alone.
    EXPECT_EQ(relue.PseudoNumeroFacture, kNonFacturee);
    EXPECT_TRUE(relue.DateEnvoiRapportInter.IsNoDate());

    // With the duration reserved for a to-do container, the report date is filled at creation,
    // unlike the ordinary intervention just checked.
    ASSERT_TRUE(rest_.Retrieve(Intervention(kDureeConteneurToDo), relue));
    EXPECT_FALSE(relue.DateEnvoiRapportInter.IsNoDate());
}

TEST_F(Interventions, TasksLeftUndoneComeAlongToTheNextIntervention)
{
    const TID premiere = Intervention(60);
    Tache(premiere, "Sauvegarde");
    Tache(premiere, "Antivirus", true);
    Tache(premiere, "Imprimante");
    // Sits between the two interventions of structure 4, so the search for undone tasks must go by
    // structure and not simply take the latest intervention.
    Intervention(60, 9); // another structure's
    // Of the three tasks of the first intervention, Antivirus is done, so two are taken over in
    // their original order.
    const TID seconde = Intervention(90);
    const auto reprises = Taches(seconde);
    ASSERT_EQ(reprises.size(), 2U);
    EXPECT_EQ(reprises[0].Titre, "Sauvegarde");
    EXPECT_EQ(reprises[1].Titre, "Imprimante");
    // The tasks are copied, not moved: the earlier intervention keeps its three.
    EXPECT_EQ(Taches(premiere).size(), 3U);

    std::string message;
    TSQLTravail::TChampsTache sansTitre;
    // A task without a title is turned down with 0 and no message, so the caller has only the
    // result to go by.
    EXPECT_EQ(TSQLTravail::AjouterTache(rest_, seconde, message, sansTitre), 0);
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(Taches(seconde).size(), 2U);
}

TEST_F(Interventions, NothingInvoicedIsDeleted)
{
    const TID intervention = Intervention(60);
    const TID tache = Tache(intervention, "Sauvegarde");
    Tache(intervention, "Mise à jour");
    std::string message;

    // Number 0 already counts as an invoice; only kNonFacturee means none. A test for a non-zero
    // number would therefore let this intervention be deleted.
    Facture(intervention, 0);
    EXPECT_FALSE(TSQLTravail::SuppTache(rest_, tache, message));
    EXPECT_EQ(message, "L'intervention liée à déjà été facturée");
    EXPECT_FALSE(TSQLIntervention::SuppIntervention(rest_, intervention, message));
    EXPECT_EQ(
        message,
        "Impossible de supprimer cette intervention, une facture a déjà été émise (Numéro de facture: 0)");

    Facture(intervention, kNonFacturee);
    // Removing all tasks at once is refused even without an invoice while the intervention still
    // exists, and both tasks stay. A single task can be removed.
    EXPECT_FALSE(TSQLTravail::SuppTaches(rest_, intervention, message));
    EXPECT_EQ(message, "L'intervention liée doit être supprimée pour pouvoir supprimer toutes les tâches");
    EXPECT_EQ(Taches(intervention).size(), 2U);
    EXPECT_TRUE(TSQLTravail::SuppTache(rest_, tache, message));
    EXPECT_EQ(message, "Tâche supprimée avec succès");
    // One task is still attached here, and it must disappear with its intervention.
    EXPECT_TRUE(TSQLIntervention::SuppIntervention(rest_, intervention, message));
    EXPECT_EQ(message, "Intervention supprimée avec succès.");
    EXPECT_TRUE(Taches(intervention).empty());
    EXPECT_FALSE(TSQLIntervention::SuppIntervention(rest_, intervention, message));
    EXPECT_EQ(message, "L'enregistrement n'a pas été trouvé");
}

TEST_F(Interventions, ToDosGatherInOneContainer)
{
    // An ordinary intervention of the same structure, which the to-dos must not take as their
    // container.
    Intervention(60);
    EXPECT_TRUE(TSQLTravail::AjouterToDo(rest_, 4, foundation::EncodeDate(2026, 6, 1), "",
                                         "Changer le disque", 0, 2));
    EXPECT_TRUE(TSQLTravail::AjouterToDo(rest_, 4, foundation::EncodeDate(2026, 6, 1), "", "Nettoyer", 0, 2));
    // Containers are recognised by their duration. The second to-do has to reuse the one created
    // by the first, hence one row holding two tasks, with the last argument, 2, as its
    // Intervenant1.
    const auto conteneurs =
        rest_.RetrieveRows<TSQLIntervention>("Duree>=?", {foundation::Value(kDureeConteneurToDo)});
    ASSERT_EQ(conteneurs.size(), 1U);
    EXPECT_EQ(conteneurs[0].Intervenant1, 2);
    EXPECT_EQ(Taches(conteneurs[0].ID).size(), 2U);
}

TEST_F(Interventions, MachinesAreAddedChangedAndTransferred)
{
    TSQLMachine::TChampsMachine champs;
    champs.Nom = "Poste accueil";
    // Only the start of the warranty is given; the purchase date is expected to take the same day.
    champs.DebutGarantie = foundation::Value(foundation::EncodeDate(2025, 9, 1));
    std::string message;
    ASSERT_TRUE(TSQLMachine::AjouterMachine(rest_, 4, message, champs));
    EXPECT_EQ(message, "La machine a été ajoutée avec succès.");
    const auto machines = rest_.RetrieveRows<TSQLMachine>("", {});
    ASSERT_EQ(machines.size(), 1U);
    EXPECT_EQ(machines[0].DateAchat, foundation::EncodeDate(2025, 9, 1));
    // Transferring before editing lets the final read show that an edit keeps the new structure,
    // 8, and does not put the machine back under 4.
    EXPECT_TRUE(TSQLMachine::TransfererMachine(rest_, machines[0].ID, message, 8));
    champs.Marque = "Lenovo";
    EXPECT_TRUE(TSQLMachine::EditerMachine(rest_, machines[0].ID, message, champs));
    TSQLMachine relue;
    ASSERT_TRUE(rest_.Retrieve(machines[0].ID, relue));
    EXPECT_EQ(relue.IDStructure.value, 8);
    EXPECT_EQ(relue.Marque, "Lenovo");
    EXPECT_FALSE(TSQLMachine::EditerMachine(rest_, 999, message, champs));
    EXPECT_EQ(message, "Erreur lors de l'enregistrement");
    EXPECT_TRUE(TSQLMachine::SupprimerMachine(rest_, machines[0].ID, message));
    // The second deletion finds no row and must report failure, just as the edit of the unknown
    // identifier 999 does.
    EXPECT_FALSE(TSQLMachine::SupprimerMachine(rest_, machines[0].ID, message));
    EXPECT_EQ(message, "Erreur lors de la suppression");
}

} // namespace
} // namespace ardela::data
