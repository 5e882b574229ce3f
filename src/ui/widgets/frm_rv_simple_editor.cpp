/*
 * Edits rich text in a modal dialog that works on its own copy of the caller's HTML and writes it
 * back only on OK. BuildToolBar creates the tools and keeps them in one list, which UpdateTools
 * enables while the editor has the focus and is not read-only. Property tools follow one path: a
 * Current method reads the format at the cursor, a form shows it, and an Apply method writes the
 * result. The event filter turns typed addresses into links and follows clicked ones. Pictures
 * live in the HTML as data addresses, so they must be registered again after each HTML load.
 */
#include "ui/widgets/frm_rv_simple_editor.h"

#include "foundation/errors/error.h"
#include "foundation/files/disk_file_provider.h"
#include "foundation/messages/interaction.h"
#include "ui/foundation/file_picture.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <filesystem>

namespace ardela::ui {

namespace {

// Point sizes offered in the size list; each is stored as item data, which is what the size
// handler reads back.
constexpr std::array kFontSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};
// Upper bound for rows and for columns in the table size form; InsertTable itself does not check
// its arguments.
constexpr int kMaxTableSize = 100;

// Keys that finish a word. The event filter tests them before the editor handles the key, so the
// separator is not yet in the text when the word is examined.
bool EndsTypedAddress(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Space:
    case Qt::Key_Comma:
    case Qt::Key_Semicolon:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

// The address a typed word stands for, or an empty URL when it is not one.
QUrl AddressOfWord(const QString& word)
{
    const auto starts = [&word](const char* prefix) {
        return word.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    };
    if (starts("http://") || starts("https://") || starts("mailto:")) {
        return QUrl(word, QUrl::StrictMode);
    }
    if (starts("www.")) {
        return QUrl(QStringLiteral("http://") + word, QUrl::StrictMode);
    }
    return {};
}

// Applies only the properties set in the given format and leaves the others as they are. Without a
// selection it widens a copy of the cursor to the word around it, so the visible cursor does not
// move.
void MergeFormatOnSelection(QTextEdit& editor, const QTextCharFormat& format)
{
    QTextCursor cursor = editor.textCursor();
    if (!cursor.hasSelection()) {
        cursor.select(QTextCursor::WordUnderCursor);
    }
    cursor.mergeCharFormat(format);
    // Also sets the format for the text typed next, which matters when the cursor stands on no
    // word.
    editor.mergeCurrentCharFormat(format);
}

// Shared by the text and background colour tools: the member pointer says which QTextCharFormat
// setter receives the colour. An invalid colour means the chooser was cancelled, and nothing
// changes.
void ChooseColour(QTextEdit& editor, const QColor& current, void (QTextCharFormat::*apply)(const QBrush&),
                  QWidget* parent)
{
    const QColor colour = QColorDialog::getColor(current, parent);
    if (!colour.isValid()) {
        return;
    }
    QTextCharFormat format;
    (format.*apply)(colour);
    MergeFormatOnSelection(editor, format);
}

// The look of a link as well as its target. LinkTypedAddress undoes these same properties for the
// text that follows, so a property added here has to be cleared there too.
QTextCharFormat LinkFormat(const QUrl& url)
{
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(url.toString());
    format.setForeground(QColor(Qt::blue));
    format.setFontUnderline(true);
    return format;
}

void Indent(QTextEdit& editor, int by)
{
    QTextCursor cursor = editor.textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    // Stops at zero, so lowering the indent of a paragraph at level 0 leaves it at 0.
    format.setIndent(std::max(0, format.indent() + by));
    cursor.setBlockFormat(format);
}

// The table under the cursor with the cursor's cell, or nothing outside a table.
struct CellAt {
    QTextTable* table = nullptr;
    QTextTableCell cell;
};

// Gives the row and column tools their position. Callers must test the table for null before using
// the cell, which is a default, invalid one outside a table.
CellAt CurrentCell(QTextEdit& editor)
{
    QTextCursor cursor = editor.textCursor();
    QTextTable* table = cursor.currentTable();
    if (table == nullptr) {
        return {};
    }
    return {table, table->cellAt(cursor)};
}

// Bound on the lengths entered in the forms; the first-line indent also uses its negative as a
// minimum.
constexpr double kMaxLength = 1000;
// Largest width or height accepted by the picture form.
constexpr int kMaxPictureSide = 10000;

using Alignments = std::array<std::pair<const char*, Qt::Alignment>, 4>;
// The order matters: AddAlignment offers the first entries only, and the table form leaves out the
// last one, so the justified entry must stay at the end.
constexpr Alignments kAlignments{{{"Gauche", Qt::AlignLeft},
                                  {"Centre", Qt::AlignHCenter},
                                  {"Droite", Qt::AlignRight},
                                  {"Justifié", Qt::AlignJustify}}};

// Reduces an alignment to a value that can be looked up in kAlignments. Vertical flags and
// AlignAbsolute are removed because findData needs an exact match: left combined with top becomes
// plain left. No horizontal flag at all counts as left.
Qt::Alignment HorizontalPart(Qt::Alignment alignment)
{
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    return horizontal == Qt::Alignment() ? Qt::Alignment(Qt::AlignLeft) : horizontal;
}

// Returns an invalid QColor when the property is absent. ColourButton, SetColour and the Apply
// methods share this convention, in which an invalid colour means no colour.
QColor ColourOf(const QTextFormat& format, int property)
{
    return format.hasProperty(property) ? format.brushProperty(property).color() : QColor();
}

// The counterpart of ColourOf. An invalid colour removes the property instead of storing a brush,
// so a later ColourOf reports none again.
void SetColour(QTextFormat& format, int property, const QColor& colour)
{
    if (colour.isValid()) {
        format.setProperty(property, QBrush(colour));
    } else {
        format.clearProperty(property);
    }
}

// A colour field: the colour chosen, or none.
class ColourButton : public QToolButton {
public:
    // The button only opens its menu; the colour changes through the two entries. Inside this
    // class SetColour means the member below, not the free function that writes to a format.
    ColourButton(QWidget* parent, const QColor& colour) : QToolButton(parent), colour_(colour)
    {
        auto* menu = new QMenu(this);
        menu->addAction(QStringLiteral("Aucune"), this, [this] { SetColour({}); });
        menu->addAction(QStringLiteral("Choisir..."), this, [this] {
            const QColor chosen =
                QColorDialog::getColor(colour_.isValid() ? colour_ : QColor(Qt::white), this);
            // Cancelling the chooser gives an invalid colour, which would otherwise be taken for
            // "Aucune" and erase the current one.
            if (chosen.isValid()) {
                SetColour(chosen);
            }
        });
        setMenu(menu);
        setPopupMode(QToolButton::InstantPopup);
        SetColour(colour);
    }

    const QColor& Colour() const { return colour_; }

    // Keeps the stored colour and the visible text in step; the text is the colour's "#rrggbb"
    // name or "Aucune".
    void SetColour(const QColor& colour)
    {
        colour_ = colour;
        setText(colour.isValid() ? colour.name() : QStringLiteral("Aucune"));
    }

private:
    QColor colour_;
};

// A small modal form of labelled fields over OK and Annuler, as every dialog of the editor is.
// Each field is named after the setting it holds.
class FormDialog {
public:
    // The layout is built on dialog_, so dialog_ must stay declared before form_: members are
    // initialised in declaration order. The fields are children of dialog_, and the pointers the
    // Add methods return are valid only while this object lives.
    FormDialog(QWidget* parent, const QString& title) : dialog_(parent), form_(new QFormLayout(&dialog_))
    {
        dialog_.setWindowTitle(title);
    }

    QSpinBox* AddNumber(const QString& label, const char* name, int value, int minimum, int maximum)
    {
        auto* field = Add(label, name, new QSpinBox(&dialog_));
        // The range comes before the value because a new QSpinBox stops at 99: a picture width of
        // 600 set first would be cut to 99. A value outside the given range is moved to its
        // nearest bound.
        field->setRange(minimum, maximum);
        field->setValue(value);
        return field;
    }

    QDoubleSpinBox* AddLength(const QString& label, const char* name, double value, double minimum = 0)
    {
        auto* field = Add(label, name, new QDoubleSpinBox(&dialog_));
        field->setRange(minimum, kMaxLength);
        // One decimal is kept, so a value is rounded to tenths when it enters the field.
        field->setDecimals(1);
        field->setValue(value);
        return field;
    }

    // The first `choices` alignments (a table cannot be justified).
    QComboBox* AddAlignment(const QString& label, const char* name, Qt::Alignment value, std::size_t choices)
    {
        auto* field = Add(label, name, new QComboBox(&dialog_));
        for (std::size_t i = 0; i < choices; ++i) {
            field->addItem(QString::fromUtf8(kAlignments[i].first), static_cast<int>(kAlignments[i].second));
        }
        // findData gives -1 when the alignment is not among those offered, for instance a
        // justified one with three choices; max turns this into 0, the first entry.
        field->setCurrentIndex(std::max(0, field->findData(static_cast<int>(HorizontalPart(value)))));
        return field;
    }

    ColourButton* AddColour(const QString& label, const char* name, const QColor& value)
    {
        return Add(label, name, new ColourButton(&dialog_, value));
    }

    // Adds the buttons as the last row, so it has to be called once, after all the fields. Returns
    // true only on OK; callers read the fields afterwards.
    bool Exec()
    {
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog_);
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuler"));
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog_, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog_, &QDialog::reject);
        form_->addRow(buttons);
        return dialog_.exec() == QDialog::Accepted;
    }

private:
    // Names the field and adds its row, then returns it with its own type, so the callers can go
    // on setting ranges and items without a cast.
    template <typename Field>
    Field* Add(const QString& label, const char* name, Field* field)
    {
        field->setObjectName(QString::fromLatin1(name));
        form_->addRow(label, field);
        return field;
    }

