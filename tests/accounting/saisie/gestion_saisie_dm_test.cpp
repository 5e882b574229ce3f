// The account menus of the entry screens: their filter texts, the widening that keeps the
// field's account in the list, the options kept per screen and control, and the keeper of the
// internal-account control.
#include "accounting/saisie/gestion_saisie_dm.h"

#include "accounting/saisie/saisie_fixture.h"
#include "data/connection/qd_memory_table.h"
#include "session/config/info_config.h"
#include "testing/data/dataset_rows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::accounting {
namespace {

using data::TFieldType;
using data::TQDMemoryTable;
using data::testing::AddRow;
using data::testing::Column;
using foundation::Value;
using ::testing::ElementsAre;
using T = TypeComboCompte;

// A lookup control over two memory tables: the entry rows and the accounts.
class Controle : public IControleCompte {
public:
    // Both tables are kept by reference, so they must outlive the control; the two strings are its
    // own copies.
    Controle(TQDMemoryTable& entrees, std::string champ, TQDMemoryTable& liste, std::string cle)
        : entrees_(entrees), champ_(std::move(champ)), liste_(liste), cle_(std::move(cle))
    {}
    bool Enabled() const override { return enabled; }
    void SetEnabled(bool value) override { enabled = value; }
    data::TQDCustomDataSet* DataSet() const override { return &entrees_; }
    std::string Champ() const override { return champ_; }
    data::TQDCustomDataSet* Liste() const override { return &liste_; }
    std::string ChampListe() const override { return cle_; }
    void AfficheColonne(int c) override { colonne = c; }
    void Redessine() override { ++dessins; }

    bool enabled = true;
    // Starts at -1, which is neither column the tests expect (0 for the number, 1 for the title),
    // so a 0 read later proves that the column was really set.
    int colonne = -1;
    // Counts redraws and is never reset; a test compares it with a count taken earlier.
    int dessins = 0;

private:
    TQDMemoryTable& entrees_;
    std::string champ_;
    TQDMemoryTable& liste_;
    std::string cle_;
};

// Five accounts and one entry row stand behind a control on CodeArticle. The accounts are chosen
// so that each widening of the list shows: 706100 is the hidden one, 411000 a third party, 658000
// another kind and 512000 treasury.
class Menus : public ::testing::Test {
protected:
    Menus()
    {
        plan_.AddFieldDef("numero", TFieldType::ftString, 17);
        plan_.AddFieldDef("Intitule", TFieldType::ftString, 50);
        plan_.AddFieldDef("Visible", TFieldType::ftBoolean);
        plan_.Open();
        for (const auto& [numero, visible] : std::vector<std::pair<const char*, bool>>{
                 {"706000", true}, {"706100", false}, {"411000", true}, {"512000", true}, {"658000", true}}) {
            AddRow(plan_, {Value(numero), Value(std::string("Compte ") + numero), Value(visible)});
        }
        entrees_.AddFieldDef("CodeArticle", TFieldType::ftString, 17);
        entrees_.AddFieldDef("CompteInterne", TFieldType::ftString, 17);
        entrees_.Open();
        AddRow(entrees_, {Value::Null(), Value::Null()});
    }
    // Sets the account on the single entry row, which the constructor adds so that there is a row
    // to edit. Posting stores the value and leaves edit mode before the module reads it.
    void Valeur(const Value& compte)
    {
        entrees_.Edit();
        entrees_.SetFieldValue("CodeArticle", compte);
        entrees_.Post();
    }

