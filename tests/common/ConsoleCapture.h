// Test helper: captures what std::cout receives while a ConsoleCapture lives, and counts how many
// separate writes and flushes reached it, so that a test can see that a text went out in one piece.
#ifndef TESTS_COMMON_CONSOLECAPTURE_H
#define TESTS_COMMON_CONSOLECAPTURE_H

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>

class ConsoleCapture {
public:
    // How each write is taken: whole, as the C library takes it under a lock of its own; or one
    // character at a time, yielding to other threads between characters, so that the writes of
    // threads that do not hold a lock of their own mix.
    enum class Takes { whole, characterByCharacter };

    explicit ConsoleCapture(Takes takes = Takes::whole) : m_previous(std::cout.rdbuf(&m_buffer))
    {
        m_buffer.byCharacter = takes == Takes::characterByCharacter;
    }
    ~ConsoleCapture() { std::cout.rdbuf(m_previous); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string text() const
    {
        std::lock_guard<std::mutex> lock(m_buffer.mutex);
        return m_buffer.text;
    }
    // Each write is one text handed over in one piece (std::cout << text makes one).
    int writes() const
    {
        std::lock_guard<std::mutex> lock(m_buffer.mutex);
        return m_buffer.writes;
    }
    int flushes() const
    {
        std::lock_guard<std::mutex> lock(m_buffer.mutex);
        return m_buffer.flushes;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_buffer.mutex);
        m_buffer.text.clear();
        m_buffer.writes = 0;
        m_buffer.flushes = 0;
    }

private:
    struct Buffer : std::streambuf {
        mutable std::mutex mutex;
        std::string text;
        int writes = 0;
        int flushes = 0;
        bool byCharacter = false;

        std::streamsize xsputn(const char* s, std::streamsize n) override
        {
            if (byCharacter) {
                for (std::streamsize i = 0; i < n; ++i) {
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        text.push_back(s[i]);
                    }
                    std::this_thread::yield();
                }
                std::lock_guard<std::mutex> lock(mutex);
                ++writes;
                return n;
            }
            std::lock_guard<std::mutex> lock(mutex);
            text.append(s, static_cast<std::size_t>(n));
            ++writes;
            return n;
        }
        int_type overflow(int_type c) override
        {
            if (traits_type::eq_int_type(c, traits_type::eof()))
                return traits_type::not_eof(c);
            std::lock_guard<std::mutex> lock(mutex);
            text.push_back(traits_type::to_char_type(c));
            ++writes;
            return c;
        }
        int sync() override
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++flushes;
            return 0;
        }
    };

    Buffer m_buffer;
    std::streambuf* m_previous;
};

// For death tests, which can match only what the dying process writes to standard error: sends
// std::cout to standard error for the rest of the process.
inline void routeConsoleToStderr()
{
    std::cout.rdbuf(std::cerr.rdbuf());
}

// A death test's pattern for text itself: every regular-expression character escaped.
inline std::string literally(const std::string& text)
{
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

#endif
