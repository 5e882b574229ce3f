#pragma once

#include <QDialog>

#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

namespace ardela::ui {

// What the about box tells of the open base.
struct AboutBaseInfo {
    int TypeBase = -1;
    std::string AdresseServeur; // the server address of the base's REST client
};

// The about box: the program's versions and, on a second tab, the open base.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(std::optional<AboutBaseInfo> base, QWidget* parent = nullptr);

    // Shows the box modally; without an open base the information tab stays empty.
    static void Execute(std::optional<AboutBaseInfo> base, QWidget* parent = nullptr);

    QTabWidget* pgc1 = nullptr;
    QWidget* ts1 = nullptr;
    QWidget* ts2 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Product = nullptr;
    QLabel* Version1 = nullptr;
    QLabel* Version2 = nullptr;
    QPlainTextEdit* mmoInfo = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ts2Show();

    std::optional<AboutBaseInfo> fBase;
};

} // namespace ardela::ui
