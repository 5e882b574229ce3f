#pragma once

#include "data/datasets/field_type.h"
#include "data/datasets/qd_custom_dataset.h"
#include "foundation/core/date_time.h"
#include "foundation/core/value.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>

#include <functional>
#include <string>
#include <vector>

// The data-aware editors of the panels of user-defined fields: each shows one field of a
// dataset, named as the dataset names it ("fp_…"), and writes what is typed into the current
// row, the dataset going into edit first.
namespace ardela::ui {

// Items of fixed height drawn over a picture cut into equal horizontal bands, one per item:
// item i shows band i up to x = 52 and its text at x = 54; without picture its text is at x = 4.
class DelegueBandes : public QStyledItemDelegate {
public:
    DelegueBandes(QObject* parent, std::function<const QPixmap&()> image)
        : QStyledItemDelegate(parent), image_(std::move(image))
    {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    std::function<const QPixmap&()> image_;
};

// The link of one editor to one field.
class DBLienChamp : private data::TDataLink {
public:
    DBLienChamp() = default;
    ~DBLienChamp() override;
    DBLienChamp(const DBLienChamp&) = delete;
    DBLienChamp& operator=(const DBLienChamp&) = delete;

    data::TQDCustomDataSet* DataSource() const { return dataSet_; }
    // None unbinds the editor: it then shows nothing and writes nothing.
    void SetDataSource(data::TQDCustomDataSet* value);
    const std::string& DataField() const { return dataField_; }
    void SetDataField(const std::string& value);
    // The field's value in the current row; Null when unbound or without that field.
    foundation::Value Valeur() const;

protected:
    // Shows the field's value again.
    virtual void Affiche() = 0;
    // Writes into the current row; false when unbound or when the dataset cannot be edited.
    bool Ecrit(const foundation::Value& valeur);
    // True while the editor itself writes, so that the echo of its change is not shown back.
    bool Ecriture() const { return ecriture_; }

private:
    void ActiveChanged(data::TQDCustomDataSet& dataSet) override;
    void DataChanged(data::TQDCustomDataSet& dataSet, int field) override;
    void DataSetDestroyed(data::TQDCustomDataSet& dataSet) override;

    data::TQDCustomDataSet* dataSet_ = nullptr;
    std::string dataField_;
    bool ecriture_ = false;
};

// A text line.
class DBLineEdit : public QLineEdit, public DBLienChamp {
    Q_OBJECT
public:
    explicit DBLineEdit(QWidget* parent = nullptr);
    DBLineEdit(const DBLineEdit&) = delete;
    DBLineEdit& operator=(const DBLineEdit&) = delete;

private:
    void Affiche() override;
};

// A text zone.
class DBMemo : public QPlainTextEdit, public DBLienChamp {
    Q_OBJECT
public:
    explicit DBMemo(QWidget* parent = nullptr);
    DBMemo(const DBMemo&) = delete;
    DBMemo& operator=(const DBMemo&) = delete;

private:
    void Affiche() override;
    bool affichage_ = false;
};

// A check box without caption; `Coche` tells the panel of a click.
class DBCheckBox : public QCheckBox, public DBLienChamp {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    DBCheckBox(const DBCheckBox&) = delete;
    DBCheckBox& operator=(const DBCheckBox&) = delete;

signals:
    void Coche();

private:
    void Affiche() override;
};

// A date with four-digit years. A date not after 1 January 1890 counts as no date and is shown
// empty; choosing that blank writes Null.
class DBDateEdit : public QDateEdit, public DBLienChamp {
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget* parent = nullptr);
    DBDateEdit(const DBDateEdit&) = delete;
    DBDateEdit& operator=(const DBDateEdit&) = delete;

    // The calendar button, taken away in design mode.
    void SetBouton(bool visible);
    // Only the days from Debut to Fin can be chosen (a fiscal year); the blank stays below them,
    // and entering a blank date being edited proposes today, kept inside the days.
    void SetPlage(foundation::TDateTime Debut, foundation::TDateTime Fin);

    // The shown date is the blank one.
    bool Vide() const { return date() <= minimumDate(); }
    static bool DateVide(const foundation::Value& valeur);

protected:
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Affiche() override;
    bool affichage_ = false;
    bool plage_ = false;
    bool premierClic_ = false; // the focus came with a click not yet released
    bool clicVide_ = false;    // the date was blank when the focus came
    bool avanceSeule_ = false; // the last digit filled its section, which moved on
};

// A text field typed freely or taken from a list of usual texts; it takes no more characters
// than the field holds, read again whenever the dataset changes state.
class DBComboTexte : public QComboBox, public DBLienChamp {
    Q_OBJECT
public:
    explicit DBComboTexte(QWidget* parent = nullptr);
    DBComboTexte(const DBComboTexte&) = delete;
    DBComboTexte& operator=(const DBComboTexte&) = delete;

    void SetItems(const std::vector<std::string>& items);
    // The field's size; 0 when it sets none.
    int LongueurMax() const;

private:
    void Affiche() override;
    bool affichage_ = false;
};

// The drop-down list of a text field with a value list: its items are the lines of the list as
// stored (the first one, the image name or a blank, included); the item equal to the field's
// text is selected, none when no item is. Backspace or "." empties the field. `Change` tells
// the panel of a choice.
class TMDBComboBox : public QComboBox, public DBLienChamp {
    Q_OBJECT
public:
    explicit TMDBComboBox(QWidget* parent = nullptr);
    TMDBComboBox(const TMDBComboBox&) = delete;
    TMDBComboBox& operator=(const TMDBComboBox&) = delete;

    // Created empty on first use.
    QPixmap& Picture();
    void SetPicture(const QPixmap& value) { FPicture = value; }
    // Forgets the picture, then loads it from that disk file when it exists.
    void SetImage(const QString& fileName);

signals:
    void Change();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Affiche() override;
    QPixmap FPicture;
};

} // namespace ardela::ui