    QDialog dialog_;
    QFormLayout* form_;
};

// Reads back the flag that AddAlignment stored as item data, so the answer does not depend on the
// label shown.
Qt::Alignment AlignmentIn(const QComboBox& field)
{
    return Qt::Alignment(field.currentData().toInt());
}

// A cursor over the picture at `position`, when there is one.
std::optional<QTextCursor> PictureAt(QTextDocument& document, int position)
{
    // characterCount() includes the final paragraph end, which can hold no picture. An empty
    // document counts 1, so position 0 is already refused.
    if (position < 0 || position + 1 >= document.characterCount()) {
        return std::nullopt;
    }
    QTextCursor cursor(&document);
    cursor.setPosition(position);
    // charFormat() describes the character before the cursor, so ending at position + 1 reads the
    // one at position. The resulting selection covers just the picture, and ApplyPicture can
    // reformat it alone.
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    if (!cursor.charFormat().isImageFormat()) {
        return std::nullopt;
    }
    return cursor;
}

// A picture takes up one character. A selection must therefore be exactly one character long, and
// a longer one gives nothing even if it contains a picture. Without a selection the character
// before the cursor is tried first, then the one after it, so with two adjacent pictures the left
// one wins.
std::optional<QTextCursor> CurrentPictureCursor(const QTextEdit& editor)
{
    const QTextCursor cursor = editor.textCursor();
    QTextDocument& document = *editor.document();
    if (cursor.hasSelection()) {
        return cursor.selectionEnd() - cursor.selectionStart() == 1
                   ? PictureAt(document, cursor.selectionStart())
                   : std::nullopt;
    }
    if (auto before = PictureAt(document, cursor.position() - 1)) {
        return before;
    }
    return PictureAt(document, cursor.position());
}

} // namespace

