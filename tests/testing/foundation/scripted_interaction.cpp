/*
 * Stands in for the user: each question is recorded first, then answered from the front of the
 * queue for its sort, be it dialogs, input boxes or file choices. TakeFront raises
 * std::logic_error when that queue is empty, so an unexpected question stops the test instead of
 * waiting. Plain messages and addresses are only recorded.
 */
#include "testing/foundation/scripted_interaction.h"

#include <stdexcept>

namespace ardela::testing {

using foundation::Answer;

namespace {

template <typename Queue>
auto TakeFront(Queue& queue, const std::string& what)
{
    if (queue.empty()) {
        throw std::logic_error("ScriptedInteraction: no scripted answer for " + what);
    }
    auto value = std::move(queue.front());
    queue.pop_front();
    return value;
}

} // namespace

// Keeps the interaction it replaces, which the destructor installs again; nested instances must
// therefore end in reverse order of their making.
ScriptedInteraction::ScriptedInteraction() : previous_(foundation::InstallInteraction(this)) {}

ScriptedInteraction::~ScriptedInteraction()
{
    foundation::InstallInteraction(previous_);
}

std::vector<ScriptedInteraction::Asked> ScriptedInteraction::Dialogs() const
{
    std::vector<Asked> dialogs;
    for (const Asked& one : asked_) {
        if (one.kind == Kind::Message) {
            dialogs.push_back(one);
        }
    }
    return dialogs;
}

Answer ScriptedInteraction::MessageDialog(const foundation::MessageRequest& request)
{
    asked_.push_back({Kind::Message, request.text, request.type, request.buttons, request.helpContext});
    // Only an empty queue gives a default answer: once an answer is queued, even a dialog with OK
    // alone takes it, and it must be one that the buttons allow.
    if (request.buttons.Empty() && answers_.empty()) {
        return Answer::None; // nothing to press: the dialog can only be closed
    }
    if (request.buttons == foundation::kButtonsOk && answers_.empty()) {
        return Answer::Ok;
    }
    const Answer answer = TakeFront(answers_, "the dialog \"" + request.text + "\"");
    if (!foundation::AnswerAllowed(answer, request.buttons)) {
        throw std::logic_error("ScriptedInteraction: the dialog \"" + request.text +
                               "\" does not offer the scripted answer " +
                               std::to_string(static_cast<int>(answer)));
    }
    return answer;
}

void ScriptedInteraction::ShowMessage(const std::string& text)
{
    asked_.push_back(
        {Kind::PlainMessage, text, foundation::DialogType::Information, foundation::kButtonsOk, 0});
}

std::optional<std::string> ScriptedInteraction::InputBox(const foundation::InputRequest& request)
{
    asked_.push_back({Kind::Input, request.prompt, foundation::DialogType::Information, {}, 0});
    return TakeFront(inputs_, "the input box \"" + request.prompt + "\"");
}

std::optional<std::string> ScriptedInteraction::ChooseFile(const foundation::FileChoiceRequest& request)
{
    asked_.push_back({Kind::FileChoice, request.title, foundation::DialogType::Information, {}, 0});
    // as the dialog does, a file its check refuses keeps it open for the next queued choice
    for (;;) {
        std::optional<std::string> choisi = TakeFront(files_, "the file choice \"" + request.title + "\"");
        // A choice without a value is returned unchecked. With "a" and "b" queued and a check that
        // refuses "a", the loop drops "a" and returns "b"; if "b" is refused too, the next
        // TakeFront raises.
        if (!choisi || !request.accept || request.accept(*choisi)) {
            return choisi;
        }
    }
}

void ScriptedInteraction::OpenUrl(const std::string& url)
{
    asked_.push_back({Kind::Url, url, foundation::DialogType::Information, {}, 0});
}

} // namespace ardela::testing
