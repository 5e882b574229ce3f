/*
 * Checks the gate that compares the rights an action needs with those of the base. A refusal can
 * open a dialog that lists what is missing and can leave a trace in the audit trail; managing
 * users also needs a second identification. The tests set the rights on BaseDeTest, call
 * TVerifDroit, then read the scripted dialogs and the audit rows written to the same rest.
 */
#include "session/rights/verif_droit.h"

#include "data/audit/piste_audit.h"
#include "testing/data/audit_test_base.h"
#include "testing/foundation/scripted_interaction.h"

#include <gtest/gtest.h>

namespace ardela::session {
namespace {

using DA = TDroitAdmin;
using DC = TDroitCompta;
using DF = TDroitFichier;
using DS = TDroitSpecifique;

// A base whose answers are plain fields set by the test. It counts the requests for the second
// identification, so a test can tell a refused one from one that was not asked.
class BaseDeTest : public IBaseDroits {
public:
    const TSQLDroitsSecteur& Droits() override { return droits; }
    bool GetDoubleIndentification() override
    {
        ++demandes;
        return identifie;
    }
    data::TPisteAudit* PisteAudit() override { return piste; }

    TSQLDroitsSecteur droits;
    bool identifie = false;
    int demandes = 0;
    data::TPisteAudit* piste = nullptr;
};

class VerifDroitTest : public data::testing::AuditBase<> {
protected:
    // The body runs after base_ is constructed, so the pointer is not reset by its initializer.
    // base_ does not own piste_, which is destroyed after it.
    VerifDroitTest() : piste_(rest, signer, "Rose", 0, &Le5Janvier2024) { base_.piste = &piste_; }

    std::vector<std::string> Traces()
    {
        std::vector<std::string> traces;
        // Sorting by ID gives the traces in the order they were written.
        for (const auto& row :
             rest.RetrieveList(data::TSQLPisteAudit::StaticClass(), "ID>0 ORDER BY ID", {})) {
            const auto& piste = static_cast<const data::TSQLPisteAudit&>(*row);
            traces.push_back(piste.CodeDetail + " " + piste.Description);
        }
        return traces;
    }

    data::TPisteAudit piste_;
    BaseDeTest base_;
    ardela::testing::ScriptedInteraction interaction_;
};

TEST_F(VerifDroitTest, ARefusalListsTheMissingRightsAdminThenAccountingThenFileThenSpecific)
{
    base_.droits.DroitsCompta = {DC::dcLecture};
    base_.droits.DroitsFichier = {DF::dfEdition};
    // Rights already held are left out: dcLecture and dfEdition do not appear in the text.
    // daSauvegarde is listed before daPisteAudit although it is passed after it, so the lines do
    // not follow the call.
    EXPECT_FALSE(TVerifDroit::TestDroit(base_, {DA::daPisteAudit, DA::daSauvegarde},
                                        {DC::dcLecture, DC::dcEdition}, {DF::dfEdition, DF::dfLecture},
                                        {DS::dsDeveloppeur}, "Comptabilité", true));
    const auto dialogs = interaction_.Dialogs();
    ASSERT_EQ(dialogs.size(), 1U);
    EXPECT_EQ(dialogs[0].text, "Vous n'avez pas assez de droit pour réaliser cette action, \n"
                               "il vous manque à minima les droits suivants :\n"
                               "Réaliser une sauvegarde de la base courante (Admin : Sauvegarde)\n"
                               "Accéder à la piste d'audit (Admin : PisteAudit)\n"
                               "Modifier les saisies comptables de base courante (Compta : Edition)\n"
                               "Voir les fiches personnes et familles de base courante (Fichier : Lecture)\n"
                               "Fonction réservé au développeur de Ardela Dizuvuzavezi\n"
                               "Si vous avez réellement besoin de cette fonction, \n"
                               "contactez l'adminstrateur de votre base pour voir avec lui.\n"
                               "NB: L'assistance ne peut pas mettre en place des droits à sa place");
    EXPECT_EQ(Traces(), (std::vector<std::string>{
                            "g Tentative d'accés à la fonction \"Comptabilité\" sans les droits associés"}));
}

TEST_F(VerifDroitTest, DialogAndTraceComeOnlyWhenAsked)
{
    // The empty function name leaves no trace and the true asks for the dialog; the next call is
    // the reverse. Together they make one dialog and one trace.
    EXPECT_FALSE(TVerifDroit::TestDroitCompta(base_, {DC::dcAjout}, "", true));
    EXPECT_FALSE(TVerifDroit::TestDroitFichier(base_, {DF::dfMailing}, "Mailing", false));
    EXPECT_EQ(interaction_.Dialogs().size(), 1U);
    EXPECT_EQ(Traces().size(), 1U);
    // Needing no right passes, and adds neither a dialog nor a trace.
    EXPECT_TRUE(TVerifDroit::TestDroit(base_, {}, {}, {}, {}, "Tout", true));
    EXPECT_EQ(interaction_.Dialogs().size(), 1U);
    EXPECT_EQ(Traces().size(), 1U);
    EXPECT_EQ(base_.demandes, 0);
}

TEST_F(VerifDroitTest, ManagingUsersAsksTheSecondIdentification)
{
    base_.droits.DroitsAdmin = {DA::daGestionUtilisateur};
    // The right is held but the identification fails: the action is refused and traced, without a
    // dialog of missing rights.
    EXPECT_FALSE(TVerifDroit::TestDroitAdmin(base_, {DA::daGestionUtilisateur}, "Utilisateurs"));
    EXPECT_EQ(base_.demandes, 1);
    EXPECT_TRUE(interaction_.Dialogs().empty());
    EXPECT_EQ(Traces().size(), 1U);
    base_.identifie = true;
    EXPECT_TRUE(TVerifDroit::TestDroitAdmin(base_, {DA::daGestionUtilisateur}, "Utilisateurs"));
    EXPECT_EQ(base_.demandes, 2);

    base_.droits.DroitsAdmin = {};
    // The right is checked first. As it is missing, the identification is not asked and the count
    // stays at 2.
    EXPECT_FALSE(TVerifDroit::TestDroitAdmin(base_, {DA::daGestionUtilisateur}, ""));
    EXPECT_EQ(base_.demandes, 2);
}

} // namespace
} // namespace ardela::session
