#pragma once

// The program's entry into its own logic: finds the data folder, makes sure one copy runs per
// user, builds the main window and runs it until ExitProgram. Returns the exit code.
class CMainApp {
public:
    int run(int argc, char** argv);
};
