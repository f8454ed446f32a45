#pragma once

#include <optional>
#include <string_view>

// The three things a hot key does, however it reaches the program: an X11 grab, the desktop's
// shortcut portal, or a command-line option handed to the running copy.
enum class HotKeyCommand { SaveForm, FillForm, FillAndSubmit };

// The name of each, as the command-line option spells it without its dashes ("save-form") and as
// the single-instance channel carries it.
constexpr std::string_view HotKeyCommandName(HotKeyCommand command) {
    switch (command) {
    case HotKeyCommand::SaveForm:
        return "save-form";
    case HotKeyCommand::FillForm:
        return "fill-form";
    case HotKeyCommand::FillAndSubmit:
        return "fill-and-submit";
    }
    return {};
}

// The command of a name; nothing for a name that is none of the three.
constexpr std::optional<HotKeyCommand> HotKeyCommandFromName(std::string_view name) {
    for (HotKeyCommand command : {HotKeyCommand::SaveForm, HotKeyCommand::FillForm, HotKeyCommand::FillAndSubmit}) {
        if (HotKeyCommandName(command) == name)
            return command;
    }
    return std::nullopt;
}
