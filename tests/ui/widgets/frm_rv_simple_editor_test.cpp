/*
 * Checks a rich text editor dialog that works on a copy of a view's document and gives it back
 * when confirmed. Some tests go through the static Edit, which blocks in a modal loop, so what the
 * person does is queued beforehand with WhenModalShows. Others call the methods of the dialog
 * directly or trigger its tools, which are actions of the inner text edit. Most operations apply
 * to the text cursor, so placing it comes first. Reloaded passes a document through HTML to show
 * that formats and pictures survive the way back into a view.
 */
#include "ui/widgets/frm_rv_simple_editor.h"

#include "testing/foundation/scripted_interaction.h"
#include "testing/foundation/temp_folder.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ardela::ui {
namespace {

using ParagraphProperties = TfrmRVSimpleEditor::ParagraphProperties;
using PictureProperties = TfrmRVSimpleEditor::PictureProperties;
using TableProperties = TfrmRVSimpleEditor::TableProperties;

// Runs `drive` on a dialog of that class once it is the modal window; the check repeats on
// every pass of the event loop until then.
template <typename Dialog>
void WhenModalShows(std::function<void(Dialog&)> drive)
{
    // On the heap, since it must outlive this call; the application owns it until it deletes
    // itself.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, drive = std::move(drive)] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        // The dialog may already be the modal widget before it is on screen; input sent that early
        // would not meet a shown window.
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        // Stopped before drive runs: drive may enter an event loop of its own, and a running timer
        // would call it again there. deleteLater is needed because this code runs in the timer's
        // own signal.
        poll->stop();
        poll->deleteLater();
        drive(*dialog);
    });
    // An interval of 0 fires whenever the event loop has nothing else pending.
    poll->start(0);
}

// To be called before TfrmRVSimpleEditor::Edit, which does not return until the dialog is closed.
void WhenEditorShows(std::function<void(TfrmRVSimpleEditor&)> drive)
{
    WhenModalShows<TfrmRVSimpleEditor>(std::move(drive));
}

// The tool of that caption, offered as it is while the editor has the focus.
QAction* Tool(TfrmRVSimpleEditor& dialog, const QString& text)
{
    dialog.show();
    // Without an active window the editor does not get the focus and the tools stay disabled.
    // Callers see a null pointer and stop with an assertion.
    if (!QTest::qWaitForWindowActive(&dialog)) {
        return nullptr;
    }
    dialog.Editor()->setFocus();
    QCoreApplication::processEvents(); // the tools are offered once the focus has come in
    for (QAction* action : dialog.Editor()->actions()) {
        // A disabled tool counts as not found, so a non-null result also proves that the tool is
        // offered.
        if (action->text() == text && action->isEnabled()) {
            return action;
        }
    }
    return nullptr;
}

// An editor holding the document of another, as a view gets it back: through its HTML.
std::unique_ptr<TfrmRVSimpleEditor> Reloaded(const TfrmRVSimpleEditor& dialog)
{
    // HTML is the only thing carried over; resources held by the first document are not copied
    // along.
    auto again = std::make_unique<TfrmRVSimpleEditor>();
    again->Editor()->setHtml(dialog.Editor()->toHtml());
    return again;
}

// Without an anchor both calls use the same position, which leaves a plain cursor. With one, the
// text between anchor and position is selected.
void PutCursor(TfrmRVSimpleEditor& dialog, int position, int anchor = -1)
{
    QTextCursor cursor(dialog.Editor()->document());
    cursor.setPosition(anchor < 0 ? position : anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    dialog.Editor()->setTextCursor(cursor);
}

ParagraphProperties ParagraphAt(TfrmRVSimpleEditor& dialog, int block)
{
    // Reading a paragraph moves the cursor there and drops a selection, so read before selecting.
    PutCursor(dialog, dialog.Editor()->document()->findBlockByNumber(block).position());
    return dialog.CurrentParagraph();
}

// The table of the document, the cursor in its first cell.
QTextTable* FirstTable(TfrmRVSimpleEditor& dialog)
{
    // The blocks of a document include those inside table cells, so the first one whose cursor is
    // in a table finds it. Callers rely on the cursor being moved as well.
    for (QTextBlock block = dialog.Editor()->document()->begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        if (QTextTable* table = cursor.currentTable()) {
            dialog.Editor()->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
            return table;
        }
    }
    return nullptr;
}

// The first picture of a document, as the document has it to show.
QImage PictureIn(QTextDocument& document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (format.isImageFormat()) {
                const QVariant resource =
                    document.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
                // The document may hold the picture as a ready QImage or as the encoded bytes of a
                // file; both forms are accepted. Without a picture the result is a null image.
                return resource.typeId() == QMetaType::QImage ? resource.value<QImage>()
                                                              : QImage::fromData(resource.toByteArray());
            }
        }
    }
    return {};
}

