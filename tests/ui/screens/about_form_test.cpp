// The about box: its versions, and the information tab filled from the open base when shown.
#include "ui/screens/about_form.h"

#include "foundation/platform/common_ardela.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

TEST(AboutFormTest, ShowsTheVersionsAndOpensOnTheFirstTab)
{
    TAboutForm form(std::nullopt);
    form.pgc1->setCurrentWidget(form.ts2);
    form.show();
    EXPECT_EQ(form.windowTitle(), "A Propos...");
    EXPECT_EQ(form.pgc1->currentWidget(), form.ts1);
    // no empty web version before it
    EXPECT_EQ(form.Version2->text().toStdString(),
              "Version de cette interface : " + foundation::TCommonArDeLa::VersionSoft());
}

TEST(AboutFormTest, InformationTabTellsOfTheOpenBaseOnlyWhenThereIsOne)
{
    struct Cas {
        std::optional<AboutBaseInfo> base;
        std::string attendu;
    };
    const std::vector<Cas> cas = {
        {AboutBaseInfo{3, "https://serveur.ardela.fr:443"},
         "Type de base : 3\nChemin des bases : \n    ArDeLa : https://serveur.ardela.fr:443"},
        {AboutBaseInfo{3, ""}, "Type de base : 3"},
        {std::nullopt, ""},
    };
    for (const auto& c : cas) {
        TAboutForm form(c.base);
        form.show();
        EXPECT_TRUE(form.mmoInfo->toPlainText().isEmpty());
        form.pgc1->setCurrentWidget(form.ts2);
        EXPECT_EQ(form.mmoInfo->toPlainText().toStdString(), c.attendu);
        // Showing the tab again does not repeat its lines.
        form.pgc1->setCurrentWidget(form.ts1);
        form.pgc1->setCurrentWidget(form.ts2);
        EXPECT_EQ(form.mmoInfo->toPlainText().toStdString(), c.attendu);
    }
}

} // namespace
} // namespace ardela::ui
