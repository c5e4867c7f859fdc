// What a test needs to run the client's main in its own process: a quiet server on 127.0.0.1
// port 1024, and a fresh working folder with an empty cData/.
#ifndef TESTS_CLIENT_INPROCESSRUN_H
#define TESTS_CLIENT_INPROCESSRUN_H

#include "ServerOptions.h"
#include "platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

// Takes the client's two connections on port 1024: the first is answered as the options say (by
// default with generated files), the second only read; then it ends. With refuseSecond it closes
// its listener once it has taken the first, so that a second connection is refused. Shows nothing
// on the console, so that it never meets the console lock that main deletes as it ends. Its
// thread is invisible to the fault injection. The destructor waits until it has ended.
class QuietServer {
public:
    explicit QuietServer(ServerOptions options = defaultOptions());
    ~QuietServer();
    QuietServer(const QuietServer&) = delete;
    QuietServer& operator=(const QuietServer&) = delete;

    bool listening() const { return m_listening; }

    // Generated files of 600 and 100 bytes for the two names.
    static ServerOptions defaultOptions();

private:
    void serve();

    const ServerOptions m_options;
    SOCKET m_listener;
    bool m_listening = false;
    std::thread m_thread;
};

// A fixture whose test runs in a fresh folder, the current directory meanwhile, holding only an
// empty cData/; removed afterwards.
class InProcessRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the client's main with the one argument 127.0.0.1 and returns what it returns.
    static int runMain();

    std::filesystem::path m_folder, m_previous;
};

#endif
