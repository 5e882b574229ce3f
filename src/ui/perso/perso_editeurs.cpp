/*
 * Binds Qt input widgets to one field of a dataset. DBLienChamp registers with the dataset as a
 * data link, reads the current cell through Valeur and writes it through Ecrit, while the editors
 * supply Affiche to show the value. Input by the user arrives as a Qt signal and goes to Ecrit
 * inside RunHandler; notices from the dataset come back through the link to Affiche. Two flags
 * break the loop between both directions: ecriture_ holds back the echo of a write, and
 * affichage_, in editors whose signal also fires on changes made by code, keeps a display from
 * being written to the field.
 */
#include "ui/perso/perso_editeurs.h"

#include "foundation/core/date_time.h"
#include "foundation/core/scope_guard.h"
#include "foundation/messages/gestion_erreur.h"
#include "ui/foundation/run_handler.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStylePainter>

#include <algorithm>

namespace ardela::ui {

namespace {

// Serves both as the initial minimum of DBDateEdit, where the blank is shown, and as the limit up
// to which a stored date counts as none.
const QDate kDateVide(1890, 1, 1);

QString Texte(const foundation::Value& valeur)
{
    return valeur.HoldsNoValue() ? QString() : QString::fromStdString(valeur.ToText());
}

} // namespace

QSize DelegueBandes::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), option.fontMetrics.height() + 4};
}

// The base class paints nothing here, so background, text colour, picture, text and focus frame
// are all drawn by hand. The picture is fetched through image_ at each paint, which makes a
// replaced picture show without telling the delegate.
void DelegueBandes::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const
{
    const bool choisi = (option.state & QStyle::State_Selected) != 0;
    painter->fillRect(option.rect, option.palette.brush(choisi ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(choisi ? QPalette::HighlightedText : QPalette::Text));
    int x = 4;
    const QPixmap& image = image_();
    const int nombre = index.model()->rowCount(index.parent());
    if (!image.isNull() && nombre > 0) {
        // With 4 items and a picture 102 pixels high a band is 25 pixels, item 2 takes rows 50 to
        // 74, and the last 2 rows stay unused. The test on the count above prevents a division by
        // zero.
        const int bande = image.height() / nombre;
        painter->drawPixmap(QRect(option.rect.left(), option.rect.top(), 52, option.rect.height()), image,
                            QRect(0, bande * index.row(), image.width(), bande));
        x = 54;
    }
    painter->drawText(option.rect.adjusted(x, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      index.data(Qt::DisplayRole).toString());
    if ((option.state & QStyle::State_HasFocus) != 0 && option.widget != nullptr) {
        QStyleOptionFocusRect focus;
        focus.rect = option.rect;
        focus.state = option.state;
        option.widget->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter);
    }
}

// The dataset keeps a reference to this link, so it must be withdrawn before the link dies. When
// the dataset went first, DataSetDestroyed has already cleared the pointer.
DBLienChamp::~DBLienChamp()
{
    if (dataSet_ != nullptr) {
        dataSet_->RemoveDataLink(*this);
    }
}

void DBLienChamp::SetDataSource(data::TQDCustomDataSet* value)
{
    // Binding the same dataset again would otherwise withdraw and register the link for nothing.
    if (value == dataSet_) {
        return;
    }
    if (dataSet_ != nullptr) {
        dataSet_->RemoveDataLink(*this);
    }
    dataSet_ = value;
    if (dataSet_ != nullptr) {
        dataSet_->AddDataLink(*this);
    }
    Affiche();
}

void DBLienChamp::SetDataField(const std::string& value)
{
    dataField_ = value;
    Affiche();
}

foundation::Value DBLienChamp::Valeur() const
{
    if (dataSet_ == nullptr || !dataSet_->Active()) {
        return foundation::Value::Null();
    }
    const int field = dataSet_->FindField(dataField_);
    return field < 0 ? foundation::Value::Null() : dataSet_->Cell(field);
}

// The refusals come before any change, so false means that the row is untouched. A dataset in
// browse state is put into edit first; one already in edit or insert takes the value directly.
bool DBLienChamp::Ecrit(const foundation::Value& valeur)
{
    if (dataSet_ == nullptr || !dataSet_->Active() || !dataSet_->GetCanModify()) {
        return false;
    }
    const int field = dataSet_->FindField(dataField_);
    if (field < 0) {
        return false;
    }
    // Raised before Edit and SetCell because both can notify this link; DataChanged would then
    // show the field again under the person's typing.
    ecriture_ = true;
    {
        // Runs when Edit or SetCell throws: the editor goes back to the stored value instead of
        // keeping the refused entry. The flag must fall before Affiche, since DBComboTexte leaves
        // its text alone while Ecriture() is true.
        foundation::ScopeGuard annule([&] {
            ecriture_ = false;
            Affiche();
        });
        if (dataSet_->State() == data::TDataSetState::dsBrowse) {
            dataSet_->Edit();
        }
        dataSet_->SetCell(field, valeur);
        annule.Dismiss();
    }
    ecriture_ = false;
    return true;
}

// Unlike DataChanged, this shows the field even during a write; DBComboTexte tests Ecriture()
// itself for that reason.
void DBLienChamp::ActiveChanged(data::TQDCustomDataSet& /*dataSet*/)
{
    Affiche();
}

void DBLienChamp::DataChanged(data::TQDCustomDataSet& /*dataSet*/, int /*field*/)
{
    if (!ecriture_) {
        Affiche();
    }
}

void DBLienChamp::DataSetDestroyed(data::TQDCustomDataSet& /*dataSet*/)
{
    // Cleared first, so that Affiche finds no dataset and shows an empty field instead of reading
    // one being destroyed.
    dataSet_ = nullptr;
    Affiche();
}

DBLineEdit::DBLineEdit(QWidget* parent) : QLineEdit(parent)
{
    // textEdited fires for the person's typing but not for setText, so Affiche needs no flag here.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& texte) {
        RunHandler([&] { Ecrit(foundation::Value(texte.toStdString())); });
    });
}

