/*
 * Prices interventions per technician and bills them through a client that talks to a server over
 * HTTP. The first tests call the calculation directly with hand-made rows. The others start a
 * server inside the test, fill its base, and log a client in with a password hash obtained from
 * that server. The client has to load the waiting interventions before it can list or bill them,
 * and to refresh them after billing. Results are read straight from the server's base, so they
 * show what was really stored and not what the client remembers.
 */
#include "accounting/interventions/client_doduze3.h"

#include "data/connection/qd_memory_table.h"
#include "data/stores/sql_rest_http.h"
#include "data/stores/sql_rest_local.h"
#include "testing/data/standin_fixture.h"

#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using data::TSQLIntervention;
using foundation::Money;

// A second technician of 0 means that one person did the work. An ID of 0 is for rows that are
// about to be added and receive their number from the base.
TSQLIntervention Inter(data::TID id, std::int32_t duree, std::int32_t i1, std::int32_t i2 = 0)
{
    TSQLIntervention intervention;
    intervention.ID = id;
    intervention.Duree = duree;
    intervention.Intervenant1 = i1;
    intervention.Intervenant2 = i2;
    return intervention;
}

// A flat rate other than zero takes precedence over the hourly one, so the hourly cases pass "0"
// first. The third-party account is text here and comes back as the number 411007 in each billing
// line.
data::TSQLStructure Structure(const char* forfait, const char* horaire, const char* deplacement = "0")
{
    data::TSQLStructure structure;
    structure.TarifForfaitaire = Money::Parse(forfait);
    structure.TarifHoraire = Money::Parse(horaire);
    structure.TarifDeplacement = Money::Parse(deplacement);
    structure.NumCompteTiers = "411007";
    return structure;
}

struct Attendu {
    std::int32_t intervenant;
    std::int32_t minutes;
    const char* prestation;
    const char* deplacement;
    const char* frais;
};

// Under a flat rate, 300 is split by minutes worked: 90 of 120 give 225 and 30 of 120 give 75, and
// the trip price of 20 is not charged. By the hour, 45 minutes at 50 give 37.50 and the trip is
// added.
TEST(CalculFacturationIntervenants, SharesTheServiceByMinutes)
{
    // An offered hour is not charged but still counts in the split. 60 minutes are billed at 50,
    // and since both technicians worked 60 minutes each gets 25, although the second shows 0
    // billed minutes.
    auto offerte = Inter(3, 60, 2);
    offerte.Offert = true;
    // Two remote interventions of the same technician are merged into one line: 60 + 30 = 90
    // minutes at 40 an hour make 60. The trip price of 15 is left out.
    auto distante1 = Inter(5, 60, 1);
    distante1.TeleIntervention = true;
    auto distante2 = Inter(6, 30, 1);
    distante2.TeleIntervention = true;
    // A specific package brings neither minutes, service nor trip to the line, yet the line still
    // exists because the costs recorded for intervention 7 have to be billed.
    auto specifique = Inter(7, 120, 1);
    specifique.ForfaitSpecifique = true;
    const struct {
        const char* cas;
        std::vector<TSQLIntervention> interventions;
        data::TSQLStructure structure;
        // Costs are keyed by the intervention's ID, not by the technician.
        std::map<data::TID, Money> frais;
        std::vector<Attendu> lignes;
    } cases[] = {
        {"flat rate",
         {Inter(1, 90, 1), Inter(2, 30, 2)},
         Structure("300", "50", "20"),
         {},
         {{1, 90, "225", "0", "0"}, {2, 30, "75", "0", "0"}}},
        {"hourly", {Inter(1, 45, 1)}, Structure("0", "50", "20"), {}, {{1, 45, "37.5", "20", "0"}}},
        {"offered hour",
         {Inter(1, 60, 1), offerte},
         Structure("0", "50"),
         {},
         {{1, 60, "25", "0", "0"}, {2, 0, "25", "0", "0"}}},
        {"remote adds no trip",
         {distante1, distante2},
         Structure("0", "40", "15"),
         {},
         {{1, 90, "60", "0", "0"}}},
        {"specific package",
         {specifique},
         Structure("0", "50", "15"),
         {{7, Money::Parse("12.5")}},
         {{1, 0, "0", "0", "12.5"}}},
    };
    for (const auto& c : cases) {
        const auto lignes = CalculFacturationIntervenants(c.interventions, 2, c.structure, c.frais, 41,
                                                          foundation::EncodeDate(2026, 12, 1));
        // This must stop the test on a mismatch, because the loop below indexes the expected lines
        // with the size of the computed ones.
        ASSERT_EQ(lignes.size(), c.lignes.size()) << c.cas;
        for (std::size_t i = 0; i < lignes.size(); ++i) {
            EXPECT_EQ(lignes[i].IdIntervenant, c.lignes[i].intervenant) << c.cas;
            EXPECT_EQ(lignes[i].NbMinute, c.lignes[i].minutes) << c.cas;
            EXPECT_EQ(lignes[i].TotalPrestation, Money::Parse(c.lignes[i].prestation)) << c.cas;
            EXPECT_EQ(lignes[i].TotalDeplacement, Money::Parse(c.lignes[i].deplacement)) << c.cas;
            EXPECT_EQ(lignes[i].TotalFrais, Money::Parse(c.lignes[i].frais)) << c.cas;
            EXPECT_EQ(lignes[i].NTiers, 411007) << c.cas;
            EXPECT_EQ(lignes[i].PseudoFacture, 41) << c.cas;
        }
    }
}

