#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QPushButton;

namespace ardela::ui {

// A modal dialog choosing one string of a list; the list also takes typing, but only an item of
// the list is an answer.
class TDialogComboBoxString : public QDialog {
    Q_OBJECT
public:
    explicit TDialogComboBoxString(QWidget* parent = nullptr);

    // The item chosen; empty on Cancel, with an empty list, or for a typed text that is no item.
    static QString Input(const QString& Caption, const QString& Libelle, const QStringList& ListeValeur);

    // The item the list shows; empty when its text is no item.
    QString ItemChoisi() const;

    QLabel* lbl1 = nullptr;
    QComboBox* cbb1 = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

} // namespace ardela::ui
