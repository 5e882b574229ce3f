// The standard list: what each grid kind sets up, the default filter that keeps archived and
// deleted rows out, the clauses handed to reports, and the name of a row in the captions.
#include "ui/lists/cadre_grille_ardela_fc.h"

#include "data/connection/qd_memory_table.h"
#include "data/model/records_member_base.h"
#include "data/model/sql_piste_audit.h"
#include "foundation/files/disk_file_provider.h"
#include "session/config/info_config.h"
#include "session/reference/records_reference.h"
#include "session/reports/report_base.h"
#include "testing/foundation/scripted_interaction.h"
#include "ui/lists/liste_sur_base.h"
#include "ui/lists/option_cadre_grille.h"
#include "ui/reports/shipped_reports.h"
#include "ui/shell/frame_cadre_detail.h"
#include "ui/widgets/grid_group_model.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ardela::ui {
namespace {

using foundation::Value;
using O = TGrilleOption;
using K = TGrilleConfiguration;

TEST(CadreGrilleFC, EachKindSetsItsKeyItsMarkingFieldsAndItsOptions)
{
    // For options, std::nullopt means that the kind sets none, while an empty TGrilleOptionSet is
    // a value of its own; comparing the optionals keeps the two apart. Lookups are only counted.
    struct Case {
        K kind;
        const char* champs; // nullptr: the base's configuration or unchanged
        const char* cle;
        const char* archive;
        const char* status;
        const char* erreur;
        std::optional<TGrilleOptionSet> options;
        std::size_t lookups;
    };
    const Case cases[] = {
        {K::gcNone, nullptr, "", "", "", "", std::nullopt, 0},
        {K::gcPersonne, nullptr, "", "Archive", "", "StatusErreur", TGrilleOptionSet{}, 2},
        {K::gcCompta, nullptr, "", "", "Status", "StatusErreur", TGrilleOptionSet{O::goSupprime}, 4},
        {K::gcMultiligne, nullptr, "", "", "Status", "StatusErreur", TGrilleOptionSet{O::goSupprime}, 3},
        {K::gcPointage, nullptr, "", "", "Status", "", TGrilleOptionSet{}, 3},
        {K::gcPlan, nullptr, "Numero", "", "", "", TGrilleOptionSet{}, 1},
        {K::gcEcriture, nullptr, "Numero", "", "", "", TGrilleOptionSet{}, 5},
        {K::gcDefaultFichier, "ID", "ID", "", "", "", TGrilleOptionSet{}, 0},
        {K::gcLoGMessageGeneration, "Numero,Libelle,Erreur", "IDReference", "", "", "StatusErreur",
         TGrilleOptionSet{}, 0},
        {K::gcGroupeMembre, nullptr, "", "Archive", "", "StatusErreur", TGrilleOptionSet{O::goMailingTous},
         2},
        {K::gcTache, "Titre,IDPersonneEmetteur,IDPersonneRealisateur,PourcentageRealise", "ID", "", "", "",
         TGrilleOptionSet{}, 0},
        {K::gcPrevisionnel, "DateReference,Libelle,Periode", "ID", "", "", "", TGrilleOptionSet{}, 2},
        {K::gcMailingContact, "Email,Adresse,Envoye,Erreur", "", "", "", "StatusErreur", TGrilleOptionSet{},
         0},
    };
    for (const auto& c : cases) {
        const auto& configuration = ConfigurationGrille(c.kind);
        const std::string nom = OrigineExport(c.kind);
        // Tested before the content, so that a kind with unexpected or absent initial fields fails
        // with its name instead of dereferencing an empty optional.
        EXPECT_EQ(configuration.ChampsInitiaux.has_value(), c.champs != nullptr) << nom;
        if (c.champs != nullptr && configuration.ChampsInitiaux) {
            EXPECT_EQ(*configuration.ChampsInitiaux, c.champs) << nom;
        }
        EXPECT_EQ(configuration.KeyFieldNames, c.cle) << nom;
        EXPECT_EQ(configuration.ArchiveChamp, c.archive) << nom;
        EXPECT_EQ(configuration.StatusChamp, c.status) << nom;
        EXPECT_EQ(configuration.ErreurChamp, c.erreur) << nom;
        EXPECT_EQ(configuration.Options, c.options) << nom;
        EXPECT_EQ(configuration.Lookups.size(), c.lookups) << nom;
    }
}

// FiltreDefaut adds a condition for a mark when its option is on and its rows are not being shown.
// The initial filter comes first and the parts are joined with AND.
TEST(CadreGrilleFC, TheDefaultFilterKeepsOutWhatTheOptionsHideUntilItIsShown)
{
    struct Case {
        const char* initial;
        TGrilleOptionSet options;
        bool showArchive;
        bool showSupprime;
        const char* attendu;
    };
    // With "(Secteur = 2)" and goSupprime, the status condition is added behind the initial one.
    // goMailing hides no row, so "X = 1" comes back alone; with nothing to hide and no initial
    // filter the result is empty.
    const Case cases[] = {
        {"", {}, false, false, ""},
        {"", {O::goArchivage}, false, false, "((Archive <> 1))"},
        {"", {O::goArchivage}, true, false, ""},
        {"", {O::goSupprime}, false, false, "((Status <> 1))"},
        {"", {O::goSupprime}, false, true, ""},
        {"(Secteur = 2)", {O::goSupprime}, false, false, "(Secteur = 2) AND ((Status <> 1))"},
        {"", {O::goArchivage, O::goSupprime}, false, false, "((Archive <> 1)) AND ((Status <> 1))"},
        {"X = 1", {O::goMailing}, false, false, "X = 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FiltreDefaut(c.initial, c.options, "Archive", c.showArchive, "Status", c.showSupprime),
                  c.attendu)
            << c.initial << " " << c.options.Contains(O::goArchivage);
    }
}

TEST(CadreGrilleFC, TheKeysOfTheShownRowsAreQuotedAndTheNameOfARowIsFound)
{
    EXPECT_EQ(FiltreCles("ID", {"3", "8"}), "ID IN ('3','8')");
    // No shown row still gives a condition. An empty text would instead remove the restriction and
    // let the report take all rows.
    EXPECT_EQ(FiltreCles("ID", {}), "ID IN ()");
    // The quote inside the key is doubled, so the rest of the text stays within the literal and is
    // compared as a key.
    EXPECT_EQ(FiltreCles("Numero", {"4'); DROP TABLE x; --"}), "Numero IN ('4''); DROP TABLE x; --')");

    const Value null = Value::Null();
    // The third value goes before the first. The second is used only when the first is null, and
    // an empty third value adds no leading space.
    EXPECT_EQ(NomLigne(Value("Martin"), null, Value("Anne")), "Anne Martin");
    EXPECT_EQ(NomLigne(null, Value("Famille Dupont"), null), "Famille Dupont");
    EXPECT_EQ(NomLigne(Value("Durand"), Value("ignoré"), Value("")), "Durand");
}

// Gives each test a memory table with one row of each sort: 3 is plain, 5 has Status 1, and 8 is
// archived. The ids show at once which filter was applied.
class ListeCompta : public testing::ListeSurBase {
protected:
    ListeCompta()
    {
        table_.AddFieldDef("ID", data::TFieldType::ftInteger);
        table_.AddFieldDef("Status", data::TFieldType::ftInteger);
        table_.AddFieldDef("Archive", data::TFieldType::ftBoolean);
        table_.AddFieldDef("nom", data::TFieldType::ftString, 20);
        table_.Open();
        for (const auto& [id, status, archive] :
             std::vector<std::tuple<int, int, bool>>{{3, 0, false}, {5, 1, false}, {8, 0, true}}) {
            table_.Append();
            // Cells are set by position, in the order of the AddFieldDef calls above.
            table_.SetCell(0, id);
            table_.SetCell(1, status);
            table_.SetCell(2, archive);
            table_.SetCell(3, "N" + std::to_string(id));
            table_.Post();
        }
    }