void DBLineEdit::Affiche()
{
    setText(Texte(Valeur()));
}

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent)
{
    // textChanged also fires for setPlainText, hence the flag: without it, moving to another row
    // would write the shown text back.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!affichage_) {
            RunHandler([this] { Ecrit(foundation::Value(toPlainText().toStdString())); });
        }
    });
}

void DBMemo::Affiche()
{
    affichage_ = true;
    setPlainText(Texte(Valeur()));
    affichage_ = false;
}

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent)
{
    // clicked does not fire for setChecked. Coche follows the attempt to write, whether or not
    // Ecrit accepted the value.
    connect(this, &QCheckBox::clicked, this, [this](bool coche) {
        RunHandler([&] { Ecrit(foundation::Value(coche)); });
        emit Coche();
    });
}

void DBCheckBox::Affiche()
{
    setChecked(Valeur().ToBooleanOr(false));
}

DBDateEdit::DBDateEdit(QWidget* parent) : QDateEdit(parent)
{
    setDisplayFormat("dd/MM/yyyy");
    setMinimumDate(kDateVide);
    // Qt shows this text in place of the minimum date. It is a blank because an empty text would
    // switch the feature off.
    setSpecialValueText(" ");
    setCalendarPopup(true);
    // Mouse events on the text reach the inner line edit, not this widget, so eventFilter has to
    // watch it.
    lineEdit()->installEventFilter(this);
    connect(this, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (affichage_) {
            return;
        }
        RunHandler([&] {
            // The minimum date stands for no date, wherever SetPlage has put it.
            Ecrit(date <= minimumDate()
                      ? foundation::Value::Null()
                      : foundation::Value(foundation::EncodeDate(date.year(), date.month(), date.day())));
        });
    });
}

