/*
 * Checks the logic behind the register screen in two layers. The first tests give plain values to
 * functions that decide which actions are enabled, which controls are open and which fields are
 * marked as errors, with no base involved. The others drive TRegistreRGPD on a member base and a
 * reference base, both files in a temporary folder, and read the rows back to see what was
 * written. There, items and processings are saved through the register first, because links,
 * deletions and copies work on their IDs.
 */
#include "members/rgpd/registre_ecran.h"

#include "data/audit/piste_audit.h"
#include "data/model/model_ardela.h"
#include "data/model/sql_piste_audit.h"
#include "data/signatures/signature_service.h"
#include "data/stores/sql_rest_local.h"
#include "members/rgpd/registre_rgpd.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"
#include "session/reference/table_format.h"
#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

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
using T = TSQLTableFormatTypeChamp;

TEST(ActionsRegistre, EnablingFollowsTheStateOfEachPage)
{
    // A row reads as a sentence: faits sets up the state of the screen, action picks the flag to
    // look at and attendu is its value.
    struct Cas {
        const char* nom;
        std::function<void(FaitsRegistre&)> faits;
        std::function<bool(const ActionsRegistre&)> action;
        bool attendu;
    };
    // The common ground of the cases: all three pages open, each with rows, and nothing being
    // typed or selected. It must be called before a case makes its own change, because it sets the
    // Lignes flags to true and would undo a case that clears one.
    const auto ouvert = [](FaitsRegistre& f) {
        f.DonneesOuvert = f.TraitementsOuvert = f.CategoriesOuvert = true;
        f.DonneesLignes = f.TraitementsLignes = f.CategoriesLignes = true;
    };
    // The cases go in pairs that differ by one fact, so a failure points to the condition at
    // fault. Those about a native item set no TypeDonnee and so rest on the default of
    // FaitsRegistre; changing that default would change their meaning.
    const std::vector<Cas> cas{
        {"new item while browsing", ouvert, [](auto& a) { return a.DonneeNouvelle; }, true},
        {"new item while typing",
         [&](auto& f) {
             ouvert(f);
             f.DonneeEdition = true;
         },
         [](auto& a) { return a.DonneeNouvelle; }, false},
        {"save item while typing",
         [&](auto& f) {
             ouvert(f);
             f.DonneeEdition = true;
         },
         [](auto& a) { return a.DonneeValider; }, true},
        {"delete a native item", ouvert, [](auto& a) { return a.DonneeEffacer; }, false},
        {"delete an external item",
         [&](auto& f) {
             ouvert(f);
             f.TypeDonnee = T::ftc_Externe;
         },
         [](auto& a) { return a.DonneeEffacer; }, true},
        {"delete with no item",
         [&](auto& f) {
             ouvert(f);
             f.TypeDonnee = T::ftc_Externe;
             // The type alone would allow the deletion, as in the case before; with no row there
             // is nothing to delete.
             f.DonneesLignes = false;
         },
         [](auto& a) { return a.DonneeEffacer; }, false},
        {"reload a personalised external copy of a reference item",
         [&](auto& f) {
             ouvert(f);
             f.TypeDonnee = T::ftc_Externe;
             // Reloading needs both a source in the reference base and a change to throw away. The
             // next case keeps the ID but not the change, and is refused.
             f.IdDonneeBP = 4;
             f.DonneePersonnalise = true;
         },
         [](auto& a) { return a.DonneeRecharge; }, true},
        {"reload an item that is not personalised",
         [&](auto& f) {
             ouvert(f);
             f.TypeDonnee = T::ftc_Externe;
             f.IdDonneeBP = 4;
         },
         [](auto& a) { return a.DonneeRecharge; }, false},
        {"quick category of a native item", ouvert, [](auto& a) { return a.AjoutCategorie; }, false},
        {"delete a processing", ouvert, [](auto& a) { return a.TraitementEffacer; }, true},
        {"delete a processing while typing",
         [&](auto& f) {
             ouvert(f);
             f.TraitementEdition = true;
         },
         [](auto& a) { return a.TraitementEffacer; }, false},
        {"reload a processing of the association", ouvert, [](auto& a) { return a.TraitementRecharge; },
         false},
        {"reload a personalised reference processing",
         [&](auto& f) {
             ouvert(f);
             // The processing of the association, two cases up, leaves this ID at its default and
             // cannot be reloaded, having no reference to return to.
             f.IdTraitementBP = 2;
             f.TraitementPersonnalise = true;
         },
         [](auto& a) { return a.TraitementRecharge; }, true},
        {"add items without selection", ouvert, [](auto& a) { return a.AjouteDonnees; }, false},
        {"add selected items",
         [&](auto& f) {
             ouvert(f);
             f.SelectionDisponibles = true;
         },
         [](auto& a) { return a.AjouteDonnees; }, true},
        {"remove selected items",
         [&](auto& f) {
             ouvert(f);
             f.SelectionLiees = true;
         },
         [](auto& a) { return a.RetireDonnees; }, true},
        {"print with no processing",
         [&](auto& f) {
             ouvert(f);
             f.TraitementsLignes = false;
         },
         [](auto& a) { return a.ImprimerTraitement; }, false},
        {"print a processing", ouvert, [](auto& a) { return a.ImprimerTraitement; }, true},
        {"delete a category while typing",
         [&](auto& f) {
             ouvert(f);
             f.CategorieEdition = true;
         },
         [](auto& a) { return a.CategorieEffacer; }, false},
        {"save a category while typing",
         [&](auto& f) {
             ouvert(f);
             f.CategorieEdition = true;
         },
         [](auto& a) { return a.CategorieValider; }, true},
        {"nothing on closed pages", [](auto&) {},
         [](auto& a) { return a.DonneeNouvelle || a.TraitementNouveau || a.CategorieNouvelle; }, false},
    };
    for (const auto& c : cas) {
        // Fresh facts for each case, so that nothing set by one row leaks into the next.
        FaitsRegistre faits;
        c.faits(faits);
        EXPECT_EQ(c.action(CalculeActionsRegistre(faits)), c.attendu) << c.nom;
    }
}