    // Reads the ids through the grid's model, so it returns the rows that pass the filter, in the
    // order shown, and not the content of the table.
    std::vector<std::string> Ids(const TCadreGrilleQuantumGrid& grid)
    {
        std::vector<std::string> ids;
        for (int row = 0; row < grid.RecordFilterCount(); ++row) {
            ids.push_back(grid.FieldValueIndex(grid.Model().RecordIndex(row), "ID").ToText());
        }
        return ids;
    }

    // A member of the fixture, so it outlives the grids that the test bodies create on it.
    data::TQDMemoryTable table_;
};

TEST_F(ListeCompta, DeletedEntriesStayHiddenUntilShownAndTheClausesFollowTheView)
{
    // The accounting right to delete is also the one needed to see deleted entries; without it the
    // trigger further down would be refused.
    Accorde({data::TDroitFichier::dfLecture}, {data::TDroitCompta::dcSuppression});
    TCadreGrille_ArDeLaFC grid(base_.get(), nullptr);
    grid.SetConfiguration(K::gcCompta);
    grid.Connect("Saisie", &table_, "CadreEssai", false);
    EXPECT_EQ(table_.Filter(), "((Status <> 1))");
    // Row 8 is archived but still listed, because gcCompta turns on goSupprime and not
    // goArchivage.
    EXPECT_THAT(Ids(grid), ::testing::ElementsAre("3", "8"));
    // The clause lists the keys of the rows on view instead of repeating the filter's conditions,
    // so a report gets the rows the user sees.
    EXPECT_EQ(grid.GetFilterClean(), "ID IN ('3','8')");
    EXPECT_TRUE(grid.ActionShowSupprime->isVisible());
    EXPECT_FALSE(grid.ActionShowArchiver->isVisible());

    grid.ActionShowSupprime->trigger();
    EXPECT_TRUE(grid.ShowSupprime());
    EXPECT_EQ(table_.Filter(), "");
    // The table's filtering is switched off as well, and not just given an empty text.
    EXPECT_FALSE(table_.Filtered());
    EXPECT_THAT(Ids(grid), ::testing::ElementsAre("3", "5", "8"));

    grid.SetShowSupprime(false);
    // A filter on the column now adds to the default one. GetFilterClean reduces the result to the
    // one key left, while GetFilter keeps the conditions, with the default filter in one more pair
    // of parentheses at the end.
    grid.AddFilterEqual(true, "ID", Value(std::int64_t{8}));
    EXPECT_EQ(grid.GetFilterClean(), "ID IN ('8')");
    EXPECT_THAT(grid.GetFilter(), ::testing::EndsWith(" AND (((Status <> 1)))"));
    EXPECT_EQ(grid.GetOrder(), "");
}

TEST_F(ListeCompta, ArchivesStayHiddenWhenTheRightIsRefused)
{
    // Made without a base, so there is no user whose rights could allow the archives to be shown.
    TCadreGrille_ArDeLaFC grid(nullptr, nullptr);
    grid.SetConfiguration(K::gcPersonne);
    // gcPersonne configures an empty set of options, so archiving is switched on by hand, before
    // Connect puts the default filter on the table.
    grid.SetOptions({O::goArchivage});
    grid.Connect("Personne", &table_, "CadreEssai", false);
    EXPECT_EQ(table_.Filter(), "((Archive <> 1))");
    // Triggering checks the action first; the refusal must then undo the check and leave the
    // filter unchanged.
    grid.ActionShowArchiver->trigger();
    EXPECT_FALSE(grid.ShowArchive()) << "the mark goes back";
    EXPECT_EQ(table_.Filter(), "((Archive <> 1))");

    grid.SetShowArchive(true);
    EXPECT_FALSE(grid.ShowArchive()) << "nor does a screen show archives to a user who may not see them";
    EXPECT_EQ(table_.Filter(), "((Archive <> 1))");
    // The row exists in the table but is filtered out. Going to it must fail and must not lift the
    // filter to reach it.
    EXPECT_FALSE(grid.AllerAIndex(Value(std::int64_t{8}))) << "an archived row is not reached that way";
    EXPECT_EQ(table_.Filter(), "((Archive <> 1))");
    // Row 5 has Status 1 but can be reached, since only goArchivage is on here.
    EXPECT_TRUE(grid.AllerAIndex(Value(std::int64_t{5})));
    EXPECT_EQ(grid.GetSelectedId(), std::vector<Value>{Value(std::int64_t{5})});
    // A zero key and an empty text are answered with false and do not throw.
    EXPECT_FALSE(grid.AllerAIndex(Value(std::int64_t{0})));
    EXPECT_FALSE(grid.AllerAIndex(Value(std::string())));
}

TEST_F(ListeCompta, TheMailingActionsNameTheFocusedRowAndNeedARight)
{
    TCadreGrille_ArDeLaFC grid(nullptr, nullptr);
    grid.SetConfiguration(K::gcDefaultFichier);
    // Turns on two of the mailing options; the action that sends a mail stays hidden under these
    // two.
    grid.SetOptions({O::goMailing, O::goMailingTous});
    int ajouts = 0;
    grid.OnAddOneMailing = [&](TCadreGrilleQuantumGrid&) { ++ajouts; };
    grid.Connect("Personne", &table_, "CadreEssai", false);
    EXPECT_TRUE(grid.ActionAjouteMailingCourant->isVisible());
    EXPECT_FALSE(grid.ActionSendMailCourant->isVisible());
    EXPECT_FALSE(grid.ActionAjouteMailingCourant->isEnabled()) << "no row selected";
    EXPECT_FALSE(grid.ActionAjouteMailingTous->isEnabled());

    // Going to a row also focuses it. That enables the actions and puts the row's name, N5, into
    // the caption.
    ASSERT_TRUE(grid.AllerAIndex(Value(std::int64_t{5})));
    EXPECT_TRUE(grid.ActionAjouteMailingCourant->isEnabled());
    EXPECT_TRUE(grid.ActionAjouteMailingTous->isEnabled());
    EXPECT_EQ(grid.ActionAjouteMailingCourant->text().toStdString(), "Ajouter \"N5\" à un mailing");

    // The action is enabled because a row has the focus; the right is checked only when it runs.
    // With no base it is refused, so the callback is not reached.
    grid.ActionAjouteMailingCourant->trigger();
    EXPECT_EQ(ajouts, 0) << "without the mailing right nothing is handed to the screen";
}

// StyleLigne takes the three marks of a row, then three flags telling which marks the grid looks
// at, then the background for archived rows. A mark whose flag is off leaves the style empty.
TEST(CadreGrilleFC, RowsArePaintedByTheirMarks)
{
    const Value vrai(true);
    const Value un(std::int64_t{1});
    struct Case {
        TMarquesLigne ligne;
        bool archive, supprime, erreur;
        TStyleLigne attendu;
    };
    const Value rien;
    // The type of a mark counts as much as its value. An archive mark must be a boolean, so the
    // integer 1 paints nothing; a status strikes out at 1 but not at 2; an error colours the text
    // at 2 and 3, but not at 1 or for the string "3".
    const Case cases[] = {
        {{vrai, rien, rien}, true, false, false, {0xC0C0C0, false, std::nullopt}},
        {{vrai, rien, rien}, false, false, false, {}},
        {{Value(std::int64_t{1}), rien, rien}, true, false, false, {}},
        {{rien, un, rien}, false, true, false, {std::nullopt, true, std::nullopt}},
        {{rien, un, rien}, false, false, false, {}},
        {{rien, Value(std::int64_t{2}), rien}, false, true, false, {}},
        {{rien, rien, Value(std::int64_t{2})}, false, false, true, {std::nullopt, false, 0xFF8000}},
        {{rien, rien, Value(std::int64_t{3})}, false, false, true, {std::nullopt, false, 0xFF0000}},
        {{rien, rien, Value(std::int64_t{1})}, false, false, true, {}},
        {{rien, rien, Value(std::string("3"))}, false, false, true, {}},
    };
    // Failures are told by the index of the case, as the styles have no name.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const TStyleLigne style = StyleLigne(c.ligne, c.archive, c.supprime, c.erreur, 0xC0C0C0);
        EXPECT_EQ(style.Fond, c.attendu.Fond) << i;
        EXPECT_EQ(style.Barre, c.attendu.Barre) << i;
        EXPECT_EQ(style.Texte, c.attendu.Texte) << i;
    }
}

} // namespace
} // namespace ardela::ui

