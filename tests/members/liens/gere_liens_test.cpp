/*
 * Checks how links between persons are worded, written in pairs, deleted and deduced from family
 * roles, and how acts are numbered. A description text gives each kind of link its wording by sex
 * and the code of its reciprocal. From it, TGereLiens stores a relation as two rows, one per
 * direction, normally sharing a Pool number. The fixture holds the base, the signed audit trail
 * and a scripted interaction, on which answers are queued before the call that will ask for them.
 * Expected results are then read from the tables by SQL as well as from return values.
 */
#include "members/liens/gere_liens.h"

#include "data/signatures/signature_service.h"
#include "members/base_membres.h"
#include "members/gestion/gere_personne.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ardela::members {
namespace {

using foundation::Answer;
using foundation::Value;

// Codes 2 and 7 are each other's reciprocal, 3 and 4 their own; 6 has a section whose
// reciprocal 8 has none; 9 is listed without section name; 5 has a name but no section.
constexpr const char* kDescription =
    "[CODE]\r\n2=ENFANT\r\n3=FRATRIE\r\n4=CONJOINT\r\n5=ABSENT\r\n"
    "6=PETITENFANT\r\n7=PARENT\r\n9=\r\n[END]\r\n"
    "[ENFANT]\r\nTitreLien=Enfant de\r\nReciproque=7\r\n"
    "TitreSexeInconnu=est l'enfant de\r\nTitreSexeHomme=est le fils de\r\n"
    "TitreSexeFemme=est la fille de\r\n[END]\r\n"
    "[PARENT]\r\nTitreLien=Parent de\r\nReciproque=2\r\n"
    "TitreSexeInconnu=est le parent de\r\nTitreSexeHomme=est le père de\r\n"
    "TitreSexeFemme=est la mère de\r\n[END]\r\n"
    "[FRATRIE]\r\nTitreLien=Frère ou soeur de\r\nReciproque=3\r\n"
    "TitreSexeHomme=est le frère de\r\nTitreSexeFemme=est la soeur de\r\n[END]\r\n"
    "[CONJOINT]\r\nTitreLien=Conjoint de\r\nReciproque=4\r\n"
    "TitreSexeHomme=est le mari de\r\nTitreSexeFemme=est l'épouse de\r\n[END]\r\n"
    "[PETITENFANT]\r\nTitreLien=Petit-enfant de\r\nReciproque=8\r\n"
    "TitreSexeHomme=est le petit-fils de\r\nTitreSexeFemme=est la petite-fille de\r\n"
    "[END]\r\n[ENDFILE]\r\n";

TEST(DescriptionLien, TheFileGivesKindsWordingsAndReciprocals)
{
    const TDescriptionLien description(kDescription);
    std::vector<std::pair<int, std::string>> types;
    for (const auto& type : description.Types()) {
        types.emplace_back(type.Code, type.Titre);
    }
    // Code 9 is left out because its section name is empty. Code 5 stays, with "erreur" as its
    // title, since its section does not exist.
    EXPECT_EQ(types, (std::vector<std::pair<int, std::string>>{{2, "Enfant de"},
                                                               {3, "Frère ou soeur de"},
                                                               {4, "Conjoint de"},
                                                               {5, "erreur"},
                                                               {6, "Petit-enfant de"},
                                                               {7, "Parent de"}}));
    struct Cas {
        int code;
        int sexe;
        const char* libelle;
    };
    // The sex picks the wording: 0 for unknown, 1 for a man, 2 for a woman. Siblings have no
    // wording for an unknown sex, so code 3 with sex 0 gives "Erreur", as do a kind without
    // section and a code not listed.
    for (const Cas& cas :
         {Cas{2, 0, "est l'enfant de"}, Cas{2, 1, "est le fils de"}, Cas{2, 2, "est la fille de"},
          Cas{3, 0, "Erreur"}, Cas{5, 1, "Erreur"}, Cas{8, 1, "Erreur"}, Cas{99, 2, "Erreur"}}) {
        EXPECT_EQ(description.Libelle(cas.code, cas.sexe), cas.libelle) << cas.code << "/" << cas.sexe;
    }
    EXPECT_EQ(description.Reciproque(2), 7);
    EXPECT_EQ(description.Reciproque(3), 3);
    // Zero means no reciprocal, for a kind without section as for an unknown code.
    EXPECT_EQ(description.Reciproque(5), 0);
    EXPECT_EQ(description.Reciproque(99), 0);
    EXPECT_TRUE(TDescriptionLien("").Types().empty());
}

// The order of the members matters. base_ needs the folder, piste_ needs base_ and signer_, and
// liens_ is built from Contexte(), which already uses base_ and piste_.
class GereLiens : public ::testing::Test {
protected:
    TContexteMembres Contexte()
    {
        // DroitSuppression is granted so that the deletion test reaches the confirmation
        // questions. The clock is fixed, and the two family callbacks are left empty.
        return TContexteMembres{
            .Connection = base_.Connection(),
            .PisteAudit = piste_,
            .DroitSuppression = true,
            .Secteur = 1,
            .TypeBase = 1,
            .Maintenant = [] { return foundation::EncodeDateTime(2026, 3, 1, 10, 0, 0, 0); },
            .CaptionIntituleFamille = {},
            .QuestionIntituleFamille = {}};
    }
    TID Personne(const std::string& prenom, int sexe, TID famille = 0, const std::string& role = {})
    {
        data::TSQLPersonne personne;
        // Anything but sex 1 gets "Mme", including an unknown sex. That is why Camille is called
        // "Mme" in the question about her sex.
        personne.Titre = sexe == 1 ? "M." : "Mme";
        personne.Prenom = prenom;
        personne.Nom = "Martin";
        personne.Sexe = sexe;
        personne.Famille.value = famille;
        personne.Lienfamille = role;
        personne.Ville = "Nantes";
        return base_.Rest().Add(personne);
    }
    std::int64_t Liens(const std::string& where = "1=1")
    {
        return base_.Entier("SELECT count(*) FROM Lien WHERE " + where);
    }