TEST(ControlesDonnee, ANativeItemOnlyLetsItsPurposeAndClassificationsChange)
{
    // Three types, three sets of controls: a native item has texts and category locked, ftc_Perso
    // opens the texts but not the category, and an external item opens both. The personalised mark
    // is hidden for the external item, and shown for the native one.
    EXPECT_EQ(ControlesDonneeDe(T::ftc_Natif).Textes, false);
    EXPECT_EQ(ControlesDonneeDe(T::ftc_Natif).Categorie, false);
    EXPECT_EQ(ControlesDonneeDe(T::ftc_Natif).PersonnaliseVisible, true);
    EXPECT_EQ(ControlesDonneeDe(T::ftc_Perso).Textes, true);
    EXPECT_EQ(ControlesDonneeDe(T::ftc_Perso).Categorie, false);
    EXPECT_EQ(ControlesDonneeDe(T::ftc_Externe).Categorie, true);
    EXPECT_EQ(ControlesDonneeDe(T::ftc_Externe).PersonnaliseVisible, false);
}

TEST(ValideDonnee, MarksTheMissingValues)
{
    struct Cas {
        const char* nom;
        std::function<void(TSQLRGPDDonnee&)> change;
        std::vector<MarqueErreur> marques;
    };
    // The name is required of an external item, and spaces do not count as a name. A native item
    // passes even with an empty one. The complete case leaves IdRGPDCategorieR90 at its default
    // and gets no mark, so that default is a valid category whereas 0 is not.
    const std::vector<Cas> cas{
        {"complete", [](auto&) {}, {}},
        {"no category",
         [](auto& d) { d.IDRGPDCategorieDonnee.value = 0; },
         {{"IDRGPDCategorieDonnee", "Champ obligatoire"}}},
        {"blank name of an external item",
         [](auto& d) { d.NomChampAffichage = "  "; },
         {{"NomChampAffichage", "Champ obligatoire"}}},
        {"blank name of a native item",
         [](auto& d) {
             d.NomChampAffichage = "";
             d.TypeChamp = T::ftc_Natif;
         },
         {}},
        {"R90 category 0",
         [](auto& d) { d.IdRGPDCategorieR90 = 0; },
         {{"IdRGPDCategorieR90", "Champ obligatoire"}}},
    };
    for (const auto& c : cas) {
        // A valid external item is built first and the case then spoils one thing. The whole list
        // of marks is compared, so an extra mark fails as much as a missing one.
        TSQLRGPDDonnee donnee;
        donnee.IDRGPDCategorieDonnee.value = 1;
        donnee.TypeChamp = T::ftc_Externe;
        donnee.NomChampAffichage = "Allergies";
        c.change(donnee);
        EXPECT_EQ(ValideDonnee(donnee), c.marques) << c.nom;
    }
    data::TSQLRGPDTraitementBP traitement;
    // A tab counts as blank, like a space.
    traitement.NomTraitement = " \t";
    EXPECT_EQ(ValideTraitement(traitement),
              (std::vector<MarqueErreur>{{"NomTraitement", "Champ obligatoire"}}));
}