    TQDMemoryTable plan_;
    TQDMemoryTable entrees_;
    // Declared after both tables because it is built on references to them; members are
    // initialised in declaration order and destroyed in reverse.
    Controle controle_{entrees_, "CodeArticle", plan_, "numero"};
};

// Works on text alone: no control or table is attached, and DonneChaineFiltrage answers from the
// usage and three flags. The comparison is exact, down to the uneven spaces around "or".
TEST_F(Menus, TheFilterTextOfEachUsage)
{
    const std::string tresorerie = "((numero like '50%') or (numero like '51%')or(numero like '53%'))";
    struct Cas {
        SetComboCompte usage;
        // Passed to DonneChaineFiltrage in this order. The first two cases differ only in the
        // second flag, which adds the '4%' accounts. In the fourth, the third flag replaces the
        // debit test '6%' by everything outside treasury.
        bool v, t, o;
        std::string texte;
    };
    const std::vector<Cas> cas = {
        {{T::ComboVisible, T::ComboCredit, T::ComboTiers},
         true,
         false,
         false,
         "((numero like '7%')) and (Visible=1)"},
        {{T::ComboVisible, T::ComboCredit, T::ComboTiers},
         true,
         true,
         false,
         "((numero like '7%')or(numero like '4%')) and (Visible=1)"},
        {{T::ComboVisible, T::ComboDebit, T::ComboTiers}, false, false, false, "((numero like '6%'))"},
        {{T::ComboVisible, T::ComboDebit}, false, false, true, "(not " + tresorerie + ")"},
        {{T::ComboVisible, T::ComboTresorerie, T::ComboVirement},
         true,
         false,
         false,
         "(" + tresorerie + "or(numero like '58%')) and (Visible=1)"},
        // the customer item is not offered: its tick does nothing
        {{T::ComboVisible}, false, true, true, ""},
        // the visibility group is not offered: visible accounts only
        {{T::ComboTiersFacture},
         false,
         false,
         false,
         "((numero like '41%') or (numero like '45%')) and (Visible=1)"},
        {{T::ComboVisible, T::ComboTresorerie, T::ComboTiersFournisseur},
         false,
         false,
         false,
         "(" + tresorerie + "or(numero like '40%') or (numero like '45%'))"},
    };
    for (const Cas& c : cas) {
        // A new module for each case keeps the usage and ticks of one case out of the next; the
        // mask in the message tells which usage failed.
        TGestionSaisieDM module;
        module.SetUsage(c.usage);
        EXPECT_EQ(module.DonneChaineFiltrage(c.v, c.t, c.o), c.texte) << c.usage.ToMask();
    }
}

// Each step stores an account in the field, calls UpdateDataSet and reads the rows of the plan
// that the filter leaves. No item is clicked, so the widening comes from the field's value alone.
TEST_F(Menus, TheListWidensUntilItShowsTheAccountOfTheField)
{
    TGestionSaisieDM module;
    module.SetUsage({T::ComboVisible, T::ComboCredit, T::ComboTiers});
    module.SetComboBox(&controle_);
    EXPECT_EQ(controle_.colonne, 0) << "sorted by number";
    struct Cas {
        Value compte;
        std::vector<std::string> liste;
    };
    // Under this usage the narrowest filter is the visible accounts in '7%', which leaves 706000.
    // For 411000 the visibility limit is dropped as well as the third parties added, hence 706100
    // in its list; for 658000 only 512000 stays out.
    const std::vector<Cas> cas = {
        {Value::Null(), {"706000"}},
        {Value("706000"), {"706000"}},
        // hidden: every account of the kind
        {Value("706100"), {"706000", "706100"}},
        // a customer: the customers too
        {Value("411000"), {"706000", "706100", "411000"}},
        // another kind: every account but the treasury ones
        {Value("658000"), {"706000", "706100", "411000", "658000"}},
    };
    for (const Cas& c : cas) {
        Valeur(c.compte);
        module.UpdateDataSet();
        EXPECT_EQ(Column(plan_, "numero"), c.liste) << c.compte.ToTextOr("null");
    }
    // a disabled control offers every account
    controle_.enabled = false;
    // The field still holds 658000, which gave four rows while the control was enabled; the fifth
    // is 512000.
    module.UpdateDataSet();
    EXPECT_EQ(plan_.RecordCount(), 5);
    // the lists of internal and analytic accounts are not filtered here
    controle_.enabled = true;
    // With the control enabled again on 658000, the former usage would give four rows, so the five
    // counted here depend on ComboInterne.
    module.SetUsage({T::ComboInterne});
    module.UpdateDataSet();
    EXPECT_EQ(plan_.RecordCount(), 5);
}

// Items and separators are first asked with a usage and no control. Clicks are then sent with a
// control attached, and each filter click must change the ticks, filter the plan and redraw once.
TEST_F(Menus, TheItemsFollowTheUsageAndTheClicks)
{
    TGestionSaisieDM module;
    module.SetUsage({T::ComboVisible});
    EXPECT_TRUE(module.ItemVisible(TItemMenuCompte::Tous));
    EXPECT_FALSE(module.ItemVisible(TItemMenuCompte::Tiers));
    EXPECT_FALSE(module.ItemVisible(TItemMenuCompte::OperationCourante));
    // A separator has its own answer: the one of Tiers shows although the Tiers item is hidden.
    EXPECT_TRUE(module.SeparateurVisible(TItemMenuCompte::Tiers));
    EXPECT_FALSE(module.SeparateurVisible(TItemMenuCompte::ParNumero));
    EXPECT_FALSE(module.SeparateurVisible(TItemMenuCompte::OperationCourante));

    module.SetUsage({T::ComboVisible, T::ComboCredit, T::ComboTiers});
    module.SetComboBox(&controle_);
    // A null account forces no widening, so the lists below follow from the ticks alone.
    Valeur(Value::Null());
    // Drawings made while the usage and the control were being set are left out of the count.
    const auto dessins = controle_.dessins;
    // The ticks add up from click to click: '4%' joins '7%' while 706100 stays hidden, then Tous
    // lets it in, then OperationParticuliere takes everything except 512000.
    module.UpdateFilterClick(TItemMenuCompte::Tiers);
    EXPECT_TRUE(module.Coche(TItemMenuCompte::Tiers));
    EXPECT_THAT(Column(plan_, "numero"), ElementsAre("706000", "411000"));
    // Tous and Visibles exclude each other, so ticking one must untick the other.
    module.UpdateFilterClick(TItemMenuCompte::Tous);
    EXPECT_TRUE(module.Coche(TItemMenuCompte::Tous));
    EXPECT_FALSE(module.Coche(TItemMenuCompte::Visibles));
    EXPECT_THAT(Column(plan_, "numero"), ElementsAre("706000", "706100", "411000"));
    module.UpdateFilterClick(TItemMenuCompte::OperationParticuliere);
    EXPECT_TRUE(module.Coche(TItemMenuCompte::OperationParticuliere));
    EXPECT_THAT(Column(plan_, "numero"), ElementsAre("706000", "706100", "411000", "658000"));
    EXPECT_EQ(controle_.dessins, dessins + 3);
    module.Afficherrechercherlescomptesparleurintitul1Click();
    EXPECT_TRUE(module.Coche(TItemMenuCompte::ParIntitule));
    EXPECT_EQ(controle_.colonne, 1);
    // a change of the entry rows filters again when the timer fires
    module.DataSource1StateChange();
    EXPECT_TRUE(module.TimerActif());
    // The handler is called by hand instead of waiting for the timer. It must switch the timer off
    // itself, so that one change of state leads to one new filtering.
    module.JvTimer1Timer();
    EXPECT_FALSE(module.TimerActif());
}

using Options = testing::Saisies;

// Two modules follow each other on the same base and control: the first is changed and saved, the
// second must start from what was saved.
TEST_F(Options, TheOptionsAreKeptPerScreenAndControl)
{
    TQDMemoryTable plan;
    plan.AddFieldDef("numero", TFieldType::ftString, 17);
    plan.Open();
    TQDMemoryTable entrees;
    entrees.AddFieldDef("CodeArticle", TFieldType::ftString, 17);
    entrees.Open();
    Controle controle(entrees, "CodeArticle", plan, "numero");
    const SetComboCompte recette{T::ComboVisible, T::ComboCredit, T::ComboTiers};
    {
        auto module = TGestionSaisieDM::CreatePopumenu(recette, &controle, "Recette.CompteOfficiel", *base_);
        EXPECT_TRUE(module->Coche(TItemMenuCompte::Visibles));
        EXPECT_FALSE(module->Coche(TItemMenuCompte::Tiers));
        // The module starts on Visibles with Tiers unticked. These clicks move away from that, so
        // the ticks found later must have been read back.
        module->UpdateFilterClick(TItemMenuCompte::Tous);
        module->UpdateFilterClick(TItemMenuCompte::Tiers);
        module->UpdateFilterClick(TItemMenuCompte::OperationParticuliere);
        module->Afficherrechercherlescomptesparleurintitul1Click();
        module->SaveToBF(*base_);
    }
    // The name is in lower case here and must still find the options saved under
    // "Recette.CompteOfficiel". The first module is already destroyed, so its ticks cannot come
    // from memory.
    auto module = TGestionSaisieDM::CreatePopumenu(recette, &controle, "recette.compteofficiel", *base_);
    for (const auto item : {TItemMenuCompte::Tous, TItemMenuCompte::Tiers,
                            TItemMenuCompte::OperationParticuliere, TItemMenuCompte::ParIntitule}) {
        EXPECT_TRUE(module->Coche(item)) << static_cast<int>(item);
    }
    EXPECT_EQ(controle.colonne, 1);
    // another control keeps its own, and a group that is not offered is not written
    auto tresorerie =
        TGestionSaisieDM::CreatePopumenu({T::ComboVisible}, &controle, "Recette.Tresorerie", *base_);
    EXPECT_TRUE(tresorerie->Coche(TItemMenuCompte::Visibles));
    tresorerie->UpdateFilterClick(TItemMenuCompte::Tiers);
    tresorerie->SaveToBF(*base_);
    // A missing option gives back the default it is asked with, so true for true and false for
    // false together show that nothing was stored. TRI answers true against a false default, so
    // that one was.
    EXPECT_TRUE(base_->InfoConfig().Compta_ParamEcran("Recette.Tresorerie", "TIERS", true));
    EXPECT_FALSE(base_->InfoConfig().Compta_ParamEcran("Recette.Tresorerie", "TIERS", false));
    EXPECT_TRUE(base_->InfoConfig().Compta_ParamEcran("Recette.Tresorerie", "TRI", false));
}

TEST_F(Options, TheInternalAccountFollowsTheOfficialOne)
{
    auto liens = std::make_shared<TQDMemoryTable>();
    liens->AddFieldDef("Numero", TFieldType::ftString, 17);
    liens->AddFieldDef("Intitule", TFieldType::ftString, 50);
    liens->AddFieldDef("NumeroPlanOfficiel", TFieldType::ftString, 17);
    liens->Open();
    // 706000 has two links and 701000 a single one, because only a single link may be filled in
    // without the user choosing.
    AddRow(*liens, {Value("7061"), Value("Dons"), Value("706000")});
    AddRow(*liens, {Value("7062"), Value("Legs"), Value("706000")});
    AddRow(*liens, {Value("7011"), Value("Ventes"), Value("701000")});
    TQDMemoryTable entrees;
    entrees.AddFieldDef("CompteInterne", TFieldType::ftString, 17);
    entrees.Open();
    AddRow(entrees, {Value::Null()});
    Controle controle(entrees, "CompteInterne", *liens, "Numero");
    TGereCompteInterne gere(*base_);
    gere.SetTablePosteInterne(liens);
    gere.SetCompteInterne(&controle);
    struct Cas {
        std::string officiel;
        Value avant;
        Value apres;
        bool enabled;
    };
    // Each case gives the official account, the field before and after Update, and whether the
    // control ends enabled. With 706000, 7011 is not among its links and is cleared, but the
    // control stays enabled since 7061 and 7062 can be chosen; 7062 is kept. 512000 has no link,
    // so the field is cleared and the control disabled.
    const std::vector<Cas> cas = {
        {"7010000012", Value::Null(), Value("7011"), true}, // a personal account of 701000: its one link
        {"706000", Value("7011"), Value::Null(), true},     // no longer offered
        {"706000", Value("7062"), Value("7062"), true},     {"512000", Value("7062"), Value::Null(), false},
        {"70'1", Value("7011"), Value::Null(), false}, // a quote stays inside the pattern
    };
    for (const Cas& c : cas) {
        // The row stays in edit mode through Update, which writes into the field; Post comes once
        // the result has been read.
        entrees.Edit();
        entrees.SetFieldValue("CompteInterne", c.avant);
        gere.SetCompteOfficiel(c.officiel);
        gere.Update();
        EXPECT_EQ(entrees.FieldValue("CompteInterne"), c.apres) << c.officiel;
        EXPECT_EQ(controle.enabled, c.enabled) << c.officiel;
        entrees.Post();
    }
    // an empty list clears the field
    entrees.Edit();
    entrees.SetFieldValue("CompteInterne", Value("7011"));
    // The last case, 70'1, left the list empty, so Check clears 7011 without a new Update. Cancel
    // then drops the edit.
    gere.Check();
    EXPECT_TRUE(entrees.FieldValue("CompteInterne").IsNull());
    entrees.Cancel();
}

} // namespace
} // namespace ardela::accounting