TfrmRVSimpleEditor::TfrmRVSimpleEditor(QWidget* AOwner)
    : QDialog(AOwner), ToolBar1(new QToolBar(this)), cmbFont(new QFontComboBox(this)),
      cmbFontSize(new QComboBox(this)), RichViewEdit1(new QTextEdit(this)),
      BPOk(new QPushButton(QStringLiteral("OK"), this)),
      BPCancel(new QPushButton(QStringLiteral("Annuler"), this)),
      openLink_([](const QUrl& url) { QDesktopServices::openUrl(url); })
{
    setWindowTitle(QString());
    RichViewEdit1->setAcceptRichText(true);
    // Two filters are needed: keys and focus changes reach the editor itself, whereas mouse events
    // reach its viewport.
    RichViewEdit1->installEventFilter(this);
    RichViewEdit1->viewport()->installEventFilter(this);
    BuildToolBar();

    BPOk->setDefault(true);
    connect(BPOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BPCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BPOk);
    buttons->addWidget(BPCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ToolBar1);
    layout->addWidget(RichViewEdit1, 1);
    layout->addLayout(buttons);
    resize(kClientWidth, kClientHeight);

    // The editor does not have the focus yet, so the tools start disabled; the first FocusIn seen
    // by the event filter enables them.
    UpdateTools();
}

// Builds the tools in display order. The handlers capture the editor by reference, which holds
// because it is a child of this dialog. The two combo boxes are added directly and not through
// AddTool, so UpdateTools leaves them enabled even though using them takes the focus from the
// editor.
void TfrmRVSimpleEditor::BuildToolBar()
{
    ToolBar1->addWidget(cmbFont);
    for (int size : kFontSizes) {
        cmbFontSize->addItem(QString::number(size), size);
    }
    ToolBar1->addWidget(cmbFontSize);
    QTextEdit& editor = *RichViewEdit1;
    connect(cmbFont, &QFontComboBox::currentFontChanged, this, [&editor](const QFont& font) {
        QTextCharFormat format;
        format.setFontFamilies({font.family()});
        MergeFormatOnSelection(editor, format);
        // Gives the focus back to the editor after the choice, so that typing can go on and the
        // tools become available again.
        editor.setFocus();
    });
    // The activated signal comes only from a choice by the user, so filling the list above changes
    // no text.
    connect(cmbFontSize, &QComboBox::activated, this, [this, &editor](int index) {
        QTextCharFormat format;
        format.setFontPointSize(cmbFontSize->itemData(index).toInt());
        MergeFormatOnSelection(editor, format);
        editor.setFocus();
    });

    AddTool(QStringLiteral("Gras"), [&editor] {
        QTextCharFormat format;
        // Toggles on the weight at the cursor: anything heavier than Normal goes back to Normal,
        // the rest becomes Bold.
        format.setFontWeight(editor.fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
        MergeFormatOnSelection(editor, format);
    });
    AddTool(QStringLiteral("Italique"), [&editor] {
        QTextCharFormat format;
        format.setFontItalic(!editor.fontItalic());
        MergeFormatOnSelection(editor, format);
    });
    AddTool(QStringLiteral("Souligné"), [&editor] {
        QTextCharFormat format;
        format.setFontUnderline(!editor.fontUnderline());
        MergeFormatOnSelection(editor, format);
    });
    AddTool(QStringLiteral("Police"), [this, &editor] {
        bool chosen = false;
        const QFont font = QFontDialog::getFont(&chosen, editor.currentFont(), this);
        if (!chosen) {
            return;
        }
        QTextCharFormat format;
        format.setFont(font);
        MergeFormatOnSelection(editor, format);
    });
    AddTool(QStringLiteral("Couleur du texte"), [this, &editor] {
        ChooseColour(editor, editor.textColor(), &QTextCharFormat::setForeground, this);
    });
    AddTool(QStringLiteral("Couleur de fond du texte"), [this, &editor] {
        ChooseColour(editor, editor.textBackgroundColor(), &QTextCharFormat::setBackground, this);
    });
    AddTool(QStringLiteral("Paragraphe"), [this] { ChooseParagraph(); });
    ToolBar1->addSeparator();
    AddTool(QStringLiteral("Aligner à gauche"), [&editor] { editor.setAlignment(Qt::AlignLeft); });
    AddTool(QStringLiteral("Centrer"), [&editor] { editor.setAlignment(Qt::AlignHCenter); });
    AddTool(QStringLiteral("Aligner à droite"), [&editor] { editor.setAlignment(Qt::AlignRight); });
    AddTool(QStringLiteral("Justifier"), [&editor] { editor.setAlignment(Qt::AlignJustify); });
    AddTool(QStringLiteral("Puces"),
            [&editor] { editor.textCursor().createList(QTextListFormat::ListDisc); });
    AddTool(QStringLiteral("Numérotation"),
            [&editor] { editor.textCursor().createList(QTextListFormat::ListDecimal); });
    AddTool(QStringLiteral("Augmenter le retrait"), [&editor] { Indent(editor, 1); });
    AddTool(QStringLiteral("Diminuer le retrait"), [&editor] { Indent(editor, -1); });
    AddTool(QStringLiteral("Image"), [this] { ChoosePicture(); });
    QAction* fill = AddTool(QStringLiteral("Couleur de remplissage"), [this] { ChooseFillColour(); });
    auto* fillMenu = new QMenu(this);
    // The tool itself opens the colour chooser, which cannot express "no colour"; this entry
    // passes an invalid colour to ApplyFillColour, which removes the fill.
    fillMenu->addAction(QStringLiteral("Aucune"), this, [this] { ApplyFillColour({}); });
    fill->setMenu(fillMenu);
    AddTool(QStringLiteral("Ligne horizontale"),
            [&editor] { editor.textCursor().insertHtml(QStringLiteral("<hr />")); });
    AddTool(QStringLiteral("Lien hypertexte"), [this] { ChooseLink(); });
    ToolBar1->addSeparator();
    QAction* insertTable = AddTool(QStringLiteral("Insérer un tableau"), [this] { ChooseTableSize(); });
    // The tool bar creates the button for an action itself, so it has to be asked for it
    // afterwards.
    btnInsertTable = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(insertTable));
    AddTool(QStringLiteral("Insérer une ligne"), [this] { InsertRow(); });
    AddTool(QStringLiteral("Insérer une colonne"), [this] { InsertColumn(); });
    AddTool(QStringLiteral("Supprimer la ligne"), [this] { DeleteRow(); });
    AddTool(QStringLiteral("Supprimer la colonne"), [this] { DeleteColumn(); });
    AddTool(QStringLiteral("Fusionner les cellules"), [this] { MergeCells(); });
    AddTool(QStringLiteral("Scinder la cellule"), [this] { SplitCell(); });
    AddTool(QStringLiteral("Propriétés du tableau"), [this] { ChooseTableProperties(); });
    ToolBar1->addSeparator();
    AddTool(QStringLiteral("Couper"), [&editor] { editor.cut(); });
    AddTool(QStringLiteral("Copier"), [&editor] { editor.copy(); });
    AddTool(QStringLiteral("Coller"), [&editor] { editor.paste(); });
    AddTool(QStringLiteral("Annuler la saisie"), [&editor] { editor.undo(); });
    AddTool(QStringLiteral("Rétablir"), [&editor] { editor.redo(); });
    AddTool(QStringLiteral("Tout sélectionner"), [&editor] { editor.selectAll(); });
    AddTool(QStringLiteral("Propriétés de l'objet"), [this] { ChooseObjectProperties(); });

    // The same actions form the editor's context menu, so enabling or disabling a tool affects
    // both places. The list is handed over as it stands now: a tool added after this point would
    // be missing from the menu.
    RichViewEdit1->setContextMenuPolicy(Qt::ActionsContextMenu);
    RichViewEdit1->addActions(formattingTools_);
}