void DBDateEdit::SetBouton(bool visible)
{
    setCalendarPopup(visible);
    setButtonSymbols(visible ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
}

// The minimum is set one day before Debut to keep a place for the blank: for 1 January to 31
// December 2024, 31 December 2023 is the blank. Changing the range can move the shown date, so
// affichage_ keeps that move out of the field.
void DBDateEdit::SetPlage(foundation::TDateTime Debut, foundation::TDateTime Fin)
{
    const auto jour = [](foundation::TDateTime date) {
        const foundation::DateParts d = foundation::DecodeDate(date);
        return QDate(d.Year, d.Month, d.Day);
    };
    affichage_ = true;
    setDateRange(jour(Debut).addDays(-1), jour(Fin));
    affichage_ = false;
    plage_ = true;
    Affiche();
}

void DBDateEdit::focusInEvent(QFocusEvent* event)
{
    const auto* dataSet = DataSource();
    const bool edition = dataSet != nullptr && (dataSet->State() == data::TDataSetState::dsEdit ||
                                                dataSet->State() == data::TDataSetState::dsInsert);
    // the blank takes no typed digit: the person starts from today instead, before the entry
    // selects a section of its text (setting the date later would drop that selection)
    clicVide_ = Vide();
    // This setDate runs without affichage_, so the proposed date is written to the field as if
    // typed. With a range ending on 31 December 2024 and a later today, the clamp proposes 31
    // December 2024; it requires Debut not to be after Fin.
    if (plage_ && edition && isEnabled() && Vide()) {
        setDate(std::clamp(QDate::currentDate(), minimumDate().addDays(1), maximumDate()));
    }
    premierClic_ = event->reason() == Qt::MouseFocusReason;
    QDateEdit::focusInEvent(event);
}

void DBDateEdit::keyPressEvent(QKeyEvent* event)
{
    // a full section moves on to the next one by itself: the separator typed after it would
    // move once more, over the section the person is about to type
    const QString texte = event->text();
    const bool separateur = texte.size() == 1 && (texte[0].isPunct() || texte[0].isSpace());
    if (separateur && avanceSeule_) {
        // Only one separator is swallowed; a second one is handled by Qt as usual.
        avanceSeule_ = false;
        event->accept();
        return;
    }
    const QDateTimeEdit::Section avant = currentSection();
    QDateEdit::keyPressEvent(event);
    // When the day is typed as "05", the 5 moves the entry to the month and raises the flag, so a
    // "/" that follows is dropped and the month stays selected. A key that is not a digit lowers
    // the flag.
    avanceSeule_ = texte.size() == 1 && texte[0].isDigit() && currentSection() != avant;
}

void DBDateEdit::focusOutEvent(QFocusEvent* event)
{
    // Otherwise the first separator typed after coming back could be swallowed.
    avanceSeule_ = false;
    QDateEdit::focusOutEvent(event);
}

bool DBDateEdit::eventFilter(QObject* watched, QEvent* event)
{
    // A digit typed behind a full section is refused: the click that brings the focus selects
    // the section it hit, the day when it hit no digit or the date was blank, so that a date
    // typed whole, day first, replaces what was shown.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && premierClic_) {
        // Only the release of the click that gave the focus is treated; later clicks keep Qt's own
        // behaviour. Text already selected by that click is left as it is.
        premierClic_ = false;
        if (!lineEdit()->hasSelectedText()) {
            const bool horsTexte = lineEdit()->cursorPosition() >= lineEdit()->text().size();
            setSelectedSection(clicVide_ || horsTexte ? QDateTimeEdit::DaySection : currentSection());
        }
    }
    return QDateEdit::eventFilter(watched, event);
}

bool DBDateEdit::DateVide(const foundation::Value& valeur)
{
    if (valeur.HoldsNoValue()) {
        return true;
    }
    const foundation::TDateTime date = valeur.ToDateTimeOr(foundation::kNoDate);
    // The limit is inclusive and does not follow SetPlage: a range changes which day shows the
    // blank, not which stored dates count as empty.
    return date <= foundation::EncodeDate(kDateVide.year(), kDateVide.month(), kDateVide.day());
}