namespace ardela::ui {
namespace {

using foundation::Value;
using K = TGrilleConfiguration;
using E = foundation::TEtatDefaut;

TEST(CadreGrilleFC, EachKindNamesTheSettingOfItsColumnsItsViewAndItsDefaultReports)
{
    using V = TVueGrille;
    // The fields are the setting that holds the columns, the view that the kind uses, if it has
    // one, and the view's report properties, each with the default report it starts from.
    struct Case {
        K kind;
        const char* reglage;
        std::optional<V> vue;
        std::vector<std::pair<std::string, E>> etats;
    };
    const Case cases[] = {
        {K::gcNone, "", std::nullopt, {}},
        {K::gcPersonne,
         "Grille_Personne_ChampDefaut",
         V::GridFichier,
         {{"EtatEnveloppe", E::C_DEFAUT_ETAT_ENVELOPPE_P}, {"EtatEtiquette", E::C_DEFAUT_ETAT_ETIQUETTE_P}}},
        {K::gcFamille,
         "Grille_Famille_ChampDefaut",
         V::GridFichier,
         {{"EtatEnveloppe", E::C_DEFAUT_ETAT_ENVELOPPE_F}, {"EtatEtiquette", E::C_DEFAUT_ETAT_ETIQUETTE_F}}},
        {K::gcCompta, "Grille_SaisieSimple_ChampDefaut", V::GridCompta, {}},
        {K::gcMultiligne,
         "Grille_MultiLignes_ChampDefaut",
         V::GridCompta,
         {{"EtatFacture", E::C_DEFAUT_ETAT_FACTURE},
          {"EtatDevis", E::C_DEFAUT_ETAT_DEVIS},
          {"EtatBordereau", E::C_DEFAUT_ETAT_BORDEREAU},
          {"EtatAutre", E::C_DEFAUT_ETAT_MULTILIGNE}}},
        {K::gcPointage, "Grille_Pointage_ChampDefaut", V::GridCompta, {}},
        {K::gcPlan, "Grille_Plan_ChampDefaut", V::GridCompta, {}},
        {K::gcGroupe, "Grille_Groupe_ChampDefaut", V::GridFichier, {}},
        {K::gcMailing, "Grille_Mailing_ChampDefaut", V::GridFichier, {}},
        {K::gcEcriture, "Grille_Ecriture_ChampDefaut", V::GridCompta, {}},
        {K::gcDefaultCompta, "", V::GridCompta, {}},
        {K::gcDefaultFichier, "", V::GridFichier, {}},
        {K::gcLoGMessageGeneration, "", V::GridCompta, {}},
        {K::gcGroupeMembre, "Grille_Personne_ChampDefaut", V::GridFichier, {}},
        {K::gcPointeuse, "", V::GridCompta, {}},
        {K::gcTache, "", V::GridCompta, {}},
        {K::gcCerfa, "", V::GridFichier, {}},
        {K::gcDetailCerfa, "", V::GridFichier, {}},
        {K::gcPrevisionnel, "", std::nullopt, {}},
        {K::gcMailingContact, "", V::GridFichier, {}},
    };
    // Fails when a row is dropped from the table above. A kind added to the enumeration needs its
    // row there and a new number here.
    ASSERT_EQ(std::size(cases), 20U) << "every kind";
    for (const auto& c : cases) {
        const auto& configuration = ConfigurationGrille(c.kind);
        const std::string nom = OrigineExport(c.kind);
        EXPECT_EQ(configuration.ChampsConfig, c.reglage) << nom;
        // At most one of the two sources may be filled: either a setting of the base names the
        // columns or the kind carries its own list.
        EXPECT_EQ(configuration.ChampsInitiaux.has_value() && !configuration.ChampsConfig.empty(), false)
            << nom << ": the columns come from one place";
        EXPECT_EQ(configuration.Vue, c.vue) << nom;
        EXPECT_EQ(configuration.Etats, c.etats) << nom;
    }
    // The order is compared too, and here labels come before envelopes, the reverse of the order
    // in the configuration.
    EXPECT_EQ(ProprietesVue(V::GridFichier), (std::vector<std::string>{"EtatEtiquette", "EtatEnveloppe"}));
    EXPECT_EQ(ProprietesVue(V::GridCompta),
              (std::vector<std::string>{"EtatFacture", "EtatDevis", "EtatBordereau", "EtatAutre"}));
}

TEST(CadreGrilleFC, TheReportReferencesGoWithAStoredLayoutOfTheProjectOnly)
{
    TCadreGrilleQuantumGrid grid;
    const std::string layout = grid.CopyFiltreToStream();
    // One value is filled and one is empty. The empty one is kept as stored, which the read below
    // tells apart from EtatFacture, never stored and so not returned.
    const std::string avec = AvecProprietesVue(layout, {{"EtatEnveloppe", "LEnv\\P"}, {"EtatEtiquette", ""}});
    EXPECT_TRUE(ReadGridLayout(avec).has_value()) << "the layout still reads";
    EXPECT_EQ(LitProprietesVue(avec, {"EtatEnveloppe", "EtatEtiquette", "EtatFacture"}),
              (std::vector<std::pair<std::string, std::string>>{{"EtatEnveloppe", "LEnv\\P"},
                                                                {"EtatEtiquette", ""}}));
    // The whole set is replaced, not merged: EtatEtiquette is not given this time, so it is gone
    // afterwards.
    const std::string encore = AvecProprietesVue(avec, {{"EtatEnveloppe", "PMien"}});
    EXPECT_EQ(LitProprietesVue(encore, {"EtatEnveloppe", "EtatEtiquette"}),
              (std::vector<std::pair<std::string, std::string>>{{"EtatEnveloppe", "PMien"}}))
        << "a new store replaces what was stored";
    // Texts that are not a layout of this project come back unchanged and read as having no
    // property.
    for (const std::string& autre :
         {std::string("[TcxGridDBTableView]\nx=1"), std::string("rien"), std::string()}) {
        EXPECT_EQ(AvecProprietesVue(autre, {{"EtatEnveloppe", "LEnv"}}), autre);
        EXPECT_TRUE(LitProprietesVue(autre, {"EtatEnveloppe"}).empty());
    }
    // A line break inside a value would write a second line into the layout, here one that looks
    // like a column count, so the value is refused.
    EXPECT_THROW(AvecProprietesVue(layout, {{"EtatEnveloppe", "LEnv\nColonnes=90000"}}), EGridLayout);
    EXPECT_EQ(FiltreUneLigne("ID", Value(std::int64_t{42})), "ID=42");
    // The key goes into this clause without quotes, unlike in FiltreCles, so a text that is more
    // than a number must throw.
    EXPECT_THROW(FiltreUneLigne("ID", Value(std::string("42 OR 1=1"))), foundation::Error);
}

// The menus of the main window as a screen would hold them: the captions of what it is given.
class MenusEnregistres : public ICadreDetail {
public:
    QAction* CreateMenuFromAction(QAction* aAction, QMenu* MenuParent) override
    {
        MenuParent->addAction(aAction);
        Items.push_back(aAction->text().toStdString());
        return aAction;
    }
    QAction* AddSeparteur(QMenu* MenuParent) override
    {
        Items.emplace_back("-");
        return MenuParent->addSeparator();
    }
    std::vector<std::string> Items;
};

// Works on the base and the personnes_ table of ListeSurBase. Its rows are 7 Dupont, archived; 8
// Martin, deleted; and 9 Durand, pointed. A list that hides deleted rows therefore shows 7 and 9.
class ListeFC : public testing::ListeSurBase {
protected:
    // Returns the fields of the visible columns in column order, so a test checks the choice and
    // the order together.
    static std::vector<std::string> Visibles(const TCadreGrilleQuantumGrid& grid)
    {
        std::vector<std::string> champs;
        for (const auto& column : grid.CurrentColumns()) {
            if (column.Visible) {
                champs.push_back(column.FieldName);
            }
        }
        return champs;
    }