// Creates a tool and records it in formattingTools_, which puts it under the control of
// UpdateTools and into the context menu.
QAction* TfrmRVSimpleEditor::AddTool(const QString& text, const std::function<void()>& run)
{
    QAction* action = ToolBar1->addAction(text);
    action->setToolTip(text);
    connect(action, &QAction::triggered, this, run);
    formattingTools_.append(action);
    return action;
}

void TfrmRVSimpleEditor::UpdateTools()
{
    // Disabling the actions also greys out the context menu, which matters in read-only mode where
    // the tool bar is hidden.
    const bool enabled = !FReadOnly && RichViewEdit1->hasFocus();
    for (QAction* action : formattingTools_) {
        action->setEnabled(enabled);
    }
}

// FReadOnly is stored first because UpdateTools reads it. The event filter reads it as well, to
// stop turning typed words into links; clicking a link still works.
void TfrmRVSimpleEditor::SetReadOnly(bool value)
{
    FReadOnly = value;
    ToolBar1->setVisible(!value);
    RichViewEdit1->setReadOnly(value);
    UpdateTools();
}

// Returns true only when the user accepted and RV received the new HTML; in the other cases RV is
// left as it was.
bool TfrmRVSimpleEditor::Edit(QWidget* AOwner, QTextEdit* RV, const QString& Style)
{
    // A QTextBrowser is read-only by nature, so that state does not refuse the edit there. Any
    // other QTextEdit that is read-only is refused before a dialog is built.
    const bool editable = qobject_cast<QTextBrowser*>(RV) == nullptr;
    if (editable && RV->isReadOnly()) {
        return false;
    }
    TfrmRVSimpleEditor dialog(AOwner);
    // The style sheet must be set before setHtml, because the document applies it while it parses
    // HTML and not to content already loaded.
    if (!Style.isEmpty()) {
        dialog.RichViewEdit1->document()->setDefaultStyleSheet(Style);
    }
    dialog.RichViewEdit1->setHtml(RV->toHtml());
    // toHtml() carries a picture's address but not the image registered for it, so the dialog's
    // document needs its own, and RV's needs its own again after the way back.
    AddDataPictures(*dialog.RichViewEdit1->document());
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    RV->setHtml(dialog.RichViewEdit1->toHtml());
    AddDataPictures(*RV->document());
    if (editable) {
        // Loading HTML leaves the document marked as unmodified, so the flag is raised by hand to
        // show that an edit took place.
        RV->document()->setModified(true);
    }
    return true;
}

