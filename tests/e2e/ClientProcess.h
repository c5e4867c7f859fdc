// ClientProcess: runs the client under test as a process of its own, the way a user does, and
// collects what it printed and how it ended.
//
// The client is the program named by FILECLIENT_E2E_CLIENT (default: this build's fileclient), or,
// for a run with a short receive wait, by FILECLIENT_E2E_SHORT_WAIT_CLIENT (default: this build's
// fileclient_shortwait, whose receive calls wait 100 ms for their first byte in place of 3 s);
// started through FILECLIENT_E2E_EMULATOR when that is set (the Wine runner for the Windows
// client); or by the program that the start names. The run is bounded: a client still running
// after FILECLIENT_E2E_TIMEOUT seconds (default 60), or after the start's own limit, is killed, and
// its status is then 124 (or 137), as coreutils timeout reports.
#ifndef TESTS_E2E_CLIENTPROCESS_H
#define TESTS_E2E_CLIENTPROCESS_H

#include <filesystem>
#include <string>
#include <vector>

struct ClientRun {
    int status = -1;      // the exit status; -1 when the run could not be started
    std::string console;  // standard output, with Windows line ends turned into '\n'
    std::string errors;   // standard error, as it came
};

// How the client is started.
struct ClientStart {
    bool shortWait = false;              // the client with the short receive wait
    bool standardOutputClosed = false;  // started with descriptor 1 closed, so no console.txt
    std::string program;                 // when not empty: this program, in place of the client
    std::vector<std::string> environment;  // NAME=VALUE settings for the client alone
    int timeLimit = 0;                   // seconds; 0 for FILECLIENT_E2E_TIMEOUT's
};

// Runs the client with arguments in the folder workFolder; its output goes through files in
// outputFolder (console.txt, errors.txt, status.txt), which must lie outside workFolder. Standard
// input is /dev/null.
ClientRun runClient(const std::filesystem::path& workFolder, const std::filesystem::path& outputFolder,
                    const std::vector<std::string>& arguments, const ClientStart& start = {});

// The command line runClient uses, for failure messages.
std::string clientCommand(const ClientStart& start = {});
// Whether the client runs through an emulator: the Windows client under Wine.
bool clientIsEmulated();

// One word for the shell, whatever it holds.
std::string shellWord(const std::string& word);

#endif
