#include "members/gestion/gere_famille.h"

#include "data/signatures/signature_service.h"
#include "foundation/core/error_ardela.h"
#include "members/base_membres.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

namespace ardela::members {
namespace {

using foundation::Answer;

class GereFamille : public ::testing::Test {
protected:
    TContexteMembres Contexte()
    {
        return TContexteMembres{
            .Connection = base_.Connection(),
            .PisteAudit = piste_,
            .DroitSuppression = true,
            .Secteur = 1,
            .TypeBase = 1,
            .Maintenant = [] { return foundation::EncodeDateTime(2026, 3, 1, 10, 0, 0, 0); },
            .CaptionIntituleFamille = "Famille",
            .QuestionIntituleFamille = "Intitulé de la famille"};
    }
    std::int64_t Audits(const std::string& action)
    {
        return base_.Connection()
            .ValueFromSQL("SELECT count(*) FROM PisteAudit WHERE Action=:action", {foundation::Value(action)},
                          foundation::Value(0))
            .ToInt64();
    }
    std::int64_t Compte(const std::string& sql) { return base_.Entier(sql); }
    data::TSQLPersonne Personne(TGerePersonne& gere, const std::string& prenom, TID famille)
    {
        auto personne = gere.Nouveau();
        personne.Titre = "M.";
        personne.Prenom = prenom;
        personne.Nom = "Martin";
        personne.Adresse1 = "3 rue des Lilas";
        personne.Ville = "Nantes";
        personne.Famille.value = famille;
        EXPECT_GT(gere.Valider(personne), 0);
        return personne;
    }
    // Whether every stored person and family carries the signature of its columns.
    bool SignaturesCorrectes()
    {
        for (const auto& p : base_.Rest().RetrieveRows<data::TSQLPersonne>("", {})) {
            if (!p.SignatureCorrecte(base_.Rest(), signer_)) {
                return false;
            }
        }
        for (const auto& f : base_.Rest().RetrieveRows<data::TSQLFamille>("", {})) {
            if (!f.SignatureCorrecte(base_.Rest(), signer_)) {
                return false;
            }
        }
        return true;
    }

    ardela::testing::TempFolder folder_;
    testing::BaseMembres base_{folder_.path() / "membres.s3db"};
    data::THmacSignatureService signer_{"cle de test"};
    data::TPisteAudit piste_{base_.Rest(), signer_, "tresorier", 2026};
    ardela::testing::ScriptedInteraction interaction_;
};

TEST_F(GereFamille, AFamilyOfThreeIsSavedArchivedRestoredAndDeletedWithItsAudit)
{
    TGerePersonne personnes(Contexte());
    // The first person has no family: its label is asked, its full name proposed.
    interaction_.QueueInput(std::string("  Famille Martin "));
    auto paul = Personne(personnes, "Paul", 0);
    ASSERT_EQ(interaction_.asked().back().kind, ardela::testing::ScriptedInteraction::Kind::Input);
    const TID famille = paul.Famille.value;
    ASSERT_GT(famille, 0);
    data::TSQLFamille fiche;
    ASSERT_TRUE(base_.Rest().Retrieve(famille, fiche));
    EXPECT_EQ(fiche.Intitule, "Famille Martin");
    EXPECT_EQ(fiche.ClasserSous, "Martin");
    EXPECT_EQ(fiche.Ville, "Nantes");
    // The two others join it; same name, another first name: no duplicate question.
    Personne(personnes, "Anne", famille);
    Personne(personnes, "Luc", famille);
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne WHERE Famille=" + std::to_string(famille)), 3);
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne WHERE DateFinConservation like '2029-03-01%'"), 3);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille WHERE DateFinConservation like '2029-03-01%'"), 1);
    EXPECT_TRUE(SignaturesCorrectes());
    const auto ajouts = Audits("TPARecordChange");
    EXPECT_EQ(ajouts, 4);

    TGereFamille familles(Contexte());
    ASSERT_TRUE(base_.Rest().Retrieve(famille, fiche));
    EXPECT_EQ(fiche.NombreMembre, 3);
    interaction_.QueueAnswer(Answer::Yes);
    ASSERT_TRUE(familles.ArchiveCourant(fiche));
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne WHERE Archive"), 3);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille WHERE Archive"), 1);
    EXPECT_EQ(Audits("TPAArchivageChange"), 4);
    EXPECT_TRUE(SignaturesCorrectes());

    // A person is not restored while its family is archived.
    ASSERT_TRUE(base_.Rest().Retrieve(paul.ID, paul));
    EXPECT_FALSE(personnes.DesarchiveCourant(paul));
    EXPECT_TRUE(paul.Archive);

    familles.DesarchiveCourant(fiche);
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne WHERE Archive"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille WHERE Archive"), 0);
    EXPECT_EQ(Audits("TPADesarchivageChange"), 4);

    // An act and a link go with the persons.
    data::TSQLActe acte;
    acte.Personne.value = paul.ID;
    acte.TypeActe = "Baptême";
    base_.Rest().Add(acte);
    data::TSQLLien lien;
    lien.PersonneOrigine.value = paul.ID;
    lien.PersonneDestinataire.value = paul.ID + 1;
    base_.Rest().Add(lien);
    interaction_.QueueAnswer(Answer::Ok);
    ASSERT_TRUE(familles.EffaceCourant(fiche));
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Acte"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Lien"), 0);
    // Three persons, their act and link, the family.
    EXPECT_EQ(Audits("TPARecordChange") - ajouts, 6);
    EXPECT_TRUE(interaction_.AllAnswersUsed());
}