// Walks the text fragments, table cells included, and registers the image of each base64 data
// address under that same address, which is the key the document uses when it draws the picture.
// Ordinary file names and other encodings are skipped.
void TfrmRVSimpleEditor::AddDataPictures(QTextDocument& document)
{
    static const QString prefix = QStringLiteral("data:image/");
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            const QString name = format.isImageFormat() ? format.toImageFormat().name() : QString();
            // The comma parts the header from the data. In "data:image/png;base64,AAAA" it is at
            // 21, so the header ends with ";base64" and the data starts at 22. A name without a
            // comma gives -1 and is skipped.
            const qsizetype comma = name.indexOf(u',');
            if (!name.startsWith(prefix, Qt::CaseInsensitive) || comma < 0 ||
                !name.left(comma).endsWith(QStringLiteral(";base64"), Qt::CaseInsensitive)) {
                continue;
            }
            QImage picture;
            // A picture that does not decode stays an empty frame, as a missing file does.
            if (picture.loadFromData(QByteArray::fromBase64(name.mid(comma + 1).toLatin1()))) {
                document.addResource(QTextDocument::ImageResource, QUrl(name), picture);
            }
        }
    }
}

// The single rule for which links are made or followed: a valid URL whose scheme is http, https or
// mailto. The empty URL that AddressOfWord returns for an ordinary word has no scheme and is
// refused here, so callers need no separate test.
bool TfrmRVSimpleEditor::IsSafeLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

void TfrmRVSimpleEditor::InsertTable(int rows, int columns)
{
    QTextTableFormat format;
    format.setBorder(1);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    QTextCursor cursor = RichViewEdit1->textCursor();
    cursor.insertTable(rows, columns, format); // the cursor moves into the first cell
    // textCursor() returned a copy, so the moved cursor must be set on the editor for typing to
    // start in the first cell.
    RichViewEdit1->setTextCursor(cursor);
}

// The new row goes below the cursor's: from row 1 it is inserted at index 2. Outside a table
// nothing happens, as with the other row and column tools.
void TfrmRVSimpleEditor::InsertRow()
{
    if (CellAt at = CurrentCell(*RichViewEdit1); at.table != nullptr) {
        at.table->insertRows(at.cell.row() + 1, 1);
    }
}

// Inserts to the right of the cursor's column, by the same index rule as InsertRow.
void TfrmRVSimpleEditor::InsertColumn()
{
    if (CellAt at = CurrentCell(*RichViewEdit1); at.table != nullptr) {
        at.table->insertColumns(at.cell.column() + 1, 1);
    }
}

// Removes the cursor's row only, even when several are selected. If it is the table's sole row, Qt
// removes the whole table.
void TfrmRVSimpleEditor::DeleteRow()
{
    if (CellAt at = CurrentCell(*RichViewEdit1); at.table != nullptr) {
        at.table->removeRows(at.cell.row(), 1);
    }
}

void TfrmRVSimpleEditor::DeleteColumn()
{
    if (CellAt at = CurrentCell(*RichViewEdit1); at.table != nullptr) {
        at.table->removeColumns(at.cell.column(), 1);
    }
}

// Passes the whole cursor, because Qt takes the cells to merge from its selection; a selection
// that stays inside one cell merges nothing.
void TfrmRVSimpleEditor::MergeCells()
{
    QTextCursor cursor = RichViewEdit1->textCursor();
    if (QTextTable* table = cursor.currentTable()) {
        table->mergeCells(cursor);
    }
}

void TfrmRVSimpleEditor::SplitCell()
{
    if (CellAt at = CurrentCell(*RichViewEdit1); at.table != nullptr) {
        // A span of 1 by 1 undoes a merge: the cell shrinks to its first position and the others
        // become cells again. A cell that was never merged stays unchanged.
        at.table->splitCell(at.cell.row(), at.cell.column(), 1, 1);
    }
}

bool TfrmRVSimpleEditor::InsertLink(const QString& address)
{
    const QUrl url = AddressOfWord(address.trimmed());
    if (!IsSafeLink(url)) {
        return false;
    }
    QTextCursor cursor = RichViewEdit1->textCursor();
    const QTextCharFormat format = LinkFormat(url);
    if (cursor.hasSelection()) {
        cursor.mergeCharFormat(format);
    } else {
        cursor.insertText(address.trimmed(), format);
    }
    return true;
}

// Checks the scheme again although InsertLink did, since links can also arrive with the loaded
// HTML or a paste. Returns true only when the link was passed to openLink_.
bool TfrmRVSimpleEditor::FollowLinkAt(const QPoint& viewportPosition)
{
    const QString anchor = RichViewEdit1->anchorAt(viewportPosition);
    const QUrl url(anchor, QUrl::StrictMode);
    if (anchor.isEmpty() || !IsSafeLink(url)) {
        return false;
    }
    openLink_(url);
    return true;
}

TfrmRVSimpleEditor::ParagraphProperties TfrmRVSimpleEditor::CurrentParagraph() const
{
    const QTextBlockFormat format = RichViewEdit1->textCursor().blockFormat();
    ParagraphProperties properties;
    properties.Alignment = HorizontalPart(format.alignment());
    properties.LeftIndent = format.leftMargin();
    properties.RightIndent = format.rightMargin();
    properties.FirstLineIndent = format.textIndent();
    properties.SpaceBefore = format.topMargin();
    properties.SpaceAfter = format.bottomMargin();
    // Only a proportional line height is a percentage the form can show. With another type,
    // LineHeight keeps the initial value of the structure.
    if (format.lineHeightType() == QTextBlockFormat::ProportionalHeight) {
        properties.LineHeight = static_cast<int>(format.lineHeight());
    }
    return properties;
}