    // Makes the report of that name the one proposed for the kind, in place of the shipped one.
    void EtatParDefaut(E etat, const std::string& nom)
    {
        // The reports already marked as default for the kind are deleted first; otherwise the new
        // one would compete with them.
        auto& reference = base_->RestBaseParametrage();
        for (const auto& livre : reference.RetrieveRows<session::TSQLEtats>(
                 "Defaut=?", {foundation::Value(static_cast<std::int64_t>(etat))})) {
            reference.Delete(session::TSQLEtats::StaticClass(), livre.ID);
        }
        session::TSQLEtats ligne;
        ligne.Nom = nom;
        ligne.Defaut = static_cast<std::int32_t>(etat);
        ligne.IsFichier = true;
        base_->RestBaseParametrage().Add(ligne);
    }

    // Configures the list before connecting it. The store argument is the key under which the
    // user's layout is kept: two lists made with the same key share it, and another key starts
    // from the defaults.
    std::unique_ptr<TCadreGrille_ArDeLaFC> Liste(K kind, const std::string& store = "CadrePersonne")
    {
        auto grid = std::make_unique<TCadreGrille_ArDeLaFC>(base_.get(), nullptr);
        grid->SetConfiguration(kind);
        grid->Connect("Personne", &personnes_, store, false);
        return grid;
    }
};

TEST_F(ListeFC, AListTakesItsColumnsFromTheBaseSettingsAndItsReportsFromTheReferenceBase)
{
    EtatParDefaut(E::C_DEFAUT_ETAT_ENVELOPPE_P, "Courrier\\Enveloppe personne");
    // Written before the list is created, because the columns are taken from the setting when the
    // list is set up.
    base_->InfoConfig().SetTexte("Grille_Personne_ChampDefaut", "Prenom,nom");
    const auto personnes = Liste(K::gcPersonne);
    EXPECT_EQ(personnes->ChampsInitiaux(), "Prenom,nom");
    // The columns follow the order of the setting, with Prenom first, and the other fields of the
    // table stay hidden.
    EXPECT_EQ(Visibles(*personnes), (std::vector<std::string>{"Prenom", "nom"}));
    EXPECT_EQ(personnes->Vue(), TVueGrille::GridFichier);
    // Dates are grouped by year in this view and by month in the accounting view checked further
    // down.
    EXPECT_EQ(personnes->GroupModel().DateGrouping(), TGridDateGrouping::Year);
    // The default reference is the report's name with an L in front; references set by the tests
    // below also start with a P.
    EXPECT_EQ(personnes->EtatEnveloppe(), "LCourrier\\Enveloppe personne");
    EXPECT_EQ(personnes->EtatEtiquette(), "LFichier\\Personnes\\Etiquettes personnes.fr3")
        << "the shipped one";

    const auto saisies = Liste(K::gcCompta, "CadreRecette");
    EXPECT_EQ(saisies->ChampsInitiaux(),
              "NumeroPiece,DateOperation,Libelle,Montant,CodeArticle,ModePaiement");
    EXPECT_EQ(saisies->Vue(), TVueGrille::GridCompta);
    EXPECT_EQ(saisies->GroupModel().DateGrouping(), TGridDateGrouping::Month);
}

TEST_F(ListeFC, AReportReferenceKeptWithTheUsersLayoutReplacesTheDefault)
{
    EtatParDefaut(E::C_DEFAUT_ETAT_ENVELOPPE_P, "Enveloppe");
    EtatParDefaut(E::C_DEFAUT_ETAT_ETIQUETTE_P, "Etiquette");
    {
        const auto grid = Liste(K::gcPersonne);
        grid->SetEtatEnveloppe("PMes enveloppes\\Petite.fr3");
        // Disconnected before the next list opens with the same store key, so that the changed
        // reference is already kept with the layout.
        grid->Disconnect();
    }
    const auto grid = Liste(K::gcPersonne);
    EXPECT_EQ(grid->EtatEnveloppe(), "PMes enveloppes\\Petite.fr3");
    // Only the envelope was changed, so the label still comes from the reference base.
    EXPECT_EQ(grid->EtatEtiquette(), "LEtiquette");
    const auto autre = Liste(K::gcPersonne, "CadreAutre");
    EXPECT_EQ(autre->EtatEnveloppe(), "LEnveloppe") << "another store key keeps the default";
}

TEST_F(ListeFC, DeletedRowsShowOnlyToAUserWhoMayDeleteEntriesAndAreStruckOut)
{
    const auto grid = Liste(K::gcCompta);
    EXPECT_EQ(personnes_.Filter(), "((Status <> 1))");
    // No right has been granted yet: the action checks itself, is refused, and must return to its
    // former state.
    grid->ActionShowSupprime->trigger();
    EXPECT_FALSE(grid->ShowSupprime()) << "the mark goes back";
    EXPECT_EQ(personnes_.Filter(), "((Status <> 1))");
    ASSERT_EQ(interaction_.Dialogs().size(), 1U) << "the check explains the refusal";
    // Setting the value from code goes through the same right, but adds no second dialog, as the
    // final count shows.
    grid->SetShowSupprime(true);
    EXPECT_FALSE(grid->ShowSupprime()) << "nor does a screen show them";
    EXPECT_EQ(grid->RecordFilterCount(), 2);

    // Grants the right on the open list; the next trigger takes it into account without a new
    // Connect.
    Accorde({data::TDroitFichier::dfLecture}, {data::TDroitCompta::dcSuppression});
    grid->ActionShowSupprime->trigger();
    EXPECT_TRUE(grid->ShowSupprime());
    EXPECT_EQ(personnes_.Filter(), "");
    ASSERT_EQ(grid->RecordFilterCount(), 3);
    std::vector<bool> barres;
    for (int row = 0; row < grid->RecordFilterCount(); ++row) {
        // The strike-out is read row by row in display order, 7, 8, 9, so the one true in the
        // middle is Martin.
        barres.push_back(grid->StyleDeLigne(row).Barre);
    }
    EXPECT_EQ(barres, (std::vector<bool>{false, true, false})) << "Martin is deleted";
    grid->ActionShowSupprime->trigger();
    EXPECT_FALSE(grid->ShowSupprime()) << "hiding them again needs no right";
    EXPECT_EQ(interaction_.Dialogs().size(), 1U);
}

TEST_F(ListeFC, TheReportClausesAreTheFocusedKeyOrTheShownKeysInTheirOrder)
{
    const auto grid = Liste(K::gcCompta);
    // Without a focused row there is no key to build a clause from; an error is raised rather than
    // an empty filter, which would cover all rows.
    EXPECT_THROW(grid->ClausesUneLigne(), foundation::Error) << "no row to report on";
    ASSERT_TRUE(grid->AllerAIndex(Value(std::int64_t{9})));
    const TClausesEtat une = grid->ClausesUneLigne();
    // The clause for one row compares the bare number, while the one for the shown rows quotes its
    // keys in a list.
    EXPECT_EQ(une.Filter, "ID=9");
    // The list is not sorted, so the report gets no order.
    EXPECT_EQ(une.Order, "");
    const TClausesEtat toutes = grid->ClausesToutes();
    EXPECT_EQ(toutes.Filter, "ID IN ('7','9')") << "the deleted row is not shown";
    EXPECT_EQ(toutes.Order, "");
}

TEST_F(ListeFC, EnvelopesAndLabelsPreviewTheirReportOnTheFocusedRowOrOnTheRowsShown)
{
    // The report's query reads the Personne table of the base, while the keys come from the memory
    // table behind the list. The same three ids must exist on both sides, or the preview would be
    // empty.
    for (const auto& [id, nom] :
         std::vector<std::pair<data::TID, const char*>>{{7, "Dupont"}, {8, "Martin"}, {9, "Durand"}}) {
        data::TSQLPersonne personne;
        personne.ID = id;
        personne.Nom = nom;
        seed_->Add(personne, true, true);
    }
    // The stream is a temporary, closed at the end of the statement, so the report is complete on
    // disk before it is opened.
    std::ofstream(std::filesystem::path(base_->ExtractReportUser()->Root()) / "Enveloppe.fr3")
        << R"(<Report Name="Enveloppe">
  <DataSets><Query Name="Personne" ShowFilterDialog="1"><SQL>SELECT ID, Nom FROM Personne</SQL></Query></DataSets>
  <Bands><MasterData Height="5" DataSet="Personne"><Text Width="100" Height="5">[Personne."Nom"]</Text></MasterData></Bands>
</Report>)";
    // Records the previews, so that their texts can be compared without a window.
    const testing::RenduEnregistreur rendu;
    const auto grid = Liste(K::gcCompta);
    grid->SetOptions({O::goEnveloppe, O::goEnveloppeAll, O::goEtiquette, O::goEtiquetteAll});
    // The options have just been replaced on a connected list, so the actions are refreshed before
    // their state is read.
    grid->MiseAJourActions();
    const std::vector<QAction*> actions{grid->FaireEnveloppeCourant, grid->FaireEnveloppeTous,
                                        grid->FaireEtiquetteCourant, grid->FaireEtiquetteTous};
    for (QAction* action : actions) {
        EXPECT_TRUE(action->isVisible());
        EXPECT_FALSE(action->isEnabled()) << "no row selected";
    }
    EXPECT_EQ(grid->FaireEnveloppeCourant->text().toStdString(), "Faire une enveloppe");
    EXPECT_EQ(grid->FaireEtiquetteCourant->text().toStdString(), "Faire une etiquette");

