/*
 * Copies typed objects and bare markers through TClipboardEx and reads them back from the real Qt
 * clipboard. The fixture registers a marker class and a table format on its own TClipboardEx, but
 * the content lives in the global QGuiApplication::clipboard(), so SetUp clears what an earlier
 * test left there. Contents that must live together are written between BeginAdd and EndAdd.
 * Reading goes by class through Has, by format code through GetStream, or by the pointer type
 * given to AssignTo.
 */
#include "ui/foundation/clipboard_ex.h"

#include "foundation/platform/clipboard_layout.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>

namespace ardela::ui {
namespace {

using foundation::kMemTableListFormatName;
using foundation::kMultiligneFormatName;

class TMultiligneIdentifier : public TClipboardIdentifier {
public:
    static constexpr std::string_view ClassName = "TMultiligneIdentifier";
    using TClipboardIdentifier::TClipboardIdentifier;
};

// Registered in place of its base, under the same format name, so that a lookup accepting
// subclasses would wrongly find it when asked for TMultiligneIdentifier.
class TDerivedIdentifier : public TMultiligneIdentifier {
public:
    // Declared as every identifier declares it, though no call of this test reads it.
    [[maybe_unused]] static constexpr std::string_view ClassName = "TDerivedIdentifier";
    using TMultiligneIdentifier::TMultiligneIdentifier;
};

// Stands for the memory-table list: its rows travel as bytes.
struct Table {
    QByteArray rows;
};

class TTableFormat : public TClipboardFormat {
public:
    static constexpr std::string_view ClassName = "TTableFormat";
    using TClipboardFormat::TClipboardFormat;

    bool CanAssignFrom(const TClipboardObject& object) const override
    {
        // The any_cast matches the held type exactly: a Table* is not taken for a const Table*.
        // Copying therefore needs a pointer to const, and pasting a pointer to a writable Table.
        return std::any_cast<const Table*>(&object) != nullptr;
    }
    bool CanAssignTo(const TClipboardObject& object) const override
    {
        return std::any_cast<Table*>(&object) != nullptr;
    }
    void AssignFrom(TClipboardEx& clipboard, const TClipboardObject& object) override
    {
        clipboard.SetStream(FormatCode(), std::any_cast<const Table*>(object)->rows);
    }
    void AssignTo(TClipboardEx& clipboard, const TClipboardObject& object) override
    {
        Table* table = std::any_cast<Table*>(object);
        // Cleared first because GetStream leaves its argument as it was when the format is absent;
        // old rows would otherwise pass for pasted ones.
        table->rows.clear();
        clipboard.GetStream(FormatCode(), table->rows);
    }
};

class ClipboardExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QGuiApplication::clipboard()->clear();
        clipboard_.RegisterIdentifier<TMultiligneIdentifier>(std::string(kMultiligneFormatName));
        clipboard_.RegisterIdentifier<TTableFormat>(std::string(kMemTableListFormatName));
    }

    // Copying multi-line entries: the table's rows and the marker, in one clipboard content.
    void CopyEntries(const Table& table)
    {
        // Without the enclosing BeginAdd and EndAdd, the second Add would replace the content
        // written by the first.
        clipboard_.BeginAdd();
        clipboard_.Add(&table);
        clipboard_.Add<TMultiligneIdentifier>();
        clipboard_.EndAdd();
    }

    TClipboardEx clipboard_{QGuiApplication::clipboard()};
};

TEST_F(ClipboardExTest, CopyAndPasteThroughTheSystemClipboard)
{
    // The explicit length keeps the embedded zero byte: 7 + 1 + 7 = 15. Built from the literal
    // alone, the array would stop after "ligne 1".
    const Table copied{QByteArray("ligne 1\0ligne 2", 15)};
    CopyEntries(copied);

    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("application/x-qt-windows-mime;value=\"ArDeLa Multiligne\""));
    EXPECT_TRUE(data->hasFormat("application/x-qt-windows-mime;value=\"Vortan MemTableList\""));
    EXPECT_TRUE(clipboard_.Has<TMultiligneIdentifier>());
    EXPECT_TRUE(clipboard_.Has<TTableFormat>());

    QByteArray marker;
    clipboard_.GetStream(clipboard_.Instance<TMultiligneIdentifier>().FormatCode(), marker);
    // A marker carries its class name in two-byte characters, low byte first, with a two-byte zero
    // at the end: 21 letters give 42 bytes, plus 2 makes 44.
    EXPECT_EQ(marker, QByteArray("T\0M\0u\0l\0t\0i\0l\0i\0g\0n\0e\0I\0d\0e\0n\0t\0i\0f\0i\0e\0r\0\0\0", 44));

    Table pasted;
    clipboard_.AssignTo(&pasted);
    EXPECT_EQ(pasted.rows, copied.rows);
}