// Merges into the paragraphs the selection touches, so properties not set here, such as the fill
// colour or the indent level, survive. The line height is written as a percentage whatever its
// type was before.
void TfrmRVSimpleEditor::ApplyParagraph(const ParagraphProperties& properties)
{
    QTextBlockFormat format;
    format.setAlignment(properties.Alignment);
    format.setLeftMargin(properties.LeftIndent);
    format.setRightMargin(properties.RightIndent);
    format.setTextIndent(properties.FirstLineIndent);
    format.setTopMargin(properties.SpaceBefore);
    format.setBottomMargin(properties.SpaceAfter);
    format.setLineHeight(properties.LineHeight, QTextBlockFormat::ProportionalHeight);
    RichViewEdit1->textCursor().mergeBlockFormat(format);
}

// Fills table cells when the cursor is in a table and paragraphs otherwise. Each format is read,
// changed and set back rather than merged, because a merge cannot remove a property and an invalid
// colour has to do just that.
void TfrmRVSimpleEditor::ApplyFillColour(const QColor& colour)
{
    QTextCursor cursor = RichViewEdit1->textCursor();
    if (QTextTable* table = cursor.currentTable()) {
        int firstRow = -1;
        int rows = -1;
        int firstColumn = -1;
        int columns = -1;
        cursor.selectedTableCells(&firstRow, &rows, &firstColumn, &columns);
        // The counts stay at -1 when the selection does not span cells, so the cell under the
        // cursor is used alone. With 2 rows and 3 columns selected from row 1, column 0, the loops
        // fill rows 1 to 2 and columns 0 to 2, six cells in all.
        if (rows < 0) {
            const QTextTableCell cell = table->cellAt(cursor);
            firstRow = cell.row();
            firstColumn = cell.column();
            rows = columns = 1;
        }
        for (int row = firstRow; row < firstRow + rows; ++row) {
            for (int column = firstColumn; column < firstColumn + columns; ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                QTextCharFormat format = cell.format();
                SetColour(format, QTextFormat::BackgroundBrush, colour);
                cell.setFormat(format);
            }
        }
        return;
    }
    const QTextBlock last = RichViewEdit1->document()->findBlock(cursor.selectionEnd());
    for (QTextBlock block = RichViewEdit1->document()->findBlock(cursor.selectionStart()); block.isValid();
         block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        SetColour(format, QTextFormat::BackgroundBrush, colour);
        QTextCursor(block).setBlockFormat(format);
        // Tested after the fill so that the last paragraph is included; without a selection, first
        // and last are the same block and one pass is made.
        if (block == last) {
            break;
        }
    }
}

std::optional<TfrmRVSimpleEditor::TableProperties> TfrmRVSimpleEditor::CurrentTableProperties() const
{
    const QTextTable* table = RichViewEdit1->textCursor().currentTable();
    if (table == nullptr) {
        return std::nullopt;
    }
    const QTextTableFormat format = table->format();
    TableProperties properties;
    properties.Border = format.border();
    properties.BorderColour = ColourOf(format, QTextFormat::FrameBorderBrush);
    properties.CellPadding = format.cellPadding();
    properties.CellSpacing = format.cellSpacing();
    const QTextLength width = format.width();
    // 0 stands for a width that is not a percentage, whether automatic or fixed.
    properties.WidthPercent =
        width.type() == QTextLength::PercentageLength ? static_cast<int>(width.rawValue()) : 0;
    properties.Alignment = HorizontalPart(format.alignment());
    properties.Background = ColourOf(format, QTextFormat::BackgroundBrush);
    return properties;
}

bool TfrmRVSimpleEditor::ApplyTableProperties(const TableProperties& properties)
{
    QTextTable* table = RichViewEdit1->textCursor().currentTable();
    if (table == nullptr) {
        return false;
    }
    // Starts from the table's present format so that settings the form does not offer are kept.
    QTextTableFormat format = table->format();
    format.setBorder(properties.Border);
    SetColour(format, QTextFormat::FrameBorderBrush, properties.BorderColour);
    format.setCellPadding(properties.CellPadding);
    format.setCellSpacing(properties.CellSpacing);
    // The reverse of the reading rule: 0 becomes a default QTextLength, the automatic width, and
    // 40 becomes 40 percent.
    format.setWidth(properties.WidthPercent > 0
                        ? QTextLength(QTextLength::PercentageLength, properties.WidthPercent)
                        : QTextLength());
    format.setAlignment(properties.Alignment);
    SetColour(format, QTextFormat::BackgroundBrush, properties.Background);
    table->setFormat(format);
    return true;
}

// Encodes the picture as PNG into its own address, so that the HTML carries it without a separate
// file. The image is also registered at once, since the document would otherwise have nothing to
// draw under that address.
void TfrmRVSimpleEditor::InsertPicture(const QImage& picture)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QString address = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
    RichViewEdit1->document()->addResource(QTextDocument::ImageResource, QUrl(address), picture);
    QTextImageFormat format;
    format.setName(address);
    // The size is stored explicitly, which lets CurrentPicture read real dimensions and
    // ApplyPicture change them without touching the image data.
    format.setWidth(picture.width());
    format.setHeight(picture.height());
    RichViewEdit1->textCursor().insertImage(format);
}

