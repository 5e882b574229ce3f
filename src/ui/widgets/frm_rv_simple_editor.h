#pragma once

#include <QColor>
#include <QDialog>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>

class QAction;
class QImage;
class QComboBox;
class QFontComboBox;
class QPushButton;
class QTextDocument;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace ardela::ui {

// The modal rich-text editor of documents held in a text view (mailing bodies and other
// texts); the document travels as HTML. Links are made and followed only for http, https
// and mailto addresses.
class TfrmRVSimpleEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 813;
    static constexpr int kClientHeight = 504;

    using LinkOpener = std::function<void(const QUrl&)>;

    // The settings of the paragraph dialog: lengths in pixels, the line height in percent.
    struct ParagraphProperties {
        Qt::Alignment Alignment = Qt::AlignLeft;
        double LeftIndent = 0;
        double RightIndent = 0;
        double FirstLineIndent = 0;
        double SpaceBefore = 0;
        double SpaceAfter = 0;
        int LineHeight = 100;
        bool operator==(const ParagraphProperties&) const = default;
    };

    // The settings of the table properties dialog: lengths in pixels; an invalid colour is none.
    struct TableProperties {
        double Border = 1;
        QColor BorderColour = QColor(Qt::darkGray); // as a new table has it
        double CellPadding = 2;
        double CellSpacing = 0;
        int WidthPercent = 0; // 0: as wide as the content
        Qt::Alignment Alignment = Qt::AlignLeft;
        QColor Background;
        bool operator==(const TableProperties&) const = default;
    };

    // The size a picture is shown at, in pixels.
    struct PictureProperties {
        int Width = 0;
        int Height = 0;
        bool operator==(const PictureProperties&) const = default;
    };

    explicit TfrmRVSimpleEditor(QWidget* AOwner = nullptr);

    // Edits the document of RV; true when the user confirmed and RV took the document back.
    // An editable RV that is read-only refuses the change: false, and no dialog. A non-empty
    // `Style` is the style sheet the document is shown with.
    static bool Edit(QWidget* AOwner, QTextEdit* RV, const QString& Style = {});

    static bool IsSafeLink(const QUrl& url);
    // Qt's text document does not read data addresses: the pictures a document keeps inside its
    // HTML are handed to it as resources, for a view loaded from that HTML to show them.
    static void AddDataPictures(QTextDocument& document);

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    QTextEdit* Editor() const { return RichViewEdit1; }
    void SetLinkOpener(LinkOpener opener) { openLink_ = std::move(opener); }

    void InsertTable(int rows, int columns);
    void InsertRow();
    void InsertColumn();
    void DeleteRow();
    void DeleteColumn();
    void MergeCells();
    void SplitCell();
    // Makes the selection a link; false (and nothing changes) for an address that is not safe.
    bool InsertLink(const QString& address);
    // Follows the link at a point of the editor's viewport; whether a safe link was opened.
    bool FollowLinkAt(const QPoint& viewportPosition);

    // The paragraph at the cursor; the settings go to every paragraph of the selection.
    ParagraphProperties CurrentParagraph() const;
    void ApplyParagraph(const ParagraphProperties& properties);
    // Fills the selected cells inside a table (the cell at the cursor when none is selected),
    // else the paragraphs of the selection. An invalid colour removes the fill.
    void ApplyFillColour(const QColor& colour);
    // The table at the cursor, none outside a table; applying outside a table gives false.
    std::optional<TableProperties> CurrentTableProperties() const;
    bool ApplyTableProperties(const TableProperties& properties);
    // The picture is kept inside the document as a data address, so it travels with the HTML.
    void InsertPicture(const QImage& picture);
    // Raises foundation::Error when the file is missing or not a picture.
    void InsertPictureFile(const std::string& fileName);
    // The picture selected, else the one just before or just after the cursor.
    std::optional<PictureProperties> CurrentPicture() const;
    bool ApplyPicture(const PictureProperties& properties);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar();
    QAction* AddTool(const QString& text, const std::function<void()>& run);
    void UpdateTools();
    void LinkTypedAddress();
    void ChooseTableSize();
    void ChooseLink();
    void ChooseParagraph();
    void ChooseFillColour();
    void ChooseTableProperties();
    void ChoosePicture();
    void ChoosePictureProperties();
    // The picture's properties when one is at the cursor, else the table's.
    void ChooseObjectProperties();

    QToolBar* ToolBar1;
    QFontComboBox* cmbFont;
    QComboBox* cmbFontSize;
    QToolButton* btnInsertTable = nullptr;
    QTextEdit* RichViewEdit1;
    QPushButton* BPOk;
    QPushButton* BPCancel;
    QList<QAction*> formattingTools_;
    bool FReadOnly = false;
    LinkOpener openLink_;
};

} // namespace ardela::ui
