#pragma once

#include <QDialog>
#include <QUrl>

#include <functional>

class QAction;
class QComboBox;
class QFontComboBox;
class QPushButton;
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

    explicit TfrmRVSimpleEditor(QWidget* AOwner = nullptr);

    // Edits the document of RV; true when the user confirmed and RV took the document back.
    // An editable RV that is read-only refuses the change: false, and no dialog. A non-empty
    // `Style` is the style sheet the document is shown with.
    static bool Edit(QWidget* AOwner, QTextEdit* RV, const QString& Style = {});

    static bool IsSafeLink(const QUrl& url);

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildToolBar();
    QAction* AddTool(const QString& text, const std::function<void()>& run);
    void UpdateTools();
    void LinkTypedAddress();
    void ChooseTableSize();
    void ChooseLink();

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
