/*
 * Loads the French catalogue of Qt's base library and installs it in the application; the
 * destructor tests the same flag, so a catalogue that failed to load is neither installed nor
 * removed.
 */
#include "ui/foundation/traductions_qt.h"

#include "foundation/log/ardela_log_manager.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace ardela::ui {

TraductionsQt::TraductionsQt()
{
    const QString dossier = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // With this prefix and separator Qt looks for names such as qtbase_fr_FR.qm, then shorter ones
    // such as qtbase_fr.qm.
    chargees_ = traducteur_.load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                                 QStringLiteral("_"), dossier);
    if (chargees_) {
        // Qt keeps this pointer without owning it, so the translator is a member and not a local.
        QCoreApplication::installTranslator(&traducteur_);
    } else if (auto* log = foundation::TArdelaLogManager::Instance(); log != nullptr) {
        log->Log(foundation::TSynLogInfo::sllWarning,
                 "Traductions de Qt introuvables dans " + dossier.toStdString());
    }
}

TraductionsQt::~TraductionsQt()
{
    if (chargees_) {
        QCoreApplication::removeTranslator(&traducteur_);
    }
}

} // namespace ardela::ui