void TfrmRVSimpleEditor::InsertPictureFile(const std::string& fileName)
{
    // Made absolute first, because a bare name such as "photo.png" has an empty parent path and
    // the folder provider needs a directory.
    const std::filesystem::path path = std::filesystem::absolute(fileName);
    foundation::TDiskFileProvider folder(path.parent_path().string());
    QImage picture;
    FileToPicture(folder, path.filename().string(), picture);
    // An image that is still null after loading is reported as an Error, which ChoosePicture
    // catches and shows; nothing has been inserted by then.
    if (picture.isNull()) {
        throw foundation::Error("Le fichier \"" + fileName + "\" est introuvable");
    }
    InsertPicture(picture);
}

std::optional<TfrmRVSimpleEditor::PictureProperties> TfrmRVSimpleEditor::CurrentPicture() const
{
    const std::optional<QTextCursor> cursor = CurrentPictureCursor(*RichViewEdit1);
    if (!cursor) {
        return std::nullopt;
    }
    const QTextImageFormat format = cursor->charFormat().toImageFormat();
    // A picture whose HTML gives no size reads as 0 here; the form then raises it to its minimum
    // of 1.
    return PictureProperties{static_cast<int>(format.width()), static_cast<int>(format.height())};
}

// Changes the displayed size only: the format is copied from the picture itself, so its address
// stays. Returns false when there is no picture at the cursor.
bool TfrmRVSimpleEditor::ApplyPicture(const PictureProperties& properties)
{
    std::optional<QTextCursor> cursor = CurrentPictureCursor(*RichViewEdit1);
    if (!cursor) {
        return false;
    }
    QTextImageFormat format = cursor->charFormat().toImageFormat();
    format.setWidth(properties.Width);
    format.setHeight(properties.Height);
    cursor->setCharFormat(format);
    return true;
}

// Links the word just before the cursor. Text that already is a link is left alone, so a second
// separator does not format it again.
void TfrmRVSimpleEditor::LinkTypedAddress()
{
    QTextCursor cursor = RichViewEdit1->textCursor();
    if (cursor.hasSelection() || cursor.charFormat().isAnchor()) {
        return;
    }
    const QString before = cursor.block().text().left(cursor.positionInBlock());
    const auto start = before.lastIndexOf(QRegularExpression(QStringLiteral("\\s"))) + 1;
    const QString word = before.mid(start);
    const QUrl url = AddressOfWord(word);
    if (!IsSafeLink(url)) {
        return;
    }
    QTextCursor link = cursor;
    // The start counts from the beginning of the block, so the block's own position is added to
    // get one in the document. The anchor stays at the cursor, which selects the word backwards.
    link.setPosition(cursor.block().position() + static_cast<int>(start), QTextCursor::KeepAnchor);
    link.mergeCharFormat(LinkFormat(url));
    // What is typed next is plain text again.
    QTextCharFormat plain = cursor.charFormat();
    // The cursor now follows linked text and would pass that format on, so each property set by
    // LinkFormat is taken off again.
    plain.setAnchor(false);
    plain.setAnchorHref(QString());
    plain.clearForeground();
    plain.setFontUnderline(false);
    RichViewEdit1->setCurrentCharFormat(plain);
}