TEST_F(ClipboardExTest, NestedAddsEmptyTheClipboardOnce)
{
    QGuiApplication::clipboard()->setText("avant");
    const QString first = clipboard_.Instance<TMultiligneIdentifier>().FormatCode();
    const QString second = clipboard_.Instance<TTableFormat>().FormatCode();
    clipboard_.BeginAdd();
    clipboard_.SetStream(first, "1");
    // The inner BeginAdd must not empty the clipboard again, or the "1" just written would be
    // lost. Only the outer one removes the text "avant".
    clipboard_.BeginAdd();
    clipboard_.SetStream(second, "2");
    clipboard_.EndAdd();
    clipboard_.EndAdd();
    QByteArray a, b;
    clipboard_.GetStream(first, a);
    clipboard_.GetStream(second, b);
    EXPECT_EQ(a, "1");
    EXPECT_EQ(b, "2");
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST_F(ClipboardExTest, AnOrdinaryTextCopyRemovesBothFormats)
{
    const Table copied{"rows"};
    CopyEntries(copied);
    const QString text = "du texte";
    // Added outside any BeginAdd, the text starts a new clipboard content, which drops the table
    // and the marker.
    clipboard_.Add(&text);
    EXPECT_FALSE(clipboard_.Has<TMultiligneIdentifier>());
    EXPECT_FALSE(clipboard_.Has<TTableFormat>());
    QString pasted;
    clipboard_.AssignTo(&pasted);
    EXPECT_EQ(pasted, "du texte");
}

TEST_F(ClipboardExTest, TextAndPictureAddedWithTheFormatsStayWithThem)
{
    const Table copied{"rows"};
    const QString text = "2 écritures";
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Gives Add a const QImage*; &picture alone would be a QImage*, which is another type to an
    // any_cast.
    const QImage* constPicture = &picture;
    clipboard_.BeginAdd();
    clipboard_.Add(&copied);
    clipboard_.Add(&text);
    clipboard_.Add(constPicture);
    clipboard_.Add<TMultiligneIdentifier>();
    clipboard_.EndAdd();

    EXPECT_TRUE(clipboard_.Has<TMultiligneIdentifier>());
    EXPECT_TRUE(clipboard_.Has<TTableFormat>());
    QString pastedText;
    clipboard_.AssignTo(&pastedText);
    EXPECT_EQ(pastedText, text);
    QImage pastedPicture;
    clipboard_.AssignTo(&pastedPicture);
    EXPECT_EQ(pastedPicture.size(), picture.size());
    EXPECT_EQ(pastedPicture.pixelColor(1, 1), QColor(Qt::red));
}

TEST_F(ClipboardExTest, InstancesAreFoundByTheirExactClass)
{
    TClipboardEx other(QGuiApplication::clipboard());
    other.RegisterIdentifier<TDerivedIdentifier>(std::string(kMultiligneFormatName));
    // The marker's format is now on the clipboard, so the refusals below come from the class asked
    // for and not from an empty clipboard.
    CopyEntries(Table{"x"});
    EXPECT_FALSE(other.Has<TMultiligneIdentifier>());
    EXPECT_EQ(other.GetInstanceOf<TMultiligneIdentifier>(), nullptr);
    try {
        other.Instance<TMultiligneIdentifier>();
        FAIL() << "found an instance";
    } catch (const foundation::Error& error) {
        EXPECT_STREQ(error.what(), "Il n'y a pas d'instance de TMultiligneIdentifier");
    }
}

TEST_F(ClipboardExTest, MissingFormatsAndObjectsNoFormatTakes)
{
    QByteArray stream("kept");
    clipboard_.GetStream(clipboard_.Instance<TTableFormat>().FormatCode(), stream);
    // An absent format neither throws nor empties the array it was given.
    EXPECT_EQ(stream, "kept");
    const int unknown = 3;
    EXPECT_THROW(clipboard_.Add(&unknown), foundation::Error);
    EXPECT_THROW(TClipboardIdentifier(""), foundation::Error);
}

} // namespace
} // namespace ardela::ui