void DBDateEdit::Affiche()
{
    // setDate emits dateChanged, which would write the shown date, or Null for the blank, into the
    // field.
    affichage_ = true;
    const foundation::Value valeur = Valeur();
    if (DateVide(valeur)) {
        setDate(minimumDate());
    } else {
        const foundation::DateParts jour = foundation::DecodeDate(valeur.ToDateTime());
        setDate(QDate(jour.Year, jour.Month, jour.Day));
    }
    affichage_ = false;
}

DBComboTexte::DBComboTexte(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // editTextChanged covers typing and a choice from the list alike, but also changes made by
    // code, hence the flag.
    connect(this, &QComboBox::editTextChanged, this, [this](const QString& texte) {
        if (!affichage_) {
            RunHandler([&] { Ecrit(foundation::Value(texte.toStdString())); });
        }
    });
}

void DBComboTexte::SetItems(const std::vector<std::string>& items)
{
    // Clearing and filling the list changes the edit text; the flag keeps that out of the field,
    // and Affiche then restores the field's own text.
    affichage_ = true;
    clear();
    for (const auto& item : items) {
        addItem(QString::fromStdString(item));
    }
    affichage_ = false;
    Affiche();
}

int DBComboTexte::LongueurMax() const
{
    const auto* dataSet = DataSource();
    const int champ = dataSet != nullptr ? dataSet->FindField(DataField()) : -1;
    return champ >= 0 ? dataSet->FieldDefs()[static_cast<std::size_t>(champ)].Size : 0;
}

void DBComboTexte::Affiche()
{
    affichage_ = true;
    const int longueur = LongueurMax();
    // 32767 is Qt's usual limit for a line edit. Set on each display, under the flag because
    // shortening the limit can cut the text.
    lineEdit()->setMaxLength(longueur > 0 ? longueur : 32767);
    // During a write the text is already what the person typed, and setting it again would move
    // the cursor.
    if (!Ecriture()) {
        setEditText(Texte(Valeur()));
    }
    affichage_ = false;
}

TMDBComboBox::TMDBComboBox(QWidget* parent) : QComboBox(parent)
{
    // The callback returns the member itself, so the delegate follows a later SetPicture or
    // SetImage.
    setItemDelegate(new DelegueBandes(this, [this]() -> const QPixmap& { return FPicture; }));
    connect(this, &QComboBox::activated, this, [this](int index) {
        RunHandler([&] { Ecrit(foundation::Value(itemText(index).toStdString())); });
        emit Change();
    });
}

QPixmap& TMDBComboBox::Picture()
{
    return FPicture;
}

void TMDBComboBox::SetImage(const QString& fileName)
{
    // Emptied first, so a missing file does not leave the previous picture in place.
    FPicture = QPixmap();
    if (QFileInfo::exists(fileName)) {
        FPicture.load(fileName);
    }
}

void TMDBComboBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Period) {
        bool ecrit = false;
        RunHandler([&] { ecrit = Ecrit(foundation::Value::Null()); });
        // The echo of the write was held back, so the selection is cleared here. Change is emitted
        // only when Null was really written; ecrit stays false on a refusal.
        if (ecrit) {
            Affiche();
            emit Change();
        }
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TMDBComboBox::paintEvent(QPaintEvent* /*event*/)
{
    // The edit part shows the field's text itself, in italics, whatever the items hold.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const foundation::Value valeur = Valeur();
    if (!valeur.HoldsNoValue()) {
        QFont italique = font();
        italique.setItalic(true);
        painter.setFont(italique);
        const QRect zone =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        painter.drawText(zone.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, Texte(valeur));
    }
}

void TMDBComboBox::Affiche()
{
    const foundation::Value valeur = Valeur();
    // findText returns -1 for a text outside the list, which deselects everything; paintEvent
    // still shows that text from the field.
    setCurrentIndex(valeur.HoldsNoValue() ? -1 : findText(Texte(valeur), Qt::MatchExactly));
    // The index may stay the same, as from one unlisted text to another, and would then cause no
    // repaint by itself.
    update();
}

} // namespace ardela::ui