TEST_F(GereFamille, AFailureInTheMiddleOfTheDeleteLeavesEverythingInPlace)
{
    TGerePersonne personnes(Contexte());
    personnes.PoserQuestionIntituleFamille = false;
    const auto paul = Personne(personnes, "Paul", 0);
    const TID famille = paul.Famille.value;
    const auto anne = Personne(personnes, "Anne", famille);
    Personne(personnes, "Luc", famille);
    const auto audits = Compte("SELECT count(*) FROM PisteAudit");
    base_.Connection().ExecSQL("CREATE TRIGGER panne BEFORE DELETE ON Personne WHEN old.ID=" +
                                   std::to_string(anne.ID) + " BEGIN SELECT RAISE(ABORT,'panne'); END",
                               {});
    TGereFamille familles(Contexte());
    data::TSQLFamille fiche;
    ASSERT_TRUE(base_.Rest().Retrieve(famille, fiche));
    interaction_.QueueAnswer(Answer::Ok);
    EXPECT_ANY_THROW(familles.EffaceCourant(fiche));
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne"), 3);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille"), 1);
    EXPECT_EQ(Compte("SELECT count(*) FROM PisteAudit"), audits);
    EXPECT_TRUE(SignaturesCorrectes());
}

TEST_F(GereFamille, CancellingTheFamilyLabelLeavesNoPersonAndNoFamily)
{
    TGerePersonne personnes(Contexte());
    interaction_.QueueInput(std::string("   "));
    interaction_.QueueInput(std::nullopt);
    auto personne = personnes.Nouveau();
    personne.Nom = "Durand";
    EXPECT_EQ(personnes.Valider(personne), 0);
    EXPECT_EQ(personne.ID, 0);
    EXPECT_EQ(personne.Famille.value, 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne"), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Famille"), 0);
    EXPECT_EQ(interaction_.Dialogs().at(0).text, "Vous devez spécifier un intitulé.");
}

TEST_F(GereFamille, MemberNumbersAreUniqueAboveZero)
{
    TGerePersonne personnes(Contexte());
    personnes.PoserQuestionIntituleFamille = false;
    auto premiere = personnes.Nouveau();
    premiere.Nom = "Petit";
    premiere.Numeromembre = 12;
    ASSERT_GT(personnes.Valider(premiere), 0);
    auto seconde = personnes.Nouveau();
    seconde.Nom = "Grand";
    seconde.Numeromembre = 12;
    EXPECT_THROW(personnes.Valider(seconde), foundation::ErrorArdeLa);
    EXPECT_EQ(seconde.ID, 0);
    seconde.Numeromembre = 0;
    ASSERT_GT(personnes.Valider(seconde), 0);
    EXPECT_EQ(Compte("SELECT count(*) FROM Personne WHERE NumeroMembre is null"), 1);
}

TEST_F(GereFamille, ChangingAFamilyAddressMovesItsPersonsThatUseIt)
{
    TGerePersonne personnes(Contexte());
    personnes.PoserQuestionIntituleFamille = false;
    const auto paul = Personne(personnes, "Paul", 0);
    auto anne = personnes.Nouveau();
    anne.Nom = "Martin";
    anne.Prenom = "Anne";
    anne.Famille = paul.Famille;
    anne.AdresseFamille = false;
    anne.Ville = "Brest";
    ASSERT_GT(personnes.Valider(anne), 0);
    TGereFamille familles(Contexte());
    data::TSQLFamille fiche;
    ASSERT_TRUE(base_.Rest().Retrieve(paul.Famille.value, fiche));
    fiche.Ville = "Rennes";
    ASSERT_EQ(familles.Valider(fiche), fiche.ID);
    EXPECT_EQ(base_.Colonne("SELECT Ville FROM Personne WHERE ID=" + std::to_string(paul.ID)).ToText(),
              "Rennes");
    EXPECT_EQ(base_.Colonne("SELECT Ville FROM Personne WHERE ID=" + std::to_string(anne.ID)).ToText(),
              "Brest");
    EXPECT_TRUE(SignaturesCorrectes());
}

TEST(Titre2Genre, TitlesGiveTheSex)
{
    const std::pair<const char*, int> cas[] = {{"Mlle", 2}, {"Mr.", 1},    {"Dr", -1}, {"", -1},
                                               {"m.", 1},   {"Madame", 2}, {"Mme.", 2}};
    for (const auto& [titre, genre] : cas) {
        EXPECT_EQ(TGerePersonne::Titre2Genre(titre), genre) << titre;
    }
}

} // namespace
} // namespace ardela::members