TEST(AppliqueMesures, AMeasureAnsweredNoLosesItsTextAndOneAnsweredYesMustSayWhich)
{
    struct Cas {
        const char* texte;
        bool cochee;
        const char* attendu;
        bool marque;
    };
    // The box decides before the text does: unticked, the text is emptied and nothing is marked,
    // whatever was typed. Ticked, the text is kept as it stands, and a blank one is marked; the
    // two spaces come back untrimmed.
    for (const Cas& c : std::vector<Cas>{{"Disque chiffré", true, "Disque chiffré", false},
                                         {"Disque chiffré", false, "", false},
                                         {"", false, "", false},
                                         {"  ", true, "  ", true},
                                         {"", true, "", true}}) {
        data::TSQLRGPDTraitementBP traitement;
        traitement.ChiffrementDonnees = c.texte;
        traitement.ControleAcces = "Mot de passe";
        // Only the measure named here is handled. ControleAcces is filled beforehand to show that
        // a box left out of the list does not empty its text.
        const auto marques = AppliqueMesures(traitement, {{"ChiffrementDonnees", c.cochee}});
        EXPECT_EQ(traitement.ChiffrementDonnees, c.attendu) << c.texte << c.cochee;
        EXPECT_EQ(traitement.ControleAcces, "Mot de passe") << "the boxes not given are left";
        const std::vector<MarqueErreur> attendues =
            c.marque ? std::vector<MarqueErreur>{{"ChiffrementDonnees", "Champ obligatoire"}}
                     : std::vector<MarqueErreur>{};
        EXPECT_EQ(marques, attendues) << c.texte << c.cochee;
    }
}

// A member base and its reference base, with the screen's writer on them.
class RegistreEcranTest : public ::testing::Test {
protected:
    // The bases are opened in files of dossier_, which must therefore be declared before them. The
    // tables are made in the body, after piste_ and registre_ have been built on the bases, so the
    // constructors run without tables.
    RegistreEcranTest()
        : base_((dossier_.path() / "m.s3db").string(), data::CreateModelArdela("m")),
          bp_((dossier_.path() / "bp.s3db").string(), session::CreateModelBaseParametrage("bp")),
          piste_(base_, signer_, "rose", 2026), registre_(base_, bp_, piste_)
    {
        base_.CreateMissingTables();
        bp_.CreateMissingTables();
    }

    // Saving fills in the ID, so the returned copy can be linked, changed and saved again as the
    // same row. The category is made on the first call and shared by the items that follow.
    TSQLRGPDDonnee Externe(const std::string& nom)
    {
        TSQLRGPDDonnee donnee;
        donnee.IDRGPDCategorieDonnee.value = registre_.PremiereCategorie();
        donnee.TypeChamp = T::ftc_Externe;
        donnee.NomChampAffichage = nom;
        registre_.EnregistreDonnee(donnee);
        return donnee;
    }

    // The moment is passed in rather than read from the clock, so a run does not depend on the day
    // it is made.
    TSQLRGPDTraitement Traitement(const std::string& nom)
    {
        TSQLRGPDTraitement traitement;
        traitement.NomTraitement = nom;
        registre_.EnregistreTraitement(traitement, foundation::TDateTime(46000.5));
        return traitement;
    }

    // Counts the link rows themselves, without going through the register, so it also sees links
    // left behind by a deleted processing.
    std::size_t Liens(data::TID traitement)
    {
        return base_
            .RetrieveRows<TSQLRGPDTraitementDonnee>("IdRGPDTraitement=?", {foundation::Value(traitement)})
            .size();
    }

    ::ardela::testing::TempFolder dossier_;
    data::TSQLRestLocal base_;
    data::TSQLRestLocal bp_;
    data::THmacSignatureService signer_{"clé de test"};
    data::TPisteAudit piste_;
    TRegistreRGPD registre_;
};

