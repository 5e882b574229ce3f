#include "ui/widgets/frm_rv_simple_editor.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace ardela::ui {

namespace {

constexpr std::array kFontSizes{8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};
constexpr int kMaxTableSize = 100;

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

void MergeFormatOnSelection(QTextEdit& editor, const QTextCharFormat& format)
{
    QTextCursor cursor = editor.textCursor();
    if (!cursor.hasSelection()) {
        cursor.select(QTextCursor::WordUnderCursor);
    }
    cursor.mergeCharFormat(format);
    editor.mergeCurrentCharFormat(format);
}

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
    format.setIndent(std::max(0, format.indent() + by));
    cursor.setBlockFormat(format);
}

// The table under the cursor with the cursor's cell, or nothing outside a table.
struct CellAt {
    QTextTable* table = nullptr;
    QTextTableCell cell;
};

CellAt CurrentCell(QTextEdit& editor)
{
    QTextCursor cursor = editor.textCursor();
    QTextTable* table = cursor.currentTable();
    if (table == nullptr) {
        return {};
    }
    return {table, table->cellAt(cursor)};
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

    UpdateTools();
}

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
        editor.setFocus();
    });
    connect(cmbFontSize, &QComboBox::activated, this, [this, &editor](int index) {
        QTextCharFormat format;
        format.setFontPointSize(cmbFontSize->itemData(index).toInt());
        MergeFormatOnSelection(editor, format);
        editor.setFocus();
    });

    AddTool(QStringLiteral("Gras"), [&editor] {
        QTextCharFormat format;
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
    AddTool(QStringLiteral("Ligne horizontale"),
            [&editor] { editor.textCursor().insertHtml(QStringLiteral("<hr />")); });
    AddTool(QStringLiteral("Lien hypertexte"), [this] { ChooseLink(); });
    ToolBar1->addSeparator();
    QAction* insertTable = AddTool(QStringLiteral("Insérer un tableau"), [this] { ChooseTableSize(); });
    btnInsertTable = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(insertTable));
    AddTool(QStringLiteral("Insérer une ligne"), [this] { InsertRow(); });
    AddTool(QStringLiteral("Insérer une colonne"), [this] { InsertColumn(); });
    AddTool(QStringLiteral("Supprimer la ligne"), [this] { DeleteRow(); });
    AddTool(QStringLiteral("Supprimer la colonne"), [this] { DeleteColumn(); });
    AddTool(QStringLiteral("Fusionner les cellules"), [this] { MergeCells(); });
    AddTool(QStringLiteral("Scinder la cellule"), [this] { SplitCell(); });
    ToolBar1->addSeparator();
    AddTool(QStringLiteral("Couper"), [&editor] { editor.cut(); });
    AddTool(QStringLiteral("Copier"), [&editor] { editor.copy(); });
    AddTool(QStringLiteral("Coller"), [&editor] { editor.paste(); });
    AddTool(QStringLiteral("Annuler la saisie"), [&editor] { editor.undo(); });
    AddTool(QStringLiteral("Rétablir"), [&editor] { editor.redo(); });
    AddTool(QStringLiteral("Tout sélectionner"), [&editor] { editor.selectAll(); });

    RichViewEdit1->setContextMenuPolicy(Qt::ActionsContextMenu);
    RichViewEdit1->addActions(formattingTools_);
}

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
    const bool enabled = !FReadOnly && RichViewEdit1->hasFocus();
    for (QAction* action : formattingTools_) {
        action->setEnabled(enabled);
    }
}

void TfrmRVSimpleEditor::SetReadOnly(bool value)
{
    FReadOnly = value;
    ToolBar1->setVisible(!value);
    RichViewEdit1->setReadOnly(value);
    UpdateTools();
}

bool TfrmRVSimpleEditor::Edit(QWidget* AOwner, QTextEdit* RV, const QString& Style)
{
    const bool editable = qobject_cast<QTextBrowser*>(RV) == nullptr;
    if (editable && RV->isReadOnly()) {
        return false;
    }
    TfrmRVSimpleEditor dialog(AOwner);
    if (!Style.isEmpty()) {
        dialog.RichViewEdit1->document()->setDefaultStyleSheet(Style);
    }
    dialog.RichViewEdit1->setHtml(RV->toHtml());
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    RV->setHtml(dialog.RichViewEdit1->toHtml());
    if (editable) {
        RV->document()->setModified(true);
    }
    return true;
}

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
    RichViewEdit1->setTextCursor(cursor);
}

void TfrmRVSimpleEditor::InsertRow()
{
    if (CellAt at = CurrentCell(*RichViewEdit1); at.table != nullptr) {
        at.table->insertRows(at.cell.row() + 1, 1);
    }
}

void TfrmRVSimpleEditor::InsertColumn()
{
    if (CellAt at = CurrentCell(*RichViewEdit1); at.table != nullptr) {
        at.table->insertColumns(at.cell.column() + 1, 1);
    }
}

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
    link.setPosition(cursor.block().position() + static_cast<int>(start), QTextCursor::KeepAnchor);
    link.mergeCharFormat(LinkFormat(url));
    // What is typed next is plain text again.
    QTextCharFormat plain = cursor.charFormat();
    plain.setAnchor(false);
    plain.setAnchorHref(QString());
    plain.clearForeground();
    plain.setFontUnderline(false);
    RichViewEdit1->setCurrentCharFormat(plain);
}

bool TfrmRVSimpleEditor::eventFilter(QObject* watched, QEvent* event)
{
    // The tools work on the editor's cursor: they are offered while the editor has the focus.
    if (watched == RichViewEdit1 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        QMetaObject::invokeMethod(this, &TfrmRVSimpleEditor::UpdateTools, Qt::QueuedConnection);
    }
    if (watched == RichViewEdit1 && event->type() == QEvent::KeyPress && !FReadOnly &&
        EndsTypedAddress(*static_cast<QKeyEvent*>(event))) {
        LinkTypedAddress();
    }
    if (watched == RichViewEdit1->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !RichViewEdit1->textCursor().hasSelection()) {
            FollowLinkAt(mouse->position().toPoint());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmRVSimpleEditor::ChooseTableSize()
{
    QDialog sizeDialog(this);
    sizeDialog.setWindowTitle(QStringLiteral("Insérer un tableau"));
    auto* rows = new QSpinBox(&sizeDialog);
    auto* columns = new QSpinBox(&sizeDialog);
    rows->setRange(1, kMaxTableSize);
    columns->setRange(1, kMaxTableSize);
    rows->setValue(2);
    columns->setValue(2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sizeDialog);
    connect(buttons, &QDialogButtonBox::accepted, &sizeDialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &sizeDialog, &QDialog::reject);
    auto* form = new QFormLayout(&sizeDialog);
    form->addRow(QStringLiteral("Lignes"), rows);
    form->addRow(QStringLiteral("Colonnes"), columns);
    form->addRow(buttons);
    if (sizeDialog.exec() == QDialog::Accepted) {
        InsertTable(rows->value(), columns->value());
    }
}

void TfrmRVSimpleEditor::ChooseLink()
{
    bool chosen = false;
    const QString address =
        QInputDialog::getText(this, QStringLiteral("Lien hypertexte"), QStringLiteral("Adresse"),
                              QLineEdit::Normal, QString(), &chosen);
    if (chosen && !address.isEmpty() && !InsertLink(address)) {
        QMessageBox::warning(this, QStringLiteral("Lien hypertexte"),
                             QStringLiteral("Adresse non autorisée : ") + address);
    }
}

} // namespace ardela::ui
