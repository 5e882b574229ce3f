/*
 * Checks how running instances of the program see and reach each other through records in a shared
 * folder. Each test builds two Instances objects on that folder and acts on one while watching the
 * other, either through its signals or through the menu it fills. News travels between them
 * through the event loop, so the tests wait for a signal or poll the menu, for five seconds at
 * most, before they compare. A menu lists the instance that owns it too, and entries that were in
 * it beforehand must survive the updates.
 */
#include "ui/shell/instances.h"

#include "testing/foundation/temp_folder.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace ardela::ui {
namespace {

using foundation::TArDeLaAppList;

// Two instances in one process: one folder of records, two keys.
class InstancesTest : public ::testing::Test {
protected:
    // Both objects would have the identity of this one process; a different Handle is what keeps
    // their records apart.
    std::unique_ptr<Instances> Instance(std::int64_t handle)
    {
        foundation::InstanceIdentity identity = foundation::CurrentInstanceIdentity();
        identity.Handle = handle;
        return std::make_unique<Instances>(std::make_unique<TArDeLaAppList>(dossier_, identity));
    }
    static QStringList Captions(const QMenu& menu)
    {
        QStringList captions;
        for (QAction* action : menu.actions()) {
            // The menu's own item "Nouvelle instance" is not of this type and so stays out of the
            // expected lists.
            if (qobject_cast<TApplicationMenu*>(action) != nullptr) {
                captions << action->text();
            }
        }
        return captions;
    }

    testing::TempFolder temp_;
    std::string dossier_ = temp_.str() + "/ARDELA_9_APP_LIST";
};

TEST_F(InstancesTest, EachMenuListsTheInstancesAndFollowsTheirBases)
{
    auto premiere = Instance(1001);
    QMenu ouvrir;
    QAction* autre = ouvrir.addAction(QStringLiteral("Nouvelle instance"));
    premiere->SetMenu(&ouvrir);
    EXPECT_EQ(Captions(ouvrir), QStringList{QStringLiteral("<Pas de base>")});

    QSignalSpy changes(premiere.get(), &Instances::OnChange);
    auto seconde = Instance(1002);
    ASSERT_TRUE(changes.wait(5000));
    EXPECT_EQ(Captions(ouvrir),
              (QStringList{QStringLiteral("<Pas de base>"), QStringLiteral("<Pas de base>")}));

    changes.clear();
    seconde->OpenBase("Amis du jardin", "amis.db3", "S-42");
    // Polls for the caption itself and not for a signal, since what matters is the state the menu
    // reaches, however many updates it takes.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Captions(ouvrir).contains(QStringLiteral("Amis du jardin")); }, 5000));
    EXPECT_EQ(Captions(ouvrir),
              (QStringList{QStringLiteral("<Pas de base>"), QStringLiteral("Amis du jardin")}));
    seconde->CloseBase();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !Captions(ouvrir).contains(QStringLiteral("Amis du jardin")); }, 5000));

    // Choosing an instance brings it to the front.
    QSignalSpy activation(seconde.get(), &Instances::ActivationDemandee);
    QList<QAction*> actions = ouvrir.actions();
    // Without the menu's own item, the positions match the captions compared above: index 1 is the
    // second instance.
    actions.removeAll(autre);
    ASSERT_EQ(actions.size(), 2);
    actions[1]->trigger();
    ASSERT_TRUE(activation.wait(5000));

    // The menu's own items stay; the one that ends leaves the other's menu.
    seconde.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Captions(ouvrir).size() == 1; }, 5000));
    EXPECT_TRUE(ouvrir.actions().contains(autre));
}

TEST_F(InstancesTest, TheValueOfSlashFGoesToAnInstanceWhoseWindowIsUp)
{
    auto premiere = Instance(1001);
    auto seconde = Instance(1002);
    QSignalSpy recuPremiere(premiere.get(), &Instances::ArgumentF);
    QSignalSpy recuSeconde(seconde.get(), &Instances::ArgumentF);

    // No other window is up: the value comes back to the sender.
    EXPECT_FALSE(seconde->TransmetArgumentF(QStringLiteral("a.ardelabf")));
    ASSERT_TRUE(recuSeconde.wait(5000));
    EXPECT_EQ(recuSeconde.takeFirst().at(0).toString(), QStringLiteral("a.ardelabf"));

    QWidget fenetre;
    // Setting a main form is what makes the first instance a receiver; before this line it existed
    // but was passed over.
    premiere->SetMainForm(&fenetre);
    EXPECT_TRUE(seconde->TransmetArgumentF(QStringLiteral("/données/b.ardelabf")));
    ASSERT_TRUE(recuPremiere.wait(5000));
    EXPECT_EQ(recuPremiere.takeFirst().at(0).toString(), QStringLiteral("/données/b.ardelabf"));
    // The value that came back earlier was taken out of this spy, so an empty spy shows that the
    // second value went to the other instance alone.
    EXPECT_TRUE(recuSeconde.isEmpty());
}

} // namespace
} // namespace ardela::ui