TEST(CalculFacturationIntervenants, AnUnknownTechnicianStopsTheBilling)
{
    // Technicians are numbered from 1 up to the count given, here 2, so 3 is one too far.
    EXPECT_THROW(CalculFacturationIntervenants({Inter(1, 60, 3)}, 2, Structure("0", "50"), {}, 1, {}),
                 EClientDoduzE3);
    // Technician 0 in first place is refused as well, here with costs of 5 attached to the
    // intervention.
    EXPECT_THROW(CalculFacturationIntervenants({Inter(1, 60, 0)}, 2, Structure("0", "50"),
                                               {{1, Money::FromUnits(5)}}, 1, {}),
                 EClientDoduzE3);
}

class ClientDoduzE3 : public ::testing::Test {
protected:
    ClientDoduzE3()
    {
        auto& base = *standin_.server.Base("DuvovoredeviD3");
        base.CreateMissingTables();
        data::TSQLStructure structure = Structure("0", "60", "10");
        structure.Nom = "Paroisse Saint-Jean";
        // The row has to keep this ID, as the interventions below refer to structure 4 by number.
        structure.ID = 4;
        base.Add(structure, true, true);
        for (const int numero : {1, 2}) {
            data::TSQLUtilisateur technicien;
            technicien.LogonName = "tech" + std::to_string(numero);
            // These numbers, and not the users' IDs, are what `Intervenant1` and `Intervenant2`
            // refer to.
            technicien.NumIntervenantCompta = numero;
            base.Add(technicien);
        }
        // Structure 4: one intervention to bill by two technicians, one invoiced before, its
        // to-do container.
        auto aFacturer = Inter(0, 120, 1, 2);
        auto facturee = Inter(0, 60, 1);
        facturee.PseudoNumeroFacture = 12;
        auto conteneur = Inter(0, data::kDureeConteneurToDo, 1);
        // The order matters: the table is empty, so the intervention to bill is added first and
        // gets ID 1, which the costs below and the tests rely on. The other two must stay out of
        // the billing, one by its invoice number 12 and the other by its special duration.
        for (auto* intervention : {&aFacturer, &facturee, &conteneur}) {
            intervention->IDStructure.value = 4;
            base.Add(*intervention);
        }
        data::TSQLTravail frais;
        frais.IdIntervention.value = 1;
        frais.Titre = "Câble";
        // The same costs are stored twice, once done and once not, so the total to bill is 8 and
        // not 16.
        frais.Fait = true;
        frais.MontantFrais = Money::FromUnits(8);
        base.Add(frais);
        frais.Fait = false; // not done: not billed
        base.Add(frais);
    }

    // Asks the running server for the hash through a connection that has not logged in. A missing
    // answer becomes an empty text instead of stopping here.
    std::string Hash()
    {
        data::TSQLRestHttp probe(data::CreateModelDuvovoredeviD3("DuvovoredeviD3"), "127.0.0.1",
                                 standin_.port, false);
        return probe.GetHassPassword("alice", "secret").value_or("");
    }

    TReglagesServeurInterventions Reglages() const { return {"127.0.0.1", standin_.port, false}; }

    data::testing::StandinFixture standin_{data::CreateModelDuvovoredeviD3("DuvovoredeviD3")};
};