    ASSERT_TRUE(grid->AllerAIndex(Value(std::int64_t{9})));
    grid->MiseAJourActions();
    for (QAction* action : actions) {
        EXPECT_TRUE(action->isEnabled());
    }
    // The caption takes the name as NomLigne builds it, first name before last name.
    EXPECT_EQ(grid->FaireEnveloppeCourant->text().toStdString(), "Faire une enveloppe pour \"Anne Durand\"");
    EXPECT_EQ(grid->FaireEtiquetteCourant->text().toStdString(), "Faire une etiquette pour \"Anne Durand\"");

    grid->SetEtatEnveloppe("PEnveloppe.fr3");
    // Leaves an old order on the shared report object. The list's own clauses must replace it, so
    // it is empty after the run.
    base_->Report().SetOrder("Nom");
    grid->FaireEnveloppeCourant->trigger();
    ASSERT_EQ(rendu.apercus.size(), 1U) << interaction_.asked().size();
    EXPECT_EQ(testing::RenduEnregistreur::Textes(rendu.apercus.back()),
              std::vector<std::vector<std::string>>{{"Durand"}});
    EXPECT_EQ(base_->Report().Order(), "");
    // The same report on the rows shown: Dupont and Durand, in the list's order and in a single
    // preview.
    grid->FaireEnveloppeTous->trigger();
    ASSERT_EQ(rendu.apercus.size(), 2U);
    EXPECT_EQ(testing::RenduEnregistreur::Textes(rendu.apercus.back()),
              (std::vector<std::vector<std::string>>{{"Dupont", "Durand"}}))
        << "the deleted row is not shown";

