#pragma once

#include "foundation/messages/interaction.h"

namespace ardela::ui {

// What the engines ask of a person, as Qt windows over the active window: message boxes,
// input boxes, file choices, and addresses opened by the desktop. Main thread only.
class QtInteraction : public foundation::IInteraction {
public:
    foundation::Answer MessageDialog(const foundation::MessageRequest& request) override;
    void ShowMessage(const std::string& text) override;
    std::optional<std::string> InputBox(const foundation::InputRequest& request) override;
    std::optional<std::string> ChooseFile(const foundation::FileChoiceRequest& request) override;
    void OpenUrl(const std::string& url) override;
    void ProcessPendingEvents() override;

    // The engines separate the lines of a message with "\r": Qt breaks lines on "\n".
    static std::string LignesQt(const std::string& text);
    // "Description|*.ext;*.ext2|…" as a Qt filter: "Description (*.ext *.ext2);;…".
    static std::string FiltreQt(const std::string& filter);
};

} // namespace ardela::ui
