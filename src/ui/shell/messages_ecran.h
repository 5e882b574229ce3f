#pragma once

// What screens and windows post to the main window, and what it asks of the screen it hosts:
// apart from the main window so that a screen names them without including it.

#include <QEvent>

#include <cstdint>

namespace ardela::ui {

// The requests that screens and windows post to the main window (the numbers of their window
// messages); they run once the current event has finished.
constexpr int kMsgVoirFamille = 0x8001;
constexpr int kMsgVoirPersonne = 0x8002;
constexpr int kMsgVoirMultiligneEdit = 0x8003;
constexpr int kMsgVoirMultiligne = 0x8004;
constexpr int kMsgOuvreBase = 0x8005;
constexpr int kMsgVoirSaisie = 0x8007;
constexpr int kMsgGenere = 0x8009;
constexpr int kMsgHandOver = 0x800B;
constexpr int kMsgConnexionFermee = 0x800C;
constexpr int kMsgAffectationResultat = 0x800D;
constexpr int kMsgConnexion = 0x800E;
constexpr int kMsgEtat = 0x8010;

class MessageEcran : public QEvent {
public:
    MessageEcran(int message, std::int64_t wParam, std::int64_t lParam)
        : QEvent(static_cast<QEvent::Type>(message)), WParam(wParam), LParam(lParam)
    {}
    std::int64_t WParam;
    std::int64_t LParam;
};

// A screen that shows the record of a number when the main window is asked to (families,
// persons, multi-line entries, receipts).
class ICadreCharge {
public:
    virtual ~ICadreCharge() = default;
    virtual void Charge(std::int64_t Numero) = 0;
};

} // namespace ardela::ui
