#pragma once

#include <QDialog>
#include <QPixmap>

#include <string>

class QListWidget;
class QPushButton;

namespace ardela::foundation {
class TFileProvider;
}

namespace ardela::ui {

// The dialog that edits the value list of a drop-down list field: the values in display order,
// moved, added and removed, drawn over the list's image when it has one.
class TEditEnum : public QDialog {
    Q_OBJECT
public:
    explicit TEditEnum(QWidget* parent = nullptr);

    // The list as `Memo` stores it: the image line (a blank for none) first.
    std::string Value() const;
    void SetValue(const std::string& value);
    const std::string& CheminRessources() const { return FCheminRessources; }
    void SetCheminRessources(const std::string& value) { FCheminRessources = value; }
    foundation::TFileProvider* FileProvider() const { return FFileProvider; }
    void SetFileProvider(foundation::TFileProvider* value) { FFileProvider = value; }
    bool Modified() const { return FModified; }
    const QPixmap& Picture() const { return FPicture; }

    void MonterClick();
    void DescendreClick();
    void AjouterClick();
    void SupprimerClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Echange(int ecart);
    void MiseAJour();

    bool FModified = false;
    std::string FImage;
    foundation::TFileProvider* FFileProvider = nullptr;
    std::string FCheminRessources;
    QPixmap FPicture;
    QListWidget* valeurs_;
    QPushButton* monter_;
    QPushButton* descendre_;
    QPushButton* supprimer_;
};

} // namespace ardela::ui