// Observes events and consumes none itself: they go on to the base class, so the editor still
// inserts the key or places the cursor.
bool TfrmRVSimpleEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The tools work on the editor's cursor: they are offered while the editor has the focus.
    if (watched == RichViewEdit1 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Queued so that UpdateTools reads hasFocus() once the focus change is over rather than in
        // the middle of it.
        QMetaObject::invokeMethod(this, &TfrmRVSimpleEditor::UpdateTools, Qt::QueuedConnection);
    }
    if (watched == RichViewEdit1 && event->type() == QEvent::KeyPress && !FReadOnly &&
        EndsTypedAddress(*static_cast<QKeyEvent*>(event))) {
        LinkTypedAddress();
    }
    if (watched == RichViewEdit1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A release that ends a selection by dragging must not open the link beneath it, so only a
        // click without a selection counts.
        if (mouse->button() == Qt::LeftButton && !RichViewEdit1->textCursor().hasSelection()) {
            FollowLinkAt(mouse->position().toPoint());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmRVSimpleEditor::ChooseTableSize()
{
    FormDialog form(this, QStringLiteral("Insérer un tableau"));
    const QSpinBox* rows = form.AddNumber(QStringLiteral("Lignes"), "Rows", 2, 1, kMaxTableSize);
    const QSpinBox* columns = form.AddNumber(QStringLiteral("Colonnes"), "Columns", 2, 1, kMaxTableSize);
    if (form.Exec()) {
        InsertTable(rows->value(), columns->value());
    }
}

void TfrmRVSimpleEditor::ChooseLink()
{
    bool chosen = false;
    const QString address =
        QInputDialog::getText(this, QStringLiteral("Lien hypertexte"), QStringLiteral("Adresse"),
                              QLineEdit::Normal, QString(), &chosen);
    // An empty entry is ignored without a word; only an address refused by InsertLink brings up
    // the warning.
    if (chosen && !address.isEmpty() && !InsertLink(address)) {
        QMessageBox::warning(this, QStringLiteral("Lien hypertexte"),
                             QStringLiteral("Adresse non autorisée : ") + address);
    }
}

void TfrmRVSimpleEditor::ChooseParagraph()
{
    const ParagraphProperties current = CurrentParagraph();
    FormDialog form(this, QStringLiteral("Paragraphe"));
    const QComboBox* alignment =
        form.AddAlignment(QStringLiteral("Alignement"), "Alignment", current.Alignment, kAlignments.size());
    const QDoubleSpinBox* left =
        form.AddLength(QStringLiteral("Retrait à gauche"), "LeftIndent", current.LeftIndent);
    const QDoubleSpinBox* right =
        form.AddLength(QStringLiteral("Retrait à droite"), "RightIndent", current.RightIndent);
    // The only length that may be negative, which gives a hanging indent where the first line
    // starts left of the others.
    const QDoubleSpinBox* firstLine = form.AddLength(QStringLiteral("Retrait de première ligne"),
                                                     "FirstLineIndent", current.FirstLineIndent, -kMaxLength);
    const QDoubleSpinBox* before =
        form.AddLength(QStringLiteral("Espace avant"), "SpaceBefore", current.SpaceBefore);
    const QDoubleSpinBox* after =
        form.AddLength(QStringLiteral("Espace après"), "SpaceAfter", current.SpaceAfter);
    const QSpinBox* lineHeight =
        form.AddNumber(QStringLiteral("Interligne (%)"), "LineHeight", current.LineHeight, 50, 500);
    if (form.Exec()) {
        // The values are matched to ParagraphProperties by position, so their order must follow
        // the order of its fields.
        ApplyParagraph({AlignmentIn(*alignment), left->value(), right->value(), firstLine->value(),
                        before->value(), after->value(), lineHeight->value()});
    }
}

void TfrmRVSimpleEditor::ChooseFillColour()
{
    const QTextCursor cursor = RichViewEdit1->textCursor();
    const QTextTable* table = cursor.currentTable();
    // Looks where ApplyFillColour will write: the cell in a table, the paragraph elsewhere. White
    // is proposed when there is no fill yet.
    const QColor current = table != nullptr
                               ? ColourOf(table->cellAt(cursor).format(), QTextFormat::BackgroundBrush)
                               : ColourOf(cursor.blockFormat(), QTextFormat::BackgroundBrush);
    const QColor colour = QColorDialog::getColor(current.isValid() ? current : QColor(Qt::white), this,
                                                 QStringLiteral("Couleur de remplissage"));
    // A cancelled chooser gives an invalid colour, which ApplyFillColour would take as an order to
    // remove the fill, so it must be stopped here.
    if (colour.isValid()) {
        ApplyFillColour(colour);
    }
}

void TfrmRVSimpleEditor::ChooseTableProperties()
{
    const std::optional<TableProperties> current = CurrentTableProperties();
    if (!current) {
        return;
    }
    FormDialog form(this, QStringLiteral("Propriétés du tableau"));
    const QDoubleSpinBox* border = form.AddLength(QStringLiteral("Bordure"), "Border", current->Border);
    const ColourButton* borderColour =
        form.AddColour(QStringLiteral("Couleur de la bordure"), "BorderColour", current->BorderColour);
    const QDoubleSpinBox* padding =
        form.AddLength(QStringLiteral("Marge des cellules"), "CellPadding", current->CellPadding);
    const QDoubleSpinBox* spacing =
        form.AddLength(QStringLiteral("Espace entre les cellules"), "CellSpacing", current->CellSpacing);
    const QSpinBox* width = form.AddNumber(QStringLiteral("Largeur (% , 0 : automatique)"), "WidthPercent",
                                           current->WidthPercent, 0, 100);
    // One choice fewer than in the paragraph form: the last alignment, justified, is not offered.
    const QComboBox* alignment = form.AddAlignment(QStringLiteral("Alignement"), "Alignment",
                                                   current->Alignment, kAlignments.size() - 1);
    const ColourButton* background =
        form.AddColour(QStringLiteral("Couleur de fond"), "Background", current->Background);
    if (form.Exec()) {
        // Matched by position to the fields of TableProperties, as in ChooseParagraph.
        ApplyTableProperties({border->value(), borderColour->Colour(), padding->value(), spacing->value(),
                              width->value(), AlignmentIn(*alignment), background->Colour()});
    }
}

void TfrmRVSimpleEditor::ChoosePicture()
{
    foundation::FileChoiceRequest request;
    request.title = "Insérer une image";
    request.filter = "Images|*.png;*.jpg;*.jpeg;*.bmp;*.gif";
    const std::optional<std::string> fileName = foundation::Interaction().ChooseFile(request);
    if (!fileName) {
        return;
    }
    // Failures to load arrive as foundation::Error and end in a message, so the dialog and its
    // text stay open.
    try {
        InsertPictureFile(*fileName);
    } catch (const foundation::Error& e) {
        foundation::Interaction().MessageDialog({e.what(), foundation::DialogType::Error});
    }
}

void TfrmRVSimpleEditor::ChoosePictureProperties()
{
    const std::optional<PictureProperties> current = CurrentPicture();
    if (!current) {
        return;
    }
    FormDialog form(this, QStringLiteral("Propriétés de l'image"));
    const QSpinBox* width =
        form.AddNumber(QStringLiteral("Largeur"), "Width", current->Width, 1, kMaxPictureSide);
    const QSpinBox* height =
        form.AddNumber(QStringLiteral("Hauteur"), "Height", current->Height, 1, kMaxPictureSide);
    // Width and height are independent fields, so the proportions are not kept when only one is
    // changed.
    if (form.Exec()) {
        ApplyPicture({width->value(), height->value()});
    }
}

// A picture has priority, so one inside a table cell opens the picture form; the table form
// appears when no picture is at the cursor, and outside a table nothing opens.
void TfrmRVSimpleEditor::ChooseObjectProperties()
{
    if (CurrentPicture()) {
        ChoosePictureProperties();
    } else {
        ChooseTableProperties();
    }
}

} // namespace ardela::ui
