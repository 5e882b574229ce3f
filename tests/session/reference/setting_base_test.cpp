/*
 * Tests TSettingBase, the cache that a session keeps over a reference base and a member base for
 * one fiscal year and base type. Rows are stored through the REST clients of the two connections,
 * the cache is loaded on demand or by InitTablesMemoires, and its answers are compared. Settings
 * come back with generic rows before typed ones, labels get overrides and markers, charts fall
 * back on the generic rows, and some series and personal-data definitions are read from the member
 * base. Since the cache keeps what it has read, a test that adds rows later loads it again or
 * drops it.
 */
#include "session/reference/setting_base.h"

#include "data/connection/qd_connection.h"
#include "data/connection/qd_memory_table.h"
#include "data/model/model_ardela.h"
#include "data/model/records_accounting.h"
#include "data/model/records_directory.h"
#include "data/model/records_member_base.h"
#include "session/reference/model_base_parametrage.h"
#include "session/reference/records_reference.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardela::session {
namespace {

using ::testing::ElementsAre;

constexpr int kType = 7;

// A reference base and a member base in files of a fresh folder, the cache over both for the
// fiscal year 2024 and the base type 7.
class SettingBaseTest : public ::testing::Test {
protected:
    // The two databases are files in the temporary folder, so the connections can be opened only
    // once that folder exists.
    SettingBaseTest()
        : bp_(data::TQDConnection::CreateLocal((folder_.path() / "BP.s3db").string())),
          base_(data::TQDConnection::CreateLocal((folder_.path() / "membres.s3db").string()))
    {
        // The model is set before connecting, and no test creates its tables by hand.
        bp_->Model = CreateModelBaseParametrage("BP");
        bp_->Connect();
        base_->Model = data::CreateModelArdela("membres");
        base_->Connect();
    }

    // Built at first use so that a test can store its rows beforehand. After cache_.reset() the
    // next call builds a new cache over the same two bases.
    TSettingBase& Cache()
    {
        if (!cache_) {
            cache_ = std::make_unique<TSettingBase>(*bp_, 2024, kType, *base_, folder_.str());
        }
        return *cache_;
    }
    data::TSQLRest& BP() { return *bp_->RestClient(); }

    // A null property marks a plain value, read by name; with a property, the row sets that
    // property on a component. The default screen is the name that EcranFaux answers to.
    void Parametre(std::optional<std::int64_t> type, const std::string& objet,
                   std::optional<std::string> propriete, const std::string& valeur,
                   const std::string& ecran = "FrameEmprunt")
    {
        TSQLParametre ligne;
        ligne.IdTypeBase = type;
        ligne.NomEcran = ecran;
        ligne.NomObjet = objet;
        ligne.NomPropriete = std::move(propriete);
        ligne.Valeur.Document() = valeur;
        BP().Add(ligne);
    }
    // The terminal flag tells accounts that can be listed alone from headings, and the charts are
    // chosen by the type given here.
    void Compte(std::int64_t type, const std::string& numero, bool terminal)
    {
        TSQLPlanOfficielComplet compte;
        compte.IdTypeBase = type;
        compte.Numero = numero;
        compte.Intitule = "Compte " + numero;
        compte.CompteTerminal = terminal;
        BP().Add(compte);
    }

