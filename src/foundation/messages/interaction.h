#pragma once

#include "foundation/errors/error.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

// What the engines ask of a person. The Qt shell installs its implementation at start; without
// one, the headless default shows messages on the standard error and refuses every question.
namespace ardela::foundation {

// The look of a message dialog.
enum class DialogType { Warning, Error, Information, Confirmation, Custom };

// One button of a message dialog.
enum class Button : std::uint16_t {
    Yes = 1 << 0,
    No = 1 << 1,
    Ok = 1 << 2,
    Cancel = 1 << 3,
    Abort = 1 << 4,
    Retry = 1 << 5,
    Ignore = 1 << 6,
    All = 1 << 7,
    NoToAll = 1 << 8,
    YesToAll = 1 << 9,
    Help = 1 << 10,
    Close = 1 << 11,
};

// The buttons a dialog offers.
class ButtonSet {
public:
    constexpr ButtonSet() = default;
    constexpr ButtonSet(std::initializer_list<Button> buttons)
    {
        for (Button button : buttons) {
            bits_ |= static_cast<std::uint16_t>(button);
        }
    }

    constexpr bool Contains(Button button) const { return (bits_ & static_cast<std::uint16_t>(button)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr std::uint16_t Bits() const { return bits_; }
    friend constexpr bool operator==(ButtonSet, ButtonSet) = default;

private:
    std::uint16_t bits_ = 0;
};

inline constexpr ButtonSet kButtonsOk{Button::Ok};
inline constexpr ButtonSet kButtonsYes{Button::Yes};
inline constexpr ButtonSet kButtonsYesNo{Button::Yes, Button::No};
inline constexpr ButtonSet kButtonsYesNoCancel{Button::Yes, Button::No, Button::Cancel};

// The answer of a dialog. The numbers are those the callers compare with and store (0: no
// dialog was shown or it was closed without a button).
enum class Answer : int {
    None = 0,
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
    Close = 8,
    Help = 9,
    All = 12,
    NoToAll = 13,
    YesToAll = 14,
};

// The answer that pressing a button gives.
Answer AnswerOf(Button button);

// Whether an answer is one that the button set allows (None always is).
bool AnswerAllowed(Answer answer, ButtonSet buttons);

struct MessageRequest {
    std::string text;
    DialogType type = DialogType::Information;
    ButtonSet buttons = kButtonsOk;
    int helpContext = 0;
};

struct InputRequest {
    std::string caption;
    std::string prompt;
    std::string defaultValue;
    bool masked = false; // a password: the text typed is not shown
};

struct FileChoiceRequest {
    enum class Mode { Open, Save, Folder };
    Mode mode = Mode::Open;
    std::string title;
    std::string filter; // "Description|*.ext;*.ext2|…"
    std::string initialFolder;
    std::string defaultName;
    // When set, a chosen file it refuses keeps the dialog open on it; it tells the person why.
    std::function<bool(const std::string& fileName)> accept = {};
};

// Raised when a question cannot be put to anyone (no person at the keyboard).
class EInteraction : public Error {
public:
    using Error::Error;
};

class IInteraction {
public:
    virtual ~IInteraction() = default;

    // A message dialog with its buttons; returns the button pressed.
    virtual Answer MessageDialog(const MessageRequest& request) = 0;
    // A plain message box with one OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // An input box; empty when the person cancelled.
    virtual std::optional<std::string> InputBox(const InputRequest& request) = 0;
    // A file or folder choice; empty when the person cancelled.
    virtual std::optional<std::string> ChooseFile(const FileChoiceRequest& request) = 0;
    // Opens an address or a local document with the program the desktop associates with it.
    virtual void OpenUrl(const std::string& url) = 0;

    // Lets the user interface handle its pending events during long work (the progress window
    // and the waiting cursor have their hooks in progress.h and curseur_attente.h). Headless: nothing.
    virtual void ProcessPendingEvents() {}
};

// Messages go to the standard error; a dialog with more than the OK button, an input box, a
// file choice or an address to open raises EInteraction: a headless run never guesses an answer.
class HeadlessInteraction : public IInteraction {
public:
    Answer MessageDialog(const MessageRequest& request) override;
    void ShowMessage(const std::string& text) override;
    std::optional<std::string> InputBox(const InputRequest& request) override;
    std::optional<std::string> ChooseFile(const FileChoiceRequest& request) override;
    void OpenUrl(const std::string& url) override;
};

// The implementation in use for the process (the headless one until another is installed).
IInteraction& Interaction();

// Installs an implementation (nullptr puts the headless one back) and returns the previous
// one; the caller keeps ownership and keeps it alive while installed.
IInteraction* InstallInteraction(IInteraction* interaction);

// Installs an implementation for the life of a scope and restores the previous one.
class ScopedInteraction {
public:
    explicit ScopedInteraction(IInteraction& interaction) : previous_(InstallInteraction(&interaction)) {}
    ~ScopedInteraction() { InstallInteraction(previous_); }
    ScopedInteraction(const ScopedInteraction&) = delete;
    ScopedInteraction& operator=(const ScopedInteraction&) = delete;

private:
    IInteraction* previous_;
};

} // namespace ardela::foundation