TEST_F(RegistreEcranTest, TheFirstCategoryIsMadeOnceAndAUsedOneCannotGo)
{
    const data::TID id = registre_.PremiereCategorie();
    EXPECT_EQ(registre_.PremiereCategorie(), id);
    const auto categories = base_.RetrieveRows<TSQLRGPDCategorieDonnee>("", {});
    ASSERT_EQ(categories.size(), 1U);
    EXPECT_EQ(categories[0].Nom, "Non classée");
    // The new item takes the first category, which puts that category in use and forbids its
    // deletion.
    Externe("Allergies");
    try {
        registre_.EffaceCategorie(id);
        // FAIL leaves the test at once, so the check after the catch is reached just when the
        // deletion was refused.
        FAIL();
    } catch (const ERegistreRGPD& e) {
        EXPECT_STREQ(e.what(), "Impossible de supprimer une catgéorie utilisée.");
    }
    EXPECT_EQ(base_.RetrieveRows<TSQLRGPDCategorieDonnee>("", {}).size(), 1U);
}

TEST_F(RegistreEcranTest, ACategoryIsFoundByItsNameOnlyWildcardsIncluded)
{
    // The last argument chooses the description of a category that has to be made: true gives the
    // text of a software table, false gives "à définir".
    const data::TID personne = session::GetIdCategorieByName(base_, "Personne", true);
    struct Cas {
        const char* nom;
        bool meme;
    };
    // Case is ignored, so "personne" finds "Personne". The signs % and _ are taken as ordinary
    // characters; as SQL wildcards they would have matched it.
    for (const Cas& c :
         std::vector<Cas>{{"personne", true}, {"Person%", false}, {"Per_onne", false}, {"%", false}}) {
        EXPECT_EQ(session::GetIdCategorieByName(base_, c.nom, false) == personne, c.meme) << c.nom;
    }
    // The condition 1=1 is there to carry the ORDER BY, as this argument is the text of a WHERE
    // clause.
    const auto categories = base_.RetrieveRows<TSQLRGPDCategorieDonnee>("1=1 ORDER BY ID", {});
    // A name that is not found is made into a category. "Personne" and the three names with
    // wildcard signs make 4, while "personne" added none.
    ASSERT_EQ(categories.size(), 4U);
    EXPECT_EQ(categories[0].Description, "Table de logiciel ArDeLa");
    EXPECT_EQ(categories[1].Description, "à définir");
}