    // Members are built in this order and destroyed in reverse. The folder must come before the
    // connections whose files it holds, and the cache comes last because it is built on both
    // connections and has to go first.
    ardela::testing::TempFolder folder_;
    ardela::testing::ScriptedInteraction interaction_;
    std::unique_ptr<data::TQDConnection> bp_;
    std::unique_ptr<data::TQDConnection> base_;
    std::unique_ptr<TSettingBase> cache_;
};

// A form that records what the settings did to it.
class EcranFaux : public IEcranParametrable {
public:
    std::string Nom() const override { return "FrameEmprunt"; }
    bool ExisteComposant(const std::string& nomObjet) const override { return nomObjet != "Absent"; }
    // With no ShowHint on any component, a Hint setting makes a single write here.
    bool AProprieteShowHint(const std::string&) const override { return false; }
    void SetPropriete(const std::string& nomObjet, const std::string& nomPropriete,
                      const std::string& valeur) override
    {
        faits.push_back(nomObjet + "." + nomPropriete + "=" + valeur);
    }
    std::vector<std::string> faits;
};

TEST_F(SettingBaseTest, TheCachedSettingsListGenericRowsBeforeTheBaseTypesAndApplyThemInThatOrder)
{
    // the base type's rows are stored first, so that only the reading puts the generic ones first
    Parametre(kType, "Libelle", std::string("Caption"), "Prêt");
    Parametre(kType, "Bouton", std::string("Hint"), "Valider le prêt");
    Parametre(0, "Libelle", std::string("Caption"), "Emprunt");
    Parametre(std::nullopt, "Bouton", std::string("Hint"), "Valider");
    Parametre(9, "Libelle", std::string("Caption"), "another type");
    Parametre(0, "Libelle", std::string("Caption"), "another screen", "Autre");
    Parametre(0, "Absent", std::string("Caption"), "a component the form lacks");
    // The rows have to be in the base before this call, which reads them into memory.
    Cache().InitTablesMemoires(nullptr);

    std::vector<std::string> lus;
    for (const auto& ligne : Cache().Parametres()) {
        lus.push_back(ligne.NomEcran + "." + ligne.NomObjet + "=" + ligne.ValeurTexte());
    }
    // The list is sorted by screen, then component, with the generic row ahead of the typed one; a
    // null type counts as generic. The row of type 9 is left out, while those of the other screen
    // and of the absent component stay, since the cache does not know the forms.
    EXPECT_THAT(lus,
                ElementsAre("Autre.Libelle=another screen", "FrameEmprunt.Absent=a component the form lacks",
                            "FrameEmprunt.Bouton=Valider", "FrameEmprunt.Bouton=Valider le prêt",
                            "FrameEmprunt.Libelle=Emprunt", "FrameEmprunt.Libelle=Prêt"));

    EcranFaux ecran;
    Cache().InitEcran(ecran);
    // Of the six cached rows, the one of screen "Autre" and the one for "Absent" are not applied.
    // The value of type 7 is written last and so prevails.
    EXPECT_THAT(ecran.faits, ElementsAre("Bouton.Hint=Valider", "Bouton.Hint=Valider le prêt",
                                         "Libelle.Caption=Emprunt", "Libelle.Caption=Prêt"));

    // The settings are read again at every loading.
    Parametre(kType, "Libelle", std::string("Visible"), "False");
    Cache().InitTablesMemoires(nullptr);
    // The six rows of the first loading plus the new one: loading again replaces the list instead
    // of appending to it.
    EXPECT_EQ(Cache().Parametres().size(), 7U);
}

TEST_F(SettingBaseTest, ValuesAndChartNamesComeFromTheSettingsWithoutProperty)
{
    Parametre(0, "Nom", std::nullopt, "Lieux\r\nActivités\r\nActivités lucratives", "PlanAnalytique");
    Cache().InitTablesMemoires(nullptr);
    // Screen and object are matched without regard to case.
    EXPECT_EQ(Cache().GetParametreValeur("planAnalytique", "NOM"),
              "Lieux\r\nActivités\r\nActivités lucratives");
    EXPECT_EQ(Cache().GetParametreValeur("PlanAnalytique", "Autre"), "");
    // The three chart names are the lines of one setting, numbered from 0. Index 3 lies past the
    // last line and gives "Erreur".
    EXPECT_EQ(Cache().getLABEL_PLAN_ANALYTIQUES(0), "Lieux");
    EXPECT_EQ(Cache().getLABEL_PLAN_ANALYTIQUES(2), "Activités lucratives");
    EXPECT_EQ(Cache().getLABEL_PLAN_ANALYTIQUES(3), "Erreur");
}

TEST_F(SettingBaseTest, LabelsTakeTheirPlaceholdersAndTheOverridesOfTheBaseType)
{
    // The lines are separated by a bare line feed here and by CR LF in the previous test; both
    // must split.
    Parametre(0, "Nom", std::nullopt, "Lieux\nActivités\nLucratif", "PlanAnalytique");
    // Returns the new row's ID, which an override needs to point at its label.
    const auto format = [&](const std::string& champ, const std::string& libelle) {
        data::TSQLTableFormat ligne;
        ligne.NomTable = "Saisie";
        ligne.FieldName = champ;
        ligne.DisplayLabel = libelle;
        return BP().Add(ligne);
    };
    format("Solde", "Solde %%N%%");
    format("SoldeN1", "Solde %%nm1%% et %%Np2%%");
    const auto analytique = format("CodeAnalytique1", "%%PlanAna1%%");
    format("Montant", "Montant");
    TSQLTableFormatOverride override;
    override.IDTableFormat = analytique;
    override.IDTypeBase = kType;
    // The override replaces "%%PlanAna1%%" before markers are resolved, so its own marker gives
    // "Code Activités". Markers count from 1, so PlanAna2 is the second line of the setting.
    override.DisplayLabel = "Code %%PLANANA2%%";
    BP().Add(override);
    Cache().InitTablesMemoires(nullptr);

    // With the fiscal year 2024, N gives 2024, nm1 gives 2023 and Np2 gives 2022; table, field and
    // marker names ignore case.
    EXPECT_EQ(Cache().GetDisplayLabel("SAISIE", "solde"), "Solde 2024");
    EXPECT_EQ(Cache().GetDisplayLabel("Saisie", "SoldeN1"), "Solde 2023 et 2022");
    EXPECT_EQ(Cache().GetDisplayLabel("Saisie", "CodeAnalytique1"), "Code Activités");
    // No label at all is nullopt, which differs from a label that is empty.
    EXPECT_EQ(Cache().GetDisplayLabel("Saisie", "Libelle"), std::nullopt);
    std::map<std::string, std::string> champs;
    Cache().GetFieldDisplayName("saisie", champs);
    EXPECT_EQ(champs.size(), 4U);
    EXPECT_EQ(champs["Montant"], "Montant");

    // An override of a label that does not exist is left aside: the cache still loads, with
    // every other label.
    override.ID = 0;
    // The ID was set back to 0 so that Add stores a second override; this one points at a label
    // row that does not exist.
    override.IDTableFormat = 999;
    override.DisplayLabel = "Perdu";
    BP().Add(override);
    // Dropping the cache makes the next call build and load a new one with the stray row present.
    cache_.reset();
    EXPECT_NO_THROW(Cache().InitTablesMemoires(nullptr));
    EXPECT_EQ(Cache().GetDisplayLabel("Saisie", "CodeAnalytique1"), "Code Activités");
    EXPECT_EQ(Cache().GetDisplayLabel("Saisie", "Solde"), "Solde 2024");
    EXPECT_EQ(Cache().TableFormats().size(), 4U);
}

TEST_F(SettingBaseTest, ChartsOfTheBaseTypeElseTheGenericOnes)
{
    // Types 0 and 3 have accounts but type 7 has none, so the generic chart applies and account
    // "2" must not appear.
    Compte(0, "1", false);
    Compte(0, "10", true);
    Compte(3, "2", true);
    std::vector<std::string> numeros;
    Cache().NumeroPlanOfficiel(numeros, true);
    EXPECT_THAT(numeros, ElementsAre("10")) << "no row of the type: the generic terminal ones";
    // The official chart counts both generic accounts, while the simple one has a single record.
    EXPECT_EQ(Cache().PlanOfficiel().RecordCount(), 2);
    EXPECT_EQ(Cache().PlanSimple().RecordCount(), 1);
    EXPECT_EQ(Cache().RacineVirementInterne(), "58");
    // Unlike the chart, where the type's own rows replace the generic ones, the test rows of type
    // 0 and type 7 are taken together. Three are stored and the one of type 9 is left out, which
    // gives 2.
    for (const std::int64_t type : {0, kType, 9}) {
        TSQLTestGeneration test;
        test.IdTypeBase = type;
        BP().Add(test);
    }
    EXPECT_EQ(Cache().VueTestGeneration().size(), 2U);
    EXPECT_EQ(Cache().TestGeneration().RecordCount(), 2);
    TSQLEtats etat;
    etat.Nom = "Grand livre";
    // The report is found by this number, and its name comes back with an L in front; a number
    // that no report carries gives an empty text.
    etat.Defaut = 4;
    etat.ArchiveFiscale = true;
    BP().Add(etat);
    EXPECT_EQ(Cache().GetEtatDefaut(4), "LGrand livre");
    EXPECT_EQ(Cache().GetEtatDefaut(5), "");
    EXPECT_EQ(Cache().GetEtatsArchiveFiscale().size(), 1U);
    // The root depends on the base type: 5899 for type 13, against 58 for type 7 above.
    EXPECT_EQ(TSettingBase(*bp_, 2024, 13, *base_, {}).RacineVirementInterne(), "5899");

    // Now that type 7 has accounts of its own, the generic ones must disappear from the chart
    // altogether.
    Compte(kType, "6", false);
    Compte(kType, "60", true);
    // The charts were already read by the old cache, so it is dropped for the new accounts to be
    // seen.
    cache_.reset();
    numeros.clear();
    Cache().NumeroPlanOfficiel(numeros, false);
    EXPECT_THAT(numeros, ElementsAre("6", "60"));
    EXPECT_EQ(Cache().PlanOfficiel().RecordCount(), 2);
    EXPECT_EQ(Cache().PlanOfficiel().FieldValue("Numero").ToText(), "6");
}

TEST_F(SettingBaseTest, ConstantSeriesAnswerByNameByValueAndAsTables)
{
    // Adds a constant to series 2, the series the lookups below ask for; the type defaults to the
    // one that the lookups by name accept.
    const auto constante = [&](const std::string& nom, int valeur, const std::string& texte,
                               const std::string& st,
                               TTypeSerieConstante type = TTypeSerieConstante::tsc_Constante) {
        TSQLConstante ligne;
        ligne.Constante = nom;
        ligne.Serie = 2;
        ligne.Valeur = valeur;
        ligne.Texte = texte;
        ligne.Valeurst = st;
        ligne.TypeSerie = type;
        BP().Add(ligne);
    };
    constante("ndLiquide", 1, "Numéraire", "N");
    constante("ndCheque", 2, "Chèque", "");
    constante("ndManuel", 3, "Saisie manuelle", "M", TTypeSerieConstante::tsc_SerieManuel);
    Cache().InitTablesMemoires(nullptr);

    EXPECT_EQ(Cache().GetConstanteSerieValeur(2, "NDCHEQUE"), 2);
    // A row of another type answers 0, the same as a name that does not exist, so 0 cannot be told
    // from "not found".
    EXPECT_EQ(Cache().GetConstanteSerieValeur(2, "ndManuel"), 0) << "only tsc_Constante rows";
    EXPECT_EQ(Cache().GetConstanteSerieValeur(2, "absent"), 0);
    // The explicit types choose the overload: a number is compared with Valeur, a string with
    // Valeurst.
    EXPECT_EQ(Cache().GetConstanteSerieTexte(2, std::int64_t{2}), "Chèque");
    EXPECT_EQ(Cache().GetConstanteSerieTexte(2, std::string("N")), "Numéraire");
    std::vector<std::string> lignes;
    Cache().GetConstanteSerieListNameValue(2, lignes);
    // "Chèque" has no Valeurst to serve as a name and "Saisie manuelle" has the wrong type, so one
    // line is left.
    EXPECT_THAT(lignes, ElementsAre("N=Numéraire"));
    const auto table = Cache().GetConstanteDataSet(2);
    // The table does keep "Chèque", since it does not depend on Valeurst; again the manual row is
    // excluded.
    EXPECT_EQ(table->RecordCount(), 2);

    // The sectors of the member base are series 13.
    data::TSQLSecteur secteur;
    secteur.Nom = "Paroisse";
    // The sector is stored after the cache was loaded and still shows up below.
    const auto id = base_->RestClient()->Add(secteur);
    TListeObjets secteurs;
    Cache().GetConstanteSerieListObject(13, secteurs);
    EXPECT_THAT(secteurs, ElementsAre(std::pair<std::string, std::int64_t>("Paroisse", id)));

    // The official chart of the fiscal year is series 19, keyed by the account number.
    for (const auto& [numero, exercice] : {std::pair<std::string, int>{"512", 2024}, {"530", 2023}}) {
        data::TSQLPlanComptableOfficiel compte;
        compte.Numero = numero;
        compte.Intitule = "Banque";
        compte.Exercice.value = exercice;
        base_->RestClient()->Add(compte);
    }
    TListeObjets comptes;
    Cache().GetConstanteSerieListObject(19, comptes);
    // The account number, stored as text, becomes the integer key: "512" gives 512, not the row's
    // ID.
    EXPECT_THAT(comptes, ElementsAre(std::pair<std::string, std::int64_t>("Banque", 512)));
    const auto plan = Cache().GetConstanteDataSet(19);
    ASSERT_EQ(plan->RecordCount(), 1);
    plan->First();
    EXPECT_EQ(plan->FieldValue("id").ToText(), "512");
    // The displayed text joins number and title, while the id column carries the number alone.
    EXPECT_EQ(plan->FieldValue("value").ToText(), "512 Banque");
}

TEST_F(SettingBaseTest, TheGdprDisplayTakesTheMemberBaseRowsOverTheReferenceOnes)
{
    auto& bp = BP();
    auto& base = *base_->RestClient();
    data::TSQLRGPDCategorieDonnee categorie;
    categorie.Nom = "Identite";
    // Each base stores its own category row with its own ID; the rows of both can meet only
    // through the category's name.
    const auto idBP = bp.Add(categorie);
    const auto idBase = base.Add(categorie);
    TSQLRGPDDonneeBP donneeBP;
    donneeBP.IDRGPDCategorieDonnee = idBP;
    donneeBP.NomChamp = "Nom";
    donneeBP.IsObligatoire = true;
    bp.Add(donneeBP);
    // Add left its ID in the record, so it is cleared for a second row, whose category 999 does
    // not exist.
    donneeBP.ID = 0;
    donneeBP.IDRGPDCategorieDonnee = 999;
    bp.Add(donneeBP);
    data::TSQLRGPDDonnee donnee;
    donnee.IDRGPDCategorieDonnee.value = idBase;
    donnee.NomChamp = "Nom";
    donnee.IsNominative = true;
    // Same category name and field as the reference row, so both fall under the key
    // "identite-nom".
    base.Add(donnee);
    data::TSQLTableFormat format;
    // A label format of the member base flagged as personal data adds an entry keyed by its table
    // and field, without a category.
    format.NomTable = "Personne";
    format.FieldName = "Profession";
    format.InformationNominative = true;
    base.Add(format);

    const auto& affichage = Cache().GetRGPDDonneeAffichage();
    ASSERT_EQ(affichage.size(), 2U);
    // The reference row was mandatory, and the member row is not. False here shows that the member
    // row replaces the other instead of being merged with it.
    EXPECT_FALSE(affichage.at("identite-nom").IsObligatoire);
    EXPECT_TRUE(affichage.at("identite-nom").IsNominative);
    EXPECT_TRUE(affichage.at("personne-profession").IsNominative);
    // The scripted interaction records the messages, so the one caused by category 999 can be
    // counted; that row costs no other entry.
    EXPECT_THAT(interaction_.asked(), ::testing::SizeIs(1)) << "the row without its category is shown";
}

} // namespace
} // namespace ardela::session
