#pragma once

#include "foundation/messages/interaction.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace ardela::testing {

// An IInteraction for tests: answers from queues and records everything that was asked.
// It installs itself for its lifetime. A question without a queued answer, or an answer that
// the dialog's buttons do not offer, fails loudly; a dialog with the OK button alone needs no
// queued answer and answers OK; one without buttons answers None.
class ScriptedInteraction : public foundation::IInteraction {
public:
    enum class Kind { Message, PlainMessage, Input, FileChoice, Url };

    struct Asked {
        Kind kind;
        std::string text; // the message text, the prompt, the title or the address
        foundation::DialogType type = foundation::DialogType::Information;
        foundation::ButtonSet buttons;
        int helpContext = 0;
    };

    ScriptedInteraction();
    ~ScriptedInteraction() override;
    ScriptedInteraction(const ScriptedInteraction&) = delete;
    ScriptedInteraction& operator=(const ScriptedInteraction&) = delete;

    void QueueAnswer(foundation::Answer answer) { answers_.push_back(answer); }
    void QueueInput(std::optional<std::string> value) { inputs_.push_back(std::move(value)); }
    // A file the request's check refuses is followed by the next queued one.
    void QueueFile(std::optional<std::string> path) { files_.push_back(std::move(path)); }

    const std::vector<Asked>& asked() const { return asked_; }
    // Only the message dialogs, in order.
    std::vector<Asked> Dialogs() const;
    bool AllAnswersUsed() const { return answers_.empty() && inputs_.empty() && files_.empty(); }

    foundation::Answer MessageDialog(const foundation::MessageRequest& request) override;
    void ShowMessage(const std::string& text) override;
    std::optional<std::string> InputBox(const foundation::InputRequest& request) override;
    std::optional<std::string> ChooseFile(const foundation::FileChoiceRequest& request) override;
    void OpenUrl(const std::string& url) override;

private:
    std::deque<foundation::Answer> answers_;
    std::deque<std::optional<std::string>> inputs_;
    std::deque<std::optional<std::string>> files_;
    std::vector<Asked> asked_;
    foundation::IInteraction* previous_;
};

} // namespace ardela::testing