    ardela::testing::TempFolder folder_;
    testing::BaseMembres base_{folder_.path() / "membres.s3db"};
    data::THmacSignatureService signer_{"cle de test"};
    data::TPisteAudit piste_{base_.Rest(), signer_, "tresorier", 2026};
    ardela::testing::ScriptedInteraction interaction_;
    TGereLiens liens_{Contexte(), TDescriptionLien(kDescription), ""};
};

TEST_F(GereLiens, APairIsMadeOnceAndOnlyItsMissingHalfIsAdded)
{
    const TID paul = Personne("Paul", 1);
    const TID anne = Personne("Anne", 2);
    // The call returns the pool number given to the pair, 1 in an empty table.
    const auto pool = liens_.CreePaire(paul, anne, -1, 2, "vu en mairie");
    EXPECT_EQ(pool, 1);
    ASSERT_EQ(Liens(), 2);
    // The literal IDs 1 and 2 hold because Paul and Anne are the first persons of a new base. Each
    // direction takes its wording from the sex of its origin: "fils" for Paul, "mère" for Anne.
    EXPECT_EQ(
        Liens("PersonneOrigine=1 AND PersonneDestinataire=2 AND CodeLien=2 AND Lien='est le fils de' AND "
              "Pool=1 AND Valide AND Memo='vu en mairie' AND Numero=ID"),
        1);
    EXPECT_EQ(
        Liens("PersonneOrigine=2 AND PersonneDestinataire=1 AND CodeLien=7 AND Lien='est la mère de' AND "
              "Pool=1 AND Numero=ID"),
        1);

    liens_.CreePaire(paul, anne, -1, 2, "");
    EXPECT_EQ(Liens(), 2);

    // With one half gone, the same call adds only that half. The new row takes the next pool, 2,
    // and does not rejoin pool 1, so the two halves no longer share a number.
    base_.Connection().ExecSQL("DELETE FROM Lien WHERE CodeLien=7", {});
    EXPECT_EQ(liens_.CreePaire(paul, anne, -1, 2, ""), 2);
    EXPECT_EQ(Liens(), 2);
    EXPECT_EQ(Liens("CodeLien=7 AND Pool=2"), 1);
    // Both sexes are known, so the wording needed no question.
    EXPECT_TRUE(interaction_.asked().empty());
}

// The sex asked is stored signed and recorded, and the wording follows it.
TEST_F(GereLiens, AnUnknownSexIsAskedStoredSignedAndRecorded)
{
    const TID paul = Personne("Paul", 1);
    const TID camille = Personne("Camille", 0);
    const auto audits = base_.Entier("SELECT count(*) FROM PisteAudit");
    // The question is whether the person is male, so No means a woman and sex 2 is stored.
    interaction_.QueueAnswer(Answer::No);
    bool valide = false;
    const std::string texte = liens_.TexteInformation(camille, paul, 2, valide);
    EXPECT_TRUE(valide);
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_EQ(interaction_.asked()[0].text, "Mme Camille Martin - - Nantes est-il de sexe masculin ?");
    // The text gives the link in both directions, separated by carriage returns. Camille's new sex
    // yields "la fille" and Paul's "le père".
    EXPECT_EQ(texte,
              "Mme Camille Martin - - Nantes est la fille de M. Paul Martin - - Nantes\ret donc \rM. Paul "
              "Martin - - Nantes est le père de Mme Camille Martin - - Nantes");
    data::TSQLPersonne lue;
    ASSERT_TRUE(base_.Rest().Retrieve(camille, lue));
    EXPECT_EQ(lue.Sexe, 2);
    // The sex is part of a signed record, so the signature must still match after the change, and
    // the audit trail gains exactly one entry.
    EXPECT_TRUE(lue.SignatureCorrecte(base_.Rest(), signer_));
    EXPECT_EQ(base_.Entier("SELECT count(*) FROM PisteAudit"), audits + 1);

    // known now: not asked again
    liens_.CreePaire(camille, paul, -1, 2, "");
    EXPECT_EQ(interaction_.asked().size(), 1U);
    // A choice not made yet, person 0 or type 0, gives a prompt and sets valide to false. An ID
    // that is set but matches nobody throws instead.
    EXPECT_EQ(liens_.TexteInformation(camille, 0, 2, valide), "Choissez la personne à mettre en lien");
    EXPECT_FALSE(valide);
    EXPECT_EQ(liens_.TexteInformation(camille, paul, 0, valide),
              "Choissez le le type de lien entre les deux personnes");
    EXPECT_THROW(liens_.TexteInformation(camille, 99, 2, valide), EGereMembre);
}

TEST_F(GereLiens, DeletingAskedForEachLinkOfThePoolDeletesOnlyTheConfirmed)
{
    const TID paul = Personne("Paul", 1);
    const TID anne = Personne("Anne", 2);
    const TID zoe = Personne("Zoé", 2);
    liens_.CreePaire(paul, anne, -1, 4, "");
    liens_.CreePaire(paul, zoe, -1, 3, "");
    // a NULL title no longer blanks the name
    base_.Connection().ExecSQL("UPDATE Personne SET Titre=NULL WHERE ID=" + std::to_string(anne), {});
    const TID premier = base_.Entier("SELECT min(ID) FROM Lien");
    // Deleting one link asks about both rows of its pool, in order. No keeps the first and Yes
    // removes the second, so one half of the pair can remain: 4 rows become 3.
    interaction_.QueueAnswer(Answer::No);
    interaction_.QueueAnswer(Answer::Yes);
    EXPECT_TRUE(liens_.Delete(premier));
    ASSERT_EQ(interaction_.asked().size(), 2U);
    // With a NULL title the name starts directly at "Anne", without a leading space.
    EXPECT_EQ(interaction_.asked()[0].text,
              "Confirmer la suppression du lien : \rM. Paul Martin est le mari de Anne Martin ?");
    EXPECT_EQ(interaction_.asked()[1].text,
              "Confirmer la suppression du lien : \rAnne Martin est l'épouse de M. Paul Martin ?");
    EXPECT_EQ(Liens(), 3);
    EXPECT_EQ(Liens("ID=" + std::to_string(premier)), 1);
    EXPECT_THROW(liens_.Delete(999), EGereMembre);
}

TEST_F(GereLiens, FamilyRolesGiveTheFamilyLinks)
{
    data::TSQLFamille famille;
    famille.Intitule = "Martin";
    const TID martin = base_.Rest().Add(famille);
    // The roles are written in mixed case and with spaces around them on purpose: they must be
    // recognised all the same.
    const TID pere = Personne("Paul", 1, martin, "Pere");
    const TID mere = Personne("Anne", 2, martin, " MERE ");
    const TID fils = Personne("Léo", 1, martin, "FILS");
    const TID fille = Personne("Zoé", 2, martin, "fille");
    const TID grandMere = Personne("Rose", 2, martin, "GRAND-MERE");
    Personne("Sans rôle", 1, martin);
    data::TSQLFamille autre;
    autre.Intitule = "Durand";
    const TID durand = base_.Rest().Add(autre);
    // The second family has two fathers, which makes the role ambiguous.
    Personne("Marc", 1, durand, "PERE");
    Personne("Luc", 1, durand, "PERE");
    const TID enfantDurand = Personne("Eva", 2, durand, "FILLE");

    std::vector<std::string> log;
    liens_.AutoLien(log);
    // Counts the rows of one direction only, so a full pair needs two checks.
    const auto paire = [&](TID a, TID b, int code) {
        return Liens("PersonneOrigine=" + std::to_string(a) + " AND PersonneDestinataire=" +
                     std::to_string(b) + " AND CodeLien=" + std::to_string(code));
    };
    for (const TID enfant : {fils, fille}) {
        EXPECT_EQ(paire(enfant, pere, 2), 1);
        EXPECT_EQ(paire(pere, enfant, 7), 1);
        EXPECT_EQ(paire(enfant, mere, 2), 1);
        EXPECT_EQ(paire(enfant, grandMere, 6), 1);
    }
    EXPECT_EQ(paire(fils, fille, 3), 1);
    EXPECT_EQ(paire(fille, fils, 3), 1);
    EXPECT_EQ(paire(pere, mere, 4), 1);
    EXPECT_EQ(paire(mere, pere, 4), 1);
    // two fathers: none is the father
    EXPECT_EQ(Liens("PersonneOrigine=" + std::to_string(enfantDurand)), 0);
    // 4 parent pairs, 2 grandchild pairs (their reciprocal 8 has no wording), 1 sibling and 1
    // spouse pair
    EXPECT_EQ(Liens(), 8 * 2);
    // A missing wording does not stop the reciprocal from being written: both grandmother rows are
    // stored with "Erreur" as their text.
    EXPECT_EQ(Liens("CodeLien=8 AND Lien='Erreur'"), 2);
    EXPECT_EQ(base_.Entier("SELECT count(DISTINCT Pool) FROM Lien"), 8);
    // The log gets one line per pair, not per row, worded from the child's side for a parent link.
    EXPECT_EQ(log.size(), 8U);
    EXPECT_EQ(log.front(), "M. Léo Martin - - Nantes est le fils de M. Paul Martin - - Nantes");

    // A second run finds the links already there, so it adds neither rows nor log lines.
    liens_.AutoLien(log);
    EXPECT_EQ(Liens(), 16);
    EXPECT_EQ(log.size(), 8U);
}

TEST_F(GereLiens, AnActWithoutNumberTakesTheNextOfTheWholeTable)
{
    const TID paul = Personne("Paul", 1);
    const TID anne = Personne("Anne", 2);
    TGereActe actes(Contexte());
    data::TSQLActe bapteme;
    bapteme.TypeActe = "Baptême";
    // A number given by the caller is kept. The next act, though for another person, then takes 41
    // + 1 = 42.
    bapteme.Numero = 41;
    actes.Post(bapteme, anne);
    data::TSQLActe mariage;
    mariage.TypeActe = "Mariage";
    actes.Post(mariage, paul);
    EXPECT_EQ(mariage.Numero, 42);
    EXPECT_EQ(mariage.Personne.value, paul);
    ASSERT_EQ(actes.Actes(paul).size(), 1U);
    EXPECT_TRUE(actes.Actes(0).empty());

    data::TSQLActe vide;
    vide.TypeActe = "  ";
    // A type made only of spaces is refused. The caller's record must keep 0 as number and ID, so
    // it does not look as if it had been stored.
    EXPECT_ANY_THROW(actes.Post(vide, paul));
    EXPECT_EQ(vide.Numero, 0);
    EXPECT_EQ(vide.ID, 0);
    EXPECT_EQ(base_.Entier("SELECT count(*) FROM Acte"), 2);
}

} // namespace
} // namespace ardela::members
