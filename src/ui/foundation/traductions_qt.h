#pragma once

#include <QTranslator>

namespace ardela::ui {

// Qt's own texts (standard buttons, file and print dialogs) in French, from the translations
// the system ships. Held for the application's life; a missing file leaves Qt's English texts
// and is told in the log.
class TraductionsQt {
public:
    TraductionsQt();
    ~TraductionsQt();
    TraductionsQt(const TraductionsQt&) = delete;
    TraductionsQt& operator=(const TraductionsQt&) = delete;

    bool Chargees() const { return chargees_; }

private:
    QTranslator traducteur_;
    bool chargees_ = false;
};

} // namespace ardela::ui