    // no label report set
    grid->FaireEtiquetteTous->trigger();
    // Still the two earlier previews: without a label report the action only tells the user where
    // to set one.
    EXPECT_EQ(rendu.apercus.size(), 2U);
    ASSERT_FALSE(interaction_.asked().empty());
    EXPECT_EQ(interaction_.asked().back().text,
              "Initialisez les états par défaut avec le menu \"Action\\Option\"");
}

TEST_F(ListeFC, TheEditionMenuGetsTheListItemsAndTheGroupBoxFollowsItsAction)
{
    const auto grid = Liste(K::gcPersonne);
    MenusEnregistres menus;
    QMenu edition;
    grid->AddMenuEdition(menus, edition);
    EXPECT_EQ(menus.Items,
              (std::vector<std::string>{"Editer le style de la grille", "Paramétrage de la grille", "-",
                                        "Afficher la zone de recherche", "Afficher la zone de groupement",
                                        "Supprime le filtre", "-"}));

    EXPECT_FALSE(grid->GroupBoxVisible());
    grid->ActionShowGroup->trigger();
    EXPECT_TRUE(grid->GroupBoxVisible());
    EXPECT_TRUE(grid->ActionShowGroup->isChecked());
    grid->AjouteGroupe("Prenom");
    // Grouping twice by the same field must not add it twice.
    grid->AjouteGroupe("Prenom");
    EXPECT_EQ(grid->GroupModel().GroupFields(), std::vector<std::string>{"Prenom"});
    std::vector<std::string> offerts;
    // Entry 0 is left out; the others carry their field name as item data, which can differ from
    // the caption.
    for (int i = 1; i < grid->GroupBoxChamps->count(); ++i) {
        offerts.push_back(grid->GroupBoxChamps->itemData(i).toString().toStdString());
    }
    EXPECT_THAT(offerts, ::testing::Not(::testing::Contains("Prenom")))
        << "a grouped field is not offered again";
    EXPECT_THAT(offerts, ::testing::Contains("nom"));
    // One click removes the grouping but leaves the box open; the action below hides it.
    grid->GroupBoxEfface->click();
    EXPECT_TRUE(grid->GroupModel().GroupFields().empty());
    grid->ActionShowGroup->trigger();
    EXPECT_FALSE(grid->GroupBoxVisible());
    EXPECT_FALSE(grid->ActionShowGroup->isChecked());
}

TEST_F(ListeFC, TheExportOfTheListNeedsTheExportRight)
{
    const auto grid = Liste(K::gcPersonne);
    grid->ActionExporter->trigger();
    ASSERT_EQ(interaction_.asked().size(), 1U) << "the refusal is explained and no file is asked";
    EXPECT_EQ(interaction_.asked()[0].kind, ardela::testing::ScriptedInteraction::Kind::Message);
    // Even a refused export leaves a trace, so the audit rows are read back from the base.
    const auto traces = seed_->RetrieveList(data::TSQLPisteAudit::StaticClass(), "", {});
    ASSERT_FALSE(traces.empty());
    // The cast holds because the list was retrieved for the class TSQLPisteAudit.
    const auto& trace = static_cast<const data::TSQLPisteAudit&>(*traces.back());
    EXPECT_NE((trace.Data + trace.Description).find("TCadreGrille_ArDeLaFC.ActionExporterExecute"),
              std::string::npos)
        << "the attempt is traced under the list's own origin";

    Accorde({data::TDroitFichier::dfLecture}, {}, {data::TDroitAdmin::daExportData});
    // The file question will be answered with a cancel, so the test shows that the right was
    // accepted without writing an export.
    interaction_.QueueFile(std::nullopt);
    grid->ActionExporter->trigger();
    ASSERT_EQ(interaction_.asked().size(), 2U);
    EXPECT_EQ(interaction_.asked()[1].kind, ardela::testing::ScriptedInteraction::Kind::FileChoice);
}

TEST_F(ListeFC, TheNavigatorTellsTheFocusedRowAndAnEmptyListSaysSo)
{
    const auto grid = Liste(K::gcCompta);
    // Two rows are shown and none has the focus yet, hence the 0.
    EXPECT_EQ(grid->Navigateur->text(), "0 sur 2") << "Martin's deleted entry is not counted";
    EXPECT_TRUE(grid->ListeVide->isHidden());
    ASSERT_TRUE(grid->AllerAIndex(Value(std::int64_t{9})));
    EXPECT_EQ(grid->Navigateur->text(), "2 sur 2");

    // Declared before the list that uses it, so it is destroyed after that list.
    data::TQDMemoryTable vide;
    vide.AddFieldDef("ID", data::TFieldType::ftInteger);
    vide.Open();
    TCadreGrille_ArDeLaFC liste(base_.get(), nullptr);
    liste.Connect("Vide", &vide, "CadreVide", false);
    EXPECT_FALSE(liste.ListeVide->isHidden());
    EXPECT_EQ(liste.ListeVide->text(), "<Aucune données à afficher>");
    EXPECT_EQ(liste.Navigateur->text(), "0 sur 0");
    // Added to the table after Connect, so the list must notice the change by itself and update
    // both the text and the count.
    vide.Append();
    vide.SetCell(0, 1);
    vide.Post();
    EXPECT_TRUE(liste.ListeVide->isHidden()) << "a row added hides the text";
    // Only the count is checked, leaving open whether the new row takes the focus.
    EXPECT_EQ(liste.Navigateur->text().endsWith("sur 1"), true);
}

TEST_F(ListeFC, TheHiddenUnarchiveItemRunsTheScreensAction)
{
    const auto grid = Liste(K::gcPersonne);
    QAction ecran(QStringLiteral("Désarchiver"));
    int executions = 0;
    QObject::connect(&ecran, &QAction::triggered, [&] { ++executions; });
    grid->SetDearchiverAction(&ecran);
    EXPECT_EQ(grid->DearchiverAction(), &ecran);
    EXPECT_FALSE(grid->Desarchiverlelementcourant->isVisible());
    // A hidden action can still be triggered, which lets the item pass the call on to the screen's
    // action.
    grid->Desarchiverlelementcourant->trigger();
    EXPECT_EQ(executions, 1);
    // Passing null detaches ecran; the item can still be triggered afterwards but then runs
    // nothing.
    grid->SetDearchiverAction(nullptr);
    grid->Desarchiverlelementcourant->trigger();
    EXPECT_EQ(executions, 1) << "a screen that takes its action back is no longer run";
}

TEST_F(ListeFC, TheOptionsDialogGetsTheKindAndTheReportsAndOnlyOKBringsThemBack)
{
    struct Case {
        K kind;
        TTypeEtat type;
    };
    // Persons and families have their own report type; the other two kinds, gcCompta among them,
    // get te_Groupe.
    const Case cases[] = {{K::gcPersonne, TTypeEtat::te_Personne},
                          {K::gcFamille, TTypeEtat::te_Famille},
                          {K::gcGroupeMembre, TTypeEtat::te_Groupe},
                          {K::gcCompta, TTypeEtat::te_Groupe}};
    for (const auto& c : cases) {
        const auto grid = Liste(c.kind);
        grid->SetEtatEnveloppe("LEnv");
        grid->SetEtatEtiquette("LEti");
        // Refused first, then accepted, on the same list. The second pass finds the old references
        // again only if the first one really left them alone.
        for (const bool ok : {false, true}) {
            // Stands in for showing the dialog: it checks what the dialog was given, changes both
            // references as a user would, and its result plays the part of OK or Annuler.
            grid->AfficheOptions = [&](TOptionCadreGrille& options) {
                EXPECT_EQ(options.TypeEtat(), c.type) << OrigineExport(c.kind);
                EXPECT_EQ(options.Base(), base_.get());
                EXPECT_EQ(options.CoderEtatEnveloppe(), "LEnv");
                EXPECT_EQ(options.CoderEtatEtiquette(), "LEti");
                EXPECT_FALSE(options.ParcourirEnveloppe->isHidden()) << "the report chooser is given";
                EXPECT_FALSE(options.ParcourirEtiquette->isHidden());
                options.SetCoderEtatEnveloppe("PAutre enveloppe");
                options.SetCoderEtatEtiquette("PAutre etiquette");
                return ok;
            };
            grid->ActionOption->trigger();
            if (!ok) {
                EXPECT_EQ(grid->EtatEnveloppe(), "LEnv") << "Annuler keeps them";
            }
        }
        EXPECT_EQ(grid->EtatEnveloppe(), "PAutre enveloppe");
        EXPECT_EQ(grid->EtatEtiquette(), "PAutre etiquette");
    }
}

TEST_F(ListeFC, BooleanColumnsShowCheckBoxesAndAPointingMarkOnlyWhereItIsSet)
{
    // gcDefaultFichier has no option that hides rows, so the three of them can be checked.
    const auto grid = Liste(K::gcDefaultFichier);
    const TGridColumns columns = grid->CurrentColumns();
    const int archive = FindGridColumn(columns, "Archive");
    const int pointer = FindGridColumn(columns, "Pointer");
    const int nom = FindGridColumn(columns, "nom");
    ASSERT_GE(archive, 0);
    ASSERT_GE(pointer, 0);
    ASSERT_EQ(grid->RecordFilterCount(), 3);
    // Asks for the check state alone; an invalid answer means that the cell has no box, which is
    // different from an unchecked one.
    const auto etat = [&](int row, int column) {
        return grid->Model().data(grid->Model().index(row, column), Qt::CheckStateRole);
    };
    // rows: Dupont archived, Martin, Durand pointed
    EXPECT_EQ(etat(0, archive), QVariant(Qt::Checked));
    EXPECT_EQ(etat(1, archive), QVariant(Qt::Unchecked));
    // An ordinary boolean shows an empty box when false, as Martin's archive cell does, but a
    // pointing mark shows no box at all.
    EXPECT_FALSE(etat(0, pointer).isValid()) << "an unpointed row shows nothing";
    EXPECT_EQ(etat(2, pointer), QVariant(Qt::Checked));
    EXPECT_FALSE(etat(0, nom).isValid()) << "a text column has no box";
    EXPECT_FALSE(grid->Model().data(grid->Model().index(0, archive), Qt::DisplayRole).isValid())
        << "no text beside the box";
    EXPECT_EQ(grid->Model().data(grid->Model().index(0, nom), Qt::DisplayRole).toString(), "Dupont");
}

} // namespace
} // namespace ardela::ui
