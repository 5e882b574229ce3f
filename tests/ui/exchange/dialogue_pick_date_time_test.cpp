#include "ui/exchange/dialogue_pick_date_time.h"

#include "ui/test_scope.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

namespace ardela::ui {
namespace {

foundation::TDateTime Dans(int minutes)
{
    return foundation::TDateTime(foundation::Now().Value() + minutes / (24.0 * 60.0));
}

// The time picked comes back on "OK" and on "Annuler" alike; a time before the opening is never
// given back, whatever the caller started with or the user typed.
TEST(DialoguePickDateTime, GivesBackThePickedTimeNeverBeforeTheOpening)
{
    struct Cas {
        const char* nom;
        int depart; // minutes from now
        int tape;   // minutes from now typed by the user
        bool ok;
        int attendu; // minutes from now
    };
    const Cas cas[] = {
        {"later, confirmed", 30, 90, true, 90},
        {"later, cancelled: the value still comes back", 30, 90, false, 90},
        {"a start in the past begins at now", -600, 0, true, 0},
        {"typed in the past: now", 10, -3 * 24 * 60, true, 0},
    };
    for (const auto& c : cas) {
        foundation::TDateTime quand = Dans(c.depart);
        QTimer::singleShot(0, &ardela::testing::TestScope(), [&c] {
            auto* dialogue = qobject_cast<TDialoguePickDateTime*>(QApplication::activeModalWidget());
            ASSERT_NE(dialogue, nullptr) << c.nom;
            if (c.depart < 0) {
                EXPECT_LE(std::abs(dialogue->Picker->dateTime().secsTo(QDateTime::currentDateTime())), 60)
                    << c.nom;
            }
            dialogue->Picker->setDateTime(QDateTime::currentDateTime().addSecs(60LL * c.tape));
            c.ok ? dialogue->accept() : dialogue->reject();
        });
        EXPECT_EQ(TDialoguePickDateTime::GetDateTime(nullptr, quand), c.ok) << c.nom;
        EXPECT_NEAR((quand.Value() - foundation::Now().Value()) * 24 * 60, c.attendu, 1.5) << c.nom;
    }
}

} // namespace
} // namespace ardela::ui