QColor CellFill(const QTextTable& table, int row, int column)
{
    const QTextCharFormat format = table.cellAt(row, column).format();
    // No fill is returned as an invalid colour, which lets the tests compare with QColor() instead
    // of taking the default black for a fill.
    return format.hasProperty(QTextFormat::BackgroundBrush) ? format.background().color() : QColor();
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
    // Cleared so that the modified flag checked at the end can only come from the edit.
    view.document()->setModified(false);
    WhenEditorShows([](TfrmRVSimpleEditor& dialog) {
        EXPECT_TRUE(dialog.windowTitle().isEmpty());
        EXPECT_EQ(dialog.Editor()->toPlainText(), QStringLiteral("Bonjour"));
        dialog.Editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(dialog.Editor(), QStringLiteral(" a tous"));
        // The new table takes the cursor, so the text typed next lands in a cell.
        dialog.InsertTable(2, 3);
        QTest::keyClicks(dialog.Editor(), QStringLiteral("case"));
        QTest::mouseClick(Button(dialog, QStringLiteral("OK")), Qt::LeftButton);
    });
    // The lambda queued above runs inside this call, and its click on OK ends it.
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
    // WhenModalShows does not suit here: it waits until a dialog appears, and in this test none
    // should.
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
    // A QTextBrowser is read-only by nature, yet it is accepted, unlike the plain QTextEdit made
    // read-only in the previous test.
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
    // The row and the column are added relative to the cell with the cursor, taking the table from
    // 2 by 2 to 3 by 3.
    dialog.InsertRow();
    dialog.InsertColumn();
    // Selecting from the start of cell (1,0) to the end of (1,1) covers two cells, so merging
    // gives a column span of 2; the split brings it back to 1.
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
    // The row that held the cursor is gone, so the cursor is put into a cell known to exist before
    // the column is removed.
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
        // Typed after the link to see that its format does not run on into the following words.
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
    // Replaces the opening of a link by a list, so the test starts no browser and can count what
    // would be opened.
    dialog.SetLinkOpener([&opened](const QUrl& url) { opened.append(url); });
    dialog.Editor()->setHtml(QStringLiteral("<p><a href=\"https://exemple.fr\">sûr</a> "
                                            "<a href=\"javascript:alert(1)\">piège</a></p>"));
    // Sized and shown before the click points are computed, because they depend on the layout of
    // the text.
    dialog.resize(TfrmRVSimpleEditor::kClientWidth, TfrmRVSimpleEditor::kClientHeight);
    dialog.show();
    const auto pointAt = [&dialog](int position) {
        QTextCursor cursor(dialog.Editor()->document());
        cursor.setPosition(position);
        QRect rect = dialog.Editor()->cursorRect(cursor);
        // The cursor rectangle is a thin bar at the left of a character; three pixels to the right
        // fall within the letter.
        return rect.center() + QPoint(3, 0);
    };
    QTest::mouseClick(dialog.Editor()->viewport(), Qt::LeftButton, {}, pointAt(1));
    // The text reads "sûr piège": position 1 is inside the first word and 7 inside the second. The
    // second click must open nothing.
    QTest::mouseClick(dialog.Editor()->viewport(), Qt::LeftButton, {}, pointAt(7));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://exemple.fr")));
    // InsertLink applies the scheme rule too and reports a refusal through its result.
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
    // Hiding the toolbar is not enough: an enabled action would still answer its shortcut.
    for (QAction* action : dialog.Editor()->actions()) {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
}

TEST(RVSimpleEditor, ParagraphSettingsGoToEachSelectedParagraphAndTravelWithTheHtml)
{
    TfrmRVSimpleEditor dialog;
    dialog.Editor()->setHtml(QStringLiteral("<p>un</p><p>deux</p><p>trois</p>"));
    // Taken before the selection is made, since ParagraphAt moves the cursor. It later proves that
    // the paragraph outside the selection did not change.
    const ParagraphProperties third = ParagraphAt(dialog, 2);
    // Position 1 is in "un" and 5 in "deux", which starts at 3 after the paragraph break. Neither
    // paragraph is selected whole, yet both must take the settings.
    PutCursor(dialog, 5, 1); // from inside "un" to inside "deux"
    // The numbers all differ, so two settings mixed up on the way would show.
    const ParagraphProperties set{Qt::AlignHCenter, 20, 10, 15, 6, 12, 150};
    dialog.ApplyParagraph(set);
    const auto again = Reloaded(dialog);
    for (TfrmRVSimpleEditor* editor : {&dialog, again.get()}) {
        EXPECT_EQ(ParagraphAt(*editor, 0), set);
        EXPECT_EQ(ParagraphAt(*editor, 1), set);
        EXPECT_EQ(ParagraphAt(*editor, 2), third);
    }
}

TEST(RVSimpleEditor, TheParagraphDialogShowsTheParagraphAndAppliesOnlyWhatIsConfirmed)
{
    for (const bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        TfrmRVSimpleEditor dialog;
        dialog.Editor()->setHtml(QStringLiteral("<p>texte</p>"));
        ParagraphProperties start = dialog.CurrentParagraph();
        // Set before the dialog opens, so finding 20 in it shows that it reads the paragraph and
        // not a default.
        start.LeftIndent = 20;
        dialog.ApplyParagraph(start);
        QAction* tool = Tool(dialog, QStringLiteral("Paragraphe"));
        ASSERT_NE(tool, nullptr);
        double shown = -1;
        WhenModalShows<QDialog>([&shown, confirm](QDialog& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Paragraphe"));
            auto* left = form.findChild<QDoubleSpinBox*>(QStringLiteral("LeftIndent"));
            auto* alignment = form.findChild<QComboBox*>(QStringLiteral("Alignment"));
            ASSERT_TRUE(left != nullptr && alignment != nullptr);
            shown = left->value();
            left->setValue(35);
            // Chosen by caption, so the test does not depend on the order of the entries.
            alignment->setCurrentIndex(alignment->findText(QStringLiteral("Droite")));
            confirm ? form.accept() : form.reject();
        });
        // Returns only after the dialog is closed. On a reject the paragraph must still have its
        // indent of 20, not the 35 entered.
        tool->trigger();
        EXPECT_EQ(shown, 20);
        ParagraphProperties expected = start;
        if (confirm) {
            expected.LeftIndent = 35;
            expected.Alignment = Qt::AlignRight;
        }
        EXPECT_EQ(dialog.CurrentParagraph(), expected);
    }
}

TEST(RVSimpleEditor, FillColourFillsTheSelectedCellsInATableAndTheParagraphsElsewhere)
{
    TfrmRVSimpleEditor dialog;
    dialog.InsertTable(2, 2);
    // Leaves the table, so the yellow fill goes to the paragraph and not to a cell.
    dialog.Editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(dialog.Editor(), QStringLiteral("apres"));
    dialog.ApplyFillColour(QColor(Qt::yellow));
    QTextTable* table = FirstTable(dialog);
    ASSERT_NE(table, nullptr);
    // Selects the two cells of the first row for green; blue then goes to the single cell holding
    // the cursor. Cell (1,0) is left out on purpose to show that neither fill spreads.
    PutCursor(dialog, table->cellAt(0, 1).lastCursorPosition().position(),
              table->cellAt(0, 0).firstCursorPosition().position());
    dialog.ApplyFillColour(QColor(Qt::green));
    dialog.Editor()->setTextCursor(table->cellAt(1, 1).firstCursorPosition());
    dialog.ApplyFillColour(QColor(Qt::blue));

    const auto again = Reloaded(dialog);
    QTextTable* reloaded = FirstTable(*again);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(CellFill(*reloaded, 0, 0), QColor(Qt::green));
    EXPECT_EQ(CellFill(*reloaded, 0, 1), QColor(Qt::green));
    EXPECT_EQ(CellFill(*reloaded, 1, 0), QColor());
    EXPECT_EQ(CellFill(*reloaded, 1, 1), QColor(Qt::blue));
    const QTextBlock last = again->Editor()->document()->lastBlock();
    EXPECT_EQ(last.text(), QStringLiteral("apres"));
    EXPECT_EQ(last.blockFormat().background().color(), QColor(Qt::yellow));

    // The cursor of the first dialog is still in cell (1,1), because reloading and searching the
    // copy moved only the copy's cursor.
    dialog.ApplyFillColour(QColor());
    EXPECT_EQ(CellFill(*table, 1, 1), QColor()) << "an invalid colour removes the fill";
}

TEST(RVSimpleEditor, TheFillToolAsksTheColourAndItsMenuRemovesTheFill)
{
    TfrmRVSimpleEditor dialog;
    dialog.Editor()->setPlainText(QStringLiteral("texte"));
    QAction* tool = Tool(dialog, QStringLiteral("Couleur de remplissage"));
    ASSERT_NE(tool, nullptr);
    WhenModalShows<QColorDialog>([](QColorDialog& colours) {
        colours.setCurrentColor(QColor(Qt::cyan));
        colours.accept();
    });
    tool->trigger();
    const auto fill = [&dialog] { return dialog.Editor()->textCursor().blockFormat().background().color(); };
    EXPECT_EQ(fill(), QColor(Qt::cyan));
    ASSERT_NE(tool->menu(), nullptr);
    tool->menu()->actions().value(0)->trigger();
    // The property itself must be gone, not merely set to another colour.
    EXPECT_FALSE(dialog.Editor()->textCursor().blockFormat().hasProperty(QTextFormat::BackgroundBrush));
}

TEST(RVSimpleEditor, TablePropertiesAreReadAppliedAndTravelWithTheHtml)
{
    TfrmRVSimpleEditor dialog;
    // Outside a table there is nothing to read, and applying reports false.
    EXPECT_FALSE(dialog.CurrentTableProperties().has_value());
    EXPECT_FALSE(dialog.ApplyTableProperties({}));
    dialog.InsertTable(2, 2);
    ASSERT_TRUE(dialog.CurrentTableProperties().has_value());
    EXPECT_EQ(*dialog.CurrentTableProperties(), TableProperties{}) << "a new table has the defaults";
    const TableProperties set{3, QColor(Qt::darkRed), 4, 1, 80, Qt::AlignHCenter, QColor(Qt::lightGray)};
    EXPECT_TRUE(dialog.ApplyTableProperties(set));
    EXPECT_EQ(*dialog.CurrentTableProperties(), set);
    const auto again = Reloaded(dialog);
    // Needed for more than the check: it puts the cursor into the table, and the properties are
    // read at the cursor.
    ASSERT_NE(FirstTable(*again), nullptr);
    EXPECT_EQ(again->CurrentTableProperties(), set);
}

TEST(RVSimpleEditor, BothPropertyToolsOpenTheTableDialogInATable)
{
    // The object tool chooses its dialog by what is at the cursor. In a table it opens the same
    // one as the table tool; at a picture it opens the picture dialog, as a later test shows.
    for (const char* caption : {"Propriétés du tableau", "Propriétés de l'objet"}) {
        SCOPED_TRACE(caption);
        TfrmRVSimpleEditor dialog;
        dialog.InsertTable(1, 1);
        QAction* tool = Tool(dialog, QString::fromUtf8(caption));
        ASSERT_NE(tool, nullptr);
        WhenModalShows<QDialog>([](QDialog& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Propriétés du tableau"));
            auto* border = form.findChild<QDoubleSpinBox*>(QStringLiteral("Border"));
            auto* width = form.findChild<QSpinBox*>(QStringLiteral("WidthPercent"));
            ASSERT_TRUE(border != nullptr && width != nullptr);
            // A border of 1 is the default of a new table.
            EXPECT_EQ(border->value(), 1);
            border->setValue(2);
            width->setValue(50);
            form.accept();
        });
        tool->trigger();
        EXPECT_EQ(dialog.CurrentTableProperties()->Border, 2);
        EXPECT_EQ(dialog.CurrentTableProperties()->WidthPercent, 50);
    }
}

TEST(RVSimpleEditor, APictureFromAFileTravelsInsideTheHtml)
{
    testing::TempFolder temp;
    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(temp.str() + "/rouge.png")));
    temp.Write("faux.png", "pas une image");
    testing::ScriptedInteraction person;
    // The answers are used in this order: a real picture, a file that is not one, a missing file,
    // and a cancelled choice.
    person.QueueFile(temp.str() + "/rouge.png");
    person.QueueFile(temp.str() + "/faux.png");
    person.QueueFile(temp.str() + "/absent.png");
    person.QueueFile(std::nullopt);

    TfrmRVSimpleEditor dialog;
    QAction* tool = Tool(dialog, QStringLiteral("Image"));
    ASSERT_NE(tool, nullptr);
    tool->trigger();
    ASSERT_TRUE(dialog.CurrentPicture().has_value());
    EXPECT_EQ(*dialog.CurrentPicture(), (PictureProperties{8, 6}));
    const QString html = dialog.Editor()->toHtml();
    // Uses up the three remaining answers. The first two give an error dialog each, the cancelled
    // one passes silently, so two dialogs are expected.
    for (int i = 0; i < 3; ++i) {
        tool->trigger();
    }
    EXPECT_EQ(dialog.Editor()->toHtml(), html) << "nothing else was inserted";
    const auto errors = person.Dialogs();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].text.find("faux.png"), std::string::npos);
    EXPECT_NE(errors[1].text.find("absent.png"), std::string::npos);
    EXPECT_EQ(errors[0].type, foundation::DialogType::Error);
    EXPECT_TRUE(person.AllAnswersUsed());

    QTextEdit view; // a view that never saw the picture shows it from the HTML alone
    view.setHtml(html);
    // Makes the pictures carried as data in the HTML known to the document, which PictureIn then
    // reads.
    TfrmRVSimpleEditor::AddDataPictures(*view.document());
    const QImage shown = PictureIn(*view.document());
    ASSERT_EQ(shown.size(), red.size());
    EXPECT_EQ(shown.pixelColor(2, 2), QColor(Qt::red));
}

