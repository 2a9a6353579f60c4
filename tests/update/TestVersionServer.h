#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A small HTTP server on 127.0.0.1 that plays the version service: every
// request is recorded and answered by the test's handler.
class TestVersionServer : private juce::Thread
{
public:
    struct Request
    {
        juce::String method;
        juce::String path;
        juce::StringArray userAgents;
    };

    struct Reply
    {
        enum class Kind
        {
            answer,
            never,   // reads the request and keeps the connection open without a word
            endless, // a successful status, then a body that does not end
            trickle, // the answer, one byte at a time with a pause before each
        };

        static Reply answer (std::string body, int status = 200)
        {
            return {status, std::move (body), {}, Kind::answer};
        }
        static Reply redirect (const juce::String& location) { return {302, {}, location, Kind::answer}; }
        static Reply silence() { return {200, {}, {}, Kind::never}; }
        static Reply endlessBody() { return {200, {}, {}, Kind::endless}; }
        static Reply trickle (std::string body) { return {200, std::move (body), {}, Kind::trickle}; }

        int status;
        std::string body; // raw bytes, so that a test can send text that is not UTF-8
        juce::String location;
        Kind kind;
    };

    using Handler = std::function<Reply (const Request&)>;

    explicit TestVersionServer (Handler handlerToUse);
    ~TestVersionServer() override;

    // "http://127.0.0.1:<port>"
    juce::String getAddress() const;
    std::vector<Request> getRequests() const;
    // Replies the client stopped reading before they were complete.
    int getHangUps() const { return hangUps; }

    // A body that fills the rest of a reply with blanks up to the given size.
    static std::string padded (const std::string& json, size_t totalBytes);

private:
    void run() override;
    void serve (std::unique_ptr<juce::StreamingSocket> client);
    static bool writeAll (juce::StreamingSocket& socket, const std::string& bytes);

    Handler handler;
    juce::StreamingSocket listener;
    std::vector<std::unique_ptr<juce::StreamingSocket>> silentClients;
    mutable std::mutex requestsLock;
    std::vector<Request> requests;
    std::atomic<int> hangUps{0};
};
