#pragma once

#include "foundation/work/progress.h"
#include "ui/foundation/work_dialog.h"

#include <QPointer>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ardela::ui {

// The standard window of a long operation: a title, a text line and a percent bar, driven by
// its own TProgress or by any TProgressEvent.
class TFormProgress : public WorkDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 446;
    static constexpr int kShownHeight = 130;
    static constexpr int kHeightWithoutButton = 115;
    static constexpr int kHeightAroundButton = 123;

    explicit TFormProgress(QWidget* AOwner = nullptr);
    ~TFormProgress() override;

    // Made on first use: maximum 1, reporting into this window.
    foundation::TProgress& Progress();
    void ProgressEvent(int Position, int Maximum, const std::string& Msg);

    QString Titre() const;
    void SetTitre(const QString& value);
    QString Texte() const;
    void SetTexte(const QString& value);
    bool VisibleButton() const;
    void SetVisibleButton(bool value);
    bool AutoClose() const { return FAutoClose; }
    int BarPercent() const;

    // The one shared window that closes itself when a report reaches its maximum. The
    // progress is shared with the caller, so it stays valid after the window is gone (its
    // reports then go nowhere).
    static std::shared_ptr<foundation::TProgress> AutoProgress(const QString& Titre);
    static foundation::TProgressEvent AutoProgressEvent(const QString& Titre);
    static void FreeAutoProgress();
    static TFormProgress* SharedWindow();

signals:
    // The cancel button has no action of its own; a caller that shows it listens here.
    void AnnulationDemandee();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static TFormProgress& Shared(const QString& Titre);
    int FittedHeight() const;

    QLabel* TitreTexte;
    QLabel* LabelTexte;
    QProgressBar* ProgressBar1;
    QPushButton* BPCancel;
    std::shared_ptr<foundation::TProgress> FProgress;
    bool FAutoClose = false;
    bool destroying_ = false;

    static QPointer<TFormProgress> shared_;
};

} // namespace ardela::ui
