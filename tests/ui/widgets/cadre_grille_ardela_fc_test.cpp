// The standard list: what each grid kind sets up, the default filter that keeps archived and
// deleted rows out, the clauses handed to reports, and the name of a row in the captions.
#include "ui/widgets/cadre_grille_ardela_fc.h"

#include "data/datasets/qd_memory_table.h"
#include "testing/foundation/scripted_interaction.h"
#include "ui/widgets/liste_sur_base.h"

#include <QAction>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::Value;
using O = TGrilleOption;
using K = TGrilleConfiguration;

// Pins the settings of each kind listed, so a change to one kind shows up under its own name.
TEST(CadreGrilleFC, EachKindSetsItsKeyItsMarkingFieldsAndItsOptions)
{
    // An options value of nullopt means that the kind leaves the options as they are; an empty set
    // means that it clears them. For lookups only the number is compared.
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
        // Used as the label of a failed check, to tell which row of the table it comes from.
        const std::string nom = OrigineExport(c.kind);
        EXPECT_EQ(configuration.ChampsInitiaux.has_value(), c.champs != nullptr) << nom;
        // EXPECT goes on after a failure, so both sides are tested again before the pointer and
        // the optional are read.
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

// A condition is added when the option is on and the matching show flag is off. Every other option
// leaves the filter as it was.
TEST(CadreGrilleFC, TheDefaultFilterKeepsOutWhatTheOptionsHideUntilItIsShown)
{
    struct Case {
        const char* initial;
        TGrilleOptionSet options;
        bool showArchive;
        bool showSupprime;
        const char* attendu;
    };
    // Added conditions have double parentheses and follow the initial filter, joined by AND.
    // "(Secteur = 2)" with goSupprime gives "(Secteur = 2) AND ((Status <> 1))"; showing the
    // deleted rows takes the condition away again, down to an empty filter.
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
    // Keys are quoted even when they are numbers. With no key the list is empty, not the filter:
    // no row shown must not become every row.
    EXPECT_EQ(FiltreCles("ID", {"3", "8"}), "ID IN ('3','8')");
    EXPECT_EQ(FiltreCles("ID", {}), "ID IN ()");
    // The quote in the key is doubled, so 4' becomes 4'' and the rest stays inside the same
    // literal.
    EXPECT_EQ(FiltreCles("Numero", {"4'); DROP TABLE x; --"}), "Numero IN ('4''); DROP TABLE x; --')");

    const Value null = Value::Null();
    // The third value comes first in the result. The second one serves when the first is null and
    // is ignored otherwise, and an empty third value leaves no leading space.
    EXPECT_EQ(NomLigne(Value("Martin"), null, Value("Anne")), "Anne Martin");
    EXPECT_EQ(NomLigne(null, Value("Famille Dupont"), null), "Famille Dupont");
    EXPECT_EQ(NomLigne(Value("Durand"), Value("ignoré"), Value("")), "Durand");
}

// Three rows, one per situation: 3 is ordinary, 5 has Status 1 and is thus deleted, 8 is archived.
// The "nom" of a row is N followed by its ID.
class ListeCompta : public testing::ListeSurBase {
protected:
    ListeCompta()
    {
        // The order of these definitions gives the column numbers used by SetCell below.
        table_.AddFieldDef("ID", data::TFieldType::ftInteger);
        table_.AddFieldDef("Status", data::TFieldType::ftInteger);
        table_.AddFieldDef("Archive", data::TFieldType::ftBoolean);
        table_.AddFieldDef("nom", data::TFieldType::ftString, 20);
        table_.Open();
        for (const auto& [id, status, archive] :
             std::vector<std::tuple<int, int, bool>>{{3, 0, false}, {5, 1, false}, {8, 0, true}}) {
            // The cells are set between Append and Post, which stores the new row.
            table_.Append();
            table_.SetCell(0, id);
            table_.SetCell(1, status);
            table_.SetCell(2, archive);
            table_.SetCell(3, "N" + std::to_string(id));
            table_.Post();
        }
    }

    // Walks the rows left by the filters, in display order. RecordIndex turns the position on
    // screen into the record's own index, which differs as soon as a row is hidden.
    std::vector<std::string> Ids(const TCadreGrilleQuantumGrid& grid)
    {
        std::vector<std::string> ids;
        for (int row = 0; row < grid.RecordFilterCount(); ++row) {
            ids.push_back(grid.FieldValueIndex(grid.Model().RecordIndex(row), "ID").ToText());
        }
        return ids;
    }

    data::TQDMemoryTable table_;
};

TEST_F(ListeCompta, DeletedEntriesStayHiddenUntilShownAndTheClausesFollowTheView)
{
    // The rights are granted before the grid is built and connected, since they decide whether the
    // deleted rows can be shown.
    Accorde({data::TDroitFichier::dfLecture}, {data::TDroitCompta::dcSuppression});
    TCadreGrille_ArDeLaFC grid(base_.get(), nullptr);
    grid.SetConfiguration(K::gcCompta);
    grid.Connect("Saisie", &table_, "CadreEssai", false);
    // The filter is put on the table itself by Connect. Row 5 goes; row 8 stays although archived,
    // because gcCompta has goSupprime and not goArchivage.
    EXPECT_EQ(table_.Filter(), "((Status <> 1))");
    EXPECT_THAT(Ids(grid), ::testing::ElementsAre("3", "8"));
    // The clause for reports lists the keys of the rows shown. This kind sets no key field of its
    // own, and ID is used.
    EXPECT_EQ(grid.GetFilterClean(), "ID IN ('3','8')");
    EXPECT_TRUE(grid.ActionShowSupprime->isVisible());
    EXPECT_FALSE(grid.ActionShowArchiver->isVisible());

    // With the condition gone the filter is empty and also switched off, and row 5 comes back in
    // its place.
    grid.ActionShowSupprime->trigger();
    EXPECT_TRUE(grid.ShowSupprime());
    EXPECT_EQ(table_.Filter(), "");
    EXPECT_FALSE(table_.Filtered());
    EXPECT_THAT(Ids(grid), ::testing::ElementsAre("3", "5", "8"));

    // Hidden again first, so that both the default condition and the person's filter are active
    // for the next checks.
    grid.SetShowSupprime(false);
    grid.AddFilterEqual(true, "ID", Value(std::int64_t{8}));
    // The key list shrinks to the one row that passes both filters, whereas GetFilter keeps the
    // conditions and appends the default one in a further pair of parentheses.
    EXPECT_EQ(grid.GetFilterClean(), "ID IN ('8')");
    EXPECT_THAT(grid.GetFilter(), ::testing::EndsWith(" AND (((Status <> 1)))"));
    EXPECT_EQ(grid.GetOrder(), "");
}

TEST_F(ListeCompta, ArchivesStayHiddenWhenTheRightIsRefused)
{
    // Without a base no right is granted, and this is what the test relies on.
    TCadreGrille_ArDeLaFC grid(nullptr, nullptr);
    grid.SetConfiguration(K::gcPersonne);
    // Set after the kind, because gcPersonne comes with an empty set of options.
    grid.SetOptions({O::goArchivage});
    grid.Connect("Personne", &table_, "CadreEssai", false);
    EXPECT_EQ(table_.Filter(), "((Archive <> 1))");
    // The trigger checks the action; the refusal has to uncheck it, or the menu would claim that
    // archives are shown.
    grid.ActionShowArchiver->trigger();
    EXPECT_FALSE(grid.ShowArchive()) << "the mark goes back";
    EXPECT_EQ(table_.Filter(), "((Archive <> 1))");

    grid.SetShowArchive(true);
    EXPECT_FALSE(grid.ShowArchive()) << "nor does a screen show archives to a user who may not see them";
    EXPECT_EQ(table_.Filter(), "((Archive <> 1))");
    // Going to row 8 must fail rather than lift the filter to reach it. Row 5 is reached although
    // deleted, since goSupprime is not among the options.
    EXPECT_FALSE(grid.AllerAIndex(Value(std::int64_t{8}))) << "an archived row is not reached that way";
    EXPECT_EQ(table_.Filter(), "((Archive <> 1))");
    EXPECT_TRUE(grid.AllerAIndex(Value(std::int64_t{5})));
    EXPECT_EQ(grid.GetSelectedId(), std::vector<Value>{Value(std::int64_t{5})});
    // Zero and an empty text are not keys of a row, so nothing is searched for.
    EXPECT_FALSE(grid.AllerAIndex(Value(std::int64_t{0})));
    EXPECT_FALSE(grid.AllerAIndex(Value(std::string())));
}

TEST_F(ListeCompta, TheMailingActionsNameTheFocusedRowAndNeedARight)
{
    TCadreGrille_ArDeLaFC grid(nullptr, nullptr);
    grid.SetConfiguration(K::gcDefaultFichier);
    // The options decide which actions are visible, and a focused row decides whether they are
    // enabled. The send action has no option here and stays hidden.
    grid.SetOptions({O::goMailing, O::goMailingTous});
    int ajouts = 0;
    // Counts the calls that reach the screen; it must be set before the action is triggered.
    grid.OnAddOneMailing = [&](TCadreGrilleQuantumGrid&) { ++ajouts; };
    grid.Connect("Personne", &table_, "CadreEssai", false);
    EXPECT_TRUE(grid.ActionAjouteMailingCourant->isVisible());
    EXPECT_FALSE(grid.ActionSendMailCourant->isVisible());
    EXPECT_FALSE(grid.ActionAjouteMailingCourant->isEnabled()) << "no row selected";
    EXPECT_FALSE(grid.ActionAjouteMailingTous->isEnabled());

    ASSERT_TRUE(grid.AllerAIndex(Value(std::int64_t{5})));
    EXPECT_TRUE(grid.ActionAjouteMailingCourant->isEnabled());
    EXPECT_TRUE(grid.ActionAjouteMailingTous->isEnabled());
    // The caption follows the focused row: row 5 has "N5" as its name.
    EXPECT_EQ(grid.ActionAjouteMailingCourant->text().toStdString(), "Ajouter \"N5\" à un mailing");

    grid.ActionAjouteMailingCourant->trigger();
    // The action is visible and enabled, so the right is checked when it is triggered.
    EXPECT_EQ(ajouts, 0) << "without the mailing right nothing is handed to the screen";
}

// A mark is painted when its value matches exactly and its flag is on. The type counts too: the
// integer 1 is no archive mark, and the text "3" is no error.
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
    // The marks are in the order archive, deleted, error. A deleted row is struck out for the
    // value 1 and not for 2; error 2 gives the text colour 0xFF8000, error 3 gives 0xFF0000, and
    // error 1 leaves the row plain.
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
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // The last argument is the background for archived rows, so the first case expects that
        // same colour.
        const TStyleLigne style = StyleLigne(c.ligne, c.archive, c.supprime, c.erreur, 0xC0C0C0);
        EXPECT_EQ(style.Fond, c.attendu.Fond) << i;
        EXPECT_EQ(style.Barre, c.attendu.Barre) << i;
        EXPECT_EQ(style.Texte, c.attendu.Texte) << i;
    }
}

} // namespace
} // namespace ardela::ui
