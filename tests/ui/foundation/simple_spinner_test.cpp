/*
 * Tests the spinner that animates a control's caption. Start attaches it to the control and shows
 * its first frame, Find returns it by control, DoStep draws the next frame, and Stop detaches it.
 * With soConcat the frame follows the caption, which comes back on Stop; without it the frame
 * takes the caption's place and the last one stays.
 */
#include "ui/foundation/simple_spinner.h"

#include "foundation/errors/error.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace ardela::ui {
namespace {

// Frames are driven by hand: one DoStep is one 200 ms tick.
TEST(SimpleSpinner, TurningBarAfterTheCaptionAndTheBareCaptionBack)
{
    QPushButton button(QStringLiteral("Calcul"));
    TSimpleSpinner::Start(&button, TSpinnerType::stAscii1, TSpinnerOption::soConcat);
    TSpinnerAscii* spinner = TSimpleSpinner::Find(&button);
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->Interval(), 200);
    // Start has already drawn the first frame, so four steps give five texts, the last of which is
    // the first frame again.
    QStringList shown{button.text()};
    for (int i = 0; i < 4; ++i) {
        spinner->DoStep();
        shown << button.text();
    }
    EXPECT_EQ(shown, (QStringList{"Calcul /", "Calcul -", "Calcul \\", "Calcul |", "Calcul /"}));
    TSimpleSpinner::Stop(&button);
    EXPECT_EQ(button.text(), QStringLiteral("Calcul"));
    EXPECT_EQ(TSimpleSpinner::Find(&button), nullptr);
}

TEST(SimpleSpinner, ArrowsReplaceTheCaptionWithoutConcatAndKeepTheLastFrame)
{
    QLabel label(QStringLiteral("x"));
    TSimpleSpinner::Start(&label, TSpinnerType::stAscii2, TSpinnerOption::soDisable);
    EXPECT_EQ(label.text(), QStringLiteral("↖"));
    EXPECT_FALSE(label.isEnabled());
    TSimpleSpinner::Find(&label)->DoStep();
    TSimpleSpinner::Stop(&label);
    // The second arrow stays and "x" is not restored, whereas the enabled state is.
    EXPECT_EQ(label.text(), QStringLiteral("↑"));
    EXPECT_TRUE(label.isEnabled());
}

TEST(SimpleSpinner, StartingAgainReplacesTheSpinner)
{
    QPushButton button(QStringLiteral("Calcul"));
    TSimpleSpinner::Start(&button, TSpinnerType::stAscii1, TSpinnerOption::soConcat);
    TSimpleSpinner::Start(&button, TSpinnerType::stAscii2, TSpinnerOption::soConcat);
    // The second spinner must start from the bare caption: taking the text on screen would give
    // "Calcul / ↖".
    EXPECT_EQ(button.text(), QStringLiteral("Calcul ↖"));
    TSimpleSpinner::Stop(&button);
    EXPECT_EQ(button.text(), QStringLiteral("Calcul"));
}

TEST(SimpleSpinner, DestroyingTheControlStopsItsSpinner)
{
    auto button = std::make_unique<QPushButton>(QStringLiteral("Calcul"));
    QWidget* control = button.get();
    TSimpleSpinner::Start(control, TSpinnerType::stAscii1);
    button.reset();
    // The pointer now serves only as a key: the button is gone, so the lookup must not read
    // through it.
    EXPECT_EQ(TSimpleSpinner::Find(control), nullptr);
}

TEST(SimpleSpinner, AControlWithoutCaptionFailsWithItsName)
{
    QWidget plain;
    plain.setObjectName(QStringLiteral("Cadre"));
    try {
        TSimpleSpinner::Start(&plain, TSpinnerType::stAscii1);
        FAIL() << "no error";
    } catch (const foundation::Error& e) {
        // The message starts with the control's object name, which tells which one was at fault.
        EXPECT_STREQ(e.what(), "Cadre n'a pas de proprité Caption");
    }
    EXPECT_EQ(TSimpleSpinner::Find(&plain), nullptr);
}

TEST(SimpleSpinner, UnknownTypeIsRefused)
{
    QPushButton button;
    EXPECT_THROW(TSimpleSpinner::Start(&button, static_cast<TSpinnerType>(7)), foundation::Error);
}

} // namespace
} // namespace ardela::ui