TEST(RVSimpleEditor, APictureSurvivesTheTripsThroughEdit)
{
    QTextEdit view;
    WhenEditorShows([](TfrmRVSimpleEditor& dialog) {
        QImage picture(5, 4, QImage::Format_RGB32);
        picture.fill(Qt::green);
        dialog.InsertPicture(picture);
        dialog.accept();
    });
    ASSERT_TRUE(TfrmRVSimpleEditor::Edit(nullptr, &view));
    EXPECT_EQ(PictureIn(*view.document()).size(), QSize(5, 4));
    QImage inEditor;
    // The second trip checks the other direction, from the view into the editor. The picture is
    // copied out before the dialog closes, as its document goes with it.
    WhenEditorShows([&inEditor](TfrmRVSimpleEditor& dialog) {
        inEditor = PictureIn(*dialog.Editor()->document());
        dialog.reject();
    });
    EXPECT_FALSE(TfrmRVSimpleEditor::Edit(nullptr, &view));
    ASSERT_EQ(inEditor.size(), QSize(5, 4));
    EXPECT_EQ(inEditor.pixelColor(1, 1), QColor(Qt::green));
}

TEST(RVSimpleEditor, ObjectPropertiesOfAPictureSetItsSize)
{
    TfrmRVSimpleEditor dialog;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    dialog.InsertPicture(picture);
    EXPECT_EQ(dialog.CurrentPicture(), (PictureProperties{40, 30})) << "just before the cursor";
    // The cursor is now in front of the picture instead of behind it; both positions count as
    // being at the picture.
    dialog.Editor()->moveCursor(QTextCursor::Start);
    EXPECT_TRUE(dialog.ApplyPicture({80, 60})) << "just after the cursor";
    const auto again = Reloaded(dialog);
    // The copy's cursor has not been moved, so it is at the start, again in front of the picture.
    EXPECT_EQ(again->CurrentPicture(), (PictureProperties{80, 60}));

    QAction* tool = Tool(dialog, QStringLiteral("Propriétés de l'objet"));
    ASSERT_NE(tool, nullptr);
    WhenModalShows<QDialog>([](QDialog& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Propriétés de l'image"));
        auto* width = form.findChild<QSpinBox*>(QStringLiteral("Width"));
        ASSERT_NE(width, nullptr);
        EXPECT_EQ(width->value(), 80);
        width->setValue(20);
        form.accept();
    });
    tool->trigger();
    // Only the width was changed in the dialog, and the height stays at 60: the proportions are
    // not kept automatically.
    EXPECT_EQ(dialog.CurrentPicture(), (PictureProperties{20, 60}));

    TfrmRVSimpleEditor text;
    text.Editor()->setPlainText(QStringLiteral("texte"));
    EXPECT_FALSE(text.CurrentPicture().has_value());
    EXPECT_FALSE(text.ApplyPicture({1, 1}));
}

} // namespace
} // namespace ardela::ui
