// ClientProcess: the client through the shell, bounded by coreutils timeout.
#include "ClientProcess.h"

#include "files.h"

#include <cstdlib>
#include <sstream>
#include <string>

#if !defined(FILECLIENT_E2E_CLIENT_DEFAULT) || !defined(FILECLIENT_E2E_SHORT_WAIT_CLIENT_DEFAULT)
#error "FILECLIENT_E2E_CLIENT_DEFAULT and FILECLIENT_E2E_SHORT_WAIT_CLIENT_DEFAULT name the clients run by default"
#endif

namespace fs = std::filesystem;

namespace {

std::string environment(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    // A variable set to an empty text counts as unset.
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string withoutCarriageReturns(const std::string& text)
{
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a '\r' directly before a '\n' is dropped: "a\r\r\n" becomes "a\r\n", and a '\r' at
        // the very end stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        plain += text[i];
    }
    return plain;
}

}  // namespace

std::string shellWord(const std::string& word)
{
    std::string text = "'";
    for (const char c : word) {
        // Nothing can be escaped inside single quotes, so a quote closes the word, adds an escaped
        // quote and opens it again: it's becomes 'it'\''s'.
        if (c == '\'')
            text += "'\\''";
        else
            text += c;
    }
    return text + "'";
}

bool clientIsEmulated()
{
    return !environment("FILECLIENT_E2E_EMULATOR", "").empty();
}

std::string clientCommand(const ClientStart& start)
{
    // A program named by the start runs directly, without the emulator.
    if (!start.program.empty())
        return shellWord(start.program);
    const std::string emulator = environment("FILECLIENT_E2E_EMULATOR", "");
    const std::string client = start.shortWait
                                   ? environment("FILECLIENT_E2E_SHORT_WAIT_CLIENT", FILECLIENT_E2E_SHORT_WAIT_CLIENT_DEFAULT)
                                   : environment("FILECLIENT_E2E_CLIENT", FILECLIENT_E2E_CLIENT_DEFAULT);
    // The emulator is quoted as one word, so its setting must be a program alone, without
    // arguments of its own.
    return (emulator.empty() ? "" : shellWord(emulator) + " ") + shellWord(client);
}

ClientRun runClient(const fs::path& workFolder, const fs::path& outputFolder, const std::vector<std::string>& arguments,
                    const ClientStart& start)
{
    const std::string bound =
        start.timeLimit > 0 ? std::to_string(start.timeLimit) : environment("FILECLIENT_E2E_TIMEOUT", "60");
    std::ostringstream command;
    // The settings go through env, so they reach the client but leave this process's environment
    // as it is.
    command << "cd " << shellWord(workFolder.string()) << " && env";
    for (const std::string& setting : start.environment)
        command << " " << shellWord(setting);
    // timeout sends SIGTERM at the bound and, with -k 5, SIGKILL five seconds later to a client
    // that is still running.
    command << " timeout -k 5 " << shellWord(bound) << " " << clientCommand(start);
    for (const std::string& argument : arguments)
        command << " " << shellWord(argument);
    // The paths are used after the cd, so a relative outputFolder would be looked up inside
    // workFolder. The closing echo saves the client's status in a file, which leaves the shell's
    // own result free to tell whether the command line itself worked.
    command << " <" << "/dev/null >"
            << (start.standardOutputClosed ? "&-" : shellWord((outputFolder / "console.txt").string())) << " 2>"
            << shellWord((outputFolder / "errors.txt").string()) << "; echo $? >"
            << shellWord((outputFolder / "status.txt").string());

    ClientRun run;
    // A client that fails does not end up here, since echo succeeds after it; status stays -1 only
    // when the shell or that last echo failed.
    if (std::system(command.str().c_str()) != 0)
        return run;
    std::istringstream status(readFile(outputFolder / "status.txt"));
    status >> run.status;
    run.console = withoutCarriageReturns(readFile(outputFolder / "console.txt"));
    run.errors = readFile(outputFolder / "errors.txt");
    return run;
}