TEST_F(ClientDoduzE3, BillsTheWaitingInterventionsOfAStructure)
{
    TClientDoduzE3 client(Reglages(), "alice", Hash());
    client.FacturationLoadData();
    ASSERT_EQ(client.FactStructs().size(), 1U);
    EXPECT_EQ(client.FactStructs()[0].Nom, "Paroisse Saint-Jean");
    ASSERT_EQ(client.FactInters().size(), 1U);
    // The highest number comes from the intervention invoiced before, even though that one is not
    // among those waiting. The next invoice is therefore 13.
    EXPECT_EQ(client.FactGetMaxNumFacture(), 12);
    EXPECT_EQ(client.FactGetAllFraisByInter(1), Money::FromUnits(8));

    client.FactSetInfosFacturation(client.FactStructs()[0], 13);
    auto& base = *standin_.server.Base("DuvovoredeviD3");
    // Sorting by technician makes the indexes below stand for technicians 1 and 2.
    const auto lignes =
        base.RetrieveRows<data::TSQLFacturationIntervention>("1=1 order by IdIntervenant", {});
    ASSERT_EQ(lignes.size(), 2U);
    // 2 x 120 minutes counted, 2 hours billed at 60.00 each: 240.00 shared half and half.
    EXPECT_EQ(lignes[0].TotalPrestation, Money::FromUnits(120));
    EXPECT_EQ(lignes[1].TotalPrestation, Money::FromUnits(120));
    EXPECT_EQ(lignes[0].TotalFrais, Money::FromUnits(8));
    // The trip is charged once per intervention, to its first technician, so the second line has
    // none.
    EXPECT_EQ(lignes[0].TotalDeplacement, Money::FromUnits(10));
    EXPECT_EQ(lignes[1].TotalDeplacement, Money());
    TSQLIntervention facturee;
    ASSERT_TRUE(base.Retrieve(1, facturee));
    EXPECT_EQ(facturee.PseudoNumeroFacture, 13);

    // The refresh reads the structure again: its one waiting intervention now carries number 13
    // and drops out of the list.
    client.FactUpdateDataInterventions(4);
    EXPECT_TRUE(client.FactInters().empty());
}

TEST_F(ClientDoduzE3, RowsComeAsAMemoryTableWithDatesAsText)
{
    auto& base = *standin_.server.Base("DuvovoredeviD3");
    TSQLIntervention datee;
    ASSERT_TRUE(base.Retrieve(1, datee));
    datee.DateIntervention = foundation::EncodeDateTime(2024, 5, 2, 14, 30, 0, 0);
    base.Update(datee);

    TClientDoduzE3 client(Reglages(), "alice", Hash());
    const auto table =
        client.GetDatasetFrom(TSQLIntervention::StaticClass(), "(IDStructure = ?) AND (ID = ?)",
                              {foundation::Value(std::int64_t{4}), foundation::Value(std::int64_t{1})});
    ASSERT_EQ(table->RecordCount(), 1);
    EXPECT_EQ(table->FieldValue("ID").ToInt64(), 1);
    EXPECT_EQ(table->FieldValue("DateIntervention").ToText(), "2024-05-02T14:30:00");
    EXPECT_EQ(table->FieldValue("DateFacturation").ToText(), "") << "no date";
    EXPECT_EQ(table->FieldValue("Duree").ToInt64(), datee.Duree);
    // The whole text is compared with the column as a single value and matches nothing. Pasted
    // into the condition, its second half would be true for every row.
    const auto hostile = client.GetDatasetFrom(TSQLIntervention::StaticClass(), "(IDStructure = ?)",
                                               {foundation::Value("4 OR 1=1")});
    EXPECT_EQ(hostile->RecordCount(), 0) << "values are bound";
}

TEST_F(ClientDoduzE3, RefusedLoginAndUnreachableServerRaiseInTheirWords)
{
    // The login takes place in the constructor, so building the client is enough to raise the
    // error.
    try {
        TClientDoduzE3 client(Reglages(), "alice", "0000");
        FAIL() << "logged in with a wrong hash";
    } catch (const EClientDoduzE3& e) {
        EXPECT_STREQ(e.what(), "impossible d'identifier l'utilisateur \"alice\"");
    }
    const int port = standin_.port;
    standin_.server.Stop();
    try {
        // The hash is as wrong as before, but the message is now about the contact: the server has
        // to be reached before a login can be refused.
        TClientDoduzE3 client({"127.0.0.1", port, false}, "alice", "0000");
        FAIL() << "reached a stopped server";
    } catch (const EClientDoduzE3& e) {
        EXPECT_STREQ(e.what(), "Contact avec le serveur \"127.0.0.1\" impossible");
    }
}

} // namespace
} // namespace ardela::accounting
