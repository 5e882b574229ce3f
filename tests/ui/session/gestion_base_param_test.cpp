// The support staff's menu: copied once into the main window's menu, one module per process, and
// each item refused to a user outside the support team when it runs.
#include "ui/session/gestion_base_param.h"

#include "data/connection/qd_connection.h"
#include "data/orm/sql_rest.h"
#include "session/reference/model_base_parametrage.h"
#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"
#include "ui/foundation/form_progress.h"

#include <QAction>
#include <QMenu>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using ardela::testing::ScriptedInteraction;
using ardela::testing::TempFolder;
using ::testing::HasSubstr;

class GestionBaseParamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection_ = data::TQDConnection::CreateLocal((folder_.path() / "bp.s3db").string());
        connection_->Model = session::CreateModelBaseParametrage("BP");
        connection_->Connect();
    }

    // the refused items that report progress leave the shared window made
    void TearDown() override { TFormProgress::FreeAutoProgress(); }

    // The callbacks capture the fixture and read its fields when they are called, so a test can
    // change membre_ after the module is built and the next item sees it. The connection stays
    // owned by the fixture; the module only gets a raw pointer.
    TAccesBaseParametrage Acces()
    {
        TAccesBaseParametrage acces;
        acces.ConnectionBP = [this] { return connection_.get(); };
        acces.ModelArDeLa = [this] { return connection_->Model.get(); };
        acces.EstMembreAssistance = [this] {
            // Counting the calls lets a test prove that membership is asked again at each run and
            // not remembered from an earlier one.
            ++verifications_;
            return membre_;
        };
        acces.DossierImport = folder_.str();
        // Lies in the temporary folder, so that a test can check that refused items have not
        // created it.
        acces.Reglages.FichierCopie = (folder_.path() / "copie.s3db").string();
        return acces;
    }

    // Declared before the connection so that it is destroyed after it, once the database file is
    // no longer in use.
    TempFolder folder_;
    std::unique_ptr<data::TQDConnection> connection_;
    bool membre_ = true;
    int verifications_ = 0;
    ScriptedInteraction interaction_;
};

TEST_F(GestionBaseParamTest, AddMenuCopiesTheItemsOnceAndShowsTheMenu)
{
    TGestionBaseParam module(Acces());
    QMenu barre(QStringLiteral("Assistance"));
    // Hidden first, so that its being visible at the end is the work of AddMenu.
    barre.menuAction()->setVisible(false);
    module.AddMenu(&barre);
    const auto copies = barre.actions();
    module.AddMenu(&barre);
    // The second call must add nothing: the same action pointers in the same order.
    EXPECT_EQ(barre.actions(), copies);
    // One entry of the module's own menu is not carried over: n actions there give n - 1 here.
    EXPECT_EQ(copies.size(), module.Basedeparametrage1->actions().size() - 1);
    // The menu receives the same QAction object, not a duplicate, so its state and its trigger are
    // shared with the module.
    EXPECT_TRUE(copies.contains(module.actCRC32));
    EXPECT_TRUE(barre.menuAction()->isVisible());
    EXPECT_EQ(module.actTessora->text(), "Change la date d'ouverture de Tessora");
}

TEST_F(GestionBaseParamTest, OneModulePerProcess)
{
    {
        // The inner scope destroys the first module, which frees the place for the one made after
        // it.
        TGestionBaseParam module(Acces());
        try {
            TGestionBaseParam second(Acces());
            ADD_FAILURE() << "a second module was made";
        } catch (const foundation::Error& e) {
            EXPECT_STREQ(e.what(), "[DEV] Seulement une instance de GestionBaseParam");
        }
    }
    // Also shows that the construction that threw did not keep the place taken.
    EXPECT_NO_THROW(TGestionBaseParam again(Acces()));
}

TEST_F(GestionBaseParamTest, EveryItemRefusesAUserOutsideTheSupportTeamWhenItRuns)
{
    TGestionBaseParam module(Acces());
    // Changed after the module is built: the refusal has to come from the check made at the click,
    // not from one made in the constructor.
    membre_ = false;
    for (QAction* item : {module.actTessora, module.actMessages, module.actAjouteFichier,
                          module.actGeographie, module.actExportJSON, module.actImportRepertoire,
                          module.actRecopie, module.actTableFormat, module.actCRC32}) {
        SCOPED_TRACE(item->text().toStdString());
        // Messages pile up over the loop, so each item is measured from its own start: the first
        // goes from 0 to 1, the second from 1 to 2.
        const auto avant = interaction_.asked().size();
        const int verifie = verifications_;
        item->trigger();
        // Stops the test on failure, because back() on an empty list would be undefined.
        ASSERT_EQ(interaction_.asked().size(), avant + 1);
        EXPECT_EQ(interaction_.asked().back().type, foundation::DialogType::Error);
        EXPECT_THAT(interaction_.asked().back().text,
                    HasSubstr("Fonction réservée aux membres de l'assistance"));
        EXPECT_EQ(verifications_, verifie + 1);
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "copie.s3db"));

    // a member's item runs
    membre_ = true;
    // The answer to the file question must be queued before the trigger. The CRC-32 of an empty
    // file is 0, hence the "0x0" expected.
    interaction_.QueueFile(folder_.Write("vide", "").string());
    module.actCRC32->trigger();
    EXPECT_THAT(interaction_.asked().back().text, HasSubstr("0x0"));
}

TEST_F(GestionBaseParamTest, TheTableFormatItemOpensScreen300ForAMemberOnly)
{
    // Declared before the module, as the callback holds a reference to it and must not outlive it.
    std::vector<int> ouverts;
    auto acces = Acces();
    acces.OuvreEcran = [&](int numero) { ouverts.push_back(numero); };
    {
        TGestionBaseParam module(acces);
        EXPECT_EQ(module.actEcranTableFormat->text(), "Gestion de l'affichage des champs (\"TableFormat\")");
        EXPECT_TRUE(module.actEcranTableFormat->isVisible());
        module.actEcranTableFormat->trigger();
        EXPECT_EQ(ouverts, std::vector<int>{300});
        membre_ = false;
        module.actEcranTableFormat->trigger();
        // The list still holds the single 300 of the first click, so the refusal came before the
        // screen was opened.
        EXPECT_EQ(ouverts, std::vector<int>{300}) << "refused";
        EXPECT_THAT(interaction_.asked().back().text,
                    HasSubstr("Fonction réservée aux membres de l'assistance"));
    }
    // Can be made only because the block above has ended and destroyed its module. Its access has
    // no OuvreEcran, which is what hides the item.
    TGestionBaseParam sansFenetre(Acces());
    EXPECT_FALSE(sansFenetre.actEcranTableFormat->isVisible()) << "no window to open it in";
}

TEST_F(GestionBaseParamTest, WithoutAReferenceBaseAnItemSaysSo)
{
    TAccesBaseParametrage acces = Acces();
    // The user is still a support member here, so the message is about the missing connection and
    // not the refusal of the other tests.
    acces.ConnectionBP = [] { return nullptr; };
    TGestionBaseParam module(std::move(acces));
    module.actCRC32->trigger();
    ASSERT_EQ(interaction_.asked().size(), 1U);
    EXPECT_THAT(interaction_.asked()[0].text, HasSubstr("Aucune base de paramétrage n'est ouverte"));
}

} // namespace
} // namespace ardela::ui
