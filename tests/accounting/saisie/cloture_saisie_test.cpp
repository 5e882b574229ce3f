// A month closed through the open base's closing request, then the entries of that month refused
// by the entry engine and by the server's record route as a hostile client calls it, and the next
// month accepted by both.
#include "accounting/generation/parametre_generation.h"
#include "accounting/saisie/gere_saisie.h"
#include "accounting/saisie/saisie_fixture.h"
#include "data/errors/qd_exceptions.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_utilisateur_base.h"
#include "data/stores/sql_rest_http.h"
#include "session/contexts/contexte_utilisateur.h"
#include "testing/session/session_builders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace ardela::accounting {
namespace {

using foundation::EncodeDate;
using foundation::Money;
using foundation::TTypeOperation;
using foundation::Value;

// The year 2024 with nothing closed, on the stand-in, the user managing the chart.
class ClotureSaisies : public testing::Saisies {
protected:
    ClotureSaisies() : Saisies(true)
    {
        seed_->DB().Execute("UPDATE Exercices SET DateFinPeriodeCloture=NULL WHERE ID=2024");
        ardela::testing::ChangeRights(*seed_, *base_, [](data::TSQLDroitsSecteur& droits) {
            droits.DroitsAdmin = data::TDroitsAdmin{data::TDroitAdmin::daGestionPlan};
        });
        base_->MetAJourContexteAndCo(2024, 1, false, nullptr);
    }
};

TEST_F(ClotureSaisies, AClosedMonthIsRefusedByTheEngineAndByTheServerAndTheNextMonthIsNot)
{
    ASSERT_EQ(base_->DateFinPeriodeCloture(), EncodeDate(2023, 12, 31));
    // the request as the wizard has the open base store and run it
    auto& rest = base_->RestClient();
    const data::TID demande =
        EnregistreParam(rest, foundation::TTypeGeneration::tgCloture, foundation::TPeriodeGeneration::pgDates,
                        2024, EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 31), base_->Utilisateur()->ID,
                        ListeTousSecteur(rest), false, foundation::TGEOption::geoDateOp);
    TAttenteGeneration attente;
    attente.Pause = [](std::chrono::milliseconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    ASSERT_EQ(Execute(rest, demande, attente), foundation::TNiveauErreur::neNone);
    // as the wizard refreshes the context once the closing is done
    base_->ContexteUtilisateur().UpdateContexte();
    EXPECT_EQ(base_->DateFinPeriodeCloture(), EncodeDate(2024, 3, 31));
    EXPECT_EQ(base_->Caption(), "Paroisse du Lys - Cloturée juqu'à mars 2024");

    // the receipt screen's engine
    for (const auto& [jour, acceptee] :
         {std::pair{EncodeDate(2024, 3, 20), false}, {EncodeDate(2024, 4, 2), true}}) {
        SCOPED_TRACE(foundation::DateToISO8601(jour));
        const auto avant = Nombre("SELECT COUNT(*) FROM Saisie");
        TGereSaisie gere(*base_, TTypeOperation::C_OPERATION_RECETTE);
        Recette(gere);
        gere.TableSaisie().SetFieldValue("DateOperation", Value(jour));
        const auto dialogues = interaction_.Dialogs().size();
        const data::TID id = gere.Valider(nullptr, false, false, true);
        EXPECT_EQ(id > 0, acceptee);
        EXPECT_EQ(Nombre("SELECT COUNT(*) FROM Saisie"), avant + (acceptee ? 1 : 0));
        if (!acceptee) {
            ASSERT_EQ(interaction_.Dialogs().size(), dialogues + 1);
            EXPECT_THAT(interaction_.Dialogs().back().text,
                        ::testing::HasSubstr("La date d'opération est sur une période cloturée."));
        } else {
            EXPECT_EQ(Nombre("SELECT COUNT(*) FROM Ecriture WHERE NumeroSaisie=" + std::to_string(id)), 2);
        }
    }

    // the same rows sent to the record route by a client that skips the engine
    for (const auto& [jour, servie] :
         {std::pair{EncodeDate(2024, 3, 20), false}, {EncodeDate(2024, 4, 3), true}}) {
        SCOPED_TRACE(foundation::DateToISO8601(jour));
        const auto avant = Nombre("SELECT COUNT(*) FROM Saisie");
        data::TSQLSaisie saisie;
        saisie.Initialise(1, 2024);
        saisie.Origine = TTypeOperation::C_OPERATION_RECETTE;
        saisie.CodeArticle = "706000";
        saisie.ModePaiement = "512000";
        saisie.Montant = Money::FromCents(500);
        saisie.Libelle = "Directe";
        saisie.DateOperation = jour;
        int statut = 200;
        try {
            rest.Add(saisie);
        } catch (const data::EQDConnection& e) {
            statut = e.code();
        }
        EXPECT_EQ(statut, servie ? 200 : 403);
        EXPECT_EQ(Nombre("SELECT COUNT(*) FROM Saisie"), avant + (servie ? 1 : 0));
    }
}

} // namespace
} // namespace ardela::accounting
