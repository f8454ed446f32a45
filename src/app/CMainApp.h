#pragma once

#include "HotKeyCommand.h"

#include <optional>

// The program's entry into its own logic: finds the data folder, makes sure one copy runs per
// user, builds the main window and runs it until ExitProgram. Returns the exit code.
// command: a hot-key command from the command line, handed to the running copy when there is
// one, else carried out by this copy once it has started.
class CMainApp {
public:
    int run(int argc, char** argv, std::optional<HotKeyCommand> command = std::nullopt);
};
