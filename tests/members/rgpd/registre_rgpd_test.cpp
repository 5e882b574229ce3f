/*
 * Refreshes a member base's register of data items and processing activities from a reference base
 * and checks the rows that result. The fixture seeds the reference base; the tests then alter one
 * of the two bases, call Rafraichit and read the member rows back through Lignes, Item,
 * TraitementDe and ItemsLies. The ids kept in the fixture (nom_, email_, adhesionsBP_) belong to
 * the reference base, so they reach member rows through the IdRGPDDonneeBP and IdRGPDTraitementBP
 * columns, not through ID. Audit rows serve as the trace of what a refresh wrote. The last test
 * needs no database and checks the column copy alone.
 */
#include "members/rgpd/registre_rgpd.h"

#include "data/audit/piste_audit.h"
#include "data/model/model_ardela.h"
#include "data/model/sql_piste_audit.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace ardela::members {
namespace {

using data::TSQLRGPDCategorieDonnee;
using data::TSQLRGPDDonnee;
using data::TSQLRGPDTraitement;
using data::TSQLRGPDTraitementDonnee;
using data::TSQLTableFormatTypeChamp;
using session::TSQLRGPDDonneeBP;
using session::TSQLRGPDTraitementBP;

// A member base and a reference base with one category "Personne" holding the items "Nom" and
// "Email", and one reference activity that uses both.
class RegistreRGPDTest : public ::testing::Test {
protected:
    // Tables are created before the first Add, and the category is added before the items because
    // ItemBP refers to it by the fixed id 1. The member base is left empty, so a test's first
    // Rafraichit has to build the whole register.
    RegistreRGPDTest()
        : base_((dossier_.path() / "membres.s3db").string(), data::CreateModelArdela("m")),
          bp_((dossier_.path() / "bp.s3db").string(), session::CreateModelBaseParametrage("bp")),
          piste_(base_, signer_, "rose", 2026)
    {
        base_.CreateMissingTables();
        bp_.CreateMissingTables();
        TSQLRGPDCategorieDonnee personne;
        personne.Nom = "Personne";
        personne.DureeConservation = 1095;
        bp_.Add(personne);
        nom_ = ItemBP("Nom", "Identifier le membre");
        email_ = ItemBP("Email", "Ecrire au membre");
        TSQLRGPDTraitementBP adhesions;
        adhesions.NomTraitement = "Gestion des adhésions";
        adhesions.ControleAcces = "Mot de passe";
        adhesionsBP_ = bp_.Add(adhesions);
        LienBP(adhesionsBP_, nom_);
        LienBP(adhesionsBP_, email_);
    }

    // The two classification defaults differ (1 and 2) so that a refresh which swapped the columns
    // would be noticed.
    data::TID ItemBP(const std::string& champ, const std::string& finalite, std::int64_t r90 = 1,
                     std::int64_t cnil = 2)
    {
        TSQLRGPDDonneeBP item;
        // Holds because "Personne" is the first row added to an empty category table.
        item.IDRGPDCategorieDonnee = 1;
        item.NomChamp = champ;
        item.NomChampAffichage = champ;
        item.Finalite = finalite;
        item.Origine = "Saisie";
        item.IsNominative = true;
        item.IdRGPDCategorieR90 = r90;
        item.IdRGPDCategorieCnil = cnil;
        return bp_.Add(item);
    }

    // Reference links use the same record type as member links; the ids they hold here are those
    // of bp_, which the refresh has to translate into member ids.
    void LienBP(data::TID traitement, data::TID donnee)
    {
        TSQLRGPDTraitementDonnee lien;
        lien.IdRGPDTraitement = traitement;
        lien.IdRGPDDonnee = donnee;
        bp_.Add(lien);
    }

    // The default 1 is a base type that gets a register; the test of the type without one passes
    // kTypeBaseSansRegistre instead.
    void Rafraichit(int typeBase = 1) { MiseAJourRegistreDepuisBP(base_, bp_, piste_, typeBase); }

    template <class T>
    std::vector<T> Lignes(data::TSQLRest& rest)
    {
        // The condition is true for any row and is there to carry the ORDER BY, which lets tests
        // index the result, as with categories[0].
        return rest.RetrieveRows<T>("1=1 ORDER BY ID", {});
    }
    template <class T>
    std::vector<T> Lignes()
    {
        return Lignes<T>(base_);
    }

    // Throws when the name is absent, so a test stops with that name instead of going on with a
    // blank item. The row returned is a copy: a change to it needs base_.Update to reach the
    // database.
    TSQLRGPDDonnee Item(const std::string& champ)
    {
        for (auto& item : Lignes<TSQLRGPDDonnee>()) {
            if (item.NomChamp == champ) {
                return item;
            }
        }
        throw std::runtime_error("pas d'item " + champ);
    }