TEST_F(RegistreEcranTest, ItemsAreSavedPersonalisedAndDeletedOnlyWhenExternalAndUnused)
{
    auto allergies = Externe("Allergies");
    EXPECT_TRUE(allergies.IsPersonnalise);
    // The native item is a copy with its ID put back to 0, so that Add inserts a second row. It
    // goes straight into the base, past the register's own saving.
    TSQLRGPDDonnee natif = allergies;
    natif.ID = 0;
    natif.TypeChamp = T::ftc_Natif;
    base_.Add(natif);
    const auto soins = Traitement("Soins");
    registre_.AjouteDonnees(soins.ID, {allergies.ID});

    struct Cas {
        data::TID id;
        const char* message;
    };
    // The two items are refused for different reasons: the first for its type although no
    // processing uses it, the second for its use although it is external.
    for (const Cas& c :
         std::vector<Cas>{{natif.ID, "Impossiblee d'effacer une donnée native"},
                          {allergies.ID,
                           "Cette donnée est utilisée dans au moins un traitement\rEffacement impossible"}}) {
        try {
            registre_.EffaceDonnee(c.id);
            ADD_FAILURE() << c.message;
        } catch (const ERegistreRGPD& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Once the link is gone the same deletion succeeds, and the one row left is the native item.
    registre_.RetireDonnees(soins.ID, {allergies.ID});
    registre_.EffaceDonnee(allergies.ID);
    EXPECT_EQ(base_.RetrieveRows<TSQLRGPDDonnee>("", {}).size(), 1U);

    // The category is set so that the missing name is what stops the saving. The unchanged count
    // shows that validation comes before the insertion.
    TSQLRGPDDonnee sansNom;
    sansNom.IDRGPDCategorieDonnee.value = 1;
    sansNom.TypeChamp = T::ftc_Externe;
    EXPECT_THROW(registre_.EnregistreDonnee(sansNom), ERegistreRGPD);
    EXPECT_EQ(base_.RetrieveRows<TSQLRGPDDonnee>("", {}).size(), 1U);
}

TEST_F(RegistreEcranTest, LinksAreAddedOnceAndDeletedWithTheirProcessing)
{
    const auto a = Externe("A");
    const auto b = Externe("B");
    const auto soins = Traitement("Soins");
    const auto autre = Traitement("Autre");
    registre_.AjouteDonnees(soins.ID, {a.ID, b.ID});
    // Adding A again leaves 2 links and not 3: a link that exists is passed over without an error.
    registre_.AjouteDonnees(soins.ID, {a.ID});
    registre_.AjouteDonnees(autre.ID, {a.ID});
    EXPECT_EQ(Liens(soins.ID), 2U);
    // The links go with their processing, but A's link to the other processing stays, so the
    // deletion is bounded by processing and not by item.
    registre_.EffaceTraitement(soins.ID);
    EXPECT_EQ(Liens(soins.ID), 0U);
    EXPECT_EQ(Liens(autre.ID), 1U);
    EXPECT_EQ(base_.RetrieveRows<TSQLRGPDTraitement>("", {}).size(), 1U);
}

TEST_F(RegistreEcranTest, ChangingTheItemsOfAReferenceProcessingKeepsThemFromTheNextRefresh)
{
    data::TSQLRGPDTraitementBP reference;
    reference.NomTraitement = "Adhésions";
    bp_.Add(reference);
    // The first refresh copies the reference processing into the member base, not yet
    // personalised.
    MiseAJourRegistreDepuisBP(base_, bp_, piste_, 1);
    auto adhesions = base_.RetrieveRows<TSQLRGPDTraitement>("", {}).at(0);
    EXPECT_FALSE(adhesions.IsPersonnalise);
    const auto a = Externe("A");
    registre_.AjouteDonnees(adhesions.ID, {a.ID});
    // A second refresh could bring the processing back to its reference. The link added in between
    // must survive it, so changing the items has to shield the processing just as changing its
    // texts does.
    MiseAJourRegistreDepuisBP(base_, bp_, piste_, 1);
    EXPECT_EQ(Liens(adhesions.ID), 1U);

    // and the reload gives the reference's texts back, no longer personalised
    ASSERT_TRUE(base_.Retrieve(adhesions.ID, adhesions));
    adhesions.NomTraitement = "Mes adhésions";
    // Set together with the new name to tell two kinds of field apart: the reload restores the
    // name from the reference but leaves this flag as the association set it.
    adhesions.IsEnCours = true;
    registre_.EnregistreTraitement(adhesions, foundation::TDateTime(46001));
    registre_.RechargeTraitement(adhesions.ID);
    ASSERT_TRUE(base_.Retrieve(adhesions.ID, adhesions));
    EXPECT_EQ(adhesions.NomTraitement, "Adhésions");
    EXPECT_TRUE(adhesions.IsEnCours);
    EXPECT_FALSE(adhesions.IsPersonnalise);
}

TEST_F(RegistreEcranTest, SecurityTextsAreCopiedFromAnotherProcessingOnly)
{
    auto source = Traitement("Source");
    source.ChiffrementDonnees = "Disque chiffré";
    source.Commentaire = "à garder";
    // The source already has an ID, so this updates its row. CopieSecurite is given just the ID,
    // so the texts have to be in the base before it is called.
    registre_.EnregistreTraitement(source, foundation::TDateTime(46000));
    data::TSQLRGPDTraitementBP cible;
    cible.Commentaire = "le mien";
    // No processing has this ID; the answer is false and no exception is thrown.
    EXPECT_FALSE(registre_.CopieSecurite(source.ID + 10, cible));
    EXPECT_TRUE(registre_.CopieSecurite(source.ID, cible));
    EXPECT_EQ(cible.ChiffrementDonnees, "Disque chiffré");
    // The comment is not a security text, so the target keeps its own although the source has one.
    EXPECT_EQ(cible.Commentaire, "le mien");
    EXPECT_TRUE(MesurePresente(cible.ChiffrementDonnees));
    EXPECT_FALSE(MesurePresente(cible.ControleAcces));
}

TEST_F(RegistreEcranTest, OriginsAreTheUsualOnesAndThoseOfTheItemsSortedOnce)
{
    auto a = Externe("A");
    // The item is already saved, so this second saving updates it with its origin; the list is
    // read from the saved items.
    a.Origine = "Fédération";
    registre_.EnregistreDonnee(a);
    auto b = Externe("B");
    b.Origine = "Saisie";
    registre_.EnregistreDonnee(b);
    // "Fédération" comes from an item, while "Importée", "Produite" and "Saisie par le
    // propriétaire" are offered though no item here has them. "Saisie" appears once, and sorts
    // before the longer text that begins with it.
    EXPECT_EQ(registre_.Origines(), (std::vector<std::string>{"Fédération", "Importée", "Produite", "Saisie",
                                                              "Saisie par le propriétaire"}));
}

} // namespace
} // namespace ardela::members
