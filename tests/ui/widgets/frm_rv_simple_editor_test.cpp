#include "ui/widgets/frm_rv_simple_editor.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>

namespace ardela::ui {
namespace {

// Runs `drive` on the editor dialog once it is the modal window; the check repeats on every
// pass of the event loop until then.
void WhenEditorShows(std::function<void(TfrmRVSimpleEditor&)> drive)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, drive = std::move(drive)] {
        auto* dialog = qobject_cast<TfrmRVSimpleEditor*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        drive(*dialog);
    });
    poll->start(0);
}

QPushButton* Button(TfrmRVSimpleEditor& dialog, const QString& text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

TEST(RVSimpleEditor, ConfirmedEditGoesBackIntoTheView)
{
    QTextEdit view;
    view.setHtml(QStringLiteral("<p>Bonjour</p>"));
    view.document()->setModified(false);
    WhenEditorShows([](TfrmRVSimpleEditor& dialog) {
        EXPECT_TRUE(dialog.windowTitle().isEmpty());
        EXPECT_EQ(dialog.Editor()->toPlainText(), QStringLiteral("Bonjour"));
        dialog.Editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(dialog.Editor(), QStringLiteral(" a tous"));
        dialog.InsertTable(2, 3);
        QTest::keyClicks(dialog.Editor(), QStringLiteral("case"));
        QTest::mouseClick(Button(dialog, QStringLiteral("OK")), Qt::LeftButton);
    });
    EXPECT_TRUE(TfrmRVSimpleEditor::Edit(nullptr, &view));
    EXPECT_TRUE(view.toPlainText().startsWith(QStringLiteral("Bonjour a tous")));
    EXPECT_TRUE(view.toHtml().contains(QStringLiteral("<table")));
    EXPECT_TRUE(view.document()->isModified());
}

TEST(RVSimpleEditor, CancelLeavesTheViewAsItWas)
{
    QTextEdit view;
    view.setHtml(QStringLiteral("<p><b>Texte</b></p>"));
    const QString before = view.toHtml();
    WhenEditorShows([](TfrmRVSimpleEditor& dialog) {
        dialog.Editor()->selectAll();
        QTest::keyClicks(dialog.Editor(), QStringLiteral("autre"));
        QTest::mouseClick(Button(dialog, QStringLiteral("Annuler")), Qt::LeftButton);
    });
    EXPECT_FALSE(TfrmRVSimpleEditor::Edit(nullptr, &view));
    EXPECT_EQ(view.toHtml(), before);
}

TEST(RVSimpleEditor, AReadOnlyEditorRefusesWithoutADialog)
{
    QTextEdit view;
    view.setReadOnly(true);
    bool shown = false;
    QTimer guard; // a dialog shown by mistake is closed so the test ends
    QObject::connect(&guard, &QTimer::timeout, [&shown] {
        if (auto* dialog = QApplication::activeModalWidget()) {
            shown = true;
            dialog->close();
        }
    });
    guard.start(0);
    EXPECT_FALSE(TfrmRVSimpleEditor::Edit(nullptr, &view));
    EXPECT_FALSE(shown);
}

TEST(RVSimpleEditor, AViewerIsEditedAndTakesTheDocumentBack)
{
    QTextBrowser viewer;
    viewer.setHtml(QStringLiteral("<p>Lu</p>"));
    WhenEditorShows([](TfrmRVSimpleEditor& dialog) {
        dialog.Editor()->setHtml(QStringLiteral("<p>Relu</p>"));
        dialog.accept();
    });
    EXPECT_TRUE(TfrmRVSimpleEditor::Edit(nullptr, &viewer));
    EXPECT_EQ(viewer.toPlainText(), QStringLiteral("Relu"));
}

TEST(RVSimpleEditor, TableRowsAndColumns)
{
    TfrmRVSimpleEditor dialog;
    dialog.InsertTable(2, 2);
    QTextTable* table = dialog.Editor()->textCursor().currentTable();
    ASSERT_NE(table, nullptr);
    dialog.InsertRow();
    dialog.InsertColumn();
    QTextCursor cells = table->cellAt(1, 0).firstCursorPosition();
    cells.setPosition(table->cellAt(1, 1).lastCursorPosition().position(), QTextCursor::KeepAnchor);
    dialog.Editor()->setTextCursor(cells);
    dialog.MergeCells();
    EXPECT_EQ(table->cellAt(1, 0).columnSpan(), 2);
    dialog.Editor()->setTextCursor(table->cellAt(1, 0).firstCursorPosition());
    dialog.SplitCell();
    EXPECT_EQ(table->cellAt(1, 0).columnSpan(), 1);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    dialog.DeleteRow();
    dialog.Editor()->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    dialog.DeleteColumn();
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
}

struct TypedCase {
    const char* typed;
    const char* expectedHref; // empty: no link
};

TEST(RVSimpleEditor, TypedAddressesBecomeLinksOnlyForSafeSchemes)
{
    const TypedCase cases[] = {
        {"voir https://exemple.fr ", "https://exemple.fr"},
        {"site www.exemple.fr,", "http://www.exemple.fr"},
        {"ecrire mailto:tresorier@exemple.fr;", "mailto:tresorier@exemple.fr"},
        {"javascript:alert(1) ", ""},
        {"file:///etc/passwd ", ""},
        {"texte simple ", ""},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        TfrmRVSimpleEditor dialog;
        QTest::keyClicks(dialog.Editor(), QString::fromUtf8(c.typed));
        QTest::keyClicks(dialog.Editor(), QStringLiteral("suite"));
        const QString html = dialog.Editor()->toHtml();
        const QString expected = QString::fromUtf8(c.expectedHref);
        if (expected.isEmpty()) {
            EXPECT_FALSE(html.contains(QStringLiteral("<a "))) << html.toStdString();
        } else {
            EXPECT_TRUE(html.contains(QStringLiteral("href=\"") + expected + QStringLiteral("\"")))
                << html.toStdString();
            EXPECT_FALSE(html.contains(QStringLiteral("suite</a>"))); // the link ended
        }
    }
}

TEST(RVSimpleEditor, ClickingFollowsOnlySafeLinks)
{
    TfrmRVSimpleEditor dialog;
    QList<QUrl> opened;
    dialog.SetLinkOpener([&opened](const QUrl& url) { opened.append(url); });
    dialog.Editor()->setHtml(QStringLiteral("<p><a href=\"https://exemple.fr\">sûr</a> "
                                            "<a href=\"javascript:alert(1)\">piège</a></p>"));
    dialog.resize(TfrmRVSimpleEditor::kClientWidth, TfrmRVSimpleEditor::kClientHeight);
    dialog.show();
    const auto pointAt = [&dialog](int position) {
        QTextCursor cursor(dialog.Editor()->document());
        cursor.setPosition(position);
        QRect rect = dialog.Editor()->cursorRect(cursor);
        return rect.center() + QPoint(3, 0);
    };
    QTest::mouseClick(dialog.Editor()->viewport(), Qt::LeftButton, {}, pointAt(1));
    QTest::mouseClick(dialog.Editor()->viewport(), Qt::LeftButton, {}, pointAt(7));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://exemple.fr")));
    EXPECT_FALSE(dialog.InsertLink(QStringLiteral("javascript:alert(1)")));
    EXPECT_TRUE(dialog.InsertLink(QStringLiteral("https://exemple.org")));
}

TEST(RVSimpleEditor, ReadOnlyHidesTheToolsAndLocksTheText)
{
    TfrmRVSimpleEditor dialog;
    dialog.show();
    dialog.SetReadOnly(true);
    EXPECT_TRUE(dialog.findChild<QToolBar*>()->isHidden());
    EXPECT_TRUE(dialog.Editor()->isReadOnly());
    for (QAction* action : dialog.Editor()->actions()) {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
}

} // namespace
} // namespace ardela::ui