    // The item names that the member activity of that reference is linked to, sorted.
    std::vector<std::string> ItemsLies(data::TID traitement)
    {
        std::vector<std::string> noms;
        for (const auto& lien : Lignes<TSQLRGPDTraitementDonnee>()) {
            if (lien.IdRGPDTraitement == traitement) {
                TSQLRGPDDonnee item;
                // A link left behind after its item was deleted makes this fail, so each call also
                // checks that the activity's links point at existing items.
                EXPECT_TRUE(base_.Retrieve(lien.IdRGPDDonnee, item));
                noms.push_back(item.NomChamp);
            }
        }
        // Sorted so that expected lists don't depend on the order in which the refresh inserted
        // the links.
        std::sort(noms.begin(), noms.end());
        return noms;
    }

    // Finds the member activity by the reference id it was copied from, since the two bases number
    // their rows separately.
    TSQLRGPDTraitement TraitementDe(data::TID traitementBP)
    {
        for (auto& traitement : Lignes<TSQLRGPDTraitement>()) {
            if (traitement.IdRGPDTraitementBP == traitementBP) {
                return traitement;
            }
        }
        throw std::runtime_error("pas de traitement");
    }

    ::ardela::testing::TempFolder dossier_;
    // Members are built in declaration order: base_ needs the folder's path, and piste_ is given
    // base_ and signer_, so it comes after both. Destruction runs backwards, which ends both bases
    // before the folder object.
    data::TSQLRestLocal base_;
    data::TSQLRestLocal bp_;
    data::THmacSignatureService signer_{"clé de test"};
    data::TPisteAudit piste_;
    data::TID nom_ = 0;
    data::TID email_ = 0;
    data::TID adhesionsBP_ = 0;
};

TEST_F(RegistreRGPDTest, TheFirstRefreshCopiesTheReferenceRegisterWithMemberIdsAndTheActingUser)
{
    Rafraichit();
    const auto categories = Lignes<TSQLRGPDCategorieDonnee>();
    // The reference holds one category, yet two are expected: the refresh adds "Famille" itself.
    // It also supplies the descriptions, which the fixture left unset.
    ASSERT_EQ(categories.size(), 2U);
    EXPECT_EQ(categories[0].Nom, "Personne");
    EXPECT_EQ(categories[0].Description, "Table de logiciel ArDeLa");
    EXPECT_EQ(categories[0].DureeConservation, 1095) << "the reference's retention comes with it";
    EXPECT_EQ(categories[1].Nom, "Famille");
    EXPECT_EQ(categories[1].Description, "à définir");

    const auto nom = Item("Nom");
    EXPECT_EQ(nom.IdRGPDDonneeBP, nom_);
    EXPECT_EQ(nom.IDRGPDCategorieDonnee.value, categories[0].ID);
    // ftc_Natif marks an item that comes from the reference base; items made from the member
    // base's own TableFormat rows get ftc_Perso.
    EXPECT_EQ(nom.TypeChamp, TSQLTableFormatTypeChamp::ftc_Natif);
    EXPECT_EQ(nom.Finalite, "Identifier le membre");
    EXPECT_EQ(nom.Origine, "Saisie");
    EXPECT_EQ(nom.IdRGPDCategorieCnil, 2);
    EXPECT_FALSE(nom.IsPersonnalise);

    const auto adhesions = TraitementDe(adhesionsBP_);
    EXPECT_EQ(adhesions.NomTraitement, "Gestion des adhésions");
    EXPECT_EQ(adhesions.ControleAcces, "Mot de passe");
    EXPECT_FALSE(adhesions.IsPersonnalise);
    EXPECT_EQ(ItemsLies(adhesions.ID), (std::vector<std::string>{"Email", "Nom"}));

    const auto audit = Lignes<data::TSQLPisteAudit>();
    // Without this, the loop below would pass on an empty audit. "rose" is the user the fixture
    // gave to piste_.
    ASSERT_FALSE(audit.empty());
    for (const auto& ligne : audit) {
        EXPECT_EQ(ligne.CreatedUser, "rose") << ligne.Description;
    }
}

TEST_F(RegistreRGPDTest, ASecondRefreshWithoutChangeWritesNothing)
{
    Rafraichit();
    // The number of audit rows stands for the number of writes: if the second refresh changed a
    // row, the count would grow.
    const auto audit = Lignes<data::TSQLPisteAudit>().size();
    // a text that differs by case only is the same for an item
    TSQLRGPDDonneeBP nom;
    ASSERT_TRUE(bp_.Retrieve(nom_, nom));
    // The purpose now differs from the member's copy by capitals alone, so the refresh treats it
    // as equal and the member keeps its old spelling.
    nom.Finalite = "IDENTIFIER le membre";
    bp_.Update(nom);
    Rafraichit();
    EXPECT_EQ(Lignes<data::TSQLPisteAudit>().size(), audit);
    EXPECT_EQ(Item("Nom").Finalite, "Identifier le membre");
}

// In every case the item is built from the unchanged reference, personalised if asked, and
// refreshed again after the reference has changed.
TEST_F(RegistreRGPDTest, NativeItemsFollowTheReferenceUnlessPersonalised)
{
    struct Cas {
        const char* nom;
        bool personnalise;
        std::function<void(TSQLRGPDDonneeBP&)> changeReference;
        std::function<void(const TSQLRGPDDonnee&)> verifie;
    };
    const std::vector<Cas> cas{
        {"a new purpose is taken", false, [](TSQLRGPDDonneeBP& r) { r.Finalite = "Convoquer"; },
         [](const TSQLRGPDDonnee& d) { EXPECT_EQ(d.Finalite, "Convoquer"); }},
        {"flags and classifications are taken", false,
         [](TSQLRGPDDonneeBP& r) {
             r.IsSensible = true;
             r.IdRGPDCategorieR90 = 3;
         },
         [](const TSQLRGPDDonnee& d) {
             EXPECT_TRUE(d.IsSensible);
             EXPECT_EQ(d.IdRGPDCategorieR90, 3);
         }},
        {"an unset classification becomes the first", false,
         [](TSQLRGPDDonneeBP& r) {
             // The item starts with 1 and 2 from ItemBP. Zero in the reference must come out as 1
             // in both columns, so the second one visibly moves from 2 to 1.
             r.IdRGPDCategorieR90 = 0;
             r.IdRGPDCategorieCnil = 0;
         },
         [](const TSQLRGPDDonnee& d) {
             EXPECT_EQ(d.IdRGPDCategorieR90, 1);
             EXPECT_EQ(d.IdRGPDCategorieCnil, 1);
         }},
        {"a personalised item keeps its texts", true,
         [](TSQLRGPDDonneeBP& r) {
             r.Finalite = "Convoquer";
             r.IsSensible = true;
         },
         [](const TSQLRGPDDonnee& d) {
             // Personalising freezes the whole item, not just the text that was edited:
             // IsSensible, set in the reference, stays false here.
             EXPECT_EQ(d.Finalite, "Mon texte");
             EXPECT_FALSE(d.IsSensible);
             EXPECT_TRUE(d.IsPersonnalise);
         }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Dropping the items makes the next refresh recreate them, so the personalised flag or
        // texts of one case don't reach the next.
        base_.Execute("DELETE FROM RGPDDonnee");
        Rafraichit();
        if (c.personnalise) {
            auto item = Item("Nom");
            item.Finalite = "Mon texte";
            item.IsPersonnalise = true;
            base_.Update(item);
        }
        TSQLRGPDDonneeBP reference;
        ASSERT_TRUE(bp_.Retrieve(nom_, reference));
        // Taken before the change so the end of the loop can put the reference back; otherwise
        // "Convoquer" from the first case would be the starting text of the next ones.
        const TSQLRGPDDonneeBP avant = reference;
        c.changeReference(reference);
        bp_.Update(reference);
        Rafraichit();
        c.verifie(Item("Nom"));
        TSQLRGPDDonneeBP remise = avant;
        bp_.Update(remise);
    }
}

TEST_F(RegistreRGPDTest, AnItemGoneFromItsSourceIsDeletedWithItsLinksPersonalisedOrNot)
{
    Rafraichit();
    auto email = Item("Email");
    // Personalising protects an item's texts but not its existence: it still goes once its source
    // row is gone.
    email.IsPersonnalise = true;
    base_.Update(email);
    // The reference link to "Email" stays in bp_, so the refresh meets a link whose item no longer
    // exists and must leave it out.
    bp_.Execute("DELETE FROM RGPDDonneeBP WHERE NomChamp='Email'");

    // A TableFormat row in the member base is the second source of items. Its label becomes
    // NomChampAffichage, its comment Finalite and its Required flag IsObligatoire; with no
    // classification of its own, the item gets 1.
    data::TSQLTableFormat paroisse;
    paroisse.NomTable = "Personne";
    paroisse.FieldName = "Paroisse";
    paroisse.DisplayLabel = "Paroisse d'origine";
    paroisse.Commentaire = "Annuaire";
    paroisse.Required = true;
    const data::TID format = base_.Add(paroisse);
    Rafraichit();
    const auto item = Item("Paroisse");
    EXPECT_EQ(item.TypeChamp, TSQLTableFormatTypeChamp::ftc_Perso);
    EXPECT_EQ(item.IdTableFormat, format);
    EXPECT_EQ(item.NomChampAffichage, "Paroisse d'origine");
    EXPECT_EQ(item.Finalite, "Annuaire");
    EXPECT_TRUE(item.IsObligatoire);
    EXPECT_EQ(item.IdRGPDCategorieR90, 1);

    const auto adhesions = TraitementDe(adhesionsBP_);
    EXPECT_EQ(ItemsLies(adhesions.ID), (std::vector<std::string>{"Nom"}));
    // a user-defined field's item is linked by hand, and goes with its field
    TSQLRGPDTraitementDonnee lien;
    lien.IdRGPDTraitement = adhesions.ID;
    lien.IdRGPDDonnee = item.ID;
    base_.Add(lien);
    base_.Execute("DELETE FROM TableFormat");
    Rafraichit();
    // Of "Nom", "Email" and "Paroisse", the last two have lost their source, which leaves one
    // item.
    EXPECT_EQ(Lignes<TSQLRGPDDonnee>().size(), 1U);
    EXPECT_TRUE(
        base_.RetrieveRows<TSQLRGPDTraitementDonnee>("IdRGPDDonnee=?", {foundation::Value(item.ID)}).empty());
}

TEST_F(RegistreRGPDTest, ProcessingsFollowTheirReferenceUnlessPersonalisedOrTheAssociationsOwn)
{
    Rafraichit();
    auto adhesions = TraitementDe(adhesionsBP_);
    // An activity of the association's own has no IdRGPDTraitementBP. That is what keeps it out of
    // the refresh, and out of the DELETE on ids above 0 below.
    TSQLRGPDTraitement propre;
    propre.NomTraitement = "Chorale";
    propre.ControleAcces = "Aucun";
    base_.Add(propre);
    TSQLRGPDTraitementDonnee lienPropre;
    // Uses the id that Add has put into the record, so the Add above must come first.
    lienPropre.IdRGPDTraitement = propre.ID;
    lienPropre.IdRGPDDonnee = Item("Nom").ID;
    base_.Add(lienPropre);

    struct Cas {
        const char* nom;
        bool personnalise;
        const char* attendu;
        std::vector<std::string> liens;
    };
    for (const Cas& c : std::vector<Cas>{{"reset from the reference", false, "Badge", {"Nom"}},
                                         {"personalised: kept", true, "Mot de passe", {"Email", "Nom"}}}) {
        SCOPED_TRACE(c.nom);
        base_.Execute("DELETE FROM RGPDTraitement WHERE IdRGPDTraitementBP>0");
        // Clears the links of the previous round but spares those of "Chorale", which must survive
        // both rounds untouched.
        base_.Execute("DELETE FROM RGPDTraitementDonnee WHERE IdRGPDTraitement<>" +
                      std::to_string(propre.ID));
        TSQLRGPDTraitementBP reference;
        ASSERT_TRUE(bp_.Retrieve(adhesionsBP_, reference));
        reference.ControleAcces = "Mot de passe";
        bp_.Update(reference);
        // The previous round removed the "Email" link from the reference, so both links are laid
        // again before the baseline refresh.
        bp_.Execute("DELETE FROM RGPDTraitementDonnee");
        LienBP(adhesionsBP_, nom_);
        LienBP(adhesionsBP_, email_);
        Rafraichit();
        // Read again because the activity was deleted and recreated, so the id held from before
        // may no longer be right.
        adhesions = TraitementDe(adhesionsBP_);
        if (c.personnalise) {
            adhesions.IsPersonnalise = true;
            base_.Update(adhesions);
        }
        reference.ControleAcces = "Badge";
        bp_.Update(reference);
        bp_.Execute("DELETE FROM RGPDTraitementDonnee WHERE IdRGPDDonnee=" + std::to_string(email_));
        Rafraichit();
        EXPECT_EQ(TraitementDe(adhesionsBP_).ControleAcces, c.attendu);
        // Uses the id read before the second refresh, so the activity must be updated in place.
        // With the "Email" link gone from the reference, the plain activity goes from two links to
        // "Nom", while the personalised one keeps both.
        EXPECT_EQ(ItemsLies(adhesions.ID), c.liens);
        TSQLRGPDTraitement relu;
        ASSERT_TRUE(base_.Retrieve(propre.ID, relu));
        EXPECT_EQ(relu.ControleAcces, "Aucun");
        EXPECT_EQ(ItemsLies(propre.ID), (std::vector<std::string>{"Nom"}));
    }
}

TEST_F(RegistreRGPDTest, AProcessingGoneFromTheReferenceKeepsItsTextsAndLinks)
{
    Rafraichit();
    // Unlike an item, an activity whose reference row disappears is kept, with its texts and its
    // links.
    bp_.Execute("DELETE FROM RGPDTraitementBP");
    Rafraichit();
    const auto adhesions = TraitementDe(adhesionsBP_);
    EXPECT_EQ(adhesions.NomTraitement, "Gestion des adhésions");
    EXPECT_EQ(ItemsLies(adhesions.ID), (std::vector<std::string>{"Email", "Nom"}));
}

TEST_F(RegistreRGPDTest, TheBaseTypeWithoutRegisterIsNeverRefreshed)
{
    Rafraichit(kTypeBaseSansRegistre);
    EXPECT_TRUE(Lignes<TSQLRGPDCategorieDonnee>().empty());
    EXPECT_TRUE(Lignes<TSQLRGPDDonnee>().empty());
    EXPECT_TRUE(Lignes<TSQLRGPDTraitement>().empty());
    // An empty audit shows that the refresh writes nothing at all for this type, not even the
    // "Famille" category it otherwise adds.
    EXPECT_TRUE(Lignes<data::TSQLPisteAudit>().empty());
}

TEST_F(RegistreRGPDTest, ARefusedWriteLeavesTheRegisterAsItWas)
{
    Rafraichit();
    const auto items = Lignes<TSQLRGPDDonnee>().size();
    // A new item, a new activity and a link between them give the refresh one row of each kind to
    // insert, with the link coming last.
    TSQLRGPDDonneeBP adresse;
    adresse.IDRGPDCategorieDonnee = 1;
    adresse.NomChamp = "Adresse1";
    const data::TID idAdresse = bp_.Add(adresse);
    TSQLRGPDTraitementBP dons;
    dons.NomTraitement = "Dons";
    const data::TID idDons = bp_.Add(dons);
    LienBP(idDons, idAdresse);
    // the last kind of row written is refused: the items and the processing before it go too
    base_.Execute("CREATE TRIGGER refus BEFORE INSERT ON RGPDTraitementDonnee BEGIN SELECT RAISE(ABORT, "
                  "'refus'); END");
    // The database error raised by the trigger must surface as EMiseAJourRGPD, and the counts
    // below show that the rows inserted before it were rolled back.
    EXPECT_THROW(Rafraichit(), EMiseAJourRGPD);
    EXPECT_EQ(Lignes<TSQLRGPDDonnee>().size(), items);
    EXPECT_EQ(Lignes<TSQLRGPDTraitement>().size(), 1U);
    base_.Execute("DROP TRIGGER refus");
    // With the trigger gone the same refresh succeeds, so the failed attempt left nothing behind
    // that blocks a retry.
    Rafraichit();
    EXPECT_EQ(ItemsLies(TraitementDe(idDons).ID), (std::vector<std::string>{"Adresse1"}));
}

TEST(ColonnesReprises, TheMarkerTakesTheSourceValueAndOnlyDifferencesAreWritten)
{
    struct Cas {
        const char* valeurCible;
        // A column name alone copies the source's value; a second text, as in the last case, is
        // written in its place.
        TColonneReprise reprise;
        bool sansCasse;
        bool change;
        const char* attendu;
    };
    for (const Cas& c :
         std::vector<Cas>{{"Nom", {"NomTraitement"}, false, true, "Adhésions"},
                          {"adhésions", {"NomTraitement"}, true, false, "adhésions"},
                          {"adhésions", {"NomTraitement"}, false, true, "Adhésions"},
                          {"Adhésions", {"NomTraitement"}, false, false, "Adhésions"},
                          {"Nom", {"NomTraitement", "Texte fixe"}, false, true, "Texte fixe"}}) {
        TSQLRGPDTraitementBP source;
        source.NomTraitement = "Adhésions";
        TSQLRGPDTraitement cible;
        cible.NomTraitement = c.valeurCible;
        // The result tells whether the target changed. With sansCasse, "adhésions" against
        // "Adhésions" counts as equal: it returns false and the target keeps its small letter;
        // without it the capital is copied and the result is true.
        EXPECT_EQ(ReprendColonnes(cible, source, {c.reprise}, c.sansCasse), c.change) << c.valeurCible;
        EXPECT_EQ(cible.NomTraitement, c.attendu);
    }
}

} // namespace
} // namespace ardela::members
