/*
 * Sends what the engines ask of a person to one process-wide implementation, held in an atomic
 * pointer; while that pointer is null, Interaction() returns a headless object. That object prints
 * plain messages and throws EInteraction where a choice would be needed. Button bits and answer
 * numbers are separate numberings, which AnswerOf and AnswerAllowed tie together.
 */
#include "foundation/messages/interaction.h"

#include <atomic>
#include <cstdio>

namespace ardela::foundation {

namespace {

// Only the pointer is atomic, not the life of its object: a replaced implementation must outlive
// the calls still running in it.
std::atomic<IInteraction*> installed{nullptr};

HeadlessInteraction& Headless()
{
    static HeadlessInteraction headless;
    return headless;
}

[[noreturn]] void Refuse(const std::string& what)
{
    throw EInteraction("Aucun interlocuteur pour répondre : " + what);
}

} // namespace

Answer AnswerOf(Button button)
{
    switch (button) {
    case Button::Yes:
        return Answer::Yes;
    case Button::No:
        return Answer::No;
    case Button::Ok:
        return Answer::Ok;
    case Button::Cancel:
        return Answer::Cancel;
    case Button::Abort:
        return Answer::Abort;
    case Button::Retry:
        return Answer::Retry;
    case Button::Ignore:
        return Answer::Ignore;
    case Button::All:
        return Answer::All;
    case Button::NoToAll:
        return Answer::NoToAll;
    case Button::YesToAll:
        return Answer::YesToAll;
    case Button::Help:
        return Answer::Help;
    case Button::Close:
        return Answer::Close;
    }
    return Answer::None;
}

bool AnswerAllowed(Answer answer, ButtonSet buttons)
{
    if (answer == Answer::None) {
        return true;
    }
    // For Yes|No and Answer::No (7), bit 1 gives Yes (6) and bit 2 gives No, hence true. The walk
    // ends at Close, so a button numbered above it would not be tried.
    for (std::uint16_t bit = 1; bit != 0 && bit <= static_cast<std::uint16_t>(Button::Close); bit <<= 1) {
        const auto button = static_cast<Button>(bit);
        if (buttons.Contains(button) && AnswerOf(button) == answer) {
            return true;
        }
    }
    return false;
}

Answer HeadlessInteraction::MessageDialog(const MessageRequest& request)
{
    // The set must be exactly OK; an empty set is refused too.
    if (!(request.buttons == kButtonsOk)) {
        Refuse(request.text);
    }
    std::fprintf(stderr, "%s\n", request.text.c_str());
    return Answer::Ok;
}

void HeadlessInteraction::ShowMessage(const std::string& text)
{
    std::fprintf(stderr, "%s\n", text.c_str());
}

std::optional<std::string> HeadlessInteraction::InputBox(const InputRequest& request)
{
    Refuse(request.caption + " " + request.prompt);
}

std::optional<std::string> HeadlessInteraction::ChooseFile(const FileChoiceRequest& request)
{
    Refuse(request.title);
}

void HeadlessInteraction::OpenUrl(const std::string& url)
{
    Refuse(url);
}

IInteraction& Interaction()
{
    IInteraction* current = installed.load();
    if (current != nullptr) {
        return *current;
    }
    return Headless();
}

IInteraction* InstallInteraction(IInteraction* interaction)
{
    return installed.exchange(interaction);
}

} // namespace ardela::foundation
